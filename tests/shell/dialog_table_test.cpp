// The dialog table and the preference dialogs opened through it: every row
// whose owner is built opens with its title and controls (a modal dialog
// always centred, a modeless one with a placement slot back where it was
// closed), a row without an owner says so, three dialogs look as their
// pictures, and the Network, pair-table and tool bar dialogs do what they
// show: the proxy reaches the network layer, "html" becomes ".html", a
// duplicate changes its entry, unused typing asks, hints come after their
// delays.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "crud/mime.h"
#include "crud/net_settings.h"
#include "crud/task.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_image.h"
#include "platform/toolkit/xvt_place.h"
#include "platform/toolkit/xvt_wdef.h"
#include "resources/res.h"
#include "shell/app.h"
#include "shell/auth_dialog.h"
#include "shell/busy.h"
#include "shell/commands.h"
#include "shell/dialog_table.h"
#include "shell/spell_dialog.h"
#include "shell/general_prefs.h"
#include "shell/hint.h"
#include "shell/messages.h"
#include "shell/network_prefs.h"
#include "shell/pair_prefs.h"
#include "shell/toolbar.h"
#include "shell/anim_chooser.h"
#include "shell/toolbar_prefs.h"
#include "shell_harness.h"

namespace {

XvtWindow Ctl(XvtWindow dlg, short id) { return xvt_win_get_ctl(dlg, id); }
// The text of a window or of a control, so a field's content is read this way too. The buffer
// starts zeroed, so a call that writes nothing gives an empty string, and text beyond the buffer's
// 512 bytes is not seen.
std::string Title(XvtWindow w) {
  char buf[512] = {};
  xvt_vobj_get_title(w, buf, sizeof buf);
  return buf;
}
// The client area's top-left corner on the screen.
XvtPoint ScreenOrigin(XvtWindow w) {
  XvtPoint p{0, 0};
  xvt_vobj_translate_points(w, xvt_app_get_screen_win(), &p, 1);
  return p;
}
// Where DlgCreateRes centres a dialog of this resource.
XvtPoint Centred(long resource) {
  // Entry 0 of the definition is the dialog itself. The definition is ours to free, so the two
  // sizes are taken out of it before it goes.
  XvtWinDef* d = xvt_res_get_win_def(resource);
  const long w = d[0].rect.right - d[0].rect.left, h = d[0].rect.bottom - d[0].rect.top;
  xvt_res_free_win_def(d);
  const long sw = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH), sh = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT);
  // The vertical part comes first in a point. A 400 by 300 dialog on a 1024 by 768 screen goes to
  // v = (768 - 300) / 3 = 156 and h = (1024 - 400) / 2 = 312: in the middle across, a third of the
  // spare height down.
  return XvtPoint{static_cast<short>((sh - h) / 3), static_cast<short>((sw - w) / 2)};
}

// The body of a modal dialog's run, given the dialog.
std::function<void(XvtWindow)> script;
// The plain function handed to the toolkit. It forwards to `script`, so a test can use a lambda
// that captures its own variables. With `script` empty it returns and leaves the dialog alone.
void RunScript(XvtWindow dlg) {
  if (script) script(dlg);
}

// The fixture of all the tests here. A modal dialog does not return to its opener until it is
// closed, so a test puts what the user would do into `script` first, then opens the dialog, and
// looks at the results after the call.
class DialogRun : public ShellRun {
 protected:
  // The remembered places are forgotten because a dialog's first opening in a test is expected in
  // the centre; a place kept from an earlier test would put it elsewhere.
  void SetUp() override {
    ShellRun::SetUp();
    xvt_dlg_set_modal_script(RunScript);
    DialogPlacesForget();
  }
  // Undoes what a test may have left in state that outlives it. `script` usually holds references
  // to locals of the test body, which have ended by now, so it must not be run any more. The hint
  // delay goes back to 3000, the value the hint test starts from.
  void TearDown() override {
    xvt_dlg_set_modal_script(nullptr);
    script = nullptr;
    HintHide();
    HintSetDelay(3000);
    crud_net_settings_reset();
    ShellRun::TearDown();
  }
  // Starts the program on a small page titled "D" and waits until it shows. A failed wait is only
  // recorded here, since a function with a result cannot use ASSERT; the callers therefore check
  // the returned window themselves.
  PageWindow* Open() {
    const std::string page = userDir + "/p.html";
    std::ofstream(page, std::ios::binary) << "<HTML><HEAD><TITLE>D</TITLE></HEAD><BODY><P>x</BODY></HTML>";
    Start({page});
    EXPECT_TRUE(TickUntil([&] { return Shows("D"); }));
    return Window();
  }
};

