// Where the keyboard focus of a page window is decides where the caret
// shows and what the keys and the Edit commands act on: the pane (the page)
// or a field of the bar.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "document/page.h"
#include "forms/forms.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_menu.h"
#include "shell/menu_state.h"
#include "shell_harness.h"
#include "view/caret.h"
#include "view/inline_object.h"
#include "view/selection_view.h"
#include "view/top_state.h"
#include "view/view.h"

namespace {

class FocusRun : public ShellRun {
 protected:
  // A page in the user folder (writable, so it may be edited without a
  // question), opened and shown.
  PageWindow* OpenPage(const std::string& body, const char* title = "Focus Page") {
    path = userDir + "/focus.html";
    std::ofstream(path) << "<HTML><HEAD><TITLE>" << title << "</TITLE></HEAD><BODY>" << body << "</BODY></HTML>\n";
    Start({path});
    if (!TickUntil([&] { return Shows(title); })) return nullptr;
    return Window();
  }
  // A click in the pane at a point of the page's text, then the idle pass.
  // The pane counts clicks near the last one as a double click whatever
  // came between, so each click goes to a point of its own.
  void ClickPane(PageWindow* pw) {
    static short x = 20;
    x = static_cast<short>(x >= 200 ? 20 : x + 12);
    xvt_test_click(pw->pane, XvtPoint{20, x});
    Tick(2);
  }
  std::string path;
};

const char* kText = "<P>Some words to click into, and more words after them.</P><P>A second paragraph.</P>";

TEST_F(FocusRun, AClickInThePaneGivesTheViewTheCaretAndItBlinks) {
  PageWindow* pw = OpenPage(kText);
  ASSERT_NE(pw, nullptr);
  ClickPane(pw);
  View* v = pw->view;
  ASSERT_EQ(caretView, v);
  TopWindowState* t = v->topState;
  ASSERT_TRUE(t->caretFlags & kCaretWanted);
  ASSERT_TRUE(t->caretFlags & kCaretFocus);
  // The idle pass blinks it: it goes off and on again within a second.
  bool sawOff = false, sawOn = false;
  for (int i = 0; i < 20; ++i) {
    Tick();
    if (t->caretFlags & kCaretDrawn) sawOn = true;
    else sawOff = true;
  }
  EXPECT_TRUE(sawOff && sawOn);
}

TEST_F(FocusRun, TheCaretBoxIsOnTheScreenExactlyWhenItIsDrawn) {
  PageWindow* pw = OpenPage(kText);
  ASSERT_NE(pw, nullptr);
  ClickPane(pw);
  View* v = pw->view;
  TopWindowState* t = v->topState;
  ASSERT_EQ(caretView, v);
  const int x = t->caretX, y = t->caretY - 2;
  auto pixelShown = [&] { return xvt_test_pixel(pw->pane, x, y); };
  // The pixel where the caret stands, with the caret off.
  for (int i = 0; i < 20 && (t->caretFlags & kCaretDrawn); ++i) Tick();
  ASSERT_FALSE(t->caretFlags & kCaretDrawn);
  const uint32_t under = pixelShown();
  for (int i = 0; i < 20 && !(t->caretFlags & kCaretDrawn); ++i) Tick();
  ASSERT_TRUE(t->caretFlags & kCaretDrawn);
  EXPECT_NE(pixelShown(), under);
  // A redraw of the pane (an update, a scroll there and back) keeps the box
  // as the state says: no ghost left behind, none lost.
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"a repaint of the whole pane", [&] { ViewRedrawAll(v); }},
      {"an update of the pane", [&] { xvt_dwin_invalidate_rect(pw->pane, nullptr); xvt_dwin_update(pw->pane); }},
      {"a scroll down and back", [&] { xvt_test_scroll(pw->pane, VSCROLL, XvtTestScroll::LineDown);
                                         xvt_test_step();
                                         xvt_test_scroll(pw->pane, VSCROLL, XvtTestScroll::LineUp);
                                         xvt_test_step(); }},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 20 && !(t->caretFlags & kCaretDrawn); ++i) Tick();
    c.act();
    xvt_test_step();
    const bool drawn = t->caretFlags & kCaretDrawn;
    EXPECT_EQ(pixelShown() != under, drawn) << c.what;
    // And a blink later the pixel follows the state again.
    Tick(7);
    EXPECT_EQ(pixelShown() != under, static_cast<bool>(t->caretFlags & kCaretDrawn)) << c.what << ", a blink later";
  }
}

