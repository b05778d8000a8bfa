// Laying out and drawing a large page of paragraphs, lists and FONT markup
// at 800 pixels wide, side by side with Qt's rich-text engine on the same
// page (QTextDocument: setHtml once, then a full layout at the same width
// and drawing into an image of the same size). Both draw the whole page,
// one window-sized band after another. Prints the ratio of the two and how
// our times grow from a 1 MB page to a 4 MB one. Then the cost per byte of
// laying out hostile shapes against the benchmark generator's ordinary page
// (at most three times is the goal): 69000 lists nested as deep as the
// parser lets them go in 1.3 MB, and quotes, definition lists, lists holding
// PRE, CENTER and FONT, and tables nested the same way.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "common/page_gen.h"
#include "common/shown_page.h"
#include "document/page.h"
#include "html/lhtml.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_win.h"
#include "view/draw.h"
#include "view/layout.h"
#include "view/style.h"
#include "view/top_state.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

constexpr int kWidth = kShownWidth;
constexpr int kBand = kShownBand;  // height of the window both sides draw through

// A deterministic page of about `target` bytes: headings, paragraphs with
// B, I, FONT (size, colour, face) and links, nested bulleted and numbered
// lists, definition lists.
class PageMaker {
 public:
  std::string Make(size_t target) {
    seed_ = 32;
    std::string o =
        "<HTML><HEAD><TITLE>Layout benchmark page</TITLE></HEAD>\n"
        "<BODY BGCOLOR=\"#FFFFFF\" TEXT=\"#000000\" LINK=\"#0000EE\">\n";
    for (int s = 0; o.size() < target; ++s) {
      o += "<H2>Section " + std::to_string(s) + "</H2>\n";
      for (int i = 0; i < 3; ++i) o += "<P>" + Inline(6 + Next(9)) + "</P>\n";
      o += "<UL>\n";
      for (int i = 0; i < 4; ++i) o += "<LI>" + Inline(2) + "\n";
      o += "<OL>\n";
      for (int i = 0; i < 3; ++i) o += "<LI>" + Inline(2) + "\n";
      o += "</OL>\n<LI>" + Inline(1) + "\n</UL>\n<DL>\n";
      for (int i = 0; i < 2; ++i) o += "<DT>" + Words(2) + "<DD>" + Inline(2) + "\n";
      o += "</DL>\n";
    }
    o += "</BODY></HTML>\n";
    return o;
  }

 private:
  uint32_t seed_ = 32;
  int Next(int n) {
    seed_ = seed_ * 1103515245u + 12345u;
    return static_cast<int>((seed_ >> 8) % static_cast<uint32_t>(n));
  }
  std::string Words(int n) {
    static const char* const kWords[] = {
        "lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit", "sed", "do",
        "eiusmod", "tempor", "incididunt", "ut", "labore", "et", "dolore", "magna", "aliqua", "enim",
        "ad", "minim", "veniam", "quis", "nostrud", "exercitation", "ullamco", "laboris", "nisi",
        "aliquip", "ex", "ea", "commodo", "consequat", "duis", "aute", "irure", "in", "reprehenderit",
        "voluptate", "velit", "esse", "cillum", "fugiat", "nulla", "pariatur"};
    std::string s;
    for (int i = 0; i < n; ++i) {
      if (i) s += ' ';
      s += kWords[Next(static_cast<int>(sizeof kWords / sizeof kWords[0]))];
    }
    return s;
  }
  std::string Inline(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      if (i) s += ' ';
      const int r = Next(100);
      const std::string w = Words(3 + Next(7));
      if (r < 10) s += "<B>" + w + "</B>";
      else if (r < 18) s += "<I>" + w + "</I>";
      else if (r < 24) s += "<FONT SIZE=\"+1\" COLOR=\"#990000\">" + w + "</FONT>";
      else if (r < 28) s += "<FONT SIZE=2>" + w + "</FONT>";
      else if (r < 31) s += "<FONT FACE=\"Arial\">" + w + "</FONT>";
      else if (r < 35) s += "<A HREF=\"#s" + std::to_string(Next(400)) + "\">" + w + "</A>";
      else s += w;
    }
    return s;
  }
};

const std::string& Page(int megabytes) {
  static std::map<int, std::string> pages;
  auto it = pages.find(megabytes);
  if (it == pages.end()) it = pages.emplace(megabytes, PageMaker().Make(size_t(megabytes) * 1000000)).first;
  return it->second;
}

