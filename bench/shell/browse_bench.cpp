// The browser's main road timed through its real event loop:
//  - from process start to the first full paint of the pane for a 1 MB
//    page: the program's own binary, offscreen, started as a user starts
//    it ("-debug" makes it say when the first paint is done), beside the
//    settle time of a period browser (Dillo, under Xvfb) on the same page
//    in the same run, when Dillo is installed;
//  - one screen of scrolling (Page Down posted to the pane and handled by
//    the toolkit's event loop, repaint included) at the top, the middle and
//    the end of a 10 MB page.
// Goals: first paint within half of Dillo's time; a screen of scrolling in
// at most 5 ms, the same at the top, the middle and the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "common/peer_browser.h"
#include "common/shell_drive.h"
#include "document/page.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/pagewin.h"
#include "shell/startup.h"
#include "view/scroll.h"
#include "view/view.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// A page of about `bytes`: headings, paragraphs with links and inline
// markup, and lists, as pages of the period were written.
std::string MakePage(size_t bytes) {
  std::string o = "<HTML><HEAD><TITLE>Browse benchmark</TITLE></HEAD><BODY>\n";
  uint32_t seed = 7;
  auto next = [&](int n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 9) % static_cast<uint32_t>(n));
  };
  static const char* const kWords[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf",
                                       "hotel", "india", "juliet", "kilo", "lima", "mike", "november"};
  auto words = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += std::string(i ? " " : "") + kWords[next(14)];
    return s;
  };
  for (int s = 0; o.size() < bytes; ++s) {
    o += "<H2><A NAME=\"s" + std::to_string(s) + "\">Part " + std::to_string(s) + "</A></H2>\n";
    for (int p = 0; p < 4; ++p)
      o += "<P>" + words(12) + " <A HREF=\"#s" + std::to_string(next(s + 1)) + "\">" + words(2) + "</A> <B>" +
           words(3) + "</B> " + words(20) + " <I>" + words(4) + "</I>.</P>\n";
    o += "<UL><LI>" + words(6) + "<LI>" + words(8) + "<LI>" + words(5) + "</UL>\n";
  }
  return o + "</BODY></HTML>\n";
}

std::string tmpDir;

std::string WritePage(const char* name, size_t bytes) {
  const std::string path = tmpDir + "/" + name;
  std::ofstream(path, std::ios::binary) << MakePage(bytes);
  return path;
}

// Milliseconds from spawning the program to its "first paint" line; -1 on
// failure or when it has not said so within a minute.
double BrelvoFirstPaint(const std::string& page) {
  return BenchFirstPaint(BRELVO_BIN, tmpDir + "/user", page, {"QT_QPA_PLATFORM=offscreen"});
}

std::map<std::string, double> results;

void BM_FirstPaint1MB(benchmark::State& state) {
  static const std::string page = WritePage("page1m.html", 1 << 20);
  for (auto _ : state) {
    const double ms = BrelvoFirstPaint(page);
    if (ms < 0) {
      state.SkipWithError("the program gave no first paint");
      return;
    }
    state.SetIterationTime(ms / 1000);
    results["first"] = results.count("first") ? std::min(results["first"], ms) : ms;
  }
}
BENCHMARK(BM_FirstPaint1MB)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_DilloSettle1MB(benchmark::State& state) {
  static const std::string page = WritePage("page1m.html", 1 << 20);
  for (auto _ : state) {
    const double ms = BenchDilloSettle(page, tmpDir + "/dillo-home");
    if (ms < 0) {
      state.SkipWithError("Dillo or Xvfb is not installed");
      return;
    }
    state.SetIterationTime(ms / 1000);
    results["dillo"] = results.count("dillo") ? std::min(results["dillo"], ms) : ms;
  }
}
BENCHMARK(BM_DilloSettle1MB)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- Scrolling inside this process, through the toolkit's event loop

PageWindow* scrollWindow = nullptr;

