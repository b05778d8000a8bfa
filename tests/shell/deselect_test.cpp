// The deselect question: with exactly one element dialog open over the
// window, holding an element that was the selection when it last looked and
// still stands where it held it, a click in the page asks "Did you intend to
// deselect the link?"; No selects the element again. Two dialogs, a dialog
// holding nothing, a paragraph gone or a start that is no tag item ask
// nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "html/lhtml.h"
#include "html/para.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_wdef.h"
#include "shell/applet_dialog.h"
#include "shell/deselect.h"
#include "shell/element_dialogs.h"
#include "shell/form_dialogs.h"
#include "shell/menu_state.h"
#include "shell_harness.h"
#include "view/top_state.h"

namespace {

class Deselect : public ShellRun {
 protected:
  void OpenFirst() {
    Start({Fixture("first.html")});
    ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }));
    xvt_test_step();
    pw = Window();
    v = pw->view;
    // The paragraph with the links: its first tag item is the A start tag.
    for (vpara* vp = VparaFirstLeaf(v->vparaRoot); vp; vp = VparaNextLeaf(vp))
      if (vp->para->text && std::strchr(vp->para->text, kTagByte)) {
        para = vp->para;
        break;
      }
    ASSERT_TRUE(para);
    start = static_cast<long>(std::strchr(para->text, kTagByte) - para->text);
    end = start + 5;
  }
  // The Link dialog on the first link, that link selected through its
  // Select Only; start and end are the link's run.
  XvtWindow OpenLink() {
    const int32_t in = static_cast<int32_t>(start + html_item_len(para->text + start)) + 2;
    ViewSelectRange(v, para->id, in, para->id, in);
    CmdLink(pw);
    XvtWindow d = ElemDialogOf(pw, kLinkDialog);
    EXPECT_TRUE(d);
    if (!d) return d;
    xvt_test_ctl_click(xvt_win_get_ctl(d, 5));
    ViewPosition a, b;
    SelectionOrdered(v->selection, &a, &b);
    EXPECT_EQ(a.vp, b.vp);
    start = a.offset;
    end = b.offset;
    return d;
  }
  // A caret at the paragraph's start, set without the menus looking again:
  // the dialog still holds what it held before the click.
  void CaretAway() { ViewSelectRange(v, para->id, 0, para->id, 0); }
  PageWindow* pw = nullptr;
  View* v = nullptr;
  Para* para = nullptr;
  long start = 0, end = 0;
};

TEST_F(Deselect, OneDialogAsksAndNoSelectsTheElementAgain) {
  OpenFirst();
  ASSERT_TRUE(OpenLink());
  struct Case {
    int answer;  // 1 Yes, 2 No
    int result;
  } cases[] = {{1, 1}, {2, 0}};
  for (const Case& c : cases) {
    CaretAway();
    xvt_test_reset_boxes();
    xvt_test_push_answer(c.answer);
    EXPECT_EQ(ViewConfirmDeselect(v), c.result);
    ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
    EXPECT_EQ(xvt_test_boxes_seen()[0], "Deselect?: Did you intend to deselect the link?");
    EXPECT_EQ(SelectionIsCaret(v->selection), c.answer == 1);
  }
}

TEST_F(Deselect, NothingIsAskedWhereTheElementCannotBeTrusted) {
  OpenFirst();
  ASSERT_TRUE(OpenLink());
  // Each case spoils what the dialog holds for a moment, as an edit the
  // dialog has not seen yet would; put back after the case.
  const int32_t id = para->id;
  const long length = para->length;
  const char first = para->text[start];
  struct Case {
    const char* what;
    void (*spoil)(Para*, long start, long end);
    bool selected;  // the element is still the selection: nothing was deselected
  } cases[] = {
      {"no such paragraph", [](Para* p, long, long) { p->id = 99999; }, false},
      {"start is no tag item", [](Para* p, long s, long) { p->text[s] = 'x'; }, false},
      {"end past the paragraph", [](Para* p, long, long e) { p->length = e - 1; }, false},
      {"the element still selected", [](Para*, long, long) {}, true},
  };
  for (const Case& c : cases) {
    if (c.selected)
      ViewSelectRange(v, id, static_cast<int32_t>(start), id, static_cast<int32_t>(end));
    else
      CaretAway();
    c.spoil(para, start, end);
    xvt_test_reset_boxes();
    EXPECT_EQ(ViewConfirmDeselect(v), 1) << c.what;
    EXPECT_TRUE(xvt_test_boxes_seen().empty()) << c.what;
    para->id = id;
    para->length = length;
    para->text[start] = first;
  }
  // A second element dialog open too: nothing.
  CmdImage(pw);
  ASSERT_TRUE(ElemDialogOf(pw, kImageDialog));
  CaretAway();
  xvt_test_reset_boxes();
  EXPECT_EQ(ViewConfirmDeselect(v), 1);
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
  // A dialog that holds no element (opened on plain text): nothing either.
  for (XvtWindow d : {ElemDialogOf(pw, kImageDialog), ElemDialogOf(pw, kLinkDialog)}) xvt_vobj_destroy(d);
  xvt_test_step();
  CaretAway();
  CmdLink(pw);
  ASSERT_TRUE(ElemDialogOf(pw, kLinkDialog));
  PageWinUpdateMenus(pw);
  EXPECT_EQ(ViewConfirmDeselect(v), 1);
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
}

