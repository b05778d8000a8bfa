// Cursor keys, deletion keys and mouse selection on small fixture pages
// laid out with the test font: tables of cases by paragraph and offset.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "document/services.h"
#include "document/undo.h"
#include "edit_test_util.h"
#include "html/lhtml.h"
#include "layout_test_util.h"
#include "platform/toolkit/xvt_cb.h"
#include "platform/toolkit/xvt_win.h"
#include "view/caret.h"
#include "view/cursor_keys.h"
#include "view/edit.h"
#include "view/inline_object.h"
#include "view/selection_view.h"

namespace {

// Leaves: 0 "one two  three", 1 "four", 2 PRE "a   b", 3 "item <IMG> more",
// 4 and 5 the two cells, 6 "end".
const char* kPage =
    "<P>one two  three</P><P>four</P><PRE>a   b</PRE>"
    "<UL><LI>item <IMG SRC=\"x.gif\" WIDTH=10 HEIGHT=10> more</UL>"
    "<TABLE><TR><TD>cell one<TD>cell two</TABLE><P>end</P>";

class KeysTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    edit_check::InstallUndoServices();
    ChunkyIdleReset();
  }
  View* Page(const char* html = kPage, int width = 400) {
    View* v = Layout(html, width, 400);
    ViewSetFocus(v);
    return v;
  }
  static vpara* Leaf(View* v, int i) { return Leaves(v)[static_cast<size_t>(i)]; }
  static void Caret(View* v, int leaf, int32_t off) {
    vpara* vp = Leaf(v, leaf);
    ViewSelectRange(v, vp->para->id, off, vp->para->id, off);
  }
  static int LeafIndex(View* v, const vpara* vp) {
    std::vector<vpara*> l = Leaves(v);
    for (size_t i = 0; i < l.size(); i++)
      if (l[i] == vp) return static_cast<int>(i);
    return -1;
  }
  static bool Key(View* v, int code, bool shift = false, bool control = false) {
    XvtEvent ev;
    ev.type = E_CHAR;
    ev.v.chr.ch = code;
    ev.v.chr.shift = shift;
    ev.v.chr.control = control;
    return ViewMoveKey(v, &ev);
  }
  static ViewPosition Point(View* v, int leaf, int32_t off) {
    ViewPosition p;
    p.vp = Leaf(v, leaf);
    p.offset = off;
    p.flags = kPosText;
    ViewPositionToPoint(v, &p);
    return p;
  }
  static XvtEvent Mouse(View* v, int32_t x, int32_t y, bool shift = false) {
    XvtEvent ev;
    ev.type = E_MOUSE_MOVE;
    ev.v.mouse.where.h = static_cast<short>(x - v->scrollX);
    ev.v.mouse.where.v = static_cast<short>(y - v->scrollY);
    ev.v.mouse.shift = shift;
    return ev;
  }
  static std::string Text(View* v, int leaf) {
    vpara* vp = Leaf(v, leaf);
    return std::string(vp->para->text, vp->para->length);
  }
};

struct MoveCase {
  const char* what;
  int leaf;
  int32_t offset;
  int key;
  bool control;
  int toLeaf;
  int32_t toOffset;  // -1: the paragraph's length
};

