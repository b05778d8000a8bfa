/*
 * Runs one outgoing TCP connection as a task that never waits: Step moves it from name lookup
 * through connect and an optional SOCKS exchange to data, and returns 1 when the owner has
 * something to look at. Input gathers in a fixed buffer between in_pos and in_fill, from which
 * conn_ready and the read calls deliver lines or byte counts; output queues in a string until
 * conn_flush. The flags carry broken, end-of-stream and SOCKS states between these calls. Below
 * that stand the host list match, the HTTP date conversions and the progress text built from the
 * connection's counters.
 */
#include "crud/connection_task.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/mem.h"
#include "crud/crud_util.h"
#include "crud/dns_client.h"
#include "crud/net_settings.h"
#include "crud/store.h"
#include "platform/net/sock.h"

namespace {

// The SOCKS server, resolved once per run (a failed lookup is not retried).
bool g_socks_resolved = false;
// The lookup gets a pointer to this global, so an answer can be filled in independently of the
// connection that asked for it.
uint32_t g_socks_address = 0;
int g_socks_port = 1080;

// Zero is kept for "not yet" in connected_at, so a tick count of 0 is reported as 1.
uint32_t Now() {
  uint32_t t = get_ticks();
  return t ? t : 1;
}

void ResolveSocks() {
  if (g_socks_resolved) return;
  const std::string& setting = crud_net_settings()->socks_host;
  // Returns before the flag is set, so a server configured later is still resolved.
  if (setting.empty()) return;
  g_socks_resolved = true;
  std::string host = setting.substr(0, 127);
  g_socks_port = 1080;
  // "proxy:1081" gives host "proxy" and port 1081. A port that is not a number from 1 to 65535
  // leaves the default of 1080.
  size_t colon = host.rfind(':');
  if (colon != std::string::npos) {
    int p = atoi(host.c_str() + colon + 1);
    if (p > 0 && p < 65536) g_socks_port = p;
    host.resize(colon);
  }
  g_socks_address = host_address_parse(host.c_str());
  if (!g_socks_address) host_lookup(host.c_str(), &g_socks_address);
}

}  // namespace

void crud_net_settings_reset() {
  *crud_net_settings() = NetSettings();
  // The resolved server belongs to the old settings and is forgotten with them.
  connection_test_reset();
}

// The settings are built on first use, so other static initialisers may already call this.
NetSettings* crud_net_settings() {
  static NetSettings settings;
  return &settings;
}

void connection_test_reset() {
  g_socks_resolved = false;
  g_socks_address = 0;
  g_socks_port = 1080;
}

// The socket value also holds the state: -2 means no connect was tried yet, -1 means it failed or
// was closed, and 0 or above is an open socket. The deadline starts here, so lookup and connect
// share one allowance. The status buffer belongs to the caller, may be null, and otherwise needs
// kSockStatusSize bytes.
void ConnectionTask::Init(int p, char* st) {
  flags = kConnBuffered | kConnLineMode;
  want = 0;
  deadline = get_ticks() + static_cast<uint32_t>(sock_timeout());
  port = p;
  address = 0;
  status = st;
  socket = -2;
}

// The format must take exactly one string argument; fixed messages pass "%s" and the text.
void ConnectionTask::SetStatus(const char* fmt, const char* arg) {
  if (status) snprintf(status, kSockStatusSize, fmt, arg);
}

ConnectionTask::ConnectionTask(Task* owner, const char* host, int p, char* st, int refuse) : Task(owner) {
  Init(p, st);
  if (refuse) flags |= kConnRefuse;
  const NetSettings* s = crud_net_settings();
  if (!s->socks_host.empty()) {
    ResolveSocks();
    // Hosts on the exception list connect directly even when a SOCKS server is set.
    if (!host_list_match(host, s->dont_socks.c_str())) flags |= kConnSocksPending;
  }
  // Numeric addresses need no lookup. Otherwise address stays 0 until an answer arrives, and Step
  // waits on that.
  address = host_address_parse(host);
  if (address == 0) {
    SetStatus("looking up %s...", host ? str_tail(host, 200) : "");
    if (!s->name_server.empty() && s->name_server != "0.0.0.0") {
      // Both kinds of lookup are given the address field itself, which also identifies the request
      // when it is cancelled, so this object must stay where it is while one is pending.
      dns_lookup(host, status, &address);
    } else {
      lookup_name = mystrdup(host ? host : "");
      host_lookup(lookup_name, &address);
    }
  }
}