// One row per dialog whose owner is built: a new owner adds its row here.
struct DialogCase {
  // Not unique: 125 has two cases, told apart by `data`.
  long resource;
  // Handed to the dialog as it opens. For 125 it picks the pair table, and with it the title and
  // the controls to expect.
  XvtData data;
  const char* title;         // as the dialog shows it once filled
  // Control ids that must exist in the open dialog. A control that is missing from this list is
  // not reported.
  std::vector<short> controls;
  bool modal;                // how the program opens it
  short close;               // the control that closes it unchanged (0: the close box)
  bool remembersPlace = true;  // a modeless dialog with a placement slot reopens where it was closed
};
// A modal case leaves `remembersPlace` at its default, which has no effect there, because the
// check looks at `modal` first. A modeless dialog without a placement slot must say false, or its
// second opening is expected at 40, 30.
const DialogCase kCases[] = {
    {105, 0, "Image Field", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16}, false, 2},
    {109, 0, "Authentication", {1, 2, 3, 4, 5, 6, 9}, false, 0},
    {111, 0, "Form", {1, 2, 3, 4, 5, 6, 10}, false, 2},
    {114, 0, "Radio", {1, 2, 3, 4, 5, 6, 7, 8}, false, 2},
    {119, 0, "Text Field", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false, 2},
    {121, 0, "Selection List", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, false, 2},
    {113, 0, "Image", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 25, 26, 29}, false, 2, false},
    {115, 0, "Link", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false, 2, false},
    {137, 0, "Applet", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 22, 23, 24, 25}, false, 2,
     false},
    {124, 0, "Find / Replace", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14}, false, 2, false},
    {117, 0, "Check Links", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14}, false, 2, false},
    {118, 0, "AutoLinks", {1, 2, 3, 4, 5, 6, 7}, false, 2, false},
    {125, kPairExtMime, "Pref (Extensions / MIME)", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14}, true, 2},
    {125, kPairSites, "Site Preferences", {1, 2, 3, 4, 5, 6, 7, 14}, true, 2},
    {129, 0, "Table", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15}, true, 2},
    {131, 0, "Display Control", {1, 2, 4, 5, 6, 7, 8, 9, 10, 11}, false, 2, false},
    {132, 0, "Configure Toolbar", {1, 2, 4, 7, 8}, true, 2},
    {134, 0, "Network Preferences", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, true, 2},
    {135, 0, "General Preferences", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 16, 17, 18, 19, 21, 22, 23, 25, 26,
                                     27, 28, 29, 39, 40, 42, 43}, true, 2},
    {133, 0, "Page Attributes", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23},
     false, 2, false},
    {141, 0, "SafeSurf", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, true, 2},
    {142, 0, "Font Preferences", {1, 2, 5, 6, 7, 8}, true, 2},
    {144, 0, "Frame Info", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false, 2, false},
    {146, 0, "Email Link", {1, 2, 3}, true, 2},
    {145, 0, "Frame Size", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, false, 2, false},
    {147, 0, "Bulletin", {1, 2, 4}, true, 2},
    {107, 0, "Open", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, false, 4, false},
    {116, 0, "File Format", {1, 2, 3, 4}, true, 2},
    {127, 0, "MiniWeb Save Options", {1, 2, 3, 4}, true, 2},
    {130, 0, "Webize Options", {1, 2, 3, 4}, true, 2},
    {110, 0, "Options", {1, 2, 3, 4, 5, 6, 7, 8, 11, 12}, true, 2},
    {151, 0, "Image Options", {1, 2, 3, 4, 6, 7, 8, 9}, true, 2},
    {136, 0, "Image Map Save", {1, 2, 3, 4, 5, 6, 7}, true, 2},
    {108, 0, "Save As", {1, 2, 3, 4, 5}, true, 2},
};

TEST_F(DialogRun, EveryBuiltRowOpensThroughTheTableWhereItBelongs) {
  ASSERT_NE(Open(), nullptr);
  // Every row with a handler has its case, and no case names a row without.
  for (const DialogEntry* e = DialogTable(); e->resource; ++e) {
    // Gathered over the whole list, since a resource may have more than one case. Comparing it
    // with the handler fails both ways: for a handler without a case and for a case whose row has
    // no handler.
    bool listed = false;
    for (const DialogCase& c : kCases) listed |= c.resource == e->resource;
    EXPECT_EQ(listed, e->handler != nullptr) << e->resource;
  }
  for (const DialogCase& c : kCases) {
    SCOPED_TRACE(c.title);
    // Two rounds: the first opens the dialog fresh, the second shows whether the place where the
    // first one left it was kept.
    for (int round = 0; round < 2; ++round) {
      // Set by the check itself. A modal dialog whose script was never called would otherwise pass
      // without anything having been looked at.
      bool ran = false;
      // The same check serves both kinds of dialog: from the script for a modal one, called
      // directly for a modeless one. It looks at the dialog first, then moves it and closes it, so
      // each round leaves a moved and closed dialog behind for the next.
      auto check = [&](XvtWindow dlg) {
        ran = true;
        EXPECT_EQ(Title(dlg), c.title);
        for (short id : c.controls) EXPECT_NE(Ctl(dlg, id), NULL_WIN) << "control " << id;
        const XvtPoint at = ScreenOrigin(dlg), want = Centred(c.resource);
        // Centred is the rule for a modal dialog, for a first opening and for a dialog without a
        // slot. Only the second round of a modeless dialog with a slot falls through to the
        // remembered place.
        if (c.modal || round == 0 || !c.remembersPlace) {
          EXPECT_EQ(at.h, want.h);
          EXPECT_EQ(at.v, want.v);
        } else {
          // Reopened where it was moved to and closed.
          EXPECT_EQ(at.h, 40);
          // These two numbers are the left and top of `moved` below; change them together.
          EXPECT_EQ(at.v, 30);
        }
        // Moved away; a modal dialog still opens centred the next time.
        XvtRect r{};
        xvt_vobj_get_client_rect(dlg, &r);
        // The order is top, left, bottom, right, and the size is kept. A client area 200 high and
        // 300 wide gives 30, 40, 230, 340, so the next round looks for h = 40 and v = 30.
        const XvtRect moved{30, 40, static_cast<short>(30 + r.bottom), static_cast<short>(40 + r.right)};
        xvt_vobj_move(dlg, &moved);
        xvt_test_step();
        // The Authentication dialog is the one case with 0 here. It has a placement slot, so it
        // must be closed by the call that keeps its place; the second round expects it back there.
        if (c.close) xvt_test_ctl_click(Ctl(dlg, c.close));
        else WinDestroyKeepPlace(dlg);
      };
      if (c.modal) {
        // Set only around this one opening: the lambda refers to variables of this round, which
        // are gone in the next.
        script = check;
        EXPECT_TRUE(OpenModalDialog(c.resource, c.data));
        script = nullptr;
      } else {
        XvtWindow var = NULL_WIN;
        OpenModelessDialog(&var, c.resource, c.data);
        // An ASSERT, because the check that follows reads and moves the window.
        ASSERT_NE(var, NULL_WIN);
        check(var);
      }
      xvt_test_step();
      EXPECT_TRUE(ran);
    }
  }
  // Every row of the table has its owner now (a row without one would
  // open nothing and say which dialog is not available).
  for (const DialogEntry* e = DialogTable(); e->resource; ++e) EXPECT_NE(e->handler, nullptr) << e->title;
  // Help pages: by the row's handler; the Network body has none of its own.
  EXPECT_STREQ(DialogHelpPage(NetworkPrefsDlgBody), "prefs.htm");
  EXPECT_STREQ(DialogHelpPage(AuthDlgEvent), "auth.htm");
  // The handler of a page window belongs to no row of the dialog table, so the lookup by handler
  // finds no page.
  EXPECT_EQ(DialogHelpPage(PageWinEvent), nullptr);
  // The spelling dialogs are placed by their openers, outside the table.
  for (long resource : {139L, 140L}) EXPECT_EQ(DialogHandlerFor(resource), nullptr) << resource;
  EXPECT_EQ(DialogHelpPage(SpellDlgEvent), nullptr);
  EXPECT_EQ(DialogHelpPage(SpellOptDlgEvent), nullptr);
}

