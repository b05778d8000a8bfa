// Form authoring through the page window: each dialog's inputs to the tag
// text it writes in the page, its refusals, the radio default question,
// the FORM made and changed, and every change undone to the bytes before.
#include <fstream>
#include <map>

#include "document/page.h"
#include "forms/form_author.h"
#include "forms/forms.h"
#include "html/para.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_ctl.h"
#include "shell/dialog_table.h"
#include "shell/form_dialogs.h"
#include "shell/menu_state.h"
#include "shell/tool_tips.h"
#include "shell_harness.h"
#include "view/inline_object.h"

namespace {

class FormAuthorRun : public ShellRun {
 protected:
  void TearDown() override {
    FormRadioForgetLastName();
    ShellRun::TearDown();
  }
  PageWindow* OpenPage(const std::string& body) {
    const std::string page = userDir + "/form.html";
    std::ofstream(page, std::ios::binary) << "<HTML><HEAD><TITLE>F</TITLE></HEAD><BODY>" << body
                                          << "</BODY></HTML>";
    Start({page});
    EXPECT_TRUE(TickUntil([&] { return Shows("F"); }));
    return Window();
  }
  // The leaf paragraph whose text holds `text`, and the offset of it.
  static vpara* Leaf(View* v, const char* text, int32_t* at) {
    for (vpara* vp = VparaFirstLeaf(v->vparaRoot); vp; vp = VparaNextLeaf(vp)) {
      if (!vp->para || !vp->para->text) continue;
      const std::string t(vp->para->text, vp->para->length);
      const size_t i = t.find(text);
      if (i != std::string::npos) {
        *at = static_cast<int32_t>(i);
        return vp;
      }
    }
    return nullptr;
  }
  // The caret just behind `text`.
  static void CaretAfter(View* v, const char* text) {
    int32_t at = 0;
    vpara* vp = Leaf(v, text, &at);
    ASSERT_NE(vp, nullptr) << text;
    at += static_cast<int32_t>(std::strlen(text));
    ViewSelectRange(v, vp->para->id, at, vp->para->id, at);
  }
  static void Select(View* v, const char* from, const char* to) {
    int32_t a = 0, b = 0;
    vpara* va = Leaf(v, from, &a);
    vpara* vb = Leaf(v, to, &b);
    ASSERT_TRUE(va && vb);
    ViewSelectRange(v, va->para->id, a, vb->para->id, b + static_cast<int32_t>(std::strlen(to)));
  }
  static void Type(XvtWindow dlg, short id, const std::string& text) {
    XvtWindow c = xvt_win_get_ctl(dlg, id);
    ASSERT_NE(c, NULL_WIN) << "control " << id;
    xvt_vobj_set_title(c, text.c_str());
    XvtEvent ev{};
    ev.type = E_CONTROL;
    ev.v.ctl.id = id;
    ev.v.ctl.ci.win = c;
    xvt_win_dispatch_event(dlg, &ev);
  }
  static void Click(XvtWindow dlg, short id) {
    XvtWindow c = xvt_win_get_ctl(dlg, id);
    ASSERT_NE(c, NULL_WIN) << "control " << id;
    xvt_test_ctl_click(c);
    xvt_test_step();
  }
  static std::string Field(XvtWindow dlg, short id) {
    char buf[400] = {};
    xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), buf, sizeof buf);
    return buf;
  }
  void Undo(PageWindow* pw) {
    MenuCommand(pw, 32026);
    Tick();
  }
};

// One dialog's inputs: text put into its fields, boxes ticked, and what the
// page then holds (or the refusal it shows, with the page unchanged).
struct FieldCase {
  const char* what;
  FormWin kind;
  std::map<short, std::string> fields;
  std::vector<short> ticks;  // controls clicked before OK
  short ok;
  const char* written;  // the tag text the page holds after OK; null: refused
  const char* refusal;  // the message of a refusal
};