TEST_F(Deselect, AClickInThePageAsks) {
  OpenFirst();
  ASSERT_TRUE(OpenLink());
  xvt_test_reset_boxes();
  xvt_test_push_answer(2);
  // A click on plain text far below the links.
  xvt_test_click(pw->pane, XvtPoint{static_cast<short>(v->paneHeight - 20), 30});
  xvt_test_step();
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("Did you intend to deselect the link?"), std::string::npos);
  EXPECT_FALSE(SelectionIsCaret(v->selection));
}

// The real dialogs: each registers while open and answers for the element
// it shows, so a click on plain text asks about it; No puts the element
// back as the selection, Yes leaves the click's caret and asks no more.
class DeselectDialogs : public ShellRun {
 protected:
  void OpenPage() {
    const std::string page = userDir + "/deselect.html";
    std::string lines;
    for (int i = 0; i < 60; ++i) lines += "<P>Line</P>";
    std::ofstream(page, std::ios::binary)
        << "<HTML><HEAD><TITLE>D</TITLE></HEAD><BODY>"
        << "<P>Go to <A HREF=\"x.html\">the link</A> now.</P>"
        << "<P>A <IMG SRC=\"pic.gif\" ALT=pic WIDTH=20 HEIGHT=20> picture.</P>"
        << "<P>Run <APPLET CODE=Clock.class WIDTH=20 HEIGHT=20><PARAM NAME=p VALUE=1></APPLET> it</P>"
        << "<FORM ACTION=\"/cgi\"><P>Name <INPUT NAME=one VALUE=a> end</P>"
        << "<P>Pick <INPUT TYPE=radio NAME=r VALUE=1> one</P><P>Tick <INPUT TYPE=checkbox NAME=c VALUE=1> it</P>"
        << "<P>Send <INPUT TYPE=submit VALUE=Go> now</P><P>Clear <INPUT TYPE=reset VALUE=Back> all</P>"
        << "<P>Press <INPUT TYPE=image NAME=i SRC=\"b.gif\"> here</P>"
        << "<P>Write <TEXTAREA NAME=t ROWS=2 COLS=10>x</TEXTAREA> more</P>"
        << "<P>Choose <SELECT NAME=s><OPTION>a<OPTION>b</SELECT> one</P></FORM>" << lines << "</BODY></HTML>";
    Start({page});
    ASSERT_TRUE(TickUntil([&] { return Shows("D"); }));
    xvt_test_step();
    pw = Window();
    v = pw->view;
  }
  // The first tag item of the leaf paragraph holding `text`.
  vpara* Leaf(const char* text, int32_t* item) {
    for (vpara* vp = VparaFirstLeaf(v->vparaRoot); vp; vp = VparaNextLeaf(vp)) {
      if (!vp->para || !vp->para->text) continue;
      const std::string t(vp->para->text, static_cast<size_t>(vp->para->length));
      if (t.find(text) == std::string::npos) continue;
      *item = static_cast<int32_t>(t.find(static_cast<char>(kTagByte)));
      return vp;
    }
    ADD_FAILURE() << text;
    return nullptr;
  }
  // The dialog of a kind, opened on its element and that element selected
  // (the link through its dialog's Select Only).
  XvtWindow Open(const char* kind) {
    int32_t at = 0;
    if (std::strcmp(kind, "link") == 0) {
      vpara* vp = Leaf("the link", &at);
      const int32_t in = at + static_cast<int32_t>(html_item_len(vp->para->text + at)) + 2;
      ViewSelectRange(v, vp->para->id, in, vp->para->id, in);
      CmdLink(pw);
      XvtWindow d = ElemDialogOf(pw, kLinkDialog);
      if (d) xvt_test_ctl_click(xvt_win_get_ctl(d, 5));
      return d;
    }
    if (std::strcmp(kind, "image") == 0) {
      vpara* vp = Leaf("picture", &at);
      ViewSelectRange(v, vp->para->id, at, vp->para->id, at + static_cast<int32_t>(html_item_len(vp->para->text + at)));
      CmdImage(pw);
      return ElemDialogOf(pw, kImageDialog);
    }
    if (std::strcmp(kind, "applet") == 0) {
      // A range over the element: Element > Java Applet selects the applet itself.
      vpara* vp = Leaf("Run", &at);
      ViewSelectRange(v, vp->para->id, at - 1, vp->para->id, vp->para->length);
      MenuCommand(pw, 1115);
      PageWinUpdateMenus(pw);
      return AppletDialogOf(pw);
    }
    // A form field: selected from its first tag item to the end of its last.
    const struct {
      const char *kind, *text;
      FormWin win;
    } fields[] = {{"textfield", "Name", FormWin::kText},       {"radio button", "Pick", FormWin::kRadio},
                  {"checkbox", "Tick", FormWin::kCheckbox},    {"submit button", "Send", FormWin::kSubmit},
                  {"reset button", "Clear", FormWin::kReset},  {"image field", "Press", FormWin::kImage},
                  {"textarea", "Write", FormWin::kTextArea},   {"selection list", "Choose", FormWin::kSelect}};
    for (const auto& f : fields) {
      if (std::strcmp(kind, f.kind) != 0) continue;
      vpara* vp = Leaf(f.text, &at);
      const std::string t(vp->para->text, static_cast<size_t>(vp->para->length));
      const size_t last = t.rfind(static_cast<char>(kTagByte));
      ViewSelectRange(v, vp->para->id, at, vp->para->id,
                      static_cast<int32_t>(last + static_cast<size_t>(html_item_len(t.c_str() + last))));
      FormWinOpen(pw, f.win);
      PageWinUpdateMenus(pw);
      return FormWinOf(pw, f.win);
    }
    ADD_FAILURE() << kind;
    return NULL_WIN;
  }
  // A click on a plain line near the bottom of the pane.
  void ClickPlain() {
    // The open dialogs stand aside, clear of the point.
    for (XvtWindow d : v->topState->elementDialogs)
      if (d && xvt_vobj_is_valid(d)) {
        XvtRect r{};
        xvt_vobj_get_outer_rect(d, &r);
        const short width = static_cast<short>(r.right - r.left), height = static_cast<short>(r.bottom - r.top);
        const XvtRect aside{0, 400, height, static_cast<short>(400 + width)};
        xvt_vobj_move(d, &aside);
      }
    // Apart in time, so that no two clicks make a double click.
    xvt_test_clock_advance(1000);
    xvt_test_click(pw->pane, XvtPoint{static_cast<short>(v->paneHeight - 20), 30});
    xvt_test_step();
  }
  PageWindow* pw = nullptr;
  View* v = nullptr;
};