TEST_F(DialogRun, AModelessRequestRunsModalWhileAModalDialogIsUp) {
  ASSERT_NE(Open(), nullptr);
  bool innerModal = false, innerRan = false;
  // This script runs for both dialogs, one call nested in the other: General Preferences comes
  // first and opens Authentication from inside its own run. The title tells which of the two it
  // is.
  script = [&](XvtWindow dlg) {
    if (Title(dlg) == "Authentication") {
      innerRan = true;
      // Two modal runs at this moment: General Preferences and, inside it, the dialog that was
      // asked for as modeless.
      innerModal = DialogModalDepth() == 2;
      WinDestroyKeepPlace(dlg);
      return;
    }
    XvtWindow var = NULL_WIN;
    OpenModelessDialog(&var, 109, 0);
    // It ran and went; nothing is left open behind the variable.
    EXPECT_EQ(var, NULL_WIN);
    xvt_test_ctl_click(Ctl(dlg, 2));
  };
  EXPECT_TRUE(OpenModalDialog(135, 0));
  EXPECT_TRUE(innerRan);
  EXPECT_TRUE(innerModal);
  // Each run has taken its count back, so a modeless request after this opens modeless again.
  EXPECT_EQ(DialogModalDepth(), 0);
}

// What the location dialogs and the map-save dialog will tell the table,
// once they exist.
int openChoosers = 0;
bool chooserModal = false;
// Answers 0 to every event, so the two choosers below are only laid out and placed, with no
// owner's behaviour.
long Quiet(XvtWindow, XvtEvent*) { return 0; }

TEST_F(DialogRun, ChoosersStepDownAndAModalChooserMakesModelessDialogsModal) {
  ASSERT_NE(Open(), nullptr);
  // The hooks read the two variables above at the time they are asked, so the test changes the
  // answer by setting a variable and leaves the hooks in place.
  DialogPlaceHooks hooks;
  hooks.locationDialogsOpen = [] { return openChoosers; };
  hooks.locationModalOpen = [] { return chooserModal; };
  DialogSetPlaceHooks(hooks);
  openChoosers = 0;
  // Created directly and not through the table, so that the quiet handler can be given. The count
  // is still 0, which makes this the position the second one is measured from.
  XvtWindow first = DlgCreateRes(kDlgModeless, 107, 0, Quiet, 0);
  ASSERT_NE(first, NULL_WIN);
  openChoosers = 1;
  XvtWindow second = DlgCreateRes(kDlgModeless, 107, 0, Quiet, 0);
  ASSERT_NE(second, NULL_WIN);
  // With one chooser reported open the next lies 30 lower at the same left edge, so it does not
  // cover the first one exactly.
  EXPECT_EQ(ScreenOrigin(second).v - ScreenOrigin(first).v, 30);
  EXPECT_EQ(ScreenOrigin(second).h, ScreenOrigin(first).h);
  xvt_vobj_destroy(second);
  xvt_vobj_destroy(first);
  // While a chooser runs modal, a modeless dialog runs modal too.
  chooserModal = true;
  bool ranModal = false;
  // Called for modal runs only. Had the dialog opened modeless, this would not have run:
  // `ranModal` would still be false and `var` would hold a window.
  script = [&](XvtWindow dlg) {
    ranModal = Title(dlg) == "Authentication";
    WinDestroyKeepPlace(dlg);
  };
  XvtWindow var = NULL_WIN;
  OpenModelessDialog(&var, 109, 0);
  EXPECT_TRUE(ranModal);
  EXPECT_EQ(var, NULL_WIN);
  chooserModal = false;
  openChoosers = 0;
  // Default hooks again. The fixture's TearDown does not touch them, so without this the later
  // tests would go on asking these.
  DialogSetPlaceHooks(DialogPlaceHooks{});
}

// The "Bad HTML" question offers "View Problems" only outside modal dialogs.
std::vector<std::string> buttonsSeen;
// Stands in for the user at a message box: notes the button labels and answers with the first
// button. Only the latest box is kept. A label that is null becomes an empty string, since a
// std::string must not be made from a null pointer.
int RecordButtons(const XvtModalBox& box) {
  buttonsSeen.clear();
  for (int i = 0; i < box.nbuttons; ++i) buttonsSeen.push_back(box.buttons[i] ? box.buttons[i] : "");
  return 1;
}

TEST_F(DialogRun, BadHtmlQuestionHasNoViewProblemsInsideAModalDialog) {
  ASSERT_NE(Open(), nullptr);
  // Kept to be put back below, because the recorder replaces whatever answers the boxes for the
  // other tests.
  const XvtModalScript before = xvt_dm_get_script();
  xvt_dm_set_script(RecordButtons);
  AskSaveBadHtml(false);
  // A copy, because the question asked inside the dialog clears the list.
  const std::vector<std::string> outside = buttonsSeen;
  std::vector<std::string> inside;
  script = [&](XvtWindow dlg) {
    AskSaveBadHtml(false);
    inside = buttonsSeen;
    xvt_test_ctl_click(Ctl(dlg, 2));
  };
  OpenModalDialog(135, 0);
  xvt_dm_set_script(before);
  EXPECT_EQ(outside, (std::vector<std::string>{"Yes", "No", "View Problems"}));
  EXPECT_EQ(inside, (std::vector<std::string>{"Yes", "No"}));
}

// ---- Golden pictures: the dialogs as they are laid out and filled.

bool Updating() {
  // Only the exact value "1" turns the rewriting of the pictures on; unset or anything else
  // compares.
  const char* v = std::getenv("BRELVO_UPDATE_GOLDENS");
  return v && std::string(v) == "1";
}

