// The connection task (lines across packet splits, wanted byte counts,
// lookups through the hook, time-outs), its date, size and host-list
// helpers, and the DNS client against dnsmasq and a scripted server.
#include <gtest/gtest.h>

#include <cstring>

#include "crud/dns_client.h"
#include "net_harness.h"

#define BYTES(s) std::string(s, sizeof(s) - 1)

namespace {

class Owner : public Task {
 public:
  Owner() : Task(nullptr) {}
  int Step() override {
    steps++;
    return 0;
  }
  int steps = 0;
};

template <typename F>
bool RunUntil(F cond, int ms = 5000) {
  uint32_t start = get_ticks();
  while (!cond()) {
    if (static_cast<int>(get_ticks() - start) > ms) return false;
    RunTasks();
    net_poll_lookups();
    for (int i = 0; i < 1; i++) sock_wait_any(2);
  }
  return true;
}

class ConnTest : public NetClientTest {};

TEST_F(ConnTest, LinesAcrossSplitsWantedBytesAndALastLineWithoutLineFeed) {
  StubServer stub(StubServer::Script({"first line  \r\nsec", "ond\n", "0123456789", "tail without end"}, 30, false, true));
  char status[256] = "";
  Owner* owner = new Owner;
  auto* c = new ConnectionTask(owner, "127.0.0.1", stub.port(), status, 0);
  std::vector<std::string> got;
  char line[64];
  ASSERT_TRUE(RunUntil([&] {
    stub.Poll();
    if (!c->connected_at || !c->conn_ready()) return false;
    if (got.size() == 2 && c->want == 0) {
      c->want = 10;
      return false;
    }
    int n = c->conn_read(line, c->want ? c->want : static_cast<int>(sizeof line));
    if (n == kConnNothing) return false;
    if (n < 0) return true;
    got.emplace_back(line, c->want ? static_cast<size_t>(n) : strlen(line));
    if (c->want) c->want = 0;
    return false;
  }));
  ASSERT_EQ(got.size(), 4u) << testing::PrintToString(got);
  EXPECT_EQ(got[0], "first line  ");  // only the line end is taken off
  EXPECT_EQ(got[1], "second");
  EXPECT_EQ(got[2], "0123456789");
  EXPECT_EQ(got[3], "tail without end");
  EXPECT_EQ(c->received, 47u);
  owner->Destroy(1);
}

TEST_F(ConnTest, OverlongLinesAreDroppedWholeOrComeInPieces) {
  // A line longer than the receive buffer, one longer than the caller's
  // room, and the one after them with its tail "Content-Type: text/evil",
  // which must never be read as a line of its own.
  std::string longline = std::string(6000, 'a') + "Content-Type: text/evil";
  std::string wire = longline + "\r\n" + std::string(300, 'b') + "\r\nnext \t\r\n";
  for (bool pieces : {false, true}) {
    SCOPED_TRACE(pieces ? "in pieces" : "dropped whole");
    StubServer stub(StubServer::Script({wire.substr(0, 3000), wire.substr(3000)}, 20, false, true));
    char status[256];
    Owner* owner = new Owner;
    auto* c = new ConnectionTask(owner, "127.0.0.1", stub.port(), status, 0);
    if (pieces) c->flags |= kConnLinePieces;
    std::vector<std::string> got;
    std::string partial;
    char line[200];
    RunUntil([&] {
      stub.Poll();
      if (!c->connected_at || !c->conn_ready()) return false;
      int n = c->conn_read(line, sizeof line);
      if (n == kConnLineTooLong) {
        got.push_back("<too long>");
        return false;
      }
      if (n < 0) return true;
      partial.append(line, static_cast<size_t>(n));
      if (c->line_complete) {
        got.push_back(partial);
        partial.clear();
      }
      return false;
    });
    if (pieces) {
      EXPECT_EQ(got, (std::vector<std::string>{longline, std::string(300, 'b'), "next \t"}));
    } else {
      EXPECT_EQ(got, (std::vector<std::string>{"<too long>", "<too long>", "next \t"}));
    }
    owner->Destroy(1);
  }
}

TEST_F(ConnTest, LookupHookAnswerArrivesThroughThePoll) {
  StubServer stub(StubServer::Script({"hello\n"}, 0, false, true));
  host_lookup_hook = AsyncHostLookup;
  net_set_resolver([](const char* name) -> uint32_t { return strcmp(name, "stub.test") == 0 ? 0x7F000001u : 0xFFFFFFFFu; });
  char status[256] = "";
  Owner* owner = new Owner;
  auto* c = new ConnectionTask(owner, "stub.test", stub.port(), status, 0);
  EXPECT_STREQ(status, "looking up stub.test...");
  char line[64];
  ASSERT_TRUE(RunUntil([&] {
    stub.Poll();
    return c->connected_at && c->conn_ready() && c->conn_read(line, sizeof line) >= 0;
  }));
  EXPECT_STREQ(line, "hello");
  // A connection destroyed while its lookup is pending is never written.
  auto* pending = new ConnectionTask(owner, "other.test", 80, status, 0);
  EXPECT_EQ(net_pending_lookups(), 1);
  pending->Destroy(1);
  EXPECT_EQ(net_pending_lookups(), 0);
  owner->Destroy(1);
}

TEST_F(ConnTest, ConnectAndLookupTimeOutAndAFailedLookupIsReported) {
  sock_set_timeout(200);
  char status[256] = "";
  Owner* owner = new Owner;
  // A lookup that never answers ends at the deadline.
  host_lookup_hook = [](const char*, uint32_t*) {};
  auto* c = new ConnectionTask(owner, "never.test", 80, status, 0);
  ASSERT_TRUE(RunUntil([&] { return c->connected_at != 0; }, 3000));
  EXPECT_FALSE(c->conn_ok());
  EXPECT_STREQ(status, "couldn't resolve host");
  host_lookup_hook = nullptr;
  net_set_resolver([](const char*) -> uint32_t { return 0xFFFFFFFFu; });
  auto* f = new ConnectionTask(owner, "bad.test", 80, status, 0);
  ASSERT_TRUE(RunUntil([&] { return f->connected_at != 0; }, 3000));
  EXPECT_FALSE(f->conn_ok());
  owner->Destroy(1);
}

TEST_F(ConnTest, WritesNeverBlockAndALineBreakIsRefused) {
  StubServer stub(StubServer::Script({}, 0, true, false));
  char status[256];
  Owner* owner = new Owner;
  auto* c = new ConnectionTask(owner, "127.0.0.1", stub.port(), status, 0);
  ASSERT_TRUE(RunUntil([&] {
    stub.Poll();
    return c->connected_at != 0;
  }));
  std::string block(1 << 20, 'x');
  uint32_t start = get_ticks();
  for (int i = 0; i < 32; i++) c->conn_write(block.data(), static_cast<int>(block.size()));
  c->conn_flush();
  EXPECT_LT(get_ticks() - start, 2000u);
  EXPECT_GT(c->conn_unsent(), 0);
  EXPECT_FALSE(c->flags & kConnBroken);
  EXPECT_EQ(c->conn_write_line("USER a\r\nDELE b"), 0);
  EXPECT_TRUE(c->flags & kConnBroken);
  owner->Destroy(1);
}

TEST(ConnHelpers, HttpDates) {
  struct Case {
    const char* text;
    int64_t t;
  } cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
      {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
      {"Sun Nov  6 08:49:37 1994", 784111777},
      {"  Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
      // Years after 2020 read as they are (two-digit years 00-69 are 20xx).
      {"Sat, 19 Dec 2026 03:44:03 GMT", 1797651843},
      {"Saturday, 19-Dec-26 03:44:03 GMT", 1797651843},
      {"Sun, 06 Xyz 1994 08:49:37 GMT", 0},
      {"Sun, 32 Nov 1994 08:49:37 GMT", 0},
      {"Sun, 06 Nov 1994 24:49:37 GMT", 0},
      {"garbage", 0},
      {"", 0},
      {"Sun, 06 Nov 1969 08:49:37 GMT", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_http_date(c.text), c.t) << c.text;
  EXPECT_STREQ(format_http_date(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
  for (int64_t t : {int64_t(0), int64_t(951782400), int64_t(1797651843), int64_t(4102444800)})
    EXPECT_EQ(parse_http_date(format_http_date(t)), t) << t;
}

TEST(ConnHelpers, SizeTextAndHostLists) {
  EXPECT_STREQ(size_text(100), "100 bytes");
  EXPECT_STREQ(size_text(101), "0.0K");
  EXPECT_STREQ(size_text(102400), "100.0K");
  EXPECT_STREQ(size_text(102401), "0.0M");
  EXPECT_STREQ(size_text(1572864), "1.4M");
  const char* list = "intranet, .inside.test,test2:80";
  EXPECT_TRUE(host_list_match("intranet", list));
  EXPECT_TRUE(host_list_match("inside.test", list));
  EXPECT_TRUE(host_list_match("www.inside.test", list));
  EXPECT_FALSE(host_list_match("inside.testing", list));
  EXPECT_FALSE(host_list_match("intranet.example", list));
  EXPECT_TRUE(host_list_match("test2", list));
  EXPECT_FALSE(host_list_match("x", ""));
  EXPECT_TRUE(host_list_match("a.b.com", "com"));
}

TEST(DnsMessages, QueryBytesAndAnswerChecks) {
  unsigned char m[1024];
  size_t n = 0;
  ASSERT_TRUE(dns_build_query("www.brelvo.test", 0xDEAD, m, sizeof m, &n));
  std::string q(reinterpret_cast<char*>(m), n);
  EXPECT_EQ(q, std::string("\xDE\xAD\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00\x03www\x06"
                           "brelvo\x04test\x00\x00\x01\x00\x01",
                           33));
  size_t n2 = 0;
  unsigned char m2[1024];
  ASSERT_TRUE(dns_build_query("www.brelvo.test.", 0xDEAD, m2, sizeof m2, &n2));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(m2), n2), q);
  EXPECT_FALSE(dns_build_query("a..b", 1, m, sizeof m, &n));
  EXPECT_FALSE(dns_build_query(std::string(64, 'x').c_str(), 1, m, sizeof m, &n));
  EXPECT_FALSE(dns_build_query("", 1, m, sizeof m, &n));
  EXPECT_FALSE(dns_build_query("a.b", 1, m, 16, &n));
  // CNAME then A, as dnsmasq answers for alias.brelvo.test.
  std::string cname_then_a = BYTES(
      "\xde\xad\x85\x80\x00\x01\x00\x02\x00\x00\x00\x00\x05" "alias\x06" "brelvo\x04test\x00\x00\x01\x00\x01"
      "\xc0\x0c\x00\x05\x00\x01\x00\x00\x00\x00\x00\x11\x03www\x06" "brelvo\x04test\x00"
      "\xc0\x2f\x00\x01\x00\x01\x00\x00\x00\x00\x00\x04\x7f\x00\x00\x01");
  auto parse = [](const std::string& s, uint16_t id) {
    return dns_parse_answer(reinterpret_cast<const unsigned char*>(s.data()), s.size(), id);
  };
  EXPECT_EQ(parse(cname_then_a, 0xDEAD), 0x7F000001u);
  EXPECT_EQ(parse(cname_then_a, 0xDEAE), kAddressFailed);  // another query's answer
  for (size_t cut = 0; cut < cname_then_a.size(); cut++)
    EXPECT_EQ(parse(cname_then_a.substr(0, cut), 0xDEAD), kAddressFailed) << cut;
  std::string refused = BYTES("\xde\xad\x81\x85\x00\x01\x00\x00\x00\x00\x00\x00");
  EXPECT_EQ(parse(refused, 0xDEAD), kAddressFailed);
  std::string not_response = cname_then_a;
  not_response[2] = 0x05;
  EXPECT_EQ(parse(not_response, 0xDEAD), kAddressFailed);
}

TEST_F(ConnTest, DnsThroughDnsmasqWithItsCache) {
  std::string error;
  auto dns = TestPeer::Start("dns", "127.0.1.2", 53, {}, &error);
  ASSERT_TRUE(dns) << error;
  auto web = TestPeer::Start("http", "127.0.0.1", PickFreePort(), {}, &error);
  ASSERT_TRUE(web) << error;
  crud_net_settings()->name_server = "127.0.1.2";
  FetchResult page = FetchUrl("http://www.brelvo.test:" + std::to_string(web->port()) + "/index.html");
  EXPECT_NE(DocData(page.key).find("hello"), std::string::npos);
  EXPECT_EQ(dns_cache_count(), 1);
  uint32_t a = 0;
  dns_lookup("www.brelvo.test", nullptr, &a);  // from the cache, at once
  EXPECT_EQ(a, 0x7F000001u);
  uint32_t alias = 0, missing = 0;
  char st1[256] = "", st2[256] = "";
  dns_lookup("alias.brelvo.test", st1, &alias);
  dns_lookup("missing.brelvo.test", st2, &missing);
  ASSERT_TRUE(RunUntil([&] { return alias && missing; })) << alias << " " << missing << st1 << "|" << st2;
  EXPECT_EQ(alias, 0x7F000001u);
  EXPECT_EQ(missing, kAddressFailed);
  // Sixteen names fill the cache; the next one replaces the first entry.
  std::vector<uint32_t> got(20, 0);
  for (int i = 1; i <= 15; i++) {
    dns_lookup(("name" + std::to_string(i) + ".brelvo.test").c_str(), nullptr, &got[static_cast<size_t>(i)]);
    ASSERT_TRUE(RunUntil([&] { return got[static_cast<size_t>(i)] != 0; }));
  }
  EXPECT_EQ(got[7], 0x7F000107u);
  EXPECT_EQ(dns_cache_count(), 16);
  uint32_t again = 0;
  dns_lookup("www.brelvo.test", nullptr, &again);
  EXPECT_EQ(again, 0u);  // no longer cached: a query is under way
  ASSERT_TRUE(RunUntil([&] { return again != 0; }));
  EXPECT_EQ(again, 0x7F000001u);
  // An unknown host ends in the page a failed lookup gives.
  FetchResult nx = FetchUrl("http://nowhere.brelvo.test/");
  EXPECT_NE(DocData(nx.key).find("couldn't find server"), std::string::npos);
  // A name server that is not there.
  crud_net_settings()->name_server = "127.0.1.3";
  FetchResult gone = FetchUrl("http://other.brelvo.test/");
  EXPECT_NE(DocData(gone.key).find("couldn't find server"), std::string::npos);
}

}  // namespace
