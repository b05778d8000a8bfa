// One TCP connection of a protocol task: host lookup (dotted address, the
// program's DNS client, the lookup hook or the system resolver), SOCKS4,
// a connect polled without blocking, buffered writing that never waits,
// and buffered reading by lines, by a wanted byte count or as it comes.
// Also the HTTP date texts, the expiry heuristic and the transfer status.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

#include "crud/task.h"

// ConnectionTask::flags
constexpr uint32_t kConnBuffered = 1u << 0;
constexpr uint32_t kConnLineMode = 1u << 1;
constexpr uint32_t kConnLog = 1u << 2;
constexpr uint32_t kConnBroken = 1u << 3;
constexpr uint32_t kConnSocksPending = 1u << 4;
constexpr uint32_t kConnRefuse = 1u << 5;
// The owner has more to send once the send queue drains (an upload).
constexpr uint32_t kConnWantWrite = 1u << 6;
// The owner waits on another connection for a while (an FTP control
// connection during a transfer): no idle time-out on this one.
constexpr uint32_t kConnNoIdleTimeout = 1u << 7;
// The peer closed its side.
constexpr uint32_t kConnEof = 1u << 8;

// A line longer than the buffer (or the caller's room) is not split:
// without kConnLinePieces it is read to its end and dropped whole, and
// conn_read_line answers kConnLineTooLong for it; with it, it comes in
// pieces of up to a buffer each and `line_complete` tells the last.
constexpr uint32_t kConnLinePieces = 1u << 9;

// conn_read: nothing has arrived yet (neither data nor the end).
constexpr int kConnNothing = -2;
// conn_read_line: the line was too long and has been dropped whole.
constexpr int kConnLineTooLong = -3;

constexpr int kConnBufferSize = 4096;
// The most lines and bytes a server may send before the answer it owes
// (HTTP headers and interim answers, FTP and SMTP greeting and reply lines).
constexpr int kConnMaxReplyLines = 1000;
constexpr int kConnMaxReplyBytes = 65536;
// An upload keeps at most this much queued for the socket.
constexpr int kConnSendQueueMax = 65536;

class ConnectionTask : public Task {
 public:
  ConnectionTask(Task* owner, const char* host, int port, char* status, int refuse);
  ConnectionTask(Task* owner, uint32_t address, int port, char* status);

  int Step() override;

  bool conn_ok() const { return socket != -1; }
  int conn_write(const void* bytes, int length);
  int conn_write_line(const char* text);
  void conn_flush();
  int conn_readable();
  int conn_ready();
  int conn_read(char* buffer, int size);
  // One line with its line end (LF, or CR LF) taken off and every other
  // byte kept; -1 when none is buffered.
  int conn_read_line(char* buffer, int size);
  // Whether the last piece read by conn_read_line ended its line.
  bool line_complete = true;
  // Puts the line just read back (an answer without headers keeps its
  // first line as body). Valid only right after conn_read_line.
  void conn_unread_line();
  // Bytes still queued for the socket.
  int conn_unsent() const { return static_cast<int>(out.size()); }
  // Marks activity now (an owner whose other connection is busy).
  void conn_touch();
  // The peer's address once connected (the control connection's peer is
  // where an FTP data connection goes).
  uint32_t conn_peer_address() const;

  int32_t port = 0;
  uint32_t address = 0;
  char* status = nullptr;
  int socket = -2;
  char in[kConnBufferSize];
  int32_t in_pos = 0, in_fill = 0;
  std::string out;
  uint32_t connected_at = 0;
  uint32_t received = 0;
  uint32_t body_start = 0;
  uint32_t deadline = 0;
  uint32_t last_activity = 0;
  char* lookup_name = nullptr;
  uint32_t flags = 0;
  int32_t want = 0;

 protected:
  ~ConnectionTask() override;
  // Where buffered line reading gets its bytes: the socket (a fuzz target
  // feeds its own). Receive answers as sock_recv does.
  virtual bool SourceReadable();
  virtual long SourceReceive(char* buffer, long size);

 private:
  void Init(int port, char* status);
  void Connect();
  bool Wanted() const;
  void SetStatus(const char* fmt, const char* arg);
  bool IdleExpired();
  int SocksReplyStep();
  int32_t target_port_ = 0;
  uint32_t target_address_ = 0;
  unsigned char socks_reply_[8] = {};
  int32_t last_line_pos_ = -1, last_line_fill_ = 0;
  // Dropping the rest of an over-long line; and its end has been reached.
  bool dropping_ = false, dropped_ = false;
  int32_t dropped_bytes_ = 0;
};

void note_body_start(ConnectionTask* c);

// Whether the host matches an element of a comma-separated host list.
bool host_list_match(const char* host, const char* list);

// "Sun, 06 Nov 1994 08:49:37 GMT" (RFC 1123: four-digit years, so every
// year reads back); a static buffer.
const char* format_http_date(int64_t t);
// The instant a date text denotes, 0 when it cannot be read. The three
// forms of HTTP dates; two-digit years 70-99 are 19xx and 00-69 20xx.
int64_t parse_http_date(const char* text);
int64_t expiry_heuristic(int64_t last_modified, int64_t date);
int transfer_status(ConnectionTask* c, char* status, long length);
const char* size_text(long n);

// Program-wide SOCKS state and the settings the connection reads.
void connection_test_reset();
