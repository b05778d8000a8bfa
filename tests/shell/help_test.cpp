// Context help: where a help page is looked for (the help folder beside the
// program, else the help location), which page a window, a dialog or a
// page's own LINK REL=help gives, and F1, the dialogs' Help buttons and the
// Help menus opening it in a page window, also from a server when the
// folder is missing.
#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "../net/peers.h"
#include "base/mem.h"
#include "base/path.h"
#include "base/url.h"
#include "platform/net/sock.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "platform/toolkit/xvt_wdef.h"
#include "shell/app.h"
#include "shell/auth_dialog.h"
#include "shell/dialog_table.h"
#include "shell/general_prefs.h"
#include "shell/help.h"
#include "shell_harness.h"
#include "view/history.h"
#include "view/spacing.h"

namespace {

// The source tree holds the shipped "help" folder, as a program folder does.
const std::string kSourceRoot = [] {
  char* real = realpath((std::string(BRELVO_FIXTURES) + "/../..").c_str(), nullptr);
  std::string root = real ? real : "";
  free(real);
  return root;
}();
constexpr const char* kWeb = "http://help.example/base/";

void Write(const std::string& path, const std::string& text) {
  xvt_fsys_mkdir_all(path.substr(0, path.rfind('/')).c_str());
  std::ofstream(path, std::ios::binary) << text;
}

std::string Page(const char* title, const char* head = "") {
  return std::string("<HTML><HEAD><TITLE>") + title + "</TITLE>" + head + "</HEAD><BODY><P>x</BODY></HTML>";
}

class HelpRun : public ShellRun {
 protected:
  void SetUp() override {
    ShellRun::SetUp();
    oldProgramDir = ProgramDirFolder();
    ProgramDirSet(kSourceRoot.c_str());
    HelpLocationSet(kWeb);
  }
  void TearDown() override {
    xvt_dlg_set_modal_script(nullptr);
    ProgramDirSet(oldProgramDir.c_str());
    ShellRun::TearDown();
  }
  PageWindow* Open(const std::string& html, const char* title, const char* name = "p.html") {
    Write(userDir + "/" + name, html);
    Start({userDir + "/" + name});
    EXPECT_TRUE(TickUntil([&] { return Shows(title); }));
    return Window();
  }
  // The page window that shows `url` (laid out), once one does.
  PageWindow* WindowShowing(const std::string& url) {
    PageWindow* found = nullptr;
    TickUntil([&] {
      for (PageWindow* pw : PageWindows())
        if (pw->view && pw->view->doc && pw->view->doc->url && url == pw->view->doc->url &&
            !(pw->view->doc->flags & kDocLoading))
          found = pw;
      return found != nullptr;
    });
    return found;
  }
  std::string Help(const char* folder, const char* page) const {
    std::string p = kSourceRoot + "/help/";
    if (folder) p += std::string(folder) + "/";
    return p + page;
  }
  std::string oldProgramDir;
};

// ---- Where a page is looked for ----

struct TargetCase {
  const char* name;
  bool withFolder;  // the program folder has a help folder
  const char* folder;
  const char* page;
  const char* want;  // "LOCAL/..." for the help folder, "WEB..." for the help location
};
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class HelpTarget : public testing::TestWithParam<TargetCase> {};

TEST_P(HelpTarget, LocalFolderElseHelpLocation) {
  const TargetCase& c = GetParam();
  const std::string dir = MakeTempDir("brelvo-help");
  if (c.withFolder) {
    Write(dir + "/help/contents.htm", "c");
    Write(dir + "/help/refer/pagemenu.htm", "m");
    Write(dir + "/help/tutorial/index.htm", "t");
  }
  const std::string old = ProgramDirFolder();
  ProgramDirSet(dir.c_str());
  HelpLocationSet(kWeb);
  std::string want = c.want;
  if (want.rfind("LOCAL", 0) == 0) want = dir + "/help" + want.substr(5);
  else if (want.rfind("WEB", 0) == 0) want = kWeb + want.substr(3);
  EXPECT_EQ(HelpPageTarget(c.folder, c.page), want);
  ProgramDirSet(old.c_str());
  RemoveTree(dir);
}

const TargetCase kTargets[] = {
    {"Contents", true, nullptr, "contents.htm", "LOCAL/contents.htm"},
    {"AnchorKeptFileFound", true, "refer", "pagemenu.htm#Edit_Undo", "LOCAL/refer/pagemenu.htm#Edit_Undo"},
    {"Tutorial", true, "tutorial", "index.htm", "LOCAL/tutorial/index.htm"},
    {"PageMissingLocally", true, "refer", "spell.htm", "WEBrefer/spell.htm"},
    {"NoFolderTutorial", false, "tutorial", "index.htm", "WEBtutorial/index.htm"},
    {"NoFolderNoSubfolder", false, nullptr, "faq.htm", "WEBfaq.htm"},
    {"NoHelp", true, "refer", "nohelp", ""},
    {"UrlUnchanged", true, "refer", "http://elsewhere.example/h.htm", "http://elsewhere.example/h.htm"},
    {"AbsolutePathUnchanged", true, "refer", "/srv/pages/h.htm", "/srv/pages/h.htm"},
};
INSTANTIATE_TEST_SUITE_P(Help, HelpTarget, testing::ValuesIn(kTargets),
                         [](const testing::TestParamInfo<TargetCase>& i) { return std::string(i.param.name); });

// Every page the program can ask for is in the folder it ships.
TEST(HelpFolder, HoldsEveryPageTheProgramNames) {
  const std::string old = ProgramDirFolder();
  ProgramDirSet(kSourceRoot.c_str());
  HelpLocationSet(kWeb);
  std::vector<std::pair<const char*, std::string>> pages = {
      {nullptr, "contents.htm"}, {nullptr, "helpsrch.htm"},  {nullptr, "resource.htm"},
      {nullptr, "faq.htm"},      {nullptr, "techsprt.htm"},  {"tutorial", "index.htm"},
  };
  for (const char* p : {"refer.htm", "glyphs.htm", "frames.htm", "keyboard.htm", "webwin.htm", "showhtml.htm",
                        "mapmaker.htm", "hotlist.htm", "palet.htm", "textarea.htm", "button.htm", "spell.htm",
                        "pagemenu.htm", "webmenu.htm"})
    pages.push_back({"refer", p});
  for (const DialogEntry* e = DialogTable(); e->resource; ++e)
    if (e->helpPage) pages.push_back({"refer", e->helpPage});
  for (const auto& [folder, page] : pages) {
    const std::string t = HelpPageTarget(folder, page);
    EXPECT_EQ(t.rfind(kSourceRoot, 0), 0u) << page << " is not shipped: " << t;
  }
  ProgramDirSet(old.c_str());
}

// The shipped pages link only to pages (and anchors) the folder holds, and
// each menu item's anchor is in the page of the page window's menus.
void HelpFiles(const std::string& dir, std::vector<std::string>* out) {
  std::vector<std::string> names;
  xvt_fsys_list_dir(dir.c_str(), &names);
  for (const std::string& n : names) {
    if (n == "." || n == "..") continue;
    XvtFileAttr a;
    xvt_fsys_get_file_attr((dir + "/" + n).c_str(), &a);
    if (a.isDir) HelpFiles(dir + "/" + n, out);
    else out->push_back(dir + "/" + n);
  }
}

// Whether the shipped page `path` exists and, with an anchor, names it.
::testing::AssertionResult Leads(const std::string& path, const std::string& anchor) {
  std::string text;
  if (!xvt_fsys_read_file(path.c_str(), &text)) return ::testing::AssertionFailure() << path << " is missing";
  if (!anchor.empty() && text.find("NAME=\"" + anchor + "\"") == std::string::npos)
    return ::testing::AssertionFailure() << path << " has no anchor " << anchor;
  return ::testing::AssertionSuccess();
}

TEST(HelpFolder, LinksLeadToShippedPagesAndAnchors) {
  std::vector<std::string> files;
  HelpFiles(kSourceRoot + "/help", &files);
  ASSERT_GT(files.size(), 30u);
  for (const std::string& file : files) {
    std::string text;
    ASSERT_TRUE(xvt_fsys_read_file(file.c_str(), &text));
    EXPECT_NE(text.find("<TITLE>"), std::string::npos) << file;
    const std::string folder = file.substr(0, file.rfind('/'));
    for (size_t at = text.find("HREF=\""); at != std::string::npos; at = text.find("HREF=\"", at + 1)) {
      const size_t from = at + 6, to = text.find('"', from);
      std::string href = text.substr(from, to - from);
      ASSERT_FALSE(is_url(href.c_str())) << file << ": " << href;
      const size_t hash = href.find('#');
      const std::string anchor = hash == std::string::npos ? "" : href.substr(hash + 1);
      const std::string name = href.substr(0, hash);
      EXPECT_TRUE(Leads(name.empty() ? file : folder + "/" + name, anchor)) << "linked from " << file;
    }
  }
}

// ---- Which page a window gives ----

long PlainHandler(XvtWindow, XvtEvent*) { return 0; }

TEST_F(HelpRun, PageOfWindowsDialogsAndPagesOwnLink) {
  PageWindow* pw = Open(Page("Plain"), "Plain");
  ASSERT_NE(pw, nullptr);
  // The page window, asked from its pane or from the Location field.
  EXPECT_EQ(HelpPageForWindow(pw->pane), "keyboard.htm");
  EXPECT_EQ(HelpPageForWindow(xvt_win_get_ctl(pw->bar, kBarLocationList)), "keyboard.htm");
  // A window whose handler no row of the dialog table holds has none.
  XvtRect r{10, 10, 200, 100};
  XvtWindow other = xvt_win_create(W_DOC, &r, "Other", 0, xvt_app_get_screen_win(), 0, PlainHandler, 0);
  ASSERT_NE(other, NULL_WIN);
  EXPECT_EQ(HelpPageForWindow(other), "");
  // A modeless dialog of the table: its row's page.
  XvtWindow auth = DlgCreateRes(kDlgModeless, 109, 0, AuthDlgEvent, 0);
  ASSERT_NE(auth, NULL_WIN);
  EXPECT_EQ(HelpPageForWindow(xvt_win_get_ctl(auth, 4)), "auth.htm");
  EXPECT_TRUE(xvt_vobj_is_valid(auth));  // a modeless dialog stays
  xvt_vobj_destroy(auth);
  // Every row with a handler gives its page to a window with that handler.
  for (const DialogEntry* e = DialogTable(); e->resource; ++e) {
    if (!e->handler) continue;
    XvtWindow w = xvt_win_create(W_DOC, &r, "Row", 0, xvt_app_get_screen_win(), 0, PlainHandler, 0);
    xvt_win_set_handler(w, e->handler);
    EXPECT_EQ(HelpPageForWindow(w), e->helpPage ? e->helpPage : "") << e->resource;
    xvt_win_set_handler(w, PlainHandler);
    xvt_vobj_destroy(w);
  }
  // The menu items of a page window: each page and anchor is shipped.
  EXPECT_EQ(HelpPageForTopic(pw->win, 32027), "pagemenu.htm#Edit_Cut");
  EXPECT_EQ(HelpPageForTopic(pw->win, 1243), "pagemenu.htm");
  for (long topic : {1004L, 1076L, 1088L, 1096L, 1101L, 32026L, 32027L, 32028L, 32029L}) {
    const std::string page = HelpPageForTopic(pw->win, topic);
    const size_t hash = page.find('#');
    ASSERT_NE(hash, std::string::npos) << topic;
    EXPECT_TRUE(Leads(Help("refer", page.substr(0, hash).c_str()), page.substr(hash + 1))) << topic;
  }
  EXPECT_EQ(HelpPageForTopic(other, 1004), "");  // a window without menu pages
  xvt_vobj_destroy(other);
}

struct RelCase {
  const char* name;
  const char* url;   // the page's address ("" for the local file)
  const char* head;  // its head
  const char* want;  // "LOCAL" for the folder of the local file
};
void PrintTo(const RelCase& c, std::ostream* os) { *os << c.name; }

class HelpRel : public HelpRun, public testing::WithParamInterface<RelCase> {};

TEST_P(HelpRel, PagesOwnHelpLink) {
  const RelCase& c = GetParam();
  PageWindow* pw = Open(Page("Rel", c.head), "Rel");
  ASSERT_NE(pw, nullptr);
  DocInfo* doc = pw->view->doc;
  if (*c.url) {
    myfree(doc->url);
    doc->url = mystrdup(c.url);
  }
  std::string want = c.want;
  if (want.rfind("LOCAL", 0) == 0) want = userDir + want.substr(5);
  EXPECT_EQ(HelpPageFromRelLink(pw->view, "keyboard.htm"), want);
}

const RelCase kRel[] = {
    {"NoLink", "", "", "keyboard.htm"},
    {"RelativeAgainstTheFile", "", "<LINK REL=HELP HREF=\"doc/h.htm\">", "LOCAL/doc/h.htm"},
    {"AgainstTheBase", "", "<BASE HREF=\"http://b.example/x/\"><LINK REL=help HREF=\"h.htm\">",
     "http://b.example/x/h.htm"},
    {"OtherRelIgnored", "", "<LINK REL=next HREF=\"n.htm\"><LINK REL=Help HREF=\"h.htm\">", "LOCAL/h.htm"},
    {"WebPageRelative", "http://w.example/a/p.html", "<LINK REL=help HREF=\"../h.htm\">",
     "http://w.example/h.htm"},
    // A page from the web never opens a file of this machine by F1.
    {"WebPageFileUrlRefused", "http://w.example/p.html", "<LINK REL=help HREF=\"file:///etc/passwd\">",
     "keyboard.htm"},
};
INSTANTIATE_TEST_SUITE_P(Help, HelpRel, testing::ValuesIn(kRel),
                         [](const testing::TestParamInfo<RelCase>& i) { return std::string(i.param.name); });

// ---- Opening help ----

TEST_F(HelpRun, F1InAPageWindowOpensItsPage) {
  PageWindow* pw = Open(Page("Mine"), "Mine");
  ASSERT_NE(pw, nullptr);
  xvt_test_key(pw->pane, XvtTestKey::F1);
  PageWindow* help = WindowShowing(Help("refer", "keyboard.htm"));
  ASSERT_NE(help, nullptr);
  EXPECT_NE(help, pw);
  EXPECT_STREQ(help->view->doc->title, "The Page Window");
}

TEST_F(HelpRun, F1InAPageWithRelHelpOpensThatPage) {
  Write(userDir + "/doc/h.htm", Page("Own Help"));
  PageWindow* pw = Open(Page("Rel", "<LINK REL=HELP HREF=\"doc/h.htm\">"), "Rel");
  ASSERT_NE(pw, nullptr);
  xvt_test_key(pw->pane, XvtTestKey::F1);
  PageWindow* help = WindowShowing(userDir + "/doc/h.htm");
  ASSERT_NE(help, nullptr);
  EXPECT_STREQ(help->view->doc->title, "Own Help");
}

bool prefsClosed = false;

TEST_F(HelpRun, F1AndHelpButtonInAModalDialogCloseItAndShowItsPage) {
  PageWindow* pw = Open(Page("Mine"), "Mine");
  ASSERT_NE(pw, nullptr);
  const int interval = PrefsGet().autoSaveFrequency;
  for (bool button : {false, true}) {
    xvt_test_reset_boxes();
    prefsClosed = false;
    xvt_dlg_set_modal_script(button ? +[](XvtWindow dlg) {
      xvt_vobj_set_title(xvt_win_get_ctl(dlg, 9), "77");  // typed, never applied
      xvt_test_ctl_click(xvt_win_get_ctl(dlg, 3));
      prefsClosed = !xvt_vobj_is_valid(dlg);
    }
                                    : +[](XvtWindow dlg) {
      xvt_test_key(xvt_win_get_ctl(dlg, 9), XvtTestKey::F1);
      prefsClosed = !xvt_vobj_is_valid(dlg);
    });
    MenuCommand(pw, 1243);
    xvt_dlg_set_modal_script(nullptr);
    EXPECT_TRUE(prefsClosed) << button;
    EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen().front();
    PageWindow* help = WindowShowing(Help("refer", "prefs.htm"));
    ASSERT_NE(help, nullptr) << button;
    EXPECT_STREQ(help->view->doc->title, "Preferences");
    EXPECT_EQ(PrefsGet().autoSaveFrequency, interval);  // the dialog went as Cancel goes
    PageWinClose(help);
    xvt_test_step();
  }
}

// A menu item's page opens at its anchor.
TEST_F(HelpRun, MenuItemPageOpensAtItsAnchor) {
  PageWindow* pw = Open(Page("Mine"), "Mine");
  ASSERT_NE(pw, nullptr);
  HelpShowPage("refer", HelpPageForTopic(pw->win, 1101));
  PageWindow* help = WindowShowing(Help("refer", "pagemenu.htm"));
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(TickUntil([&] { PagePaneRefresh(help); return !help->view->needsFormat; }));
  const int i = ViewFindAnchor(help->view, "Insert");
  ASSERT_GE(i, 0);
  EXPECT_EQ(help->view->scrollY, help->view->anchors[i].y - kAnchorTopMargin);
}

// The same for a page named with an anchor on the command line: the jump
// waits until the page has arrived instead of being spent on the empty view.
TEST_F(HelpRun, CommandLineNameWithAnAnchorOpensThere) {
  Start({Fixture("first.html") + "#far"});
  ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }));
  View* v = Window()->view;
  ASSERT_TRUE(TickUntil([&] { return v->pendingFragment == nullptr; }, 50));
  const int i = ViewFindAnchor(v, "far");
  ASSERT_GE(i, 0);
  EXPECT_EQ(v->scrollY, v->anchors[i].y - kAnchorTopMargin);
}