TEST_F(KeysTest, MovesFromRepresentativePlaces) {
  View* v = Page();
  const int32_t img = static_cast<int32_t>(std::strlen("item "));
  char item[64];
  html_make_tag_attrs(item, TAG_IMG, " SRC=\"x.gif\" WIDTH=10 HEIGHT=10");
  const MoveCase cases[] = {
      {"right into a word", 0, 0, K_RIGHT, false, 0, 1},
      {"right over one blank", 0, 3, K_RIGHT, false, 0, 4},
      {"right over a blank run in one step", 0, 7, K_RIGHT, false, 0, 9},
      {"right at a paragraph's end", 0, 14, K_RIGHT, false, 1, 0},
      {"right in PRE takes each blank", 2, 1, K_RIGHT, false, 2, 2},
      {"right over an inline image", 3, img, K_RIGHT, false, 3, -2},
      {"left over a blank run", 0, 9, K_LEFT, false, 0, 7},
      {"left at a paragraph's start", 1, 0, K_LEFT, false, 0, 14},
      {"left in PRE takes each blank", 2, 4, K_LEFT, false, 2, 3},
      {"word right ends the word", 0, 0, K_RIGHT, true, 0, 3},
      {"word right from a blank", 0, 7, K_RIGHT, true, 0, 14},
      {"word left goes to the word's start", 0, 9, K_LEFT, true, 0, 4},
      {"word left inside a word", 0, 6, K_LEFT, true, 0, 4},
      {"line end", 0, 2, K_LEND, false, 0, 14},
      {"line start", 0, 11, K_LHOME, false, 0, 0},
      {"document start", 3, 2, K_HOME, false, 0, 0},
      {"document end", 0, 2, K_END, false, 6, -1},
      {"down keeps the column", 0, 2, K_DOWN, false, 1, 2},
      {"up keeps the column", 1, 3, K_UP, false, 0, 3},
      {"paragraph down, past the end of a short one", 0, 9, K_DOWN, true, 1, 4},
      {"cell edge right", 4, 8, K_RIGHT, false, 5, 0},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.what);
    Caret(v, c.leaf, c.offset);
    v->goalX = -1;
    ASSERT_TRUE(Key(v, c.key, false, c.control));
    EXPECT_TRUE(SelectionIsCaret(v->selection));
    EXPECT_EQ(LeafIndex(v, v->caretPos.vp), c.toLeaf);
    int32_t want = c.toOffset;
    if (want == -1) want = Leaf(v, c.toLeaf)->para->length;
    if (want == -2) want = img + html_item_len(item);
    EXPECT_EQ(v->caretPos.offset, want);
  }
  EXPECT_FALSE(Key(v, K_INS));
  EXPECT_FALSE(Key(v, 312));
}

// Down then Up returns to the starting column across a short line.
TEST_F(KeysTest, VerticalMovesKeepTheGoalColumn) {
  View* v = Page("<P>abcdefgh</P><P>ab</P><P>abcdefgh</P>");
  Caret(v, 0, 6);
  v->goalX = -1;
  Key(v, K_DOWN);
  EXPECT_EQ(LeafIndex(v, v->caretPos.vp), 1);
  EXPECT_EQ(v->caretPos.offset, 2);
  Key(v, K_DOWN);
  EXPECT_EQ(LeafIndex(v, v->caretPos.vp), 2);
  EXPECT_EQ(v->caretPos.offset, 6);
  Key(v, K_UP);
  Key(v, K_UP);
  EXPECT_EQ(LeafIndex(v, v->caretPos.vp), 0);
  EXPECT_EQ(v->caretPos.offset, 6);
}

TEST_F(KeysTest, ShiftExtendsAndStaysInItsCell) {
  View* v = Page();
  Caret(v, 0, 0);
  Key(v, K_RIGHT, true);
  Key(v, K_RIGHT, true);
  EXPECT_FALSE(SelectionIsCaret(v->selection));
  EXPECT_EQ(v->selection.anchor.offset, 0);
  EXPECT_EQ(v->selection.end.offset, 2);
  Key(v, K_LEFT, true);
  EXPECT_EQ(v->selection.end.offset, 1);
  Key(v, K_LEFT, true);  // back onto the fixed end: a caret again
  EXPECT_TRUE(SelectionIsCaret(v->selection));
  // Shift+Right at the end of a cell does not leave it.
  Caret(v, 4, 8);
  Key(v, K_RIGHT, true);
  EXPECT_TRUE(SelectionIsCaret(v->selection));
  EXPECT_EQ(LeafIndex(v, v->caretPos.vp), 4);
  EXPECT_EQ(v->caretPos.offset, 8);
}