const FieldCase kFieldCases[] = {
    {"a Submit labelled Submit has no VALUE", FormWin::kSubmit, {{4, "Submit"}}, {}, 1, "<INPUT TYPE=submit>", nullptr},
    {"any other label is the VALUE", FormWin::kSubmit, {{4, "Send it"}}, {}, 1,
     "<INPUT TYPE=submit VALUE=\"Send it\">", nullptr},
    {"a label with a double quote stays one value", FormWin::kSubmit, {{4, "Say \"go\""}}, {}, 1,
     "VALUE=\"Say &quot;go&quot;\"", nullptr},
    {"a Reset labelled Reset", FormWin::kReset, {{4, "Reset"}}, {}, 1, "<INPUT TYPE=reset>", nullptr},
    {"Display Size 20 is left out", FormWin::kText, {{5, "who"}, {9, "20"}}, {}, 1, "<INPUT TYPE=text NAME=who>",
     nullptr},
    {"a password field with size and limit", FormWin::kText,
     {{5, "pw"}, {6, "abc"}, {9, "30"}, {10, "8"}}, {8}, 1,
     "<INPUT TYPE=password NAME=pw VALUE=abc SIZE=30 MAXLENGTH=8>", nullptr},
    {"Display Size 2a is refused", FormWin::kText, {{5, "who"}, {9, "2a"}}, {}, 1, nullptr,
     "There is an illegal digit in Display Size field."},
    {"Max Input must be digits", FormWin::kText, {{5, "who"}, {10, "x1"}}, {}, 1, nullptr,
     "There is an illegal digit in Max Input field."},
    {"TEXTAREA of 18 columns and 1 row writes neither", FormWin::kTextArea,
     {{6, "msg"}, {7, "1"}, {8, "18"}, {123, "a\nb"}}, {}, 10, "<TEXTAREA NAME=msg>a\nb\n</TEXTAREA>", nullptr},
    {"TEXTAREA sizes otherwise", FormWin::kTextArea, {{6, "msg"}, {7, "4"}, {8, "40"}, {123, ""}}, {}, 10,
     "<TEXTAREA NAME=msg ROWS=4 COLS=40>\n</TEXTAREA>", nullptr},
    {"TEXTAREA rows must be digits", FormWin::kTextArea, {{6, "msg"}, {7, "a"}}, {}, 10, nullptr,
     "There is an illegal digit in Row field."},
    {"TEXTAREA columns must be digits", FormWin::kTextArea, {{6, "msg"}, {8, "9x"}}, {}, 10, nullptr,
     "There is an illegal digit in Column field."},
    {"a checked check box with its label", FormWin::kCheckbox, {{5, "Yes"}, {6, "ok"}, {7, "on"}}, {8}, 1,
     "<INPUT TYPE=checkbox NAME=ok VALUE=on CHECKED>Yes", nullptr},
    {"a name the form uses is refused", FormWin::kText, {{5, "taken"}}, {}, 1, nullptr,
     "There is already a field with that name in the form."},
    {"an active image", FormWin::kImage, {{4, "go"}, {5, "b.gif"}}, {9}, 1,
     "<INPUT TYPE=image NAME=go SRC=\"b.gif\" ALIGN=Middle>", nullptr},
};

TEST_F(FormAuthorRun, EachDialogWritesItsTagAndUndoGivesBackTheBytes) {
  PageWindow* pw = OpenPage("<FORM ACTION=\"/cgi\"><P>Name: here <INPUT NAME=taken></P></FORM>");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  const std::string before = PageHtml(v);
  for (const FieldCase& c : kFieldCases) {
    SCOPED_TRACE(c.what);
    xvt_test_reset_boxes();
    CaretAfter(v, "here ");
    FormWinOpen(pw, c.kind);
    XvtWindow dlg = FormWinOf(pw, c.kind);
    ASSERT_NE(dlg, NULL_WIN);
    for (const auto& [id, text] : c.fields) Type(dlg, id, text);
    for (short id : c.ticks) Click(dlg, id);
    if (!c.written) xvt_test_push_answer(1);
    Click(dlg, c.ok);
    Tick();
    if (!c.written) {
      ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
      EXPECT_NE(xvt_test_boxes_seen()[0].find(c.refusal), std::string::npos) << xvt_test_boxes_seen()[0];
      EXPECT_EQ(PageHtml(v), before);
      EXPECT_TRUE(xvt_vobj_is_valid(dlg)) << "the dialog stays for a fix";
      WinDestroyKeepPlace(dlg);
      Tick();
      continue;
    }
    EXPECT_TRUE(xvt_test_boxes_seen().empty());
    EXPECT_FALSE(xvt_vobj_is_valid(dlg)) << "OK closes the dialog";
    const std::string after = PageHtml(v);
    EXPECT_NE(after.find(c.written), std::string::npos) << after;
    Undo(pw);
    EXPECT_EQ(PageHtml(v), before);
  }
}