// Our side: the page parsed once, shown in a view whose pane is an
// off-screen pixmap of kWidth x kBand.
struct OurPage : Shown {
  explicit OurPage(const std::string& html) : Shown(html, false) {}
  void Layout() {
    ViewFreeLayout(view);  // a fresh layout each time, as Qt's below
    ViewRelayout(view);
  }
  void Draw() {
    XvtRect band;
    band.bottom = kBand;
    band.right = kWidth;
    for (int32_t y = 0; y < view->layoutHeight; y += kBand) {
      view->scrollY = y;
      ViewDrawRect(view, &band, true);
    }
    view->scrollY = 0;
  }
};

// Qt's side: the same bytes (Windows-1252 is Latin-1 for this text), the
// same face and pixel size as the built-in sheet's Normal font.
struct QtPage {
  QTextDocument doc;
  QImage image{kWidth, kBand, QImage::Format_RGB32};

  explicit QtPage(const std::string& html) {
    QFont f;
    f.setFamilies({QStringLiteral("Liberation Serif")});
    f.setPixelSize(16);
    doc.setDefaultFont(f);
    doc.setHtml(QString::fromLatin1(html.data(), static_cast<qsizetype>(html.size())));
    doc.setTextWidth(kWidth);
  }
  qreal Layout() {
    doc.markContentsDirty(0, doc.characterCount());
    return doc.documentLayout()->documentSize().height();
  }
  void Draw() {
    const qreal height = doc.documentLayout()->documentSize().height();
    for (qreal y = 0; y < height; y += kBand) {
      image.fill(Qt::white);
      QPainter p(&image);
      p.translate(0, -y);
      doc.drawContents(&p, QRectF(0, y, kWidth, kBand));
    }
  }
};

std::map<std::string, double> msPerIteration;

void BM_LayoutOurs(benchmark::State& st) {
  OurPage page(Page(static_cast<int>(st.range(0))));
  for (auto _ : st) page.Layout();
  st.counters["height"] = page.view->layoutHeight;
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(Page(st.range(0)).size()));
}
void BM_LayoutQt(benchmark::State& st) {
  QtPage page(Page(static_cast<int>(st.range(0))));
  qreal h = 0;
  for (auto _ : st) h = page.Layout();
  st.counters["height"] = h;
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(Page(st.range(0)).size()));
}
void BM_DrawOurs(benchmark::State& st) {
  OurPage page(Page(static_cast<int>(st.range(0))));
  page.Layout();
  for (auto _ : st) page.Draw();
}
void BM_DrawQt(benchmark::State& st) {
  QtPage page(Page(static_cast<int>(st.range(0))));
  page.Layout();
  for (auto _ : st) page.Draw();
}

BENCHMARK(BM_LayoutOurs)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LayoutQt)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DrawOurs)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DrawQt)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Pages laid out per byte against the ordinary page.
std::string NestedLists() {
  std::string s = "<HTML><BODY>";
  for (int i = 0; i < 69000; i++) s += "<UL><LI>item " + std::to_string(i) + "\n";
  return s + "</BODY></HTML>";
}
// Elements nested as deep as the parser lets them go, paragraph after
// paragraph, about 1 MB.
std::string Nested(const std::string& open) {
  std::string s = "<HTML><BODY>";
  for (int i = 0; s.size() < 1000000; i++) s += open + "text " + std::to_string(i) + "\n";
  return s + "</BODY></HTML>";
}
const std::string& PerBytePage(int which) {
  static const std::string pages[] = {BenchGeneratePage(1000000), NestedLists(), Nested("<BLOCKQUOTE><P>"),
                                      Nested("<DL><DT>term<DD>"), Nested("<OL><LI><PRE>pre</PRE>"),
                                      Nested("<CENTER><FONT SIZE=2>"), Nested("<TABLE BORDER=1><TR><TD>")};
  return pages[which];
}
const char* const kPerByteNames[] = {"the generator's ordinary page", "69000 nested lists", "nested quotes",
                                     "nested definition lists", "nested lists holding PRE", "nested CENTER and FONT", "nested tables"};
constexpr int kPerBytePages = 7;
std::map<int, double> layoutSums;

