// The Spell Check dialog through the program's own start-up and the real
// dictionary: Tools > Spell Check offers the first misspelt word with its
// suggestions, a picked suggestion replaces it (undone by one Undo), Skip
// goes on and the end says so, Learn reaches the learned list's file and
// holds when the lists are read afresh, typing in the page ends the running
// check, the dialog goes with its window, and the Spell Options dialog
// writes the list's edit page and opens it.
#include <fstream>
#include <string>

#include "platform/testing/xvt_test.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_ctl.h"
#include "shell/dlg_controls.h"
#include "shell/menu_state.h"
#include "shell/prefs.h"
#include "shell/spell_dialog.h"
#include "shell_harness.h"
#include "tools/spell.h"
#include "tools/spell_check.h"

namespace {

class SpellRun : public ShellRun {
 protected:
  void SetUp() override {
    ShellRun::SetUp();
    SpellStateGet() = SpellState{};  // the lists are read as at a fresh start
  }
  void TearDown() override {
    ShellRun::TearDown();
    SpellStateGet() = SpellState{};
  }
  PageWindow* OpenPage(const std::string& html, const char* title) {
    const std::string page = userDir + "/page.html";
    std::ofstream(page, std::ios::binary) << html;
    Start({page});
    EXPECT_TRUE(TickUntil([&] { return Shows(title); }));
    return Window();
  }
  static XvtWindow Ctl(XvtWindow dlg, short id) { return xvt_win_get_ctl(dlg, id); }
  static std::string Title(XvtWindow w) {
    char buf[256] = {};
    xvt_vobj_get_title(w, buf, sizeof buf);
    return buf;
  }
  static std::string Selected(View* v) {
    if (SelectionIsCaret(v->selection)) return "";
    ViewPosition a, b;
    SelectionOrdered(v->selection, &a, &b);
    return std::string(a.vp->para->text + a.offset, static_cast<size_t>(b.offset - a.offset));
  }
  static std::vector<std::string> ListItems(XvtWindow list) {
    std::vector<std::string> out;
    for (int i = 0; i < xvt_list_count_all(list); ++i) {
      char buf[128] = {};
      xvt_list_get_elt(list, i, buf, sizeof buf);
      out.push_back(buf);
    }
    return out;
  }
  static void CaretAtStart(View* v) {
    vpara* vp = VparaFirstLeaf(v->vparaRoot);
    ViewSelectRange(v, vp->para->id, 0, vp->para->id, 0);
  }
};

constexpr const char* kPage =
    "<HTML><HEAD><TITLE>Fox page</TITLE></HEAD><BODY><P>The quick brown fxo jumps over the lazy dog.</P>"
    "<P>Brelvo was here.</P></BODY></HTML>";

TEST_F(SpellRun, SpellCheckOffersTheFirstMisspeltWordAndReplacesItAsOneUndoStep) {
  PageWindow* pw = OpenPage(kPage, "Fox page");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  CaretAtStart(v);
  MenuCommand(pw, 1228);
  XvtWindow dlg = SpellDialogOf(pw);
  ASSERT_NE(dlg, NULL_WIN);
  EXPECT_EQ(Title(dlg), "Spell Check");
  EXPECT_EQ(Title(Ctl(dlg, 3)), "fxo");
  EXPECT_EQ(Selected(v), "fxo");
  const std::vector<std::string> guesses = ListItems(Ctl(dlg, 4));
  ASSERT_FALSE(guesses.empty());
  EXPECT_EQ(guesses.front().substr(0, 1), "f");  // those beginning like the word come first
  EXPECT_NE(std::find(guesses.begin(), guesses.end(), "fox"), guesses.end());
  EXPECT_FALSE(xvt_vobj_is_enabled(Ctl(dlg, 1)));  // Replace waits for a choice
  EXPECT_EQ(Title(Ctl(dlg, 7)), "S&kip");
  // The menu refresh after the command left the check running.
  PageWinUpdateMenus(pw);
  EXPECT_EQ(Title(Ctl(dlg, 3)), "fxo");
  const std::string before = PageHtml(v);
  const int row = static_cast<int>(std::find(guesses.begin(), guesses.end(), "fox") - guesses.begin());
  ASSERT_TRUE(xvt_test_ctl_click_row(Ctl(dlg, 4), row));
  xvt_test_step();
  EXPECT_EQ(Title(Ctl(dlg, 3)), "fox");
  EXPECT_TRUE(xvt_vobj_is_enabled(Ctl(dlg, 1)));
  xvt_test_ctl_click(Ctl(dlg, 1));
  xvt_test_step();
  EXPECT_NE(PageHtml(v).find("brown fox jumps"), std::string::npos);
  // On to the next unknown word, in the second paragraph.
  EXPECT_EQ(Title(Ctl(dlg, 3)), "Brelvo");
  EXPECT_EQ(Selected(v), "Brelvo");
  // Skip: nothing more; the end is told and the button offers a new check.
  xvt_test_push_answer(1);
  xvt_test_ctl_click(Ctl(dlg, 7));
  xvt_test_step();
  ASSERT_FALSE(xvt_test_boxes_seen().empty());
  EXPECT_NE(xvt_test_boxes_seen().back().find("No more misspelled words found"), std::string::npos);
  EXPECT_EQ(Title(Ctl(dlg, 7)), "Check");
  EXPECT_EQ(Title(Ctl(dlg, 3)), "");
  MenuCommand(pw, 32026);  // Undo
  EXPECT_EQ(PageHtml(v), before);
  // Closing the page window takes the dialog with it.
  MenuCommand(pw, 1071);
  Tick();
  EXPECT_FALSE(xvt_vobj_is_valid(dlg));
}

TEST_F(SpellRun, LearnedWordsReachTheirFileAndHoldWhenTheListsAreReadAgain) {
  PageWindow* pw = OpenPage(kPage, "Fox page");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  vpara* second = VparaNextLeaf(VparaFirstLeaf(v->vparaRoot));
  ASSERT_NE(second, nullptr);
  ViewSelectRange(v, second->para->id, 0, second->para->id, 0);
  MenuCommand(pw, 1228);
  XvtWindow dlg = SpellDialogOf(pw);
  ASSERT_NE(dlg, NULL_WIN);
  ASSERT_EQ(Title(Ctl(dlg, 3)), "Brelvo");
  xvt_test_ctl_click(Ctl(dlg, 6));  // Learn; then round to "fxo"
  xvt_test_step();
  EXPECT_EQ(Title(Ctl(dlg, 3)), "fxo");
  xvt_test_ctl_click(Ctl(dlg, 2));  // Done
  xvt_test_step();
  EXPECT_FALSE(xvt_vobj_is_valid(dlg));
  EXPECT_NE(FileBytes(userDir + "/Learned.hsh").find("brelvo\r\n"), std::string::npos);
  // As at the next start: the lists come from their files again.
  SpellStateGet() = SpellState{};
  CaretAtStart(v);
  MenuCommand(pw, 1228);
  dlg = SpellDialogOf(pw);
  ASSERT_NE(dlg, NULL_WIN);
  EXPECT_EQ(Title(Ctl(dlg, 3)), "fxo");
  xvt_test_push_answer(1);
  xvt_test_ctl_click(Ctl(dlg, 7));
  xvt_test_step();
  EXPECT_EQ(Title(Ctl(dlg, 7)), "Check");  // "Brelvo" was not offered
}

TEST_F(SpellRun, TypingInThePageEndsTheRunningCheck) {
  PageWindow* pw = OpenPage(kPage, "Fox page");
  ASSERT_NE(pw, nullptr);
  CaretAtStart(pw->view);
  MenuCommand(pw, 1228);
  XvtWindow dlg = SpellDialogOf(pw);
  ASSERT_NE(dlg, NULL_WIN);
  ASSERT_EQ(Title(Ctl(dlg, 3)), "fxo");
  TypeAtStart(pw, "A");
  xvt_test_step();
  PageWinUpdateMenus(pw);
  EXPECT_EQ(Title(Ctl(dlg, 7)), "Check");
  EXPECT_EQ(Title(Ctl(dlg, 3)), "");
  EXPECT_EQ(xvt_list_count_all(Ctl(dlg, 4)), 0);
  EXPECT_TRUE(SpellStateOf(pw)->flags & kSpellEnded);
}

TEST_F(SpellRun, SpellOptionsWritesTheListsEditPageAndOpensIt) {
  PageWindow* pw = OpenPage(kPage, "Fox page");
  ASSERT_NE(pw, nullptr);
  CaretAtStart(pw->view);
  MenuCommand(pw, 1228);
  XvtWindow dlg = SpellDialogOf(pw);
  ASSERT_NE(dlg, NULL_WIN);
  xvt_test_ctl_click(Ctl(dlg, 6));  // Learn "fxo"
  xvt_test_step();
  xvt_test_ctl_click(Ctl(dlg, 9));
  xvt_test_step();
  XvtWindow opt = SpellOptionsDialog();
  ASSERT_NE(opt, NULL_WIN);
  EXPECT_EQ(Title(opt), "Spell Options");
  xvt_test_ctl_click(Ctl(dlg, 9));  // a second time raises the same one
  EXPECT_EQ(SpellOptionsDialog(), opt);
  xvt_test_ctl_click(Ctl(opt, 4));  // Edit... of the personal dictionary
  xvt_test_step();
  const std::string page = FileBytes(userDir + "/Learned.hsh");
  EXPECT_EQ(page.substr(0, 17), "<HTML><BODY><PRE>");
  EXPECT_NE(page.find("fxo\r\n"), std::string::npos);
  EXPECT_TRUE(TickUntil([&] { return PageWindows().size() == 2 && PageWindows()[1]->view &&
                                     PageWindows()[1]->view->doc && !PageWindows()[1]->view->needsFormat &&
                                     !(PageWindows()[1]->view->doc->flags & kDocLoading); }));
  // The user edits the word's line in the page and saves it: the list is
  // read again from the saved file.
  PageWindow* listWin = PageWindows()[1];
  View* lv = listWin->view;
  bool placed = false;
  for (vpara* vp = VparaFirstLeaf(lv->vparaRoot); vp && !placed; vp = VparaNextLeaf(vp)) {
    const std::string text(vp->para->text ? vp->para->text : "", vp->para->length);
    if (text != "fxo") continue;  // each line of the list is a line of its own
    ViewSelectRange(lv, vp->para->id, 0, vp->para->id, 0);
    placed = true;
  }
  ASSERT_TRUE(placed);
  xvt_test_type(listWin->pane, "qw");
  xvt_test_step();
  EXPECT_TRUE(SpellWordKnown("fxo"));
  EXPECT_FALSE(SpellWordKnown("qwfxo"));
  MenuCommand(listWin, 1073);  // Save
  EXPECT_TRUE(TickUntil([&] { return SpellWordKnown("qwfxo"); }, 200));
  EXPECT_FALSE(SpellWordKnown("fxo"));
  // Extra letters reach the preferences when the field loses the focus.
  ASSERT_TRUE(xvt_test_ctl_type(Ctl(opt, 7), "\xE9"));
  xvt_test_ctl_click(Ctl(opt, 1));
  xvt_test_step();
  EXPECT_FALSE(xvt_vobj_is_valid(opt));
  EXPECT_EQ(PrefsGet().extraLetters, "\xE9");
  EXPECT_EQ(SpellStateGet().extraLetters, "\xE9");
}

TEST_F(SpellRun, GuessForTypedTextAndAlwaysReplaceRemembersThePair) {
  PageWindow* pw = OpenPage(
      "<HTML><HEAD><TITLE>Twice</TITLE></HEAD><BODY><P>We recieve mail.</P><P>They recieve it.</P></BODY></HTML>",
      "Twice");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  CaretAtStart(v);
  MenuCommand(pw, 1228);
  XvtWindow dlg = SpellDialogOf(pw);
  ASSERT_NE(dlg, NULL_WIN);
  ASSERT_EQ(Title(Ctl(dlg, 3)), "recieve");
  EXPECT_FALSE(xvt_vobj_is_enabled(Ctl(dlg, 5)));  // Guess waits for an edit
  // Typed text: Replace and Guess come on; Guess offers words for it.
  CtlSetText(dlg, 3, "");
  ASSERT_TRUE(xvt_test_ctl_type(Ctl(dlg, 3), "recieve"));
  xvt_test_step();
  EXPECT_TRUE(xvt_vobj_is_enabled(Ctl(dlg, 1)));
  EXPECT_TRUE(xvt_vobj_is_enabled(Ctl(dlg, 5)));
  xvt_test_ctl_click(Ctl(dlg, 5));
  xvt_test_step();
  const std::vector<std::string> guesses = ListItems(Ctl(dlg, 4));
  EXPECT_NE(std::find(guesses.begin(), guesses.end(), "receive"), guesses.end());
  EXPECT_TRUE(xvt_vobj_is_enabled(Ctl(dlg, 1)));  // Guess keeps Replace as it was
  // Always Replace: the preference follows the box, and the pair replaces
  // the second one without asking.
  EXPECT_EQ(PrefsGet().spellReplaces, 0);
  xvt_test_ctl_click(Ctl(dlg, 8));
  EXPECT_EQ(PrefsGet().spellReplaces, 1);
  CtlSetText(dlg, 3, "receive");
  xvt_test_step();
  xvt_test_push_answer(1);  // the end of the check is told
  xvt_test_ctl_click(Ctl(dlg, 1));
  xvt_test_step();
  EXPECT_NE(PageHtml(v).find("We receive mail"), std::string::npos);
  EXPECT_NE(PageHtml(v).find("They receive it"), std::string::npos);
  EXPECT_EQ(Title(Ctl(dlg, 7)), "Check");
  EXPECT_STREQ(SpellReplacementFor("recieve"), "receive");
  xvt_test_ctl_click(Ctl(dlg, 2));  // Done: the pair reaches its file
  xvt_test_step();
  EXPECT_NE(FileBytes(userDir + "/Replaces.rpl").find("recieve receive\r\n"), std::string::npos);
}

TEST_F(SpellRun, TheOfferedWordIsMovedOutFromUnderTheDialog) {
  std::string html = "<HTML><HEAD><TITLE>Long page</TITLE></HEAD><BODY>";
  for (int i = 0; i < 60; ++i) {
    if (i == 20) html += "<P>the zqxv cat</P>";
    else if (i == 24) html += "<P>the qzxv cat</P>";
    else html += "<P>the cat sat on the mat</P>";
  }
  html += "</BODY></HTML>";
  PageWindow* pw = OpenPage(html, "Long page");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  CaretAtStart(v);
  MenuCommand(pw, 1228);
  XvtWindow dlg = SpellDialogOf(pw);
  ASSERT_NE(dlg, NULL_WIN);
  ASSERT_EQ(Title(Ctl(dlg, 3)), "zqxv");
  // Where the next word stands in the pane now, and the dialog put over it.
  vpara* vp = VparaFirstLeaf(v->vparaRoot);
  for (int i = 0; i < 24; ++i) vp = VparaNextLeaf(vp);
  ViewPosition next;
  next.vp = vp;
  next.offset = 4;
  next.flags = kPosText;
  ViewCompletePosition(v, &next);
  const int wordTop = next.y - v->scrollY, wordLeft = next.x - v->scrollX;
  ASSERT_GT(wordTop, 0);
  ASSERT_LT(wordTop + 20, v->paneHeight);  // on the screen already
  XvtRect r{};
  xvt_vobj_get_client_rect(dlg, &r);
  XvtPoint at[1] = {{static_cast<short>(wordTop - 40), static_cast<short>(std::max(0, wordLeft - 40))}};
  xvt_vobj_translate_points(pw->pane, xvt_app_get_screen_win(), at, 1);
  const XvtRect moved{at[0].v, at[0].h, static_cast<short>(at[0].v + r.bottom), static_cast<short>(at[0].h + r.right)};
  xvt_vobj_move(dlg, &moved);
  xvt_test_step();
  xvt_test_ctl_click(Ctl(dlg, 7));  // Skip: on to "qzxv"
  xvt_test_step();
  ASSERT_EQ(Title(Ctl(dlg, 3)), "qzxv");
  ASSERT_EQ(Selected(v), "qzxv");
  ViewPosition a, b;
  SelectionOrdered(v->selection, &a, &b);
  ViewCompletePosition(v, &a);
  ViewCompletePosition(v, &b);
  XvtPoint d[2] = {{0, 0}, {r.bottom, r.right}};
  xvt_vobj_translate_points(dlg, pw->pane, d, 2);
  const int top = a.y - v->scrollY, bottom = top + a.lineAscent + a.lineDescent;
  const int left = a.x - v->scrollX, right = b.x - v->scrollX;
  EXPECT_GE(top, 0);
  EXPECT_LE(bottom, v->paneHeight);
  const bool under = left < d[1].h && d[0].h < right && top < d[1].v && d[0].v < bottom;
  EXPECT_FALSE(under) << "word " << top << "-" << bottom << ", dialog " << d[0].v << "-" << d[1].v;
}

}  // namespace
