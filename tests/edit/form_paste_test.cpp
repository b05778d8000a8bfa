// Form fields in inserted text: refused outside a form, a form refused
// inside a form, a range refused that would pull fields out of their form,
// and clashing field names renamed after one question; a refusal leaves
// the page as it was, and undo puts back what the rules would refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_page_test.h"
#include "edit/form_paste.h"
#include "edit/format.h"
#include "html/lhtml.h"
#include "platform/toolkit/xvt_dm.h"
#include "view/edit.h"
#include "view/selection_view.h"

namespace {

// The text of each modal box shown, in order, and the button number that Record answers with. Both
// outlive a single test, so SetUp resets them, and the table tests clear the list before each case
// so that one case's boxes don't count in the next.
std::vector<std::string> boxes;
int answer = 1;
// Stands in for the user: it notes the box's text and answers at once. In the cases below 1 agrees
// to the question and 2 cancels it.
int Record(const XvtModalBox& box) {
  boxes.push_back(box.text);
  return answer;
}

// Builds one tag as the bytes a paragraph holds for it. The length comes from the item itself
// through html_item_len, and the finished item has to fit the 400-byte buffer. Attributes are
// passed with their leading blank, as in " NAME=b".
std::string Item(int code, const char* attrs) {
  char buf[400];
  html_make_tag_attrs(buf, code, attrs);
  return std::string(buf, static_cast<size_t>(html_item_len(buf)));
}
std::string End(int code) { return edit_check::EndItem(code); }
std::string Field(const char* attrs) { return Item(TAG_INPUT, attrs); }

// Leaves: 0 "before", 1 the form's text fields, 2 its submit button,
// 3 "after".
const char* const kPage =
    "<P>before</P><FORM ACTION=x><P>name <INPUT NAME=a> and <INPUT TYPE=radio NAME=r VALUE=1> one</P>"
    "<P>go <INPUT TYPE=submit></P></FORM><P>after</P>";

// Runs each test with the form rules hooked into editing and with modal boxes answered by Record.
class FormPasteTest : public EditPageTest {
 protected:
  void SetUp() override {
    EditPageTest::SetUp();
    boxes.clear();
    answer = 1;
    // The earlier script is read before Record replaces it, so that TearDown can put it back.
    old = xvt_dm_get_script();
    xvt_dm_set_script(Record);
    ViewSetFormsCheckHook(FormPasteCheck);
  }
  void TearDown() override {
    // The hook is global to the view code. Left set, it would apply the form rules to tests that
    // run later in the same program.
    ViewSetFormsCheckHook(nullptr);
    xvt_dm_set_script(old);
    EditPageTest::TearDown();
  }
  // Puts an empty selection at a byte offset of the leaf's text, not at a visible unit. A negative
  // offset means the paragraph's end.
  static void CaretAt(View* v, int leaf, int at) {
    vpara* vp = Leaves(v)[static_cast<size_t>(leaf)];
    const int32_t off = at < 0 ? vp->para->length : at;
    ViewSelectRange(v, vp->para->id, off, vp->para->id, off);
  }
  // Inserts at the current selection. A selected range is replaced, so an empty text over a range
  // is a plain delete.
  static void Insert(View* v, const std::string& text) {
    ViewInsertText(v, text.data(), static_cast<int>(text.size()), false, false);
  }
  XvtModalScript old = nullptr;
};

// Where a field lands is judged with the inserted text's own form tags counted in. A form end
// followed by a field, put into leaf 1, closes the page's form first, so the field falls outside
// and is refused. A form that brings its own fields is accepted outside, even with two fields both
// named "a".
TEST_F(FormPasteTest, WhereFieldsAndFormsMayGo) {
  struct Case {
    const char* what;
    int leaf, at;
    std::string text;
    const char* box;       // the refusal, or null when the text goes in
    const char* written;   // a piece of the page after an accepted insertion
  } cases[] = {
      {"a field into the form", 1, 0, Field(" NAME=b"), nullptr, "<FORM ACTION=x><INPUT NAME=b>name"},
      {"a field before the form", 0, 0, Field(" NAME=b"), "Fields may only be inserted into forms.", nullptr},
      {"a field after the form", 3, -1, Field(" NAME=b"), "Fields may only be inserted into forms.", nullptr},
      {"a text area outside", 0, 0, Item(TAG_TEXTAREA, " NAME=t") + "x" + End(TAG_TEXTAREA),
       "Fields may only be inserted into forms.", nullptr},
      {"a form inside the form", 1, 0,
       Item(TAG_FORM, " ACTION=y") + Item(TAG_P, "") + Field(" NAME=c") + End(TAG_P) + End(TAG_FORM),
       "Cannot create a form here.", nullptr},
      {"a whole form outside, fields and all", 0, -1,
       Item(TAG_FORM, " ACTION=y") + Item(TAG_P, "") + Field(" NAME=a") + Field(" NAME=a") + End(TAG_P) +
           End(TAG_FORM),
       nullptr, "<FORM ACTION=y>"},
      {"a field behind the text's own form end", 1, 0, End(TAG_FORM) + Field(" NAME=c"),
       "Fields may only be inserted into forms.", nullptr},
      {"a submit button with a label of its own", 2, 0, Field(" TYPE=submit VALUE=Go"), nullptr,
       "<INPUT TYPE=submit VALUE=Go>go"},
      {"a second unlabelled submit button", 2, 0, Field(" TYPE=submit"),
       "There is already a submit/reset button in the form.", nullptr},
      {"another value of the radio group", 1, 0, Field(" TYPE=radio NAME=r VALUE=2"), nullptr,
       "<INPUT TYPE=radio NAME=r VALUE=2>name"},
      {"plain text outside any form", 0, 0, "plain", nullptr, "<P>plainbefore"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    View* v = Page(kPage);
    const std::string before = Body(v);
    CaretAt(v, c.leaf, c.at);
    Insert(v, c.text);
    if (c.box) {
      // This must stop the test when it fails, since the next line reads the first box.
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0], c.box);
      EXPECT_EQ(Body(v), before);
    } else {
      // The message after << is evaluated only on failure, when there is at least one box, so the
      // list is not indexed while empty.
      EXPECT_TRUE(boxes.empty()) << boxes[0];
      EXPECT_NE(Body(v).find(c.written), std::string::npos) << Body(v);
      ViewUndo(v);
      EXPECT_EQ(Body(v), before);
    }
    EXPECT_EQ(edit_check::AllChecks(v), "");
  }
}

