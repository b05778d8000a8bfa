// Timers fired by the driven clock, and the clocks themselves.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/sys/xvt_clock.h"
#include "window_test_log.h"

using namespace wlog;
using testing::ElementsAre;

namespace {

class Timers : public WindowTest {};

// This outlives a single test, so a test that counts entries clears it first.
std::vector<uint32_t> fired;
long TickRecorder(XvtWindow w, XvtEvent* e) {
  // The tick is taken during delivery, which shows whether a long advance stops at each due time.
  // The event still goes on to Handler so that the log has it too.
  if (e->type == E_TIMER) fired.push_back(xvt_time_get_ticks());
  return Handler(w, e);
}

TEST_F(Timers, FireOnlyWhenTheClockPassesTheirTime) {
  XvtRect r = Rect(0, 0, 10, 10);
  XvtWindow w = xvt_win_create(W_DOC, &r, "", 0, xvt_test_app(), 0, TickRecorder, 1);
  fired.clear();
  // The due times are checked as differences from this value, so the clock need not start at zero.
  const uint32_t start = xvt_time_get_ticks();
  const long id = xvt_timer_create(w, 50);
  ASSERT_NE(id, 0);
  xvt_test_step();
  Take();
  xvt_test_clock_advance(49);
  EXPECT_TRUE(Only(Take(), "timer").empty());
  xvt_test_clock_advance(1);
  EXPECT_EQ(Only(Take(), "timer").size(), 1u);
  xvt_test_clock_advance(1000);
  // The clock goes from 50 to 1050 ms, so the timer is due at 100, 150 and so on up to 1050: 20
  // times, or 21 with the first.
  EXPECT_EQ(Only(Take(), "timer").size(), 20u);
  // Each fired at its own time, 50 ms apart.
  ASSERT_EQ(fired.size(), 21u);
  for (size_t i = 0; i < fired.size(); ++i) EXPECT_EQ(fired[i] - start, 50u * (i + 1));
  EXPECT_EQ(xvt_time_get_ticks() - start, 1050u);
  xvt_timer_destroy(id);
  xvt_test_clock_advance(500);
  EXPECT_TRUE(Only(Take(), "timer").empty());
}

TEST_F(Timers, SeveralTimersInterleaveByDueTime) {
  XvtWindow a = Doc(1), b = Doc(2);
  const long ta = xvt_timer_create(a, 30);
  const long tb = xvt_timer_create(b, 50);
  ASSERT_NE(ta, tb);
  xvt_test_step();
  Take();
  xvt_test_clock_advance(100);
  const std::string sa = "1 timer " + std::to_string(ta), sb = "2 timer " + std::to_string(tb);
  // 30 a, 50 b, 60 a, 90 a, 100 b
  EXPECT_THAT(Only(Take(), "timer"), ElementsAre(sa, sb, sa, sa, sb));
}

TEST_F(Timers, EndWithTheirWindowAndMayBeStoppedFromTheirOwnEvent) {
  static long self = 0;
  // A lambda without captures converts to a plain function pointer, so it takes the timer id from
  // the event.
  auto once = [](XvtWindow w, XvtEvent* e) -> long {
    Handler(w, e);
    if (e->type == E_TIMER) xvt_timer_destroy(e->v.timer.id);
    return 0;
  };
  XvtRect r = Rect(0, 0, 10, 10);
  XvtWindow w = xvt_win_create(W_DOC, &r, "", 0, xvt_test_app(), 0, once, 1);
  self = xvt_timer_create(w, 10);
  XvtWindow gone = Doc(2);
  xvt_timer_create(gone, 10);
  EXPECT_EQ(xvt_test_timer_count(), 2);
  xvt_vobj_destroy(gone);
  EXPECT_EQ(xvt_test_timer_count(), 1);
  xvt_test_step();
  Take();
  xvt_test_clock_advance(100);
  // 100 ms would hold ten periods; a single entry shows that the timer stopped itself, and that
  // the destroyed window's timer stayed silent.
  EXPECT_THAT(Only(Take(), "timer"), ElementsAre("1 timer " + std::to_string(self)));
  EXPECT_EQ(xvt_test_timer_count(), 0);
  EXPECT_EQ(xvt_timer_create(NULL_WIN, 10), 0);
  EXPECT_EQ(xvt_timer_create(w, -1), 0);
}

TEST_F(Timers, AWindowDestroyedByATimerGetsNoMoreTicks) {
  auto killer = [](XvtWindow w, XvtEvent* e) -> long {
    Handler(w, e);
    if (e->type == E_TIMER) xvt_vobj_destroy(w);
    return 0;
  };
  XvtRect r = Rect(0, 0, 10, 10);
  XvtWindow w = xvt_win_create(W_DOC, &r, "", 0, xvt_test_app(), 0, killer, 1);
  xvt_timer_create(w, 10);
  // Both timers are due at the same 10 ms. The first destroys the window, so the second, already
  // due, must be dropped.
  xvt_timer_create(w, 10);
  xvt_test_step();
  Take();
  xvt_test_clock_advance(100);
  EXPECT_EQ(Only(Take(), "timer").size(), 1u);
  EXPECT_FALSE(xvt_vobj_is_valid(w));
}

TEST(Clock, WallClockMovesWithTheManualTicks) {
  xvt_test_app();
  xvt_test_clock_set_time(1000000000);  // 2001-09-09 01:46:40 UTC
  EXPECT_EQ(xvt_time_now(), 1000000000);
  // 999 ms do not complete a second; the next millisecond does.
  xvt_test_clock_advance(999);
  EXPECT_EQ(xvt_time_now(), 1000000000);
  xvt_test_clock_advance(1);
  EXPECT_EQ(xvt_time_now(), 1000000001);
  xvt_test_clock_advance(60000);
  EXPECT_EQ(xvt_time_now(), 1000000061);
}

TEST(Clock, LocalTimePieces) {
  const char* old = std::getenv("TZ");
  // The text is copied because setenv may invalidate what getenv returned. Afterwards the old
  // pointer just tells a set TZ from an unset one.
  const std::string saved = old ? old : "";
  setenv("TZ", "UTC", 1);
  // tzset makes the C library read the changed TZ.
  tzset();
  XvtLocalTime t;
  ASSERT_TRUE(xvt_time_local(1000000000, &t));
  EXPECT_EQ(t.year, 2001);
  EXPECT_EQ(t.month, 9);
  EXPECT_EQ(t.day, 9);
  EXPECT_EQ(t.hour, 1);
  EXPECT_EQ(t.minute, 46);
  EXPECT_EQ(t.second, 40);
  EXPECT_EQ(t.weekday, 0);  // a Sunday
  EXPECT_FALSE(xvt_time_local(0, nullptr));
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

}  // namespace