// Draws the dialog and compares it with its stored picture, pixel by pixel. When updating, the
// drawing is written over the stored picture and nothing is compared. A failed ASSERT leaves only
// this function, so the calling script still goes on to close its dialog.
void ComparePicture(XvtWindow dlg, const char* name) {
  // The focus on OK: no text cursor blinks in the picture.
  xvt_scr_set_focus_vobj(Ctl(dlg, 1));
  xvt_test_step();
  const std::string golden = std::string(BRELVO_FIXTURES) + "/shell/dialogs/" + name + ".png";
  const std::string drawn = std::string(BRELVO_BINARY_DIR) + "/golden-dialog-" + name + ".png";
  ASSERT_TRUE(xvt_test_window_png(dlg, Updating() ? golden.c_str() : drawn.c_str()));
  if (Updating()) return;
  XvtImage want = xvtk_image_read_png(golden.c_str());
  ASSERT_NE(want, nullptr) << golden << " is missing; BRELVO_UPDATE_GOLDENS=1 makes it";
  XvtImage got = xvtk_image_read_png(drawn.c_str());
  ASSERT_NE(got, nullptr);
  short ww = 0, wh = 0, gw = 0, gh = 0;
  xvt_image_get_dimensions(want, &ww, &wh);
  xvt_image_get_dimensions(got, &gw, &gh);
  EXPECT_EQ(gw, ww) << name;
  EXPECT_EQ(gh, wh) << name;
  // Counts the pixels that differ in their low 24 bits; the top byte is masked off, so 0xFF102030
  // and 0x00102030 are equal. Pictures of different sizes are not walked, since the loop's bounds
  // would not fit both; the two size checks report them.
  int differ = 0;
  if (gw == ww && gh == wh)
    for (short y = 0; y < wh; ++y)
      for (short x = 0; x < ww; ++x)
        differ += (xvt_image_get_pixel(want, x, y) & 0xFFFFFF) != (xvt_image_get_pixel(got, x, y) & 0xFFFFFF);
  EXPECT_EQ(differ, 0) << name << ": the drawn picture is in " << drawn;
  xvt_image_destroy(want);
  xvt_image_destroy(got);
}

TEST_F(DialogRun, GeneralNetworkAndAuthenticationLookAsTheirPictures) {
  ASSERT_NE(Open(), nullptr);
  // One script for both modal dialogs: the title picks the picture, and control 2 closes each
  // without applying anything.
  script = [](XvtWindow dlg) {
    ComparePicture(dlg, Title(dlg) == "General Preferences" ? "general" : "network");
    xvt_test_ctl_click(Ctl(dlg, 2));
  };
  OpenModalDialog(135, 0);
  OpenModalDialog(134, 0);
  script = nullptr;
  // Authentication opens modeless here, so it is drawn from the test body and not from a script.
  XvtWindow var = NULL_WIN;
  OpenModelessDialog(&var, 109, 0);
  ASSERT_NE(var, NULL_WIN);
  ComparePicture(var, "auth");
  WinDestroyKeepPlace(var);
}

// ---- General and Network Preferences.

TEST_F(DialogRun, ClosingGeneralOrNetworkAppliesCancelDoesNot) {
  ASSERT_NE(Open(), nullptr);
  // Control 9 holds the auto-save frequency. The close box must store the 7; the next run types 9
  // and leaves through Cancel, so the 7 has to survive it.
  script = [](XvtWindow dlg) {
    xvt_vobj_set_title(Ctl(dlg, 9), "7");
    xvt_test_close_box(dlg);
  };
  OpenModalDialog(135, 0);
  EXPECT_EQ(PrefsGet().autoSaveFrequency, 7);
  script = [](XvtWindow dlg) {
    xvt_vobj_set_title(Ctl(dlg, 9), "9");
    xvt_test_ctl_click(Ctl(dlg, 2));
  };
  OpenModalDialog(135, 0);
  EXPECT_EQ(PrefsGet().autoSaveFrequency, 7);
  script = [](XvtWindow dlg) {
    xvt_vobj_set_title(Ctl(dlg, 5), "mail.example.org");
    xvt_test_close_box(dlg);
  };
  OpenModalDialog(134, 0);
  EXPECT_EQ(PrefsGet().mailHost, "mail.example.org");
  // One close has to reach three places: the preferences in memory, the settings the network layer
  // works with, and the preferences file.
  EXPECT_EQ(crud_net_settings()->mail_host, "mail.example.org");
  EXPECT_NE(FileBytes(PrefsPath()).find("mail.example.org"), std::string::npos);
}

TEST_F(DialogRun, NetworkProxyReachesTheNetworkLayerAndAlwaysProxyFollowsTheField) {
  PageWindow* pw = Open();
  ASSERT_NE(pw, nullptr);
  struct {
    bool disabledWhenEmpty = false, exceptionsDisabled = false, restored = false;
  } seen;
  script = [&](XvtWindow dlg) {
    // The proxy comes first: Always Proxy is disabled while this field is empty, so the click
    // after it needs the text to be there.
    xvt_test_ctl_type(Ctl(dlg, 10), "127.0.0.1:3128");
    xvt_test_ctl_click(Ctl(dlg, 11));  // Always Proxy
    EXPECT_TRUE(xvt_ctl_is_checked(Ctl(dlg, 11)));
    EXPECT_TRUE(xvt_vobj_is_enabled(Ctl(dlg, 12)));
    // The proxy gone: no Always Proxy, no exceptions.
    xvt_vobj_set_title(Ctl(dlg, 10), "");
    // The text was set directly, so the handler of the change is called by hand. Where the test
    // types into the field, as it does again below, no such call is needed.
    NetPrefsProxyChanged(dlg);
    seen.disabledWhenEmpty = !xvt_vobj_is_enabled(Ctl(dlg, 11)) && !xvt_ctl_is_checked(Ctl(dlg, 11));
    seen.exceptionsDisabled = !xvt_vobj_is_enabled(Ctl(dlg, 12));
    // Typed again: the box is as it was.
    xvt_test_ctl_type(Ctl(dlg, 10), "127.0.0.1:3128");
    seen.restored = xvt_vobj_is_enabled(Ctl(dlg, 11)) && xvt_ctl_is_checked(Ctl(dlg, 11));
    xvt_test_ctl_type(Ctl(dlg, 12), "example.org");
    xvt_test_ctl_click(Ctl(dlg, 1));
  };
  // Returns only when the dialog has closed, so `seen` is complete in the lines that follow.
  MenuCommand(pw, 1244);
  EXPECT_TRUE(seen.disabledWhenEmpty);
  EXPECT_TRUE(seen.exceptionsDisabled);
  EXPECT_TRUE(seen.restored);
  const NetSettings* n = crud_net_settings();
  EXPECT_EQ(n->proxy, "127.0.0.1:3128");
  EXPECT_EQ(n->always_proxy, 1);
  EXPECT_EQ(n->never_proxy, "example.org");
  EXPECT_EQ(n->name_server, "0.0.0.0");  // four empty fields
  const std::string file = FileBytes(PrefsPath());
  // The file's lines end in CR LF, and the search includes the line end so that a longer value
  // does not pass.
  EXPECT_NE(file.find("Proxy: 127.0.0.1:3128\r\n"), std::string::npos) << file;
}

