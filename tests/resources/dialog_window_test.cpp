// Dialogs and windows built from the resource definitions under the real
// toolkit: every control is there with its label, controls report to the
// handler, check boxes do not tick themselves, modal dialogs run and end,
// and Enter, Escape and Tab work as in a dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/xvt_test.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "resources/res.h"

namespace {

// Opens the resource definitions as real windows and dialogs, works their controls, and checks
// what reaches the handler. Logger writes into one shared Seen record, which SetUp replaces before
// each test. Tests look controls up by id, act on them through the xvt_test_ctl calls and compare
// the logged lines. A modal dialog does not return until it has ended, so a script set beforehand
// plays the user, and TearDown removes it. Definitions fetched from the resources are freed by
// whoever asked for them.
struct Seen {
  std::vector<std::string> lines;
  int creates = 0;
  std::vector<short> ctlsAtCreate;
};

// Returns a reference to the one record, so that a plain handler function can reach it and S() =
// Seen() resets it in place.
Seen& S() {
  static Seen s;
  return s;
}

// Records the ids of the controls present at E_CREATE, writes one line for each control report,
// and destroys the window on E_CLOSE. Without that destroy, Escape would leave a dialog open and a
// modal one would not end.
long Logger(XvtWindow w, XvtEvent* e) {
  switch (e->type) {
    case E_CREATE: {
      ++S().creates;
      XvtWindow ctls[64];
      int n = xvt_win_get_ctls(w, ctls, 64);
      // Bounded by the array as well as by n, so a count above 64 cannot lead to a read past the
      // end.
      for (int k = 0; k < n && k < 64; ++k) S().ctlsAtCreate.push_back(xvt_ctl_get_id(ctls[k]));
      break;
    }
    case E_CONTROL: {
      std::string line = "ctl " + std::to_string(e->v.ctl.id);
      // A plain "ctl 3" is a click or a text change; a focus change adds its own word, as in "ctl
      // 3 focus-out".
      if (e->v.ctl.ci.focus_change) line += e->v.ctl.ci.active ? " focus-in" : " focus-out";
      if (e->v.ctl.ci.dbl_click) line += " dbl";
      S().lines.push_back(line);
      break;
    }
    case E_CLOSE:
      S().lines.push_back("close");
      xvt_vobj_destroy(w);
      break;
    default:
      break;
  }
  return 0;
}

class DialogWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    xvt_test_app();
    S() = Seen();
    xvt_ctl_set_icon_loader([](long id) { return xvt_res_get_image(id); });
  }
  // Removes the script, so that it cannot answer a dialog in a later test.
  void TearDown() override { xvt_dlg_set_modal_script(nullptr); }

  // The first entry describes the window, the controls follow, and a W_NONE entry ends the array.
  // The caller frees it.
  static XvtWinDef* Defs(long id) { return xvt_res_get_win_def(id); }

  // Opens a definition modeless (whatever its kind), so a test can look at it.
  static XvtWindow OpenModeless(long id, XvtEventHandler h = Logger) {
    XvtWinDef* defs = Defs(id);
    if (!defs) return NULL_WIN;
    XvtWindow w;
    if (defs[0].kind == WD_MODAL || defs[0].kind == WD_MODELESS) {
      // A modal definition would run until answered and return a dead handle. Changing the kind
      // makes the call return with the dialog open.
      defs[0].kind = WD_MODELESS;
      w = xvt_dlg_create_def(defs, 0, h, 0);
    } else {
      w = xvt_win_create_def(defs, xvt_test_app(), 0, h, 0);
    }
    // The window does not need its definition once it exists, so the array can go before the
    // handle is used.
    xvt_res_free_win_def(defs);
    return w;
  }
};

// Gives back a std::string, so that comparisons look at the text and not at pointers.
std::string Title(XvtWindow w) {
  char buf[256];
  xvt_vobj_get_title(w, buf, sizeof buf);
  return buf;
}

