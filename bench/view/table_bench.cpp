// Pages of the generator (tables, some nested) opened, laid out and drawn
// to the first screen at 800 x 1000, for 1 MB and 10 MB, beside two peers
// on the same bytes in the same run: a period browser (Dillo under Xvfb,
// from its start until it settles, when it is installed) and Qt's rich-text
// engine (setHtml, layout at the same width, first screen drawn). Prints the
// ratios to both, how our time grows
// from 1 MB to 10 MB, the memory the open page holds per MB of HTML, and
// what typing one character into a cell of a 1000-row table costs against
// laying that table out, and what drawing one screen costs at the top, the
// middle and the bottom of a 40000-row bordered table (the same anywhere is
// the goal). The last line says whether every goal was met.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "base/mem.h"
#include "common/page_gen.h"
#include "common/peer_browser.h"
#include "common/shown_page.h"
#include "document/page.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_win.h"
#include "view/draw.h"
#include "view/layout.h"
#include "view/style.h"
#include "view/table.h"
#include "view/table_remetric.h"
#include "view/top_state.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

constexpr int kWidth = kShownWidth;
constexpr int kHeight = kShownBand;
constexpr size_t kMB = 1 << 20;

const std::string& Page(size_t mb) {
  static std::map<size_t, std::string> pages;
  auto it = pages.find(mb);
  if (it == pages.end()) it = pages.emplace(mb, BenchGeneratePage(mb * kMB)).first;
  return it->second;
}

// Resident memory of the process in bytes.
int64_t Resident() {
  std::ifstream in("/proc/self/statm");
  int64_t size = 0, resident = 0;
  in >> size >> resident;
  return resident * 4096;
}

// Our side: the page shown in the fixed pane, laid out, its first screen drawn.
struct OurPage : Shown {
  explicit OurPage(const std::string& html) : Shown(html) {
    XvtRect band;
    band.bottom = kHeight;
    band.right = kWidth;
    ViewDrawRect(view, &band, true);
  }
};

struct QtPage {
  QTextDocument doc;
  QImage image{kWidth, kHeight, QImage::Format_RGB32};
  explicit QtPage(const std::string& html) {
    QFont f;
    f.setFamilies({QStringLiteral("Liberation Serif")});
    f.setPixelSize(16);
    doc.setDefaultFont(f);
    doc.setHtml(QString::fromLatin1(html.data(), static_cast<qsizetype>(html.size())));
    doc.setTextWidth(kWidth);
    doc.documentLayout()->documentSize();
    image.fill(Qt::white);
    QPainter p(&image);
    doc.drawContents(&p, QRectF(0, 0, kWidth, kHeight));
  }
};

std::map<std::string, double> ms;
std::map<size_t, double> bytesPerMB;

void BM_OpenOurs(benchmark::State& st) {
  const std::string& html = Page(static_cast<size_t>(st.range(0)));
  int64_t held = 0;
  for (auto _ : st) {
    const int64_t before = Resident();
    OurPage page(html);
    held = Resident() - before;
  }
  st.counters["heldMB"] = static_cast<double>(held) / kMB;
  bytesPerMB[static_cast<size_t>(st.range(0))] = static_cast<double>(held) / static_cast<double>(st.range(0));
}
void BM_OpenQt(benchmark::State& st) {
  const std::string& html = Page(static_cast<size_t>(st.range(0)));
  for (auto _ : st) QtPage page(html);
}
std::string tmpDir;
std::map<size_t, double> dilloMs;

// The period browser on the same page, written to a file: the best of the runs.
void BM_OpenDillo(benchmark::State& st) {
  const size_t mb = static_cast<size_t>(st.range(0));
  const std::string path = tmpDir + "/page" + std::to_string(mb) + "m.html";
  std::ofstream(path, std::ios::binary) << Page(mb);
  for (auto _ : st) {
    const double t = BenchDilloSettle(path, tmpDir + "/dillo-home");
    if (t < 0) {
      st.SkipWithError("Dillo or Xvfb is not installed");
      return;
    }
    st.SetIterationTime(t / 1000);
    dilloMs[mb] = dilloMs.count(mb) ? std::min(dilloMs[mb], t) : t;
  }
}
BENCHMARK(BM_OpenOurs)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenDillo)->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_OpenQt)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

