// Invalidation and update events, and the backing image as what the screen
// shows.
#include <gtest/gtest.h>

#include "platform/toolkit/xvt_draw.h"
#include "window_test_log.h"

using namespace wlog;
using testing::ElementsAre;

namespace {

// Checks how invalid areas gather into update events and how drawing reaches the backing image.
// Each test starts with a 100 by 200 window whose first update has already been delivered, marks
// areas invalid, and then lets xvt_dwin_update or a loop step deliver the event.
class Update : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    w = Doc(1, Rect(10, 10, 110, 210));
    xvt_test_step();
    Take();
  }
  XvtWindow w = NULL_WIN;
};

TEST_F(Update, UpdateDeliversAtOnceWithTheBoundingRectangle) {
  XvtRect a = Rect(10, 20, 30, 40), b = Rect(50, 5, 60, 25);
  xvt_dwin_invalidate_rect(w, &a);
  xvt_dwin_invalidate_rect(w, &b);
  EXPECT_TRUE(xvt_dwin_is_update_needed(w));
  EXPECT_TRUE(Take().empty());
  // The two areas merge into one that encloses both: top 10 and right 40 from a, left 5 and bottom
  // 60 from b.
  xvt_dwin_update(w);
  EXPECT_THAT(Take(), ElementsAre("1 update 10,5,60,40"));
  EXPECT_FALSE(xvt_dwin_is_update_needed(w));
  // Delivered once: the loop has nothing left for it.
  xvt_test_step();
  EXPECT_TRUE(Take().empty());
}

TEST_F(Update, WholeWindowPartsOutsideAndEmptyRectangles) {
  xvt_dwin_invalidate_rect(w, nullptr);
  xvt_test_step();
  EXPECT_THAT(Take(), ElementsAre("1 update 0,0,100,200"));
  // The window ends at 100,200, so out lies wholly outside, empty has no height, and half is cut
  // from -5,190,20,250 to 0,190,20,200.
  XvtRect out = Rect(150, 300, 160, 320), empty = Rect(10, 10, 10, 50), half = Rect(-5, 190, 20, 250);
  xvt_dwin_invalidate_rect(w, &out);
  xvt_dwin_invalidate_rect(w, &empty);
  xvt_test_step();
  EXPECT_TRUE(Take().empty());
  xvt_dwin_invalidate_rect(w, &half);
  xvt_dwin_update(w);
  EXPECT_THAT(Take(), ElementsAre("1 update 0,190,20,200"));
}

TEST_F(Update, InvalidatingInsideTheUpdateHandlerAsksForAnotherUpdate) {
  static int updates = 0;
  auto h = [](XvtWindow win, XvtEvent* e) -> long {
    // Only the first update invalidates again; otherwise every update would ask for another.
    if (e->type == E_UPDATE && ++updates == 1) {
      XvtRect r = Rect(0, 0, 5, 5);
      xvt_dwin_invalidate_rect(win, &r);
    }
    return 0;
  };
  updates = 0;
  xvt_win_set_handler(w, h);
  xvt_dwin_invalidate_rect(w, nullptr);
  xvt_dwin_update(w);
  EXPECT_EQ(updates, 1);
  xvt_test_step();
  EXPECT_EQ(updates, 2);
}

TEST_F(Update, WhatTheHandlerDrawsIsInTheBackingImage) {
  auto h = [](XvtWindow win, XvtEvent* e) -> long {
    if (e->type == E_UPDATE) {
      xvt_dwin_set_clip(win, &e->v.update.rct);
      xvt_dwin_clear(win, 0x00102030);
      xvt_dwin_set_clip(win, nullptr);
    }
    return 0;
  };
  xvt_win_set_handler(w, h);
  XvtRect r = Rect(10, 10, 20, 30);
  xvt_dwin_invalidate_rect(w, &r);
  xvt_dwin_update(w);
  EXPECT_EQ(xvt_test_pixel(w, 10, 10), 0x102030u);
  // Pixels are given as x, y. Right and bottom are exclusive, so 29,19 is the last pixel cleared,
  // while x 30 and y 20 stay white.
  EXPECT_EQ(xvt_test_pixel(w, 29, 19), 0x102030u);
  EXPECT_EQ(xvt_test_pixel(w, 30, 19), 0xFFFFFFu);
  EXPECT_EQ(xvt_test_pixel(w, 10, 20), 0xFFFFFFu);
  // Drawing outside update events lands in the image too.
  XvtRect all = Rect(0, 0, 100, 200);
  xvt_dwin_set_clip(w, &all);
  xvt_dwin_clear(w, 0x00ABCDEF);
  EXPECT_EQ(xvt_test_pixel(w, 199, 99), 0xABCDEFu);
  EXPECT_EQ(xvt_test_pixel(w, 200, 99), 0xFFFFFFFFu);  // outside
}

TEST_F(Update, ScrollingMovesWhatWasWaitingToBeDrawn) {
  // A strip waiting for its update is scrolled up with the pixels: the
  // update then asks for it where it went, plus the uncovered strip.
  XvtRect pending = Rect(50, 0, 60, 200);
  xvt_dwin_invalidate_rect(w, &pending);
  XvtRect all = Rect(0, 0, 100, 200);
  xvt_dwin_scroll_rect(w, &all, 0, -40);
  xvt_dwin_update(w);
  // The waiting strip moves from 50-60 to 10-20 and the scroll uncovers 60-100; the rectangle
  // around both runs from 10 to 100.
  EXPECT_THAT(Take(), ElementsAre("1 update 10,0,100,200"));
}

}  // namespace
