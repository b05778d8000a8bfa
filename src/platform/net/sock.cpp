// Socket table, non-blocking connect, readiness by poll with a zero timeout,
// sends, receives, listening sockets and the wire traces.
#include "platform/net/sock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/internal_error.h"
#include "base/mem.h"
#include "platform/sys/xvt_clock.h"

namespace {

// Keeps a growable table of open TCP sockets and does their connecting, listening, sending,
// receiving and tracing. Connects, listeners and accepted connections go through sock_adopt into
// the table, and sock_close takes them out again; the transfer calls look the descriptor up there
// first. A connect under way or a blocked send sets wants_write on the slot, which makes
// sock_wait_any and sock_ready_now poll for writing too, until sock_writable or a completed send
// clears it. The table, counters and hooks are plain globals without a lock, so calls must stay on
// one thread.
SocketSlot* table = nullptr;
int tableCount = 0;
int startups = 0;

int traceOn = 0;
int traceCounter = 0;
long sockTimeoutMs = 60000;
std::string mailAddress;
bool mailAddressSet = false;
SockProgressHooks progressHooks;
TickSource tickSource = nullptr;
SockWatchHooks watchHooks;
uint64_t activity = 0;
std::map<std::pair<uint32_t, int>, int> redirects;  // test support: (address, port) -> port

constexpr int kGrowBy = 32;
constexpr size_t kTraceLineMax = 8192;

void putStatus(char* status, const char* text) {
  if (status) snprintf(status, kSockStatusSize, "%s", text);
}

SocketSlot* findSlot(int socket) {
  // Free slots hold -1, so without this test a lookup of a failed handle would match a free slot.
  if (socket < 0) return nullptr;
  for (int i = 0; i < tableCount; i++)
    if (table[i].socket == socket) return &table[i];
  return nullptr;
}

// A trace file in the current folder, never opened through a link planted
// at its name (traces may hold what a page sent), readable by the user only.
FILE* OpenTrace(const char* name) {
  int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, "w");
  // When fdopen fails it has not taken over the descriptor, so it must be closed here.
  if (!f) close(fd);
  return f;
}

// Whether a wait on the socket should also wait for writing; the event
// loop's watch hears of each change.
void setWantsWrite(SocketSlot* slot, uint32_t on) {
  // Returning when nothing changes means the watch hears of real changes only, so callers may set
  // the same state repeatedly.
  if (!slot || slot->wants_write == on) return;
  slot->wants_write = on;
  if (watchHooks.wants_write) watchHooks.wants_write(slot->socket, on ? 1 : 0);
}

}  // namespace

// The request trace's partial line: bytes up to the next line feed are held
// so the whole line can be masked; an overlong line is written in pieces,
// and the rest of a masked one is dropped.
struct TraceLine {
  std::string pending;
  bool overflowed = false;
  bool dropRest = false;
};

