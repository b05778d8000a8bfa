// Case-insensitive search against the C library's strcasestr on a page-sized text.
// strcasestr is a GNU extension declared by <string.h> only with _GNU_SOURCE.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE 1
#endif
#include <string.h>

#include <benchmark/benchmark.h>

#include <string>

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
}  // namespace

BENCHMARK_MAIN();