TEST_F(FocusRun, AFieldOfTheBarTakesTheCaretAwayAndThePaneGivesItBack) {
  PageWindow* pw = OpenPage(kText);
  ASSERT_NE(pw, nullptr);
  ClickPane(pw);
  View* v = pw->view;
  ASSERT_EQ(caretView, v);
  for (short id : {kBarTitleField, kBarLocationList}) {
    xvt_scr_set_focus_vobj(xvt_win_get_ctl(pw->bar, id));
    Tick(2);
    EXPECT_EQ(caretView, nullptr) << "field " << id;
    EXPECT_FALSE(v->topState->caretFlags & kCaretDrawn) << "field " << id;
    ClickPane(pw);
    EXPECT_EQ(caretView, v) << "field " << id;
  }
}

// The bar field that takes the keys shows white, the other one grey, as
// the focus moves between the fields and the page.
TEST_F(FocusRun, TheFocusedBarFieldIsWhiteTheOtherGrey) {
  PageWindow* pw = OpenPage(kText);
  ASSERT_NE(pw, nullptr);
  XvtWindow loc = xvt_win_get_ctl(pw->bar, kBarLocationList);
  XvtWindow title = xvt_win_get_ctl(pw->bar, kBarTitleField);
  auto shown = [](XvtWindow field) { return xvt_test_ctl_shown_background(field); };
  constexpr uint32_t kWhite = 0xFFFFFF, kGrey = 0xC0C0C0;
  ClickPane(pw);
  struct Case {
    const char* where;
    XvtWindow focus;
    uint32_t loc, title;
  } cases[] = {
      {"the page", pw->pane, kGrey, kGrey},
      {"the Title field", title, kGrey, kWhite},
      {"the location list", loc, kWhite, kGrey},
      {"the Title field again", title, kGrey, kWhite},
      {"the page again", pw->pane, kGrey, kGrey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    xvt_scr_set_focus_vobj(c.focus);
    Tick(2);
    EXPECT_EQ(shown(loc), c.loc);
    EXPECT_EQ(shown(title), c.title);
  }
}

}  // namespace

