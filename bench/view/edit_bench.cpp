// Typing one character into the middle of a large generated page, through
// ViewTypeChar, the insertion and the edit refresh with the redraw of what
// changed, against a full layout of the same page in the same run. The
// goal: a typed character costs at most 1 % of a full layout, and the same
// on the 1 MB and the 10 MB page (it depends on the edited paragraph only).
// The same goal for the re-layout of a table after a change in one of its
// cells (what follows the table moves through the y bands). Typing into a
// table cell is held to the same growth between the pages; its share of a
// full layout is printed beside the goal, not judged: the generated tables
// are 100 % wide, so nearly every character moves every column and the
// visible part of the table is drawn again whole.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "view/table.h"
#include "view/table_remetric.h"
#include "view/top_state.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

std::map<std::string, double> msPerIteration;

const std::string& Page(int megabytes) { return BenchGeneratedPageMB(megabytes); }

void BM_FullLayout(benchmark::State& st) {
  Shown page(Page(static_cast<int>(st.range(0))));
  for (auto _ : st) {
    ViewFreeLayout(page.view);
    ViewRelayout(page.view);
  }
}

void TypeWords(benchmark::State& st, Shown& page) {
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

void BM_TypeOneCharacter(benchmark::State& st) {
  Shown page(Page(static_cast<int>(st.range(0))));
  page.CaretInTheMiddle();
  TypeWords(st, page);
}

// A cell of a table holding no other table, near the middle of the page;
// its paragraph in *leaf.
bool Inside(const vpara* vp, const vpara* t) {
  for (; vp; vp = vp->parent)
    if (vp == t) return true;
  return false;
}

vpara* CellInTheMiddle(View* view, vpara** leaf) {
  vpara* best = nullptr;
  for (vpara* vp = VparaFirstLeaf(view->vparaRoot); vp; vp = VparaNextLeaf(vp)) {
    vpara* cell = VparaCell(vp);
    if (!cell || !vp->para || !vp->para->text || vp->para->length < 20) continue;
    vpara* t = TableOfCell(cell);
    if (!t || VparaEnclosingTable(t)) continue;
    bool nested = false;
    for (vpara* w = VparaFirstLeaf(t); w && Inside(w, t); w = VparaNextLeaf(w))
      if (VparaEnclosingTable(w) != t) nested = true;
    if (nested) continue;
    best = cell;
    *leaf = vp;
    if (vp->y >= view->documentHeight / 2) break;
  }
  return best;
}

// The table re-layout after a cell's text changed: a few words added and
// taken out in turn, so the cell gains and loses a line and what follows
// the table moves each time.
void BM_RemetricCell(benchmark::State& st) {
  Shown page(Page(static_cast<int>(st.range(0))));
  vpara* leaf = nullptr;
  vpara* cell = CellInTheMiddle(page.view, &leaf);
  Para* p = cell ? leaf->para : nullptr;
  if (!p) {
    st.SkipWithError("no cell");
    return;
  }
  const std::string plain(p->text, p->length);
  const std::string longer = plain + " and some more words to fill another line of the cell";
  bool grow = true;
  for (auto _ : st) {
    BenchSetParaText(p, grow ? longer : plain);
    grow = !grow;
    ViewRemetricTable(page.view, cell, cell);
  }
}

// Typing into that cell through ViewTypeChar and the edit refresh, with the
// redraw of what changed: the cell's table is laid out again, not the page.
void BM_TypeInCell(benchmark::State& st) {
  Shown page(Page(static_cast<int>(st.range(0))));
  vpara* leaf = nullptr;
  if (!CellInTheMiddle(page.view, &leaf)) {
    st.SkipWithError("no cell");
    return;
  }
  const int32_t id = leaf->para->id, at = leaf->para->length / 2;
  ViewSelectRange(page.view, id, at, id, at);
  TypeWords(st, page);
}

BENCHMARK(BM_FullLayout)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TypeOneCharacter)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_RemetricCell)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_TypeInCell)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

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
  for (const char* what : {"BM_TypeOneCharacter", "BM_RemetricCell", "BM_TypeInCell"}) {
    const char* where = std::strcmp(what, "BM_RemetricCell") == 0 ? "re-measured table after a cell change"
                        : std::strcmp(what, "BM_TypeInCell") == 0 ? "one character typed in a table cell"
                                                                  : "one character typed in a paragraph";
    double per[2] = {0, 0};
    int i = 0;
    for (int mb : {1, 10}) {
      const double full = Time("BM_FullLayout", mb), type = Time(what, mb);
      if (full <= 0 || type <= 0) continue;
      per[i++] = type;
      const double ratio = type / full;
      const bool judged = std::strcmp(what, "BM_TypeInCell") != 0;
      std::printf("%d MB page: %s %.3f ms, full layout %.1f ms, ratio %.5f (%s)\n", mb, where, type, full, ratio,
                  judged ? "goal at most 0.01" : "not judged");
      if (ratio > 0.01) {
        if (judged)
          met = false;
        else
          std::printf("  (above 1 %%: the columns moved, so the table's visible part was drawn again)\n");
      }
    }
    if (per[0] > 0 && per[1] > 0) {
      const double growth = per[1] / per[0];
      std::printf("%s 10 MB / 1 MB: %.2fx (goal: the same, at most 1.5x)\n", where, growth);
      if (growth > 1.5) met = false;
    }
  }
  std::printf("%s\n", met ? "goal met" : "goal missed: an edit must cost at most 1 % of a full layout, "
                                         "the same on both pages");
  benchmark::Shutdown();
  return 0;
}
