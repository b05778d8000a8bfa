// The socket layer over real loopback sockets: connect, partial reads,
// refused connects, the table, traces with masked credentials, and the
// host cache with the synchronous and asynchronous lookups.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "peers.h"
#include "platform/net/sock.h"
#include "platform/sys/xvt_fsys.h"

namespace {

constexpr uint32_t kLoopback = 0x7F000001;

// Runs until the condition holds or the time is up (real time, bounded).
template <typename F>
bool WaitFor(F cond, int ms = 5000) {
  uint32_t start = get_ticks();
  while (!cond()) {
    if (static_cast<int>(get_ticks() - start) > ms) return false;
    sock_wait_any(10);
  }
  return true;
}

// A connected pair over loopback: client made by sock_connect, server side
// by sock_accept on a listening socket of the layer.
struct Pair {
  int listener = -1, client = -1, server = -1;
  Pair() {
    int port = 0;
    listener = sock_listen(&port);
    char status[kSockStatusSize] = "";
    client = sock_connect(kLoopback, port, status, 0);
    EXPECT_STREQ(status, "connecting...");
    WaitFor([&] { return (server = sock_accept(listener, nullptr)) >= 0; });
    WaitFor([&] { return sock_writable(client) != 0; });
  }
  ~Pair() {
    if (client >= 0) sock_close(client);
    if (server >= 0) sock_close(server);
    if (listener >= 0) sock_close(listener);
  }
};

std::string ReadAll(int s, long chunk, size_t want) {
  std::string got;
  std::vector<char> buf(static_cast<size_t>(chunk));
  WaitFor([&] {
    if (sock_readable(s)) {
      long n = sock_read(s, buf.data(), chunk);
      if (n > 0) got.append(buf.data(), static_cast<size_t>(n));
    }
    return got.size() >= want;
  });
  return got;
}

class SockTest : public testing::Test {
 protected:
  void SetUp() override {
    sock_set_trace(0);
    sock_trace_reset_counter();
    host_cache_reset();
  }
  void TearDown() override {
    sock_set_trace(0);
    net_set_resolver(nullptr);
    host_lookup_hook = nullptr;
    EXPECT_EQ(sock_table_used(), 0) << "a test left sockets open";
  }
};

TEST_F(SockTest, LoopbackPairCarriesBytesBothWays) {
  Pair p;
  ASSERT_GE(p.server, 0);
  EXPECT_EQ(sock_connect_error(p.client), 0);
  EXPECT_EQ(sock_write(p.client, "hello", 5), 5);
  EXPECT_EQ(ReadAll(p.server, 64, 5), "hello");
  EXPECT_EQ(sock_write(p.server, "back", 4), 4);
  EXPECT_EQ(ReadAll(p.client, 64, 4), "back");
  EXPECT_EQ(sock_peer_address(p.client), kLoopback);
}

TEST_F(SockTest, ReadsInSmallPiecesAndSeesEndOfStream) {
  Pair p;
  std::string text(10000, 'x');
  for (size_t i = 0; i < text.size(); i++) text[i] = static_cast<char>('a' + i % 26);
  EXPECT_EQ(sock_write(p.client, text.data(), static_cast<long>(text.size())), 10000);
  // A 7-byte buffer gets the stream back in order, whatever the splits.
  EXPECT_EQ(ReadAll(p.server, 7, text.size()), text);
  // Nothing there yet: not readable, and a receive says "nothing yet".
  char c;
  EXPECT_EQ(sock_readable(p.server), 0);
  EXPECT_EQ(sock_recv(p.server, &c, 1), -2);
  sock_close(p.client);
  p.client = -1;
  ASSERT_TRUE(WaitFor([&] { return sock_readable(p.server) != 0; }));
  EXPECT_EQ(sock_read(p.server, &c, 1), 0);
  EXPECT_EQ(sock_recv(p.server, &c, 1), 0);
}

TEST_F(SockTest, ConnectToClosedPortFailsWithoutBlocking) {
  int port = PickFreePort();
  ASSERT_GT(port, 0);
  char status[kSockStatusSize] = "";
  int s = sock_connect(kLoopback, port, status, 0);
  if (s < 0) {
    EXPECT_STREQ(status, "failed to connect!");
    sock_close(-1);
    return;
  }
  ASSERT_TRUE(WaitFor([&] { return sock_writable(s) != 0; }));
  EXPECT_EQ(sock_connect_error(s), ECONNREFUSED);
  sock_close(s);
}

TEST_F(SockTest, CreateRefusesWithoutTouchingStatus) {
  char status[kSockStatusSize] = "unchanged";
  EXPECT_EQ(sock_connect(kLoopback, 80, status, 1), -1);
  EXPECT_STREQ(status, "unchanged");
  EXPECT_EQ(sock_connect(0, 80, status, 0), -1);
  EXPECT_STREQ(status, "couldn't resolve host");
  sock_close(-1);
}

TEST_F(SockTest, SocketsNotInTheTableTestReadyAndMoveNothing) {
  char buf[4];
  EXPECT_EQ(sock_readable(-1), 1);
  EXPECT_EQ(sock_writable(-1), 1);
  EXPECT_EQ(sock_readable(123456), 1);
  EXPECT_EQ(sock_write(-1, "x", 1), 0);
  EXPECT_EQ(sock_read(-1, buf, 4), 0);
  EXPECT_EQ(sock_write(-1, "x", 0), 0);
}

TEST_F(SockTest, TableGrowsBy32AndReusesFreedSlots) {
  std::vector<int> socks;
  int before = sock_table_slots();
  for (int i = 0; i < 33 + before; i++) {
    int s = sock_create(1, nullptr, 0);
    ASSERT_GE(s, 0);
    ASSERT_EQ(sock_adopt(s, nullptr), s);
    socks.push_back(s);
  }
  int grown = sock_table_slots();
  EXPECT_EQ(grown % 32, 0);
  EXPECT_GE(grown, 64);
  sock_close(socks.front());
  socks.erase(socks.begin());
  int s = sock_create(1, nullptr, 0);
  ASSERT_EQ(sock_adopt(s, nullptr), s);
  socks.push_back(s);
  EXPECT_EQ(sock_table_slots(), grown);
  for (int x : socks) sock_close(x);
}

TEST_F(SockTest, SendTakesWhatFitsAndWriteGivesUpAfterTheTimeout) {
  Pair p;
  // The peer never reads: sock_send must come back at once with a short
  // count, and sock_write must stop after SockTimeout instead of spinning.
  std::string block(1 << 20, 'z');
  long total = 0;
  for (int i = 0; i < 64; i++) {
    long n = sock_send(p.client, block.data(), static_cast<long>(block.size()));
    ASSERT_GE(n, 0);
    total += n;
    if (n < static_cast<long>(block.size())) break;
  }
  EXPECT_LT(total, 64L << 20);
  long old = sock_timeout();
  sock_set_timeout(200);
  uint32_t start = get_ticks();
  long n = sock_write(p.client, block.data(), static_cast<long>(block.size()));
  uint32_t took = get_ticks() - start;
  sock_set_timeout(old);
  EXPECT_LT(n, static_cast<long>(block.size()));
  EXPECT_LT(took, 5000u);
}

long gaugeUnits = 0;
int gaugeStopAt = -1;
int gaugeCalls = 0;
int gaugeActive() { return 1; }
int gaugeStep(long units) {
  gaugeUnits += units;
  return ++gaugeCalls == gaugeStopAt ? 1 : 0;
}

TEST_F(SockTest, WriteAdvancesTheGaugeAndStopsOnRequest) {
  SockProgressHooks* h = sock_progress_hooks();
  h->active = gaugeActive;
  h->step = gaugeStep;
  {
    Pair p;
    gaugeUnits = 0;
    gaugeCalls = 0;
    gaugeStopAt = -1;
    EXPECT_EQ(sock_write(p.client, "0123456789", 10), 10);
    EXPECT_EQ(gaugeUnits, 10);
    gaugeStopAt = gaugeCalls + 1;
    long n = sock_write(p.client, "abc", 3);
    EXPECT_EQ(n, 3);
    // The stop closed the socket: it is gone from the table.
    EXPECT_EQ(sock_write(p.client, "x", 1), 0);
    p.client = -1;
  }
  h->active = nullptr;
  h->step = nullptr;
}

TEST_F(SockTest, TracesAreNumberedAndCredentialsMasked) {
  std::string dir = MakeTempDir("brelvo-trace-");
  std::string old = xvt_fsys_get_dir();
  ASSERT_TRUE(xvt_fsys_set_dir(dir.c_str()));
  sock_set_trace(1);
  {
    Pair p;  // listener 0, client 1, accepted 2
    // Sends split in the middle of the secret lines.
    const char* parts[] = {"USER anonymous\r\nPA", "SS s3cr",  "et\r\nGET ftp://u:pw@h/x HTTP/1.0\r\nAuthori",
                           "zation: Basic QWxh",    "ZGRpbg==\r\nHost: h\r\n\r\n"};
    std::string all;
    for (const char* part : parts) {
      ASSERT_EQ(sock_write(p.client, part, static_cast<long>(strlen(part))), static_cast<long>(strlen(part)));
      all += part;
    }
    // The socket itself got every byte unchanged.
    EXPECT_EQ(ReadAll(p.server, 4096, all.size()), all);
    sock_write(p.server, "230 ok\r\n", 8);
    ReadAll(p.client, 64, 8);
  }
  sock_set_trace(0);
  xvt_fsys_set_dir(old.c_str());
  EXPECT_EQ(ReadFileText(dir + "/1.rq"),
            "USER anonymous\r\nPASS ********\r\nGET ftp://u:********@h/x HTTP/1.0\r\n"
            "Authorization: Basic ********\r\nHost: h\r\n\r\n");
  EXPECT_EQ(ReadFileText(dir + "/1.rp"), "230 ok\r\n");
  EXPECT_EQ(ReadFileText(dir + "/0.rq"), "");
  EXPECT_NE(access((dir + "/2.rp").c_str(), F_OK), -1);
  EXPECT_EQ(access((dir + "/3.rq").c_str(), F_OK), -1);
  RemoveTree(dir);
}

TEST_F(SockTest, NoTraceFilesWhileTheSwitchIsOff) {
  std::string dir = MakeTempDir("brelvo-trace-");
  std::string old = xvt_fsys_get_dir();
  ASSERT_TRUE(xvt_fsys_set_dir(dir.c_str()));
  { Pair p; }
  xvt_fsys_set_dir(old.c_str());
  EXPECT_EQ(access((dir + "/0.rq").c_str(), F_OK), -1);
  RemoveTree(dir);
}

TEST(NetMaskLine, MasksSecretsAndKeepsTheRest) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"PASS hunter2\r", "PASS ********\r"},
      {"pass hunter2", "pass ********"},
      {"PASS", "PASS"},
      {"PASSIVE mode", "PASSIVE mode"},
      {"Authorization: Basic QWxhZGRpbg==", "Authorization: Basic ********"},
      {"authorization:Basic x", "authorization:Basic ********"},
      {"Proxy-Authorization: Basic Ym9i\r", "Proxy-Authorization: Basic ********\r"},
      {"Authorization: token", "Authorization: ********"},
      {"AUTH PLAIN AGJvYgBwdw==", "AUTH PLAIN ********"},
      {"USER bob", "USER bob"},
      {"GET http://h/a:b@c HTTP/1.0", "GET http://h/a:b@c HTTP/1.0"},
      {"GET ftp://bob:pw@host/x HTTP/1.0", "GET ftp://bob:********@host/x HTTP/1.0"},
      {"see ftp://bob@host/ and http://a:b@c:80/", "see ftp://bob@host/ and http://a:********@c:80/"},
      {"Referer: ftp://x:y@z", "Referer: ftp://x:********@z"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(net_mask_line(std::string(c.in)), c.out) << c.in;
}