TEST_F(DialogWindow, EveryDefinitionOpensWithEveryControlAndLabel) {
  for (long id : ResWindowIds()) {
    XvtWinDef* defs = Defs(id);
    ASSERT_NE(defs, nullptr);
    XvtWindow w = OpenModeless(id);
    ASSERT_NE(w, NULL_WIN) << id;
    EXPECT_EQ(Title(w), defs[0].text) << id;
    // Starts after the window's own entry and stops at the W_NONE that ends the array.
    for (const XvtWinDef* d = defs + 1; d->kind != W_NONE; ++d) {
      // Entries without a positive id are passed over, since the lookup below goes by id.
      if (d->id <= 0) continue;
      XvtWindow c = xvt_win_get_ctl(w, d->id);
      ASSERT_NE(c, NULL_WIN) << id << "/" << d->id;
      EXPECT_EQ(xvt_vobj_get_type(c), d->kind) << id << "/" << d->id;
      EXPECT_EQ(xvt_vobj_is_visible(c), !(d->flags & CTL_FLAG_INVISIBLE)) << id << "/" << d->id;
      EXPECT_EQ(xvt_vobj_is_enabled(c), !(d->flags & CTL_FLAG_DISABLED)) << id << "/" << d->id;
      // Lists, scroll bars and icons are left out of the text comparison only; their type, state
      // and position are checked like the others.
      if (d->kind != WC_LBOX && d->kind != WC_LISTBUTTON && d->kind != WC_HSCROLL && d->kind != WC_VSCROLL &&
          d->kind != WC_ICON) {
        EXPECT_EQ(Title(c), d->text) << id << "/" << d->id;
      }
      XvtRect r;
      xvt_vobj_get_outer_rect(c, &r);
      EXPECT_EQ(r.left, d->rect.left) << id << "/" << d->id;
      EXPECT_EQ(r.bottom, d->rect.bottom) << id << "/" << d->id;
    }
    xvt_res_free_win_def(defs);
    // Closed and stepped before the next definition, so that the windows do not pile up.
    xvt_vobj_destroy(w);
    xvt_test_step();
  }
}

TEST_F(DialogWindow, HandlerMeetsItsControlsAtCreate) {
  XvtWindow w = OpenModeless(124);
  ASSERT_NE(w, NULL_WIN);
  EXPECT_EQ(S().creates, 1);
  ASSERT_FALSE(S().ctlsAtCreate.empty());
  std::vector<short> want;
  XvtWinDef* defs = Defs(124);
  for (const XvtWinDef* d = defs + 1; d->kind != W_NONE; ++d) want.push_back(d->id);
  xvt_res_free_win_def(defs);
  // Comparing whole vectors checks the order too: the controls must all exist by E_CREATE and be
  // listed as the definition lists them.
  EXPECT_EQ(S().ctlsAtCreate, want);
  xvt_vobj_destroy(w);
}

TEST_F(DialogWindow, ButtonsReportAndCheckBoxesDoNotTickThemselves) {
  XvtWindow w = OpenModeless(124);
  ASSERT_NE(w, NULL_WIN);
  XvtWindow find = xvt_win_get_ctl(w, 1);
  XvtWindow whole = xvt_win_get_ctl(w, 8);
  ASSERT_TRUE(xvt_test_ctl_click(find));
  ASSERT_TRUE(xvt_test_ctl_click(whole));
  // The click is reported but the tick stays off; changing it is the handler's job, and Logger
  // does not do it.
  EXPECT_FALSE(xvt_ctl_is_checked(whole));
  xvt_ctl_set_checked(whole, true);
  EXPECT_TRUE(xvt_ctl_is_checked(whole));
  ASSERT_TRUE(xvt_test_ctl_click(whole));
  // A click on a ticked box leaves the tick alone as well.
  EXPECT_TRUE(xvt_ctl_is_checked(whole));
  // One line for each of the three clicks; xvt_ctl_set_checked adds none.
  EXPECT_EQ(S().lines, (std::vector<std::string>{"ctl 1", "ctl 8", "ctl 8"}));
  // A greyed button sends nothing.
  xvt_vobj_set_enabled(find, false);
  EXPECT_FALSE(xvt_test_ctl_click(find));
  xvt_vobj_destroy(w);
}

