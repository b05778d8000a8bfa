// Edits at the very start of a page: a first top-level paragraph that the
// insertion had to make is taken out again, and undo gives back the page's
// exact bytes.
#include <gtest/gtest.h>

#include <string>

#include "edit_test_util.h"
#include "layout_test_util.h"
#include "view/caret.h"

namespace {

class EditStartTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    edit_check::InstallUndoServices();
    ChunkyIdleReset();
  }
  View* Page(const std::string& html) {
    View* v = Layout(html, 300, 400);
    ViewSetFocus(v);
    return v;
  }
};

TEST_F(EditStartTest, EmptyPageUndoesToItsBytes) {
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"a character", "a"},
      {"a paragraph", edit_check::StartItem(TAG_P) + "x" + edit_check::EndItem(TAG_P)},
      {"two paragraphs", edit_check::StartItem(TAG_P) + "x" + edit_check::EndItem(TAG_P) +
                             edit_check::StartItem(TAG_H1) + "y" + edit_check::EndItem(TAG_H1)},
      {"a list", edit_check::StartItem(TAG_UL) + edit_check::StartItem(TAG_LI) + "z" + edit_check::EndItem(TAG_LI) +
                     edit_check::EndItem(TAG_UL)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    View* v = Page("<HTML><BODY></BODY></HTML>");
    const std::string before = edit_check::Written(v->doc);
    ViewInsertText(v, c.text.data(), static_cast<int>(c.text.size()), false, false);
    ChunkyIdleReset();
    DocFormatPendingViews(v->doc);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    // No empty paragraph is left in front of the inserted blocks, and the
    // caret stands at the end of the inserted text.
    ASSERT_NE(v->doc->root, nullptr);
    EXPECT_NE(Leaves(v).front()->para->length, 0);
    ASSERT_NE(v->caretPos.vp, nullptr);
    EXPECT_EQ(v->caretPos.vp->para->id, Leaves(v).back()->para->id);
    EXPECT_EQ(v->caretPos.offset, 1);
    const std::string after = edit_check::Written(v->doc);
    EXPECT_NE(after, before);
    while (v->doc->undoList) {
      ViewUndo(v);
      ChunkyIdleReset();
      DocFormatPendingViews(v->doc);
      EXPECT_EQ(edit_check::AllChecks(v), "");
    }
    EXPECT_EQ(edit_check::Written(v->doc), before);
    EXPECT_EQ(v->doc->root, nullptr);
    while (v->doc->redoList) {
      ViewRedo(v);
      ChunkyIdleReset();
      DocFormatPendingViews(v->doc);
    }
    EXPECT_EQ(edit_check::Written(v->doc), after);
    EXPECT_EQ(edit_check::AllChecks(v), "");
  }
}

}  // namespace

// Undo of an insertion in front of the page's first paragraph takes the
// paragraph it made away again; a lone paragraph with text stays.
TEST_F(EditStartTest, FirstTopLevelParagraphGoes) {
  View* v = Page("<P>one</P><P>two</P>");
  RemoveFirstTopLevelPara(v->doc, false);
  ASSERT_NE(v->doc->root, nullptr);
  EXPECT_EQ(std::string(v->doc->root->text, v->doc->root->length), "two");
  EXPECT_EQ(v->doc->root->id, 0);
  EXPECT_EQ(edit_check::AllChecks(v), "");
  ASSERT_NE(v->doc->undoList, nullptr);
  EXPECT_EQ(v->doc->undoList->kind, kUndoTagEdit);
  EXPECT_EQ(v->doc->undoList->startId, -1);
  RemoveFirstTopLevelPara(v->doc, false);
  EXPECT_EQ(std::string(v->doc->root->text, v->doc->root->length), "two");
  EXPECT_EQ(UndoCount(v->doc->undoList), 1);
  EXPECT_EQ(edit_check::AllChecks(v), "");
}
