// The MiniWeb window through the program's own start-up: the items of its
// menus that are not about its parts (the main window's items, new pages
// and MiniWebs in this one, Open, Webize, Stop), the keys of its key table
// that stand for items (the clipboard keys, Stop, the save keys), and a
// save asked for inside a task step, which waits for the idle loop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/mem.h"
#include "crud/task.h"
#include "document/page.h"
#include "edit/find.h"
#include "miniweb/lifecycle.h"
#include "miniweb/miniweb.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/testing/xvt_test.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_cb.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/find_dialog.h"
#include "shell/location_chooser.h"
#include "shell/miniweb_window.h"
#include "shell/pagewin.h"
#include "shell/pair_prefs.h"
#include "shell/task_commands.h"
#include "shell_harness.h"

namespace {

struct Site {
  std::string dir;
  Site() {
    char tmpl[] = "/tmp/brelvo-mwmenu-XXXXXX";
    dir = mkdtemp(tmpl);
    std::system(("cp -r '" + std::string(BRELVO_FIXTURES) + "/miniweb/site/.' '" + dir + "'").c_str());
  }
  ~Site() { std::system(("rm -rf '" + dir + "'").c_str()); }
  bool Has(const std::string& name) const { return access((dir + "/" + name).c_str(), F_OK) == 0; }
  std::string Bytes(const char* name) const {
    std::string bytes;
    xvt_fsys_read_file((dir + "/" + name).c_str(), &bytes);
    return bytes;
  }
};

struct Recorded {
  std::string entry;
  long arg;
};
std::vector<Recorded> g_recorded;
void Record(const char* entry, long arg) { g_recorded.push_back({entry, arg}); }

class MiniWebMenuRun : public ShellRun {
 protected:
  Site site;
  MiniWebWin* w = nullptr;
  MiniWebDoc* mw = nullptr;
  void SetUp() override {
    ShellRun::SetUp();
    xvt_test_reset_boxes();
    Start({site.dir + "/index.html"});
    ASSERT_TRUE(TickUntil([&] { return Shows("Site Home"); }));
    ASSERT_NE(Window()->miniWebButton, NULL_WIN);
    xvt_test_click(Window()->miniWebButton, XvtPoint{10, 10});
    xvt_test_step();
    ASSERT_EQ(MiniWebWindows().size(), 1u);
    w = MiniWebWindows()[0];
    mw = GraphViewDoc(&w->view);
    ASSERT_NE(mw, nullptr);
  }
  void TearDown() override {
    TaskCommandSetRecorder(nullptr);
    ShellRun::TearDown();
    DocDestroyAll();
    DocRegistriesClear();
  }
  void Command(long tag) {
    XvtEvent ev{};
    ev.type = E_COMMAND;
    ev.v.cmd.tag = tag;
    xvt_win_dispatch_event(w->win, &ev);
    xvt_test_step();
  }
  // A key as the toolkit reports it to the graph pane.
  void Key(int ch, bool shift = false, bool control = false) {
    XvtEvent ev{};
    ev.type = E_CHAR;
    ev.v.chr.ch = ch;
    ev.v.chr.shift = shift;
    ev.v.chr.control = control;
    xvt_win_dispatch_event(w->pane, &ev);
    xvt_test_step();
  }
  static std::string ClipboardText() {
    std::string text;
    if (!xvtk_cb_open(false)) return text;
    long size = 0;
    if (const char* data = xvtk_cb_get_data(CB_TEXT, nullptr, &size)) text.assign(data, static_cast<size_t>(size));
    xvtk_cb_close();
    return text;
  }
  bool NotAvailableSeen() const {
    for (const std::string& b : xvt_test_boxes_seen())
      if (b.find("not available") != std::string::npos) return true;
    return false;
  }
};

// The items that do here what the main window's items do reach the same
// commands (recorded, not run: Exit would end the test).
TEST_F(MiniWebMenuRun, TheMainWindowsItemsDoTheSameHere) {
  struct Case {
    long tag;
    const char* entry;
    long arg;
  } cases[] = {
      {1283, "CmdOpenRecent", 0},        {1284, "CmdOpenRecent", 1},
      {1285, "CmdOpenRecent", 2},        {1294, "CmdOpenRecent", 11},
      {1477, "CmdQuit", 0},              {1355, "GeneralPrefsDialog", 135},
      {1356, "NetworkPrefsDialog", 134}, {1357, "FontPrefsDialog", 142},
      {1358, "MimePrefsDialog", kPairExtMime}, {1359, "MimePrefsDialog", kPairViewers},
      {1361, "MimePrefsDialog", kPairMiniWebIcons}, {1362, "MimePrefsDialog", kPairSites},
      {1363, "AnimationChooser", 0},     {1367, "GlobalHistoryDialog", 0},
      {1368, "HotlistWinOpen", 0},       {1378, "ToggleToolTips", 0},
      {1486, "TogglePagePopups", 0},     {1380, "CmdAbout", 0},
  };
  TaskCommandSetRecorder(Record);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    g_recorded.clear();
    Command(c.tag);
    ASSERT_EQ(g_recorded.size(), 1u);
    EXPECT_EQ(g_recorded[0].entry, c.entry);
    EXPECT_EQ(g_recorded[0].arg, c.arg);
  }
  TaskCommandSetRecorder(nullptr);
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen().front();
}

