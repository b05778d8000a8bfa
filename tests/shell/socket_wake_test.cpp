// Socket readiness wakes the event loop: with the clock held still after the
// one tick that starts a request, the connect, the reply and a finished host
// lookup are all handled from the event loop, before any further tick; and a
// ready socket nobody serves rests until the next tick instead of spinning,
// while one its owner serves late is not rested.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "crud/request.h"
#include "crud/store.h"
#include "crud/task.h"
#include "platform/net/sock.h"
#include "platform/testing/xvt_test.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_fdwatch.h"
#include "shell/app.h"
#include "shell/socket_wake.h"
#include "shell/startup.h"

namespace {

int ticks = 0;
void CountedTick() {
  ++ticks;
  AppTick();
}

// A one-shot HTTP server outside the socket table, served by the test's own
// polling: it answers the first request with a fixed page and closes.
class OneReply {
 public:
  OneReply() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && ::listen(listener_, 4) == 0 &&
        getsockname(listener_, reinterpret_cast<sockaddr*>(&sa), &len) == 0)
      port_ = ntohs(sa.sin_port);
  }
  ~OneReply() {
    if (conn_ >= 0) ::close(conn_);
    ::close(listener_);
  }
  int port() const { return port_; }
  void Serve() {
    if (conn_ < 0 && !answered_) conn_ = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (conn_ < 0) return;
    char buf[4096];
    ssize_t n = ::recv(conn_, buf, sizeof buf, 0);
    if (n > 0) request_.append(buf, static_cast<size_t>(n));
    if (request_.find("\r\n\r\n") == std::string::npos) return;
    const std::string reply =
        "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 12\r\n\r\nwoken early\n";
    ssize_t w = ::send(conn_, reply.data(), reply.size(), MSG_NOSIGNAL);
    (void)w;
    ::close(conn_);
    conn_ = -1;
    answered_ = true;
  }

 private:
  int listener_ = -1;
  int conn_ = -1;
  int port_ = 0;
  bool answered_ = false;
  std::string request_;
};

// Serves a watched socket one step late: the step after the wake takes the
// waking bytes outside the socket layer (as an earlier pass would have taken
// them, so nothing counts as moved) while more bytes arrive, and the next
// step reads those through the socket layer.
int lateSteps = 0;
long lateGot = 0;
class LateReader : public Task {
 public:
  LateReader(int socket, int peer) : Task(nullptr), socket_(socket), peer_(peer) {}
  int Step() override {
    char buf[64];
    if (lateSteps == 0) {
      if (::recv(socket_, buf, sizeof buf, MSG_DONTWAIT) <= 0) return Wait(0);
      lateSteps = 1;
      EXPECT_EQ(::send(peer_, "more", 4, MSG_NOSIGNAL), 4);
      return Wait(0);
    }
    const long n = sock_recv(socket_, buf, sizeof buf);
    if (n <= 0) return Wait(0);
    lateGot += n;
    ++lateSteps;
    return Finish(0);
  }

 private:
  int socket_, peer_;
};

struct Answer {
  bool done = false;
  int32_t key = 0;
};

class SocketWake : public testing::Test {
 protected:
  void SetUp() override {
    task = xvt_test_app();
    ASSERT_NE(task, NULL_WIN);
    CrudTestReset();
    AppPreInit();
    xvt_win_set_handler(task, TaskWinEvent);
    AppSetTickHook(CountedTick);
    XvtEvent ev;
    ev.type = E_CREATE;
    xvt_win_dispatch_event(task, &ev);
    ticks = 0;
  }
  void TearDown() override {
    XvtEvent ev;
    ev.type = E_DESTROY;
    xvt_win_dispatch_event(task, &ev);
    AppSetTickHook(nullptr);
    CrudTestReset();
    AppPreInitUndo();
    net_set_resolver(nullptr);
    host_cache_reset();
  }

  // Submits a GET and moves the clock by one tick, which starts it.
  void Start(const std::string& url) {
    CrudRequest* r = crud_get(url.c_str(), nullptr);
    ASSERT_NE(r, nullptr);
    crud_submit(
        r,
        [](void* user, int32_t key) {
          auto* a = static_cast<Answer*>(user);
          a->done = true;
          a->key = key;
        },
        nullptr, &answer, nullptr);
    xvt_test_clock_advance(50);
    ASSERT_EQ(ticks, 1);
  }

  // Fetches http://HOST:PORT/ from a one-shot server: one tick starts it,
  // then the event loop runs (the clock stands still) until the answer came
  // or two seconds of real time passed. The page as "STATUS BODY".
  std::string FetchWithoutTicks(const std::string& host) {
    OneReply server;
    if (!server.port()) return "(no server)";
    Start("http://" + host + ":" + std::to_string(server.port()) + "/page.html");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!answer.done && std::chrono::steady_clock::now() < until) {
      xvt_app_process_pending_events();
      server.Serve();
      poll(nullptr, 0, 1);
    }
    EXPECT_EQ(ticks, 1);
    return answer.done ? Body() : "(waited for a tick)";
  }

  std::string Body() const {
    CrudDocInfo info{};
    DocStream* s = crud_open(answer.key, &info);
    if (!s) return "(no document)";
    std::string text(static_cast<size_t>(info.length), '\0');
    crud_read(s, text.data(), info.length);
    crud_close(s);
    return std::to_string(info.status) + " " + text;
  }

  XvtWindow task = NULL_WIN;
  Answer answer;
};

TEST_F(SocketWake, AReplyIsHandledBeforeTheNextTick) {
  EXPECT_EQ(FetchWithoutTicks("127.0.0.1"), "200 woken early\n");
}

TEST_F(SocketWake, AFinishedHostLookupWakesTheLoop) {
  net_set_resolver([](const char* name) -> uint32_t {
    return std::string(name) == "wake.test" ? 0x7F000001u : kAddressFailed;
  });
  EXPECT_EQ(FetchWithoutTicks("wake.test"), "200 woken early\n");
}

TEST_F(SocketWake, AReadySocketNobodyServesRestsUntilTheNextTick) {
  int port = 0;
  const int listener = sock_listen(&port);  // in the table, so watched; nobody accepts
  ASSERT_GE(listener, 0);
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(static_cast<uint16_t>(port));
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  for (int i = 0; i < 20; ++i) xvt_app_process_pending_events();
  EXPECT_EQ(SocketWakeParkedCount(), 1);
  xvt_test_clock_advance(50);  // the tick re-arms it; with nothing to do it rests again
  EXPECT_EQ(SocketWakeParkedCount(), 0);
  for (int i = 0; i < 20; ++i) xvt_app_process_pending_events();
  EXPECT_EQ(SocketWakeParkedCount(), 1);
  ::close(client);
  sock_close(listener);
  EXPECT_EQ(SocketWakeParkedCount(), 0);
}

TEST_F(SocketWake, ASocketReadyAgainWhileThePassesFoundNothingIsServed) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  ASSERT_NE(sock_register(pair[0]), 0);
  lateSteps = 0;
  lateGot = 0;
  new LateReader(pair[0], pair[1]);  // the root task owns it and frees it once done
  ASSERT_EQ(::send(pair[1], "wake", 4, MSG_NOSIGNAL), 4);
  for (int i = 0; i < 20 && lateGot == 0; ++i) xvt_app_process_pending_events();
  EXPECT_EQ(lateGot, 4) << "the bytes that came during the passes waited for a tick";
  EXPECT_EQ(SocketWakeParkedCount(), 0);
  EXPECT_EQ(ticks, 0);
  sock_close(pair[0]);
  ::close(pair[1]);
}

}  // namespace
