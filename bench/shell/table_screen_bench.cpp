// The first screen of the generator's 1 MB page (tables, some nested) as a
// user gets it: the program's own binary started on an Xvfb display
// (QT_QPA_PLATFORM=xcb) with "-debug", timed from spawning the process to
// its "first paint" line, beside Dillo started on the same file on the same
// display, timed from its start until it settles. (A long local page paints
// that first screen from its first part, the same pixels as the whole
// page's, and parses the whole right after; the line comes for that paint.) Both are whole processes,
// run one after the other, never side by side.
//
// Cold: each program's first run here, with a fresh user folder (Dillo: a
// fresh HOME) and the page file and the program's binary dropped from the
// page cache (posix_fadvise), so both read them from the disk. Shared system
// libraries stay cached, as they do on a desktop that is already running.
// Warm: later runs with the same user folder and the files in the cache.
//
// The figures are medians of several runs (the machine may be loaded); the
// best runs are printed beside them, and the processor time both used
// (all threads; ours up to the first paint, Dillo's until it settles), which
// a loaded machine disturbs less. Goals: at most 0.35 of Dillo's time
// cold, at most 0.50 warm. Options: --cold N and --warm N runs, --program
// PATH to time another build of the program (an older one, to compare).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/page_gen.h"
#include "common/peer_browser.h"
#include "common/shell_drive.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

std::string tmpDir;

// Drops a file's pages from the page cache; the next read goes to the disk.
void DropFromCache(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return;
  fdatasync(fd);
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  close(fd);
}

// The file a program name on the PATH starts.
std::string OnPath(const std::string& program) {
  std::string out;
  if (!BenchRunChild({"sh", "-c", "command -v " + program}, 5000, &out)) return program;
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// Milliseconds from spawning the program on the display to its "first
// paint" line; -1 when it has not said so within a minute.
std::string program = BRELVO_BIN;

double OursFirstScreen(const std::string& page, const std::string& user, const std::string& display,
                       double* cpuMs = nullptr) {
  return BenchFirstPaint(program, user, page, {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display}, cpuMs);
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Best(const std::vector<double>& v) { return v.empty() ? -1 : *std::min_element(v.begin(), v.end()); }

struct Runs {
  std::vector<double> ours, dillo;
  std::vector<double> oursCpu, dilloCpu;  // processor time, all threads
};

void Keep(std::vector<double>* v, double x) {
  if (x >= 0) v->push_back(x);
}

}  // namespace

int main(int argc, char** argv) {
  int coldRuns = 3, warmRuns = 7;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--cold") coldRuns = std::max(1, std::atoi(argv[++i]));
    else if (std::string(argv[i]) == "--warm") warmRuns = std::max(1, std::atoi(argv[++i]));
    else if (std::string(argv[i]) == "--program") program = argv[++i];
  }
  char tmpl[] = "/tmp/brelvo-screen-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  tmpDir = tmpl;
  const std::string display = BenchXvfbDisplay();
  if (display.empty()) {
    std::printf("first screen of the 1 MB table page: no Xvfb here, nothing measured\n");
    return 0;
  }
  const bool dillo = BenchHave("dillo");
  const std::string html = BenchGeneratePage(1 << 20);
  const std::string ourBin = program, dilloBin = dillo ? OnPath("dillo") : "";

  Runs cold, warm;
  // Cold: a fresh page file, user folder and HOME for every run, each file
  // the program reads dropped from the cache first.
  for (int r = 0; r < coldRuns; ++r) {
    const std::string page = tmpDir + "/cold" + std::to_string(r) + ".html";
    std::ofstream(page, std::ios::binary) << html;
    DropFromCache(page);
    DropFromCache(ourBin);
    double cpu = -1;
    const double ours = OursFirstScreen(page, tmpDir + "/user-cold" + std::to_string(r), display, &cpu);
    if (ours >= 0) {
      cold.ours.push_back(ours);
      Keep(&cold.oursCpu, cpu);
    }
    if (dillo) {
      DropFromCache(page);
      DropFromCache(dilloBin);
      const double d = BenchDilloSettle(page, tmpDir + "/home-cold" + std::to_string(r), &cpu);
      if (d > 0) {
        cold.dillo.push_back(d);
        Keep(&cold.dilloCpu, cpu);
      }
    }
  }
  // Warm: one page file and user folder, read once untimed, then timed.
  const std::string page = tmpDir + "/warm.html";
  std::ofstream(page, std::ios::binary) << html;
  OursFirstScreen(page, tmpDir + "/user-warm", display);
  if (dillo) BenchDilloSettle(page, tmpDir + "/home-warm");
  for (int r = 0; r < warmRuns; ++r) {
    double cpu = -1;
    const double ours = OursFirstScreen(page, tmpDir + "/user-warm", display, &cpu);
    if (ours >= 0) {
      warm.ours.push_back(ours);
      Keep(&warm.oursCpu, cpu);
    }
    if (dillo) {
      const double d = BenchDilloSettle(page, tmpDir + "/home-warm", &cpu);
      if (d > 0) {
        warm.dillo.push_back(d);
        Keep(&warm.dilloCpu, cpu);
      }
    }
  }
  BenchStopXvfb();
  std::system(("rm -rf '" + tmpDir + "'").c_str());

  bool met = true, measured = true;
  auto line = [&](const char* name, const Runs& r, double goal) {
    const double o = Median(r.ours), d = Median(r.dillo);
    std::printf("first screen of the 1 MB table page, %s (%zu runs): ours median %.0f ms (best %.0f)", name,
                r.ours.size(), o, Best(r.ours));
    if (o < 0) measured = false;
    if (d > 0 && o >= 0) {
      std::printf(", Dillo settles median %.0f ms (best %.0f), ratio %.2f (goal at most %.2f)\n", d, Best(r.dillo),
                  o / d, goal);
      if (o / d > goal) met = false;
    } else {
      std::printf(", no Dillo to compare with in this run\n");
      measured = false;
    }
    // The processor time beside it (no goal): on a loaded machine the time
    // on the clock also holds the waits for a processor.
    const double oc = Median(r.oursCpu), dc = Median(r.dilloCpu);
    if (oc >= 0 && dc > 0)
      std::printf("  processor time, %s: ours median %.0f ms, Dillo median %.0f ms, ratio %.2f\n", name, oc, dc,
                  oc / dc);
  };
  line("cold", cold, 0.35);
  line("warm", warm, 0.50);
  std::printf("peer: Dillo on the same Xvfb display (from its start until it settles)\n");
  if (!measured) std::printf("GOAL NOT MEASURED: a program gave no time\n");
  else std::printf(met ? "all goals met\n" : "GOAL MISSED: see the ratios above\n");
  return 0;
}
