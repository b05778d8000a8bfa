// The format and paste commands on the 1 MB generated page, each with its
// refresh, against a full layout of the same page in the same run: Bold
// over a selection of ten paragraphs, and a paste of 100 KB of plain text
// (one paragraph per line, one undo step). The goal: each costs at most
// 5 % of a full layout. What the paste leaves to the idle pass, and the
// undo and redo of the paste, are timed apart and printed, not judged.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "common/page_gen.h"
#include "common/shown_page.h"
#include "document/page.h"
#include "document/services.h"
#include "document/undo.h"
#include "edit/format.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_cb.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/clipboard_cmds.h"
#include "view/caret.h"
#include "view/draw.h"
#include "view/edit.h"
#include "view/layout.h"
#include "view/lazy_layout.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/style.h"
#include "view/top_state.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

std::map<std::string, double> msPerIteration;

using Clock = std::chrono::steady_clock;
double MsSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Per paste: the idle pass after it and the undo of it, timed apart.
struct PasteAfter {
  double idleMs = 0, slices = 0, undoMs = 0, undoLayouts = 0, redoMs = 0, redoLayouts = 0;
} pasteIdle;

const std::string& Page(int megabytes) { return BenchGeneratedPageMB(megabytes); }

// Selects ten plain top-level paragraphs near the middle of the page; how
// many it found.
int TenParagraphs(View* view) {
  std::vector<vpara*> run;
  for (vpara* vp = VparaFirstLeaf(view->vparaRoot); vp; vp = VparaNextLeaf(vp)) {
    const bool plain = vp->para && vp->para->code == TAG_P && vp->para->text && vp->para->length > 20 &&
                       !VparaCell(vp);
    if (!plain) {
      if (run.size() < 10) run.clear();
      continue;
    }
    if (vp->y < view->documentHeight / 2 && run.size() < 10) run.clear();
    run.push_back(vp);
    if (run.size() == 10 && run.front()->y >= view->documentHeight / 2) break;
    if (run.size() > 10) run.erase(run.begin());
  }
  if (run.empty()) return 0;
  view->scrollY = std::max<int32_t>(0, run.front()->y - kShownBand / 3);
  ViewSelectRange(view, run.front()->para->id, 0, run.back()->para->id, run.back()->para->length);
  ViewSetFocus(view);
  ViewRedrawAll(view);
  return static_cast<int>(run.size());
}

void BM_FullLayout(benchmark::State& st) {
  Shown page(Page(1));
  for (auto _ : st) {
    ViewFreeLayout(page.view);
    ViewRelayout(page.view);
  }
}

void BM_BoldTenParagraphs(benchmark::State& st) {
  Shown page(Page(1));
  if (TenParagraphs(page.view) != 10) st.SkipWithError("no run of ten paragraphs");
  const int64_t layouts = ViewFullLayoutCount();
  for (auto _ : st) {
    CmdTypeStyle(page.view, TAG_B);  // on, then off again the next time
    ChunkyIdleReset();
  }
  st.counters["full_layouts"] =
      benchmark::Counter(static_cast<double>(ViewFullLayoutCount() - layouts), benchmark::Counter::kAvgIterations);
}

// Undo or redo with its layout; adds its time and full layouts when asked.
void Step(Shown& page, void (*step)(View*), double* ms, int64_t* layouts) {
  const int64_t before = ViewFullLayoutCount();
  const auto start = Clock::now();
  step(page.view);
  DocFormatPendingViews(page.doc);
  ChunkyIdleReset();
  if (ms) *ms += MsSince(start);
  if (layouts) *layouts += ViewFullLayoutCount() - before;
}

void BM_Paste100KB(benchmark::State& st) {
  Shown page(Page(1));
  page.CaretInTheMiddle();
  std::string text;
  for (int line = 0; text.size() < 100000; ++line)
    text += "Pasted line " + std::to_string(line) + " of plain text that goes on for a while.\r\n";
  int64_t layouts = 0, undoLayouts = 0, redoLayouts = 0, slices = 0;
  double idleMs = 0, undoMs = 0, redoMs = 0;
  for (auto _ : st) {
    st.PauseTiming();
    xvtk_cb_open(true);
    xvtk_cb_put_data(CB_TEXT, nullptr, static_cast<long>(text.size()), text.data());
    xvtk_cb_close();
    st.ResumeTiming();
    const int64_t before = ViewFullLayoutCount();
    ViewPasteClipboard(page.view);
    ChunkyIdleReset();
    st.PauseTiming();
    layouts += ViewFullLayoutCount() - before;
    // What the paste left to the idle pass, slice by slice (not judged).
    const auto idle = Clock::now();
    while (ViewLazyLayoutPending(page.view)) {
      ViewLazyLayoutSlice(page.view, kLazyLayoutSlice);
      ++slices;
    }
    idleMs += MsSince(idle);
    // Undone, redone and undone again, so that the next paste finds the
    // same page; the first two timed.
    Step(page, ViewUndo, &undoMs, &undoLayouts);
    Step(page, ViewRedo, &redoMs, &redoLayouts);
    Step(page, ViewUndo, nullptr, nullptr);
    st.ResumeTiming();
  }
  st.counters["full_layouts"] = benchmark::Counter(static_cast<double>(layouts), benchmark::Counter::kAvgIterations);
  const double n = static_cast<double>(st.iterations());
  pasteIdle = {idleMs / n, static_cast<double>(slices) / n, undoMs / n, static_cast<double>(undoLayouts) / n,
               redoMs / n, static_cast<double>(redoLayouts) / n};
}

BENCHMARK(BM_FullLayout)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BoldTenParagraphs)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Paste100KB)->Unit(benchmark::kMillisecond)->Iterations(5);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      std::string name = r.benchmark_name();
      const size_t cut = name.find('/');
      if (cut != std::string::npos) name.resize(cut);
      // CPU time: the machine may be shared, and wall time then counts other work.
      msPerIteration[name] = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1000.0;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  ShownEditingSetUp();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double full = msPerIteration["BM_FullLayout"];
  bool met = full > 0;
  for (const char* what : {"BM_BoldTenParagraphs", "BM_Paste100KB"}) {
    const double t = msPerIteration[what];
    if (full <= 0 || t <= 0) {
      met = false;
      continue;
    }
    std::printf("%s: %.2f ms, full layout %.1f ms, ratio %.4f (goal at most 0.05)\n", what, t, full, t / full);
    if (t / full > 0.05) met = false;
  }
  if (msPerIteration.count("BM_Paste100KB"))
    std::printf("after the paste (not judged): idle pass %.2f ms in %.0f slices; undo %.2f ms with %.1f full "
                "layouts; redo %.2f ms with %.1f\n",
                pasteIdle.idleMs, pasteIdle.slices, pasteIdle.undoMs, pasteIdle.undoLayouts, pasteIdle.redoMs,
                pasteIdle.redoLayouts);
  std::printf("%s\n", met ? "goal met" : "goal missed: Bold over ten paragraphs and a 100 KB paste must each cost "
                                         "at most 5 % of a full layout of the 1 MB page");
  benchmark::Shutdown();
  return 0;
}
