/*
 * Drives the program in two ways. BenchOpenPage starts it inside this process and runs its event
 * loop by hand, and BenchScrollKey works on the window it returns; BenchFirstPaint starts it as a
 * child and watches its output through BenchReadUntil. The loops check a steady clock against the
 * deadline between steps, so one long step can overrun it.
 */
#include "common/shell_drive.h"

#include <errno.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/peer_browser.h"
#include "document/page.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/pagewin.h"
#include "shell/splash.h"
#include "shell/startup.h"
#include "view/view.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

}  // namespace

PageWindow* BenchOpenPage(const std::string& page, const std::string& userDir, double deadlineMs) {
  static std::string a0 = "brelvo", a1 = "-userdir";
  std::string user = userDir;
  char* argv[] = {a0.data(), a1.data(), user.data()};
  AppPreInit(3, argv);
  const std::vector<std::string> args = {page};
  const auto t0 = Clock::now();
  AppInit(&args);
  while (MsSince(t0) < deadlineMs) {
    AppTick();
    xvt_app_process_pending_events();
    if (PageWindows().empty()) continue;
    // Window and document are looked up again on each turn, since the events just handled may have
    // changed them.
    PageWindow* pw = PageWindows()[0];
    View* v = pw->view;
    if (!v || !v->doc || !v->doc->root || (v->doc->flags & kDocLoading)) continue;
    PagePaneRefresh(pw);
    if (v->needsFormat || !v->vparaRoot) continue;
    // Not a click in the pane: that would put the caret in the page, and
    // the keys would then move the caret instead of scrolling.
    SplashClose();
    xvt_app_process_pending_events();
    return pw;
  }
  return nullptr;
}

double BenchScrollKey(PageWindow* pw, int key, double deadlineMs) {
  View* v = pw->view;
  const int32_t before = v->scrollY;
  XvtEvent ev;
  ev.type = E_CHAR;
  ev.v.chr.ch = key;
  const auto t0 = Clock::now();
  xvt_win_post_event(pw->pane, &ev);
  // Two things end the wait: the view has moved and no repaint is due. A key that cannot scroll,
  // such as Page Up at the top, runs to the deadline.
  while (v->scrollY == before || xvt_dwin_is_update_needed(pw->pane)) {
    if (MsSince(t0) > deadlineMs) return -1;
    xvt_app_process_pending_events();
  }
  return MsSince(t0);
}

double BenchReadUntil(int fd, const std::string& what, double deadlineMs) {
  const auto t0 = Clock::now();
  std::string seen;
  char buf[4096];
  for (;;) {
    const double left = deadlineMs - MsSince(t0);
    if (left <= 0) return -1;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left) + 1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return -1;
    if (ready == 0) continue;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return -1;
    seen.append(buf, static_cast<size_t>(n));
    // Searched before trimming, so a match in the middle of a read counts. For "first paint" 11
    // bytes are kept, so "first pai" ending one read is completed by "nt" starting the next.
    if (seen.find(what) != std::string::npos) return MsSince(t0);
    // Only the tail can still begin the text looked for.
    if (seen.size() > what.size()) seen.erase(0, seen.size() - what.size());
  }
}

double BenchFirstPaint(const std::string& program, const std::string& userDir, const std::string& page,
                       const std::vector<std::string>& env, double* cpuMs) {
  if (cpuMs) *cpuMs = -1;
  int fds[2];
  if (pipe(fds) != 0) return -1;
  mkdir(userDir.c_str(), 0700);
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = BenchSpawn({program, "-debug", "-userdir", userDir, page}, env, fds[1]);
  // With this copy closed, a program that dies ends the output, and the wait with it, before the
  // minute is up.
  close(fds[1]);
  double ms = -1;
  if (pid > 0 && BenchReadUntil(fds[0], "first paint", 60000) >= 0) {
    // Counted from before the spawn; the time BenchReadUntil gives starts later and serves only as
    // hit or miss.
    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (cpuMs) *cpuMs = BenchProcessCpuMs(pid);
  }
  close(fds[0]);
  BenchStop(pid);
  return ms;
}
