// The outline of a dragged selection (its shape, when it shows, and that
// taking it away leaves the pane as it was) and the selection helpers of
// vpara subtrees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout_test_util.h"
#include "platform/testing/xvt_test.h"
#include "platform/toolkit/xvt_win.h"
#include "view/caret.h"
#include "view/cursor_keys.h"
#include "view/position.h"
#include "view/selection_view.h"

namespace {

// Checks the drag outline as a list of points and as pixels on the pane, then the helpers that
// relate a selection to a paragraph subtree. The fixture's helpers name places by leaf number and
// byte offset, and turn them into a view selection or a position with pixel geometry. Expected
// shapes are computed from those positions, not from fixed coordinates. Leaf numbers index the
// current layout's leaves unchecked, so they must exist in the page laid out.
class DragOutlineTest : public LayoutTest {
 protected:
  // Takes document coordinates and subtracts the scroll, since the event carries window
  // coordinates.
  static XvtEvent Move(View* v, int32_t x, int32_t y) {
    XvtEvent ev;
    ev.type = E_MOUSE_MOVE;
    ev.v.mouse.where.h = static_cast<short>(x - v->scrollX);
    ev.v.mouse.where.v = static_cast<short>(y - v->scrollY);
    return ev;
  }
  // Reads the pane row by row, so two results compare equal only if every pixel matches.
  static std::vector<uint32_t> Pixels(View* v) {
    std::vector<uint32_t> out;
    XvtWindow w = v->screenWindow ? v->screenWindow : v->win;
    for (int y = 0; y < v->paneHeight; ++y)
      for (int x = 0; x < v->paneWidth; ++x) out.push_back(xvt_test_pixel(w, x, y));
    return out;
  }
  static void Select(View* v, int fromLeaf, int32_t from, int toLeaf, int32_t to) {
    std::vector<vpara*> l = Leaves(v);
    ViewSelectRange(v, l[static_cast<size_t>(fromLeaf)]->para->id, from, l[static_cast<size_t>(toLeaf)]->para->id, to);
  }
  // The leaf, offset and flags go in first; completing the position then supplies the x, y and
  // line heights that the tests read.
  static ViewPosition At(View* v, int leaf, int32_t off) {
    ViewPosition p;
    p.vp = Leaves(v)[static_cast<size_t>(leaf)];
    p.offset = off;
    p.flags = kPosText;
    ViewCompletePosition(v, &p);
    return p;
  }
};

TEST_F(DragOutlineTest, TheOutlineHasTheSelectionsShape) {
  View* v = Layout("<P>one two three</P><P>four five six</P>", 400, 300);
  // One line: a box as wide as the selection and as tall as its line.
  Select(v, 0, 4, 0, 7);
  ViewPosition a = At(v, 0, 4), e = At(v, 0, 7);
  // The pointer is put 3 px right of and 2 px below the selection's start. That distance must end
  // up in the drag offsets and leave the points alone, as they are relative to the start.
  ViewSelectionOutline(v, a.x - v->scrollX + 3, a.y - v->scrollY + 2);
  ASSERT_EQ(v->dragOutlineCount, 5);
  const int h = a.lineAscent + a.lineDescent, w = e.x - a.x;
  // Pairs are y, then x. The fifth point repeats the first to close the box.
  const int box[5][2] = {{0, 0}, {0, w}, {h, w}, {h, 0}, {0, 0}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(v->dragOutline[i].y, box[i][0]) << i;
    EXPECT_EQ(v->dragOutline[i].x, box[i][1]) << i;
  }
  EXPECT_EQ(v->dragOffsetX, 3);
  EXPECT_EQ(v->dragOffsetY, 2);
  // Two lines: the first line to the column's right, the last from its left.
  Select(v, 0, 4, 1, 4);
  a = At(v, 0, 4);
  e = At(v, 1, 4);
  ViewSelectionOutline(v, a.x, a.y);
  // Eight corners and the closing point. The path runs right along the first line's top, down to
  // the last line's top, back to the selection's end, down that line's height, left to the column
  // edge, up to the first line's bottom, and home.
  ASSERT_EQ(v->dragOutlineCount, 9);
  int right = 0;
  const int left = ViewColumnBounds(v, a.vp, &right);
  EXPECT_EQ(v->dragOutline[1].x, right - a.x);
  EXPECT_EQ(v->dragOutline[2].y, e.y - a.y);
  EXPECT_EQ(v->dragOutline[3].x, e.x - a.x);
  EXPECT_EQ(v->dragOutline[4].y, e.y - a.y + e.lineAscent + e.lineDescent);
  EXPECT_EQ(v->dragOutline[5].x, left - a.x);
  // The height taken for the one-line case still holds, because this selection starts at the same
  // place.
  EXPECT_EQ(v->dragOutline[6].y, h);
  EXPECT_EQ(v->dragOutline[8].x, 0);
  EXPECT_EQ(v->dragOutline[8].y, 0);
}

TEST_F(DragOutlineTest, ShowsPastSixPixelsAndLeavesThePaneAsItWas) {
  View* v = Layout("<P>one two three</P><P>four five six</P>", 400, 300);
  ViewSetFocus(v);
  Select(v, 0, 4, 0, 7);
  const ViewPosition a = At(v, 0, 5);
  v->pointerX = a.x;
  v->pointerY = a.y + 2;
  // Taken after the focus and selection are set, so that any later difference comes from the
  // outline alone.
  const std::vector<uint32_t> before = Pixels(v);
  struct Step {
    int dx, dy;
    bool shown;
  };
  // Six pixels (horizontal plus vertical) away nothing shows yet; seven does.
  const Step steps[] = {{3, 3, false}, {4, 3, true}, {40, 30, true}, {0, 0, false}};
  // Arms the drag by hand, in place of a button press.
  v->viewFlags |= kViewFlagDragArmed;
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.dx) + "," + std::to_string(s.dy));
    const XvtEvent ev = Move(v, v->pointerX + s.dx, v->pointerY + s.dy);
    ViewDragOutlineStart(v, &ev);
    EXPECT_EQ(static_cast<bool>(v->viewFlags & kViewFlagOutlineShown), s.shown);
    // Works both ways: a shown outline must change some pixel, and a hidden one must leave none
    // behind.
    EXPECT_EQ(Pixels(v) == before, !s.shown);
  }
  // The last step already hid the outline, so what is checked here is that the flags are cleared
  // and the pane is not disturbed.
  DragOutlineEnd(v);
  EXPECT_FALSE(v->viewFlags & (kViewFlagOutlineShown | kViewFlagDragging | kViewFlagDragArmed));
  EXPECT_EQ(Pixels(v), before);
}