// A Shift move whose end would enter a table from outside: going backward
// the end jumps to the start of the block before the table, so that the
// table is selected whole; going forward from just before a table, and
// backward with nothing before it, the end stays.
TEST_F(KeysTest, ShiftAcrossATableFromOutside) {
  struct Case {
    const char* what;
    const char* page;
    int leaf;
    int32_t offset;
    int key;
    int endLeaf;  // -1: a caret where it was
    int32_t endOffset;
  };
  const char* around = "<P>first</P><P>before</P><TABLE BORDER=1><TR><TD>cell</TD></TR></TABLE><P>after</P>";
  const char* leading = "<TABLE BORDER=1><TR><TD>cell</TD></TR></TABLE><P>after</P>";
  const Case cases[] = {
      {"up from below", around, 3, 2, K_UP, 1, 0},
      {"left from below", around, 3, 0, K_LEFT, 1, 0},
      {"down from above", around, 1, 2, K_DOWN, -1, 0},
      {"right from above", around, 1, 6, K_RIGHT, -1, 0},
      {"up with nothing before", leading, 1, 2, K_UP, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    View* v = Page(c.page);
    ASSERT_NE(VparaCell(Leaf(v, c.page == around ? 2 : 0)), nullptr);
    Caret(v, c.leaf, c.offset);
    Key(v, c.key, true);
    if (c.endLeaf < 0) {
      EXPECT_TRUE(SelectionIsCaret(v->selection));
      EXPECT_EQ(LeafIndex(v, v->caretPos.vp), c.leaf);
      EXPECT_EQ(v->caretPos.offset, c.offset);
    } else {
      ASSERT_FALSE(SelectionIsCaret(v->selection));
      ViewPosition a, e;
      SelectionOrdered(v->selection, &a, &e);
      EXPECT_EQ(LeafIndex(v, a.vp), c.endLeaf);
      EXPECT_EQ(a.offset, c.endOffset);
      EXPECT_EQ(LeafIndex(v, e.vp), c.leaf);
      EXPECT_EQ(e.offset, c.offset);
    }
    EXPECT_EQ(edit_check::AllChecks(v), "");
  }
}

// Up and Down leave a table cell by its row: into the cell of the row above
// or below under the same column, or out of the table.
TEST_F(KeysTest, VerticalMovesLeaveCellsByRow) {
  // Leaves: 0 "before", 1 a1, 2 b1, 3 a2, 4 b2, 5 "after".
  View* v = Page("<P>before</P><TABLE BORDER=1><TR><TD>a1 cell<TD>b1 cell<TR><TD>a2 cell<TD>b2 cell</TABLE>"
                 "<P>after</P>");
  ASSERT_EQ(Leaves(v).size(), 6u);
  struct Case {
    const char* what;
    int leaf, key, toLeaf;
  };
  const Case cases[] = {
      {"down from the first column", 1, K_DOWN, 3}, {"down from the second column", 2, K_DOWN, 4},
      {"up from the second row", 4, K_UP, 2},       {"up from the first row", 1, K_UP, 0},
      {"down from the last row", 3, K_DOWN, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Caret(v, c.leaf, 1);
    v->goalX = -1;
    ASSERT_TRUE(Key(v, c.key));
    EXPECT_EQ(LeafIndex(v, v->caretPos.vp), c.toLeaf);
  }
}

// Rows spanned, columns spanned and captions above and below: Up and Down
// go by the grid, through the caption, to the cell under the goal column.
TEST_F(KeysTest, VerticalMovesFollowSpansAndCaptions) {
  struct Page_ {
    const char* html;
    std::vector<const char*> leaves;
  };
  const Page_ spans{"<P>before</P><TABLE BORDER=1><CAPTION>cap text</CAPTION><TR><TD ROWSPAN=2>tall cell</TD>"
                    "<TD>b1 cell</TD></TR><TR><TD>b2 cell</TD></TR><TR><TD COLSPAN=2>wide cell under both</TD></TR>"
                    "</TABLE><P>after</P>",
                    {"before", "cap text", "tall cell", "b1 cell", "b2 cell", "wide cell under both", "after"}};
  const Page_ below{"<P>before</P><TABLE BORDER=1><CAPTION ALIGN=BOTTOM>under it</CAPTION><TR><TD>c1 cell</TD>"
                    "</TR></TABLE><P>after</P>",
                    {"before", "under it", "c1 cell", "after"}};
  struct Case {
    const Page_* page;
    const char* what;
    const char* from;
    int32_t offset;
    int key;
    const char* to;
  };
  const Case cases[] = {
      {&spans, "down from a cell spanning two rows goes below both", "tall cell", 1, K_DOWN, "wide cell under both"},
      {&spans, "down in the second column", "b1 cell", 1, K_DOWN, "b2 cell"},
      {&spans, "down from the second row's cell", "b2 cell", 1, K_DOWN, "wide cell under both"},
      {&spans, "up from a wide cell, left", "wide cell under both", 1, K_UP, "tall cell"},
      {&spans, "up from the first row into the caption", "tall cell", 1, K_UP, "cap text"},
      {&spans, "up from the caption out of the table", "cap text", 1, K_UP, "before"},
      {&spans, "down from the caption into the first row", "cap text", 1, K_DOWN, "tall cell"},
      {&spans, "down from the last row out of the table", "wide cell under both", 1, K_DOWN, "after"},
      {&below, "down from the last row into the caption", "c1 cell", 1, K_DOWN, "under it"},
      {&below, "up from the caption into the last row", "under it", 1, K_UP, "c1 cell"},
      {&below, "down from the caption out of the table", "under it", 1, K_DOWN, "after"},
      {&below, "up from the first row out of the table", "c1 cell", 1, K_UP, "before"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    View* v = Page(c.page->html);
    std::vector<vpara*> leaves = Leaves(v);
    ASSERT_EQ(leaves.size(), c.page->leaves.size());
    int from = -1;
    for (size_t i = 0; i < leaves.size(); i++) {
      ASSERT_EQ(Text(v, static_cast<int>(i)), c.page->leaves[i]);
      if (Text(v, static_cast<int>(i)) == c.from) from = static_cast<int>(i);
    }
    Caret(v, from, c.offset);
    v->goalX = -1;
    ASSERT_TRUE(Key(v, c.key));
    ASSERT_NE(v->caretPos.vp, nullptr);
    EXPECT_EQ(std::string(v->caretPos.vp->para->text, v->caretPos.vp->para->length), c.to);
  }
}

struct DeleteCase {
  const char* what;
  int leaf;
  int32_t offset;
  void (*op)(View*);
  const char* result;  // of the leaf
};

TEST_F(KeysTest, DeletionKeys) {
  const DeleteCase cases[] = {
      {"backspace takes the blank", 0, 4, ViewDeleteBackward, "onetwo  three"},
      {"backspace takes a letter", 0, 2, ViewDeleteBackward, "oe two  three"},
      {"delete takes a blank run", 0, 7, ViewDeleteForward, "one twothree"},
      {"delete takes a letter", 0, 0, ViewDeleteForward, "ne two  three"},
      {"kill word takes the blank after it too", 0, 7, ViewKillWord, "one  three"},
      {"backspace at a cell's start does nothing", 5, 0, ViewDeleteBackward, "cell two"},
      {"delete at a cell's end does nothing", 4, 8, ViewDeleteForward, "cell one"},
      {"backspace in PRE takes one blank", 2, 3, ViewDeleteBackward, "a  b"},
  };
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(c.what);
    View* v = Page();
    const std::string before = edit_check::Written(v->doc);
    Caret(v, c.leaf, c.offset);
    c.op(v);
    ChunkyIdleReset();
    EXPECT_EQ(Text(v, c.leaf), c.result);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    if (v->doc->undoList) {
      ViewUndo(v);
      EXPECT_EQ(edit_check::Written(v->doc), before);
    }
  }
}

TEST_F(KeysTest, BackspaceJoinsParagraphsAndKillCopies) {
  View* v = Page();
  Caret(v, 1, 0);
  ViewDeleteBackward(v);
  EXPECT_EQ(Text(v, 0), "one two  threefour");
  EXPECT_EQ(v->caretPos.offset, 14);
  Caret(v, 0, 7);
  ViewKillWord(v);
  ASSERT_TRUE(xvtk_cb_open(false));
  long size = 0;
  char* text = xvtk_cb_get_data(CB_TEXT, nullptr, &size);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text, static_cast<size_t>(size)), "two");
  xvtk_cb_close();
  // Kill line at the start of a wrapped line takes the whole line before.
  View* w = Page("<P>aaaa bbbb cccc dddd eeee ffff</P>", 120);
  vpara* vp = Leaf(w, 0);
  ASSERT_GE(vp->lineCount, 2);
  const int32_t line1 = static_cast<int32_t>(vp->lineStart[1] - vp->para->text);
  const std::string whole = Text(w, 0);
  Caret(w, 0, line1);
  ViewKillLine(w);
  EXPECT_EQ(Text(w, 0), whole.substr(static_cast<size_t>(line1)));
}

