// Case-insensitive search against the C library's strcasestr on a page-sized text.
// strcasestr is a GNU extension declared by <string.h> only with _GNU_SOURCE.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE 1
#endif
#include <string.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/mem.h"

namespace {
std::string Text() {
  std::string t;
  while (t.size() < 100000) t += "<p>lorem ipsum <b>dolor</b> sit amet ";
  return t + "HREF";
}

void BM_mystristr(benchmark::State& s) {
  std::string t = Text();
  for (auto _ : s) benchmark::DoNotOptimize(mystristr(t.c_str(), "href"));
}
void BM_strcasestr(benchmark::State& s) {
  std::string t = Text();
  for (auto _ : s) benchmark::DoNotOptimize(strcasestr(t.c_str(), "href"));
}
BENCHMARK(BM_mystristr);
BENCHMARK(BM_strcasestr);

// Collects the time per iteration of each run, for the ratio.
std::map<std::string, double> nsPerIteration;
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) nsPerIteration[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = nsPerIteration["BM_mystristr"], peer = nsPerIteration["BM_strcasestr"];
  if (peer > 0) std::printf("ratio case-insensitive search (mystristr / strcasestr): %.2f\n", ours / peer);
  benchmark::Shutdown();
  return 0;
}
