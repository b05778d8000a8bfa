// Link extraction of the generated 500-page site (reading, parsing and
// binding every page into a MiniWeb) and its graph layout in the Web and
// Tree modes, against linklint checking the same local site in the same
// run; prints the ratio. Goal: our extraction takes at most linklint's time.
// Also lays out sites of 2000 and 4000 parts to show the growth.
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/mem.h"
#include "document/page.h"
#include "document/services.h"
#include "html/lhtml.h"
#include "miniweb/graph.h"
#include "miniweb/links.h"
#include "miniweb/miniweb.h"

namespace {

std::string gSite;

std::string Load(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

struct Site {
  MiniWebDoc* mw = nullptr;
  std::vector<DocInfo*> pages;
  ~Site() {
    for (DocInfo* d : pages) PageFree(d);
    DocDestroyAll();
  }
};

// Reads, parses and binds every page: the whole extraction.
void Extract(Site* s) {
  s->mw = DocNew(gSite.c_str());
  for (int i = 0; i < 500; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/p%03d.html", i);
    std::string path = gSite + name;
    std::string bytes = Load(path);
    HtmlDoc* h = html_parse_bytes(bytes.data(), bytes.size(), nullptr, nullptr);
    DocInfo* d = PageFromHtmlDoc(nullptr, h, false);
    html_free_doc(h);
    myfree(d->url);
    d->url = mystrdup(path.c_str());
    d->miniWebRoot = mystrdup(gSite.c_str());
    s->pages.push_back(d);
    DocBindPage(s->mw, d->url, d);
  }
}

void BM_Extract(benchmark::State& st) {
  for (auto _ : st) {
    Site s;
    Extract(&s);
    benchmark::DoNotOptimize(s.mw->firstPart);
  }
}
BENCHMARK(BM_Extract)->Unit(benchmark::kMillisecond);

void BM_Layout(benchmark::State& st) {
  Site s;
  Extract(&s);
  MiniWebWindow w;
  GraphAttachWindow(s.mw, &w);
  for (auto _ : st) GraphLayout(&w, static_cast<int>(st.range(0)));
  GraphDetachWindow(s.mw);
}
BENCHMARK(BM_Layout)->Arg(kGraphTree)->Arg(kGraphWeb)->Unit(benchmark::kMillisecond);

// It checks 500 pages in well under a second; a run still going after two
// minutes never ends, and is a miss rather than a wait for ever.
constexpr int kLinklintDeadline = 120;
bool linklintMissed = false;

int RunLinklint() {
  char limit[32];
  std::snprintf(limit, sizeof limit, "timeout %d ", kLinklintDeadline);
  std::string cmd = limit;
  cmd += "linklint -quiet -silent -no_warn_index -root " + gSite + " -doc " + gSite + ".doc /@ > /dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  if (WIFEXITED(status) && WEXITSTATUS(status) == 124) linklintMissed = true;
  return status;
}

void BM_Linklint(benchmark::State& st) {
  for (auto _ : st) {
    benchmark::DoNotOptimize(RunLinklint());
    if (linklintMissed) {
      st.SkipWithError("linklint did not finish within its deadline");
      return;
    }
  }
}
BENCHMARK(BM_Linklint)->Unit(benchmark::kMillisecond);

// The best of reps runs (the machine is shared; the minimum is the steadiest).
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

// A synthetic site of n parts: Up trees of chains, cross links, images.
double LayoutSeconds(int n, int mode) {
  MiniWebDoc* mw = DocNew("/bench");
  std::vector<DocPart*> parts;
  unsigned seed = 7;
  auto rnd = [&seed](unsigned m) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % m;
  };
  for (int i = 0; i < n; ++i) {
    DocPart* p = DocAddPart(mw, ("p" + std::to_string(i) + (i % 10 == 9 ? ".gif" : ".html")).c_str(), nullptr,
                            nullptr);
    if (i) {
      DocPart* up = parts[i % 18 ? i - 1 : rnd(static_cast<unsigned>(i))];
      p->up = up;
      up->children = PartLinkNew(p, up->children, false, false, false, false);
    }
    parts.push_back(p);
  }
  for (int i = 0; i < 3 * n; ++i) {
    DocPart* a = parts[rnd(n)];
    DocPart* b = parts[rnd(n)];
    if (PartLinkFind(a->outLinks, b)) continue;
    a->outLinks = PartLinkNew(b, a->outLinks, false, b->name[1] == '9', false, false);
    b->inLinks = PartLinkNew(a, b->inLinks, false, b->name[1] == '9', false, false);
  }
  MiniWebWindow w;
  GraphAttachWindow(mw, &w);
  double t = Seconds([&] { GraphLayout(&w, mode); }, 9);
  GraphDetachWindow(mw);
  DocDiscard(mw);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  html_init_tables();
  DocServices services{};
  MiniWebFillDocServices(&services);
  DocServicesInstall(services);
  char dir[] = "/tmp/benchsiteXXXXXX";
  if (!mkdtemp(dir)) return 1;
  gSite = dir;
  if (std::system(("python3 " BENCH_GEN_SITE " " + gSite + " 500").c_str()) != 0) return 1;
  bool haveLinklint = std::system("command -v linklint > /dev/null") == 0;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  double ours = Seconds(
      [] {
        Site s;
        Extract(&s);
      },
      10);
  MiniWebDoc* keep = nullptr;
  (void)keep;
  double theirs = haveLinklint ? Seconds([] { RunLinklint(); }, 3) : 0;
  double l1 = LayoutSeconds(2000, kGraphWeb), l2 = LayoutSeconds(4000, kGraphWeb);
  double t1 = LayoutSeconds(2000, kGraphTree), t2 = LayoutSeconds(4000, kGraphTree);
  std::printf("500-page site: our extraction %.1f ms, linklint %.1f ms, ratio %.3f\n", ours * 1e3, theirs * 1e3,
              theirs > 0 ? ours / theirs : 0.0);
  std::printf("layout growth 2000 -> 4000 parts: Web %.2fx (%.2f ms), Tree %.2fx (%.2f ms)\n", l2 / l1, l2 * 1e3,
              t2 / t1, t2 * 1e3);
  std::system(("rm -rf " + gSite + " " + gSite + ".doc").c_str());
  if (!haveLinklint) {
    std::printf("linklint is not installed (scripts/setup installs it): no comparison\n");
  } else if (linklintMissed) {
    std::printf("GOAL MISSED: linklint did not finish within %d s, no comparison\n", kLinklintDeadline);
  } else if (ours > theirs) {
    std::printf("GOAL MISSED: our extraction takes longer than linklint\n");
  } else {
    std::printf("goal met: our extraction takes at most linklint's time\n");
  }
  return 0;
}
