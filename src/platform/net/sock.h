// The socket layer: non-blocking TCP sockets that are polled, never waited
// on, a table of every open socket with its optional wire-trace files, and
// host-name lookup with a small cache. Everything here runs on the program's
// one thread; only the asynchronous resolver works on a thread of its own,
// and its answers are handed back by net_poll_lookups on the caller's thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Addresses are IPv4 in host byte order; 0 is "not known yet" and
// kAddressFailed (all bits set) "the lookup failed".
constexpr uint32_t kAddressFailed = 0xFFFFFFFFu;
// Socket handles are descriptors; owners also use these two values.
constexpr int kSockNotTried = -2;
constexpr int kSockFailed = -1;
// Size of the request status texts the layer writes into.
constexpr size_t kSockStatusSize = 256;

// One entry of the socket table. A free slot holds socket -1 (descriptor 0
// is a valid socket when standard input is closed).
struct SocketSlot {
  int socket = -1;
  FILE* request_trace = nullptr;
  FILE* reply_trace = nullptr;
  uint32_t flags = 0;  // bit 0 readable, bit 1 writable (last test)
  // Set while a connect is under way or a send would block, so a wait for
  // readiness also waits for writing.
  uint32_t wants_write = 0;
  // The partial line of the request trace, so credentials are masked on
  // whole lines although sends are not aligned to lines (owned).
  struct TraceLine* trace_line = nullptr;
};
constexpr uint32_t kSlotReadable = 1u << 0;
constexpr uint32_t kSlotWritable = 1u << 1;

int net_startup();
void net_cleanup();
// Number of startups not yet matched by a cleanup (test support).
int net_startup_count();

// The dotted IPv4 address in the text, or 0. "255.255.255.255" is not taken
// (its value is the failure value), nor anything but four decimal parts.
uint32_t host_address_parse(const char* text);

// Looks a host name up (see the cache and hook below). With out null: asks
// the hook to cancel its lookups of that name. Otherwise writes the address
// or kAddressFailed now, or leaves *out alone for the hook to fill later.
void host_lookup(const char* name, uint32_t* out);
// Cancels the one pending asynchronous lookup that would write into `out`
// (other lookups of the same name go on). Safe when none is pending.
void host_lookup_cancel(uint32_t* out);

using HostLookupHook = void (*)(const char* name, uint32_t* out);
extern HostLookupHook host_lookup_hook;

// The system resolver the layer calls (first IPv4 address, or
// kAddressFailed). Tests install their own so no name leaves the machine.
using HostResolver = uint32_t (*)(const char* name);
HostResolver net_set_resolver(HostResolver resolver);
uint32_t net_system_resolve(const char* name);
// Forgets the host cache (test support).
void host_cache_reset();
// The number of names the host cache holds.
int host_cache_count();

// The asynchronous lookup: a hook for host_lookup_hook that resolves on a
// worker thread. Answers reach *out only inside net_poll_lookups, which the
// event loop (and tests) call; successful answers also enter the host cache.
void AsyncHostLookup(const char* name, uint32_t* out);
// Delivers finished lookups; returns how many were written.
int net_poll_lookups();
// Lookups started and not yet delivered or cancelled.
int net_pending_lookups();
// A descriptor that turns readable when a lookup has finished, so the event
// loop can sleep on it; net_poll_lookups drains it.
int net_lookup_wake_fd();

int sock_create(uint32_t address, char* status, int refuse);
int sock_connect(uint32_t address, int port, char* status, int refuse);
int sock_adopt(int socket, char* status);
int sock_register(int socket);
int sock_listen(int* port);
int sock_accept(int listener, char* status);
// A listening socket on a given loopback address and port (test peers that
// must sit on a protocol's fixed port). -1 on failure.
int sock_listen_at(uint32_t address, int port);

// Whether a connect under way has finished: 0 connected, EINPROGRESS still
// under way, else the error that ended it (a refused port, for instance).
int sock_connect_error(int socket);

