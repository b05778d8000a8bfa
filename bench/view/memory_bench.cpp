// Memory of a laid-out page: the peak resident size a page view adds for a
// generated page of 1 and 10 MB (parsed, made a document, laid out at 800
// pixels wide), side by side with Qt's rich-text engine holding and laying
// out the same page. Each measurement runs in a process of its own (this
// program started again with --measure), so that one page's allocations
// do not hide in the next one's figures. The window's own images (its pane
// and shared off-screen picture) are no part of the page view: the process
// first shows an empty page in the same window and counts from there. Both
// engines first get a document window in the task window's child area,
// made as the program makes its page windows, so the costs every page
// window pays before any page is shown (the frame and title drawn with the
// user interface font, the widget and shaping code they page in) are the
// window's, as they are in the program, not the page's.
// Goal: at most 10 MB per MB of HTML.
// A second figure ("warm") first shows a small page of the same kind, for
// both engines: the fonts it maps, the code it pages in and the glyph
// caches it fills are the process's once, not the page's, and at 1 MB they
// weigh several MB per MB. It is printed beside the goal, not judged.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QTextDocument>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "common/page_gen.h"
#include "common/peer_browser.h"
#include "document/page.h"
#include "html/lhtml.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_win.h"
#include "view/layout.h"
#include "view/style.h"
#include "view/top_state.h"
#include "view/view.h"

namespace {

constexpr int kWidth = 800;
constexpr int kBand = 1000;
constexpr double kGoalPerMb = 10.0;
constexpr size_t kWarmBytes = 50000;

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
long StatusKb(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(key);
  while (std::getline(f, line))
    if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':') return std::atol(line.c_str() + n + 1);
  return -1;
}

// A view of `html` in the window `pane` sharing the window state `top`,
// laid out.
View* ShowPage(const std::string& html, XvtWindow pane, TopWindowState* top) {
  HtmlDoc* h = html_parse_bytes(html.data(), html.size(), nullptr, nullptr);
  DocInfo* doc = PageFromHtmlDoc(nullptr, h, false);  // the parse's tree becomes the page's
  html_free_doc(h);
  doc->next = nullptr;
  doc->flags |= kDocHasContent;
  View* view = ViewNew(doc);
  view->topState = top;
  view->win = view->scrolledPane = view->screenWindow = view->drawWindow = pane;
  view->paneWidth = view->windowWidth = kWidth;
  view->paneHeight = view->windowHeight = kBand;
  ViewRelayout(view);
  return view;
}

// In the measuring process: the page view's (or Qt's) peak added to the
// resident size, then what the empty window took before, in bytes, printed
// on standard output.
int Measure(std::string who, int megabytes) {
  const bool warm = who.size() > 5 && who.compare(who.size() - 5, 5, "-warm") == 0;
  if (warm) who.resize(who.size() - 5);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  xvtk_app_open([](XvtWindow, XvtEvent*) -> long { return 0; }, "bench");
  xvt_dm_set_script([](const XvtModalBox&) { return 1; });
  StyleInit(nullptr);
  const std::string html = BenchGeneratePage(static_cast<size_t>(megabytes) * 1000000);
  QFont f;
  f.setFamilies({QStringLiteral("Liberation Serif")});
  f.setPixelSize(16);
  XvtWindow pane = xvtk_pmap_create(NULL_WIN, 1, kWidth, kBand, 0);
  long base = StatusKb("VmRSS");
  // The document window, for both engines: arguments as the program's page
  // windows have them (size, close box, minimise button; a title), kept open.
  XvtRect frame{0, 0, 480, 640};
  xvt_win_create(W_DOC, &frame, "Untitled", 0, xvt_app_get_task_win(), WSF_SIZE | WSF_CLOSE | WSF_ICONIZABLE,
                 [](XvtWindow, XvtEvent*) -> long { return 0; }, 0);
  long window = StatusKb("VmRSS") - base;
  base += window;
  double height = 0;
  if (who == "ours") {
    auto* top = new TopWindowState();
    // The empty window (or the small page), kept: its images stay the window's.
    ShowPage(warm ? BenchGeneratePage(kWarmBytes, 7) : std::string("<P>"), pane, top);
    const long shown = StatusKb("VmRSS");
    window += shown - base;
    base = shown;
    height = ShowPage(html, pane, top)->layoutHeight;
  } else {
    if (warm) {
      auto* first = new QTextDocument;  // kept, as ours is
      first->setDefaultFont(f);
      const std::string small = BenchGeneratePage(kWarmBytes, 7);
      first->setHtml(QString::fromLatin1(small.data(), static_cast<qsizetype>(small.size())));
      first->setTextWidth(kWidth);
      first->documentLayout()->documentSize();
      base = StatusKb("VmRSS");
    }
    auto* doc = new QTextDocument;
    doc->setDefaultFont(f);
    doc->setHtml(QString::fromLatin1(html.data(), static_cast<qsizetype>(html.size())));
    doc->setTextWidth(kWidth);
    height = doc->documentLayout()->documentSize().height();
  }
  const long peak = StatusKb("VmHWM");
  std::printf("%ld %.0f %ld\n", (peak - base) * 1024, height, window * 1024);
  return 0;
}