namespace {

// Writes out the held bytes. With complete set, the line ends and both flags reset; otherwise this
// is one piece of an overlong line and the next call continues it.
void traceWriteLine(SocketSlot* slot, bool complete) {
  TraceLine* t = slot->trace_line;
  if (!t || !slot->request_trace) return;
  if (t->overflowed) {
    if (!t->dropRest) fwrite(t->pending.data(), 1, t->pending.size(), slot->request_trace);
  } else if (!t->pending.empty()) {
    std::string masked = net_mask_line(t->pending);
    // Masked text that differs from its source held a secret, which may run on into the following
    // pieces; the flag makes those pieces disappear until the line feed.
    t->dropRest = masked != t->pending;
    fwrite(masked.data(), 1, masked.size(), slot->request_trace);
  }
  t->pending.clear();
  if (complete) {
    fputc('\n', slot->request_trace);
    t->overflowed = false;
    t->dropRest = false;
  } else {
    t->overflowed = true;
  }
}

void traceSent(SocketSlot* slot, const char* data, long n) {
  if (!slot || !slot->request_trace || n <= 0) return;
  if (!slot->trace_line) slot->trace_line = new TraceLine;
  for (long i = 0; i < n; i++) {
    if (data[i] == '\n') {
      traceWriteLine(slot, true);
    } else {
      slot->trace_line->pending.push_back(data[i]);
      // Caps the memory held for a stream without line feeds: at 8192 bytes the piece is written
      // and the buffer starts again.
      if (slot->trace_line->pending.size() >= kTraceLineMax) traceWriteLine(slot, false);
    }
  }
}

void traceReceived(SocketSlot* slot, const void* data, long n) {
  if (slot && slot->reply_trace && n > 0) fwrite(data, 1, static_cast<size_t>(n), slot->reply_trace);
}

void closeTraces(SocketSlot* slot) {
  if (slot->trace_line) {
    // A last line without a line feed is still held here, so it has to be written before the
    // request file is closed; no line feed is added to it.
    if (!slot->trace_line->pending.empty()) traceWriteLine(slot, false);
    delete slot->trace_line;
    slot->trace_line = nullptr;
  }
  if (slot->request_trace) fclose(slot->request_trace);
  if (slot->reply_trace) fclose(slot->reply_trace);
  slot->request_trace = nullptr;
  slot->reply_trace = nullptr;
}

// Returns 1 when the user asked to stop in an open progress window.
int progressStop(long units) {
  // The step hook is called only while a window is open, and with either hook missing the answer
  // is "go on".
  if (progressHooks.active && progressHooks.step && progressHooks.active())
    return progressHooks.step(units) ? 1 : 0;
  return 0;
}

// Takes address and port in host byte order and converts both; passing values already in network
// order would swap them twice.
sockaddr_in makeAddr(uint32_t address, int port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  sa.sin_addr.s_addr = htonl(address);
  return sa;
}

}  // namespace

int net_startup() {
  startups++;
  return 1;
}

void net_cleanup() {
  if (startups > 0) startups--;
}

int net_startup_count() { return startups; }

uint32_t host_address_parse(const char* text) {
  if (!text) return 0;
  in_addr a{};
  net_startup();
  int ok = inet_pton(AF_INET, text, &a);
  net_cleanup();
  if (ok != 1) return 0;
  uint32_t v = ntohl(a.s_addr);
  return v == kAddressFailed ? 0 : v;
}

// The address is only tested for zero and not used for the socket itself. The status text is
// written just for that unresolved case; a refused call returns before the startup count moves.
int sock_create(uint32_t address, char* status, int refuse) {
  if (refuse) return -1;
  if (!net_startup()) return -1;
  if (address == 0) {
    putStatus(status, "couldn't resolve host");
    return -1;
  }
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (s < 0) {
    ReportInternalError("couldn't open local socket");
    return -1;
  }
  return s;
}

int sock_connect(uint32_t address, int port, char* status, int refuse) {
  int s = sock_create(address, status, refuse);
  if (s < 0) return -1;
  int one = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // The redirect changes only the port, and is looked up under the address and port the caller
  // asked for.
  auto redirect = redirects.find({address, port});
  sockaddr_in sa = makeAddr(address, redirect == redirects.end() ? port : redirect->second);
  int r;
  do {
    r = ::connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  } while (r < 0 && errno == EINTR);
  if (r == 0 || errno == EINPROGRESS || errno == EAGAIN) {
    putStatus(status, "connecting...");
    int adopted = sock_adopt(s, status);
    // This has to follow sock_adopt, because registering resets the slot and the watch must hear
    // of the socket before it hears of its write interest. A connect that finished at once (r is
    // 0) needs no such wait.
    if (adopted >= 0 && r != 0) setWantsWrite(findSlot(adopted), 1);
    return adopted;
  }
  ::close(s);
  putStatus(status, "failed to connect!");
  return -1;
}

// Takes over the descriptor: if the table cannot hold it, it is closed here and the caller must
// not use it again.
int sock_adopt(int socket, char* status) {
  if (!sock_register(socket)) {
    ::close(socket);
    putStatus(status, "is failing badly");
    return -1;
  }
  return socket;
}