namespace {

std::string FieldText(XvtWindow field) {
  char buf[1024] = {};
  xvt_vobj_get_title(field, buf, sizeof buf);
  return buf;
}

// The Edit keys and commands act on the bar field that holds the focus; the
// page stays as it was.
TEST_F(FocusRun, EditKeysInABarFieldActOnTheFieldNotThePage) {
  PageWindow* pw = OpenPage(kText);
  ASSERT_NE(pw, nullptr);
  ClickPane(pw);
  const std::string page = PageHtml(pw->view);
  for (short id : {kBarLocationList, kBarTitleField}) {
    SCOPED_TRACE(id == kBarTitleField ? "Title field" : "location list");
    XvtWindow field = xvt_win_get_ctl(pw->bar, id);
    const std::string was = FieldText(field);
    ASSERT_FALSE(was.empty());
    xvt_test_clipboard_set_system("text/plain", "pasted\nwords");
    xvt_scr_set_focus_vobj(field);
    Tick(2);
    // Select All and Paste: the field's whole text is replaced, the line
    // break of the clipboard's text becomes a blank.
    xvt_test_char(field, 'a', XVT_TEST_CONTROL);
    xvt_test_char(field, 'v', XVT_TEST_CONTROL);
    Tick();
    EXPECT_EQ(FieldText(field), "pasted words");
    EXPECT_EQ(PageHtml(pw->view), page);
    // Undo takes the field's paste back.
    xvt_test_char(field, 'z', XVT_TEST_CONTROL);
    EXPECT_EQ(FieldText(field), was);
    // Copy and Cut take the field's selection.
    xvt_test_char(field, 'a', XVT_TEST_CONTROL);
    xvt_test_char(field, 'c', XVT_TEST_CONTROL);
    EXPECT_EQ(xvt_test_clipboard_text_utf8(), was);
    xvt_test_clipboard_set_system("text/plain", "other");
    xvt_test_char(field, 'x', XVT_TEST_CONTROL);
    EXPECT_EQ(xvt_test_clipboard_text_utf8(), was);
    EXPECT_EQ(FieldText(field), "");
    // The Edit menu's Paste goes to the field too, at its caret.
    MenuCommand(pw, 32029);
    EXPECT_EQ(FieldText(field), was);
    EXPECT_EQ(PageHtml(pw->view), page);
    if (id == kBarTitleField) {
      EXPECT_STREQ(pw->view->doc->title, "Focus Page");
    }
    // Back in the pane, the keys act on the page again.
    ClickPane(pw);
    xvt_test_char(pw->pane, 'a', XVT_TEST_CONTROL);
    xvt_test_clipboard_set_system("text/plain", "page text");
    xvt_test_char(pw->pane, 'v', XVT_TEST_CONTROL);
    Tick();
    EXPECT_NE(PageHtml(pw->view).find("page text"), std::string::npos);
    EXPECT_EQ(FieldText(field), was);
    MenuCommand(pw, 32026);  // the page's Undo
    Tick();
    EXPECT_EQ(PageHtml(pw->view), page);
  }
}

}  // namespace

namespace {

// A title typed in the Title field becomes the page's title: the window
// shows it, a save writes it, and Undo takes it back.
TEST_F(FocusRun, ATitleTypedInTheTitleFieldReachesThePage) {
  struct Case {
    const char* how;
    std::function<void(PageWindow*, XvtWindow)> commit;
  };
  const Case cases[] = {
      {"Enter", [](PageWindow*, XvtWindow f) { xvt_test_key(f, XvtTestKey::Enter); }},
      {"Tab", [](PageWindow*, XvtWindow f) { xvt_test_key(f, XvtTestKey::Tab); }},
      {"a click in the pane", [this](PageWindow* pw, XvtWindow) { ClickPane(pw); }},
  };
  PageWindow* pw = OpenPage(kText);
  ASSERT_NE(pw, nullptr);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    XvtWindow field = xvt_win_get_ctl(pw->bar, kBarTitleField);
    const std::string title = "Typed Title " + std::to_string(++n);
    xvt_scr_set_focus_vobj(field);
    Tick(2);
    xvt_test_char(field, 'a', XVT_TEST_CONTROL);  // the field's whole text
    xvt_test_type(field, title.c_str());
    // Typing alone changes nothing yet but the page's state.
    EXPECT_STREQ(pw->view->doc->title, n == 1 ? "Focus Page" : ("Typed Title " + std::to_string(n - 1)).c_str());
    EXPECT_TRUE(pw->view->doc->flags & kDocPendingModified);
    c.commit(pw, field);
    Tick(2);
    ASSERT_NE(pw->view->doc->title, nullptr);
    EXPECT_EQ(std::string(pw->view->doc->title), title);
    EXPECT_EQ(xvt_test_shown_title(pw->win), title);
    EXPECT_TRUE(pw->view->doc->flags & kDocModified);
    EXPECT_NE(PageHtml(pw->view).find("<TITLE>" + title + "</TITLE>"), std::string::npos) << PageHtml(pw->view);
    // The keys go to the page again: the pane has the focus and the caret.
    EXPECT_EQ(xvt_scr_get_focus_vobj(), pw->pane);
  }
  // Undo (in the page) takes the title back to what the page had, and the
  // window and the field show it again.
  MenuCommand(pw, 32026);
  Tick();
  EXPECT_STREQ(pw->view->doc->title, "Focus Page");
  EXPECT_EQ(xvt_test_shown_title(pw->win), "Focus Page");
  EXPECT_EQ(FieldText(xvt_win_get_ctl(pw->bar, kBarTitleField)), "Focus Page");
}

