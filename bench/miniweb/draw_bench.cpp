// Drawing of a MiniWeb's graph pane for a site of 2000 parts: a whole
// screen (1024 x 700 pane) in the Web and Tree modes and in a list mode,
// and one scroll step (the 13-pixel strip a line scroll uncovers). Prints
// each against the goal of page-window speed, a screen in under 16 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "html/lhtml.h"
#include "miniweb/graph.h"
#include "miniweb/graph_draw.h"
#include "miniweb/miniweb.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_win.h"

namespace {

constexpr int kParts = 2000;
constexpr int kPaneW = 1024, kPaneH = 700;
constexpr double kGoalMs = 16.0;

void Link(DocPart* from, DocPart* to, uint32_t flags) {
  from->outLinks = PartLinkNew(to, from->outLinks, false, false, false, false);
  from->outLinks->flags = flags;
  to->inLinks = PartLinkNew(from, to->inLinks, false, false, false, false);
  to->inLinks->flags = flags;
}

// A deterministic site: a tree of pages six wide, each page linking its
// neighbour and a picture, every seventh an outside address.
struct Site {
  MiniWebDoc* mw = nullptr;
  GraphView view;
  Site() {
    mw = DocNew("/bench/site");
    view.pane = xvtk_pmap_create(NULL_WIN, 1, kPaneW, kPaneH, 0);
    view.paneWidth = view.layout.clientWidth = kPaneW;
    view.paneHeight = view.layout.clientHeight = kPaneH;
    GraphViewMeasureOnPane(&view);
    GraphAttachWindow(mw, &view.layout);
    std::vector<DocPart*> parts;
    for (int i = 0; i < kParts; ++i) {
      char name[64];
      const bool outside = i % 7 == 6, image = !outside && i % 5 == 4;
      if (outside)
        std::snprintf(name, sizeof name, "http://other.example/p%04d.html", i);
      else if (image)
        std::snprintf(name, sizeof name, "img/p%04d.gif", i);
      else
        std::snprintf(name, sizeof name, "dir%d/p%04d.html", i / 100, i);
      DocPart* p = DocAddPart(mw, name, image ? "image/gif" : "text/html", nullptr);
      if (outside) p->flags |= kPartExternal;
      if (i > 0 && !image && !outside) {
        DocPart* parent = parts[static_cast<size_t>((i - 1) / 6)];
        p->up = parent;
        parent->children = PartLinkNew(p, parent->children, false, false, false, false);
      }
      if (i > 0) Link(parts[static_cast<size_t>((i - 1) / 6)], p, image ? kLinkEmbedded : 0);
      if (i > 1 && i % 3 == 0) Link(p, parts[static_cast<size_t>(i - 1)], kLinkMutual);
      parts.push_back(p);
    }
  }
  ~Site() {
    GraphDetachWindow(mw);
    xvt_vobj_destroy(view.pane);
    DocDestroyAll();
  }
  void Show(int mode) {
    GraphLayout(&view.layout, mode);
    // The middle of the drawing, where it is densest.
    view.vScroll = std::max(0, GraphPaneExtentHeight(&view) / 2 - kPaneH / 2);
    view.hScroll = std::max(0, GraphPaneExtentWidth(&view) / 2 - kPaneW / 2);
  }
};

Site* gSite = nullptr;

void BM_DrawScreen(benchmark::State& st) {
  gSite->Show(static_cast<int>(st.range(0)));
  for (auto _ : st) GraphPaneDraw(&gSite->view, nullptr);
}
BENCHMARK(BM_DrawScreen)->Arg(kGraphWeb)->Arg(kGraphTree)->Arg(kGraphName)->Unit(benchmark::kMillisecond);

void BM_ScrollLine(benchmark::State& st) {
  gSite->Show(static_cast<int>(st.range(0)));
  const int start = gSite->view.vScroll;
  int step = 0;
  for (auto _ : st) {
    // One line down: the pixels move, the uncovered strip is drawn.
    gSite->view.vScroll = start + 13 * (step++ % 20);
    XvtRect strip{static_cast<short>(kPaneH - 13), 0, static_cast<short>(kPaneH), static_cast<short>(kPaneW)};
    XvtRect all{0, 0, static_cast<short>(kPaneH), static_cast<short>(kPaneW)};
    xvt_dwin_scroll_rect(gSite->view.pane, &all, 0, -13);
    GraphPaneDraw(&gSite->view, &strip);
  }
}
BENCHMARK(BM_ScrollLine)->Arg(kGraphWeb)->Arg(kGraphTree)->Arg(kGraphName)->Unit(benchmark::kMillisecond);

std::map<std::string, double> msPer;

class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) msPer[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  xvtk_app_open([](XvtWindow, XvtEvent*) -> long { return 0; }, "bench");
  html_init_tables();
  GraphLoadIcons();
  gSite = new Site;
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bool met = true;
  for (const auto& [name, ms] : msPer) {
    const double ratio = ms / kGoalMs;
    std::printf("%s: %.2f ms, %.2f of the 16 ms screen goal\n", name.c_str(), ms, ratio);
    met &= ratio <= 1.0;
  }
  std::printf("graph pane of %d parts: %s\n", kParts, met ? "goal met" : "GOAL MISSED");
  delete gSite;
  GraphFreeIcons();
  benchmark::Shutdown();
  return 0;
}
