// Webize of the generated 500-page local site through the request layer
// (the BROWSE listing, then every page fetched, parsed and its links
// extracted), against linklint's crawl of the same site in the same run;
// prints the ratio. Goal: our webize takes at most linklint's time.
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "crud/request.h"
#include "crud/store.h"
#include "crud/task.h"
#include "document/services.h"
#include "html/lhtml.h"
#include "miniweb/lifecycle.h"
#include "miniweb/miniweb.h"
#include "miniweb/webize.h"

namespace {

std::string gSite;
// A webize of 500 local pages takes well under a second; one still going
// after two minutes is a miss rather than a wait for ever.
constexpr double kDeadline = 120;
bool gMissed = false;

size_t WebizeOnce() {
  DocDestroyAll();
  DocRegistriesClear();
  crud_flush_url(nullptr);  // each run reads the pages afresh
  WebizeStart(gSite.c_str(), kBrowseTopLevel | kBrowseHidden);
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(kDeadline);
  while (WebizeJobsRunning()) {
    IdleStep();
    if (std::chrono::steady_clock::now() > until) {
      gMissed = true;
      break;
    }
  }
  MiniWebDoc* mw = DocFindOpen(gSite.c_str());
  return mw ? DocPartCount(mw) : 0;
}

void BM_Webize(benchmark::State& st) {
  for (auto _ : st) {
    benchmark::DoNotOptimize(WebizeOnce());
    if (gMissed) {
      st.SkipWithError("the webize did not finish within its deadline");
      return;
    }
  }
}
BENCHMARK(BM_Webize)->Unit(benchmark::kMillisecond);

bool gLinklintMissed = false;
int RunLinklint() {
  char limit[32];
  std::snprintf(limit, sizeof limit, "timeout %d ", static_cast<int>(kDeadline));
  std::string cmd = limit;
  cmd += "linklint -quiet -silent -no_warn_index -root " + gSite + " -doc " + gSite + ".doc /@ > /dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  if (WIFEXITED(status) && WEXITSTATUS(status) == 124) gLinklintMissed = true;
  return status;
}

template <class F>
double Seconds(F f, int reps) {
  double best = 1e9;
  for (int i = 0; i < reps; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  html_init_tables();
  DocServices services{};
  MiniWebFillDocServices(&services);
  DocServicesInstall(services);
  MiniWebHooks hooks{};
  hooks.note = [](const char*) {};
  MiniWebHooksInstall(hooks);
  char dir[] = "/tmp/benchwebizeXXXXXX";
  if (!mkdtemp(dir)) return 1;
  gSite = dir;
  if (std::system(("python3 " BENCH_GEN_SITE " " + gSite + " 500").c_str()) != 0) return 1;
  const bool haveLinklint = std::system("command -v linklint > /dev/null") == 0;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  size_t parts = 0;
  const double ours = Seconds([&] { parts = WebizeOnce(); }, 5);
  const double theirs = haveLinklint ? Seconds([] { RunLinklint(); }, 3) : 0;
  std::printf("500-page site: our webize %.1f ms (%zu parts), linklint %.1f ms, ratio %.3f\n", ours * 1e3, parts,
              theirs * 1e3, theirs > 0 ? ours / theirs : 0.0);
  std::system(("rm -rf " + gSite + " " + gSite + ".doc").c_str());
  DocDestroyAll();
  if (gMissed) std::printf("GOAL MISSED: the webize did not finish within %.0f s\n", kDeadline);
  else if (!haveLinklint) std::printf("linklint is not installed (scripts/setup installs it): no comparison\n");
  else if (gLinklintMissed) std::printf("GOAL MISSED: linklint did not finish within %.0f s, no comparison\n", kDeadline);
  else if (ours > theirs) std::printf("GOAL MISSED: our webize takes longer than linklint\n");
  else std::printf("goal met: our webize takes at most linklint's time\n");
  return 0;
}
