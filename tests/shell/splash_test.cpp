// The banner shown while the program starts: it stands in front of the page
// window without taking the keyboard focus from it, and closes by itself
// three seconds after start-up (or at the first key or click).
#include <gtest/gtest.h>

#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_dm_choose.h"
#include "shell/alert.h"
#include "platform/toolkit/xvt_win.h"
#include "platform/testing/xvt_test_dlg.h"
#include "shell_harness.h"

namespace {

class StartSplash : public ShellRun {
 protected:
  // The program's start-up with a page, the banner left as it is.
  void StartKeepingSplash() {
    std::vector<std::string> all = {"brelvo", "-userdir", userDir};
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    const std::vector<std::string> args = {Fixture("first.html")};
    AppPreInit(static_cast<int>(argv.size()), argv.data());
    AppInit(&args);
    xvt_test_step();
  }
};

TEST_F(StartSplash, TheBannerLeavesTheFocusWithThePageAndClosesByItself) {
  StartKeepingSplash();
  ASSERT_TRUE(SplashShown());
  ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }, 200));
  PageWindow* pw = Window();
  EXPECT_EQ(xvt_scr_get_focus_topwin(), pw->win);
  // Typing into the location field works while the banner shows.
  XvtWindow loc = xvt_win_get_ctl(pw->bar, kBarLocationList);
  xvt_scr_set_focus_vobj(loc);
  xvt_vobj_set_title(loc, "");
  ASSERT_TRUE(xvt_test_ctl_type(loc, Fixture("second.html").c_str()));
  ASSERT_TRUE(xvt_test_ctl_key(loc, XvtTestDlgKey::Enter));
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page"); }, 200));
  EXPECT_TRUE(SplashShown());
  // Three seconds after start-up it is gone.
  xvt_test_clock_advance(4000);
  Tick(2);
  EXPECT_FALSE(SplashShown());
  EXPECT_EQ(xvt_scr_get_focus_topwin(), pw->win);
}

TEST_F(StartSplash, AKeyInThePageOnlyClosesTheBanner) {
  StartKeepingSplash();
  ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }, 200));
  PageWindow* pw = Window();
  ASSERT_TRUE(SplashShown());
  const int scrolled = pw->view->scrollY;
  xvt_scr_set_focus_vobj(pw->pane);
  xvt_test_key(pw->pane, XvtTestKey::Down);
  xvt_test_step();
  EXPECT_FALSE(SplashShown());
  EXPECT_EQ(pw->view->scrollY, scrolled);
}


// Whatever asks the user something first takes the banner away: a question
// never opens behind it.
TEST_F(StartSplash, EveryKindOfQuestionClosesTheBannerFirst) {
  struct Ask {
    const char* what;
    void (*ask)();
  };
  const Ask asks[] = {
      {"the program's question box",
       [] { AlertBox("Create File", "OK", "Cancel", nullptr, nullptr, nullptr, "%s", "x.html does not exist.  Create it?"); }},
      {"the toolkit's error box", [] { xvt_dm_post_error("%s", "Something failed"); }},
      {"a file chooser",
       [] {
         char path[256] = {};
         xvt_dm_post_file_open("htm", "Open", "/", path, sizeof path);
       }},
  };
  StartKeepingSplash();
  // The test's answering script, told whether the banner showed at the time.
  static XvtModalScript answer;
  static bool shownWhileAsking;
  answer = xvt_dm_get_script();
  xvt_dm_set_script([](const XvtModalBox& box) {
    shownWhileAsking = SplashShown();
    return answer(box);
  });
  for (const Ask& a : asks) {
    SCOPED_TRACE(a.what);
    SplashOpen(xvt_app_get_screen_win(), false);
    ASSERT_TRUE(SplashShown());
    shownWhileAsking = true;
    xvt_test_push_answer(2);
    a.ask();
    EXPECT_FALSE(shownWhileAsking) << "the banner stood in front of the question";
    EXPECT_FALSE(SplashShown());
  }
  xvt_dm_set_script(answer);
}

}  // namespace
