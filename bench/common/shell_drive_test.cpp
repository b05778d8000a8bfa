// The benchmarks' drive of the program: started as a user starts it, the
// page takes the keys posted to it (the start-up banner does not swallow the
// first one), and every wait ends by its deadline with a miss instead of
// spinning.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "../../tests/shell/shell_harness.h"
#include "common/peer_browser.h"
#include "common/shell_drive.h"
#include "platform/toolkit/xvt_win.h"

namespace {

class BenchDrive : public ShellRun {
 protected:
  // A page several screens long.
  std::string LongPage() {
    const std::string path = userDir + "/long.html";
    std::ofstream out(path);
    out << "<HTML><HEAD><TITLE>Long</TITLE></HEAD><BODY>\n";
    for (int i = 0; i < 300; ++i) out << "<P>Paragraph " << i << " of the long page.</P>\n";
    out << "</BODY></HTML>\n";
    return path;
  }
};

TEST_F(BenchDrive, KeysPostedAfterStartUpScrollThePage) {
  PageWindow* pw = BenchOpenPage(LongPage(), userDir + "/user", 30000);
  ASSERT_NE(pw, nullptr);
  EXPECT_FALSE(SplashShown());
  const int32_t top = pw->view->scrollY;
  // Down, down and back up: each key moves the page and is waited on.
  const struct {
    int key;
    bool down;
  } kKeys[] = {{K_NEXT, true}, {K_NEXT, true}, {K_PREV, false}};
  for (const auto& k : kKeys) {
    const int32_t before = pw->view->scrollY;
    EXPECT_GE(BenchScrollKey(pw, k.key, 10000), 0) << "key " << k.key << " from " << before;
    EXPECT_EQ(pw->view->scrollY > before, k.down) << before << " -> " << pw->view->scrollY;
  }
  EXPECT_GT(pw->view->scrollY, top);
}

TEST_F(BenchDrive, AKeyThatCannotScrollIsAMissByTheDeadline) {
  PageWindow* pw = BenchOpenPage(LongPage(), userDir + "/user", 30000);
  ASSERT_NE(pw, nullptr);
  // At the top, Page Up has nowhere to go.
  ASSERT_EQ(pw->view->scrollY, 0);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_LT(BenchScrollKey(pw, K_PREV, 300), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
}

TEST_F(BenchDrive, APageThatNeverShowsIsAMissByTheDeadline) {
  SilentServer server;
  EXPECT_EQ(BenchOpenPage(server.Url(), userDir + "/user", 500), nullptr);
}

TEST(BenchReadUntil, ComesBackWithTheTextOrByTheDeadline) {
  const struct {
    const char* written;  // nullptr: nothing written, the other end kept open
    bool closed;
    bool found;
  } kCases[] = {
      {"starting\nfirst paint 12 ms\n", false, true},
      {"starting\nfirst pai", false, false},
      {"nothing of the kind\n", true, false},
      {nullptr, false, false},
  };
  for (const auto& c : kCases) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    if (c.written) {
      ASSERT_GT(write(fds[1], c.written, std::string(c.written).size()), 0);
    }
    if (c.closed) close(fds[1]);
    const double ms = BenchReadUntil(fds[0], "first paint", 200);
    EXPECT_EQ(ms >= 0, c.found) << (c.written ? c.written : "(nothing)");
    close(fds[0]);
    if (!c.closed) close(fds[1]);
  }
}

}  // namespace

namespace {

TEST(BenchRunChild, GivesTheOutputOrKillsTheChildByTheDeadline) {
  const struct {
    const char* script;
    bool ok;
    const char* out;
  } kCases[] = {
      {"echo 1 2 3", true, "1 2 3\n"},
      {"echo partial; exit 3", false, "partial\n"},
      {"echo early; exec sleep 30", false, "early\n"},
      {"exec 1>&-; sleep 30", false, ""},
  };
  for (const auto& c : kCases) {
    std::string out;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(BenchRunChild({"/bin/sh", "-c", c.script}, 500, &out), c.ok) << c.script;
    EXPECT_EQ(out, c.out) << c.script;
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20)) << c.script;
  }
}

}  // namespace

namespace {

// A display started and stopped leaves no socket or lock behind: each
// left would hold its number, and after some runs none would be free.
TEST(BenchXvfb, StoppedDisplayLeavesItsNumberFree) {
  if (!BenchHave("Xvfb")) GTEST_SKIP() << "no Xvfb here";
  for (int round = 0; round < 2; ++round) {
    const std::string display = BenchXvfbDisplay();
    ASSERT_FALSE(display.empty());
    const std::string n = display.substr(1);
    const std::string socket = "/tmp/.X11-unix/X" + n, lock = "/tmp/.X" + n + "-lock";
    EXPECT_EQ(access(socket.c_str(), F_OK), 0);
    BenchStopXvfb();
    EXPECT_NE(access(socket.c_str(), F_OK), 0) << socket;
    EXPECT_NE(access(lock.c_str(), F_OK), 0) << lock;
  }
}

}  // namespace