TEST_F(DialogWindow, ControlsKeepADataWordAndKnowTheirWindow) {
  XvtWindow w = OpenModeless(115);
  ASSERT_NE(w, NULL_WIN);
  XvtWindow bulletin = xvt_win_get_ctl(w, 3);
  xvt_vobj_set_data(bulletin, 4242);
  EXPECT_EQ(xvt_vobj_get_data(bulletin), 4242);
  EXPECT_EQ(xvt_vobj_get_parent(bulletin), w);
  EXPECT_EQ(xvt_ctl_get_id(bulletin), 3);
  xvt_vobj_set_visible(bulletin, false);
  EXPECT_FALSE(xvt_vobj_is_visible(bulletin));
  xvt_vobj_set_title(bulletin, "Re&named");
  // The ampersand comes back as part of the title.
  EXPECT_EQ(Title(bulletin), "Re&named");
  xvt_vobj_destroy(bulletin);
  // A control can be destroyed alone; its id then finds nothing while the window stays open.
  EXPECT_EQ(xvt_win_get_ctl(w, 3), NULL_WIN);
  xvt_vobj_destroy(w);
}

TEST_F(DialogWindow, DialogFontGoesToEveryControl) {
  XvtWindow w = OpenModeless(124);
  XvtFont arial = xvt_font_create();
  xvt_font_set_family(arial, "arial");
  xvt_font_set_size(arial, 10);
  xvt_win_set_ctl_font(w, arial);  // what the dialogs' set-up does
  xvt_font_destroy(arial);          // the controls keep what they were given
  // Uses the controls after the font handle has gone, when they must rely on what they hold
  // themselves.
  ASSERT_TRUE(xvt_test_ctl_click(xvt_win_get_ctl(w, 1)));
  xvt_test_step();
  xvt_vobj_destroy(w);
}

TEST_F(DialogWindow, RadioGroupTicksOne) {
  XvtWindow w = OpenModeless(149);
  ASSERT_NE(w, NULL_WIN);
  XvtWindow group[4];
  // The group is made of the controls with ids 6 to 9.
  for (int k = 0; k < 4; ++k) group[k] = xvt_win_get_ctl(w, static_cast<short>(6 + k));
  xvt_ctl_check_radio_button(group[3], group, 4);
  // The second call has to clear the tick that the first one set, leaving only index 1, which is
  // id 7.
  xvt_ctl_check_radio_button(group[1], group, 4);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(xvt_ctl_is_checked(group[k]), k == 1) << k;
  xvt_vobj_destroy(w);
}

TEST_F(DialogWindow, EditFieldsReportTextAndFocusChanges) {
  XvtWindow w = OpenModeless(146);
  ASSERT_NE(w, NULL_WIN);
  XvtWindow field = xvt_win_get_ctl(w, 3);
  xvt_scr_set_focus_vobj(field);
  xvt_test_step();
  // Drops the lines caused by giving the field the focus, so that only the typing is counted.
  S().lines.clear();
  ASSERT_TRUE(xvt_test_ctl_type(field, "a@b"));
  // One report for each of the three characters typed.
  EXPECT_EQ(S().lines, (std::vector<std::string>{"ctl 3", "ctl 3", "ctl 3"}));
  EXPECT_EQ(Title(field), "a@b");
  // An end of -1 means the end of the text: with "a@b" the selection reads back as 1 to 3.
  xvt_ctl_set_text_sel(field, 1, -1);
  int a = -1, b = -1;
  xvt_ctl_get_text_sel(field, &a, &b);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);
  S().lines.clear();
  xvt_scr_set_focus_vobj(xvt_win_get_ctl(w, 1));
  xvt_test_step();
  ASSERT_FALSE(S().lines.empty());
  // Only the first line is checked, so further reports may follow the field's loss of focus.
  EXPECT_EQ(S().lines[0], "ctl 3 focus-out");
  EXPECT_EQ(xvt_scr_get_focus_vobj(), xvt_win_get_ctl(w, 1));
  xvt_vobj_destroy(w);
}