// A sum over every vpara's place and lines, to see that two builds lay a
// page out alike.
double LayoutSum(const vpara* vp) {
  double sum = 0;
  for (; vp; vp = vp->next) {
    sum += static_cast<double>(int64_t{vp->y}) * 3 + vp->height * 5 + vp->lineCount * 7 + vp->leftIndent;
    for (int k = 0; k < vp->lineCount; k++) sum += vp->lineWidth[k] * 11 + vp->lineLeft[k] * 13 + vp->lineY[k];
    sum += LayoutSum(vp->firstChild);
  }
  return sum;
}

void BM_LayoutPerByte(benchmark::State& st) {
  const std::string& html = PerBytePage(static_cast<int>(st.range(0)));
  OurPage page(html);
  for (auto _ : st) page.Layout();
  layoutSums[static_cast<int>(st.range(0))] = LayoutSum(page.view->vparaRoot);
  st.SetLabel(kPerByteNames[st.range(0)]);
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(html.size()));
}
BENCHMARK(BM_LayoutPerByte)->DenseRange(0, kPerBytePages - 1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Collects the time per iteration of each run, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      std::string name = r.benchmark_name();
      const size_t extra = name.find("/min_time");  // keep "function/argument"
      if (extra != std::string::npos) name.resize(extra);
      msPerIteration[name] = r.GetAdjustedRealTime();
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

void PrintSummary() {
  for (int mb : {1, 4}) {
    const double lo = Time("BM_LayoutOurs", mb), lq = Time("BM_LayoutQt", mb);
    const double dro = Time("BM_DrawOurs", mb), drq = Time("BM_DrawQt", mb);
    if (lq > 0 && drq > 0)
      std::printf("%d MB page (ours / Qt, below 1 is faster): layout %.2f, draw %.2f, layout+draw %.2f (%s)\n", mb,
                  lo / lq, dro / drq, (lo + dro) / (lq + drq),
                  lo + dro <= lq + drq ? "goal met" : "goal missed: at least as fast as Qt");
  }
  const double l1 = Time("BM_LayoutOurs", 1), l4 = Time("BM_LayoutOurs", 4);
  const double d1 = Time("BM_DrawOurs", 1), d4 = Time("BM_DrawOurs", 4);
  if (l1 > 0 && d1 > 0)
    std::printf("growth 1 MB -> 4 MB (ours; linear is 4, the goal at most 4.5): layout %.2fx (%s), layout+draw %.2fx\n",
                l4 / l1, l4 <= 4.5 * l1 ? "goal met" : "goal missed", (l4 + d4) / (l1 + d1));
  const double q1 = Time("BM_LayoutQt", 1), q4 = Time("BM_LayoutQt", 4);
  const double e1 = Time("BM_DrawQt", 1), e4 = Time("BM_DrawQt", 4);
  if (q1 > 0 && e1 > 0)
    std::printf("growth 1 MB -> 4 MB (Qt): layout %.2fx, layout+draw %.2fx\n", q4 / q1, (q4 + e4) / (q1 + e1));
  const double ordinary = Time("BM_LayoutPerByte", 0) / (PerBytePage(0).size() / 1e6);
  bool perByteOk = ordinary > 0;
  for (int i = 1; i < kPerBytePages && ordinary > 0; i++) {
    const double perMB = Time("BM_LayoutPerByte", i) / (PerBytePage(i).size() / 1e6);
    std::printf("layout per MB: %s %.1f ms, %s %.1f ms, ratio %.2f\n", kPerByteNames[0], ordinary, kPerByteNames[i],
                perMB, perMB / ordinary);
    if (perMB > 3 * ordinary) perByteOk = false;
  }
  std::printf("layout sums (the same in every build that lays the pages out alike):");
  for (int i = 0; i < kPerBytePages; i++) std::printf(" %.0f", layoutSums[i]);
  std::printf("\nlayout per MB of hostile pages: %s\n",
              perByteOk ? "goal met" : "goal missed: at most 3 times the ordinary page");
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  xvtk_app_open([](XvtWindow, XvtEvent*) -> long { return 0; }, "bench");
  // Internal errors the layout reports are counted, not shown.
  xvt_dm_set_script([](const XvtModalBox& box) {
    std::fprintf(stderr, "box: %s: %s\n", box.title, box.text);
    return 1;
  });
  StyleInit(nullptr);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintSummary();
  benchmark::Shutdown();
  return 0;
}
