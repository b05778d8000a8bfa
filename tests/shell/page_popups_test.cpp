// Page popups on the manual clock: resting on a link for 750 ms shows its
// URL beside the pointer (a move first starts the wait again), the popup
// goes on a move or a key, none opens with "PagePopups" 0, resting 2 s on
// the selection shows its source (cut with "..." when long), and a popup
// near the screen's corner is kept 16 pixels inside it.
#include <gtest/gtest.h>

#include <string>

#include "crud/task.h"
#include "platform/toolkit/xvt_app.h"
#include "shell/page_popups.h"
#include "view/cursor_keys.h"
#include "shell_harness.h"

namespace {

class PagePopups : public ShellRun {
 protected:
  void OpenFirst() {
    Start({Fixture("first.html")});
    ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }));
    xvt_test_step();
  }
  void TearDown() override {
    PopupCancel();
    ShellRun::TearDown();
  }
  // The clock moves on by `ms` with the idle work running every 50 ms, as
  // the task window's timer runs it.
  static void Rest(uint32_t ms) {
    for (uint32_t done = 0; done < ms;) {
      const uint32_t step = std::min<uint32_t>(50, ms - done);
      xvt_test_clock_advance(step);
      done += step;
      IdleStep();
      xvt_test_step();
    }
  }
  static XvtPoint Screen(XvtWindow win, XvtPoint p) {
    xvt_vobj_translate_points(win, xvt_app_get_screen_win(), &p, 1);
    return p;
  }
  static int PixelsOf(XvtWindow win, uint32_t colour) {
    XvtTestImage img;
    if (!xvt_test_window_image(win, &img)) return 0;
    int n = 0;
    for (uint32_t p : img.pixels) n += (p & 0xFFFFFF) == colour;
    return n;
  }
};

TEST_F(PagePopups, RestingOnALinkShowsItsUrlAfter750ms) {
  OpenFirst();
  PageWindow* pw = Window();
  XvtPoint at{};
  ASSERT_TRUE(LinkPoint(pw->view, "second.html", &at));
  xvt_test_mouse_move(pw->pane, at);
  Rest(700);
  EXPECT_FALSE(PopupWindow());
  Rest(100);
  ASSERT_TRUE(PopupWindow());
  EXPECT_EQ(PopupText(), "second.html");
  EXPECT_TRUE(xvt_vobj_is_visible(PopupWindow()));
  EXPECT_GT(PixelsOf(PopupWindow(), kPopupLinkColour), 50);
  // 10 right of and 8 below the pointer.
  XvtPoint corner{0, 0};
  xvt_vobj_translate_points(PopupWindow(), xvt_app_get_screen_win(), &corner, 1);
  const XvtPoint pointer = Screen(pw->pane, at);
  EXPECT_EQ(corner.h, pointer.h + 10);
  EXPECT_EQ(corner.v, pointer.v + 8);
  // The page keeps the focus.
  EXPECT_NE(xvt_scr_get_focus_vobj(), PopupWindow());
  // Resting on: it stays; a move of one pixel takes it away.
  Rest(500);
  EXPECT_TRUE(PopupWindow());
  xvt_test_mouse_move(pw->pane, XvtPoint{at.v, static_cast<short>(at.h + 1)});
  Rest(50);
  EXPECT_FALSE(PopupWindow());
}

TEST_F(PagePopups, AMoveBeforeTheDeadlineStartsTheWaitAgain) {
  OpenFirst();
  PageWindow* pw = Window();
  XvtPoint at{};
  ASSERT_TRUE(LinkPoint(pw->view, "second.html", &at));
  xvt_test_mouse_move(pw->pane, at);
  Rest(500);
  xvt_test_mouse_move(pw->pane, XvtPoint{at.v, static_cast<short>(at.h + 1)});
  Rest(400);  // 900 ms after the first rest began
  EXPECT_FALSE(PopupWindow());
  Rest(400);
  EXPECT_TRUE(PopupWindow());
  // A key takes it away too.
  xvt_test_char(pw->pane, 'x');
  Rest(50);
  EXPECT_FALSE(PopupWindow());
}