// The field at the selection fills its dialog; OK writes the changed one
// in its place, and the selection moving to another field refills it.
TEST_F(FormAuthorRun, DialogsShowTheFieldAtTheSelectionAndReplaceIt) {
  PageWindow* pw = OpenPage(
      "<FORM ACTION=\"/cgi\"><P>A <INPUT TYPE=password NAME=one SIZE=12 MAXLENGTH=4> B "
      "<INPUT NAME=two VALUE=x></P></FORM>");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  const std::string before = PageHtml(v);
  int32_t at = 0;
  vpara* vp = Leaf(v, "A ", &at);
  ASSERT_NE(vp, nullptr);
  const std::string t(vp->para->text, vp->para->length);
  const size_t one = t.find('\x7f'), two = t.find('\x7f', one + 1);
  ASSERT_NE(two, std::string::npos);
  ViewSelectRange(v, vp->para->id, static_cast<int32_t>(one), vp->para->id,
                  static_cast<int32_t>(one + html_item_len(t.c_str() + one)));
  FormWinOpen(pw, FormWin::kText);
  XvtWindow dlg = FormWinOf(pw, FormWin::kText);
  ASSERT_NE(dlg, NULL_WIN);
  EXPECT_EQ(Field(dlg, 5), "one");
  EXPECT_EQ(Field(dlg, 9), "12");
  EXPECT_EQ(Field(dlg, 10), "4");
  EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(dlg, 8)));
  // The selection moves on to the second field: the open dialog follows.
  ViewSelectRange(v, vp->para->id, static_cast<int32_t>(two), vp->para->id,
                  static_cast<int32_t>(two + html_item_len(t.c_str() + two)));
  FormDialogsFollow(pw);
  EXPECT_EQ(Field(dlg, 5), "two");
  EXPECT_EQ(Field(dlg, 6), "x");
  EXPECT_EQ(Field(dlg, 9), "20");
  EXPECT_FALSE(xvt_ctl_is_checked(xvt_win_get_ctl(dlg, 8)));
  Type(dlg, 5, "three");
  Click(dlg, 1);
  Tick();
  const std::string after = PageHtml(v);
  EXPECT_NE(after.find("B\n<INPUT TYPE=text NAME=three VALUE=x>"), std::string::npos) << after;
  EXPECT_EQ(after.find("NAME=two"), std::string::npos) << after;
  Undo(pw);
  EXPECT_EQ(PageHtml(v), before);
}

// Select Only puts the selection back on exactly the field the dialog
// shows; Abs and Rel turn the image location round against the page.
TEST_F(FormAuthorRun, ImageFieldSelectOnlyAndAbsRel) {
  PageWindow* pw = OpenPage("<FORM ACTION=\"/cgi\"><P>A <INPUT TYPE=image NAME=go SRC=\"pics/b.gif\"> B</P></FORM>");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  Select(v, "A", "B");
  FormWinOpen(pw, FormWin::kImage);
  XvtWindow dlg = FormWinOf(pw, FormWin::kImage);
  ASSERT_NE(dlg, NULL_WIN);
  EXPECT_EQ(Field(dlg, 4), "go");
  EXPECT_EQ(Field(dlg, 5), "pics/b.gif");
  EXPECT_EQ(Field(dlg, 7), "Abs");
  XvtWindow only = xvt_win_get_ctl(dlg, 12);
  EXPECT_TRUE(xvt_vobj_is_enabled(only)) << "the selection is more than the field";
  Click(dlg, 12);
  ViewPosition a, b;
  SelectionOrdered(v->selection, &a, &b);
  ASSERT_EQ(a.vp, b.vp);
  const std::string t(a.vp->para->text, a.vp->para->length);
  EXPECT_EQ(a.offset, static_cast<int32_t>(t.find('\x7f')));
  EXPECT_EQ(b.offset, a.offset + html_item_len(t.c_str() + a.offset));
  EXPECT_FALSE(xvt_vobj_is_enabled(only));
  Click(dlg, 7);
  EXPECT_EQ(Field(dlg, 5), userDir + "/pics/b.gif");
  EXPECT_EQ(Field(dlg, 7), "Rel");
  Click(dlg, 7);
  EXPECT_EQ(Field(dlg, 5), "pics/b.gif");
  EXPECT_EQ(Field(dlg, 7), "Abs");
}

// The Radio Button dialog opened over a button shows it with its label
// and selects it in the page, label and all.
TEST_F(FormAuthorRun, RadioDialogShowsAndSelectsTheButtonWithItsLabel) {
  PageWindow* pw = OpenPage("<FORM ACTION=\"/cgi\"><P>x <INPUT TYPE=radio NAME=g VALUE=a CHECKED>Alpha one</P></FORM>");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  Select(v, "x", "Alph");  // the range cuts the label's word
  FormWinOpen(pw, FormWin::kRadio);
  XvtWindow dlg = FormWinOf(pw, FormWin::kRadio);
  ASSERT_NE(dlg, NULL_WIN);
  EXPECT_EQ(Field(dlg, 5), "Alpha");
  EXPECT_EQ(Field(dlg, 6), "g");
  EXPECT_EQ(Field(dlg, 7), "a");
  EXPECT_EQ(Field(dlg, 8), "Default");
  EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(dlg, 8)));
  ViewPosition a, b;
  SelectionOrdered(v->selection, &a, &b);
  ASSERT_EQ(a.vp, b.vp);
  const std::string t(a.vp->para->text, a.vp->para->length);
  EXPECT_EQ(t.substr(static_cast<size_t>(a.offset), static_cast<size_t>(b.offset - a.offset)).substr(
                static_cast<size_t>(html_item_len(t.c_str() + a.offset))),
            "Alpha");
  EXPECT_FALSE(xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, 3))) << "the button is the selection: Select Only is off";
}

