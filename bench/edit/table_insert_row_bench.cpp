// Insert Row in the middle of a table of 1000 rows (three cells each, a
// few words in every cell), with the re-layout of the view that follows,
// against a full layout of the same page in the same run. The goal: the
// row costs at most 2 % of the full layout. Each inserted row is undone
// outside the timing, so every iteration finds the same page.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/shown_page.h"
#include "edit/table_edit.h"
#include "view/edit.h"
#include "view/layout.h"

namespace {

std::map<std::string, double> msPerIteration;

// The page: a heading, the table, a closing paragraph; the same bytes on
// every machine.
const std::string& Page() {
  static const std::string page = [] {
    std::string p = "<HTML><HEAD><TITLE>Rows</TITLE></HEAD><BODY><H1>A long table</H1><TABLE BORDER>";
    for (int r = 0; r < 1000; r++) {
      p += "<TR>";
      for (int c = 0; c < 3; c++)
        p += "<TD>row " + std::to_string(r) + " cell " + std::to_string(c) + (c == 1 ? " with more words" : "") +
             "</TD>";
      p += "</TR>";
    }
    p += "</TABLE><P>After the table.</P></BODY></HTML>";
    return p;
  }();
  return page;
}

// The caret in the first cell of row 500.
bool CaretInRow500(Shown& page) {
  int row = 0;
  for (vpara* vp = VparaFirstLeaf(page.view->vparaRoot); vp; vp = VparaNextLeaf(vp)) {
    vpara* cell = VparaCell(vp);
    if (!cell || !cell->para || cell->para->code != TAG_TD) continue;
    if (cell->parent && cell->parent->firstChild == cell && row++ == 500) {
      ViewSelectRange(page.view, vp->para->id, 0, vp->para->id, 0);
      ViewSetFocus(page.view);
      return true;
    }
  }
  return false;
}

void BM_FullLayout(benchmark::State& st) {
  Shown page(Page());
  for (auto _ : st) {
    ViewFreeLayout(page.view);
    ViewRelayout(page.view);
  }
}

void BM_InsertRowInTheMiddle(benchmark::State& st) {
  Shown page(Page());
  if (!CaretInRow500(page)) st.SkipWithError("no row 500");
  const int64_t layouts = ViewFullLayoutCount();
  for (auto _ : st) {
    // A view the row could not go into alone is laid out inside the
    // command; the page's ids below the row wait for the idle pass, which
    // numbers them untimed here.
    ViewInsertRow(page.view);
    st.PauseTiming();
    DocFormatPendingViews(page.doc);
    ViewUndo(page.view);
    DocFormatPendingViews(page.doc);
    ChunkyIdleReset();
    st.ResumeTiming();
  }
  st.counters["full_layouts"] = benchmark::Counter(static_cast<double>(ViewFullLayoutCount() - layouts) / 2,
                                                   benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_FullLayout)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_InsertRowInTheMiddle)->Unit(benchmark::kMillisecond)->Iterations(5);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      msPerIteration[r.benchmark_name()] =
          r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1000.0;
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  ShownEditingSetUp();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double full = 0, row = 0;
  for (const auto& [name, ms] : msPerIteration) {
    if (name.rfind("BM_FullLayout", 0) == 0) full = ms;
    if (name.rfind("BM_InsertRowInTheMiddle", 0) == 0) row = ms;
  }
  const bool met = full > 0 && row > 0 && row / full <= 0.02;
  if (full > 0 && row > 0)
    std::printf("insert row: %.2f ms, full layout %.1f ms, ratio %.4f (goal at most 0.02)\n", row, full, row / full);
  std::printf("%s\n", met ? "goal met" : "goal missed: Insert Row in the middle of a 1000-row table must cost at "
                                         "most 2 % of a full layout of the page");
  benchmark::Shutdown();
  return 0;
}