TEST_F(FocusRun, TheSameTitleTypedAgainChangesNothing) {
  PageWindow* pw = OpenPage(kText);
  ASSERT_NE(pw, nullptr);
  XvtWindow field = xvt_win_get_ctl(pw->bar, kBarTitleField);
  xvt_scr_set_focus_vobj(field);
  Tick(2);
  xvt_test_char(field, 'a', XVT_TEST_CONTROL);
  xvt_test_type(field, "Focus Page");
  xvt_test_key(field, XvtTestKey::Enter);
  Tick(2);
  EXPECT_STREQ(pw->view->doc->title, "Focus Page");
  EXPECT_FALSE(pw->view->doc->flags & (kDocModified | kDocPendingModified));
  EXPECT_EQ(pw->view->doc->undoList, nullptr);
}

}  // namespace

namespace {

// Typing moves the caret along and it goes on blinking after the text.
TEST_F(FocusRun, TheCaretBlinksOnAfterTyping) {
  PageWindow* pw = OpenPage(kText);
  ASSERT_NE(pw, nullptr);
  ClickPane(pw);
  View* v = pw->view;
  TopWindowState* t = v->topState;
  const int x = t->caretX;
  for (int pauses : {0, 1, 3}) {
    SCOPED_TRACE(pauses);
    for (char c : std::string("QQ")) {
      xvt_test_char(pw->pane, static_cast<unsigned char>(c));
      Tick(pauses);
    }
    Tick(3);
    EXPECT_EQ(caretView, v);
    EXPECT_TRUE(t->caretFlags & kCaretWanted);
    bool on = false, off = false;
    for (int i = 0; i < 20; ++i) {
      Tick();
      (t->caretFlags & kCaretDrawn ? on : off) = true;
    }
    EXPECT_TRUE(on && off);
    EXPECT_GT(t->caretX, x);
  }
}

}  // namespace

namespace {
class ClickTimer : public FocusRun {};
}  // namespace

// Two clicks on one point count as a double click (the word is selected)
// only while the click timer runs: a second click a second later places
// the caret again.
TEST_F(ClickTimer, ASecondClickOnThePointCountsOnlyWithinTheClickTimer) {
  PageWindow* pw = OpenPage(kText);
  ASSERT_NE(pw, nullptr);
  const XvtPoint word{40, 30};
  struct Case {
    uint32_t gapMs;
    bool range;
  } cases[] = {{100, true}, {1000, false}, {299, true}, {301, false}};
  for (const Case& c : cases) {
    // A click elsewhere first, long enough ago to start a new count.
    xvt_test_click(pw->pane, XvtPoint{60, 200});
    xvt_test_clock_advance(1000);
    xvt_test_click(pw->pane, word);
    Tick();
    ASSERT_TRUE(SelectionIsCaret(pw->view->selection)) << c.gapMs;
    xvt_test_clock_advance(c.gapMs);
    xvt_test_click(pw->pane, word);
    Tick();
    EXPECT_EQ(!SelectionIsCaret(pw->view->selection), c.range) << c.gapMs << " ms after the first click";
    xvt_test_clock_advance(1000);
  }
}

