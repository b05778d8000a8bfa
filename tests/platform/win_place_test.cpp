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

namespace {

// The program's own drags: a scripted drag let go over a window with a
// handler for its private type hands it the payload unchanged (and not the
// URL it also carries); over a window that only takes URLs the URL goes to
// that handler; over a window that takes nothing it is refused; off every
// window it ends nowhere; a cancelled drag is refused.
XvtPoint dragTo;
bool dragGo = true;
std::vector<std::string> got;

TEST_F(WinPlace, TheProgramsOwnDragsReachTheWindowUnderThePointer) {
  got.clear();
  XvtRect r{20, 400, 220, 700};
  XvtWindow other = xvt_win_create(W_DOC, &r, "target", 0, xvt_test_app(), WSF_SIZE | WSF_CLOSE, nullptr, 0);
  ASSERT_NE(other, NULL_WIN);
  xvt_test_step();
  xvt_drag_set_script([](XvtWindow, const XvtDragData&, XvtPoint* screen) {
    *screen = dragTo;
    return dragGo;
  });
  auto over = [&](XvtWindow win, short v, short h) {
    XvtPoint pt{v, h};
    xvt_vobj_translate_points(win, xvt_app_get_screen_win(), &pt, 1);
    return pt;
  };
  XvtDragData data;
  data.type = "application/x-test-item";
  data.bytes = std::string("a\0b\xe9", 4);
  data.url = "http://example.org/x.html";
  // Nothing takes drops yet.
  dragTo = over(other, 30, 40);
  EXPECT_EQ(xvt_drag_start(win_, data), XvtDragEnd::Refused);
  xvt_win_set_drag_drop_handler(other, "application/x-test-item", [](XvtWindow, XvtPoint where, const std::string& b) {
    droppedAt = where;
    got.push_back(b);
  });
  xvt_win_set_url_drop_handler(other, [](XvtWindow, XvtPoint, const char* const* urls, int n) {
    for (int k = 0; k < n; ++k) got.push_back(std::string("url ") + urls[k]);
  });
  EXPECT_EQ(xvt_drag_start(win_, data), XvtDragEnd::Taken);
  ASSERT_EQ(got, (std::vector<std::string>{std::string("a\0b\xe9", 4)}));
  EXPECT_EQ(droppedAt.v, 30);
  EXPECT_EQ(droppedAt.h, 40);
  // Without the private handler the URL is what the window takes.
  xvt_win_set_drag_drop_handler(other, "application/x-test-item", nullptr);
  got.clear();
  EXPECT_EQ(xvt_drag_start(win_, data), XvtDragEnd::Taken);
  EXPECT_EQ(got, (std::vector<std::string>{"url http://example.org/x.html"}));
  xvt_win_set_url_drop_handler(other, nullptr);
  got.clear();
  EXPECT_EQ(xvt_drag_start(win_, data), XvtDragEnd::Refused);
  dragTo = XvtPoint{-30000, -30000};
  EXPECT_EQ(xvt_drag_start(win_, data), XvtDragEnd::Nowhere);
  dragGo = false;
  dragTo = over(other, 30, 40);
  EXPECT_EQ(xvt_drag_start(win_, data), XvtDragEnd::Refused);
  EXPECT_TRUE(got.empty());
  dragGo = true;
  xvt_drag_set_script(nullptr);
  EXPECT_EQ(xvt_drag_start(win_, data), XvtDragEnd::Refused) << "no display, no script: ended at once";
  xvt_vobj_destroy(other);
}

}  // namespace

// A maximised document window over others in the main window: when it
// closes, the one that comes to the front shows maximised as before (the
// child area had restored it to its normal size).
TEST_F(WinPlace, ClosingAMaximisedWindowLeavesTheOneUnderItMaximised) {
  XvtPlacement p;
  ASSERT_TRUE(xvt_win_get_placement(win_, &p));
  p.state = XvtShowState::Maximized;
  ASSERT_TRUE(xvt_win_set_placement(win_, &p));
  xvt_test_step();
  XvtRect r{40, 50, 240, 350};
  XvtWindow top = xvt_win_create(W_DOC, &r, "over", 0, xvt_test_app(), WSF_SIZE | WSF_CLOSE | WSF_MAXIMIZED, nullptr, 0);
  ASSERT_NE(top, NULL_WIN);
  xvt_test_step();
  ASSERT_TRUE(xvt_win_get_placement(top, &p));
  EXPECT_EQ(p.state, XvtShowState::Maximized);
  xvt_vobj_destroy(top);
  xvt_test_step();
  ASSERT_TRUE(xvt_win_get_placement(win_, &p));
  EXPECT_EQ(p.state, XvtShowState::Maximized);
}
