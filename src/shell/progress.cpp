/*
 * Keeps one window handle and drives it as a gauge or a progress bar. The stored total picks which
 * toolkit calls are used until the window closes, so the two must change together. Callers reach
 * the window through a check that also forgets a handle whose window has since been destroyed.
 */
#include "shell/progress.h"

#include "platform/toolkit/xvt_app.h"
#include "shell/gauge.h"

namespace {

XvtWindow window = NULL_WIN;
long total = 0;  // 0: a progress bar
long done = 0;

bool Open() {
  if (window && !xvt_vobj_is_valid(window)) window = NULL_WIN;
  return window != NULL_WIN;
}

}  // namespace

int ProgressActive() { return Open() ? 1 : 0; }

void ProgressStart(long units, const char* text) {
  // Must run before the new total is stored: closing picks the gauge or bar call by the old one.
  ProgressDestroyAll();
  total = units > 0 ? units : 0;
  done = 0;
  XvtWindow task = xvt_app_get_task_win();
  if (total > 0) {
    window = GaugeCreate(task);
    if (!window) return;
    GaugeShow(window);
    SetGaugeText(window, text);
  } else {
    window = ProgressCreate(task);
    if (!window) return;
    ProgressShow(window);
    SetProgressText(window, text);
  }
}

int ProgressStep(long units) {
  if (!Open()) return 1;
  if (total > 0) {
    // With a total of 200, steps of 50 and 30 show 40 percent.
    done += units;
    // In 64 bits: a large upload's bytes times 100 do not fit a long of 32.
    SetGaugeValue(window, static_cast<int>(static_cast<long long>(done) * 100 / total));
    // Checked again after the update; a window gone by then counts as cancelled.
    return Open() ? GaugeAborted(window) : 1;
  }
  NextProgressValue(window);
  return Open() ? ProgressAborted(window) : 1;
}

void ProgressDestroyAll() {
  if (Open()) {
    if (total > 0) GaugeDestroy(window);
    else ProgressDestroy(window);
  }
  window = NULL_WIN;
  total = done = 0;
}

void ProgressWinHide() {
  if (!Open()) return;
  if (total > 0) GaugeHide(window);
  else ProgressHide(window);
}

int ProgressWinShow() {
  if (!Open()) return 0;
  if (total > 0) GaugeShow(window);
  else ProgressShow(window);
  return 1;
}

XvtWindow ProgressWindow() { return Open() ? window : NULL_WIN; }
