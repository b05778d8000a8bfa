// Drag and drop of the selection: the text the page writes after a move or
// a copy, drops that change nothing, and one undo step back to the exact
// bytes the page had.
#include <gtest/gtest.h>

#include <string>

#include "edit/drag_drop.h"
#include "edit/form_paste.h"
#include "edit/format.h"
#include "edit_page_test.h"
#include "platform/testing/xvt_test.h"
#include "view/cursor_keys.h"
#include "view/position.h"
#include "view/selection_view.h"

namespace {

class DragDropTest : public EditPageTest {
 protected:
  // The document point of visible unit `unit` of leaf `leaf` (inside its line).
  static void PointOf(View* v, int leaf, int unit, int32_t* x, int32_t* y) {
    vpara* vp = Leaves(v)[static_cast<size_t>(leaf)];
    ViewPosition p;
    p.vp = vp;
    p.offset = ParaVisibleOffset(vp->para, unit);
    p.flags = kPosText;
    ViewCompletePosition(v, &p);
    *x = p.x;
    *y = p.y + 1;
  }
  static void Select(View* v, int leaf, int from, int to) {
    vpara* vp = Leaves(v)[static_cast<size_t>(leaf)];
    ViewSelectRange(v, vp->para->id, ParaVisibleOffset(vp->para, from), vp->para->id, ParaVisibleEnd(vp->para, to));
  }
};

TEST_F(DragDropTest, MovesAndCopiesUndoneToTheExactBytes) {
  struct Case {
    const char* what;
    const char* page;
    int leaf, from, to;     // the selection: visible units of one leaf
    int dropLeaf, dropAt;   // the drop: before this visible unit
    bool copy;
    DropOutcome outcome;
    const char* body;
  };
  const char* two = "<P>one two three</P><P>four five</P>";
  // A word dropped against a word gets a blank between them; the blank
  // the move left at a paragraph's end stays (the page does not show it).
  const Case cases[] = {
      {"to the front of its paragraph", two, 0, 8, 13, 0, 0, false, DropOutcome::Moved,
       "<P>three one two <P>four five"},
      {"further on in its paragraph", two, 0, 0, 3, 0, 8, false, DropOutcome::Moved,
       "<P>two one three<P>four five"},
      {"to the end of another paragraph", two, 0, 4, 7, 1, 9, false, DropOutcome::Moved,
       "<P>one three<P>four five two"},
      {"into an earlier paragraph", two, 1, 5, 9, 0, 4, false, DropOutcome::Moved,
       "<P>one five two three<P>four "},
      {"a copy", two, 0, 4, 7, 1, 5, true, DropOutcome::Copied, "<P>one two three<P>four two five"},
      {"a copy into itself", two, 0, 4, 7, 0, 5, true, DropOutcome::Copied, "<P>one t two wo three<P>four five"},
      {"bold text keeps its tags", "<P>a <B>bold</B> word</P><P>end</P>", 0, 2, 6, 1, 3, false,
       DropOutcome::Moved, "<P>a word<P>end <B>bold</B>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    View* v = Page(c.page);
    const std::string before = edit_check::Written(v->doc);
    int32_t x = 0, y = 0;
    PointOf(v, c.dropLeaf, c.dropAt, &x, &y);
    Select(v, c.leaf, c.from, c.to);
    EXPECT_EQ(ViewDragDrop(v, v, x, y, c.copy, nullptr), c.outcome);
    ChunkyIdleReset();
    DocFormatPendingViews(v->doc);
    EXPECT_EQ(Body(v), c.body);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    EXPECT_EQ(UndoCount(v->doc->undoList), 1);
    ViewUndo(v);
    ChunkyIdleReset();
    DocFormatPendingViews(v->doc);
    EXPECT_EQ(edit_check::Written(v->doc), before);
    EXPECT_EQ(edit_check::AllChecks(v), "");
  }
}

TEST_F(DragDropTest, ASelectionOverParagraphsMoves) {
  struct Case {
    const char* what;
    int dropLeaf, dropAt;
    const char* body;
  };
  // "two" to "three" selected: the end of the first paragraph and the
  // start of the second.
  const Case cases[] = {
      // At a paragraph's start the paragraphs go in whole, as a paste does.
      {"to the front of the first paragraph", 0, 0, "<P>two<P>three<P>one four<P>five"},
      {"after its end, in its last paragraph", 1, 10, "<P>one four two<P>three<P>five"},
      {"to a later paragraph", 2, 4, "<P>one four<P>five two<P>three"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    View* v = Page("<P>one two</P><P>three four</P><P>five</P>");
    const std::string before = edit_check::Written(v->doc);
    int32_t x = 0, y = 0;
    PointOf(v, c.dropLeaf, c.dropAt, &x, &y);
    vpara* a = Leaves(v)[0];
    vpara* b = Leaves(v)[1];
    ViewSelectRange(v, a->para->id, ParaVisibleOffset(a->para, 4), b->para->id, ParaVisibleEnd(b->para, 5));
    EXPECT_EQ(ViewDragDrop(v, v, x, y, false, nullptr), DropOutcome::Moved);
    ChunkyIdleReset();
    DocFormatPendingViews(v->doc);
    EXPECT_EQ(Body(v), c.body);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    EXPECT_EQ(UndoCount(v->doc->undoList), 1);
    ViewUndo(v);
    ChunkyIdleReset();
    DocFormatPendingViews(v->doc);
    EXPECT_EQ(edit_check::Written(v->doc), before);
  }
}

// A second window on the same page takes the drop as the first would:
// the text moves, both windows show it, one undo step takes it back.
TEST_F(DragDropTest, IntoAnotherWindowOfThePage) {
  View* v = Page("<P>one two three</P><P>four five</P>");
  View* w = SecondView(v);
  const std::string before = edit_check::Written(v->doc);
  int32_t x = 0, y = 0;
  PointOf(w, 1, 9, &x, &y);
  Select(v, 0, 4, 7);
  EXPECT_EQ(ViewDragDrop(v, w, x, y, false, nullptr), DropOutcome::Moved);
  ChunkyIdleReset();
  DocFormatPendingViews(v->doc);
  EXPECT_EQ(Body(v), "<P>one three<P>four five two");
  EXPECT_EQ(edit_check::AllChecks(v), "");
  EXPECT_EQ(edit_check::AllChecks(w), "");
  EXPECT_EQ(UndoCount(v->doc->undoList), 1);
  ViewUndo(v);
  ChunkyIdleReset();
  DocFormatPendingViews(v->doc);
  EXPECT_EQ(edit_check::Written(v->doc), before);
  CloseSecondView(w);
}

TEST_F(DragDropTest, DropsThatChangeNothing) {
  struct Case {
    const char* what;
    const char* page;
    int from, to;
    int dropAt;
    DropOutcome outcome;
  };
  const Case cases[] = {
      // Inside the selection only the caret moves there.
      {"into itself", "<P>one two three</P>", 4, 7, 5, DropOutcome::Caret},
      {"onto its own start", "<P>one two three</P>", 4, 7, 4, DropOutcome::Caret},
      // Just after it, before a tag the page does not show.
      {"among the hidden tags after it", "<P>one <B>two</B> three</P>", 4, 7, 7, DropOutcome::Nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    View* v = Page(c.page);
    const std::string before = edit_check::Written(v->doc);
    int32_t x = 0, y = 0;
    PointOf(v, 0, c.dropAt, &x, &y);
    Select(v, 0, c.from, c.to);
    EXPECT_EQ(ViewDragDrop(v, v, x, y, false, nullptr), c.outcome);
    EXPECT_EQ(edit_check::Written(v->doc), before);
    EXPECT_EQ(v->doc->undoList, nullptr);
    if (c.outcome == DropOutcome::Caret) {
      EXPECT_TRUE(SelectionIsCaret(v->selection));
    }
  }
}

// A selection too big to be undone is not dragged: the user is told and
// the page stays as it was.
TEST_F(DragDropTest, ASelectionTooBigIsRefused) {
  const std::string words(40000, 'w');
  View* v = Page("<P>" + words + "</P><P>" + words + "</P><P>end</P>");
  const std::string before = edit_check::Written(v->doc);
  int32_t x = 0, y = 0;
  PointOf(v, 2, 3, &x, &y);
  vpara* a = Leaves(v)[0];
  vpara* b = Leaves(v)[1];
  ViewSelectRange(v, a->para->id, 0, b->para->id, b->para->length);
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);
  EXPECT_EQ(ViewDragDrop(v, v, x, y, false, nullptr), DropOutcome::Nothing);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("This selection is too big, try only the last paragraph."), std::string::npos);
  EXPECT_EQ(edit_check::Written(v->doc), before);
  EXPECT_EQ(v->doc->undoList, nullptr);
}

// A form's field dropped outside any form is refused where it lands: the
// move takes nothing out of the form, and leaves nothing to undo or redo.
TEST_F(DragDropTest, AFieldDroppedOutsideItsFormStaysInIt) {
  ViewSetFormsCheckHook(FormPasteCheck);
  View* v = Page("<FORM><P>name <INPUT NAME=a> end</P></FORM><P>outside text</P>");
  const std::string before = edit_check::Written(v->doc);
  int32_t x = 0, y = 0;
  PointOf(v, 1, 8, &x, &y);
  vpara* vp = Leaves(v)[0];
  const std::string t(vp->para->text, static_cast<size_t>(vp->para->length));
  const int32_t at = static_cast<int32_t>(t.find('\x7f'));
  ViewSelectRange(v, vp->para->id, at, vp->para->id, at + html_item_len(vp->para->text + at));
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);
  EXPECT_EQ(ViewDragDrop(v, v, x, y, false, nullptr), DropOutcome::Nothing);
  ViewSetFormsCheckHook(nullptr);
  EXPECT_EQ(xvt_test_boxes_seen().size(), 1u);
  ChunkyIdleReset();
  DocFormatPendingViews(v->doc);
  EXPECT_EQ(edit_check::Written(v->doc), before);
  EXPECT_EQ(v->doc->undoList, nullptr);
  EXPECT_EQ(v->doc->redoList, nullptr);
  EXPECT_EQ(edit_check::AllChecks(v), "");
}

TEST_F(DragDropTest, APageThatMayNotBeEditedTakesNoDrop) {
  View* v = Page("<P>one two three</P>");
  const std::string before = edit_check::Written(v->doc);
  int32_t x = 0, y = 0;
  PointOf(v, 0, 0, &x, &y);
  Select(v, 0, 4, 7);
  ViewSetEditRefusedHook([](View*) { return true; });
  EXPECT_EQ(ViewDragDrop(v, v, x, y, false, nullptr), DropOutcome::Nothing);
  ViewSetEditRefusedHook(nullptr);
  EXPECT_EQ(edit_check::Written(v->doc), before);
}

}  // namespace