TEST_F(PagePopups, NoneWithPagePopupsOff) {
  OpenFirst();
  PageWindow* pw = Window();
  MenuCommand(pw, 1485);
  ASSERT_EQ(PrefsGet().pagePopups, 0);
  XvtPoint at{};
  ASSERT_TRUE(LinkPoint(pw->view, "second.html", &at));
  xvt_test_mouse_move(pw->pane, at);
  Rest(3000);
  EXPECT_FALSE(PopupWindow());
  EXPECT_FALSE(PopupPending());
  MenuCommand(pw, 1485);
  xvt_test_mouse_move(pw->pane, XvtPoint{at.v, static_cast<short>(at.h + 1)});
  Rest(800);
  EXPECT_TRUE(PopupWindow());
}

TEST_F(PagePopups, RestingOnTheSelectionShowsItsSource) {
  OpenFirst();
  PageWindow* pw = Window();
  View* v = pw->view;
  // The first paragraph after the heading, with its link.
  vpara* vp = VparaFirstLeaf(v->vparaRoot);
  ASSERT_TRUE(vp);
  vp = VparaNextLeaf(vp);
  ASSERT_TRUE(vp);
  ViewSelectRange(v, vp->para->id, 0, vp->para->id, 30);
  PagePaneRefresh(pw);
  XvtPoint at{};
  ASSERT_TRUE(LinkPoint(v, "second.html", &at));
  // On "This", at the start of the paragraph's first line.
  at.h = static_cast<short>(v->linkAreas[0].left - v->scrollX - 100);
  ASSERT_TRUE(ViewHitSelection(v, at.h, at.v));
  xvt_test_mouse_move(pw->pane, at);
  Rest(1900);
  EXPECT_FALSE(PopupWindow());
  Rest(200);
  ASSERT_TRUE(PopupWindow());
  const std::string text = PopupText();
  EXPECT_NE(text.find("This page links to "), std::string::npos) << text;
  EXPECT_NE(text.find("<A HREF="), std::string::npos) << text;
  EXPECT_GT(PixelsOf(PopupWindow(), kPopupSourceColour), 50);
}

TEST_F(PagePopups, ALongSelectionIsCutWithDotsAndLinesBreakAfter60) {
  OpenFirst();
  PageWindow* pw = Window();
  ViewSelectAll(pw->view);
  const std::string text = SourcePopupText(pw->view);
  ASSERT_GT(text.size(), 3u);
  EXPECT_EQ(text.substr(text.size() - 3), "...");
  EXPECT_LE(text.size(), kSourcePopupMax + 3);
  // Past 60 characters of a line no blank stands outside a tag: it became
  // a line feed.
  EXPECT_NE(text.find('\n'), std::string::npos);
  size_t column = 0;
  bool inTag = false;
  for (char c : text) {
    if (c == '\n') {
      column = 0;
      continue;
    }
    if (c == '<') inTag = true;
    if (c == ' ' && !inTag) EXPECT_LE(column, 61u) << text;
    if (c == '>') inTag = false;
    ++column;
  }
}

TEST_F(PagePopups, NearTheScreensCornerTheTextStays16PixelsInside) {
  Start({});
  const int sw = static_cast<int>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH));
  const int sh = static_cast<int>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT));
  ASSERT_GT(sw, 100);
  XvtRect r{static_cast<short>(sh - 40), static_cast<short>(sw - 40), static_cast<short>(sh - 2),
            static_cast<short>(sw - 2)};
  XvtWindow corner = xvt_win_create(W_PLAIN, &r, "", 0, xvt_app_get_screen_win(), WSF_NO_MENUBAR, nullptr, 0);
  ASSERT_TRUE(corner);
  xvt_test_step();
  xvt_test_mouse_move(corner, XvtPoint{30, 30});
  PopupSchedule(100, TextPopupFill, "a text that is wider than forty pixels");
  Rest(150);
  ASSERT_TRUE(PopupWindow());
  XvtRect pr{};
  xvt_vobj_get_client_rect(PopupWindow(), &pr);
  XvtPoint tl{0, 0}, br{pr.bottom, pr.right};
  xvt_vobj_translate_points(PopupWindow(), xvt_app_get_screen_win(), &tl, 1);
  xvt_vobj_translate_points(PopupWindow(), xvt_app_get_screen_win(), &br, 1);
  EXPECT_EQ(br.h, sw - 16);
  EXPECT_EQ(br.v, sh - 16);
  EXPECT_GE(tl.h, 0);
}

}  // namespace
