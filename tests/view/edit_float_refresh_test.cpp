// Edits that take a float out of the page, or put one back, change the
// lines of the paragraphs it stands beside: the refresh lays such pages out
// whole, as it does every page with floats, even where the float's record
// went with its text before the layout step.
#include <gtest/gtest.h>

#include <string>

#include "edit_fixture.h"
#include "platform/testing/xvt_test.h"
#include "view/caret.h"

namespace {

class EditFloatRefreshTest : public EditFixture {};

TEST_F(EditFloatRefreshTest, RemovedFloatFreesTheLinesBesideIt) {
  const std::string next = "<P>A short line that goes on and on beside the float, with more words to wrap it.</P>";
  struct Case {
    const char* what;
    std::string page;
    int32_t from;       // the deleted range in the first paragraph
    int32_t extra;      // bytes after the float's item
    const char* typed;  // typed instead, or ""
  } cases[] = {
      {"a left float with the text after it", "<P><IMG SRC=\"a.gif\" ALIGN=LEFT WIDTH=60 HEIGHT=50>This text</P>" + next,
       0, 2, ""},
      {"a right float alone", "<P><IMG SRC=\"a.gif\" ALIGN=RIGHT WIDTH=60 HEIGHT=50>This text</P>" + next, 0, 0, ""},
      {"a left float replaced by typing", "<P><IMG SRC=\"a.gif\" ALIGN=LEFT WIDTH=60 HEIGHT=50>This text</P>" + next,
       0, 0, "x"},
      {"a float after words", "<P>Some <IMG SRC=\"a.gif\" ALIGN=LEFT WIDTH=60 HEIGHT=50>words</P>" + next, 5, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    View* v = Layout(c.page, 400, 600);
    ViewSetFocus(v);
    vpara* first = Leaves(v)[0];
    ASSERT_TRUE(v->leftFloats || v->rightFloats);
    const std::string before = edit_check::Written(v->doc);
    const int32_t to = c.from + html_item_len(first->para->text + c.from) + c.extra;
    ViewSelectRange(v, first->para->id, c.from, first->para->id, to);
    if (*c.typed) ViewTypeChar(v, *c.typed);
    else ViewInsertText(v, "", 0, false, false);
    Idle(v);
    EXPECT_FALSE(v->leftFloats || v->rightFloats);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    const std::string after = edit_check::Written(v->doc);
    // Undone, the float is back and stands beside the next paragraph again.
    ViewUndo(v);
    Idle(v);
    EXPECT_EQ(edit_check::Written(v->doc), before);
    EXPECT_TRUE(v->leftFloats || v->rightFloats);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    ViewRedo(v);
    Idle(v);
    EXPECT_EQ(edit_check::Written(v->doc), after);
    EXPECT_EQ(edit_check::AllChecks(v), "");
  }
}

// Paragraphs inserted at the caret are laid out alone, unless one of them
// brings a float: then the paragraphs below it are laid out again too.
TEST_F(EditFloatRefreshTest, InsertedParagraphWithAFloatRelaysWhatFollows) {
  for (int width : {160, 400}) {
    SCOPED_TRACE(width);
    View* v = Layout("<P>sh</P><P>ort q r sliq lear, with more words to wrap it round.</P>", width, 600);
    ViewSetFocus(v);
    ASSERT_FALSE(v->leftFloats || v->rightFloats);
    const std::string before = edit_check::Written(v->doc);
    char img[96];
    html_make_tag_attrs(img, TAG_IMG, " SRC=\"a.gif\" ALIGN=LEFT WIDTH=60 HEIGHT=50");
    const std::string text = edit_check::EndItem(TAG_P) + edit_check::StartItem(TAG_P) +
                             std::string(img, static_cast<size_t>(html_item_len(img)));
    vpara* first = Leaves(v)[0];
    ViewSelectRange(v, first->para->id, 0, first->para->id, 0);
    ViewInsertText(v, text.data(), static_cast<int>(text.size()), false, false);
    Idle(v);
    EXPECT_TRUE(v->leftFloats);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    const std::string after = edit_check::Written(v->doc);
    ViewUndo(v);
    Idle(v);
    EXPECT_EQ(edit_check::Written(v->doc), before);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    ViewRedo(v);
    Idle(v);
    EXPECT_EQ(edit_check::Written(v->doc), after);
    EXPECT_EQ(edit_check::AllChecks(v), "");
  }
}

}  // namespace