// A checked radio button in a group with checked ones asks once, however
// many there are; each answer does what it says, and one undo gives back
// every letter and the page as it was.
TEST_F(FormAuthorRun, RadioDefaultQuestionAskedOnceAndUndoneInOneStep) {
  const std::string body =
      "<FORM ACTION=\"/cgi\"><P>x <INPUT TYPE=radio NAME=g VALUE=a CHECKED>A "
      "<INPUT TYPE=radio NAME=g VALUE=b checked>B end</P></FORM>";
  PageWindow* pw = OpenPage(body);
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  const std::string before = PageHtml(v);
  const struct {
    int answer;
    const char* newTag;  // what the new button is written as; null: nothing
    bool othersKept;
  } kAnswers[] = {
      {1, "<INPUT TYPE=radio NAME=g VALUE=c CHECKED>C", false},
      {2, nullptr, true},
      {3, "<INPUT TYPE=radio NAME=g VALUE=c>C", true},
  };
  for (const auto& a : kAnswers) {
    SCOPED_TRACE(a.answer);
    xvt_test_reset_boxes();
    CaretAfter(v, "end");
    FormWinOpen(pw, FormWin::kRadio);
    XvtWindow dlg = FormWinOf(pw, FormWin::kRadio);
    ASSERT_NE(dlg, NULL_WIN);
    Type(dlg, 5, "C");
    Type(dlg, 6, "g");
    Type(dlg, 7, "c");
    Click(dlg, 8);
    xvt_test_push_answer(a.answer);
    Click(dlg, 1);
    Tick();
    ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
    EXPECT_EQ(xvt_test_boxes_seen()[0].rfind("Choose Default: This set of radio buttons already has a default button.", 0),
              0u)
        << xvt_test_boxes_seen()[0];
    const std::string after = PageHtml(v);
    if (!a.newTag) {
      EXPECT_EQ(after, before);
      EXPECT_TRUE(xvt_vobj_is_valid(dlg));
      WinDestroyKeepPlace(dlg);
      continue;
    }
    EXPECT_NE(after.find(a.newTag), std::string::npos) << after;
    if (a.othersKept) {
      EXPECT_NE(after.find("VALUE=a CHECKED"), std::string::npos) << after;
    } else {
      EXPECT_NE(after.find("VALUE=a qHECKED"), std::string::npos) << after;
      EXPECT_NE(after.find("VALUE=b qhecked"), std::string::npos) << after;
    }
    Undo(pw);
    EXPECT_EQ(PageHtml(v), before);
  }
}

// The Selection List dialog: rows added, three flagged without MULTIPLE
// asks to keep only the first, and the SELECT written with its OPTIONs.
TEST_F(FormAuthorRun, SelectionListKeepsOnlyTheFirstSelectedRowWithoutMultiple) {
  PageWindow* pw = OpenPage("<FORM ACTION=\"/cgi\"><P>pick</P></FORM>");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  const std::string before = PageHtml(v);
  CaretAfter(v, "pick");
  FormWinOpen(pw, FormWin::kSelect);
  XvtWindow dlg = FormWinOf(pw, FormWin::kSelect);
  ASSERT_NE(dlg, NULL_WIN);
  Type(dlg, 6, "s");
  Click(dlg, 15);  // MULTIPLE on while the rows go in, all of them selected
  for (const char* row : {"one", "two", "three"}) {
    Type(dlg, 7, row);
    Click(dlg, 8);
    Click(dlg, 1);
  }
  EXPECT_EQ(xvt_list_count_all(xvt_win_get_ctl(dlg, 13)), 3);
  Click(dlg, 15);  // and off again
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);
  Click(dlg, 3);
  Tick();
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("Too many items selected. Deselect all but the first?"), std::string::npos)
      << xvt_test_boxes_seen()[0];
  const std::string after = PageHtml(v);
  EXPECT_NE(after.find("<SELECT NAME=s><OPTION SELECTED>one<OPTION>two<OPTION>three</SELECT>"), std::string::npos)
      << after;
  Undo(pw);
  EXPECT_EQ(PageHtml(v), before);
}

