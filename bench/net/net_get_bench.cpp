// Time to GET a 100 MB file from lighttpd on loopback through crud_get and
// the task tree, driven the way the program's tick drives it: every 50 ms a
// tick runs passes while sockets have something (within a 40 ms budget),
// and between ticks the loop sleeps until a socket is ready. The same file
// is fetched by curl in the same run; the ratio of the two times is printed.
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "crud/dispatch.h"
#include "crud/net_settings.h"
#include "crud/request.h"
#include "crud/store.h"
#include "crud/task.h"
#include "crud/webcrud.h"
#include "peers.h"
#include "platform/net/sock.h"

extern char** environ;

namespace {

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

struct Result {
  int32_t key = 0;
  bool done = false;
};

void OnComplete(void* user, int32_t key) {
  auto* r = static_cast<Result*>(user);
  r->key = key;
  r->done = true;
}
void OnCleanup(void* user) { static_cast<Result*>(user)->done = true; }

// One fetch through the layer; returns seconds, or -1 on failure.
double FetchOurs(const std::string& url, long expect) {
  crud_set_web_handler(web_request);
  crud_set_cache_gets(0);
  crud_start_scheduler();
  Result r;
  double start = Now();
  crud_submit(crud_get(url.c_str(), nullptr), OnComplete, OnCleanup, &r, nullptr);
  while (!r.done) {
    double tick = Now();
    do {
      RunTasks();
      net_poll_lookups();
    } while (!r.done && Now() - tick < 0.040 && sock_wait_any(0));
    if (r.done) break;
    // Sleep until the next tick, or less when a socket wakes us.
    int left = static_cast<int>((0.050 - (Now() - tick)) * 1000);
    sock_wait_any(left > 0 ? left : 0);
  }
  double took = Now() - start;
  CrudDocument* d = crud_find_doc(r.key);
  if (!d || d->status != 200 || d->length != expect) {
    fprintf(stderr, "our fetch failed (status %d, length %ld)\n", d ? d->status : -1, d ? (long)d->length : -1L);
    return -1;
  }
  crud_drop_unused(r.key);
  return took;
}

double FetchCurl(const std::string& url, const std::string& out) {
  const char* argv[] = {"curl", "-s", "-o", out.c_str(), url.c_str(), nullptr};
  pid_t pid;
  double start = Now();
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  double took = Now() - start;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took : -1;
}

}  // namespace

int main() {
  std::string error;
  auto web = TestPeer::Start("http", "127.0.0.1", PickFreePort(), {}, &error);
  if (!web) {
    fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const long size = 100L << 20;
  {
    FILE* f = fopen((web->dir() + "/www/big.bin").c_str(), "wb");
    std::string block(1 << 20, 'b');
    for (long i = 0; i < size / static_cast<long>(block.size()); i++) fwrite(block.data(), 1, block.size(), f);
    fclose(f);
  }
  std::string url = web->base() + "/big.bin";
  double curl_best = 1e9, ours_best = 1e9;
  for (int round = 0; round < 3; round++) {
    double c = FetchCurl(url, web->dir() + "/curl.out");
    double o = FetchOurs(url, size);
    if (c < 0 || o < 0) return 1;
    if (c < curl_best) curl_best = c;
    if (o < ours_best) ours_best = o;
  }
  printf("net_get 100 MB: ours %.3f s, curl %.3f s, ratio %.2f (goal at most 1.50)\n", ours_best, curl_best,
         ours_best / curl_best);
  return 0;
}