// Backspace at the start of an item that also holds a nested list merges
// its first paragraph into the item before and keeps the nested list
// there; one Undo restores the structure.
TEST_F(KeysTest, BackspaceMergesListItemsKeepingTheRest) {
  const char* page = "<UL><LI>One<LI>Two<UL><LI>Deeper</UL><LI>Three</UL>";
  for (int complex : {0, 1}) {
    SCOPED_TRACE(complex);
    complexListsPref = complex;
    View* v = Page(page);
    const std::string before = edit_check::Written(v->doc);
    Caret(v, 1, 0);
    ViewDeleteBackward(v);
    ChunkyIdleReset();
    DocFormatPendingViews(v->doc);
    EXPECT_EQ(Text(v, 0), "OneTwo");
    EXPECT_EQ(v->caretPos.vp, Leaf(v, 0));
    EXPECT_EQ(v->caretPos.offset, 3);
    if (complex == 0) {
      // The nested list now belongs to the first item.
      vpara* deeper = Leaf(v, 1);
      EXPECT_EQ(Text(v, 1), "Deeper");
      EXPECT_EQ(deeper->parent->parent->parent, Leaf(v, 0)->parent);
      EXPECT_EQ(UndoCount(v->doc->undoList), 1);
    }
    EXPECT_EQ(edit_check::AllChecks(v), "");
    ViewUndo(v);
    ChunkyIdleReset();
    DocFormatPendingViews(v->doc);
    EXPECT_EQ(edit_check::Written(v->doc), before);
  }
  complexListsPref = 0;
}