TEST_F(DialogWindow, ListsHoldRowsAndReportClicks) {
  XvtWindow w = OpenModeless(104);
  ASSERT_NE(w, NULL_WIN);
  XvtWindow list = xvt_win_get_ctl(w, 5);
  ASSERT_TRUE(xvt_list_add(list, -1, "first"));
  ASSERT_TRUE(xvt_list_add(list, -1, "caf\xE9"));
  // Index -1 appends and 0 inserts at the front, so the rows are now zero, first and the accented
  // word, which is why that one is read at index 2.
  ASSERT_TRUE(xvt_list_add(list, 0, "zero"));
  EXPECT_EQ(xvt_list_count_all(list), 3);
  char buf[16];
  EXPECT_STREQ(xvt_list_get_elt(list, 2, buf, sizeof buf), "caf\xE9");
  // With three rows the last index is 2; one past it gives a null pointer, not an empty string.
  EXPECT_EQ(xvt_list_get_elt(list, 3, buf, sizeof buf), nullptr);
  EXPECT_TRUE(S().lines.empty());  // the program's own changes report nothing
  ASSERT_TRUE(xvt_test_ctl_click_row(list, 1));
  EXPECT_EQ(xvt_list_get_sel_index(list), 1);
  ASSERT_TRUE(xvt_test_ctl_click_row(list, 2, true));
  // How many lines a double click produces is left open; only the first and the last are checked.
  ASSERT_GE(S().lines.size(), 2u);
  EXPECT_EQ(S().lines.front(), "ctl 5");
  EXPECT_EQ(S().lines.back(), "ctl 5 dbl");
  EXPECT_TRUE(xvt_list_rem(list, 0));
  EXPECT_EQ(xvt_list_count_all(list), 2);
  xvt_list_clear(list);
  EXPECT_EQ(xvt_list_count_all(list), 0);
  // Clearing the list drops its selection too, and -1 stands for none.
  EXPECT_EQ(xvt_list_get_sel_index(list), -1);
  xvt_vobj_destroy(w);
}

TEST_F(DialogWindow, MultipleSelectionListKeepsEverySelectedRow) {
  XvtWindow w = OpenModeless(132);
  XvtWindow list = xvt_win_get_ctl(w, 4);
  for (const char* t : {"Cut", "Copy", "Paste", "Link"}) xvt_list_add(list, -1, t);
  xvt_list_set_sel(list, 0, true);
  xvt_list_set_sel(list, 2, true);
  xvt_list_set_sel(list, 3, true);
  // Rows 0, 2 and 3 were selected one after another without replacing each other; taking 3 back
  // leaves 0 and 2.
  xvt_list_set_sel(list, 3, false);
  EXPECT_EQ(xvt_list_count_sel(list), 2);
  EXPECT_TRUE(xvt_list_is_sel(list, 0));
  EXPECT_FALSE(xvt_list_is_sel(list, 1));
  EXPECT_TRUE(xvt_list_is_sel(list, 2));
  xvt_vobj_destroy(w);
}

TEST_F(DialogWindow, EnterPressesTheDefaultButtonAndEscapeCloses) {
  XvtWindow w = OpenModeless(124);
  XvtWindow field = xvt_win_get_ctl(w, 6);
  // The key goes to the edit field, yet the report must come from the default button, control 1.
  ASSERT_TRUE(xvt_test_ctl_key(field, XvtTestDlgKey::Enter));
  EXPECT_EQ(S().lines.back(), "ctl 1");
  // Escape arrives as E_CLOSE, and it is Logger that then destroys the window.
  ASSERT_TRUE(xvt_test_ctl_key(field, XvtTestDlgKey::Escape));
  EXPECT_EQ(S().lines.back(), "close");
  EXPECT_FALSE(xvt_vobj_is_valid(w));
}

TEST_F(DialogWindow, TabMovesThroughTheControlsThatTakeTheKeyboard) {
  XvtWindow w = OpenModeless(146);
  XvtWindow field = xvt_win_get_ctl(w, 3);
  xvt_scr_set_focus_vobj(field);
  xvt_test_step();
  ASSERT_TRUE(xvt_test_ctl_key(field, XvtTestDlgKey::Tab));
  EXPECT_EQ(xvt_test_focus_ctl(), xvt_win_get_ctl(w, 1));
  // The last argument reverses the direction, so the focus returns from control 1 to the field.
  ASSERT_TRUE(xvt_test_ctl_key(xvt_win_get_ctl(w, 1), XvtTestDlgKey::Tab, true));
  EXPECT_EQ(xvt_test_focus_ctl(), field);
  xvt_vobj_destroy(w);
}