TEST_F(DragOutlineTest, SelectionsOfSubtrees) {
  View* v = Layout("<BLOCKQUOTE><P><B>one</B></P><P>two <B> </B></P></BLOCKQUOTE><P>after</P>", 400, 300);
  std::vector<vpara*> l = Leaves(v);
  ASSERT_EQ(l.size(), 3u);
  // The quote is the parent of the first two leaves; the third lies outside it.
  vpara* quote = l[0]->parent;
  ASSERT_TRUE(quote && quote->firstChild);
  ViewSelection whole;
  SelectionOfVpara(&whole, quote);
  EXPECT_EQ(whole.anchor.vp, l[0]);
  EXPECT_EQ(whole.anchor.offset, 0);
  EXPECT_EQ(whole.end.vp, l[1]);
  EXPECT_EQ(whole.end.offset, l[1]->para->length);
  struct Case {
    const char* what;
    int fromLeaf;
    int32_t from;
    int toLeaf;
    int32_t to;
    bool spans;
  };
  // The texts: B "one" /B (12 bytes), and "two " B " " /B (14 bytes).
  const int32_t bLen = html_item_len(l[0]->para->text);
  // Only what the page shows counts. Ending at offset 3 of the second leaf leaves out just blanks
  // and tags and still spans the quote, while ending at 2 loses the "o" of "two".
  const Case cases[] = {
      {"all of it", 0, 0, 1, 14, true},
      {"from after a tag the page does not show", 0, bLen, 1, 14, true},
      {"up to the trailing blank", 0, 0, 1, 3, true},
      {"a letter short at the front", 0, bLen + 1, 1, 14, false},
      {"a letter short at the back", 0, 0, 1, 2, false},
      {"beyond it", 0, 0, 2, 3, false},
      {"one leaf only", 0, 0, 0, 12, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ViewSelection s;
    s.anchor.vp = l[static_cast<size_t>(c.fromLeaf)];
    s.anchor.offset = c.from;
    s.end.vp = l[static_cast<size_t>(c.toLeaf)];
    s.end.offset = c.to;
    s.anchor.flags = s.end.flags = kPosText;
    EXPECT_EQ(SelectionSpansVpara(s, quote), c.spans);
  }
  // Ends on the quote itself go to its leaves.
  ViewSelection s;
  s.anchor.vp = quote;
  s.end.vp = quote;
  // Both offsets are 0, yet the end must move to the last leaf's full length: an end on a
  // container stands for its far edge, not its start.
  s.anchor.offset = s.end.offset = 0;
  s.anchor.flags = s.end.flags = kPosText;
  SelectionToLeaves(&s);
  EXPECT_EQ(s.anchor.vp, l[0]);
  EXPECT_EQ(s.anchor.offset, 0);
  EXPECT_EQ(s.end.vp, l[1]);
  EXPECT_EQ(s.end.offset, l[1]->para->length);
}

}  // namespace