ConnectionTask::ConnectionTask(Task* owner, uint32_t addr, int p, char* st) : Task(owner) {
  Init(p, st);
  address = addr;
  if (address == 0) {
    // Address 0 fails at once: with socket -1 and connected_at set, the first Step goes straight
    // to conn_ready, which returns 1. This constructor does not set the SOCKS flag.
    socket = -1;
    connected_at = Now();
  }
}

ConnectionTask::~ConnectionTask() {
  // A last single attempt to send; whatever the socket does not take is lost with the queue.
  if (connected_at && socket >= 0) conn_flush();
  // Only this connection's own pending answer is cancelled: another
  // connection waiting for the same name keeps its lookup.
  host_lookup_cancel(&address);
  dns_cancel(&address);
  myfree(lookup_name);
  lookup_name = nullptr;
  if (socket != -2) sock_close(socket);
}

// Opens the socket once the address is known, or records the failure as socket -1. The output
// queue is replaced here, so bytes written before this point are not sent.
void ConnectionTask::Connect() {
  connected_at = 0;
  received = 0;
  body_start = 0;
  myfree(lookup_name);
  lookup_name = nullptr;
  if (flags & kConnSocksPending) {
    target_port_ = port;
    target_address_ = address;
    // The request carries the real target, port and address with the high byte first (port 8080
    // becomes 31, 144), and ends with an empty user name. It must be built before address and port
    // are overwritten with the server's.
    unsigned char req[9] = {4,
                            1,
                            static_cast<unsigned char>((port >> 8) & 255),
                            static_cast<unsigned char>(port & 255),
                            static_cast<unsigned char>(address >> 24),
                            static_cast<unsigned char>((address >> 16) & 255),
                            static_cast<unsigned char>((address >> 8) & 255),
                            static_cast<unsigned char>(address & 255),
                            0};
    address = g_socks_address;
    port = g_socks_port;
    in_pos = in_fill = 0;
    // The request waits in the queue, since conn_flush sends nothing until connected_at is set; it
    // is then the first thing on the wire.
    out.assign(reinterpret_cast<char*>(req), sizeof req);
  } else {
    in_pos = in_fill = 0;
    out.clear();
  }
  // Only address 0 gets a message here; for kAddressFailed the status text is left as it is.
  if (address == kAddressFailed || address == 0) {
    if (address == 0) SetStatus("%s", "couldn't resolve host");
    socket = -1;
  } else {
    socket = sock_connect(address, port, status, (flags & kConnRefuse) ? 1 : 0);
  }
}

bool ConnectionTask::Wanted() const {
  int unread = in_fill - in_pos;
  // With want set, that many bytes must be unread; with 0, a complete line must be.
  if (want > 0) return unread >= want;
  return unread > 0 && memchr(in + in_pos, '\n', static_cast<size_t>(unread)) != nullptr;
}

bool ConnectionTask::IdleExpired() {
  if (!connected_at || (flags & kConnNoIdleTimeout) || socket < 0) return false;
  // Unsigned subtraction keeps the elapsed time right when the tick counter wraps.
  return static_cast<long>(get_ticks() - last_activity) > sock_timeout();
}

void ConnectionTask::conn_touch() { last_activity = Now(); }

uint32_t ConnectionTask::conn_peer_address() const {
  if (socket < 0) return 0;
  if (target_address_) return target_address_;  // through SOCKS: the target
  return sock_peer_address(socket);
}