// The merge puts the rest of the item back at the end of a long joined
// paragraph and the caret back at the join: the window follows the caret.
TEST_F(KeysTest, ListItemMergeScrollsToTheCaret) {
  std::string two = "Two";
  for (int i = 0; i < 60; i++) two += " word";
  const std::string page = "<UL><LI>One<LI>" + two + "<UL><LI>Deeper</UL><LI>Three</UL>";
  View* v = Layout(page, 200, 60);
  ViewSetFocus(v);
  Caret(v, 1, 0);
  ViewDeleteBackward(v);
  ASSERT_EQ(v->caretPos.vp, Leaf(v, 0));
  EXPECT_EQ(v->caretPos.offset, 3);
  ViewCompletePosition(v, &v->caretPos);
  EXPECT_GE(v->caretPos.y, v->scrollY);
  EXPECT_LT(v->caretPos.y, v->scrollY + v->windowHeight);
}

TEST_F(KeysTest, TypingEntersTheCharacter) {
  View* v = Page();
  Caret(v, 1, 2);
  ViewTypeChar(v, 'X');
  EXPECT_EQ(Text(v, 1), "foXur");
  EXPECT_EQ(v->caretPos.offset, 3);
  EXPECT_TRUE(v->doc->flags & kDocTypingRecorded);
  EXPECT_EQ(edit_check::AllChecks(v), "");
}

TEST_F(KeysTest, MouseSelection) {
  View* v = Page();
  // A click places the caret at the character.
  ViewPosition p = Point(v, 0, 5);
  v->pointerX = p.x + 1;
  v->pointerY = p.y + 2;
  ViewCaretAtClick(v);
  EXPECT_TRUE(SelectionIsCaret(v->selection));
  EXPECT_EQ(v->caretPos.offset, 5);
  // Double click selects the word, and the run of blanks as its own class.
  ViewSelectWord(v);
  EXPECT_EQ(v->selection.anchor.offset, 4);
  EXPECT_EQ(v->selection.end.offset, 7);
  Caret(v, 0, 8);
  ViewPosition b = Point(v, 0, 8);
  v->pointerX = b.x + 1;
  v->pointerY = b.y + 2;
  ViewSelectWord(v);
  EXPECT_EQ(v->selection.anchor.offset, 7);
  EXPECT_EQ(v->selection.end.offset, 9);
  // Triple click: the line.
  Caret(v, 0, 5);
  ViewSelectLine(v);
  EXPECT_EQ(v->selection.anchor.offset, 0);
  EXPECT_EQ(v->selection.end.offset, 14);
  // A drag from "n" to "h" and back onto where it started.
  Caret(v, 0, 1);
  ViewPosition from = Point(v, 0, 1), to = Point(v, 0, 11);
  v->pointerX = from.x + 1;
  v->pointerY = from.y + 2;
  XvtEvent ev = Mouse(v, to.x + 1, to.y + 2);
  ViewDragSelectStep(v, &ev);
  EXPECT_FALSE(SelectionIsCaret(v->selection));
  EXPECT_EQ(v->selection.anchor.offset, 1);
  EXPECT_EQ(v->selection.end.offset, 11);
  XvtEvent back = Mouse(v, from.x + 1, from.y + 2);
  ViewDragSelectEnd(v, &back, true);
  EXPECT_TRUE(SelectionIsCaret(v->selection));
  EXPECT_EQ(v->caretPos.offset, 1);
  // Shift+click after the caret makes a range to the click; before the
  // anchor of a range it moves the anchor.
  ViewPosition t = Point(v, 0, 11);
  XvtEvent sc = Mouse(v, t.x + 1, t.y + 2, true);
  ViewShiftClick(v, &sc);
  EXPECT_EQ(v->selection.anchor.offset, 1);
  EXPECT_EQ(v->selection.end.offset, 11);
  ViewPosition s0 = Point(v, 0, 0);
  XvtEvent sc0 = Mouse(v, s0.x + 1, s0.y + 2, true);
  ViewShiftClick(v, &sc0);
  EXPECT_EQ(v->selection.anchor.offset, 0);
  EXPECT_EQ(v->selection.end.offset, 11);
  // Select All runs from the first paragraph to the end of the last.
  ViewSelectAll(v);
  EXPECT_EQ(LeafIndex(v, v->selection.anchor.vp), 0);
  EXPECT_EQ(v->selection.anchor.offset, 0);
  EXPECT_EQ(LeafIndex(v, v->selection.end.vp), 6);
  EXPECT_EQ(v->selection.end.offset, 3);
}

