// Host-name lookup: the 16-entry cache, the lookup hook, the system
// resolver, and the asynchronous resolver whose workers hand their answers
// back through net_poll_lookups on the program's thread.
#include <netdb.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "base/mem.h"
#include "platform/net/sock.h"

// Resolves host names to IPv4 addresses, either at once or on worker threads. host_lookup tries
// the cache, then the hook, and only without a hook calls the resolver in place. AsyncHostLookup
// fits that hook: it notes the caller's slot in the pending list and queues a job, a worker
// resolves it and queues an answer, and net_poll_lookups matches the two by id and writes the
// address. The cache, the pending list and the ids have no lock and belong to the program's
// thread; jobs and answers cross threads under the Resolver's lock.
HostLookupHook host_lookup_hook = nullptr;

namespace {

constexpr int kCacheSize = 16;
struct CacheEntry {
  // Owned copy made by mystrdup; null marks an unused entry.
  char* name;
  uint32_t address;
};
CacheEntry* cache = nullptr;
int cacheCounter = 0;

HostResolver resolver = net_system_resolve;

void cacheCreate() {
  if (!cache) cache = static_cast<CacheEntry*>(myalloc(sizeof(CacheEntry) * kCacheSize));
}

bool cacheFind(const char* name, uint32_t* out) {
  cacheCreate();
  for (int i = 0; i < kCacheSize; i++) {
    if (cache[i].name && strcmp(cache[i].name, name) == 0) {
      if (out) *out = cache[i].address;
      return true;
    }
  }
  return false;
}

void cacheStore(const char* name, uint32_t address) {
  cacheCreate();
  // The counter runs on and the remainder picks the slot, so the table is a ring: the 17th store
  // (counter 16) lands in slot 0 and replaces the oldest name.
  CacheEntry& e = cache[cacheCounter % kCacheSize];
  myfree(e.name);
  e.name = mystrdup(name);
  e.address = address;
  cacheCounter++;
}

// The asynchronous resolver. Jobs carry their own copy of the resolver so
// a test that swaps it never races a worker.
struct Job {
  uint64_t id;
  std::string name;
  HostResolver resolve;
};
struct Answer {
  uint64_t id;
  uint32_t address;
};
struct Pending {
  uint64_t id;
  std::string name;
  uint32_t* out;
};

constexpr int kMaxWorkers = 4;

// Shared with the workers; never destroyed, so a worker still inside a slow
// system lookup at exit never touches freed state.
struct Resolver {
  // Guards the two queues and the worker counts; wakeFd is set before the first worker starts.
  std::mutex lock;
  std::condition_variable work;
  std::deque<Job> jobs;
  std::deque<Answer> answers;
  int workers = 0;
  int idle = 0;
  int wakeFd = -1;
};
Resolver* shared = nullptr;

// Touched only on the program's thread.
std::list<Pending> pending;
uint64_t nextId = 1;

void workerMain(Resolver* r) {
  std::unique_lock<std::mutex> g(r->lock);
  for (;;) {
    r->idle++;
    r->work.wait(g, [r] { return !r->jobs.empty(); });
    r->idle--;
    Job job = std::move(r->jobs.front());
    r->jobs.pop_front();
    // The lock is dropped for the resolver call, which may take long; otherwise startJob and
    // net_poll_lookups would stall the program's thread until it returned.
    g.unlock();
    uint32_t address = job.resolve ? job.resolve(job.name.c_str()) : kAddressFailed;
    g.lock();
    r->answers.push_back(Answer{job.id, address});
    if (r->wakeFd >= 0) {
      uint64_t one = 1;
      ssize_t w = write(r->wakeFd, &one, sizeof one);
      (void)w;
    }
  }
}

Resolver* resolverState() {
  if (!shared) {
    shared = new Resolver;
    shared->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  }
  return shared;
}

void startJob(uint64_t id, const char* name) {
  Resolver* r = resolverState();
  std::lock_guard<std::mutex> g(r->lock);
  r->jobs.push_back(Job{id, name, resolver});
  // A worker is added only when queued jobs outnumber idle workers: one job with one idle worker
  // starts none, two jobs with one idle worker start another, up to four. Beyond that, jobs wait
  // in the queue.
  if (r->idle < static_cast<int>(r->jobs.size()) && r->workers < kMaxWorkers) {
    r->workers++;
    std::thread(workerMain, r).detach();
  }
  r->work.notify_one();
}

}  // namespace