// A failed attempt also sets connected_at and returns 1, so that field only says the attempt is
// over; the socket tells whether it succeeded.
int ConnectionTask::Step() {
  uint32_t now = Now();
  if (!connected_at) {
    if (socket == -2) {
      if (address == 0) {
        // A lookup that never answers ends with the connect deadline.
        if (static_cast<int32_t>(now - deadline) > 0) {
          host_lookup_cancel(&address);
          dns_cancel(&address);
          SetStatus("%s", "couldn't resolve host");
          socket = -1;
          connected_at = now;
          return 1;
        }
        return 0;
      }
      Connect();
    }
    if (socket == -1) {
      connected_at = now;
      return 1;
    }
    if (sock_writable(socket)) {
      int err = sock_connect_error(socket);
      // The socket may be reported writable before the outcome is known; the next Step asks again.
      if (err == EINPROGRESS) return 0;
      connected_at = now;
      last_activity = now;
      if (err != 0) {
        sock_close(socket);
        socket = -1;
        SetStatus("%s", "failed to connect!");
      }
      return 1;
    }
    if (static_cast<int32_t>(now - deadline) <= 0) return 0;
    sock_close(socket);
    socket = -1;
    SetStatus("%s", "failed to connect!");
    connected_at = now;
    return 1;
  }
  // Until the server has answered, the owner is not woken for data or for room to write.
  if (flags & kConnSocksPending) {
    if (!SocksReplyStep()) {
      if (IdleExpired()) {
        flags |= kConnBroken;
        // With the flag left on, later reads would go on waiting for the answer instead of seeing
        // the broken connection.
        flags &= ~kConnSocksPending;
        SetStatus("%s", "couldn't contact socks server");
        return 1;
      }
      return 0;
    }
    if (flags & kConnBroken) return 1;
  }
  if (conn_ready()) return 1;
  // A writer is woken only once the queue is below half its limit, so it can add a good amount
  // each time.
  if ((flags & kConnWantWrite) && conn_unsent() < kConnSendQueueMax / 2) return 1;
  if (IdleExpired()) {
    flags |= kConnBroken;
    return 1;
  }
  return 0;
}

// Takes the SOCKS server's 8-byte answer off the front of the stream once it
// has come: 0 while it has not, 1 when it is handled (the connection broken
// when it refused). Every read goes through it first, so an owner that reads
// as soon as the socket connects never gets the answer as data.
int ConnectionTask::SocksReplyStep() {
  if (!(flags & kConnSocksPending)) return 1;
  if (!connected_at) return 0;
  int saved = want;
  uint32_t saved_flags = flags;
  // Borrows conn_ready to collect exactly 8 bytes. The pending flag must be off meanwhile, because
  // conn_ready calls this method first and would otherwise recurse without end.
  want = 8;
  flags = (flags | kConnLineMode | kConnBuffered) & ~kConnSocksPending;
  int ready = conn_ready();
  want = saved;
  // Only the two mode bits are restored, so a broken or end-of-stream flag set during the call
  // survives.
  flags = (flags & ~(kConnLineMode | kConnBuffered)) | (saved_flags & (kConnLineMode | kConnBuffered));
  if (!ready) {
    flags |= kConnSocksPending;
    return 0;
  }
  int unread = in_fill - in_pos;
  // Ready with fewer than 8 bytes means the stream ended or broke before the answer was complete.
  if (unread < 8) {
    flags |= kConnBroken;
    SetStatus("%s", "couldn't contact socks server");
    return 1;
  }
  memcpy(socks_reply_, in + in_pos, 8);
  in_pos += 8;
  if (in_pos == in_fill) in_pos = in_fill = 0;
  if (socks_reply_[1] != 90) {
    flags |= kConnBroken;
    if (status) snprintf(status, kSockStatusSize, "socks error %d", socks_reply_[1]);
  }
  return 1;
}

// Returns the number of bytes queued, not sent. Small writes collect until the queue reaches
// kConnBufferSize or something else calls conn_flush.
int ConnectionTask::conn_write(const void* bytes, int length) {
  if ((flags & kConnBroken) || length <= 0) return 0;
  out.append(static_cast<const char*>(bytes), static_cast<size_t>(length));
  if (out.size() >= static_cast<size_t>(kConnBufferSize)) conn_flush();
  return length;
}