TEST_F(DialogRun, NameServerFieldsTakeNumbersOfZeroTo255) {
  ASSERT_NE(Open(), nullptr);
  struct Case {
    const char* typed;
    const char* kept;
    bool complains;
  };
  // What is typed, what the field holds after the check, and whether a message comes. A number out
  // of range becomes "0" (256, -1), letters are cut off ("12x" leaves "12"), and text without a
  // leading number leaves the field empty. An empty field is accepted silently.
  const Case kOctets[] = {
      {"12", "12", false}, {"255", "255", false}, {"", "", false}, {"256", "0", true},
      {"-1", "0", true},   {"12x", "12", true},   {"x", "", true},
  };
  script = [&](XvtWindow dlg) {
    for (const Case& c : kOctets) {
      xvt_test_reset_boxes();
      // Queued only where a message is expected: an answer nobody used would wait and be taken by
      // a later box.
      if (c.complains) xvt_test_push_answer(1);
      xvt_vobj_set_title(Ctl(dlg, 7), c.typed);
      NetPrefsOctetCheck(dlg, 7);
      EXPECT_EQ(Title(Ctl(dlg, 7)), c.kept) << c.typed;
      EXPECT_EQ(xvt_test_boxes_seen().size(), c.complains ? 1u : 0u) << c.typed;
      if (!xvt_test_boxes_seen().empty()) {
        EXPECT_NE(xvt_test_boxes_seen()[0].find("Enter a number between 0 and 255 into each Name Server field."),
                  std::string::npos);
      }
    }
    xvt_test_ctl_click(Ctl(dlg, 2));
  };
  OpenModalDialog(134, 0);
  struct Whole {
    const char* parts[4];
    bool valid;
  };
  // Four fields taken together. All empty is valid, and so is "0255", as leading zeros do not
  // change its value of 255. The part of eleven nines is larger than a 32-bit number can hold and
  // must be refused, not wrapped into the range.
  const Whole kWhole[] = {
      {{"10", "0", "0", "1"}, true},  {{"", "", "", ""}, true},   {{"1", "2", "3", "256"}, false},
      {{"1", "2a", "3", "4"}, false}, {{"0255", "1", "1", "1"}, true}, {{"99999999999", "1", "1", "1"}, false},
  };
  for (const Whole& w : kWhole) {
    const char* p[4] = {w.parts[0], w.parts[1], w.parts[2], w.parts[3]};
    EXPECT_EQ(NetPrefsNameServerValid(p), w.valid) << w.parts[0] << "." << w.parts[1] << "." << w.parts[2] << "."
                                                   << w.parts[3];
  }
}

// The focus moved to a field, as the user moves it.
void FocusGained(XvtWindow dlg, short id) {
  xvt_test_step();
  xvt_scr_set_focus_vobj(Ctl(dlg, id));
  xvt_test_step();
}
// Sends the dialog the event that an edit of this control brings, without changing its text.
void Edited(XvtWindow dlg, short id) {
  XvtEvent ev{};
  ev.type = E_CONTROL;
  ev.v.ctl.id = id;
  ev.v.ctl.ci.win = Ctl(dlg, id);
  xvt_win_dispatch_event(dlg, &ev);
}
// A handle whose window has been destroyed counts as no hint.
bool HintUp() { return HintWindow() != NULL_WIN && xvt_vobj_is_valid(HintWindow()); }
// Lets time pass without sleeping: the test clock is moved on and the idle tasks run after it, so
// that work waiting for a time finds it reached. The steps around this handle the events queued
// before and those the tasks caused.
void Wait(uint32_t ms) {
  xvt_test_step();
  xvt_test_clock_advance(ms);
  IdleTasksRun();
  xvt_test_step();
}

TEST_F(DialogRun, NetworkHintsComeAfterTheirDelaysOnlyFromThePageWindow) {
  PageWindow* pw = Open();
  ASSERT_NE(pw, nullptr);
  struct {
    // Each flag starts at the value that fails, so a script that never ran cannot pass.
    bool early = true, shown = false, quick = false, goneOnTyping = false, backTo3000 = false;
    std::string text;
  } seen;
  script = [&](XvtWindow dlg) {
    FocusGained(dlg, 6);
    // The delay is 3000: after 2990 there is no hint yet, and 20 more make 3010, which is past it.
    Wait(2990);
    seen.early = HintUp();
    Wait(20);
    seen.shown = HintUp();
    // Below the dialog, at its left edge.
    XvtRect d{}, h{};
    xvt_vobj_get_outer_rect(dlg, &d);
    if (HintUp()) xvt_vobj_get_outer_rect(HintWindow(), &h);
    // Only the left edge is compared: the hint starts 2 to the right of the dialog's outer edge.
    // Without a hint `h` stays all zero.
    EXPECT_EQ(h.left, d.left + 2);
    FocusGained(dlg, 10);
    // Once a hint has been shown, the next field's hint comes much sooner: 260 is enough here,
    // where the first needed 3000. Typing ends this and brings the long delay back.
    Wait(260);
    seen.quick = HintUp();
    Edited(dlg, 10);
    seen.goneOnTyping = !HintUp();
    seen.backTo3000 = HintDelay() == 3000;
    xvt_test_ctl_click(Ctl(dlg, 2));
  };
  MenuCommand(pw, 1244);
  EXPECT_FALSE(seen.early);
  EXPECT_TRUE(seen.shown);
  EXPECT_TRUE(seen.quick);
  EXPECT_TRUE(seen.goneOnTyping);
  EXPECT_TRUE(seen.backTo3000);
  EXPECT_FALSE(HintUp());  // gone with the dialog
  // From the main window's menu the dialog has no hints.
  bool hinted = true, ran = false;
  script = [&](XvtWindow dlg) {
    ran = true;
    FocusGained(dlg, 6);
    // Well past the 3000 delay, so a hint that was going to come would be up by now.
    Wait(3500);
    hinted = HintUp();
    xvt_test_ctl_click(Ctl(dlg, 2));
  };
  XvtEvent ev{};
  ev.type = E_COMMAND;
  ev.v.cmd.tag = 1031;
  // The command goes straight to the main window's handler, so no page window has part in opening
  // the dialog.
  TaskWinEvent(xvt_app_get_task_win(), &ev);
  xvt_test_step();
  EXPECT_TRUE(ran);
  EXPECT_FALSE(hinted);
}