// An existing SELECT: its rows fill the dialog; OPTION VALUEs that OK
// would lose are asked about first, a typed row not yet added is offered,
// and a list with no selected row asks to select the first.
TEST_F(FormAuthorRun, SelectionListAsksBeforeLosingValuesAndTypedRows) {
  PageWindow* pw = OpenPage(
      "<FORM ACTION=\"/cgi\"><P>pick <SELECT NAME=s><OPTION VALUE=1>one<OPTION VALUE=2>two</SELECT> end</P></FORM>");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  const std::string before = PageHtml(v);
  int32_t at = 0;
  vpara* vp = Leaf(v, "pick ", &at);
  ASSERT_NE(vp, nullptr);
  const std::string t(vp->para->text, vp->para->length);
  const size_t start = t.find('\x7f'), end = t.find(" end");
  ViewSelectRange(v, vp->para->id, static_cast<int32_t>(start), vp->para->id, static_cast<int32_t>(end));
  FormWinOpen(pw, FormWin::kSelect);
  XvtWindow dlg = FormWinOf(pw, FormWin::kSelect);
  ASSERT_NE(dlg, NULL_WIN);
  EXPECT_EQ(Field(dlg, 6), "s");
  ASSERT_EQ(xvt_list_count_all(xvt_win_get_ctl(dlg, 13)), 2);
  Type(dlg, 7, "three");  // typed, not added
  // Answers in turn: Cancel the loss (nothing happens), then Proceed, Add
  // the typed row, and Yes to selecting the first.
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);
  Click(dlg, 3);
  Tick();
  EXPECT_EQ(PageHtml(v), before);
  ASSERT_TRUE(xvt_vobj_is_valid(dlg));
  for (int answer : {2, 1, 1}) xvt_test_push_answer(answer);
  Click(dlg, 3);
  Tick();
  const auto& boxes = xvt_test_boxes_seen();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].rfind("Losing Information: This tag originally had VALUE attributes", 0), 0u) << boxes[0];
  EXPECT_EQ(boxes[1], boxes[0]);
  EXPECT_EQ(boxes[2], "Unused changes: Add the new items you typed in?");
  EXPECT_NE(boxes[3].find("Nothing is selected. Select the first element?"), std::string::npos) << boxes[3];
  const std::string after = PageHtml(v);
  EXPECT_NE(after.find("<SELECT NAME=s><OPTION SELECTED>one<OPTION>two<OPTION>three</SELECT>"), std::string::npos)
      << after;
  Undo(pw);
  EXPECT_EQ(PageHtml(v), before);
}

// The Form dialog: a FORM made around selected paragraphs (the palette
// opens after it), an existing FORM's attributes changed, and a selection
// reaching from one form into another refused.
TEST_F(FormAuthorRun, FormDialogMakesChangesAndRefusesFormsInForms) {
  PageWindow* pw = OpenPage(
      "<P>one</P><P>two</P><FORM ACTION=\"/a\"><P>in a</P></FORM><FORM ACTION=\"/b\"><P>in b</P></FORM><P>end</P>");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  const std::string before = PageHtml(v);

  Select(v, "one", "two");
  MenuCommand(pw, 1192);
  XvtWindow dlg = FormWinOf(pw, FormWin::kForm);
  ASSERT_NE(dlg, NULL_WIN);
  EXPECT_EQ(Field(dlg, 4), "");
  Type(dlg, 4, "/cgi-bin/go");
  Click(dlg, 6);
  Click(dlg, 1);
  Tick();
  std::string after = PageHtml(v);
  const size_t form = after.find("<FORM ACTION=\"/cgi-bin/go\" METHOD=POST>");
  ASSERT_NE(form, std::string::npos) << after;
  EXPECT_LT(form, after.find("one"));
  EXPECT_LT(after.find("two"), after.find("</FORM>"));
  EXPECT_NE(FormWinOf(pw, FormWin::kPalette), NULL_WIN) << "the palette opens after a form is made";
  EXPECT_TRUE(v->viewFlags & kViewFlagStructure) << "the borders show the new form";
  Undo(pw);
  EXPECT_EQ(PageHtml(v), before);

  CaretAfter(v, "in a");
  MenuCommand(pw, 1192);
  dlg = FormWinOf(pw, FormWin::kForm);
  ASSERT_NE(dlg, NULL_WIN);
  EXPECT_EQ(Field(dlg, 4), "/a");
  Type(dlg, 4, "/z");
  Type(dlg, 10, "_top");
  Click(dlg, 1);
  Tick();
  after = PageHtml(v);
  EXPECT_NE(after.find("<FORM ACTION=\"/z\" TARGET=_top>"), std::string::npos) << after;
  Undo(pw);
  EXPECT_EQ(PageHtml(v), before);

  xvt_test_reset_boxes();
  Select(v, "in a", "in b");
  MenuCommand(pw, 1192);
  dlg = FormWinOf(pw, FormWin::kForm);
  ASSERT_NE(dlg, NULL_WIN);
  Type(dlg, 4, "/c");
  xvt_test_push_answer(1);
  Click(dlg, 1);
  Tick();
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("You may not put one form inside another"), std::string::npos)
      << xvt_test_boxes_seen()[0];
  EXPECT_EQ(PageHtml(v), before);
}