int sock_register(int socket) {
  if (socket < 0) return 0;
  SocketSlot* slot = nullptr;
  for (int i = 0; i < tableCount && !slot; i++)
    if (table[i].socket < 0) slot = &table[i];
  if (!slot) {
    // Growing may move the table, so a SocketSlot pointer must not be kept across a call that
    // registers a socket; look it up again with findSlot.
    void* grown = myrealloc(table, sizeof(SocketSlot) * static_cast<size_t>(tableCount + kGrowBy));
    // A table that cannot grow keeps the sockets it has; only this one fails.
    if (!grown) return 0;
    table = static_cast<SocketSlot*>(grown);
    // The added memory is raw, and constructing each slot gives it socket -1, which marks it free.
    for (int i = tableCount; i < tableCount + kGrowBy; i++) new (&table[i]) SocketSlot();
    slot = &table[tableCount];
    tableCount += kGrowBy;
  }
  *slot = SocketSlot();
  slot->socket = socket;
  // The switch is read only at registration: sockets already in the table keep their files, or
  // their lack of them, when it changes. Both files of a socket share one number.
  if (traceOn) {
    char name[32];
    snprintf(name, sizeof name, "%d.rq", traceCounter);
    slot->request_trace = OpenTrace(name);
    snprintf(name, sizeof name, "%d.rp", traceCounter);
    slot->reply_trace = OpenTrace(name);
    traceCounter++;
  }
  if (watchHooks.added) watchHooks.added(socket);
  return 1;
}

int sock_listen(int* port) {
  if (port) *port = 0;
  // The 1 merely passes the test for an unresolved address; the real address is bound below.
  int s = sock_create(1, nullptr, 0);
  if (s < 0) return -1;
  // The channel is for programs on this machine only: loopback, never any address.
  sockaddr_in sa = makeAddr(INADDR_LOOPBACK, 0);
  socklen_t len = sizeof sa;
  // Binding to port 0 lets the system choose a free port, and getsockname then reads back the one
  // to report to the caller.
  if (::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) < 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len) < 0 || ::listen(s, 5) < 0) {
    ::close(s);
    return -1;
  }
  if (port) *port = ntohs(sa.sin_port);
  return sock_adopt(s, nullptr);
}

int sock_listen_at(uint32_t address, int port) {
  int s = sock_create(address ? address : INADDR_LOOPBACK, nullptr, 0);
  if (s < 0) return -1;
  int one = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa = makeAddr(address ? address : INADDR_LOOPBACK, port);
  if (::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) < 0 || ::listen(s, 16) < 0) {
    ::close(s);
    return -1;
  }
  return sock_adopt(s, nullptr);
}

int sock_accept(int listener, char* status) {
  int s;
  do {
    s = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  } while (s < 0 && errno == EINTR);
  if (s < 0) return -1;
  activity++;
  net_startup();  // matched by the sock_close of the accepted socket
  int one = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return sock_adopt(s, status);
}

int sock_readable(int socket) {
  SocketSlot* slot = findSlot(socket);
  // An unknown socket counts as ready, so a caller goes on to sock_recv and gets its error instead
  // of waiting for good.
  if (!slot) return 1;
  pollfd p{socket, POLLIN, 0};
  int r = poll(&p, 1, 0);
  // A hang-up or error counts as ready too, since the next receive is what reports it.
  bool ready = r < 0 || (r > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)));
  if (ready)
    slot->flags |= kSlotReadable;
  else
    slot->flags &= ~kSlotReadable;
  return ready ? 1 : 0;
}

int sock_writable(int socket) {
  SocketSlot* slot = findSlot(socket);
  if (!slot) return 1;
  pollfd p{socket, POLLOUT, 0};
  int r = poll(&p, 1, 0);
  bool ready = r < 0 || (r > 0 && (p.revents & (POLLOUT | POLLHUP | POLLERR | POLLNVAL)));
  if (ready) {
    slot->flags |= kSlotWritable;
    // Must come before the line that clears wants_write, or the progress would go uncounted.
    if (slot->wants_write) activity++;  // a connect finished, or room came for a send
    setWantsWrite(slot, 0);
  } else {
    slot->flags &= ~kSlotWritable;
  }
  return ready ? 1 : 0;
}