bool OpenTenMegabytes() {
  if (scrollWindow) return true;
  static bool tried = false;
  if (tried) return false;
  tried = true;
  const std::string page = WritePage("page10m.html", 10 << 20);
  const std::string user = tmpDir + "/user-scroll";
  mkdir(user.c_str(), 0700);
  xvtk_app_open([](XvtWindow, XvtEvent*) -> long { return 0; }, "bench");
  xvt_dm_set_script([](const XvtModalBox&) { return 1; });
  scrollWindow = BenchOpenPage(page, user, 120000);
  return scrollWindow != nullptr;
}

// One screen of scrolling at `fraction` of the page, timed per screen: Page
// Down (Page Up when `up`), with the view put back in place untimed.
void ScrollAt(benchmark::State& state, double fraction, bool up) {
  if (!OpenTenMegabytes()) {
    state.SkipWithError("the 10 MB page did not open");
    return;
  }
  PageWindow* pw = scrollWindow;
  View* v = pw->view;
  const int32_t screen = v->windowHeight - 26;
  int32_t at = static_cast<int32_t>((v->layoutHeight - v->windowHeight) * fraction);
  at = std::max(up ? screen : 0, std::min(at, v->layoutHeight - v->windowHeight / 2 - screen));
  for (auto _ : state) {
    state.PauseTiming();
    ViewScrollVertical(v, at);
    xvt_dwin_update(pw->pane);
    state.ResumeTiming();
    // A screen takes milliseconds; a key that has not scrolled the page in
    // five seconds never will.
    const double ms = BenchScrollKey(pw, up ? K_PREV : K_NEXT, 5000);
    if (ms < 0) {
      state.SkipWithError("the key did not scroll the page within 5 s");
      return;
    }
    state.SetIterationTime(ms / 1000);
  }
}
void BM_ScrollScreenTop(benchmark::State& s) { ScrollAt(s, 0.0, false); }
void BM_ScrollScreenMiddle(benchmark::State& s) { ScrollAt(s, 0.5, false); }
void BM_ScrollScreenEnd(benchmark::State& s) { ScrollAt(s, 1.0, false); }
// Not a goal of its own: Page Up, for comparison.
void BM_ScrollScreenUpEnd(benchmark::State& s) { ScrollAt(s, 1.0, true); }
BENCHMARK(BM_ScrollScreenTop)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollScreenMiddle)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollScreenEnd)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollScreenUpEnd)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's mean time per iteration (ms) for the summary.
class Keeper : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred && r.iterations > 0) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/brelvo-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  tmpDir = tmpl;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  Keeper keeper;
  benchmark::RunSpecifiedBenchmarks(&keeper);
  BenchStopXvfb();
  std::system(("rm -rf '" + tmpDir + "'").c_str());

  auto t = [&](const char* name) {
    for (const auto& [k, v] : keeper.times)
      if (k.rfind(name, 0) == 0) return v;
    return -1.0;
  };
  const double first = results.count("first") ? results["first"] : -1;
  const double dillo = results.count("dillo") ? results["dillo"] : -1;
  const double top = t("BM_ScrollScreenTop"), middle = t("BM_ScrollScreenMiddle"), end = t("BM_ScrollScreenEnd");
  bool met = true;
  std::string missed;
  if (first >= 0 && dillo > 0) {
    std::printf("first paint of the 1 MB page: %.0f ms; Dillo settles in %.0f ms; ratio %.2f (goal at most 0.50)\n",
                first, dillo, first / dillo);
    if (first / dillo > 0.5) {
      met = false;
      missed += " first paint";
    }
  } else {
    std::printf("first paint of the 1 MB page: %.0f ms; no Dillo to compare with in this run\n", first);
  }
  std::printf("one screen down in the 10 MB page: top %.2f ms, middle %.2f ms, end %.2f ms (goal at most 5);"
              " one screen up at the end %.2f ms\n",
              top, middle, end, t("BM_ScrollScreenUpEnd"));
  const double worst = std::max({top, middle, end}), best = std::min({top, middle, end});
  if (worst > 5 || best < 0) {
    met = false;
    missed += " scrolling";
  }
  if (best > 0 && worst / best > 2) {
    met = false;
    missed += " scrolling-evenness";
  }
  std::printf(met ? "all goals met\n" : "GOAL MISSED:%s\n", missed.c_str());
  return 0;
}