// A double click on an image selects it whole, drawn with frame and
// handles that come off again exactly; the handles are found under the
// pointer; deleting the selection takes the image out.
TEST_F(KeysTest, SelectedImageWithHandles) {
  View* v = Page("<P>pic <IMG SRC=\"x.gif\" WIDTH=40 HEIGHT=30 HSPACE=2 VSPACE=2> here</P>");
  ViewRedrawAll(v);
  XvtTestImage clean;
  ASSERT_TRUE(xvt_test_window_image(v->screenWindow, &clean));
  vpara* vp = Leaf(v, 0);
  ASSERT_EQ(vp->objectCount, 1);
  const InlineObject o = vp->objects[0];
  Caret(v, 0, 4);
  ViewPosition at = Point(v, 0, 4);
  v->pointerX = at.x + 10;
  v->pointerY = at.y + 2;
  ViewSelectWord(v);
  EXPECT_TRUE(v->selection.anchor.flags & kSelElement);
  EXPECT_TRUE(v->selection.anchor.flags & kSelShown);
  EXPECT_EQ(v->selection.anchor.offset, 4);
  XvtTestImage framed;
  ASSERT_TRUE(xvt_test_window_image(v->screenWindow, &framed));
  int changed = 0;
  for (int y = 0; y < framed.height; y++)
    for (int x = 0; x < framed.width; x++) changed += framed.at(x, y) != clean.at(x, y);
  EXPECT_GT(changed, 40);
  // Handles: inner right edge l, inner bottom edge m.
  const int l = o.x + o.hspace - v->scrollX - 1 + o.width - 2 * o.hspace + 1;
  const int m = o.y + o.vspace - v->scrollY - 1 + o.height - 2 * o.vspace + 1;
  EXPECT_EQ(ImageHandleAt(v, l + 3, m + 3), 4);
  EXPECT_EQ(ImageHandleAt(v, l + 3, o.y - v->scrollY + o.height / 2), 3);
  EXPECT_EQ(ImageHandleAt(v, o.x - v->scrollX + o.width / 2, m + 3), 2);
  EXPECT_EQ(ImageHandleAt(v, l - 10, m - 10), 0);
  ViewHideSelection(v, &v->selection);
  XvtTestImage hidden;
  ASSERT_TRUE(xvt_test_window_image(v->screenWindow, &hidden));
  int left = 0;
  for (int y = 0; y < hidden.height; y++)
    for (int x = 0; x < hidden.width; x++) left += hidden.at(x, y) != clean.at(x, y);
  EXPECT_EQ(left, 0);
  ViewShowSelection(v, &v->selection);
  ViewDeleteBackward(v);
  EXPECT_EQ(Text(v, 0), "pic here");
  EXPECT_EQ(Leaf(v, 0)->objectCount, 0);
  EXPECT_EQ(edit_check::AllChecks(v), "");
}