// New MiniWeb makes one inside this one; New FrameSet and New Java make
// pages of this MiniWeb; Open and Webize open their choosers (Webize at
// this MiniWeb); Stop says it stopped.
TEST_F(MiniWebMenuRun, NewOpenWebizeAndStopActOnThisMiniWeb) {
  Command(1307);
  ASSERT_EQ(MiniWebWindows().size(), 2u);
  MiniWebDoc* sub = GraphViewDoc(&MiniWebWindows()[1]->view);
  ASSERT_NE(sub, nullptr);
  ASSERT_NE(sub->root, nullptr);
  EXPECT_EQ(std::string(sub->root), site.dir + "/MW1") << "named as the site names its files";
  EXPECT_TRUE(site.Has("MW1/document.wdd"));
  EXPECT_NE(DocFindPart(mw, "MW1"), nullptr) << "the new MiniWeb is a part of this one";

  struct Case {
    long tag;
    bool frameset;
    const char* ext;
  } pages[] = {{1313, true, ".html"}, {1278, false, ".java"}};
  for (const Case& c : pages) {
    SCOPED_TRACE(c.tag);
    const size_t before = PageWindows().size();
    Command(c.tag);
    ASSERT_EQ(PageWindows().size(), before + 1);
    DocInfo* doc = PageWindows().back()->view->doc;
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->miniWeb, mw);
    EXPECT_EQ((doc->flags2 & kDoc2Frameset) != 0, c.frameset);
    const std::string url = doc->url ? doc->url : "";
    EXPECT_EQ(url.compare(0, site.dir.size(), site.dir), 0) << url;
    EXPECT_EQ(url.substr(url.size() - std::strlen(c.ext)), c.ext) << url;
  }

  Command(1004);
  EXPECT_NE(LocationDlgOf(kLocOpen), NULL_WIN);
  Command(1344);
  XvtWindow webize = LocationDlgOf(kLocWebize);
  ASSERT_NE(webize, NULL_WIN);
  LocationRequest* r = LocationDlgRequest(webize);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(std::string(r->path).compare(0, site.dir.size(), site.dir), 0) << r->path;
  Command(1365);
  EXPECT_EQ(w->statusText, "Aborted");
  EXPECT_FALSE(NotAvailableSeen()) << xvt_test_boxes_seen().front();
}

// The copy key copies the selected part, with Control its URL (nothing
// selected: the MiniWeb's); the paste key pastes it as a second copy; the
// stop key stops; Shift+S saves every changed page, Ctrl+S alone does not.
TEST_F(MiniWebMenuRun, TheKeysOfTheWindowDoWhatTheirItemsDo) {
  MiniWebWinSelectPart(w, nullptr);
  const int beeps = xvt_test_beep_count();
  Key(K_COPY);
  EXPECT_EQ(xvt_test_beep_count(), beeps + 1) << "Copy with nothing selected";
  Key(K_COPY, false, true);
  EXPECT_EQ(ClipboardText().find(mw->root), 0u) << ClipboardText();

  DocPart* news = DocFindPart(mw, "news.html");
  ASSERT_NE(news, nullptr);
  MiniWebWinSelectPart(w, news);
  const size_t parts = DocPartCount(mw);
  Key(K_COPY);
  EXPECT_NE(ClipboardText().find(site.dir + "/news.html"), std::string::npos) << ClipboardText();
  Key(K_PASTE);
  Tick(10);
  EXPECT_EQ(DocPartCount(mw), parts + 1) << "pasted where it came from: a second copy";

  Key(K_STOP);
  EXPECT_EQ(w->statusText, "Aborted");

  DocInfo* home = Window()->view->doc;
  ASSERT_NE(home, nullptr);
  PageSetModified(home, true);
  Key(19);  // Ctrl+S without Shift
  Tick(5);
  EXPECT_TRUE(home->flags & kDocModified);
  Key('S', true);
  ASSERT_TRUE(TickUntil([&] { return !(home->flags & kDocModified); }, 200));
  EXPECT_FALSE(NotAvailableSeen()) << xvt_test_boxes_seen().front();
}

