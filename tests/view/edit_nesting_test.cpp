// Edits that leave a tag pair without effect (an element closed and opened
// again at once) take it out; undoing them puts the pair back in one step,
// so no layout on the way sees an end item without its start. Each script
// is the shortest form of a random edit sequence that once failed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_fixture.h"
#include "platform/testing/xvt_test.h"
#include "view/caret.h"

namespace {

enum StepKind { kSplit, kJoin, kType, kPaste, kRange };

// One edit. Places are (leaf, characters): the offset just after that many
// characters of the leaf's text, items after them not passed; -1 is the end.
struct Step {
  StepKind kind;
  int leaf;
  int chars;
  const char* text = "";  // typed
  int toLeaf = 0;         // the other end of a deleted range
  int toChars = 0;
};

class EditNestingTest : public EditFixture {
 protected:
  static vpara* Leaf(View* v, int i) { return Leaves(v)[static_cast<size_t>(i)]; }
  static int32_t At(vpara* vp, int chars) {
    const char* t = vp->para->text;
    const int32_t len = vp->para->length;
    if (chars < 0) return len;
    int32_t i = 0;
    while (i < len && (chars > 0 || static_cast<unsigned char>(t[i]) == kTagByte)) {
      if (static_cast<unsigned char>(t[i]) == kTagByte) {
        if (chars == 0) break;
        i += std::max(1, html_item_len(t + i));
      } else {
        --chars;
        ++i;
      }
    }
    return i;
  }
  static void Select(View* v, int leaf, int chars, int toLeaf, int toChars) {
    vpara* a = Leaf(v, leaf);
    vpara* b = Leaf(v, toLeaf);
    ViewSelectRange(v, a->para->id, At(a, chars), b->para->id, At(b, toChars));
  }
  static void Apply(View* v, const Step& s) {
    const std::string split = edit_check::EndItem(TAG_P) + edit_check::StartItem(TAG_P);
    const std::string pasted =
        "p" + edit_check::StartItem(TAG_B) + "bold" + edit_check::EndItem(TAG_B) + " q";
    switch (s.kind) {
      case kSplit:
        Select(v, s.leaf, s.chars, s.leaf, s.chars);
        ViewInsertText(v, split.data(), static_cast<int>(split.size()), false, false);
        break;
      case kJoin:
        Select(v, s.leaf, s.chars, s.leaf + 1, 0);
        ViewInsertText(v, "", 0, false, false);
        break;
      case kType:
        Select(v, s.leaf, s.chars, s.leaf, s.chars);
        for (const char* c = s.text; *c; ++c) ViewTypeChar(v, *c);
        break;
      case kPaste:
        Select(v, s.leaf, s.chars, s.leaf, s.chars);
        ViewInsertText(v, pasted.data(), static_cast<int>(pasted.size()), false, false);
        break;
      case kRange:
        Select(v, s.leaf, s.chars, s.toLeaf, s.toChars);
        ViewInsertText(v, "", 0, false, false);
        break;
    }
  }
};

TEST_F(EditNestingTest, SqueezedTagPairsUndoInOneStep) {
  struct Case {
    const char* what;
    const char* page;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"split inside bold, joined again", "<P>a<B>bold</B>c</P>", {{kSplit, 0, 2}, {kJoin, 0, -1}}},
      {"split inside bold, joined from inside it", "<P>Pp <B>bold</B> y</P>", {{kSplit, 0, 4}, {kJoin, 0, 4}}},
      {"split inside bold, a range back into it deleted", "<P>Pp <B>bold</B> y</P>",
       {{kSplit, 0, 4}, {kRange, 1, 1, "", 0, 4}}},
      {"a range from one bold run into the next paragraph's", "<P>Pp <B>b</B></P><P><B>d</B> x <B>bold</B> y</P>",
       {{kRange, 0, 4, "", 1, 5}}},
      {"the same range selected backwards", "<P>Pp <B>b</B></P><P><B>d</B> x <B>bold</B> y</P>",
       {{kRange, 1, 5, "", 0, 4}}},
      {"pasted bold joined to the next paragraph's", "<P>First</P><P><B>bold</B> line.</P>",
       {{kPaste, 0, -1}, {kJoin, 0, 10}}},
      {"a comment between the pair", "<P>x</P><P>a<B>b</B><!-- c --><B>old</B>c</P>", {{kJoin, 0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    xvt_test_reset_boxes();
    View* v = Layout(c.page, 300, 400);
    ViewSetFocus(v);
    std::vector<std::string> states{edit_check::Written(v->doc)};
    for (const Step& s : c.steps) {
      Apply(v, s);
      Idle(v);
      ASSERT_EQ(edit_check::AllChecks(v), "");
      if (states.back() != edit_check::Written(v->doc)) states.push_back(edit_check::Written(v->doc));
    }
    ASSERT_GT(states.size(), 1u);
    // The pair went.
    EXPECT_EQ(states.back().find("</B><B>"), std::string::npos) << states.back();
    EXPECT_EQ(states.back().find("</B><!-- c --><B>"), std::string::npos) << states.back();
    while (v->doc->undoList) {
      ViewUndo(v);
      Idle(v);
      ASSERT_EQ(edit_check::AllChecks(v), "");
    }
    EXPECT_EQ(edit_check::Written(v->doc), states.front());
    while (v->doc->redoList) {
      ViewRedo(v);
      Idle(v);
      ASSERT_EQ(edit_check::AllChecks(v), "");
    }
    EXPECT_EQ(edit_check::Written(v->doc), states.back());
    EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen().front();
  }
}

}  // namespace
