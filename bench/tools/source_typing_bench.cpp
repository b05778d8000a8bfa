// Typing one character into the HTML source of the 1 MB and the 10 MB
// generated pages (the text the source window shows: the page parsed and
// written back in its indented form). Each iteration types a letter in the
// middle of the text and takes it back with Backspace, both through the
// editor's key handler with its recolouring and undo recording. The goal:
// at most 1 ms a keystroke on both pages, so the cost does not grow with
// the document.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/page_gen.h"
#include "html/lhtml.h"
#include "tools/source_edit.h"

namespace {

std::map<int, double> msPerKey;

std::string SourceOf(int megabytes) {
  const std::string& page = BenchGeneratedPageMB(megabytes);
  HtmlDoc* doc = html_parse_bytes(page.data(), page.size(), nullptr, nullptr);
  std::string out;
  if (doc) html_write_string(doc, 0, kHtmlWriteIndent, &out);
  html_free_doc(doc);
  return out;
}

void BM_TypeOneCharacter(benchmark::State& st) {
  const int mb = static_cast<int>(st.range(0));
  auto ed = std::make_unique<SourceEditor>();
  SrcSetText(ed.get(), SourceOf(mb));
  const int line = ed->lines.count / 2;
  SourceLine* l = SrcLineAt(&ed->lines, line);
  const int col = l ? static_cast<int>(l->length) / 2 : 0;
  SrcSetSelection(ed.get(), line, col, line, col);
  for (auto _ : st) {
    SrcWinKey(ed.get(), 'x', false, false);
    SrcWinKey(ed.get(), 0x08, false, false);
  }
  st.counters["lines"] = ed->lines.count;
  st.SetItemsProcessed(st.iterations() * 2);
}

BENCHMARK(BM_TypeOneCharacter)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond)->MinTime(0.2);

class KeyReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const std::string name = r.benchmark_name();
      const int mb = std::atoi(name.substr(name.find('/') + 1).c_str());
      // Two keystrokes an iteration.
      msPerKey[mb] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1000.0 / 2;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  html_init_tables();
  benchmark::Initialize(&argc, argv);
  KeyReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double one = msPerKey.count(1) ? msPerKey[1] : -1, ten = msPerKey.count(10) ? msPerKey[10] : -1;
  if (one >= 0 && ten >= 0)
    std::printf("one keystroke: %.4f ms on 1 MB, %.4f ms on 10 MB, ratio %.2f (goal: at most 1 ms on both)\n",
                one, ten, one > 0 ? ten / one : 0.0);
  const bool met = one >= 0 && ten >= 0 && one <= 1.0 && ten <= 1.0;
  std::printf("%s\n", met ? "goal met" : "goal missed: a keystroke in the page source must cost at most 1 ms");
  benchmark::Shutdown();
  return 0;
}
