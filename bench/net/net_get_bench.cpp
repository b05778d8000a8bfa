// Fetches over loopback through the program's own request path, driven by
// the program's real event loop (the task window's 50 ms tick and the socket
// watches that wake the loop when a socket is ready), against curl fetching
// the same files in the same run: a 100 MB GET from lighttpd, and 20 files
// from vsftpd. Prints the ratio of the best times of nine rounds each
// (every round's figures too, for judging the spread on a loaded machine); the
// last line says whether the goal (at most 1.2 times curl's time) was met.
// Both sides are timed alike: each writes its files anew (curl into a
// folder emptied before its run, the program into fresh spill files), and
// neither is charged for throwing a file away (curl's outputs go before its
// clock starts, the program's documents after its clock stops). Throwing
// away a 100 MB file just written costs from a few to tens of milliseconds
// (more while its pages are being written back), and rewriting one in place
// costs more still, so charging that to one side only, or in some rounds
// only, would decide the ratio by itself.
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "crud/request.h"
#include "crud/store.h"
#include "peers.h"
#include "platform/toolkit/xvt_app.h"
#include "shell/app.h"
#include "shell/startup.h"

extern char** environ;

namespace {

constexpr double kGoal = 1.2;
constexpr int kRounds = 9;
constexpr int kFtpFiles = 20;
constexpr long kFtpFileBytes = 256 * 1024;
// No batch takes near this on loopback; one that does has stalled.
constexpr double kBatchDeadline = 120;

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// One batch of URLs fetched at once by the program; the batches run one
// after another from the event loop, each timed from its submission to the
// last completion.
struct Batch {
  std::vector<std::string> urls;
  long expect = 0;  // bytes of each file
  double seconds = -1;
  double curl = -1;  // curl fetching the same, just before
};

std::string curlDir;
double RunCurl(const std::vector<std::string>& urls, const std::string& dir);

std::vector<Batch> batches;
size_t current = 0;
int outstanding = 0;
std::vector<int32_t> finishedKeys;  // the batch's documents, dropped once it is timed
double started = 0;
bool failed = false;

void SubmitCurrent();

void Finished(int32_t key) {
  if (outstanding <= 0) {  // after a missed deadline, while the loop ends
    if (key) crud_drop_unused(key);
    return;
  }
  Batch& b = batches[current];
  CrudDocument* d = key ? crud_find_doc(key) : nullptr;
  if (!d || d->status != 200 || d->length != b.expect) {
    std::fprintf(stderr, "our fetch failed (status %d, length %ld of %ld)\n", d ? d->status : -1,
                 d ? static_cast<long>(d->length) : -1L, b.expect);
    failed = true;
  }
  if (key) finishedKeys.push_back(key);
  if (--outstanding > 0) return;
  b.seconds = Now() - started;
  for (int32_t k : finishedKeys) crud_drop_unused(k);
  finishedKeys.clear();
  if (failed || ++current == batches.size()) {
    xvt_app_destroy();
    return;
  }
  SubmitCurrent();
}

// Each batch runs right after curl fetched the same files, so both meet the
// machine in the same state (disk cache, load).
void SubmitCurrent() {
  Batch& b = batches[current];
  b.curl = RunCurl(b.urls, curlDir);
  if (b.curl < 0) {
    std::fprintf(stderr, "curl failed on %s\n", b.urls[0].c_str());
    failed = true;
    xvt_app_destroy();
    return;
  }
  outstanding = static_cast<int>(b.urls.size());
  started = Now();
  for (const std::string& url : b.urls)
    crud_submit(
        crud_get(url.c_str(), nullptr), [](void*, int32_t key) { Finished(key); },
        [](void*) { Finished(0); }, nullptr, nullptr);
}

// The program's tick, and the batch's deadline: a fetch that stalls ends
// the run with a miss instead of leaving the loop waiting for ever.
void BenchTick() {
  AppTick();
  if (outstanding > 0 && !failed && Now() - started > kBatchDeadline) {
    std::fprintf(stderr, "our fetch of %s did not finish within %.0f s\n", batches[current].urls[0].c_str(),
                 kBatchDeadline);
    failed = true;
    outstanding = 0;
    xvt_app_destroy();
  }
}

// The program's task window handler, starting the first batch once the
// window (and with it the tick) exists.
long BenchTaskEvent(XvtWindow win, XvtEvent* ev) {
  const long r = TaskWinEvent(win, ev);
  if (ev->type == E_CREATE) SubmitCurrent();
  return r;
}

// curl saves each file in `dir`, as the program keeps each document it
// fetched; the last run's files are removed first, untimed, so curl never
// pays for truncating them.
double RunCurl(const std::vector<std::string>& urls, const std::string& dir) {
  for (size_t i = 0; i < urls.size(); ++i) unlink((dir + "/" + std::to_string(i)).c_str());
  const std::string limit = std::to_string(static_cast<int>(kBatchDeadline));
  std::vector<std::string> args = {"curl", "-s", "--fail", "--max-time", limit};
  for (size_t i = 0; i < urls.size(); ++i) args.insert(args.end(), {"-o", dir + "/" + std::to_string(i), urls[i]});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  const double start = Now();
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double took = Now() - start;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took : -1;
}

bool WriteFile(const std::string& path, long size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::string block(1 << 16, 'b');
  for (long left = size; left > 0; left -= static_cast<long>(block.size()))
    std::fwrite(block.data(), 1, static_cast<size_t>(std::min<long>(left, block.size())), f);
  return std::fclose(f) == 0;
}

struct Case {
  const char* name;
  std::vector<std::string> urls;
  long expect;
  double ours = 1e9, curl = 1e9;
  std::string rounds = {};  // each round's times, ours/curl
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::vector<Case> cases;
  std::string error;
  auto web = TestPeer::Start("http", "127.0.0.1", PickFreePort(), {}, &error);
  if (!web) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const long big = 100L << 20;
  if (!WriteFile(web->dir() + "/www/big.bin", big)) return 1;
  cases.push_back(Case{"GET 100 MB", {web->base() + "/big.bin"}, big});