int ConnectionTask::conn_write_line(const char* text) {
  if (flags & kConnBroken) return 0;
  // A line never carries a line end or NUL of its own: that would smuggle
  // a second command onto the wire.
  if (strpbrk(text, "\r\n")) {
    // The connection is marked broken and nothing is queued, so later writes are refused too.
    flags |= kConnBroken;
    return 0;
  }
  if (flags & kConnLog) crud_log("%s\n", net_mask_line(text, strlen(text)).c_str());
  int n = conn_write(text, static_cast<int>(strlen(text)));
  return n + conn_write("\r\n", 2);
}

// Makes one send attempt. The socket may take only part, and the rest stays at the front of the
// queue for the next call, so the order of bytes holds.
void ConnectionTask::conn_flush() {
  if (out.empty() || !connected_at) return;
  if (socket < 0) {
    flags |= kConnBroken;
    out.clear();
    return;
  }
  long n = sock_send(socket, out.data(), static_cast<long>(out.size()));
  if (n < 0) {
    flags |= kConnBroken;
    out.clear();
    return;
  }
  if (n > 0) {
    out.erase(0, static_cast<size_t>(n));
    last_activity = Now();
  }
}

int ConnectionTask::conn_readable() {
  if (!SocksReplyStep()) return 0;
  conn_flush();
  // Broken and closed connections count as readable, so that the owner reads and meets the error
  // instead of waiting.
  if (flags & kConnBroken) return 1;
  if (in_fill > in_pos) return 1;
  if (socket < 0) return 1;
  return sock_readable(socket);
}

// Fills the buffer until what the owner wants is there, and returns 0 while it is not. A return of
// 1 may also mean a failure, an end of stream or a dropped line, which the following read reports.
int ConnectionTask::conn_ready() {
  if (!SocksReplyStep()) return 0;
  conn_flush();
  if ((flags & kConnBroken) || socket < 0 || !(flags & kConnBuffered)) return 1;
  if (!(flags & kConnLineMode)) return conn_readable();
  for (;;) {
    // Stays set until conn_read_line has reported the dropped line, so nothing behind it is
    // delivered first.
    if (dropped_) return 1;
    if (dropping_) {
      // The rest of an over-long line goes, up to and with its line end.
      const void* nl = memchr(in + in_pos, '\n', static_cast<size_t>(in_fill - in_pos));
      if (nl) {
        in_pos = static_cast<int32_t>(static_cast<const char*>(nl) - in) + 1;
        if (in_pos >= in_fill) in_pos = in_fill = 0;
        dropping_ = false;
        dropped_ = true;
        return 1;
      }
      // A line without end is no answer: the connection is given up.
      dropped_bytes_ += in_fill - in_pos;
      in_pos = in_fill = 0;
      // The count covers what was thrown away since dropping began, which bounds how long a line
      // without end is followed.
      if (dropped_bytes_ > kConnMaxReplyBytes) {
        dropping_ = false;
        flags |= kConnBroken;
        SetStatus("%s", "the server sent a line without end");
        return 1;
      }
    }
    if (Wanted()) return 1;
    if (in_fill == kConnBufferSize && in_pos > 0) {
      // Room for the rest of a line that began late in the buffer, so a line
      // is never split where the buffer happened to end.
      memmove(in, in + in_pos, static_cast<size_t>(in_fill - in_pos));
      in_fill -= in_pos;
      in_pos = 0;
    }
    if (in_fill >= kConnBufferSize) {
      // A full buffer is handed over as it is when a byte count was asked for or the owner accepts
      // lines in pieces.
      if (want > 0 || (flags & kConnLinePieces)) return 1;
      dropping_ = true;  // a line longer than the buffer: never split, dropped whole
      dropped_bytes_ = 0;
      continue;
    }
    if (!SourceReadable()) return 0;
    long n = SourceReceive(in + in_fill, kConnBufferSize - in_fill);
    // "Nothing yet" is told apart before the next test, which treats every other value of 0 or
    // below as the end.
    if (n == kConnNothing) return 0;
    if (n <= 0) {
      if (n == 0) flags |= kConnEof;
      if (dropping_) {
        // A stream that ends inside an over-long line still reports that line as too long.
        dropping_ = false;
        dropped_ = true;
      }
      return 1;
    }
    in_fill += static_cast<int32_t>(n);
    received += static_cast<uint32_t>(n);
    last_activity = Now();
  }
}