std::string self;
std::map<std::string, double> mbPerMb;
double windowBytes = 0;  // the empty window's own, left out of the page view's figures

// Runs one measurement in a process of its own; the bytes it added.
// -1 when it failed or had not finished within five minutes.
double Run(const char* who, int megabytes) {
  std::string out;
  if (!BenchRunChild({self, "--measure", who, std::to_string(megabytes)}, 300000, &out)) return -1;
  double bytes = -1, height = 0, window = 0;
  if (std::sscanf(out.c_str(), "%lf %lf %lf", &bytes, &height, &window) != 3) return -1;
  if (window > windowBytes && std::strstr(who, "-warm") == nullptr) windowBytes = window;
  return bytes;
}

void BM_PeakMemory(benchmark::State& st, const char* who) {
  const int mb = static_cast<int>(st.range(0));
  double bytes = 0;
  for (auto _ : st) bytes = Run(who, mb);
  if (bytes < 0) {
    st.SkipWithError("the measuring process failed or did not finish within five minutes");
    return;
  }
  const double perMb = bytes / 1e6 / mb;
  st.counters["peak_MB"] = bytes / 1e6;
  st.counters["MB_per_MB"] = perMb;
  mbPerMb[std::string(who) + "/" + std::to_string(mb)] = perMb;
}
BENCHMARK_CAPTURE(BM_PeakMemory, ours, "ours")->Arg(1)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PeakMemory, qt, "qt")->Arg(1)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PeakMemory, ours_warm, "ours-warm")->Arg(1)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PeakMemory, qt_warm, "qt-warm")->Arg(1)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--measure") == 0) return Measure(argv[2], std::atoi(argv[3]));
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return 1;
  path[n] = 0;
  self = path;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bool met = true;
  for (int mb : {1, 10}) {
    const double ours = mbPerMb["ours/" + std::to_string(mb)], qt = mbPerMb["qt/" + std::to_string(mb)];
    std::printf("%d MB page: page view holds %.1f MB per MB of HTML (Qt's rich text %.1f; ours / Qt %.2f)\n", mb,
                ours, qt, qt > 0 ? ours / qt : 0.0);
    if (ours <= 0 || ours > kGoalPerMb) met = false;
  }
  for (int mb : {1, 10}) {
    const double ours = mbPerMb["ours-warm/" + std::to_string(mb)], qt = mbPerMb["qt-warm/" + std::to_string(mb)];
    std::printf("%d MB page after a %zu KB page was shown first (fonts, code and caches in place): %.1f MB per MB (Qt %.1f)\n",
                mb, kWarmBytes / 1000, ours, qt);
  }
  std::printf("the empty window's own (%.1f MB: a document window and its images, measured in each process before the page is loaded) is left out\n",
              windowBytes / 1e6);
  std::printf("goal (at most %.0f MB per MB of HTML at 1 and 10 MB): %s\n", kGoalPerMb, met ? "goal met" : "goal missed");
  return 0;
}
