// The caret box: drawn by exclusive-or only in the view holding the focus,
// blinking 7 ticks on and 4 off, following its place and size, handed over
// between views, clamped far outside the window.
#include <gtest/gtest.h>

#include "layout_test_util.h"
#include "view/caret.h"
#include "view/position.h"
#include "view/selection_view.h"

namespace {

class CaretTest : public LayoutTest {
 protected:
  static int Inverted(View* v, const XvtTestImage& before) {
    XvtTestImage now;
    if (!xvt_test_window_image(v->screenWindow, &now)) return -1;
    int n = 0;
    for (int y = 0; y < now.height; y++)
      for (int x = 0; x < now.width; x++) n += now.at(x, y) != before.at(x, y);
    return n;
  }
};

TEST_F(CaretTest, DrawnOnlyWithTheFocusAndBlinking) {
  View* v = Layout("<P>some text</P>", 200, 100);
  ViewRedrawAll(v);
  XvtTestImage clean;
  ASSERT_TRUE(xvt_test_window_image(v->screenWindow, &clean));
  ViewSelectRange(v, Leaves(v)[0]->para->id, 2, Leaves(v)[0]->para->id, 2);
  // Wanted but without the focus: nothing on screen.
  EXPECT_EQ(Inverted(v, clean), 0);
  ViewSetFocus(v);
  const int box = v->topState->caretHeight;
  EXPECT_GT(box, 0);
  EXPECT_EQ(v->topState->caretWidth, 1);
  EXPECT_EQ(Inverted(v, clean), box);  // one pixel wide, ascent + descent high
  // Shown for 7 ticks, hidden for 4.
  for (int t = 0; t < 6; t++) CaretBlinkTick();
  EXPECT_TRUE(v->topState->caretFlags & kCaretDrawn);
  CaretBlinkTick();
  EXPECT_FALSE(v->topState->caretFlags & kCaretDrawn);
  EXPECT_EQ(Inverted(v, clean), 0);
  for (int t = 0; t < 3; t++) CaretBlinkTick();
  EXPECT_FALSE(v->topState->caretFlags & kCaretDrawn);
  CaretBlinkTick();
  EXPECT_TRUE(v->topState->caretFlags & kCaretDrawn);
  // Moving it erases the old box and draws the new one.
  ViewSelectRange(v, Leaves(v)[0]->para->id, 5, Leaves(v)[0]->para->id, 5);
  EXPECT_EQ(Inverted(v, clean), box);
  ViewDropFocus(v);
  EXPECT_EQ(Inverted(v, clean), 0);
  EXPECT_EQ(caretView, nullptr);
}

// The focus moves between two views: the first one's caret goes at once,
// the second shows its caret without waiting for a blink.
TEST_F(CaretTest, FocusMovesBetweenViews) {
  View* a = Layout("<P>first view</P>", 200, 100);
  View* b = Layout("<P>second view</P>", 200, 100);
  for (View* v : {a, b}) {
    ViewRedrawAll(v);
    ViewSelectRange(v, Leaves(v)[0]->para->id, 3, Leaves(v)[0]->para->id, 3);
  }
  ViewSetFocus(a);
  EXPECT_TRUE(a->topState->caretFlags & kCaretDrawn);
  ViewSetFocus(b);
  EXPECT_FALSE(a->topState->caretFlags & kCaretDrawn);
  EXPECT_TRUE(b->topState->caretFlags & kCaretDrawn);
  EXPECT_EQ(caretView, b);
}

// A caret far below the window is placed at the clamped place, clipped away.
TEST_F(CaretTest, FarAwayCaretIsClamped) {
  View* v = Layout("<P>text</P>", 200, 100);
  ViewSelectRange(v, Leaves(v)[0]->para->id, 1, Leaves(v)[0]->para->id, 1);
  ViewSetFocus(v);
  ViewSetCaretPlace(v, 10, 100000);
  EXPECT_EQ(v->topState->caretY, 32767);
  EXPECT_TRUE(v->topState->caretFlags & kCaretDrawn);
  ViewSetCaretPlace(v, 10, 20);
  EXPECT_EQ(v->topState->caretY, 20);
}

}  // namespace
