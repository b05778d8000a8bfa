// Scrolling a view over its page: the two bars' scales and thumbs, the
// limits of the offsets, and the pixels of a scroll-bar event.
#include <gtest/gtest.h>

#include "platform/testing/xvt_test.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_win.h"
#include "view/scroll.h"
#include "view/view.h"

namespace {

// Checks the arithmetic of scrolling on a bare View, with no page laid out. The fixture ties the
// view to a pane with both bars, whose events this handler ignores, and the tests write page sizes
// such as layoutHeight by hand before they scroll and read back the offsets or the bars. The
// scroll functions take an absolute offset and limit it, while the delta functions give a distance
// that the caller adds to the current offset.
long Quiet(XvtWindow, XvtEvent*) { return 0; }

class Scroll : public testing::Test {
 protected:
  void SetUp() override {
    XvtWindow task = xvt_test_app();
    XvtRect r{0, 0, 400, 300};
    pane = xvt_win_create(W_DOC, &r, "pane", 0, task, WSF_HSCROLL | WSF_VSCROLL, Quiet, 0);
    ASSERT_NE(pane, NULL_WIN);
    view.win = view.drawWindow = pane;
    // The expected numbers follow these two fields, 300 wide and 400 high, and not the pane's
    // rectangle, which is 400 by 300.
    view.windowWidth = 300;
    view.windowHeight = 400;
  }
  void TearDown() override {
    view.win = view.drawWindow = NULL_WIN;
    xvt_vobj_destroy(pane);
  }
  XvtWindow pane = NULL_WIN;
  View view;
};

TEST_F(Scroll, AShortPageDoesNotScroll) {
  view.layoutHeight = 150;  // less than half the window
  ViewScrollVertical(&view, 500);
  EXPECT_EQ(view.scrollY, 0);
}

TEST_F(Scroll, OffsetsStopHalfAWindowAfterTheContent) {
  view.layoutHeight = 5000;
  view.contentWidth = 1000;
  ViewScrollVertical(&view, 100000);
  EXPECT_EQ(view.scrollY, 5000 - 200);
  ViewScrollHorizontal(&view, 100000);
  EXPECT_EQ(view.scrollX, 1000 - 150);
  ViewScrollVertical(&view, -5);
  EXPECT_EQ(view.scrollY, 0);
}

TEST_F(Scroll, BarsScaleTheVerticalPositionToThirtyTwoThousand) {
  view.layoutHeight = 5000;
  view.contentWidth = 1000;
  view.scrollY = 2400;
  ViewUpdateScrollbars(&view);
  int mn = -1, mx = -1;
  xvtk_sbar_get_range(pane, VSCROLL, &mn, &mx);
  EXPECT_EQ(mn, 0);
  EXPECT_EQ(mx, kViewVScrollMax);
  // The vertical range stands for the page plus half a window, 5200 pixels, so offset 2400 puts
  // the thumb at 2400/5200 of it. The horizontal bar counts plain pixels, 0 to 1150.
  const int32_t h = 400 / 2 + 5000;
  EXPECT_EQ(xvtk_sbar_get_proportion(pane, VSCROLL), 400 * kViewVScrollMax / h);
  EXPECT_EQ(xvtk_sbar_get_pos(pane, VSCROLL), static_cast<int>(2400.0 * kViewVScrollMax / h));
  xvtk_sbar_get_range(pane, HSCROLL, &mn, &mx);
  EXPECT_EQ(mx, 300 / 2 + 1000);
  EXPECT_EQ(xvtk_sbar_get_proportion(pane, HSCROLL), 300);
}

TEST_F(Scroll, AScrollXBeyondANarrowedPageFallsBack) {
  view.layoutHeight = 5000;
  view.contentWidth = 500;  // still wider than the pane
  view.scrollX = 900;
  ViewUpdateScrollbars(&view);
  // This fallback is 487, past the 350 at which ViewScrollHorizontal stops for a page of this
  // width.
  EXPECT_EQ(view.scrollX, 500 - 13);
}

// A page no wider than the pane has nothing to the side: the horizontal bar
// has no range and no key or bar event moves the page sideways.
TEST_F(Scroll, APageNoWiderThanThePaneDoesNotScrollSideways) {
  for (const int32_t width : {0, 200, 300}) {
    SCOPED_TRACE(width);
    view.layoutHeight = 5000;
    view.contentWidth = width;
    view.scrollX = 40;  // left over from a wider layout
    ViewUpdateScrollbars(&view);
    EXPECT_EQ(view.scrollX, 0);
    int mn = -1, mx = -1;
    xvtk_sbar_get_range(pane, HSCROLL, &mn, &mx);
    EXPECT_EQ(mx - mn, 0);
    ViewScrollHorizontal(&view, 100);
    EXPECT_EQ(view.scrollX, 0);
    ViewScrollEvent ev;
    ev.action = kScrollPageDown;
    ViewScrollHorizontal(&view, view.scrollX + ViewHScrollDelta(&view, ev));
    EXPECT_EQ(view.scrollX, 0);
  }
}

// A page step keeps two line steps in view: 400 - 26 down, 300 - 14 across. A vertical thumb
// position is scaled to 5200 pixels, a horizontal one is taken as pixels. Deltas are not limited:
// 1000 + 4200 passes the 4800 where ViewScrollVertical stops.
TEST_F(Scroll, EventDeltas) {
  view.layoutHeight = 5000;
  view.scrollY = 1000;
  view.scrollX = 50;
  struct Case {
    int action;
    int32_t position;
    int32_t dv, dh;
  } cases[] = {
      {kScrollLineUp, 0, -13, -7},
      {kScrollLineDown, 0, 13, 7},
      {kScrollPageUp, 0, 26 - 400, 14 - 300},
      {kScrollPageDown, 0, 400 - 26, 300 - 14},
      {kScrollThumb, kViewVScrollMax, 5200 - 1000, kViewVScrollMax - 50},
      {kScrollThumbTrack, 0, -1000, -50},
      {99, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ViewScrollEvent ev;
    ev.action = c.action;
    ev.position = c.position;
    EXPECT_EQ(ViewVScrollDelta(&view, ev), c.dv) << c.action;
    EXPECT_EQ(ViewHScrollDelta(&view, ev), c.dh) << c.action;
  }
}

TEST_F(Scroll, TheSamePlaceTwiceDoesNothing) {
  view.layoutHeight = 5000;
  ViewScrollVertical(&view, 300);
  ASSERT_EQ(view.scrollY, 300);
  ViewUpdateScrollbars(&view);
  // A mark set by hand: a second scroll that did any work on the bar would write over it.
  xvtk_sbar_set_pos(pane, VSCROLL, 7);
  ASSERT_EQ(xvtk_sbar_get_pos(pane, VSCROLL), 7);
  ViewScrollVertical(&view, 300);
  EXPECT_EQ(xvtk_sbar_get_pos(pane, VSCROLL), 7);  // untouched: nothing was done
}

}  // namespace
