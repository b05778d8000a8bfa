// Parsing and writing back a generated HTML 3.2 page, side by side with
// libxml2's HTML parser reading the same bytes into its tree and serialising
// it; prints the ratio of the two. Then the same as a user runs it: our
// html_roundtrip tool against `xmllint --html` as whole processes on the
// page in a file, each writing the page to a file, several runs taken in
// turns: the best and the median wall-clock times, and the CPU times.
#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "common/page_gen.h"
#include "common/peer_browser.h"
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

// The fastest of `reps` runs of each, the two taken in turns: on a loaded
// machine the slower runs measure the load.
std::pair<double, double> Seconds(const std::string& page, int reps) {
  auto once = [&](size_t (*f)(const std::string&)) {
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(f(page));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  double ours = 0, libxml = 0;
  for (int i = 0; i < reps; ++i) {
    const double a = once(Ours), b = once(Libxml);
    if (i == 0 || a < ours) ours = a;
    if (i == 0 || b < libxml) libxml = b;
  }
  return {ours, libxml};
}

// One run of a program from its start to its exit, its standard output
// going to the file `out`: the wall-clock milliseconds and the CPU time it
// used; wall -1 when it cannot run, fails, or is still running after a
// minute (it is killed then). The file is emptied before the clock starts.
struct Run {
  double wall = -1, cpu = -1;
};
Run RunProcess(const std::vector<std::string>& args, const std::string& out) {
  Run run;
  const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return run;
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = BenchSpawn(args, {}, fd);
  close(fd);
  if (pid <= 0) return run;
  auto ms = [&] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  };
  int status = 0;
  rusage use{};
  for (;;) {
    const pid_t done = wait4(pid, &status, WNOHANG, &use);
    if (done == pid) break;
    if (done < 0 || ms() > 60000) {
      BenchStop(pid);
      return run;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const double wall = ms();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return run;
  run.wall = wall;
  run.cpu = (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1e3 + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e3;
  return run;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Figures {
  double best = -1, median = -1, cpu = -1;  // wall best and median, CPU best
};
Figures Summarise(std::vector<Run> runs) {
  Figures f;
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.wall < b.wall; });
  f.best = runs.front().wall;
  f.median = runs[runs.size() / 2].wall;
  f.cpu = std::min_element(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.cpu < b.cpu; })->cpu;
  return f;
}

struct ProcessFigures {
  Figures ours, xmllint;
  bool ran = false;
  bool sameBytes = false;  // the tool wrote what the writer makes in this process
};

// Both programs on the page file in turns, `runs` times.
ProcessFigures TimeProcesses(const std::string& page, const std::string& dir, int runs) {
  ProcessFigures f;
  const std::string in = dir + "/page.html", outOurs = dir + "/ours.html", outXml = dir + "/xmllint.html";
  std::ofstream(in, std::ios::binary) << page;
  std::vector<Run> ours, xml;
  for (int i = 0; i < runs; ++i) {
    const Run a = RunProcess({BRELVO_HTML_ROUNDTRIP, in}, outOurs);
    const Run b = RunProcess({"xmllint", "--html", in}, outXml);
    if (a.wall < 0 || b.wall < 0) return f;
    ours.push_back(a);
    xml.push_back(b);
  }
  f.ours = Summarise(ours);
  f.xmllint = Summarise(xml);
  f.ran = true;
  HtmlDoc* d = html_parse_bytes(page.data(), page.size(), nullptr, nullptr);
  std::string expected;
  html_write_string(d, 0, kHtmlWriteIndent, &expected);
  html_free_doc(d);
  f.sameBytes = FileText(outOurs) == expected;
  return f;
}
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::string p1 = BenchGeneratePage(kPage1Mb), p10 = BenchGeneratePage(kPage10Mb);
  const auto [o1, x1] = Seconds(p1, 7);
  const auto [o10, x10] = Seconds(p10, 3);
  std::printf("html parse+write vs libxml2 (time ratio, below 1 is faster): 1 MB %.2f, 10 MB %.2f\n", o1 / x1,
              o10 / x10);
  std::printf("growth 1 MB -> 10 MB: ours %.1fx, libxml2 %.1fx\n", o10 / o1, x10 / x1);
  bool processOk = BenchHave("xmllint");
  char tmpl[] = "/tmp/brelvo-html-bench-XXXXXX";
  if (!processOk) {
    std::printf("as processes: no xmllint in this run\n");
  } else if (!mkdtemp(tmpl)) {
    std::printf("as processes: no scratch folder\n");
    processOk = false;
  } else {
    for (const auto& [label, page, runs] : {std::tuple{"1 MB", &p1, 11}, std::tuple{"10 MB", &p10, 7}}) {
      const ProcessFigures f = TimeProcesses(*page, tmpl, runs);
      if (!f.ran) {
        std::printf("as processes %s: a run failed or took over a minute\n", label);
        processOk = false;
        continue;
      }
      std::printf("as processes %s (%d runs each, in turns): html_roundtrip best %.1f ms, median %.1f ms; "
                  "xmllint --html best %.1f ms, median %.1f ms; ratio best %.2f, median %.2f, CPU time %.2f%s\n",
                  label, runs, f.ours.best, f.ours.median, f.xmllint.best, f.xmllint.median,
                  f.ours.best / f.xmllint.best, f.ours.median / f.xmllint.median, f.ours.cpu / f.xmllint.cpu,
                  f.sameBytes ? "" : " (its output differs from the writer's in this process)");
      // The best runs are the ones the machine's load touched least.
      if (f.ours.best > f.xmllint.best || !f.sameBytes) processOk = false;
    }
    std::system(("rm -rf '" + std::string(tmpl) + "'").c_str());
  }
  std::printf("goal (at most 1.0 x libxml2 at 1 and 10 MB, in this process and as processes): %s\n",
              o1 <= x1 && o10 <= x10 && processOk ? "goal met" : "goal missed");
  return 0;
}