// Replace All through every page, with its first page still being fetched:
// closing the window asks whether to wait (Wait keeps it and the walk goes
// on); the window's Stop ends the walk there and no page is changed.
TEST_F(MiniWebMenuRun, AWalkStillFetchingAsksBeforeTheCloseAndEndsAtStop) {
  FindSettingsReset();
  FindPatternEdited("gadget");
  FindReplacementEdited("gizmo");
  Command(1099);
  XvtWindow dlg = FindDialogOfMiniWeb(w->win);
  ASSERT_NE(dlg, NULL_WIN);

  // Stop at once: the walk ends before any page is changed.
  xvt_test_ctl_click(xvt_win_get_ctl(dlg, 4));  // Replace All: the first page is asked for
  Key(K_STOP);
  EXPECT_EQ(w->statusText, "Aborted");
  Tick(40);
  EXPECT_EQ(w->statusText, "Aborted");
  for (DocInfo* d = PageListHead(); d; d = d->next) EXPECT_FALSE(d->flags & kDocModified) << d->url;

  // Again, and the window closed at once: Wait keeps it, and the walk goes on.
  xvt_test_ctl_click(xvt_win_get_ctl(dlg, 4));
  xvt_test_reset_boxes();
  xvt_test_push_answer(2);  // Wait
  XvtEvent close{};
  close.type = E_COMMAND;
  close.v.cmd.tag = kMwCmdClose;
  xvt_win_dispatch_event(w->win, &close);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("Incomplete Command: " + std::string(mw->root) +
                                          " is still processing a MiniWeb wide command.  Do you want to wait"),
            std::string::npos)
      << xvt_test_boxes_seen()[0];
  ASSERT_EQ(MiniWebWindows().size(), 1u) << "Wait keeps the window";
  ASSERT_TRUE(TickUntil([&] { return w->statusText == "Replacing done"; }, 400));
  FindSettingsReset();
}

// The window's Save asked for inside a task step saves nothing there (it
// would wait for requests); the next idle pass saves the MiniWeb.
int g_inStep = -1;
class SaveInStep : public Task {
 public:
  explicit SaveInStep(XvtWindow win) : Task(nullptr), win_(win) {}
  int Step() override {
    g_inStep = InRunTasks();
    XvtEvent ev{};
    ev.type = E_COMMAND;
    ev.v.cmd.tag = kMwCmdSave;
    xvt_win_dispatch_event(win_, &ev);
    return Finish(0);
  }

 private:
  XvtWindow win_;
};

TEST_F(MiniWebMenuRun, ASaveAskedInsideATaskStepRunsOnTheNextIdlePass) {
  const std::string before = site.Bytes("document.wdd");
  ASSERT_EQ(before.find("title=Renamed site"), std::string::npos);
  myfree(mw->title);
  mw->title = mystrdup("Renamed site");
  DocMarkModified(mw);
  new SaveInStep(w->win);
  RunTasks();
  EXPECT_EQ(g_inStep, 1);
  EXPECT_EQ(site.Bytes("document.wdd"), before) << "nothing written inside the step";
  EXPECT_TRUE(mw->flags & kMwSaveRequested);
  IdleTasksRun();
  EXPECT_NE(site.Bytes("document.wdd").find("title=Renamed site"), std::string::npos) << site.Bytes("document.wdd");
  EXPECT_FALSE(mw->flags & kMwSaveRequested);
  IdleTasksRun();  // once only
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen().front();
}

}  // namespace