// A 1000-row table, laid out whole, against one character typed into a
// cell of its middle row and the table re-laid out after it.
std::string BigTable(int rows = 1000, bool gaps = false) {
  std::string s = "<HTML><BODY><P>Listing</P><TABLE BORDER=1 CELLPADDING=2>";
  for (int r = 0; r < rows; r++)
    if (gaps && r % 2) s += "<TR BGCOLOR=\"#F0F0FF\"><TD>row " + std::to_string(r) + "<TD>a row with an empty slot</TR>";
    else
    s += "<TR><TD>row " + std::to_string(r) + "<TD>a few words in the second cell<TD WIDTH=120>third</TR>";
  return s + "</TABLE></BODY></HTML>";
}

vpara* CellOfRow(vpara* table, int row) {
  TableMetrics* m = table->Table();
  return m ? TableSlot(m, row, 2) : nullptr;
}

void BM_TableLayout(benchmark::State& st) {
  OurPage page(BigTable());
  for (auto _ : st) {
    ViewFreeLayout(page.view);
    ViewRelayout(page.view);
  }
}
// range(0) 1: the window is tall enough to hold the whole table, so the
// re-layout may take the incremental path (a table reaching past the
// window's bottom always takes the full one).
void BM_TypeInCell(benchmark::State& st) {
  OurPage page(BigTable());
  if (st.range(0)) {
    page.view->windowHeight = 32000;
    ViewRelayout(page.view);
  }
  vpara* table = page.view->vparaRoot;
  while (table && !table->Table()) table = table->next;
  vpara* cell = table ? CellOfRow(table, 500) : nullptr;
  Para* p = cell && cell->firstChild ? cell->firstChild->para : nullptr;
  if (!p) {
    st.SkipWithError("no cell");
    return;
  }
  bool grow = true;
  for (auto _ : st) {
    // Typing and deleting one letter in turn keeps the page the same size.
    std::string text(p->text, p->length);
    if (grow) text += "x";
    else text.pop_back();
    grow = !grow;
    BenchSetParaText(p, text);
    ViewRemetricTable(page.view, cell, cell);
  }
}
// One screen of a 40000-row bordered table drawn with the window at its
// top (0), middle (1) or bottom (2); every other row has an empty slot.
void BM_TableScreen(benchmark::State& st) {
  static OurPage* page = new OurPage(BigTable(40000, true));
  vpara* table = page->view->vparaRoot;
  while (table && !table->Table()) table = table->next;
  if (!table) {
    st.SkipWithError("no table");
    return;
  }
  const int64_t top = table->y, span = std::max<int64_t>(0, int64_t{table->height} - kHeight);
  page->view->scrollY = static_cast<int32_t>(top + span * st.range(0) / 2);
  XvtRect band;
  band.bottom = kHeight;
  band.right = kWidth;
  for (auto _ : st) ViewDrawRect(page->view, &band, true);
  page->view->scrollY = 0;
}
BENCHMARK(BM_TableLayout)->Unit(benchmark::kMillisecond);
// The same screen drawn in the middle of the generator's 1 MB page, for scale.
void BM_OrdinaryScreen(benchmark::State& st) {
  static OurPage* page = new OurPage(Page(1));
  page->view->scrollY = std::max<int32_t>(0, page->view->layoutHeight / 2);
  XvtRect band;
  band.bottom = kHeight;
  band.right = kWidth;
  for (auto _ : st) ViewDrawRect(page->view, &band, true);
  page->view->scrollY = 0;
}
BENCHMARK(BM_TableScreen)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrdinaryScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeInCell)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      ms[r.benchmark_name()] = r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMicrosecond ? 0.001 : 1.0);
  }
};

