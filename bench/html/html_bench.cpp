// Parsing and writing back a generated HTML 3.2 page, side by side with
// libxml2's HTML parser reading the same bytes into its tree and serialising
// it; prints the ratio of the two.
#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "common/page_gen.h"
#include "html/lhtml.h"

namespace {
constexpr size_t kPage1Mb = 1000000, kPage10Mb = 10000000;
size_t Ours(const std::string& page) {
  HtmlDoc* d = html_parse_bytes(page.data(), page.size(), nullptr, nullptr);
  std::string out;
  out.reserve(page.size() * 2);
  html_write_string(d, 0, kHtmlWriteIndent, &out);
  html_free_doc(d);
  return out.size();
}
size_t Libxml(const std::string& page) {
  htmlDocPtr d = htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, "ISO-8859-1",
                                HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER);
  xmlChar* mem = nullptr;
  int size = 0;
  htmlDocDumpMemory(d, &mem, &size);
  xmlFree(mem);
  xmlFreeDoc(d);
  return static_cast<size_t>(size);
}

void BM_Ours(benchmark::State& st, size_t bytes) {
  std::string page = BenchGeneratePage(bytes);
  for (auto _ : st) benchmark::DoNotOptimize(Ours(page));
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(page.size()));
}
void BM_Libxml(benchmark::State& st, size_t bytes) {
  std::string page = BenchGeneratePage(bytes);
  for (auto _ : st) benchmark::DoNotOptimize(Libxml(page));
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(page.size()));
}
BENCHMARK_CAPTURE(BM_Ours, page_1mb, kPage1Mb)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Libxml, page_1mb, kPage1Mb)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ours, page_10mb, kPage10Mb)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Libxml, page_10mb, kPage10Mb)->Unit(benchmark::kMillisecond);

double Seconds(size_t (*f)(const std::string&), const std::string& page, int reps) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) benchmark::DoNotOptimize(f(page));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / reps;
}
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::string p1 = BenchGeneratePage(kPage1Mb), p10 = BenchGeneratePage(kPage10Mb);
  double o1 = Seconds(Ours, p1, 5), x1 = Seconds(Libxml, p1, 5);
  double o10 = Seconds(Ours, p10, 2), x10 = Seconds(Libxml, p10, 2);
  std::printf("html parse+write vs libxml2 (time ratio, below 1 is faster): 1 MB %.2f, 10 MB %.2f\n", o1 / x1,
              o10 / x10);
  std::printf("growth 1 MB -> 10 MB: ours %.1fx, libxml2 %.1fx\n", o10 / o1, x10 / x1);
  std::printf("goal (at most 1.0 x libxml2 at 1 and 10 MB): %s\n",
              o1 <= x1 && o10 <= x10 ? "goal met" : "goal missed");
  return 0;
}
