#include "shell/socket_wake.h"

#include <map>
#include <vector>

#include "crud/task.h"
#include "platform/net/sock.h"
#include "platform/toolkit/xvt_fdwatch.h"

namespace {

// How long one wake-up may keep running ready transfers, in milliseconds
// (as one tick), so input and drawing are not held up by a fast transfer.
constexpr uint32_t kPassBudget = 40;
// And at most this many passes, for a clock that stands still (tests).
constexpr int kMaxPasses = 2000;

// What a watch's user word says it watches.
void* const kLookupWake = nullptr;
void* const kReading = reinterpret_cast<void*>(1);
void* const kWriting = reinterpret_cast<void*>(2);

struct SocketWatch {
  long read = 0;
  long write = 0;
};

bool installed = false;
std::map<int, SocketWatch> sockets;
long lookupWatch = 0;
int lookupFd = -1;
std::vector<long> parked;  // disabled until the next tick

void Ready(int fd, void* user);

void Park(long id) {
  xvtk_fd_watch_enable(id, false);
  parked.push_back(id);
}

void Added(int socket) {
  SocketWatch& w = sockets[socket];
  if (!w.read) w.read = xvtk_fd_watch(socket, false, Ready, kReading);
}

void Removed(int socket) {
  auto it = sockets.find(socket);
  if (it == sockets.end()) return;
  for (long id : {it->second.read, it->second.write}) {
    if (!id) continue;
    std::erase(parked, id);
    xvtk_fd_watch_remove(id);
  }
  sockets.erase(it);
}

void WantsWrite(int socket, int on) {
  auto it = sockets.find(socket);
  if (it == sockets.end()) return;
  SocketWatch& w = it->second;
  if (on && !w.write) {
    w.write = xvtk_fd_watch(socket, true, Ready, kWriting);
  } else if (!on && w.write) {
    std::erase(parked, w.write);
    xvtk_fd_watch_remove(w.write);
    w.write = 0;
  }
}

void WatchLookups() {
  const int fd = net_lookup_wake_fd();
  if (fd < 0 || fd == lookupFd) return;
  xvtk_fd_watch_remove(lookupWatch);
  lookupWatch = xvtk_fd_watch(fd, false, Ready, kLookupWake);
  lookupFd = lookupWatch ? fd : -1;
}

long WatchOf(int fd, void* user) {
  if (user == kLookupWake) return lookupWatch;
  auto it = sockets.find(fd);
  if (it == sockets.end()) return 0;
  return user == kWriting ? it->second.write : it->second.read;
}

// A watch fired: run the passes. When they moved nothing and the socket is
// still ready (its owner is not reading it now), the watch rests until the
// next tick rather than calling back without end. A wake can come for bytes
// an earlier pass already took, and new bytes can arrive while its passes
// find nothing: so the socket rests only when a second run of passes, after
// it was seen ready, moved nothing either; else a transfer would stall for a
// tick.
void Ready(int fd, void* user) {
  if (InRunTasks()) return;  // a prompt's nested loop inside a pass: the pass goes on after it
  for (int look = 0; look < 2; ++look) {
    const uint64_t before = sock_activity(), stepped = TaskProgressCount();
    AppRunReadyPasses();
    if (user == kLookupWake || sock_activity() != before || TaskProgressCount() != stepped) return;
    const long id = WatchOf(fd, user);
    if (!id || !sock_ready_now(fd)) return;
    if (look == 1) Park(id);
  }
}

}  // namespace

void AppRunReadyPasses() {
  if (InRunTasks()) return;
  const uint32_t start = get_ticks();
  // Pass after pass while they move something (a task's step, bytes on a
  // socket), within the budget; a pass that moved nothing ends it, and the
  // watches call again when a socket turns ready.
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    const uint64_t moved = sock_activity(), stepped = TaskProgressCount();
    net_poll_lookups();
    RunTasks();
    if (InRunTasks() || (sock_activity() == moved && TaskProgressCount() == stepped) ||
        get_ticks() - start >= kPassBudget)
      break;
  }
  WatchLookups();
}

void SocketWakeInstall() {
  if (installed) return;
  installed = true;
  SockWatchHooks* h = sock_watch_hooks();
  h->added = Added;
  h->removed = Removed;
  h->wants_write = WantsWrite;
}

void SocketWakeUninstall() {
  if (!installed) return;
  installed = false;
  *sock_watch_hooks() = SockWatchHooks{};
  for (auto& [fd, w] : sockets) {
    xvtk_fd_watch_remove(w.read);
    xvtk_fd_watch_remove(w.write);
  }
  sockets.clear();
  parked.clear();
  xvtk_fd_watch_remove(lookupWatch);
  lookupWatch = 0;
  lookupFd = -1;
}

void SocketWakeAfterTick() {
  if (!installed) return;
  for (long id : parked) xvtk_fd_watch_enable(id, true);
  parked.clear();
  WatchLookups();
}

int SocketWakeParkedCount() { return static_cast<int>(parked.size()); }
