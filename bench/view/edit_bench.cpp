// Typing one character into the middle of a large generated page, through
// ViewTypeChar, the insertion and the edit refresh with the redraw of what
// changed, against a full layout of the same page in the same run. The
// goal: a typed character costs at most 1 % of a full layout, and the same
// on the 1 MB and the 10 MB page (it depends on the edited paragraph only).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "common/page_gen.h"
#include "common/shown_page.h"
#include "document/page.h"
#include "document/services.h"
#include "document/undo.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_win.h"
#include "view/caret.h"
#include "view/draw.h"
#include "view/edit.h"
#include "view/layout.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/style.h"
#include "view/top_state.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

std::map<std::string, double> msPerIteration;

const std::string& Page(int megabytes) {
  static std::map<int, std::string> pages;
  auto it = pages.find(megabytes);
  if (it == pages.end()) it = pages.emplace(megabytes, BenchGeneratePage(size_t(megabytes) * 1000000)).first;
  return it->second;
}

void BM_FullLayout(benchmark::State& st) {
  Shown page(Page(static_cast<int>(st.range(0))));
  for (auto _ : st) {
    ViewFreeLayout(page.view);
    ViewRelayout(page.view);
  }
}

void BM_TypeOneCharacter(benchmark::State& st) {
  Shown page(Page(static_cast<int>(st.range(0))));
  page.CaretInTheMiddle();
  int n = 0;
  for (auto _ : st) {
    // Words of five letters and a blank, as text is typed: one run of
    // hundreds of letters would make a word wider than the window, and the
    // window would scroll sideways with every line it fills.
    const int k = n++;
    ViewTypeChar(page.view, k % 6 == 5 ? ' ' : 'a' + (k % 26));
    ChunkyIdleReset();  // the idle pass between keystrokes
    if (n % 400 == 0) {
      // Keep the paragraph from growing without end: take the run back out.
      st.PauseTiming();
      ViewUndo(page.view);
      ChunkyIdleReset();
      st.ResumeTiming();
    }
  }
}

BENCHMARK(BM_FullLayout)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TypeOneCharacter)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      std::string name = r.benchmark_name();
      const size_t extra = name.find("/min_time");
      if (extra != std::string::npos) name.resize(extra);
      const size_t iters = name.find("/iterations");
      if (iters != std::string::npos) name.resize(iters);
      // Milliseconds whatever unit the run printed in.
      // CPU time: the machine may be shared, and wall time then counts other work.
      msPerIteration[name] = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1000.0;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

double Time(const char* what, int megabytes) {
  char name[64];
  std::snprintf(name, sizeof name, "%s/%d", what, megabytes);
  auto it = msPerIteration.find(name);
  return it == msPerIteration.end() ? 0 : it->second;
}

}  // namespace

int main(int argc, char** argv) {
  ShownEditingSetUp();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bool met = true;
  double per[2] = {0, 0};
  int i = 0;
  for (int mb : {1, 10}) {
    const double full = Time("BM_FullLayout", mb), type = Time("BM_TypeOneCharacter", mb);
    if (full <= 0 || type <= 0) continue;
    per[i++] = type;
    const double ratio = type / full;
    std::printf("%d MB page: one typed character %.3f ms, full layout %.1f ms, ratio %.5f (goal at most 0.01)\n", mb,
                type, full, ratio);
    if (ratio > 0.01) met = false;
  }
  if (per[0] > 0 && per[1] > 0) {
    const double growth = per[1] / per[0];
    std::printf("typing 10 MB / 1 MB: %.2fx (goal: the same, at most 1.5x)\n", growth);
    if (growth > 1.5) met = false;
  }
  std::printf("%s\n", met ? "goal met" : "goal missed: a typed character must cost at most 1 % of a full layout, "
                                         "the same on both pages");
  benchmark::Shutdown();
  return 0;
}
