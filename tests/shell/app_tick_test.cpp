// The task window's handler: the 50 ms tick drives the registered hook,
// and closing the task window ends the application.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/path.h"

#include "platform/testing/xvt_test.h"
#include "platform/toolkit/xvt_app.h"
#include "shell/app.h"
#include "shell/prefs.h"
#include "shell/startup.h"

namespace {

// Runs the task window's handler by sending it events directly and moving a test clock, while
// CountTick counts the hook calls. The fixture writes the preferences before start-up, then
// installs the handler and the hook and resets the count. The create event starts the timer and
// the destroy event stops it; a close request takes the window away altogether.
int ticks = 0;
void CountTick() { ++ticks; }

class TaskWindow : public testing::Test {
 protected:
  void SetUp() override {
    // The create event runs the start-up: hooks in place, a private user
    // folder whose preferences open nothing.
    char tmpl[] = "/tmp/brelvo-tick-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    UserDirSet(dir.c_str());
    FILE* f = std::fopen((dir + "/Dunmarq.prf").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("1 1 0\r\nStartup type: 3\r\n\r\n", f);
    std::fclose(f);
    AppPreInit();
    task = xvt_test_app();
    ASSERT_NE(task, NULL_WIN);
    xvt_win_set_handler(task, TaskWinEvent);
    ticks = 0;
    AppSetTickHook(CountTick);
  }
  void TearDown() override {
    AppSetTickHook(nullptr);
    PrefsReset();
    std::system(("rm -rf '" + dir + "'").c_str());
  }
  XvtWindow task = NULL_WIN;
  std::string dir;
};

TEST_F(TaskWindow, CreateStartsTheFiftyMillisecondTick) {
  XvtEvent ev;
  ev.type = E_CREATE;
  xvt_win_dispatch_event(task, &ev);
  ASSERT_NE(AppTaskTimer(), 0);
  xvt_test_clock_advance(49);
  EXPECT_EQ(ticks, 0);
  xvt_test_clock_advance(1);
  EXPECT_EQ(ticks, 1);
  xvt_test_clock_advance(1000);
  // 1000 ms hold 20 periods of 50, added to the one already counted.
  EXPECT_EQ(ticks, 21);
  ev.type = E_DESTROY;
  xvt_win_dispatch_event(task, &ev);
  EXPECT_EQ(AppTaskTimer(), 0);
  xvt_test_clock_advance(1000);
  // Another 20 periods pass without a call, since the destroy event ended the timer.
  EXPECT_EQ(ticks, 21);
}

TEST_F(TaskWindow, ATickWithoutAHookDoesNothing) {
  // Takes away the hook SetUp installed; the 200 ms below cover four periods.
  AppSetTickHook(nullptr);
  XvtEvent ev;
  ev.type = E_CREATE;
  xvt_win_dispatch_event(task, &ev);
  xvt_test_clock_advance(200);
  EXPECT_EQ(ticks, 0);
}

TEST_F(TaskWindow, ClosingTheTaskWindowEndsTheApplication) {
  xvt_test_close_box(task);
  EXPECT_EQ(xvt_app_get_task_win(), NULL_WIN);
  EXPECT_FALSE(xvt_vobj_is_valid(task));
}

}  // namespace
