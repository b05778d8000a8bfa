// The command line: what each argument asks for, "-userdir" read before
// start-up (the last one wins), unknown options reported with message 131.
#include <gtest/gtest.h>

#include "base/path.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_place.h"
#include "shell/app.h"
#include "shell/cmdline.h"
#include "shell_harness.h"

namespace {

// A row states the whole result, so its -1 entries also check that an option leaves the other
// fields alone; -1 stands for "not given". Options match by exact case: "-page" sets start mode 0,
// while "-Page" lands in the unknown list. "-h" is accepted silently, neither a name nor unknown.
// Two "-load=" options in one row end with the value 2. An empty argument is dropped without a
// report.
TEST(CommandLine, ArgumentsTable) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> names;
    int startMode;
    int miniWebOpen;
    std::vector<std::string> unknown;
  } cases[] = {
      {{}, {}, -1, -1, {}},
      {{"Page.HTML"}, {"Page.HTML"}, -1, -1, {}},  // case is kept
      {{"a.html", "-frameset", "b.html"}, {"a.html", "b.html"}, 4, -1, {}},
      {{"-page"}, {}, 0, -1, {}},
      {{"-web"}, {}, 1, -1, {}},
      {{"-miniweb", "-h"}, {}, 2, -1, {}},
      {{"-load=mweb", "-load=both"}, {}, -1, 2, {}},
      {{"-userdir", "/tmp/u", "x.html"}, {"x.html"}, -1, -1, {}},
      {{"x.html", "-userdir"}, {"x.html"}, -1, -1, {}},  // no folder: the scan ends
      {{"-x", "--frob", "-Page"}, {}, -1, -1, {"-x", "--frob", "-Page"}},
      {{"", "y.html"}, {"y.html"}, -1, -1, {}},
  };
  for (const Case& c : cases) {
    const CommandLine got = ParseCommandLine(c.args);
    // The joined arguments label each failure, since the compared fields alone would not tell
    // which row broke.
    std::string what;
    for (const auto& a : c.args) what += a + " ";
    EXPECT_EQ(got.names, c.names) << what;
    EXPECT_EQ(got.startMode, c.startMode) << what;
    EXPECT_EQ(got.miniWebOpen, c.miniWebOpen) << what;
    EXPECT_EQ(got.unknown, c.unknown) << what;
  }
  // The two switches have no column in the table, so they are checked here.
  EXPECT_TRUE(ParseCommandLine({"-debug"}).debug);
  EXPECT_TRUE(ParseCommandLine({"-instrument"}).instrument);
}

TEST(CommandLine, NamesBecomeUrlsOrAbsolutePaths) {
  const std::string here = xvt_fsys_get_dir();
  EXPECT_EQ(CommandLineNameToUrl("Page.HTML"), here + "/Page.HTML");
  EXPECT_EQ(CommandLineNameToUrl("/abs/Page.html"), "/abs/Page.html");
  EXPECT_EQ(CommandLineNameToUrl("file:///abs/a.html"), "/abs/a.html");
  EXPECT_EQ(CommandLineNameToUrl("http://h/a.html"), "http://h/a.html");
  EXPECT_EQ(CommandLineNameToUrl("ftp://h/a.txt"), "ftp://h/a.txt");
}

TEST(CommandLine, UserDirTwiceTheLastWins) {
  // argv needs writable char pointers; data() supplies them, and the strings must outlive the
  // calls that use the array.
  std::string a = "brelvo", b = "-userdir", c = "/tmp/first", d = "page.html", e = "-userdir", f = "/tmp/second";
  char* argv[] = {a.data(), b.data(), c.data(), d.data(), e.data(), f.data()};
  EXPECT_EQ(UserDirOption(6, argv), "/tmp/second");
  // The folder found by the scan is also kept for later callers, not just returned.
  EXPECT_EQ(UserDirFolder(), "/tmp/second");
  // As the last argument, "-userdir" has no folder after it, and the result is empty.
  std::string g = "-userdir";
  char* argv2[] = {a.data(), d.data(), g.data()};
  EXPECT_EQ(UserDirOption(3, argv2), "");
}

