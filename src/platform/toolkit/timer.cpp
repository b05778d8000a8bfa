// Window timers. One table of timers with their next due times on the
// toolkit's tick clock; with the real clock one Qt timer wakes the loop at
// the earliest due time, with the manual clock the test harness moves the
// clock and the timers fall due on the way.
#include <QTimer>

#include <algorithm>
#include <map>

#include "platform/sys/xvt_clock.h"
#include "platform/toolkit/win_internal.h"

namespace {

struct Timer {
  XvtWindowRec* win = nullptr;
  uint64_t serial = 0;
  uint32_t interval = 1;
  uint32_t due = 0;
};

std::map<long, Timer> timers;  // by id: ids grow, so ties fire in creation order
long nextId = 1;
QTimer* wake = nullptr;

// Signed distance from `a` to `b` on the wrapping tick clock.
int32_t Until(uint32_t now, uint32_t due) { return static_cast<int32_t>(due - now); }

void Fire(long id) {
  auto it = timers.find(id);
  if (it == timers.end()) return;
  XvtWindowRec* w = it->second.win;
  if (window_serial(w) != it->second.serial) {
    timers.erase(it);
    return;
  }
  XvtEvent ev;
  ev.type = E_TIMER;
  ev.v.timer.id = id;
  window_deliver(w, &ev);
}

void Reschedule();

// Real clock: every timer that is due fires once (a late timer does not
// fire twice to catch up), then the wake-up is set for the next one.
void FireDue() {
  const uint32_t now = xvt_time_get_ticks();
  std::vector<long> due;
  for (auto& [id, t] : timers)
    if (Until(now, t.due) <= 0) due.push_back(id);
  for (long id : due) {
    auto it = timers.find(id);
    if (it == timers.end()) continue;
    it->second.due = now + it->second.interval;
    Fire(id);
  }
  Reschedule();
}

void Reschedule() {
  if (xvt_clock_is_manual() || timers.empty()) {
    if (wake) wake->stop();
    return;
  }
  if (!wake) {
    if (!app_ensure_qt()) return;
    wake = new QTimer;
    wake->setSingleShot(true);
    wake->setTimerType(Qt::PreciseTimer);
    QObject::connect(wake, &QTimer::timeout, [] { FireDue(); });
  }
  const uint32_t now = xvt_time_get_ticks();
  int32_t soonest = INT32_MAX;
  for (auto& [id, t] : timers) soonest = std::min(soonest, Until(now, t.due));
  wake->start(std::max<int32_t>(0, soonest));
}

}  // namespace

long xvt_timer_create(XvtWindow win, long interval) {
  XvtWinExt* x = window_ext(win);
  if (!x || x->destroying || interval < 0) return 0;
  Timer t;
  t.win = win;
  t.serial = x->serial;
  t.interval = static_cast<uint32_t>(std::max<long>(interval, 1));
  t.due = xvt_time_get_ticks() + t.interval;
  const long id = nextId++;
  timers[id] = t;
  Reschedule();
  return id;
}

void xvt_timer_destroy(long id) {
  if (timers.erase(id)) Reschedule();
}

void timers_window_gone(XvtWindowRec* w) {
  for (auto it = timers.begin(); it != timers.end();)
    it = it->second.win == w ? timers.erase(it) : std::next(it);
  Reschedule();
}

void timers_run_manual_until(uint32_t target) {
  if (!xvt_clock_is_manual()) return;
  for (;;) {
    const uint32_t now = xvt_time_get_ticks();
    long next = 0;
    int32_t best = INT32_MAX;
    for (auto& [id, t] : timers) {
      const int32_t d = Until(now, t.due);
      if (d < best) {
        best = d;
        next = id;
      }
    }
    // The earliest timer, if it falls due before the target.
    if (!next || Until(now, target) < best) break;
    Timer& t = timers[next];
    if (best > 0) xvt_clock_set_ticks(t.due);
    t.due += t.interval;
    Fire(next);
  }
  xvt_clock_set_ticks(target);
}

void timers_rebase() {
  const uint32_t now = xvt_time_get_ticks();
  for (auto& [id, t] : timers) t.due = now + t.interval;
  Reschedule();
}

int timers_count() { return static_cast<int>(timers.size()); }

void timers_destroy_all() {
  timers.clear();
  Reschedule();
}