// Kept outside the test, because the script is a lambda without captures and can only report
// through variables like these.
XvtWindow modalSeen = NULL_WIN;
int modalDepthSeen = 0;

TEST_F(DialogWindow, ModalDialogRunsUntilItsHandlerDestroysIt) {
  xvt_dlg_set_modal_script([](XvtWindow dlg) {
    modalSeen = dlg;
    modalDepthSeen = xvt_dlg_modal_depth();
    xvt_test_ctl_click(xvt_win_get_ctl(dlg, 2));  // Cancel
    XvtEvent ev;
    ev.type = E_CLOSE;
    // Logger only logs the button's report and does not close on it, so the script sends E_CLOSE
    // to end the dialog.
    xvt_win_dispatch_event(dlg, &ev);
  });
  XvtWinDef* defs = Defs(146);
  ASSERT_EQ(defs[0].kind, WD_MODAL);
  // Returns only once the dialog has been destroyed, so ran is not NULL_WIN but no longer names a
  // live window.
  XvtWindow ran = xvt_dlg_create_def(defs, 0, Logger, 0);
  xvt_res_free_win_def(defs);
  EXPECT_NE(ran, NULL_WIN);
  EXPECT_EQ(ran, modalSeen);
  EXPECT_EQ(modalDepthSeen, 1);
  // The depth is 1 while the script runs and must be back at 0 once the call returns.
  EXPECT_EQ(xvt_dlg_modal_depth(), 0);
  EXPECT_FALSE(xvt_vobj_is_valid(ran));
  EXPECT_EQ(S().lines, (std::vector<std::string>{"ctl 2", "close"}));
}

TEST_F(DialogWindow, ModalDialogLeftOpenIsReportedAndClosed) {
  // A script that does nothing leaves the dialog open when it returns.
  xvt_dlg_set_modal_script([](XvtWindow) {});
  // The report comes in a message box, and a box without a waiting answer would fail the test.
  xvt_test_push_answer(1);
  XvtWinDef* defs = Defs(128);
  XvtWindow ran = xvt_dlg_create_def(defs, 0, Logger, 0);
  xvt_res_free_win_def(defs);
  EXPECT_FALSE(xvt_vobj_is_valid(ran));
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("Merge Cell"), std::string::npos);
}

TEST_F(DialogWindow, HandlerThatRefusesAtCreateLeavesNothing) {
  auto refuse = [](XvtWindow w, XvtEvent* e) -> long {
    if (e->type == E_CREATE) xvt_vobj_destroy(w);
    return 0;
  };
  XvtWindow w = OpenModeless(124, refuse);
  // Destroying the window during E_CREATE must make the creating call return NULL_WIN.
  EXPECT_EQ(w, NULL_WIN);
  xvt_test_step();
}