// A name all in capitals keeps its first letter and has the rest lowered: "TESSMOR.EXE" gives
// "Tessmor". A lower-case name stays as it is. Folder and ".exe" go in either case. The flag is
// written on both outcomes: the second call has to turn the true left by the first back to false.
TEST(CommandLine, ApplicationNameFromTheExecutable) {
  bool previous = false;
  EXPECT_EQ(AppNameFromExe("/opt/x/TESSMOR.EXE", &previous), "Tessmor");
  EXPECT_TRUE(previous);
  EXPECT_EQ(AppNameFromExe("/usr/bin/tessmor.exe", &previous), "tessmor");
  EXPECT_FALSE(previous);
  EXPECT_EQ(AppNameFromExe("BRELVO", &previous), "Brelvo");
  EXPECT_EQ(AppNameFromExe("./brelvo", &previous), "brelvo");
}

// 0 means the option was answered and the program need not start; -1 means start-up goes on. In
// the third array "--help" follows "-userdir", so it is taken as the folder's name and not as a
// request for help.
TEST(CommandLine, EarlyOptionsAnswerWithoutStarting) {
  std::string a = "brelvo", h = "--help", v = "--version", u = "-userdir", w = "--help", p = "x.html";
  char* help[] = {a.data(), h.data()};
  char* version[] = {a.data(), v.data()};
  char* userdirNamedHelp[] = {a.data(), u.data(), w.data(), p.data()};
  char* plain[] = {a.data(), p.data()};
  FILE* out = std::tmpfile();
  EXPECT_EQ(AppEarlyOptions(2, help, out), 0);
  EXPECT_EQ(AppEarlyOptions(2, version, out), 0);
  EXPECT_EQ(AppEarlyOptions(4, userdirNamedHelp, out), -1);
  EXPECT_EQ(AppEarlyOptions(2, plain, out), -1);
  std::fclose(out);
}

TEST_F(ShellRun, UnknownOptionIsReportedWithMessage131AndIgnored) {
  // The answer has to be queued before Start, because the box comes up while the program starts.
  xvt_test_push_answer(1);
  Start({"-x", Fixture("second.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page"); }));
  // Exactly one box: the page named after the unknown option is opened, not reported too.
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("Unknown option (ignored): -x"), std::string::npos)
      << xvt_test_boxes_seen()[0];
}

TEST_F(ShellRun, WithoutNamesTheStartPageOpens) {
  Start({});
  // The window, its view and the document may not exist in the first passes, so each pointer is
  // tested before the next is followed.
  ASSERT_TRUE(TickUntil([&] {
    PageWindow* pw = Window();
    return pw && pw->view && pw->view->doc && pw->view->doc->root && !(pw->view->doc->flags & kDocLoading);
  }));
  EXPECT_NE(std::string(Window()->view->doc->url).find("velm.htm"), std::string::npos);
}


// With no page named, the start mode opens its new page: "-page" and the
// saved "Startup type" 0 a blank page, "-frameset" (type 4) a frameset.
struct StartModeCase {
  const char* what;
  std::vector<std::string> args;
  // 0 is a real startup type, which is why -1 marks "none" and the test below compares with >= 0.
  int startupType;      // written to the settings first; -1 none
  const char* titleHas; // in the new page's default title
};
void PrintTo(const StartModeCase& c, std::ostream* os) { *os << c.what; }

class StartMode : public ShellRun, public testing::WithParamInterface<StartModeCase> {};

TEST_P(StartMode, OpensItsNewPageWithoutComplaint) {
  const StartModeCase& c = GetParam();
  if (c.startupType >= 0) {
    // The settings must be on disk before Start, which is when the startup type takes effect.
    FILE* f = std::fopen((userDir + "/Dunmarq.prf").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "1 1 0\r\nStartup type: %d\r\n\r\n", c.startupType);
    std::fclose(f);
  }
  Start(c.args);
  Tick(3);
  // The streamed front() is evaluated only when the check fails, so it never runs on an empty
  // list.
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen().front();
  ASSERT_EQ(PageWindows().size(), 1u);
  DocInfo* doc = Window()->view->doc;
  ASSERT_NE(doc->title, nullptr);
  EXPECT_NE(std::string(doc->title).find(c.titleHas), std::string::npos) << doc->title;
}