// A modeless dialog stays open beside its help page.
TEST_F(HelpRun, F1InAModelessDialogKeepsIt) {
  PageWindow* pw = Open(Page("Mine"), "Mine");
  ASSERT_NE(pw, nullptr);
  XvtWindow auth = DlgCreateRes(kDlgModeless, 109, 0, AuthDlgEvent, 0);
  ASSERT_NE(auth, NULL_WIN);
  xvt_test_key(xvt_win_get_ctl(auth, 4), XvtTestKey::F1);
  PageWindow* help = WindowShowing(Help("refer", "auth.htm"));
  ASSERT_NE(help, nullptr);
  EXPECT_STREQ(help->view->doc->title, "The Authentication Dialog");
  EXPECT_TRUE(xvt_vobj_is_valid(auth));
  xvt_vobj_destroy(auth);
}

TEST_F(HelpRun, HelpMenusOpenTheirPages) {
  PageWindow* pw = Open(Page("Mine"), "Mine");
  ASSERT_NE(pw, nullptr);
  MenuCommand(pw, 32452);
  PageWindow* contents = WindowShowing(Help(nullptr, "contents.htm"));
  ASSERT_NE(contents, nullptr);
  EXPECT_STREQ(contents->view->doc->title, "Brelvo Help: Contents");
  MenuCommand(pw, 1270);
  EXPECT_NE(WindowShowing(Help("tutorial", "index.htm")), nullptr);
  // The main window's own Help menu.
  XvtEvent ev{};
  ev.type = E_COMMAND;
  ev.v.cmd.tag = 1046;
  TaskWinEvent(xvt_app_get_task_win(), &ev);
  EXPECT_NE(WindowShowing(Help(nullptr, "faq.htm")), nullptr);
}