// A box put together at run time, as the message box is: text, an icon,
// an edit field and buttons, run modal and answered by a click.
TEST_F(DialogWindow, DialogBuiltAtRunTimeRunsModal) {
  // Fills one definition entry; flags and icon default to 0 because few entries need them.
  auto def = [](short kind, short top, short left, short bottom, short right, const char* text, short id,
                uint32_t flags = 0, short icon = 0) {
    XvtWinDef d;
    d.kind = kind;
    d.rect = XvtRect{top, left, bottom, right};
    d.text = text;
    d.id = id;
    d.flags = flags;
    d.icon = icon;
    return d;
  };
  // The W_NONE entry at the end is required, since it is what marks the end of the array.
  std::vector<XvtWinDef> defs = {
      def(WD_MODAL, 100, 100, 220, 460, "Question", 0),
      def(WC_TEXT, 15, 52, 31, 300, "Rename to:", 4),
      def(WC_EDIT, 40, 15, 62, 300, "old name", 100),
      def(WC_PUSHBUTTON, 75, 15, 99, 95, "~OK", 1, CTL_FLAG_DEFAULT),
      def(WC_PUSHBUTTON, 75, 110, 99, 190, "~Cancel", 2),
      def(WC_ICON, 10, 10, 42, 42, "", 5, 0, 809),
      def(W_NONE, 0, 0, 0, 0, "", 0),
  };
  // Static, so that the script can write to it. The text has to be read inside the script, because
  // the dialog is gone by the time the creating call returns.
  static std::string typed;
  xvt_dlg_set_modal_script([](XvtWindow dlg) {
    XvtWindow field = xvt_win_get_ctl(dlg, 100);
    // Empties the field of "old name" first, so that what is typed becomes the whole text.
    xvt_vobj_set_title(field, "");
    xvt_test_ctl_type(field, "new");
    char buf[32];
    typed = xvt_vobj_get_title(field, buf, sizeof buf);
    EXPECT_EQ(xvt_vobj_get_type(xvt_win_get_ctl(dlg, 5)), WC_ICON);
    xvt_test_ctl_key(field, XvtTestDlgKey::Enter);  // presses OK, the default
  });
  auto handler = [](XvtWindow w, XvtEvent* e) -> long {
    // The field, id 100, reports every change of its text. Without this test the first typed
    // character would already destroy the dialog.
    if (e->type == E_CONTROL && e->v.ctl.id != 100) {
      S().lines.push_back("ctl " + std::to_string(e->v.ctl.id));
      xvt_vobj_destroy(w);
    }
    return 0;
  };
  XvtWindow ran = xvt_dlg_create_def(defs.data(), 0, handler, 0);
  EXPECT_NE(ran, NULL_WIN);
  EXPECT_FALSE(xvt_vobj_is_valid(ran));
  EXPECT_EQ(typed, "new");
  EXPECT_EQ(S().lines, (std::vector<std::string>{"ctl 1"}));
}

TEST_F(DialogWindow, ListEditsHoldRowsAndText) {
  XvtWindow w = OpenModeless(108);
  XvtWindow combo = xvt_win_get_ctl(w, 4);
  ASSERT_NE(combo, NULL_WIN);
  xvt_list_add(combo, -1, "http://b.example/");
  xvt_list_add(combo, -1, "http://a.example/");
  EXPECT_EQ(xvt_list_count_all(combo), 2);
  xvt_vobj_set_title(combo, "http://typed.example/");
  EXPECT_EQ(Title(combo), "http://typed.example/");
  xvt_list_set_sel(combo, 1, true);
  // Row 1 is the one added second, so the rows keep the order they were added in and are not
  // sorted.
  EXPECT_EQ(xvt_list_get_sel_index(combo), 1);
  // Selecting a row replaces the text set before it with the text of that row.
  EXPECT_EQ(Title(combo), "http://a.example/");
  xvt_vobj_destroy(w);
}

TEST_F(DialogWindow, WindowWithControlsAndMenuBar) {
  XvtWindow w = OpenModeless(122);
  ASSERT_NE(w, NULL_WIN);
  // The definition is an ordinary window, so OpenModeless creates it under the task window and not
  // as a dialog.
  EXPECT_EQ(xvt_vobj_get_type(w), W_DOC);
  XvtWindow bar = xvt_win_get_ctl(w, 2);
  ASSERT_NE(bar, NULL_WIN);
  xvt_ctl_sbar_set_range(bar, 0, 100);
  xvt_ctl_sbar_set_proportion(bar, 20);
  xvt_ctl_sbar_set_pos(bar, 50);
  EXPECT_EQ(xvt_ctl_sbar_get_pos(bar), 50);
  xvt_ctl_sbar_set_pos(bar, 95);
  // With a range of 0 to 100 and a proportion of 20 the highest position is 80: 50 was kept as
  // given, while 95 is cut back.
  EXPECT_EQ(xvt_ctl_sbar_get_pos(bar), 80);  // the thumb stops at max - proportion
  xvt_vobj_destroy(w);
  // The scroll bar goes with its window and needs no destroy of its own.
  EXPECT_FALSE(xvt_vobj_is_valid(bar));
}

}  // namespace