namespace {
// Shift+Tab in the page gives the keys to the location list (plain Tab
// types a tab into the page; Ctrl+Tab moves between the page windows).
TEST_F(FocusRun, ShiftTabGoesToTheLocationList) {
  PageWindow* pw = OpenPage(kText);
  ASSERT_NE(pw, nullptr);
  XvtWindow loc = xvt_win_get_ctl(pw->bar, kBarLocationList);
  const struct {
    const char* how;
    void (*press)(XvtWindow pane);
  } kCases[] = {
      {"shift+tab", [](XvtWindow pane) { xvt_test_key(pane, XvtTestKey::Backtab); }},
      {"shift with tab", [](XvtWindow pane) { xvt_test_key(pane, XvtTestKey::Tab, XVT_TEST_SHIFT); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.how);
    xvt_scr_set_focus_vobj(pw->pane);
    Tick(2);
    const int beeps = xvt_test_beep_count();
    c.press(pw->pane);
    Tick(2);
    EXPECT_EQ(xvt_scr_get_focus_vobj(), loc);
    EXPECT_EQ(xvt_test_beep_count(), beeps);
  }
}
}  // namespace

namespace {

// The form field a control of the pane is, by its kind.
XvtWindow FormControlOfKind(PageWindow* pw, InlineObjectKind kind) {
  XvtWindow ctls[32];
  const int n = xvt_win_get_ctls(pw->pane, ctls, 32);
  for (int i = 0; i < n; ++i)
    if (InlineObject* o = FormObjectOfControl(pw->view, ctls[i], nullptr); o && o->kind == kind) return ctls[i];
  return NULL_WIN;
}

// While a text field of a form holds the focus, the Edit items are the
// field's: on a page that may not be edited Paste and Undo still work in
// the field, a password field gives nothing to copy or cut; a check box
// and the pane give the page's items back.
TEST_F(FocusRun, EditItemsFollowAFocusedFormField) {
  // The click that gives the page the focus lands above the form.
  PageWindow* pw = OpenPage(
      "<P>Some words above the form to click into, and more words after them.</P><FORM ACTION=\"http://127.0.0.1:9/x\"><P>Name <INPUT NAME=a> Secret <INPUT TYPE=password NAME=b>"
      " <INPUT TYPE=checkbox NAME=c> <TEXTAREA NAME=d ROWS=2 COLS=10>x</TEXTAREA></P></FORM>");
  ASSERT_NE(pw, nullptr);
  ClickPane(pw);
  pw->view->doc->flags |= kDocNotEditable;
  PageWinUpdateMenus(pw);
  enum { U, Cu, Co, Pa, Cl, SA, kItems };
  const long items[kItems] = {32026, 32027, 32028, 32029, 1093, 1094};
  struct Case {
    const char* where;
    InlineObjectKind kind;  // kObjAnyKind: the pane
    int on[kItems];         // Undo, Cut, Copy, Paste, Clear, Select All; -1 as the page's selection has it
  } cases[] = {
      {"the page", kObjAnyKind, {0, 0, -1, 0, 0, 1}},
      {"a text field", kObjText, {1, 1, 1, 1, 1, 1}},
      {"a password field", kObjPassword, {1, 0, 0, 1, 1, 1}},
      {"a check box", kObjCheckbox, {0, 0, -1, 0, 0, 1}},
      {"a text area", kObjTextArea, {1, 1, 1, 1, 1, 1}},
      {"the page again", kObjAnyKind, {0, 0, -1, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const XvtWindow target = c.kind == kObjAnyKind ? pw->pane : FormControlOfKind(pw, c.kind);
    ASSERT_NE(target, NULL_WIN);
    // A click gives the check box the focus (as it does its tick).
    if (c.kind == kObjCheckbox) ASSERT_TRUE(xvt_test_ctl_click(target));
    xvt_scr_set_focus_vobj(target);
    Tick(2);
    for (int i = 0; i < kItems; ++i)
      if (c.on[i] >= 0) EXPECT_EQ(xvt_menu_is_item_enabled(pw->win, items[i]), c.on[i] == 1) << items[i];
  }
  // The Edit menu's Paste reaches the field, and the page stays as it was.
  const std::string page = PageHtml(pw->view);
  const XvtWindow field = FormControlOfKind(pw, kObjText);
  xvt_scr_set_focus_vobj(field);
  Tick(2);
  xvt_test_clipboard_set_system("text/plain", "pasted");
  MenuCommand(pw, 32029);
  EXPECT_EQ(FieldText(field), "pasted");
  EXPECT_EQ(PageHtml(pw->view), page);
}

}  // namespace