// The generated names use the index because the descriptions contain spaces, which googletest does
// not allow in test names.
INSTANTIATE_TEST_SUITE_P(
    NoNames, StartMode,
    testing::Values(StartModeCase{"page option", {"-page"}, -1, "(Page "},
                    StartModeCase{"frameset option", {"-frameset"}, -1, "(FrameSet "},
                    StartModeCase{"startup type 0", {}, 0, "(Page "},
                    StartModeCase{"startup type 4", {}, 4, "(FrameSet "}),
    [](const testing::TestParamInfo<StartModeCase>& i) { return "Case" + std::to_string(i.index); });

// The main window's own menu numbers, used while no page window is open.
void TaskCommand(long tag) {
  // The event goes straight to the task window's handler, so it works with no page window to
  // dispatch through.
  XvtEvent ev{};
  ev.type = E_COMMAND;
  ev.v.cmd.tag = tag;
  TaskWinEvent(xvt_app_get_task_win(), &ev);
  xvt_test_step();
}

TEST_F(ShellRun, MainWindowMenuWorksWithNoPageWindow) {
  Start({Fixture("first.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }));
  // Window() is fetched anew each round since the one just closed is gone; the loop relies on
  // every close command shortening the list.
  auto closeAll = [&] {
    while (!PageWindows().empty()) MenuCommand(Window(), kCmdClose);
    Tick();
  };
  closeAll();
  // Without an entry in the recent list, the next command would have nothing to reopen.
  ASSERT_FALSE(PrefsGet().recent.empty());
  TaskCommand(1006);  // Open Recent, first entry
  EXPECT_TRUE(TickUntil([&] { return Shows("First Page"); }, 200)) << "Open Recent reopens the page";
  closeAll();
  // The tags of the recent entries do not run on: the first is 1006, the second 1415. An entry
  // with no page behind it must do nothing.
  TaskCommand(1415);  // the second entry: none yet
  Tick();
  EXPECT_TRUE(PageWindows().empty());
  struct NewCase {
    long tag;
    const char* titleHas;
  };
  // Closing all windows after each round keeps the expected count at one and starts the next
  // command with no page window again.
  for (const NewCase& n : {NewCase{1308, "(Page "}, NewCase{1309, "(FrameSet "}}) {
    TaskCommand(n.tag);
    Tick();
    ASSERT_EQ(PageWindows().size(), 1u) << n.tag;
    EXPECT_NE(std::string(Window()->view->doc->title).find(n.titleHas), std::string::npos) << n.tag;
    closeAll();
  }
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen().front();
  // Exit comes last because it ends the program the earlier steps need.
  TaskCommand(1024);  // Exit
  EXPECT_EQ(exitStatus, 0);
}


// Several names open cascaded: none maximised, each below and right of the
// one before, inside the main window's area.
TEST_F(ShellRun, SeveralNamesOpenCascaded) {
  Start({Fixture("first.html"), Fixture("second.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("First Page", 0) && Shows("Second Page", 1); }));
  XvtRect area{};
  xvtk_child_area_get_rect(&area);
  XvtPlacement first, second;
  ASSERT_TRUE(xvt_win_get_placement(Window(0)->win, &first));
  ASSERT_TRUE(xvt_win_get_placement(Window(1)->win, &second));
  EXPECT_EQ(first.state, XvtShowState::Normal);
  EXPECT_EQ(second.state, XvtShowState::Normal);
  EXPECT_GT(second.normal.top, first.normal.top);
  EXPECT_GT(second.normal.left, first.normal.left);
  // Placements are measured from the area's own corner, so the limit is its width and not its
  // right edge: an area from 100 to 740 allows a right edge up to 640.
  EXPECT_LE(second.normal.right, area.right - area.left);
  EXPECT_LE(second.normal.bottom, area.bottom - area.top);
}

}  // namespace
