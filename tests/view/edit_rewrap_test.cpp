// Typing re-wraps only the changed line where it can; a blank typed into
// the first word of a line may let part of the word join the line before,
// and the attributes of an item in that word (FONT SIZE=5) hold blanks that
// are no places to break. Lines that only move down are drawn again where
// they hold objects, so that the objects are placed where they now stand.
#include <gtest/gtest.h>

#include <string>

#include "edit_fixture.h"
#include "view/caret.h"

namespace {

class EditRewrapTest : public EditFixture {};

TEST_F(EditRewrapTest, BlankAfterAnItemInTheFirstWordOfALine) {
  View* v = Layout("<P>Plain wor<FONT SIZE=5>wordBig two</FONT> and <FONT SIZE=2>xsma </FONT>"
                   "<P><FONT SIZE=2>two t</FONT>xidtx.", 160, 600);
  ViewSetFocus(v);
  vpara* first = Leaves(v)[0];
  // "worwordBig" is one word, wrapped whole to the second line.
  ASSERT_GE(first->lineCount, 2);
  ASSERT_EQ(first->lineStart[1] - first->para->text, 6);
  // The blank goes after "word", inside the FONT element.
  const int32_t at = 9 + html_item_len(first->para->text + 9) + 4;
  ViewSelectRange(v, first->para->id, at, first->para->id, at);
  ViewTypeChar(v, ' ');
  Idle(v);
  EXPECT_EQ(edit_check::AllChecks(v), "");
  // "worword" joined the first line.
  EXPECT_EQ(Leaves(v)[0]->lineStart[1] - Leaves(v)[0]->para->text, at + 1);
  ViewUndo(v);
  Idle(v);
  EXPECT_EQ(edit_check::AllChecks(v), "");
  EXPECT_EQ(Leaves(v)[0]->lineStart[1] - Leaves(v)[0]->para->text, 6);
}

// A word typed into a list item adds a line above the line with the
// picture: that line keeps its breaks and only moves down.
TEST_F(EditRewrapTest, ObjectOnALineThatMovesDownIsPlacedAgain) {
  View* v = Layout("<P>First paragraph</P><UL><LI>twp<B>bold</B> qword o <IMG SRC=\"b.gif\" WIDTH=10 HEIGHT=25> itxem"
                   "<UL><LI>inner</UL></UL>", 160, 600);
  ViewSetFocus(v);
  ViewRedrawAll(v);
  vpara* item = Leaves(v)[1];
  ASSERT_EQ(item->objectCount, 1);
  const int32_t y = item->objects[0].y;
  const int lines = item->lineCount;
  ViewSelectRange(v, item->para->id, 2, item->para->id, 2);
  for (char c : std::string(" two")) ViewTypeChar(v, c);
  Idle(v);
  ASSERT_GT(Leaves(v)[1]->lineCount, lines);
  EXPECT_GT(Leaves(v)[1]->objects[0].y, y);
  EXPECT_EQ(edit_check::AllChecks(v), "");
}

}  // namespace