int sock_connect_error(int socket) {
  if (!findSlot(socket)) return EBADF;
  int err = 0;
  socklen_t len = sizeof err;
  // Reading SO_ERROR also clears it, so the caller has to act on the error from the call that
  // returns it; asking again will not repeat it.
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &err, &len) < 0) return errno;
  if (err == 0) {
    // A connect that is still under way is not a success yet.
    sockaddr_in sa{};
    socklen_t sl = sizeof sa;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&sa), &sl) < 0) return errno == ENOTCONN ? EINPROGRESS : errno;
  }
  return err;
}

long sock_send(int socket, const void* data, long length) {
  SocketSlot* slot = findSlot(socket);
  if (!slot || length <= 0) return 0;
  const char* p = static_cast<const char*>(data);
  long sent = 0;
  while (sent < length) {
    // MSG_NOSIGNAL turns a send on a broken connection into an error return; without it the
    // process would get SIGPIPE.
    ssize_t n = ::send(socket, p + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      // Only bytes the system accepted are traced, so a remainder sent again later does not appear
      // twice.
      traceSent(slot, p + sent, n);
      sent += n;
      activity++;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Room has run out. If 600 of 1000 bytes went, 600 is returned and the slot waits for
      // writing until the caller sends the other 400.
      setWantsWrite(slot, 1);
      break;
    }
    // An error after some bytes went is not reported now: the count is returned, and the caller
    // meets the error on its next send.
    if (sent == 0) return -1;
    break;
  }
  if (sent == length) setWantsWrite(slot, 0);  // nothing waits for room any more
  return sent;
}

long sock_write(int socket, const void* data, long length) {
  if (length <= 0) return 0;
  if (!findSlot(socket)) return 0;
  const char* p = static_cast<const char*>(data);
  long sent = 0;
  uint32_t start = get_ticks();
  // Bounded by slices as well as by the clock, which a test may hold still.
  long slices = sockTimeoutMs / 50 + 1;
  while (sent < length) {
    long n = sock_send(socket, p + sent, length - sent);
    if (n < 0) return sent;
    if (n > 0) {
      sent += n;
      if (progressStop(n)) {
        // The socket is gone after this, and the short count looks the same as that of a broken
        // connection, so the caller must not go on using the descriptor.
        sock_close(socket);
        return sent;
      }
      continue;
    }
    if (progressStop(0)) {
      sock_close(socket);
      return sent;
    }
    sock_idle(length - sent);
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms. With the default 60000 ms there are 60000 / 50 + 1 = 1201 slices, which end the loop
    // even if the clock stands still.
    if (static_cast<long>(get_ticks() - start) > sockTimeoutMs || --slices < 0) return sent;
    // Wait for room in slices, so a stop in the progress window is seen.
    pollfd pf{socket, POLLOUT, 0};
    poll(&pf, 1, 50);
  }
  return sent;
}

void sock_idle(long) {}