// A range over a float's anchor covers the float: a point on it is on the
// selection, and the float shows inverted as a whole; a double click on a
// float selects it.
TEST_F(KeysTest, FloatsInTheSelection) {
  View* v = Page("<P>left <IMG SRC=\"x.gif\" ALIGN=LEFT WIDTH=40 HEIGHT=40>text beside the float and more "
                 "words to wrap below it</P>");
  ViewRedrawAll(v);
  XvtTestImage clean;
  ASSERT_TRUE(xvt_test_window_image(v->screenWindow, &clean));
  vpara* vp = Leaf(v, 0);
  ASSERT_NE(v->leftFloats, nullptr);
  const InlineObject* f = v->leftFloats;
  const int32_t fx = f->x + f->width / 2, fy = f->y + f->height / 2;
  ViewSelectRange(v, vp->para->id, 0, vp->para->id, 20);
  EXPECT_TRUE(SelectionFloatAt(v, v->selection, fx, fy));
  EXPECT_TRUE(ViewPointOnSelectedFloat(v, fx - v->scrollX, fy - v->scrollY));
  EXPECT_TRUE(ViewHitSelection(v, fx - v->scrollX, fy - v->scrollY));
  XvtTestImage shown;
  ASSERT_TRUE(xvt_test_window_image(v->screenWindow, &shown));
  int inverted = 0;
  for (int y = f->y; y < f->y + f->height; y++)
    for (int x = f->x; x < f->x + f->width; x++) inverted += shown.at(x, y) != clean.at(x, y);
  EXPECT_EQ(inverted, f->width * f->height);
  // A range that ends before the float's anchor does not cover it.
  ViewSelectRange(v, vp->para->id, 0, vp->para->id, 3);
  EXPECT_FALSE(SelectionFloatAt(v, v->selection, fx, fy));
  ViewSelectRange(v, vp->para->id, 1, vp->para->id, 1);
  XvtTestImage none;
  ASSERT_TRUE(xvt_test_window_image(v->screenWindow, &none));
  ViewShowCaret(v, false);
  ASSERT_TRUE(xvt_test_window_image(v->screenWindow, &none));
  int left = 0;
  for (int y = 0; y < none.height; y++)
    for (int x = 0; x < none.width; x++) left += none.at(x, y) != clean.at(x, y);
  EXPECT_EQ(left, 0);
  v->pointerX = fx;
  v->pointerY = fy;
  EXPECT_TRUE(ViewSelectFloatAt(v, vp));
  EXPECT_TRUE(v->selection.anchor.flags & kSelElement);
  EXPECT_EQ(v->selection.anchor.offset, f->offset);
}

// Extending a shown range by one character XOR-draws only that character's
// cell; hiding it restores the pixels exactly.
TEST_F(KeysTest, HighlightRedrawsOnlyTheDifference) {
  View* v = Page();
  ViewRedrawAll(v);
  XvtTestImage clean;
  ASSERT_TRUE(xvt_test_window_image(v->screenWindow, &clean));
  Caret(v, 0, 0);
  Key(v, K_RIGHT, true);
  Key(v, K_RIGHT, true);
  XvtTestImage two;
  ASSERT_TRUE(xvt_test_window_image(v->screenWindow, &two));
  const ViewPosition a = Point(v, 0, 1), e = Point(v, 0, 2);
  Key(v, K_RIGHT, true);
  XvtTestImage three;
  ASSERT_TRUE(xvt_test_window_image(v->screenWindow, &three));
  const ViewPosition f = Point(v, 0, 3);
  int changedOutside = 0, changedInside = 0;
  for (int y = 0; y < three.height; y++)
    for (int x = 0; x < three.width; x++) {
      if (three.at(x, y) == two.at(x, y)) continue;
      const bool inCell = x >= e.x && x < f.x && y >= e.y && y < e.y + e.lineAscent + e.lineDescent;
      (inCell ? changedInside : changedOutside)++;
    }
  EXPECT_GT(changedInside, 0);
  EXPECT_EQ(changedOutside, 0);
  (void)a;
  ViewSelectNone(v);
  ViewShowCaret(v, false);
  XvtTestImage after;
  ASSERT_TRUE(xvt_test_window_image(v->screenWindow, &after));
  int diff = 0;
  for (int y = 0; y < after.height; y++)
    for (int x = 0; x < after.width; x++) diff += after.at(x, y) != clean.at(x, y);
  EXPECT_EQ(diff, 0);
}

}  // namespace