bool ConnectionTask::SourceReadable() { return sock_readable(socket) != 0; }
long ConnectionTask::SourceReceive(char* buffer, long size) { return sock_recv(socket, buffer, size); }

// Line mode without a byte count reads a line. Otherwise buffered bytes go out first, and the
// socket is asked only when none are left, so a result shorter than size is normal. 0 means end of
// stream when size is above 0, and -1 a broken or closed connection.
int ConnectionTask::conn_read(char* buffer, int size) {
  if (!SocksReplyStep()) return kConnNothing;
  if ((flags & kConnLineMode) && want == 0) return conn_read_line(buffer, size);
  if (flags & kConnBroken) return -1;
  if (size <= 0) return 0;
  int unread = in_fill - in_pos;
  if (unread > 0) {
    int n = unread < size ? unread : size;
    memcpy(buffer, in + in_pos, static_cast<size_t>(n));
    in_pos += n;
    if (in_pos == in_fill) in_pos = in_fill = 0;
    return n;
  }
  // No readiness poll first: a receive that finds nothing says so itself,
  // and a body read in large blocks would pay a second call for each.
  conn_flush();
  if (socket < 0) return -1;
  long n = sock_recv(socket, buffer, size);
  if (n == kConnNothing) return kConnNothing;
  if (n <= 0) {
    flags |= kConnEof;
    return 0;
  }
  received += static_cast<uint32_t>(n);
  last_activity = Now();
  return static_cast<int>(n);
}

// Takes one line from the buffer without receiving, so conn_ready comes first. Returns the length
// without the line end: 0 for an empty line, -1 when nothing is buffered, kConnLineTooLong for a
// line that was dropped. "OK\r\n" returns 2 and moves in_pos by 4.
int ConnectionTask::conn_read_line(char* buffer, int size) {
  if (size > 0) buffer[0] = '\0';
  last_line_pos_ = -1;
  line_complete = true;
  if (dropped_) {
    dropped_ = false;
    return kConnLineTooLong;
  }
  if (in_fill <= in_pos) return -1;
  int end = in_pos;
  while (end < in_fill && in[end] != '\n') end++;
  bool complete = end < in_fill;
  int length = end - in_pos;
  bool pieces = (flags & kConnLinePieces) != 0;
  if (complete && length > 0 && in[end - 1] == '\r') length--;
  if (!complete && pieces && length > 0 && in[end - 1] == '\r' && !(flags & kConnEof)) {
    length--;  // the CR may begin the line end: it waits for the next piece
    end--;
  }
  bool cut = false;
  if (length > size - 1) {
    if (!pieces) {
      // No room for the whole line: dropped whole rather than cut.
      in_pos = complete ? end + 1 : end;
      if (in_pos >= in_fill) in_pos = in_fill = 0;
      return kConnLineTooLong;
    }
    // With pieces allowed, a 12-character line read into a buffer of 10 gives 9 characters now and
    // 3 on the next call.
    length = size - 1;
    end = in_pos + length;
    complete = false;
    cut = true;
  }
  last_line_pos_ = in_pos;
  // The fill is saved as well, because taking the last line resets both positions to 0.
  last_line_fill_ = in_fill;
  memcpy(buffer, in + in_pos, static_cast<size_t>(length));
  buffer[length] = '\0';
  // False only in pieces mode, when more of the same line is still to come.
  line_complete = !cut && (complete || !pieces || (flags & kConnEof));
  in_pos = complete ? end + 1 : end;
  if (in_pos >= in_fill) in_pos = in_fill = 0;
  if (flags & kConnLog) crud_log("%s\n", buffer);
  return length;
}