long sock_recv(int socket, void* buffer, long size) {
  SocketSlot* slot = findSlot(socket);
  if (!slot) return -1;
  // A receive of zero bytes would return 0 and look like the end of the stream, so an empty buffer
  // answers "nothing yet".
  if (size <= 0) return -2;
  ssize_t n;
  do {
    n = ::recv(socket, buffer, static_cast<size_t>(size), MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? -2 : -1;
  traceReceived(slot, buffer, n);
  if (n > 0) activity++;
  return n;
}

long sock_read(int socket, void* buffer, long size) {
  long n = sock_recv(socket, buffer, size);
  return n < 0 ? 0 : n;
}

void sock_close(int socket) {
  SocketSlot* slot = findSlot(socket);
  if (slot) {
    // The watch is told while the descriptor is still open; after the close the system may give
    // the same number to a new socket.
    if (watchHooks.removed) watchHooks.removed(socket);
    closeTraces(slot);
    ::close(socket);
    *slot = SocketSlot();
  }
  net_cleanup();
}

uint32_t sock_peer_address(int socket) {
  if (!findSlot(socket)) return 0;
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (getpeername(socket, reinterpret_cast<sockaddr*>(&sa), &len) < 0 || sa.sin_family != AF_INET) return 0;
  return ntohl(sa.sin_addr.s_addr);
}

int sock_wait_any(int timeout_ms) {
  std::vector<pollfd> fds;
  for (int i = 0; i < tableCount; i++) {
    if (table[i].socket < 0) continue;
    short ev = POLLIN;
    if (table[i].wants_write) ev |= POLLOUT;
    fds.push_back(pollfd{table[i].socket, ev, 0});
  }
  int wake = net_lookup_wake_fd();
  // The wake descriptor exists only once an asynchronous lookup has been started; before that it
  // is -1 and left out.
  if (wake >= 0) fds.push_back(pollfd{wake, POLLIN, 0});
  if (fds.empty()) {
    if (timeout_ms > 0) {
      // Splits milliseconds into seconds and nanoseconds: 1250 becomes 1 s and 250000000 ns.
      timespec ts{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
      nanosleep(&ts, nullptr);
    }
    return 0;
  }
  int r = poll(fds.data(), fds.size(), timeout_ms);
  // A poll that fails, for instance when a signal interrupts it, is reported like a timeout, so 0
  // does not prove that the whole time passed.
  return r > 0 ? 1 : 0;
}

uint32_t get_ticks() {
  if (tickSource) return tickSource();
  return xvt_time_get_ticks();
}

TickSource net_set_tick_source(TickSource source) {
  TickSource old = tickSource;
  tickSource = source;
  return old;
}

const char* user_mail_address(int fallback) {
  // The pointer belongs to the stored string and is good only until the next
  // sock_set_mail_address.
  if (mailAddressSet) return mailAddress.c_str();
  // Names no person and no domain that could exist.
  return fallback ? "brelvo-user@example.invalid" : nullptr;
}

void sock_set_mail_address(const char* address) {
  // A null or empty address removes the preference, and user_mail_address goes back to its
  // fallback.
  mailAddressSet = address && *address;
  mailAddress = mailAddressSet ? address : "";
}

long sock_timeout() { return sockTimeoutMs; }
// Zero or a negative value restores the default instead of meaning "no limit".
void sock_set_timeout(long ms) { sockTimeoutMs = ms > 0 ? ms : 60000; }

void sock_set_trace(int on) { traceOn = on ? 1 : 0; }
int sock_trace_on() { return traceOn; }
void sock_trace_reset_counter() { traceCounter = 0; }

SockProgressHooks* sock_progress_hooks() { return &progressHooks; }

SockWatchHooks* sock_watch_hooks() { return &watchHooks; }

void net_redirect_port(uint32_t address, int port, int to_port) {
  if (to_port > 0)
    redirects[{address, port}] = to_port;
  else
    redirects.erase({address, port});
}

int sock_local_port(int socket) {
  if (!findSlot(socket)) return 0;
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&sa), &len) < 0 || sa.sin_family != AF_INET) return 0;
  return ntohs(sa.sin_port);
}

uint64_t sock_activity() { return activity; }

// Unlike sock_readable and sock_writable this leaves the slot's flags, wants_write and the
// activity count alone, so a watch can ask without disturbing a transfer; an unknown socket is not
// ready here.
bool sock_ready_now(int socket) {
  SocketSlot* slot = findSlot(socket);
  if (!slot) return false;
  pollfd p{socket, static_cast<short>(POLLIN | (slot->wants_write ? POLLOUT : 0)), 0};
  return poll(&p, 1, 0) > 0;
}

int sock_table_slots() { return tableCount; }
int sock_table_used() {
  int n = 0;
  for (int i = 0; i < tableCount; i++)
    if (table[i].socket >= 0) n++;
  return n;
}