// A clash is settled by changing the last character and counting up until the name is free: "xa"
// tries "x0", which the page already has, and ends as "x1". Three fields named "cc" become "cc",
// "c0" and "c1", as each must also differ from those before it in the text. Radio buttons clash on
// name and value together, and there the value changes.
TEST_F(FormPasteTest, ClashingNamesAreRenamedAfterOneQuestion) {
  struct Case {
    const char* what;
    const char* page;
    std::string text;
    int answer;
    std::vector<std::string> boxes;
    const char* written;  // null: refused, the page unchanged
  } cases[] = {
      {"a text field's name", kPage, Field(" NAME=a"), 1,
       {"This form already has a field with this name (a).  Change it?"}, "<FORM ACTION=x><INPUT NAME=0>name"},
      {"the question cancelled", kPage, Field(" NAME=a"), 2,
       {"This form already has a field with this name (a).  Change it?"}, nullptr},
      {"a radio button's value, not its name", kPage, Field(" TYPE=radio NAME=r VALUE=1"), 1,
       {"This form already has a field with this name (r,1).  Change it?"},
       "<INPUT TYPE=radio NAME=r VALUE=0>name"},
      {"the last character keeps changing until the name is free",
       "<FORM><P><INPUT NAME=xa><INPUT NAME=x0></P></FORM>", Field(" NAME=xa"), 1,
       {"This form already has a field with this name (xa).  Change it?"}, "<FORM><INPUT NAME=x1><INPUT NAME=xa><INPUT NAME=x0></FORM>"},
      {"names the text repeats itself: asked once, renamed in turn", kPage,
       Field(" NAME=cc") + Field(" NAME=cc") + Field(" NAME=cc"), 1,
       {"This form already has a field with this name (cc).  Change it?"},
       "<FORM ACTION=x><INPUT NAME=cc><INPUT NAME=c0><INPUT NAME=c1>name"},
      {"a quoted name keeps its quotes", kPage, Field(" NAME=\"a\""), 1,
       {"This form already has a field with this name (a).  Change it?"}, "<INPUT NAME=\"0\">name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    answer = c.answer;
    View* v = Page(c.page);
    const std::string before = Body(v);
    // This compares pointers, which works because the rows store kPage itself. The row with its
    // own page has its form in the first leaf.
    CaretAt(v, c.page == kPage ? 1 : 0, 0);
    Insert(v, c.text);
    // The whole list is compared, so a second question for the same insertion would fail the case.
    EXPECT_EQ(boxes, c.boxes);
    if (c.written) {
      EXPECT_NE(Body(v).find(c.written), std::string::npos) << Body(v);
      ViewUndo(v);
    }
    // Both outcomes meet here: a cancelled insertion never changed the page, and an accepted one
    // has just been undone.
    EXPECT_EQ(Body(v), before);
    EXPECT_EQ(edit_check::AllChecks(v), "");
  }
}

TEST_F(FormPasteTest, RangesAcrossTheFormsEdge) {
  View* v = Page(kPage);
  const std::string before = Body(v);
  const std::vector<vpara*> l = Leaves(v);
  // From "before" into the form's first line, ahead of its fields: the
  // fields would leave the form.
  ViewSelectRange(v, l[0]->para->id, 2, l[1]->para->id, 2);
  Insert(v, "");
  ASSERT_EQ(boxes, std::vector<std::string>{"This delete would move a field of the form outside the form."});
  EXPECT_EQ(Body(v), before);
  // A field replaced by one of the same name is no clash: it goes.
  boxes.clear();
  const std::string text(l[1]->para->text, static_cast<size_t>(l[1]->para->length));
  // The first tag byte in this paragraph starts the field named "a". Adding the item's length
  // makes the selection cover that field exactly.
  const size_t at = text.find(static_cast<char>(kTagByte));
  ViewSelectRange(v, l[1]->para->id, static_cast<int32_t>(at), l[1]->para->id,
                  static_cast<int32_t>(at + static_cast<size_t>(html_item_len(text.data() + at))));
  Insert(v, Field(" NAME=a SIZE=5"));
  EXPECT_TRUE(boxes.empty());
  EXPECT_NE(Body(v).find("name<INPUT NAME=a SIZE=5> and"), std::string::npos) << Body(v);
  // The whole form deleted, then brought back by undo, which the rules
  // must not stop.
  ViewUndo(v);
  ASSERT_EQ(Body(v), before);
  // The range runs from the start of "before" to two bytes into "after", so the form's start,
  // fields and end all lie inside it and no field is left without its form.
  ViewSelectRange(v, l[0]->para->id, 0, Leaves(v)[3]->para->id, 2);
  Insert(v, "");
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Body(v).find("FORM"), std::string::npos) << Body(v);
  ViewUndo(v);
  EXPECT_EQ(Body(v), before);
  // The hook is still set during the undo, so an empty list shows that bringing the fields back
  // raised no refusal.
  EXPECT_TRUE(boxes.empty());
  ViewRedo(v);
  EXPECT_EQ(Body(v).find("FORM"), std::string::npos);
  EXPECT_EQ(edit_check::AllChecks(v), "");
}