uint32_t net_system_resolve(const char* name) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &res) != 0 || !res) return kAddressFailed;
  uint32_t address = kAddressFailed;
  for (addrinfo* a = res; a; a = a->ai_next) {
    if (a->ai_family == AF_INET) {
      address = ntohl(reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
      break;
    }
  }
  freeaddrinfo(res);
  return address == 0 ? kAddressFailed : address;
}

HostResolver net_set_resolver(HostResolver r) {
  HostResolver old = resolver;
  resolver = r ? r : net_system_resolve;
  return old;
}

void host_lookup(const char* name, uint32_t* out) {
  if (!name) {
    if (out) *out = kAddressFailed;
    return;
  }
  if (!out) {
    if (host_lookup_hook) host_lookup_hook(name, nullptr);
    return;
  }
  if (cacheFind(name, out)) return;
  if (host_lookup_hook) {
    host_lookup_hook(name, out);
    return;
  }
  if (!net_startup()) {
    *out = kAddressFailed;
    return;
  }
  uint32_t address = resolver(name);
  net_cleanup();
  // Failures stay out of the cache, so the next lookup of the name asks again.
  if (address != kAddressFailed && address != 0) cacheStore(name, address);
  *out = address ? address : kAddressFailed;
}

// The worker is not stopped; its answer later finds no pending entry and is dropped. Call this
// before the memory behind out goes away, since delivery writes through that pointer.
void host_lookup_cancel(uint32_t* out) {
  for (auto it = pending.begin(); it != pending.end();) {
    if (it->out == out)
      it = pending.erase(it);
    else
      ++it;
  }
}

void host_cache_reset() {
  if (cache) {
    for (int i = 0; i < kCacheSize; i++) {
      myfree(cache[i].name);
      cache[i].name = nullptr;
      cache[i].address = 0;
    }
  }
  cacheCounter = 0;
}

int host_cache_count() {
  int n = 0;
  if (cache)
    for (int i = 0; i < kCacheSize; i++)
      if (cache[i].name) n++;
  return n;
}

void AsyncHostLookup(const char* name, uint32_t* out) {
  if (!name) return;
  if (!out) {
    for (auto it = pending.begin(); it != pending.end();) {
      if (it->name == name)
        it = pending.erase(it);
      else
        ++it;
    }
    return;
  }
  if (cacheFind(name, out)) return;
  // A slot asks once: a second lookup into the same slot replaces the first.
  host_lookup_cancel(out);
  // Matching by id rather than by slot keeps a late answer out: if lookup 5 is replaced by lookup
  // 6 into the same slot, answer 5 matches nothing.
  uint64_t id = nextId++;
  pending.push_back(Pending{id, name, out});
  startJob(id, name);
}

int net_poll_lookups() {
  if (!shared) return 0;
  std::deque<Answer> done;
  {
    // Workers queue an answer and signal under this same lock, so taking the answers and draining
    // the descriptor together cannot swallow the signal of an answer still to come.
    std::lock_guard<std::mutex> g(shared->lock);
    done.swap(shared->answers);
    if (shared->wakeFd >= 0) {
      uint64_t v;
      ssize_t r = read(shared->wakeFd, &v, sizeof v);
      (void)r;
    }
  }
  int delivered = 0;
  for (const Answer& a : done) {
    for (auto it = pending.begin(); it != pending.end(); ++it) {
      if (it->id != a.id) continue;
      uint32_t address = a.address ? a.address : kAddressFailed;
      // Two lookups of one name may both finish; the check keeps the second from using up another
      // cache slot.
      if (address != kAddressFailed && !cacheFind(it->name.c_str(), nullptr)) cacheStore(it->name.c_str(), address);
      *it->out = address;
      pending.erase(it);
      delivered++;
      break;
    }
  }
  return delivered;
}

int net_pending_lookups() { return static_cast<int>(pending.size()); }

int net_lookup_wake_fd() { return shared ? shared->wakeFd : -1; }
