// Clocks: the millisecond tick count and the wall clock. Tests can switch
// both to a manual clock that only moves when they move it.
#pragma once
#include <cstdint>
#include <ctime>

// Milliseconds on a monotonic clock (never 0, wraps after 49 days; compare
// differences, not values). The program's GetTickCount.
uint32_t xvt_time_get_ticks();
// Seconds since the epoch.
time_t xvt_time_now();

// The pieces of a time in the local time zone.
struct XvtLocalTime {
  int year = 0;     // four digits
  int month = 0;    // 1-12
  int day = 0;      // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 0;  // 0 Sunday
  int yearday = 0;  // 0-365
};
bool xvt_time_local(time_t t, XvtLocalTime* out);

// Manual clock. While on, the tick count and the wall clock stand still
// except when set; the wall clock moves with the ticks (one second per 1000
// ticks past the last xvt_clock_set_time). Switching it on starts it at
// tick 1000 and 2000-01-01 00:00:00 UTC.
void xvt_clock_set_manual(bool on);
bool xvt_clock_is_manual();
void xvt_clock_set_ticks(uint32_t ticks);
void xvt_clock_set_time(time_t now);