// Puts the last line back by restoring the positions, as its bytes still lie in the buffer. It
// must come before anything is received again, since new data may overwrite them, and it works
// once per line.
void ConnectionTask::conn_unread_line() {
  if (last_line_pos_ < 0) return;
  in_pos = last_line_pos_;
  in_fill = last_line_fill_;
  last_line_pos_ = -1;
}

// Bytes received less those still unread give the stream position of the next byte: 1500 received
// with 300 unread puts the body at 1200.
void note_body_start(ConnectionTask* c) { c->body_start = c->received - static_cast<uint32_t>(c->in_fill - c->in_pos); }

bool host_list_match(const char* host, const char* list) {
  if (!host || !list) return false;
  const char* p = list;
  while (*p) {
    while (*p == ' ' || *p == ',') p++;
    if (!*p) break;
    const char* start = p;
    while (*p && *p != ':' && *p != ',' && *p != ' ') p++;
    std::string element(start, static_cast<size_t>(p - start));
    while (*p && *p != ',') p++;
    if (!element.empty() && element[0] == '.') element.erase(0, 1);
    if (element.empty()) continue;
    for (const char* h = host; h; h = strchr(h, '.') ? strchr(h, '.') + 1 : nullptr) {
      if (element == h) return true;
    }
  }
  return false;
}

namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kDays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};  // 1970-01-01 was a Thursday

int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years start in March here, which puts the leap day last, so month offsets do not depend on
  // leap years. Eras are 400 years of 146097 days. For 2000-03-01 the era is 5 and the rest 0: 5 *
  // 146097 - 719468 = 11017 days since 1970.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, with the same March-based years: 11017 gives era 5, day 0 of the
// era, and so 1 March 2000.
void CivilFromDays(int64_t z, int* y, int* m, int* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<int>(yy + (*m <= 2));
}

// Compares three letters in any case and returns 0 to 11; callers check first that three
// characters are left.
int MonthOf(const char* s) {
  for (int i = 0; i < 12; i++)
    if (mystrnicmp(s, kMonths[i], 3) == 0) return i;
  return -1;
}

// Reads 1 to `max` digits (a leading blank counts as nothing); -1 without.
int Number(const char*& p, int max) {
  while (*p == ' ') p++;
  if (*p < '0' || *p > '9') return -1;
  int v = 0;
  // The limit keeps the value small; digits beyond it stay in the text for the caller to trip
  // over.
  for (int i = 0; i < max && *p >= '0' && *p <= '9'; i++) v = v * 10 + (*p++ - '0');
  return v;
}

// Reads "08:49:37" and leaves p behind the seconds. After a failure p may be past the terminator
// and must not be used.
bool Time(const char*& p, int* h, int* mi, int* s) {
  *h = Number(p, 2);
  if (*p++ != ':') return false;
  *mi = Number(p, 2);
  if (*p++ != ':') return false;
  *s = Number(p, 2);
  return *h >= 0 && *mi >= 0 && *s >= 0;
}

}  // namespace

const char* format_http_date(int64_t t) {
  static char buffer[40];
  // Rounds down for times before 1970 as well: -1 gives day -1 and second 86399, which is 23:59:59
  // on Wednesday, 31 December 1969. The weekday below is brought into 0 to 6 for the same reason.
  int64_t days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
  int64_t secs = t - days * 86400;
  int y, m, d;
  CivilFromDays(days, &y, &m, &d);
  int wd = static_cast<int>(((days % 7) + 7) % 7);
  snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[wd], d, kMonths[m - 1], y,
           static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60));
  return buffer;
}

