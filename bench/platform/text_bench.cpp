// Text measuring and drawing of the toolkit layer against plain Qt on the
// same text and face: QFontMetrics::horizontalAdvance and QPainter::drawText
// are the peers. Prints the ratio (ours / peer) of each pair.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <map>
#include <string>

#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_win.h"

namespace {

// A paragraph of period text, 1024 bytes: the most the view measures or
// draws in one call.
std::string Paragraph() {
  const std::string words =
      "The quick brown fox jumps over the lazy dog while caf\xE9 owners read \x93the news\x94; ";
  // The phrase is 79 bytes long, so 13 copies make 1027 and the resize cuts the last three.
  std::string s;
  while (s.size() < 1024) s += words;
  s.resize(1024);
  return s;
}

const std::string kText = Paragraph();
// Latin-1 turns each byte into one UTF-16 unit, so offsets and counts agree with kText: 80 bytes
// there are 80 units here. kText must stay defined above this line, as initialisation follows the
// order of definition.
const QString kQText = QString::fromLatin1(kText.data(), static_cast<qsizetype>(kText.size()));

QFont PeerFont() {
  QFont f;
  f.setFamilies({QStringLiteral("Liberation Serif")});
  // A size in pixels keeps the peer's glyphs independent of the screen's resolution.
  f.setPixelSize(16);
  return f;
}

XvtWindow Pixmap() {
  // Built on the first call, which comes from a benchmark body ahead of its timed loop, then
  // shared by both of our benchmarks, so neither times the set-up.
  static XvtWindow pm = [] {
    XvtWindow p = xvtk_pmap_create(NULL_WIN, 1, 800, 40, 0);
    XvtFont f = xvt_font_create();
    xvt_font_set_family(f, "Times New Roman");
    xvt_font_set_size(f, 12);
    xvt_dwin_set_font(p, f);
    xvt_font_destroy(f);
    return p;
  }();
  return pm;
}

std::map<std::string, double> nsPerIteration;

void Record(benchmark::State& state, const char* name) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kText.size()));
  (void)name;
}

void BM_WidthOurs(benchmark::State& state) {
  XvtWindow pm = Pixmap();
  // The literal 1024 must not exceed the length Paragraph() gives the text. DoNotOptimize keeps
  // the unused result from being optimised away.
  for (auto _ : state) benchmark::DoNotOptimize(xvt_dwin_get_text_width(pm, kText.data(), 1024));
  Record(state, "width ours");
}

void BM_WidthPeer(benchmark::State& state) {
  QFontMetrics fm(PeerFont());
  for (auto _ : state) benchmark::DoNotOptimize(fm.horizontalAdvance(kQText));
  Record(state, "width peer");
}

void BM_DrawOurs(benchmark::State& state) {
  XvtWindow pm = Pixmap();
  for (auto _ : state) xvt_dwin_draw_text(pm, 0, 30, kText.data(), 80);
  Record(state, "draw ours");
}

void BM_DrawPeer(benchmark::State& state) {
  QImage img(800, 40, QImage::Format_RGB32);
  img.fill(Qt::white);
  const QString part = kQText.left(80);
  const QFont f = PeerFont();
  for (auto _ : state) {
    // The painter lives for one iteration, so its begin, font change and end are part of the
    // peer's time.
    QPainter p(&img);
    p.setFont(f);
    p.drawText(0, 30, part);
  }
  Record(state, "draw peer");
}

BENCHMARK(BM_WidthOurs);
BENCHMARK(BM_WidthPeer);
BENCHMARK(BM_DrawOurs);
BENCHMARK(BM_DrawPeer);

// Collects the time per iteration of each run, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // The key is the registered function name, which PrintRatio looks up; a later run of the same
    // name overwrites the earlier one.
    for (const Run& r : runs) nsPerIteration[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

void PrintRatio(const char* what, const char* ours, const char* peer) {
  auto a = nsPerIteration.find(ours), b = nsPerIteration.find(peer);
  // A benchmark left out by a filter has no entry, so its pair prints nothing. Otherwise 500 ns
  // against 400 ns prints 1.25, and below 1 ours is faster.
  if (a == nsPerIteration.end() || b == nsPerIteration.end() || b->second <= 0) return;
  std::printf("ratio %s (ours / Qt): %.2f\n", what, a->second / b->second);
}

}  // namespace

int main(int argc, char** argv) {
  // Qt needs the application object before any font or text work, so it comes ahead of the
  // benchmarks.
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatio("text width", "BM_WidthOurs", "BM_WidthPeer");
  PrintRatio("draw text", "BM_DrawOurs", "BM_DrawPeer");
  benchmark::Shutdown();
  return 0;
}