int sock_readable(int socket);
int sock_writable(int socket);
// Sends every byte, waiting for the socket in bounded slices (never a busy
// loop) for at most SockTimeout; a user stop in the progress window closes
// the socket. Returns the bytes sent: fewer means the connection broke.
long sock_write(int socket, const void* data, long length);
// Sends what the socket takes now without waiting: the count (possibly 0),
// or -1 on an error. The connection keeps the rest for a later step.
long sock_send(int socket, const void* data, long length);
// One receive: the count, 0 at end of stream, on an error, when nothing is
// there, or for a socket not in the table.
long sock_read(int socket, void* buffer, long size);
// Like sock_read, but tells "nothing yet" (-2) from end of stream (0) and
// an error (-1).
long sock_recv(int socket, void* buffer, long size);
void sock_close(int socket);
// The peer's IPv4 address of a connected socket, or 0.
uint32_t sock_peer_address(int socket);

// Sleeps until a registered socket or a finished lookup is ready, or the
// timeout passes; 1 when something is ready.
int sock_wait_any(int timeout_ms);

// The event loop's watch on the socket table, installed by the program so
// that a ready socket wakes it: each socket entering the table, each one
// leaving it (just before it is closed), and each change of whether waiting
// on it should also wait for writing (a connect under way, a blocked send).
struct SockWatchHooks {
  void (*added)(int socket) = nullptr;
  void (*removed)(int socket) = nullptr;
  void (*wants_write)(int socket, int on) = nullptr;
};
SockWatchHooks* sock_watch_hooks();
// A count that moves whenever a transfer moves: bytes sent or received, a
// connection accepted, a connect finished. A watch that woke the loop and
// saw it stand still knows the ready socket has nobody to serve it now.
uint64_t sock_activity();
// Whether a registered socket is ready now for what a wait on it waits for.
bool sock_ready_now(int socket);

// Milliseconds since an arbitrary start (the platform's tick count, so a
// test's manual clock drives it too); tests may also install their own.
uint32_t get_ticks();
using TickSource = uint32_t (*)();
TickSource net_set_tick_source(TickSource source);

// The MailAddress preference, else (with the flag) a placeholder address.
const char* user_mail_address(int fallback);
void sock_set_mail_address(const char* address);

// SockTimeout in milliseconds (default 60000).
long sock_timeout();
void sock_set_timeout(long ms);

// Wire traces: "%d.rq" and "%d.rp" per registered socket in the current
// folder while the switch is on, numbered from 0.
void sock_set_trace(int on);
int sock_trace_on();
void sock_trace_reset_counter();

// The progress window a long send advances; installed by the shell.
struct SockProgressHooks {
  int (*active)() = nullptr;       // a progress window is open
  int (*step)(long units) = nullptr;  // advances it; 1 when the user stopped
};
SockProgressHooks* sock_progress_hooks();

// The empty wait hook of a send that would block.
void sock_idle(long remaining);

// A copy of a line fit for a log or trace: the value of a PASS or AUTH
// command and of an Authorization or Proxy-Authorization header is masked,
// and so is the password of any "scheme://user:password@" in the line.
std::string net_mask_line(const char* line, size_t length);
inline std::string net_mask_line(const std::string& line) {
  return net_mask_line(line.data(), line.size());
}

// Test support: a connect to `address`:`port` goes to `to_port` on the same
// address instead, so a client's fixed protocol port (FTP 21, SMTP 25, DNS
// 53, POP3 110) can be served by a test peer on an unprivileged port, as a
// normal user. to_port 0 removes the redirect.
void net_redirect_port(uint32_t address, int port, int to_port);
// The local port of a socket in the table, or 0.
int sock_local_port(int socket);

// Test support: slots in the table and sockets registered in it.
int sock_table_slots();
int sock_table_used();