  // vsftpd shows its files at / only as root (it must chroot); otherwise the
  // FTP case is skipped, said below.
  std::unique_ptr<TestPeer> ftp;
  if (geteuid() == 0)
    ftp = TestPeer::Start("ftp", "127.0.0.1", PickFreePort(), {}, &error);
  else
    error = "vsftpd serves its files at / only when started as root";
  std::string ftpSkipped;
  if (ftp) {
    Case c{"FTP 20 files", {}, kFtpFileBytes};
    for (int i = 0; i < kFtpFiles; ++i) {
      const std::string name = "file" + std::to_string(i) + ".bin";
      if (!WriteFile(ftp->dir() + "/ftp/pub/" + name, kFtpFileBytes)) return 1;
      c.urls.push_back("ftp://127.0.0.1:" + std::to_string(ftp->port()) + "/pub/" + name);
    }
    cases.push_back(c);
  } else {
    ftpSkipped = error.substr(0, error.find('\n'));
  }

  // The rounds, all in one run of the event loop, curl's beside each.
  crud_set_cache_gets(0);
  curlDir = MakeTempDir("brelvo-bench-curl-");
  for (int round = 0; round < kRounds; ++round)
    for (const Case& c : cases) batches.push_back(Batch{c.urls, c.expect});
  static XvtConfig config;
  config.base_appl_name = config.appl_name = config.taskwin_title = "bench_net";
  AppPreInit();
  AppSetTickHook(BenchTick);
  xvt_app_create(argc, argv, 0, BenchTaskEvent, &config);
  AppSetTickHook(nullptr);
  AppPreInitUndo();
  RemoveTree(curlDir);
  if (failed || current != batches.size()) {
    std::fprintf(stderr, "our fetches did not all finish\n");
    std::printf("net event loop vs curl: goal missed (a fetch failed or did not finish)\n");
    return 1;
  }
  for (size_t i = 0; i < batches.size(); ++i) {
    Case& c = cases[i % cases.size()];
    c.ours = std::min(c.ours, batches[i].seconds);
    c.curl = std::min(c.curl, batches[i].curl);
    char one[48];
    std::snprintf(one, sizeof one, "%s%.3f/%.3f", c.rounds.empty() ? "" : " ", batches[i].seconds, batches[i].curl);
    c.rounds += one;
  }
  bool met = true;
  for (const Case& c : cases) {
    const double ratio = c.ours / c.curl;
    met = met && ratio <= kGoal;
    std::printf("net %s: rounds ours/curl s: %s\n", c.name, c.rounds.c_str());
    std::printf("net %s: ours %.3f s, curl %.3f s, ratio %.2f (goal at most %.1f)\n", c.name, c.ours, c.curl,
                ratio, kGoal);
  }
  if (!ftpSkipped.empty()) std::printf("net FTP 20 files: skipped: %s\n", ftpSkipped.c_str());
  std::printf("net event loop vs curl: %s\n",
              !met ? "goal missed" : ftpSkipped.empty() ? "goal met" : "goal met for GET; FTP not measured");
  return 0;
}
