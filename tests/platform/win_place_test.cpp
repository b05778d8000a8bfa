// Placement round trips, minimum sizes, the window under a screen point,
// and files dropped on a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/xvt_test.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_place.h"

namespace {

std::vector<std::string> dropped;
XvtPoint droppedAt;

class WinPlace : public ::testing::Test {
 protected:
  void SetUp() override {
    xvt_test_app();
    dropped.clear();
    XvtRect r{20, 30, 220, 330};
    win_ = xvt_win_create(W_DOC, &r, "placed", 0, xvt_test_app(), WSF_SIZE | WSF_CLOSE, nullptr, 0);
    ASSERT_NE(win_, NULL_WIN);
    xvt_test_step();
  }
  void TearDown() override { xvt_vobj_destroy(win_); }
  XvtWindow win_ = NULL_WIN;
};

TEST_F(WinPlace, PlacementRoundTrips) {
  XvtPlacement p;
  ASSERT_TRUE(xvt_win_get_placement(win_, &p));
  EXPECT_EQ(p.state, XvtShowState::Normal);
  XvtPlacement moved = p;
  moved.normal.left = static_cast<short>(p.normal.left + 40);
  moved.normal.right = static_cast<short>(p.normal.right + 60);
  ASSERT_TRUE(xvt_win_set_placement(win_, &moved));
  XvtPlacement back;
  ASSERT_TRUE(xvt_win_get_placement(win_, &back));
  EXPECT_EQ(back.normal.left, moved.normal.left);
  EXPECT_EQ(back.normal.right, moved.normal.right);
  EXPECT_EQ(back.normal.top, moved.normal.top);
  moved.state = XvtShowState::Maximized;
  ASSERT_TRUE(xvt_win_set_placement(win_, &moved));
  ASSERT_TRUE(xvt_win_get_placement(win_, &back));
  EXPECT_EQ(back.state, XvtShowState::Maximized);
  EXPECT_EQ(back.normal.left, moved.normal.left);  // the normal rectangle is kept while maximized
}

TEST_F(WinPlace, ChildWindowsAndBadHandlesHaveNoPlacement) {
  XvtRect cr{0, 0, 10, 10};
  XvtWindow child = xvt_win_create(W_PLAIN, &cr, "", 0, win_, 0, nullptr, 0);
  XvtPlacement p;
  EXPECT_FALSE(xvt_win_get_placement(child, &p));
  EXPECT_FALSE(xvt_win_get_placement(NULL_WIN, &p));
}

TEST_F(WinPlace, MinimumSizeHolds) {
  xvt_win_set_min_size(win_, 200, 150);
  XvtPlacement p;
  ASSERT_TRUE(xvt_win_get_placement(win_, &p));
  p.normal.right = static_cast<short>(p.normal.left + 50);
  p.normal.bottom = static_cast<short>(p.normal.top + 40);
  xvt_win_set_placement(win_, &p);
  XvtPlacement back;
  ASSERT_TRUE(xvt_win_get_placement(win_, &back));
  EXPECT_GE(back.normal.right - back.normal.left, 200);
  EXPECT_GE(back.normal.bottom - back.normal.top, 150);
}

TEST_F(WinPlace, WindowUnderAScreenPoint) {
  XvtPoint pt;
  pt.v = 50;
  pt.h = 60;
  xvt_vobj_translate_points(win_, xvt_app_get_screen_win(), &pt, 1);
  EXPECT_EQ(xvt_win_at_point(pt), win_);
  XvtPoint far;
  far.v = -30000;
  far.h = -30000;
  EXPECT_EQ(xvt_win_at_point(far), NULL_WIN);
}

TEST_F(WinPlace, DroppedFilesReachTheHandler) {
  XvtPoint at;
  at.v = 12;
  at.h = 34;
  EXPECT_FALSE(xvt_test_drop_files(win_, at, {"/tmp/a.html"}));  // no handler: not taken
  xvt_win_set_drop_handler(win_, [](XvtWindow, XvtPoint where, const char* const* paths, int n) {
    droppedAt = where;
    for (int k = 0; k < n; ++k) dropped.push_back(paths[k]);
  });
  EXPECT_TRUE(xvt_test_drop_files(win_, at, {"/tmp/a b.html", "/tmp/c.gif"}));
  EXPECT_EQ(dropped, (std::vector<std::string>{"/tmp/a b.html", "/tmp/c.gif"}));
  EXPECT_EQ(droppedAt.v, 12);
  EXPECT_EQ(droppedAt.h, 34);
  xvt_win_set_drop_handler(win_, nullptr);
  dropped.clear();
  EXPECT_FALSE(xvt_test_drop_files(win_, at, {"/tmp/a.html"}));
  EXPECT_TRUE(dropped.empty());
}

// Other URLs, and a text that is one URL, go to the URL handler; local
// files stay with the file handler; other text is not taken.
TEST_F(WinPlace, DroppedUrlsReachTheirHandler) {
  static std::vector<std::string> urls;
  urls.clear();
  const XvtPoint at{5, 6};
  EXPECT_FALSE(xvt_test_drop_urls(win_, at, {"http://example.org/a.html"}));  // no handler: not taken
  xvt_win_set_url_drop_handler(win_, [](XvtWindow, XvtPoint where, const char* const* got, int n) {
    droppedAt = where;
    for (int k = 0; k < n; ++k) urls.push_back(got[k]);
  });
  EXPECT_FALSE(xvt_test_drop_files(win_, at, {"/tmp/a.html"}));  // files have no handler here
  EXPECT_TRUE(xvt_test_drop_urls(win_, at, {"http://example.org/a.html", "ftp://h/f.txt"}));
  EXPECT_TRUE(xvt_test_drop_text(win_, at, "  http://example.org/b.html\n"));
  EXPECT_FALSE(xvt_test_drop_text(win_, at, "two words"));
  EXPECT_FALSE(xvt_test_drop_text(win_, at, "no-scheme.example.org/x"));
  EXPECT_EQ(urls, (std::vector<std::string>{"http://example.org/a.html", "ftp://h/f.txt", "http://example.org/b.html"}));
  EXPECT_EQ(droppedAt.h, 6);
  xvt_win_set_drop_handler(win_, [](XvtWindow, XvtPoint, const char* const* paths, int n) {
    for (int k = 0; k < n; ++k) dropped.push_back(paths[k]);
  });
  EXPECT_TRUE(xvt_test_drop_files(win_, at, {"/tmp/c.gif"}));
  EXPECT_EQ(dropped, (std::vector<std::string>{"/tmp/c.gif"}));
  EXPECT_EQ(urls.size(), 3u);
  xvt_win_set_drop_handler(win_, nullptr);
  xvt_win_set_url_drop_handler(win_, nullptr);
  EXPECT_FALSE(xvt_test_drop_urls(win_, at, {"http://example.org/a.html"}));
}

}  // namespace