// ---- The pair-table dialog.

std::vector<std::string> Rows(XvtWindow list) {
  // A copy of the list's rows as they are now; it has to be read again after a change. In the pair
  // dialog lists 5 and 11 hold the two halves of the entries, and the same index in both is one
  // entry.
  std::vector<std::string> out;
  char buf[512];
  for (int i = 0, n = xvt_list_count_all(list); i < n; ++i) out.push_back(xvt_list_get_elt(list, i, buf, sizeof buf));
  return out;
}
// The index of the first equal row, or -1 when there is none; the callers test for that before
// they use it as an index.
int IndexOf(const std::vector<std::string>& rows, const std::string& s) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i] == s) return static_cast<int>(i);
  return -1;
}

TEST_F(DialogRun, PairDialogAddsExtensionsWithTheirDotAndChangesDuplicates) {
  PageWindow* pw = Open();
  ASSERT_NE(pw, nullptr);
  // The number to count from: the dialog must open with just the built-in rows, and after two
  // additions there is one row more, because "html" finds its entry already there.
  const int builtin = mime_builtin_rows();
  struct {
    int rows = 0, htmlRows = 0;
    std::string brlType, htmlType;
  } seen;
  script = [&](XvtWindow dlg) {
    EXPECT_EQ(Title(dlg), "Pref (Extensions / MIME)");
    EXPECT_FALSE(xvt_vobj_is_visible(Ctl(dlg, 9)));  // no Browse for MIME types
    EXPECT_EQ(static_cast<int>(Rows(Ctl(dlg, 5)).size()), builtin);
    // "brl": added as ".brl".
    xvt_test_ctl_type(Ctl(dlg, 4), "brl");
    xvt_test_ctl_type(Ctl(dlg, 8), "text/x-brl");
    EXPECT_TRUE(xvt_vobj_is_enabled(Ctl(dlg, 1)));
    xvt_test_ctl_click(Ctl(dlg, 1));
    // "html" again: the entry there is changed, no second one added.
    xvt_list_set_sel(Ctl(dlg, 5), 0, false);
    // Clearing the selection from here is followed by the handler's call by hand, and then both
    // fields are emptied, so the next pair is typed with nothing left over from the last.
    PairDlgSelectionChanged(dlg, 5);
    xvt_vobj_set_title(Ctl(dlg, 4), "");
    xvt_vobj_set_title(Ctl(dlg, 8), "");
    xvt_test_ctl_type(Ctl(dlg, 4), "html");
    xvt_test_ctl_type(Ctl(dlg, 8), "text/x-mine");
    xvt_test_ctl_click(Ctl(dlg, 1));
    const std::vector<std::string> firsts = Rows(Ctl(dlg, 5)), seconds = Rows(Ctl(dlg, 11));
    seen.rows = static_cast<int>(firsts.size());
    for (const std::string& f : firsts) seen.htmlRows += f == ".html";
    const int brl = IndexOf(firsts, ".brl"), html = IndexOf(firsts, ".html");
    // Looked up by the first half and read from the second list at the same index.
    if (brl >= 0) seen.brlType = seconds[static_cast<size_t>(brl)];
    if (html >= 0) seen.htmlType = seconds[static_cast<size_t>(html)];
    xvt_test_ctl_click(Ctl(dlg, 14));  // Done: nothing typed is left unused
  };
  MenuCommand(pw, 1246);
  EXPECT_EQ(seen.rows, builtin + 1);
  EXPECT_EQ(seen.htmlRows, 1);
  EXPECT_EQ(seen.brlType, "text/x-brl");
  EXPECT_EQ(seen.htmlType, "text/x-mine");
  // The request layer goes by the new table, and the file keeps it.
  EXPECT_STREQ(mime_type_of("/x/page.brl"), "text/x-brl");
  EXPECT_STREQ(mime_type_of("/x/page.html"), "text/x-mine");
  EXPECT_NE(FileBytes(PrefsPath()).find(".brl\ttext/x-brl\r\n"), std::string::npos);
}

TEST_F(DialogRun, DoneWithUnusedTypingAsksAndCancelKeepsTheDialog) {
  PageWindow* pw = Open();
  ASSERT_NE(pw, nullptr);
  // A copy and not a reference: the dialog changes the table itself, and the comparison at the end
  // needs the state before it.
  const auto before = PrefsGet().tables[kTableViewers];
  struct {
    bool stayed = false;
    std::vector<std::string> asked;
  } seen;
  script = [&](XvtWindow dlg) {
    EXPECT_EQ(Title(dlg), "Pref (MIME / Viewer)");
    xvt_test_ctl_type(Ctl(dlg, 4), "image/x-test");
    xvt_test_ctl_type(Ctl(dlg, 8), "/usr/bin/true");
    xvt_test_reset_boxes();
    xvt_test_push_answer(2);  // Cancel
    xvt_test_ctl_click(Ctl(dlg, 14));
    seen.stayed = xvt_vobj_is_valid(dlg);
    // Taken before the second click, which asks the same question again and would add its box to
    // the list.
    seen.asked = xvt_test_boxes_seen();
    xvt_test_push_answer(1);  // Add
    // The same button once more. With Add as the answer, the typed pair is taken in and the dialog
    // closes.
    xvt_test_ctl_click(Ctl(dlg, 14));
  };
  MenuCommand(pw, 1247);
  EXPECT_TRUE(seen.stayed);
  ASSERT_EQ(seen.asked.size(), 1u);
  EXPECT_EQ(seen.asked[0], "Unused changes: Add the new items you typed in?");
  // The new pair is expected at the end, with every earlier entry unchanged and in its old order.
  auto after = before;
  after.emplace_back("image/x-test", "/usr/bin/true");
  EXPECT_EQ(PrefsGet().tables[kTableViewers], after);
}