TEST(HostAddressParse, DottedQuadsOnly) {
  struct Case {
    const char* text;
    uint32_t address;
  } cases[] = {
      {"127.0.0.1", 0x7F000001}, {"10.1.2.3", 0x0A010203}, {"255.255.255.255", 0},
      {"1.2.3", 0},              {"www.brelvo.test", 0},   {"1.2.3.4.5", 0},
      {"", 0},                   {"256.1.1.1", 0},         {" 1.2.3.4", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(host_address_parse(c.text), c.address) << c.text;
  EXPECT_EQ(host_address_parse(nullptr), 0u);
}

int resolverCalls = 0;
uint32_t FakeResolve(const char* name) {
  resolverCalls++;
  if (strncmp(name, "bad", 3) == 0) return kAddressFailed;
  return 0x0A000000u + static_cast<uint32_t>(strlen(name));
}

TEST_F(SockTest, CacheHoldsSixteenNamesCyclicallyAndNeverAFailure) {
  net_set_resolver(FakeResolve);
  resolverCalls = 0;
  uint32_t a = 0;
  host_lookup("h0", &a);
  EXPECT_EQ(a, 0x0A000002u);
  host_lookup("h0", &a);
  EXPECT_EQ(resolverCalls, 1);
  for (int i = 1; i < 16; i++) host_lookup(("h" + std::to_string(i)).c_str(), &a);
  EXPECT_EQ(resolverCalls, 16);
  EXPECT_EQ(host_cache_count(), 16);
  host_lookup("h0", &a);
  EXPECT_EQ(resolverCalls, 16);
  // The 17th name replaces the first entry, whatever its use.
  host_lookup("h16", &a);
  host_lookup("h0", &a);
  EXPECT_EQ(resolverCalls, 18);
  // Case matters, and failures are asked again every time.
  host_lookup("H1", &a);
  EXPECT_EQ(resolverCalls, 19);
  host_lookup("bad.name", &a);
  EXPECT_EQ(a, kAddressFailed);
  host_lookup("bad.name", &a);
  EXPECT_EQ(resolverCalls, 21);
}

std::atomic<int> gateOpen{0};
uint32_t GatedResolve(const char* name) {
  while (!gateOpen.load()) usleep(1000);
  return strcmp(name, "fails.test") == 0 ? kAddressFailed : 0x7F000009u;
}

TEST_F(SockTest, AsyncLookupAnswersOnlyThroughThePollAndCanBeCancelled) {
  net_set_resolver(GatedResolve);
  host_lookup_hook = AsyncHostLookup;
  gateOpen = 0;
  uint32_t first = 0, second = 0, failed = 0, cancelled = 0;
  host_lookup("ok.test", &first);
  host_lookup("ok.test", &second);
  host_lookup("fails.test", &failed);
  host_lookup("other.test", &cancelled);
  EXPECT_EQ(net_pending_lookups(), 4);
  host_lookup_cancel(&cancelled);
  EXPECT_EQ(net_pending_lookups(), 3);
  gateOpen = 1;
  usleep(20000);
  // Nothing is written behind the program's back: only the poll delivers.
  EXPECT_EQ(first, 0u);
  ASSERT_TRUE(WaitFor([&] {
    net_poll_lookups();
    return net_pending_lookups() == 0;
  }));
  EXPECT_EQ(first, 0x7F000009u);
  EXPECT_EQ(second, 0x7F000009u);
  EXPECT_EQ(failed, kAddressFailed);
  EXPECT_EQ(cancelled, 0u);
  // The answer entered the cache: the next lookup is immediate.
  uint32_t again = 0;
  host_lookup("ok.test", &again);
  EXPECT_EQ(again, 0x7F000009u);
  EXPECT_EQ(net_pending_lookups(), 0);
  // A null out value cancels every lookup of that name.
  gateOpen = 0;
  uint32_t x = 0, y = 0;
  host_lookup("slow.test", &x);
  host_lookup("slow.test", &y);
  host_lookup("slow.test", nullptr);
  EXPECT_EQ(net_pending_lookups(), 0);
  gateOpen = 1;
  usleep(20000);
  net_poll_lookups();
  EXPECT_EQ(x, 0u);
  EXPECT_EQ(y, 0u);
}

TEST_F(SockTest, SystemResolverFindsLocalhost) {
  uint32_t a = 0;
  host_lookup("localhost", &a);
  EXPECT_EQ(a, kLoopback);
}

TEST(UserMailAddress, PreferenceThenPlaceholder) {
  sock_set_mail_address(nullptr);
  EXPECT_EQ(user_mail_address(0), nullptr);
  std::string placeholder = user_mail_address(1);
  EXPECT_NE(placeholder.find('@'), std::string::npos);
  EXPECT_NE(placeholder.find(".invalid"), std::string::npos);
  sock_set_mail_address("ann@example.invalid");
  EXPECT_STREQ(user_mail_address(0), "ann@example.invalid");
  EXPECT_STREQ(user_mail_address(1), "ann@example.invalid");
  sock_set_mail_address("");
  EXPECT_EQ(user_mail_address(0), nullptr);
}

uint32_t fakeNow = 1000;
uint32_t FakeTicks() { return fakeNow; }

TEST(GetTicks, TestsCanDriveTheClock) {
  TickSource old = net_set_tick_source(FakeTicks);
  fakeNow = 5000;
  EXPECT_EQ(get_ticks(), 5000u);
  fakeNow += 50;
  EXPECT_EQ(get_ticks(), 5050u);
  net_set_tick_source(old);
  uint32_t a = get_ticks();
  usleep(20000);
  EXPECT_GE(get_ticks() - a, 15u);
}

}  // namespace