// With the help folder gone, the page comes from the help location.
TEST_F(HelpRun, MissingFolderFetchesFromTheHelpLocation) {
  std::string error;
  const TickSource old = net_set_tick_source(WallClockTicks);
  std::unique_ptr<TestPeer> peer = TestPeer::Start("http", "127.0.0.1", PickFreePort(), {}, &error);
  net_set_tick_source(old);
  ASSERT_NE(peer, nullptr) << error;
  Write(peer->dir() + "/www/help/refer/keyboard.htm", Page("Served Help"));
  PageWindow* pw = Open(Page("Mine"), "Mine");
  ASSERT_NE(pw, nullptr);
  ProgramDirSet(userDir.c_str());  // no "help" folder there
  HelpLocationSet((peer->base() + "/help/").c_str());
  xvt_test_key(pw->pane, XvtTestKey::F1);
  PageWindow* help = WindowShowing(peer->base() + "/help/refer/keyboard.htm");
  ASSERT_NE(help, nullptr);
  EXPECT_STREQ(help->view->doc->title, "Served Help");
}

// A bare start page name that is no file opens from the help folder when
// the folder has it, else the built-in start page does.
TEST_F(HelpRun, StartPageFromTheHelpFolder) {
  const std::string dir = MakeTempDir("brelvo-help");
  Write(dir + "/help/velm.htm", Page("Local Start"));
  ProgramDirSet(dir.c_str());
  Start({});
  EXPECT_TRUE(TickUntil([&] { return Shows("Local Start"); }));
  EXPECT_EQ(std::string(Window()->view->doc->url), dir + "/help/velm.htm");
  RemoveTree(dir);
}

// The native layer's queue of associations: grows by 50, and a window that
// goes takes its entries with it (through the event hook's destroy step).
TEST_F(HelpRun, AssociationQueueGrowsAndForgetsDestroyedWindows) {
  Start({});
  XvtRect r{10, 10, 200, 100};
  XvtWindow a = xvt_win_create(W_DOC, &r, "A", 0, xvt_app_get_screen_win(), 0, PlainHandler, 0);
  XvtWindow b = xvt_win_create(W_DOC, &r, "B", 0, xvt_app_get_screen_win(), 0, PlainHandler, 0);
  for (int i = 0; i < 30; ++i) HelpAssocQueue(a, i, 100 + i, 2);
  for (int i = 0; i < 30; ++i) HelpAssocQueue(b, i, 200 + i, 3);
  EXPECT_EQ(HelpAssocQueued(), 60);
  xvt_vobj_destroy(a);
  EXPECT_EQ(HelpAssocQueued(), 30);
  HelpAssocQueue(b, 99, 1, 1);  // into a freed slot
  EXPECT_EQ(HelpAssocQueued(), 31);
  HelpShutdown();
  EXPECT_EQ(HelpAssocQueued(), 0);
  xvt_vobj_destroy(b);
}

}  // namespace