TEST_F(DialogRun, SitesAreKeptSortedAndKnownBySite) {
  PageWindow* pw = Open();
  ASSERT_NE(pw, nullptr);
  script = [&](XvtWindow dlg) {
    EXPECT_EQ(Title(dlg), "Site Preferences");
    EXPECT_FALSE(xvt_vobj_is_visible(Ctl(dlg, 8)));
    xvt_test_ctl_type(Ctl(dlg, 4), "http://zeta.example");
    EXPECT_TRUE(xvt_vobj_is_enabled(Ctl(dlg, 1)));  // the site alone is a whole entry
    xvt_test_ctl_click(Ctl(dlg, 1));
    xvt_test_ctl_click(Ctl(dlg, 14));
  };
  MenuCommand(pw, 1250);
  // Added after zeta yet listed before it: the list is sorted. The second spelling differs only by
  // the final "/" and counts as the same site, so the first spelling is the one that stays.
  SiteListAdd("http://alpha.example/");
  SiteListAdd("http://alpha.example");  // the same site: nothing new
  EXPECT_EQ(SiteListGet(), (std::vector<std::string>{"http://alpha.example/", "http://zeta.example"}));
  EXPECT_TRUE(SiteListHas("http://zeta.example/some/page.html"));
  EXPECT_TRUE(SiteListHas("http://alpha.example/x.html"));  // stored with its final "/"
  EXPECT_FALSE(SiteListHas("http://beta.example/"));
  EXPECT_FALSE(SiteListHas("zeta.example"));
  EXPECT_NE(FileBytes(PrefsPath()).find("\thttp://zeta.example\r\n"), std::string::npos);
}

// ---- Configure Toolbar and the animation chooser.

TEST_F(DialogRun, ConfigureToolbarShowsTheSelectedButtons) {
  PageWindow* pw = Open();
  ASSERT_NE(pw, nullptr);
  ToolbarButton* t = ToolbarTable();
  // The test turns the first button to the opposite of whatever it is now, so it does not depend
  // on the state it finds.
  const bool firstShown = (t[0].flags & kToolbarShown) != 0;
  struct {
    bool defaultOff = false, revertOff = false, bothOn = false, revertedOff = false;
  } seen;
  script = [&](XvtWindow dlg) {
    EXPECT_EQ(static_cast<int>(Rows(Ctl(dlg, 4)).size()), kToolbarRows);
    seen.defaultOff = !xvt_vobj_is_enabled(Ctl(dlg, 7));
    seen.revertOff = !xvt_vobj_is_enabled(Ctl(dlg, 8));
    // A selected row stands for a shown button. Turning row 0 over makes the list differ both from
    // the defaults and from the state at opening, so Default and Revert must both become
    // available.
    xvt_list_set_sel(Ctl(dlg, 4), 0, !firstShown);
    ToolbarDlgButtonsEnable(dlg);
    seen.bothOn = xvt_vobj_is_enabled(Ctl(dlg, 7)) && xvt_vobj_is_enabled(Ctl(dlg, 8));
    xvt_test_ctl_click(Ctl(dlg, 8));  // Revert
    // Revert puts the selection back as it was when the dialog opened, after which there is
    // nothing left to revert.
    seen.revertedOff = !xvt_vobj_is_enabled(Ctl(dlg, 8)) && xvt_list_is_sel(Ctl(dlg, 4), 0) == firstShown;
    xvt_list_set_sel(Ctl(dlg, 4), 0, !firstShown);
    xvt_test_ctl_click(Ctl(dlg, 1));
  };
  MenuCommand(pw, 1252);
  EXPECT_TRUE(seen.defaultOff);
  EXPECT_TRUE(seen.revertOff);
  EXPECT_TRUE(seen.bothOn);
  EXPECT_TRUE(seen.revertedOff);
  EXPECT_EQ((t[0].flags & kToolbarShown) != 0, !firstShown);
  const std::string file = FileBytes(PrefsPath());
  // The file names the shown buttons, each on its own line, so the name has to be there exactly
  // when the button is now shown.
  EXPECT_EQ(file.find(std::string("\r\n") + t[0].name + "\r\n") != std::string::npos, !firstShown) << file;
  t[0].flags ^= kToolbarShown;  // as it was for the next test
}

TEST_F(DialogRun, AnimationChooserLoadsTheFileAndKeepsIt) {
  PageWindow* pw = Open();
  ASSERT_NE(pw, nullptr);
  // A picture 8 wide and 2 high: one byte for each row, hence the two bytes.
  const std::string xbm =
      "#define f_width 8\n#define f_height 2\nstatic char f_bits[] = {\n0xff,0x00};\n";
  // The first line ends in the number of frames, 2. Each frame then has a line with its length in
  // bytes and its type, followed by the data, so the length is taken from the string and not
  // written out.
  std::string file = "Dunmarq Animation 1.0: 2\n";
  file += std::to_string(xbm.size()) + " image/x-xbitmap\n" + xbm;
  file += std::to_string(xbm.size()) + " image/x-xbitmap\n" + xbm;
  const std::string path = userDir + "/busy.anm";
  std::ofstream(path, std::ios::binary) << file;
  // The answer is queued before the command, as the command opens the chooser and waits for it.
  xvt_test_push_chooser(path.c_str());
  MenuCommand(pw, 1251);
  ASSERT_FALSE(xvt_test_choosers_seen().empty());
  EXPECT_NE(xvt_test_choosers_seen().back().find("Set downloading animation to..."), std::string::npos);
  EXPECT_EQ(BusyAnimKind(), kBusyAnimFile);
  EXPECT_EQ(BusyAnimFrameCount(), 2);
  EXPECT_EQ(PrefsGet().animationFile, path);
  EXPECT_NE(FileBytes(PrefsPath()).find("Animation File: " + path), std::string::npos);
}

}  // namespace

