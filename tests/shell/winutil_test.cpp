// Pointer kinds map to the toolkit's pointers and the program's cursors.
#include <gtest/gtest.h>

#include "platform/testing/xvt_test.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/winutil.h"

namespace {

// The table covers kinds 0 to 24 without a gap, and several kinds share one cursor, as 4 and 15
// both give 1400. Kinds outside the range, here -1 and 99, must fall back to the arrow.
TEST(CursorKinds, EachKindHasItsPointer) {
  const struct {
    int kind, cursor;
  } cases[] = {{0, CURSOR_ARROW}, {1, CURSOR_ARROW}, {2, CURSOR_CROSS}, {3, 1402}, {4, 1400}, {15, 1400},
               {5, 1401},         {14, 1401},       {6, 1410},         {9, 1410},  {7, 1411},  {8, 1411},
               {10, 1409},        {13, 1409},       {11, 1413},        {12, 1413}, {16, 1408}, {17, 1407},
               {18, 1403},        {19, 1404},       {20, 1405},        {21, 1406}, {22, 1412}, {23, 1414},
               {24, CURSOR_ARROW}, {-1, CURSOR_ARROW}, {99, CURSOR_ARROW}};
  for (const auto& c : cases) EXPECT_EQ(CursorForKind(c.kind), c.cursor) << "kind " << c.kind;
  XvtWindow task = xvt_test_app();
  XvtRect r{10, 10, 60, 110};
  XvtWindow w = xvt_win_create(W_DOC, &r, "w", 0, task, WSF_NONE, [](XvtWindow, XvtEvent*) -> long { return 0; }, 0);
  ASSERT_NE(w, NULL_WIN);
  // The window must end up with the cursor the table gives for kind 22, so setting a kind and
  // looking one up have to agree.
  WinSetCursorKind(w, 22);
  EXPECT_EQ(xvt_test_cursor_of(w), 1412);
  xvt_vobj_destroy(w);
}

}  // namespace