// A FORM made of the page's last paragraph gets an empty paragraph after
// it, somewhere to type below the form; the same undo step takes both.
TEST_F(FormAuthorRun, FormAtThePageEndGetsAParagraphAfterIt) {
  PageWindow* pw = OpenPage("<P>first</P><P>last</P>");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  const std::string before = PageHtml(v);
  CaretAfter(v, "last");
  MenuCommand(pw, 1192);
  XvtWindow dlg = FormWinOf(pw, FormWin::kForm);
  ASSERT_NE(dlg, NULL_WIN);
  Type(dlg, 4, "go.cgi");
  Click(dlg, 1);
  Tick();
  const std::string after = PageHtml(v);
  const size_t form = after.find("<FORM ACTION=go.cgi>"), end = after.find("</FORM>");
  ASSERT_NE(form, std::string::npos) << after;
  ASSERT_NE(end, std::string::npos) << after;
  EXPECT_LT(after.find("first"), form) << after;
  EXPECT_LT(form, after.find("last")) << after;
  EXPECT_NE(after.find("<P>", end), std::string::npos) << "a paragraph after the form: " << after;
  Para* top = v->doc->root;
  while (top && top->next) top = top->next;
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->code, TAG_P) << "the page ends in a paragraph, not in the form";
  Undo(pw);
  EXPECT_EQ(PageHtml(v), before);
}

// In a frame, the Form dialog offers the frameset's frames by name as
// targets before the names every window knows.
TEST_F(FormAuthorRun, FormTargetsNameTheFramesetsFrames) {
  Start({std::string(BRELVO_FIXTURES) + "/frames/index.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("Frame Site"); }));
  PageWindow* pw = Window();
  ASSERT_TRUE(TickUntil([&] {
    PagePaneRefresh(pw);
    return pw->view->frameTree != nullptr;
  }));
  CmdFormDialog(pw);
  XvtWindow dlg = FormWinOf(pw, FormWin::kForm);
  ASSERT_NE(dlg, NULL_WIN);
  XvtWindow list = xvt_win_get_ctl(dlg, 10);
  std::vector<std::string> rows;
  for (int i = 0; i < xvt_list_count_all(list); ++i) {
    char buf[80] = {};
    xvt_list_get_elt(list, i, buf, sizeof buf);
    rows.push_back(buf);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"nav", "content", "_blank", "_self", "_top", "_parent", ""}));
}

// The TEXTAREA window's fields: Tab and Shift+Tab go round them, Enter
// applies only once there is a name.
TEST_F(FormAuthorRun, TextAreaWindowKeysGoRoundAndEnterApplies) {
  PageWindow* pw = OpenPage("<FORM ACTION=\"/cgi\"><P>x</P></FORM>");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  CaretAfter(v, "x");
  FormWinOpen(pw, FormWin::kTextArea);
  XvtWindow win = FormWinOf(pw, FormWin::kTextArea);
  ASSERT_NE(win, NULL_WIN);
  auto ctl = [&](short id) { return xvt_win_get_ctl(win, id); };
  const std::string before = PageHtml(v);
  xvt_test_key(ctl(8), XvtTestKey::Enter);
  xvt_test_step();
  EXPECT_TRUE(xvt_vobj_is_valid(win)) << "no name: Enter does nothing";
  EXPECT_EQ(PageHtml(v), before);
  xvt_test_key(ctl(8), XvtTestKey::Tab);
  xvt_test_step();
  EXPECT_EQ(xvt_scr_get_focus_vobj(), ctl(11)) << "without a name OK is passed over";
  xvt_test_key(ctl(6), XvtTestKey::Tab);
  xvt_test_step();
  EXPECT_EQ(xvt_scr_get_focus_vobj(), ctl(7));
  xvt_test_key(ctl(6), XvtTestKey::Backtab);
  xvt_test_step();
  EXPECT_EQ(xvt_scr_get_focus_vobj(), ctl(12));
  Type(win, 6, "note");
  xvt_test_key(ctl(8), XvtTestKey::Tab);
  xvt_test_step();
  EXPECT_EQ(xvt_scr_get_focus_vobj(), ctl(10));
  xvt_test_key(ctl(7), XvtTestKey::Enter);
  xvt_test_step();
  Tick();
  EXPECT_FALSE(xvt_vobj_is_valid(win));
  EXPECT_NE(PageHtml(v).find("<TEXTAREA NAME=note>\n</TEXTAREA>"), std::string::npos) << PageHtml(v);
}

