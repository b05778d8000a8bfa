// The task window's own work: the cache folder is made or emptied at start
// and holds the store's temporary files under numbered names; files dropped
// on the main window open in new windows, files dropped on a page open the
// first in that page's window and the rest in new ones.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/path.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_proc.h"
#include "shell/task_window.h"
#include "shell_harness.h"

namespace {

class TaskWork : public ShellRun {};

TEST_F(TaskWork, TheCacheFolderStartsEmptyAndHoldsNumberedTemporaryFiles) {
  const std::string cache = userDir + "/dqcache";
  fsys_mkdir(cache.c_str());
  std::ofstream(cache + "/old.tmp") << "left from the last run";
  Start({Fixture("first.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }));
  EXPECT_EQ(CacheFolder(), cache);
  EXPECT_FALSE(fsys_exists((cache + "/old.tmp").c_str()));

  struct Case {
    const char* ext;
    const char* tail;  // the name after its eight digits
  };
  const Case cases[] = {{nullptr, ".tmp"}, {"html", ".htm"}, {"a b", ".a"}, {"g#f", ".g"}, {"", ".tmp"}};
  std::string previous;
  for (const Case& c : cases) {
    char buf[1024];
    ASSERT_NE(CacheTempName(c.ext, buf, sizeof buf), nullptr);
    const std::string path = buf;
    ASSERT_EQ(path.rfind(cache + "/", 0), 0u) << path;
    const std::string name = path.substr(cache.size() + 1);
    EXPECT_EQ(name.size(), 8 + std::strlen(c.tail)) << name;
    EXPECT_EQ(name.substr(8), c.tail) << name;
    EXPECT_TRUE(fsys_exists(path.c_str()));  // made, so nobody else takes it
    EXPECT_NE(path, previous);
    previous = path;
  }
  // A taken name is skipped, not reused.
  auto number = [&](const char* path) { return std::stoi(std::string(path).substr(cache.size() + 1, 8)); };
  char a[1024], b[1024], taken[32];
  ASSERT_NE(CacheTempName("x", a, sizeof a), nullptr);
  std::snprintf(taken, sizeof taken, "%08d.x", number(a) + 1);
  std::ofstream(cache + "/" + taken) << "taken";
  ASSERT_NE(CacheTempName("x", b, sizeof b), nullptr);
  EXPECT_EQ(number(b), number(a) + 2);
}

TEST_F(TaskWork, DroppedFilesOpenInTheRightWindows) {
  Start({Fixture("first.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }));
  const std::string third = userDir + "/third.html";
  std::ofstream(third) << "<HTML><HEAD><TITLE>Third Page</TITLE></HEAD><BODY>3</BODY></HTML>";

  // On a page: the first file replaces the page, the other gets a window.
  PageWindow* pw = Window();
  ASSERT_TRUE(xvt_test_drop_files(pw->pane, XvtPoint{20, 20}, {Fixture("second.html"), third}));
  ASSERT_TRUE(TickUntil([&] { return PageWindows().size() == 2 && Shows("Second Page", 0) && Shows("Third Page", 1); },
                        200));

  // On the main window: every file in a window of its own.
  ASSERT_TRUE(xvt_test_drop_files(task, XvtPoint{5, 5}, {Fixture("first.html"), third}));
  ASSERT_TRUE(TickUntil([&] { return PageWindows().size() == 4; }, 200));
  EXPECT_TRUE(Shows("Second Page", 0));
}

// A drop is answered with the program's "drop.wav".
TEST_F(TaskWork, ADropPlaysItsSound) {
  Start({Fixture("first.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }));
  const std::string heard = userDir + "/heard";
  const std::string player = userDir + "/player.sh";
  std::ofstream(player) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$0.tmp\"\nmv \"$0.tmp\" \"" << heard
                        << "\"\n";
  chmod(player.c_str(), 0755);
  xvt_sound_set_player(player.c_str());
  ASSERT_TRUE(xvt_test_drop_files(Window()->pane, XvtPoint{20, 20}, {Fixture("second.html")}));
  for (int i = 0; i < 500 && access(heard.c_str(), F_OK) != 0; ++i) usleep(10000);
  xvt_sound_set_player(nullptr);
  std::stringstream got;
  got << std::ifstream(heard).rdbuf();
  EXPECT_NE(got.str().find("/drop.wav"), std::string::npos) << got.str();
}

}  // namespace
