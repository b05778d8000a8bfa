// The progress gauge: hidden for the first second, values clamped to 0..100
// (the same value draws nothing), the progress bar's half cycle with the
// colours exchanged, Cancel seen by GaugeAborted (cleared by GaugeShow, kept
// by ProgressShow), and the progress window as the program's start-up
// wires it: a message box hides it, a synchronous wait ends on Cancel, and
// an upload steps a gauge by its bytes and stops on Cancel.
#include <gtest/gtest.h>

#include <string>

#include "crud/request.h"
#include "crud/store.h"
#include "crud/task.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dm.h"
#include "shell/alert.h"
#include "shell/gauge.h"
#include "shell/progress.h"
#include "shell_harness.h"

namespace {

class Gauges : public ShellRun {
 protected:
  void SetUp() override {
    ShellRun::SetUp();
    Start({});
  }
  void TearDown() override {
    ProgressDestroyAll();
    ShellRun::TearDown();
  }
  static void Wait(uint32_t ms) {
    xvt_test_clock_advance(ms);
    xvt_test_step();
  }
  static void ClickCancel(XvtWindow g) {
    XvtWindow cancel = xvt_win_get_ctl(g, kGaugeCancel);
    ASSERT_TRUE(cancel);
    ASSERT_TRUE(xvt_test_ctl_click(cancel));
  }
  // The colour in the middle of the bar's left and right quarter.
  static uint32_t BarAt(XvtWindow g, int quarter) {
    const int x = 2 * kGaugeUx + 15 * kGaugeUx * quarter / 4 + 15 * kGaugeUx / 8;
    return xvt_test_pixel(g, x, 2 * kGaugeUy + kGaugeUy / 2) & 0xFFFFFF;
  }
};

TEST_F(Gauges, ShowsOnlyAfterASecond) {
  XvtWindow g = GaugeCreate(xvt_app_get_task_win());
  ASSERT_TRUE(g);
  EXPECT_FALSE(IsGaugeVisible(g));
  GaugeShow(g);
  Wait(999);
  EXPECT_FALSE(IsGaugeVisible(g));
  Wait(1);
  EXPECT_TRUE(IsGaugeVisible(g));
  EXPECT_FALSE(GaugeArmed(g));
  // An operation over within the second never shows it.
  GaugeHide(g);
  EXPECT_FALSE(IsGaugeVisible(g));
  GaugeShow(g);
  Wait(600);
  GaugeHide(g);
  Wait(3000);
  EXPECT_FALSE(IsGaugeVisible(g));
  GaugeDestroy(g);
  EXPECT_FALSE(xvt_vobj_is_valid(g));
}

TEST_F(Gauges, ValuesAreClampedAndTheSameValueDrawsNothing) {
  XvtWindow g = GaugeCreate(xvt_app_get_task_win());
  GaugeShow(g);
  Wait(1000);
  ASSERT_TRUE(IsGaugeVisible(g));
  struct Case {
    int given, stored;
  } cases[] = {{150, 100}, {-5, 0}, {40, 40}, {100, 100}, {101, 100}};
  for (const Case& c : cases) {
    SetGaugeValue(g, c.given);
    EXPECT_EQ(GaugeValue(g), c.stored) << c.given;
  }
  // Full: the whole bar in the filled colour.
  EXPECT_EQ(BarAt(g, 0), 0x000080u);
  EXPECT_EQ(BarAt(g, 3), 0x000080u);
  SetGaugeValue(g, 50);
  EXPECT_EQ(BarAt(g, 0), 0x000080u);
  EXPECT_EQ(BarAt(g, 3), 0x808080u);
  const int draws = GaugeBarDraws(g);
  SetGaugeValue(g, 50);
  xvt_test_step();
  EXPECT_EQ(GaugeBarDraws(g), draws);
}

TEST_F(Gauges, ProgressBarFillsThenEmptiesWithTheColoursExchanged) {
  XvtWindow p = ProgressCreate(xvt_app_get_task_win());
  ProgressShow(p);
  Wait(1000);
  for (int i = 0; i < 150; ++i) NextProgressValue(p);
  EXPECT_EQ(GaugeValue(p), 150);
  // Half way through the second half: left half workspace grey, right half
  // the caption colour.
  EXPECT_EQ(BarAt(p, 0), 0x808080u);
  EXPECT_EQ(BarAt(p, 3), 0x000080u);
  for (int i = 0; i < 50; ++i) NextProgressValue(p);
  EXPECT_EQ(GaugeValue(p), 0);
  ProgressDestroy(p);
}

TEST_F(Gauges, CancelIsSeenUntilGaugeShowClearsIt) {
  XvtWindow g = GaugeCreate(xvt_app_get_task_win());
  GaugeShow(g);
  Wait(1000);
  EXPECT_EQ(GaugeAborted(g), 0);
  ClickCancel(g);
  EXPECT_EQ(GaugeAborted(g), 1);
  EXPECT_EQ(GaugeAborted(g), 1);
  // ProgressShow keeps the flag, GaugeShow clears it.
  ProgressShow(g);
  EXPECT_EQ(ProgressAborted(g), 1);
  GaugeShow(g);
  EXPECT_EQ(GaugeAborted(g), 0);
}

TEST_F(Gauges, TheProgressWindowStepsByUnitsAndHidesForAMessageBox) {
  EXPECT_EQ(ProgressActive(), 0);
  EXPECT_EQ(ProgressStep(1), 1);  // none open: stop
  ProgressStart(400, "Sending page.html");
  ASSERT_EQ(ProgressActive(), 1);
  XvtWindow g = ProgressWindow();
  EXPECT_EQ(xvt_test_shown_title(g), "Sending page.html");
  Wait(1000);
  EXPECT_TRUE(IsGaugeVisible(g));
  EXPECT_EQ(ProgressStep(100), 0);
  EXPECT_EQ(GaugeValue(g), 25);
  EXPECT_EQ(ProgressStep(300), 0);
  EXPECT_EQ(GaugeValue(g), 100);
  // A box hides the window while it is up; afterwards it is armed again.
  xvt_test_push_answer(1);
  static bool hiddenDuringBox;
  hiddenDuringBox = false;
  xvt_dm_set_before_ask_hook([] { hiddenDuringBox = !IsGaugeVisible(ProgressWindow()); });
  AlertBox("Note", "OK", nullptr, nullptr, nullptr, nullptr, "%s", "something");
  xvt_dm_set_before_ask_hook(SplashClose);
  EXPECT_TRUE(hiddenDuringBox);
  EXPECT_TRUE(GaugeArmed(g));
  Wait(1000);
  EXPECT_TRUE(IsGaugeVisible(g));
  // A new start replaces it: an indeterminate one steps by one.
  ProgressStart(0, "Saving");
  EXPECT_FALSE(xvt_vobj_is_valid(g));
  g = ProgressWindow();
  EXPECT_EQ(ProgressStep(5000), 0);
  EXPECT_EQ(GaugeValue(g), 1);
  ProgressDestroyAll();
  EXPECT_EQ(ProgressActive(), 0);
}

TEST_F(Gauges, CancelEndsASynchronousWait) {
  SilentServer server;
  CrudRequest* r = crud_get(server.Url().c_str(), nullptr);
  crud_submit(r, nullptr, nullptr, nullptr, nullptr);
  ProgressStart(0, "Waiting");
  ClickCancel(ProgressWindow());
  // Without the Cancel the wait would last until the socket's timeout: a
  // bound of passes stops it and fails the test instead.
  static CrudRequest* waiting;
  static int passes;
  waiting = r;
  passes = 0;
  TaskHooks* hooks = TaskHooksGet();
  void (*pump)() = hooks->process_events;
  hooks->process_events = [] {
    if (++passes == 5000) crud_abort(waiting);
  };
  EXPECT_EQ(SyncLoop(r), 1);
  hooks->process_events = pump;
  EXPECT_LT(passes, 5000) << "the wait did not see the Cancel";
  EXPECT_FALSE(crud_busy());
}

int32_t Body(size_t bytes) {
  DocWriter* w = crud_new_doc(200, "text/html");
  const std::string block(4096, 'x');
  for (size_t n = 0; n < bytes; n += block.size()) crud_write(w, block.data(), static_cast<int32_t>(block.size()));
  return crud_finish(w);
}

struct Outcome {
  int done = 0;
  int32_t status = 0;
};

TEST_F(Gauges, AnUploadStepsAGaugeAndStopsOnCancel) {
  // A server that takes the connection and never reads: the body stalls
  // once the socket's buffers are full.
  SilentServer server;
  static Outcome outcome;
  outcome = Outcome{};
  CrudRequest* r = crud_put(server.Url().c_str(), nullptr, nullptr, Body(64u << 20));
  crud_submit(r, [](void*, int32_t key) {
    outcome.done = 1;
    if (CrudDocument* d = crud_find_doc(key)) outcome.status = d->status;
  }, nullptr, nullptr, nullptr);
  ASSERT_TRUE(TickUntil([] { return ProgressActive() && GaugeValue(ProgressWindow()) > 0; }));
  XvtWindow g = ProgressWindow();
  EXPECT_EQ(xvt_test_shown_title(g), "/slow.html");
  EXPECT_LT(GaugeValue(g), 100);
  ClickCancel(g);
  ASSERT_TRUE(TickUntil([] { return outcome.done == 1; }));
  EXPECT_EQ(outcome.status, 500);
  EXPECT_EQ(ProgressActive(), 0);
}

}  // namespace
