/*
 * Supplies a millisecond tick count and the wall time, either from the system or from values set
 * by hand. In manual mode the wall time is worked out from the ticks, so moving the ticks moves
 * both.
 */
#include "platform/sys/xvt_clock.h"

#include <time.h>

namespace {
bool manual = false;
uint32_t manualTicks = 1000;
time_t manualWallBase = 946684800;  // 2000-01-01 00:00:00 UTC
uint32_t manualWallTicks = 1000;

uint64_t monotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}
}  // namespace

uint32_t xvt_time_get_ticks() {
  if (manual) return manualTicks;
  uint32_t t = static_cast<uint32_t>(monotonicMs());
  // The system count skips 0, also when the 32-bit value wraps.
  return t ? t : 1;
}

time_t xvt_time_now() {
  // Unsigned subtraction survives a wrap of the ticks: from 4294966296 to 1500 is 2500 ms, so 2
  // whole seconds.
  if (manual) return manualWallBase + static_cast<time_t>((manualTicks - manualWallTicks) / 1000u);
  return time(nullptr);
}

bool xvt_time_local(time_t t, XvtLocalTime* out) {
  if (!out) return false;
  tm parts{};
  if (!localtime_r(&t, &parts)) return false;
  out->year = parts.tm_year + 1900;
  out->month = parts.tm_mon + 1;
  out->day = parts.tm_mday;
  out->hour = parts.tm_hour;
  out->minute = parts.tm_min;
  out->second = parts.tm_sec;
  out->weekday = parts.tm_wday;
  out->yearday = parts.tm_yday;
  return true;
}

void xvt_clock_set_manual(bool on) {
  // Switching on again while already manual keeps the current ticks and time.
  if (on && !manual) {
    manualTicks = 1000;
    manualWallTicks = manualTicks;
    manualWallBase = 946684800;
  }
  manual = on;
}

bool xvt_clock_is_manual() { return manual; }

void xvt_clock_set_ticks(uint32_t ticks) {
  if (manual) manualTicks = ticks;
}

void xvt_clock_set_time(time_t now) {
  if (!manual) return;
  manualWallBase = now;
  // Ties the new time to the current ticks, so only later ticks add to it.
  manualWallTicks = manualTicks;
}