TEST_F(DeselectDialogs, AClickAwayFromTheDialogsElementAsks) {
  OpenPage();
  const char* kinds[] = {"link",         "image",        "textfield",   "radio button", "checkbox",
                         "submit button", "reset button", "image field", "textarea",     "selection list",
                         "applet"};
  for (const char* kind : kinds) {
    SCOPED_TRACE(kind);
    XvtWindow dialog = Open(kind);
    ASSERT_NE(dialog, NULL_WIN);
    ASSERT_FALSE(SelectionIsCaret(v->selection));
    const ViewSelection element = v->selection;
    // No: the element is the selection again.
    xvt_test_reset_boxes();
    xvt_test_push_answer(2);
    ClickPlain();
    ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
    EXPECT_EQ(xvt_test_boxes_seen()[0], std::string("Deselect?: Did you intend to deselect the ") + kind + "?");
    ASSERT_FALSE(SelectionIsCaret(v->selection));
    ViewPosition a, b, ea, eb;
    SelectionOrdered(v->selection, &a, &b);
    SelectionOrdered(element, &ea, &eb);
    EXPECT_TRUE(a.vp == ea.vp && a.offset == ea.offset && b.vp == eb.vp && b.offset == eb.offset);
    // Yes: the click's caret stays, and the next click asks nothing.
    xvt_test_push_answer(1);
    ClickPlain();
    EXPECT_EQ(xvt_test_boxes_seen().size(), 2u);
    EXPECT_TRUE(SelectionIsCaret(v->selection));
    ClickPlain();
    EXPECT_EQ(xvt_test_boxes_seen().size(), 2u);
    EXPECT_EQ(xvt_test_pending_answers(), 0u);
    xvt_vobj_destroy(dialog);
    xvt_test_step();
  }
}

TEST_F(DeselectDialogs, TwoDialogsOpenAskNothingUntilOneCloses) {
  OpenPage();
  XvtWindow image = Open("image");
  ASSERT_NE(image, NULL_WIN);
  ASSERT_NE(Open("link"), NULL_WIN);
  xvt_test_reset_boxes();
  ClickPlain();
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
  EXPECT_TRUE(SelectionIsCaret(v->selection));
  // The image dialog goes: the link dialog alone asks.
  xvt_vobj_destroy(image);
  Open("link");
  EXPECT_EQ(v->topState->elementDialogs[kDlgImage], NULL_WIN);
  xvt_test_push_answer(1);
  ClickPlain();
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_EQ(xvt_test_boxes_seen()[0], "Deselect?: Did you intend to deselect the link?");
}

}  // namespace
