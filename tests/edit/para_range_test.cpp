// In-paragraph replacements: the bytes, one undo record back to the exact
// bytes, and every view's caret and selection moved as the text around
// them moved; and the snaps that take the tags at a selection's edges in.
#include <gtest/gtest.h>

#include <string>

#include "edit_page_test.h"
#include "edit/format.h"
#include "edit/para_range.h"
#include "edit/text_edit.h"
#include "view/selection_view.h"

namespace {

class ParaRangeTest : public EditPageTest {
 protected:
  static std::string Text(const Para* p) { return std::string(p->text, p->length); }
};

struct MoveCase {
  int32_t at;                   // the other view's caret, or its range [at, to)
  int32_t to;                   // -1: a caret
  int32_t offset, length;       // replaced bytes of "abcdefgh"
  const char* text;
  int32_t wantAt, wantTo;
};

TEST_F(ParaRangeTest, EveryViewsPositionsFollowTheReplacement) {
  const MoveCase cases[] = {
      {6, -1, 2, 2, "XYZ", 7, -1},   // a caret after the change moves by the difference
      {3, -1, 2, 3, "X", 2, -1},     // one inside the replaced bytes goes to their start
      {2, -1, 2, 0, "XY", 4, -1},    // a caret at a pure insertion ends after it
      {2, 5, 2, 0, "XY", 2, 7},      // a range starting there keeps its start before it
      {1, 4, 2, 1, "", 1, 3},        // bytes taken out inside the range
      {4, 6, 2, 2, "Q", 3, 5},       // a start at the end of removed bytes moves with the text after
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.at) + "," + std::to_string(c.to) + " / " + std::to_string(c.offset));
    View* a = Page("<P>abcdefgh</P>");
    View* b = SecondView(a);
    const std::string before = edit_check::Written(a->doc);
    vpara* vb = Leaves(b)[0];
    Para* p = vb->para;
    ViewSelectRange(b, p->id, c.at, p->id, c.to < 0 ? c.at : c.to);
    const std::string text = c.text;
    EXPECT_EQ(ParaReplaceRange(a->doc, p, c.offset, c.length, text.data(), static_cast<int32_t>(text.size())),
              c.offset + static_cast<int32_t>(text.size()));
    std::string want = "abcdefgh";
    want.replace(static_cast<size_t>(c.offset), static_cast<size_t>(c.length), text);
    EXPECT_EQ(Text(p), want);
    if (c.to < 0) {
      ASSERT_TRUE(SelectionIsCaret(b->selection));
      EXPECT_EQ(b->caretPos.offset, c.wantAt);
    } else {
      ViewPosition s, e;
      SelectionOrdered(b->selection, &s, &e);
      EXPECT_EQ(s.offset, c.wantAt);
      EXPECT_EQ(e.offset, c.wantTo);
    }
    // One record, undone to the exact bytes.
    EXPECT_EQ(UndoCount(a->doc->undoList), 1);
    ViewUndo(a);
    EXPECT_EQ(edit_check::Written(a->doc), before);
    CloseSecondView(b);
  }
}

TEST_F(ParaRangeTest, RemoveAndInsertItemsAndTheTooLongRefusal) {
  View* v = Page("<P>a<B>b</B>c</P>");
  vpara* vp = Leaves(v)[0];
  const std::string before = Text(vp->para);
  const std::string bold = edit_check::StartItem(0x70);
  // The B start item sits after "a".
  EXPECT_EQ(RemoveTag(v, vp, 1), 1);
  EXPECT_EQ(Text(vp->para), "a" + before.substr(1 + bold.size()));
  // A plain character is no item: nothing is taken.
  EXPECT_EQ(RemoveTag(v, vp, 0), 0);
  EXPECT_EQ(ViewInsertTagAt(v, vp, 1, bold.data(), static_cast<int32_t>(bold.size())), 1 + static_cast<int32_t>(bold.size()));
  EXPECT_EQ(Text(vp->para), before);
  // Past the paragraph's limit nothing changes and nothing is recorded.
  const int records = UndoCount(v->doc->undoList);
  const std::string huge(70000, 'x');
  EXPECT_EQ(ParaReplaceRange(v->doc, vp->para, 0, 0, huge.data(), static_cast<int32_t>(huge.size())), -1);
  EXPECT_EQ(Text(vp->para), before);
  EXPECT_EQ(UndoCount(v->doc->undoList), records);
}

TEST_F(ParaRangeTest, SnapsTakeInTheTagsAtTheEdges) {
  View* v = Page("<P>x <B>bold</B> <I>it</I> y</P>");
  vpara* vp = Leaves(v)[0];
  const Para* p = vp->para;
  const std::string t = Text(p);
  const int32_t bStart = static_cast<int32_t>(t.find('\x7F'));
  const int32_t boldText = static_cast<int32_t>(t.find("bold"));
  const int32_t bEnd = boldText + 4;  // the B end item
  const int32_t afterBEnd = bEnd + 5;
  // A start just inside the B moves back over its start tag; one right
  // after an end tag stays after it.
  EXPECT_EQ(SnapStartOffset(p, boldText, p->length), bStart);
  EXPECT_EQ(SnapStartOffset(p, afterBEnd, p->length), afterBEnd);
  // An end just before the B end tag takes it in.
  EXPECT_EQ(SnapEndOffset(p, bEnd, 0), afterBEnd);
  // An end after the I start tag leaves that start tag out.
  const int32_t iText = static_cast<int32_t>(t.find("it"));
  EXPECT_EQ(SnapEndOffset(p, iText, 0), iText - 4);
  // Through the view's selection.
  ViewSelectRange(v, p->id, boldText, p->id, bEnd);
  SelSnapStart(v);
  SelSnapEnd(v);
  ViewPosition s, e;
  SelectionOrdered(v->selection, &s, &e);
  EXPECT_EQ(s.offset, bStart);
  EXPECT_EQ(e.offset, afterBEnd);
}

}  // namespace