// A page that may not be edited takes no field: the refusal says why and
// the page stays as it was.
TEST_F(FormAuthorRun, APageThatRefusesEditsTakesNoField) {
  PageWindow* pw = OpenPage("<FORM ACTION=\"/cgi\"><P>x</P></FORM>");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  const std::string before = PageHtml(v);
  CaretAfter(v, "x");
  v->doc->flags |= kDocNotEditable;
  for (FormWin kind : {FormWin::kText, FormWin::kSubmit, FormWin::kForm}) {
    xvt_test_reset_boxes();
    FormWinOpen(pw, kind);
    XvtWindow dlg = FormWinOf(pw, kind);
    ASSERT_NE(dlg, NULL_WIN);
    Type(dlg, kind == FormWin::kSubmit ? 4 : kind == FormWin::kText ? 5 : 4, "name");
    xvt_test_push_answer(1);
    Click(dlg, 1);
    Tick();
    EXPECT_EQ(xvt_test_boxes_seen().size(), 1u);
    EXPECT_EQ(PageHtml(v), before);
    WinDestroyKeepPlace(dlg);
    Tick();
  }
  v->doc->flags &= ~kDocNotEditable;
}

// A page nobody clicked into yet has no selection: the Form dialog puts
// a caret at the start and makes the first paragraph the form.
TEST_F(FormAuthorRun, FormOnAPageWithoutSelectionStartsAtTheTop) {
  PageWindow* pw = OpenPage("<P>one</P><P>two</P>");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  const std::string before = PageHtml(v);
  v->caretPos = ViewPosition();
  v->selection = ViewSelection();
  MenuCommand(pw, 1192);
  XvtWindow dlg = FormWinOf(pw, FormWin::kForm);
  ASSERT_NE(dlg, NULL_WIN);
  Type(dlg, 4, "go.cgi");
  Click(dlg, 1);
  Tick();
  const std::string after = PageHtml(v);
  const size_t form = after.find("<FORM ACTION=go.cgi>");
  ASSERT_NE(form, std::string::npos) << after;
  EXPECT_LT(form, after.find("one"));
  EXPECT_LT(after.find("one"), after.find("</FORM>"));
  EXPECT_LT(after.find("</FORM>"), after.find("two"));
  Undo(pw);
  EXPECT_EQ(PageHtml(v), before);
}

// The palette's buttons open their dialogs, once each per page window.
TEST_F(FormAuthorRun, PaletteButtonsOpenTheirDialogs) {
  PageWindow* pw = OpenPage("<FORM ACTION=\"/cgi\"><P>x</P></FORM>");
  ASSERT_NE(pw, nullptr);
  FormWinOpen(pw, FormWin::kPalette);
  XvtWindow palette = FormWinOf(pw, FormWin::kPalette);
  ASSERT_NE(palette, NULL_WIN);
  const struct {
    short button;
    FormWin opens;
    const char* title;
  } kButtons[] = {{1, FormWin::kRadio, "Radio"},          {2, FormWin::kText, "Text Field"},
                  {3, FormWin::kSelect, "Selection List"}, {4, FormWin::kReset, "Reset Button"},
                  {5, FormWin::kCheckbox, "Checkbox"},     {6, FormWin::kTextArea, "TEXTAREA"},
                  {7, FormWin::kImage, "Image Field"},     {8, FormWin::kSubmit, "Submit Button"}};
  // Four across, two down, 37 pixels apart: the middle of a button.
  auto middle = [](short button) {
    return XvtPoint{static_cast<short>((button - 1) / 4 * 37 + 18), static_cast<short>((button - 1) % 4 * 37 + 19)};
  };
  for (const auto& b : kButtons) {
    SCOPED_TRACE(b.title);
    xvt_test_click(palette, middle(b.button));
    xvt_test_step();
    XvtWindow win = FormWinOf(pw, b.opens);
    ASSERT_NE(win, NULL_WIN);
    char title[80] = {};
    xvt_vobj_get_title(win, title, sizeof title);
    EXPECT_STREQ(title, b.title);
    xvt_test_click(palette, middle(b.button));
    xvt_test_step();
    EXPECT_EQ(FormWinOf(pw, b.opens), win) << "a second click raises the one open";
    WinDestroyKeepPlace(win);  // out of the way of the next click
    xvt_test_step();
  }
  // Resting on a button shows what it makes.
  xvt_test_mouse_move(palette, middle(6));
  xvt_test_clock_advance(500);
  xvt_test_step();
  ASSERT_TRUE(TipShown());
  EXPECT_EQ(xvt_test_shown_title(TipWindow()), "Create\nTextArea");
  // A key typed into the palette is refused with a beep.
  const int beeps = xvt_test_beep_count();
  xvt_test_char(palette, 'x');
  xvt_test_step();
  EXPECT_GT(xvt_test_beep_count(), beeps);
  // The page window goes: its authoring windows with it.
  ASSERT_TRUE(PageWinClose(pw));
  Tick();
  EXPECT_FALSE(xvt_vobj_is_valid(palette));
}

}  // namespace

