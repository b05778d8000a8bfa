// The command line: what each argument asks for, "-userdir" read before
// start-up (the last one wins), unknown options reported with message 131.
#include <gtest/gtest.h>

#include "base/path.h"
#include "shell/cmdline.h"
#include "shell_harness.h"

namespace {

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
    std::string what;
    for (const auto& a : c.args) what += a + " ";
    EXPECT_EQ(got.names, c.names) << what;
    EXPECT_EQ(got.startMode, c.startMode) << what;
    EXPECT_EQ(got.miniWebOpen, c.miniWebOpen) << what;
    EXPECT_EQ(got.unknown, c.unknown) << what;
  }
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
  std::string a = "brelvo", b = "-userdir", c = "/tmp/first", d = "page.html", e = "-userdir", f = "/tmp/second";
  char* argv[] = {a.data(), b.data(), c.data(), d.data(), e.data(), f.data()};
  EXPECT_EQ(UserDirOption(6, argv), "/tmp/second");
  EXPECT_EQ(UserDirFolder(), "/tmp/second");
  std::string g = "-userdir";
  char* argv2[] = {a.data(), d.data(), g.data()};
  EXPECT_EQ(UserDirOption(3, argv2), "");
}

TEST(CommandLine, ApplicationNameFromTheExecutable) {
  bool previous = false;
  EXPECT_EQ(AppNameFromExe("/opt/x/TESSMOR.EXE", &previous), "Tessmor");
  EXPECT_TRUE(previous);
  EXPECT_EQ(AppNameFromExe("/usr/bin/tessmor.exe", &previous), "tessmor");
  EXPECT_FALSE(previous);
  EXPECT_EQ(AppNameFromExe("BRELVO", &previous), "Brelvo");
  EXPECT_EQ(AppNameFromExe("./brelvo", &previous), "brelvo");
}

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
  xvt_test_push_answer(1);
  Start({"-x", Fixture("second.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page"); }));
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("Unknown option (ignored): -x"), std::string::npos)
      << xvt_test_boxes_seen()[0];
}

TEST_F(ShellRun, WithoutNamesTheStartPageOpens) {
  Start({});
  ASSERT_TRUE(TickUntil([&] {
    PageWindow* pw = Window();
    return pw && pw->view && pw->view->doc && pw->view->doc->root && !(pw->view->doc->flags & kDocLoading);
  }));
  EXPECT_NE(std::string(Window()->view->doc->url).find("velm.htm"), std::string::npos);
}

}  // namespace