// The form checked is the one around the caret. Names clash across kinds, so a text area may not
// take the radio group's "r", while a radio button clashes only when its value matches too. The
// page's submit button has no VALUE, and it still clashes with the label "Submit" but not with
// "Send".
TEST_F(FormPasteTest, FieldNameChecksOfTheDialogs) {
  View* v = Page(kPage);
  CaretAt(v, 1, 0);
  struct Case {
    InlineObjectKind kind;
    const char *name, *value;
    const char* box;  // null: free
  } cases[] = {
      {kObjText, "a", nullptr, "There is already a field with that name in the form."},
      {kObjTextArea, "r", nullptr, "There is already a field with that name in the form."},
      {kObjText, "b", nullptr, nullptr},
      {kObjRadio, "r", "1", "There is already a field with that name and value in the form"},
      {kObjRadio, "r", "2", nullptr},
      {kObjSubmit, nullptr, "Submit", "There is already a field with that name in the form."},
      {kObjSubmit, nullptr, "Send", nullptr},
  };
  for (const Case& c : cases) {
    // Submit rows have no name, so the value labels them; a null pointer must not reach the trace.
    SCOPED_TRACE(c.name ? c.name : c.value);
    boxes.clear();
    EXPECT_EQ(FormFieldCheckName(v, c.kind, c.name, c.value), c.box == nullptr);
    if (c.box)
      EXPECT_EQ(boxes, std::vector<std::string>{c.box});
    else
      EXPECT_TRUE(boxes.empty());
  }
  // Outside any form every name is free.
  CaretAt(v, 0, 0);
  // The same name "a" was refused above with the caret inside the form.
  EXPECT_TRUE(FormFieldNameFree(v, kObjText, "a", nullptr));
}

}  // namespace