namespace {

// ---- Page windows from their resource, cascaded.

XvtRect Frame(PageWindow* pw) {
  // The window's frame in its normal state. A maximised window fails the state check, since its
  // normal rectangle would say nothing about where it is seen.
  XvtPlacement p;
  EXPECT_TRUE(xvt_win_get_placement(pw->win, &p));
  EXPECT_EQ(p.state, XvtShowState::Normal);
  return p.normal;
}

TEST_F(DialogRun, PageWindowsCascadeAndStartAgainAtTheTopLeft) {
  ASSERT_NE(Open(), nullptr);
  // Windows that fit the main window, not maximised.
  Prefs& prefs = PrefsGet();
  prefs.startMaximised = 0;
  prefs.left = prefs.top = 0;
  prefs.right = 400;
  prefs.bottom = 300;
  // The window opened above was placed before these preferences were set, so it goes, and the
  // cascade starts from no windows at all.
  WinRegistryDestroyAll();
  xvt_test_step();
  ASSERT_TRUE(PageWindows().empty());
  CmdNewPage(nullptr);
  CmdNewPage(nullptr);
  xvt_test_step();
  ASSERT_EQ(PageWindows().size(), 2u);
  XvtRect a = Frame(Window(0)), b = Frame(Window(1));
  // The order of the window list is not relied on: the upper one is taken as the first.
  if (b.top < a.top) std::swap(a, b);
  EXPECT_EQ(a.top, 0);
  EXPECT_EQ(a.left, 0);
  const long step = xvt_vobj_get_attr(NULL_WIN, ATTR_TITLE_HEIGHT);
  // Each window is one title bar's height lower and further right, which leaves the title of the
  // one behind visible. With a height of 20 the second starts at 20, 20.
  EXPECT_EQ(b.top - a.top, step);
  EXPECT_EQ(b.left - a.left, step);
  XvtRect area{};
  xvtk_child_area_get_rect(&area);
  // Compared with the area's width and not its right edge, because the frames are measured from
  // the area's own corner, where the first window has 0, 0.
  EXPECT_LE(b.right, area.right - area.left);
  EXPECT_LE(b.bottom, area.bottom - area.top);
  // All closed: the next one starts the cascade again.
  WinRegistryDestroyAll();
  xvt_test_step();
  CmdNewPage(nullptr);
  xvt_test_step();
  ASSERT_EQ(PageWindows().size(), 1u);
  const XvtRect c = Frame(Window(0));
  EXPECT_EQ(c.top, 0);
  EXPECT_EQ(c.left, 0);
}

}  // namespace

namespace {

TEST_F(DialogRun, IconsMustBeLocalFilesAndBrowseFillsTheField) {
  PageWindow* pw = Open();
  ASSERT_NE(pw, nullptr);
  const std::string icon = userDir + "/icon.gif";
  // The six bytes of a GIF signature with no picture after them; the test expects this to be
  // enough for the file to be accepted as an icon.
  std::ofstream(icon, std::ios::binary) << "GIF89a";
  struct {
    // Starts at -1 because 0 new rows is the right result for the missing file, and a script that
    // never ran must not look like it.
    int rowsAfterMissing = -1, rowsAfterGood = -1;
    std::string added, browsed;
    std::vector<std::string> boxes;
  } seen;
  script = [&](XvtWindow dlg) {
    EXPECT_EQ(Title(dlg), "Pref (MiniWeb Icons)");
    EXPECT_TRUE(xvt_vobj_is_visible(Ctl(dlg, 9)));
    const int before = static_cast<int>(Rows(Ctl(dlg, 5)).size());
    xvt_test_ctl_type(Ctl(dlg, 4), "image/x-test");
    xvt_test_ctl_type(Ctl(dlg, 8), "no-such-icon.gif");
    xvt_test_reset_boxes();
    // Dismisses the message about the icon name; the entry is not added and the dialog stays open
    // with what was typed.
    xvt_test_push_answer(1);
    xvt_test_ctl_click(Ctl(dlg, 1));
    seen.boxes = xvt_test_boxes_seen();
    seen.rowsAfterMissing = static_cast<int>(Rows(Ctl(dlg, 5)).size()) - before;
    // Browse puts the chosen file's path into the field.
    xvt_test_push_chooser(icon.c_str());
    xvt_test_ctl_click(Ctl(dlg, 9));
    seen.browsed = Title(Ctl(dlg, 8));
    // The type typed before the refused attempt is still in its field, so only the path had to
    // change for this Add to succeed.
    xvt_test_ctl_click(Ctl(dlg, 1));
    const std::vector<std::string> seconds = Rows(Ctl(dlg, 11));
    // Counted from the opening, so 1 means that the refused entry did not get in later either.
    seen.rowsAfterGood = static_cast<int>(seconds.size()) - before;
    if (!seconds.empty()) seen.added = seconds.back();
    xvt_test_ctl_click(Ctl(dlg, 2));  // Cancel: the table stays as it was
  };
  // Copied before the dialog opens, to show at the end that Cancel dropped even the entry that had
  // been added to the list.
  const auto table = PrefsGet().tables[kTableMiniWebIcons];
  MenuCommand(pw, 1249);
  ASSERT_EQ(seen.boxes.size(), 1u);
  EXPECT_NE(seen.boxes[0].find("The icon name must refer to an image file on your local system."), std::string::npos);
  EXPECT_EQ(seen.rowsAfterMissing, 0);
  EXPECT_EQ(seen.browsed, icon);
  EXPECT_EQ(seen.rowsAfterGood, 1);
  EXPECT_EQ(seen.added, icon);
  EXPECT_EQ(PrefsGet().tables[kTableMiniWebIcons], table);
}

}  // namespace

namespace {

// A selection made in the page takes the selection off the bar's fields.
TEST_F(DialogRun, SelectingInThePageClearsTheBarFieldsSelection) {
  PageWindow* pw = Open();
  ASSERT_NE(pw, nullptr);
  for (short id : {kBarLocationList, kBarTitleField}) {
    XvtWindow field = xvt_win_get_ctl(pw->bar, id);
    ASSERT_NE(field, NULL_WIN);
    // The range 0 to -1 selects the whole text. The check after it makes sure that something
    // really was selected, since an empty field would pass the final comparison without showing
    // anything.
    xvt_ctl_set_text_sel(field, 0, -1);
    int first = 0, last = 0;
    xvt_ctl_get_text_sel(field, &first, &last);
    ASSERT_GT(last, first) << id;
    MenuCommand(pw, 1094);  // Select All in the page
    xvt_ctl_get_text_sel(field, &first, &last);
    EXPECT_EQ(first, last) << "field " << id << " still has its selection";
  }
}

}  // namespace
