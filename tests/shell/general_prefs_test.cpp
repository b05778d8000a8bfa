// General Preferences: the dialog shows the settings, OK stores what it
// shows and writes the file, a bad autosave interval keeps it open, and the
// HTML dialect switched to strict takes effect at once: the parser and
// writer follow it and every page window lays its page out again.
#include <fstream>

#include "html/lhtml.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "platform/toolkit/xvt_win.h"
#include "platform/testing/xvt_test_dlg.h"
#include "shell/app.h"
#include "shell/general_prefs.h"
#include "shell_harness.h"

namespace {

XvtWindow Ctl(XvtWindow dlg, short id) { return xvt_win_get_ctl(dlg, id); }

class GeneralPrefsRun : public ShellRun {
 protected:
  void TearDown() override {
    xvt_dlg_set_modal_script(nullptr);
    htmlConform = 0;
    ShellRun::TearDown();
  }
  PageWindow* Open() {
    const std::string page = userDir + "/p.html";
    std::ofstream(page, std::ios::binary) << "<HTML><HEAD><TITLE>G</TITLE></HEAD><BODY><P>x</BODY></HTML>";
    Start({page});
    EXPECT_TRUE(TickUntil([&] { return Shows("G"); }));
    return Window();
  }
};

struct Seen {
  bool strictShown = true, homeEnabled = true, stayedOpen = false, relayout = false;
  std::string autosave;
};
Seen seen;
bool seenCancelled = false;

TEST_F(GeneralPrefsRun, StrictHtmlFromTheDialogTakesEffectAndIsKept) {
  PageWindow* pw = Open();
  ASSERT_NE(pw, nullptr);
  ASSERT_EQ(htmlConform, 0);
  seen = Seen();
  xvt_dlg_set_modal_script([](XvtWindow dlg) {
    seen.strictShown = xvt_ctl_is_checked(Ctl(dlg, 11));
    char text[32] = {};
    seen.autosave = xvt_vobj_get_title(Ctl(dlg, 9), text, sizeof text);
    xvt_test_ctl_click(Ctl(dlg, 11));  // HTML 3.2
    xvt_test_ctl_click(Ctl(dlg, 26));  // start with a blank page: no home page field
    seen.homeEnabled = xvt_vobj_is_enabled(Ctl(dlg, 29));
    xvt_test_ctl_click(Ctl(dlg, 7));   // Unix style delete
    xvt_vobj_set_title(Ctl(dlg, 9), "5x");
    xvt_test_ctl_click(Ctl(dlg, 1));   // OK: refused, the interval is no number
    xvt_test_step();
    seen.stayedOpen = xvt_vobj_is_valid(dlg);
    xvt_vobj_set_title(Ctl(dlg, 9), "12");
    xvt_test_ctl_click(Ctl(dlg, 1));
    seen.relayout = PageWindows()[0]->view->needsFormat;
  });
  pw->view->needsFormat = false;
  MenuCommand(pw, 1243);
  EXPECT_FALSE(seen.strictShown);
  EXPECT_EQ(seen.autosave, "30");
  EXPECT_FALSE(seen.homeEnabled);
  EXPECT_TRUE(seen.stayedOpen);
  const Prefs& p = PrefsGet();
  EXPECT_EQ(p.conform, 1);
  EXPECT_EQ(p.autoSaveFrequency, 12);
  EXPECT_EQ(p.startupType, 0);
  EXPECT_EQ(p.deleteMode, 0);
  EXPECT_EQ(htmlConform, 1);
  EXPECT_TRUE(seen.relayout);  // the page is laid out again
  const std::string file = FileBytes(PrefsPath());
  EXPECT_NE(file.find("Conform: 1\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("AutoSaveFrequency: 12\r\n"), std::string::npos) << file;
  // Read back at the next start, the value is in effect again; reading the
  // lenient value switches back.
  htmlConform = 0;
  PrefsLoad();
  EXPECT_EQ(htmlConform, 1);
  PrefsGet().conform = 0;
  PrefsApply();
  EXPECT_EQ(htmlConform, 0);
}

TEST_F(GeneralPrefsRun, CancelKeepsEverySetting) {
  PageWindow* pw = Open();
  ASSERT_NE(pw, nullptr);
  const std::string before = PrefsFormat(PrefsGet());
  seenCancelled = false;
  xvt_dlg_set_modal_script([](XvtWindow dlg) {
    xvt_test_ctl_click(Ctl(dlg, 11));
    xvt_test_ctl_click(Ctl(dlg, 4));
    xvt_test_ctl_click(Ctl(dlg, 2));  // Cancel
    seenCancelled = true;  // the dialog was up
  });
  XvtEvent ev{};  // from the main window's menu
  ev.type = E_COMMAND;
  ev.v.cmd.tag = 1030;
  TaskWinEvent(xvt_app_get_task_win(), &ev);
  xvt_test_step();
  EXPECT_TRUE(seenCancelled);
  EXPECT_EQ(PrefsFormat(PrefsGet()), before);
  EXPECT_EQ(htmlConform, 0);
}

}  // namespace