// A comma selects "Sun, 06 Nov 1994 08:49:37 GMT" or the dashed "Sunday, 06-Nov-94 08:49:37 GMT";
// without one the year comes last. Unreadable input gives 0. The zone text is not read, so the
// time counts as GMT. "Thu, 01 Jan 1970 00:01:05 GMT" gives 65.
int64_t parse_http_date(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t') p++;
  int day = -1, month = -1, year = -1, h = -1, mi = -1, s = -1;
  const char* comma = strchr(p, ',');
  if (comma) {
    p = comma + 1;
    while (*p == ' ') p++;
    day = Number(p, 2);
    bool dashed = *p == '-';
    if (*p == '-' || *p == ' ') p++;
    if (strlen(p) < 3) return 0;
    month = MonthOf(p);
    p += 3;
    if (dashed) {
      if (*p++ != '-') return 0;
    }
    const char* ys = p;
    while (*ys == ' ') ys++;
    year = Number(p, 4);
    int digits = static_cast<int>(p - ys);
    // Two digits are split at 70: 94 becomes 1994 and 69 becomes 2069.
    if (digits == 2) year += year < 70 ? 2000 : 1900;
    else if (digits != 4) return 0;
    if (!Time(p, &h, &mi, &s)) return 0;
  } else {
    // "Sun Nov  6 08:49:37 1994"
    while (*p && *p != ' ') p++;
    while (*p == ' ') p++;
    if (strlen(p) < 3) return 0;
    month = MonthOf(p);
    p += 3;
    day = Number(p, 2);
    if (*p != ' ') return 0;
    if (!Time(p, &h, &mi, &s)) return 0;
    const char* ys = p;
    while (*ys == ' ') ys++;
    year = Number(p, 4);
    if (p - ys != 4) return 0;
  }
  // Missing numbers arrive as -1 and fail here with those out of range.
  if (month < 0 || day < 1 || day > 31 || h > 23 || mi > 59 || s > 59 || year < 1970 || year > 2105) return 0;
  return DaysFromCivil(year, static_cast<unsigned>(month + 1), static_cast<unsigned>(day)) * 86400 + h * 3600 +
         mi * 60 + s;
}

int64_t expiry_heuristic(int64_t last_modified, int64_t date) {
  // Without a usable date the current time stands in, so a resource last changed at 1000 and dated
  // 1600 expires at 2200: as long again as it had gone unchanged.
  if (date == 0 || date < last_modified) date = crud_now();
  return date + (date - last_modified);
}

// The result lies in a static buffer that the next call overwrites. 100 gives "100 bytes", 500
// gives "0.4K" and 3000000 gives "2.8M".
const char* size_text(long n) {
  static char buffer[40];
  if (n >= 102401)
    snprintf(buffer, sizeof buffer, "%ld.%ldM", n / 1048576, (n % 1048576) / 104858);
  else if (n < 101)
    snprintf(buffer, sizeof buffer, "%ld bytes", n);
  else
    snprintf(buffer, sizeof buffer, "%ld.%ldK", n / 1024, (n % 1024) / 102);
  return buffer;
}

int transfer_status(ConnectionTask* c, char* status, long length) {
  uint32_t elapsed = get_ticks() - c->connected_at;
  long received = static_cast<long>(c->received);
  long rate = 0;
  // Above 1 MB the division comes first, so that the product with 1000 stays within a 32-bit long;
  // the price is a coarser rate.
  if (elapsed) rate = received <= 1048576 ? received * 1000 / static_cast<long>(elapsed) : received / static_cast<long>(elapsed) * 1000;
  long body = received - static_cast<long>(c->body_start);
  // Copied into a string at once, because size_text is called again for the rate.
  std::string text = size_text(length ? length : body);
  if (rate) text = crud_format("%s (%s/s)", text.c_str(), size_text(rate));
  if (status) {
    // Length 0 means the size is unknown, so no percentage is computed. With length 1000, body 250
    // and rate 50 the text says 25% and 15 seconds to go.
    if (length == 0)
      snprintf(status, kSockStatusSize, "%s", text.c_str());
    else if (rate)
      snprintf(status, kSockStatusSize, "%ld%% of %s %ld secs to go", body * 100 / length, text.c_str(),
               (length - body) / rate);
    else
      snprintf(status, kSockStatusSize, "%ld%% of %s", body * 100 / length, text.c_str());
  }
  return body > length;
}