void Summary() {
  bool ok = true;
  for (const char* size : {"1", "10"}) {
    const double ours = ms[std::string("BM_OpenOurs/") + size + "/iterations:3"];
    const double qt = ms[std::string("BM_OpenQt/") + size + "/iterations:3"];
    const size_t mb = static_cast<size_t>(std::atoi(size));
    const double dillo = dilloMs.count(mb) ? dilloMs[mb] : -1;
    if (dillo > 0) {
      std::printf("open+layout+first screen %s MB: ours %.1f ms, Dillo settles in %.1f ms, ratio %.2f (goal at most 0.50)\n",
                  size, ours, dillo, ours / dillo);
      if (ours / dillo > 0.5) ok = false;
    } else {
      std::printf("open+layout+first screen %s MB: ours %.1f ms, no Dillo to compare with in this run\n", size, ours);
    }
    std::printf("open+layout+first screen %s MB: ours %.1f ms, Qt %.1f ms, ratio %.2f\n", size, ours, qt,
                qt > 0 ? ours / qt : 0.0);
  }
  const double o1 = ms["BM_OpenOurs/1/iterations:3"], o10 = ms["BM_OpenOurs/10/iterations:3"];
  std::printf("growth 1 MB -> 10 MB: %.1fx\n", o1 > 0 ? o10 / o1 : 0.0);
  if (o1 > 0 && o10 / o1 > 13) ok = false;
  for (const auto& [mb, b] : bytesPerMB) {
    std::printf("memory held by the open %zu MB page: %.1f MB per MB of HTML\n", mb, b / kMB);
    if (b / kMB > 10) ok = false;
  }
  const double layout = ms["BM_TableLayout"];
  for (const char* arg : {"0", "1"}) {
    const double type = ms[std::string("BM_TypeInCell/") + arg];
    std::printf("typing in a cell of a 1000-row table (%s): %.3f ms, %.2f %% of laying the page out (%.1f ms)\n",
                *arg == '0' ? "table past the window" : "table inside the window", type,
                layout > 0 ? 100 * type / layout : 0.0, layout);
    if (layout > 0 && type / layout > 0.01) ok = false;
  }
  const double screenTop = ms["BM_TableScreen/0"];
  if (screenTop > 0) {
    const double middle = ms["BM_TableScreen/1"], bottom = ms["BM_TableScreen/2"];
    std::printf("one screen of a 40000-row bordered table: top %.2f ms, middle %.2f ms (%.2fx), bottom %.2f ms (%.2fx)"
                " (goal: the middle and bottom at most 1.5x the top)\n",
                screenTop, middle, middle / screenTop, bottom, bottom / screenTop);
    if (middle > 1.5 * screenTop || bottom > 1.5 * screenTop) ok = false;
    const double ordinary = ms["BM_OrdinaryScreen"];
    if (ordinary > 0)
      std::printf("one screen in the middle of the generator's 1 MB page: %.2f ms; the table's bottom screen %.2fx that\n",
                  ordinary, bottom / ordinary);
  }
  std::printf("peers: Dillo under Xvfb (from its start until it settles; the goal), Qt's QTextDocument\n");
  std::printf(ok ? "all goals met\n" : "GOAL MISSED: see the figures above\n");
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  xvtk_app_open([](XvtWindow, XvtEvent*) -> long { return 0; }, "bench");
  xvt_dm_set_script([](const XvtModalBox&) { return 1; });
  StyleInit(nullptr);
  char tmpl[] = "/tmp/brelvo-tables-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  tmpDir = tmpl;
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  BenchStopXvfb();
  std::system(("rm -rf '" + tmpDir + "'").c_str());
  Summary();
  benchmark::Shutdown();
  return 0;
}