namespace {

// Whether the live radio button g=`value` of the page's form shows checked
// (-1: there is no such button).
int RadioShown(PageWindow* pw, const char* value) {
  XvtWindow ctls[32];
  const int n = xvt_win_get_ctls(pw->pane, ctls, 32);
  for (int i = 0; i < n; ++i) {
    vpara* form = nullptr;
    if (!FormObjectOfControl(pw->view, ctls[i], &form)) continue;
    InlineObject* o = FormFindControlByName(form, kObjRadio, "g", value);
    return o && o->nativeControl ? xvt_ctl_is_checked(o->nativeControl) : -1;
  }
  return -1;
}

struct RadioClickCase {
  const char* what;
  const char* body;
  bool click;  // the user ticks button a before the insertion
};

class RadioClickRun : public FormAuthorRun, public testing::WithParamInterface<RadioClickCase> {};

// A new checked radio button is the one its group shows checked: the
// group's other buttons, in other paragraphs or ticked by a click, show
// unchecked, as they would after a click on the new one.
TEST_P(RadioClickRun, NewCheckedRadioButtonIsTheCheckedOneOfItsGroup) {
  const RadioClickCase& c = GetParam();
  PageWindow* pw = OpenPage(c.body);
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  if (c.click) {
    XvtWindow ctls[32];
    const int n = xvt_win_get_ctls(pw->pane, ctls, 32);
    for (int i = 0; i < n; ++i)
      if (FormObjectOfControl(v, ctls[i], nullptr)) ASSERT_TRUE(xvt_test_ctl_click(ctls[i]));
    Tick();
  }
  ASSERT_EQ(RadioShown(pw, "a"), 1);
  xvt_test_reset_boxes();
  CaretAfter(v, "here");
  FormWinOpen(pw, FormWin::kRadio);
  XvtWindow dlg = FormWinOf(pw, FormWin::kRadio);
  ASSERT_NE(dlg, NULL_WIN);
  Type(dlg, 5, "C");
  Type(dlg, 6, "g");
  Type(dlg, 7, "c");
  Click(dlg, 8);
  if (!c.click) xvt_test_push_answer(1);  // the default loses its CHECKED
  Click(dlg, 1);
  Tick(2);
  ASSERT_NE(PageHtml(v).find("<INPUT TYPE=radio NAME=g VALUE=c CHECKED>C"), std::string::npos) << PageHtml(v);
  EXPECT_EQ(RadioShown(pw, "c"), 1);
  EXPECT_EQ(RadioShown(pw, "a"), 0);
}

const RadioClickCase kRadioClickCases[] = {
    {"the default in another paragraph",
     "<FORM ACTION=\"/cgi\"><P><INPUT TYPE=radio NAME=g VALUE=a CHECKED>A</P><P>here end</P></FORM>", false},
    {"a button the user ticked",
     "<FORM ACTION=\"/cgi\"><P><INPUT TYPE=radio NAME=g VALUE=a>A</P><P>here end</P></FORM>", true},
};
INSTANTIATE_TEST_SUITE_P(Cases, RadioClickRun, testing::ValuesIn(kRadioClickCases),
                         [](const testing::TestParamInfo<RadioClickCase>& i) { return std::to_string(i.index); });

}  // namespace

namespace {

// The form tools follow the selection into and out of a FORM: the palette
// opens by itself only on a page the user edits, and it and the open field
// dialogs hide outside a form and come back inside one.
TEST_F(FormAuthorRun, FormToolsShowInsideAFormAndHideOutside) {
  PageWindow* pw = OpenPage("<P>before</P><FORM ACTION=\"/cgi\"><P>inside</P></FORM><P>after</P>");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  auto shown = [&](FormWin kind) {
    const XvtWindow w = FormWinOf(pw, kind);
    return w == NULL_WIN ? -1 : xvt_vobj_is_visible(w) ? 1 : 0;
  };
  const struct {
    const char* what;
    const char* caret;  // text the caret goes behind
    bool approved;      // the page is one the user edits (not only browses)
    bool openRadio;     // the Radio dialog is opened there
    int palette, radio;  // -1 not open, 0 hidden, 1 shown
  } kSteps[] = {
      {"outside a form", "before", false, false, -1, -1},
      {"into a form of a page only browsed", "inside", false, false, -1, -1},
      {"out again", "after", true, false, -1, -1},
      {"into the form of a page being edited", "inside", true, true, 1, 1},
      {"out of the form", "after", true, false, 0, 0},
      {"staying outside", "before", true, false, 0, 0},
      {"into the form again", "inside", true, false, 1, 1},
  };
  for (const auto& s : kSteps) {
    SCOPED_TRACE(s.what);
    if (s.approved) v->doc->flags |= kDocEditApproved;
    else v->doc->flags &= ~kDocEditApproved;
    CaretAfter(v, s.caret);
    PageWinUpdateMenus(pw);  // as after the click or key that moved it
    Tick(2);
    if (s.openRadio) FormWinOpen(pw, FormWin::kRadio);
    EXPECT_EQ(shown(FormWin::kPalette), s.palette);
    EXPECT_EQ(shown(FormWin::kRadio), s.radio);
  }
}

}  // namespace
