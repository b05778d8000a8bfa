// Every test peer starts here, answers its protocol over the socket layer,
// and is gone again when the test ends. A peer that cannot start fails the
// test with the reason (never a silent skip).
#include <gtest/gtest.h>

#include <string>

#include "peers.h"
#include "platform/net/sock.h"

namespace {

// A blocking conversation over the layer, bounded in time, for checking
// peers (the program itself never waits like this).
class Talk {
 public:
  Talk(uint32_t address, int port) {
    s_ = sock_connect(address, port, nullptr, 0);
    uint32_t start = get_ticks();
    while (s_ >= 0 && !sock_writable(s_) && get_ticks() - start < 5000) sock_wait_any(10);
    ok_ = s_ >= 0 && sock_connect_error(s_) == 0;
  }
  ~Talk() { sock_close(s_); }
  bool ok() const { return ok_; }
  void Send(const std::string& text) { sock_write(s_, text.data(), static_cast<long>(text.size())); }
  // Reads until the text holds `until` (or the peer closes, or 5 s pass).
  std::string ReadBytes(size_t n) {
    uint32_t start = get_ticks();
    while (got_.size() < n && get_ticks() - start < 5000) {
      char buf[4096];
      long r = sock_recv(s_, buf, sizeof buf);
      if (r > 0)
        got_.append(buf, static_cast<size_t>(r));
      else if (r == 0 || r == -1)
        break;
      else
        sock_wait_any(10);
    }
    std::string out = got_.substr(0, n);
    got_.erase(0, out.size());
    return out;
  }
  std::string ReadUntil(const std::string& until) {
    uint32_t start = get_ticks();
    while (got_.find(until) == std::string::npos && get_ticks() - start < 5000) {
      char buf[4096];
      long n = sock_recv(s_, buf, sizeof buf);
      if (n > 0)
        got_.append(buf, static_cast<size_t>(n));
      else if (n == 0 || n == -1)
        break;
      else
        sock_wait_any(10);
    }
    size_t at = got_.find(until);
    std::string out = at == std::string::npos ? got_ : got_.substr(0, at + until.size());
    got_.erase(0, out.size());
    return out;
  }

 private:
  int s_ = -1;
  bool ok_ = false;
  std::string got_;
};

std::unique_ptr<TestPeer> StartOrFail(const std::string& name, const std::string& addr, int port,
                                      std::vector<std::string> args = {}) {
  std::string error;
  auto peer = TestPeer::Start(name, addr, port, args, &error);
  EXPECT_TRUE(peer) << error;
  return peer;
}

TEST(Peers, HttpServesFilesRedirectsAndAsksForPasswords) {
  auto peer = StartOrFail("http", "127.0.0.1", PickFreePort());
  ASSERT_TRUE(peer);
  {
    Talk t(peer->address(), peer->port());
    ASSERT_TRUE(t.ok());
    t.Send("GET /index.html HTTP/1.0\r\n\r\n");
    std::string reply = t.ReadUntil("</HTML>");
    EXPECT_NE(reply.find(" 200 "), std::string::npos) << reply;
    EXPECT_NE(reply.find("hello"), std::string::npos);
  }
  {
    Talk t(peer->address(), peer->port());
    t.Send("GET /chain1 HTTP/1.0\r\n\r\n");
    std::string reply = t.ReadUntil("\r\n\r\n");
    EXPECT_NE(reply.find("Location: " + peer->base() + "/chain2"), std::string::npos) << reply;
  }
  {
    Talk t(peer->address(), peer->port());
    t.Send("GET /private/page.html HTTP/1.0\r\n\r\n");
    EXPECT_NE(t.ReadUntil("\r\n").find(" 401 "), std::string::npos);
  }
}

TEST(Peers, ProxyAsksForItsPassword) {
  auto origin = StartOrFail("http", "127.0.0.1", PickFreePort());
  auto proxy = StartOrFail("proxy", "127.0.0.1", PickFreePort(), {"auth"});
  ASSERT_TRUE(origin && proxy);
  Talk t(proxy->address(), proxy->port());
  t.Send("GET " + origin->base() + "/index.html HTTP/1.0\r\n\r\n");
  EXPECT_NE(t.ReadUntil("\r\n").find(" 407 "), std::string::npos);
}

TEST(Peers, SocksGrantsLoopbackAndRefusesPortOne) {
  auto origin = StartOrFail("http", "127.0.0.1", PickFreePort());
  auto socks = StartOrFail("socks", "127.0.0.1", PickFreePort());
  ASSERT_TRUE(origin && socks);
  auto ask = [&](int port) {
    Talk t(socks->address(), socks->port());
    std::string req = {4, 1, static_cast<char>(port >> 8), static_cast<char>(port & 255), 127, 0, 0, 1, 0};
    t.Send(req);
    std::string reply = t.ReadBytes(8);
    return reply.size() >= 2 ? static_cast<int>(static_cast<unsigned char>(reply[1])) : -1;
  };
  EXPECT_EQ(ask(origin->port()), 90);
  EXPECT_EQ(ask(1), 91);
}

TEST(Peers, FtpGreetsOnItsFixedAddress) {
  auto peer = StartOrFail("ftp", "127.0.9.21", 21);
  ASSERT_TRUE(peer);
  Talk t(peer->address(), 21);
  EXPECT_EQ(t.ReadUntil("\r\n").substr(0, 4), "220 ");
  t.Send("USER anonymous\r\n");
  EXPECT_EQ(t.ReadUntil("\r\n").substr(0, 4), "331 ");
  t.Send("PASS brelvo-user@example.invalid\r\n");
  EXPECT_EQ(t.ReadUntil("\r\n").substr(0, 4), "230 ");
  t.Send("PASV\r\n");
  std::string pasv = t.ReadUntil("\r\n");
  EXPECT_NE(pasv.find("(127,0,9,21,"), std::string::npos) << pasv;
}

TEST(Peers, SmtpSinkStoresMail) {
  auto peer = StartOrFail("smtp", "127.0.9.25", 25);
  ASSERT_TRUE(peer);
  Talk t(peer->address(), 25);
  EXPECT_EQ(t.ReadUntil("\r\n").substr(0, 4), "220 ");
  const char* steps[][2] = {{"HELO dunmarq\r\n", "250"},
                            {"MAIL FROM:<a@example.invalid>\r\n", "250"},
                            {"RCPT TO:<b@example.invalid>\r\n", "250"},
                            {"DATA\r\n", "354"},
                            {"Subject: hi\r\n\r\n..dot\r\n.\r\n", "250"},
                            {"QUIT\r\n", "221"}};
  for (auto& s : steps) {
    t.Send(s[0]);
    EXPECT_EQ(t.ReadUntil("\r\n").substr(0, 3), s[1]) << s[0];
  }
  std::string mail = ReadFileText(peer->dir() + "/mail-1.txt");
  EXPECT_NE(mail.find("X-Envelope-To: b@example.invalid\r\n"), std::string::npos) << mail;
  EXPECT_NE(mail.find("\r\n.dot\r\n"), std::string::npos) << mail;
}

TEST(Peers, Pop3HasThreeMessages) {
  auto peer = StartOrFail("pop3", "127.0.9.110", 110);
  ASSERT_TRUE(peer);
  Talk t(peer->address(), 110);
  EXPECT_EQ(t.ReadUntil("\r\n").substr(0, 3), "+OK");
  t.Send("USER carol\r\n");
  EXPECT_EQ(t.ReadUntil("\r\n").substr(0, 3), "+OK");
  t.Send("PASS mailpw\r\n");
  EXPECT_EQ(t.ReadUntil("\r\n").substr(0, 3), "+OK");
  t.Send("STAT\r\n");
  EXPECT_EQ(t.ReadUntil("\r\n").substr(0, 6), "+OK 3 ");
}

TEST(Peers, DnsAnswersOverTcp) {
  auto peer = StartOrFail("dns", "127.0.9.2", 53);
  ASSERT_TRUE(peer);
  Talk t(peer->address(), 53);
  std::string q = {'\xDE', '\xAD', 1, 0, 0, 1, 0, 0, 0, 0, 0, 0};
  for (const char* label : {"www", "brelvo", "test"}) {
    q += static_cast<char>(strlen(label));
    q += label;
  }
  q += std::string("\0\0\1\0\1", 5);
  std::string msg = std::string{0, static_cast<char>(q.size())} + q;
  t.Send(msg);
  std::string reply = t.ReadUntil(std::string("\x7f\x00\x00\x01", 4));
  EXPECT_NE(reply.find(std::string("\x7f\x00\x00\x01", 4)), std::string::npos);
}

TEST(Peers, GrisbyAnswersOptionsAndClosesAfterEveryAnswer) {
  auto peer = StartOrFail("grisby", "127.0.0.1", PickFreePort());
  ASSERT_TRUE(peer);
  Talk t(peer->address(), peer->port());
  t.Send("OPTIONS * HTTP/1.0\r\n\r\n");
  std::string reply = t.ReadUntil("zzzz-never");  // to the close
  EXPECT_NE(reply.find("Server: Grisby"), std::string::npos) << reply;
  EXPECT_NE(reply.find("Allow: GET, HEAD, PUT, LOCK, UNLOCK, DELETE, BROWSE, MKDIR"), std::string::npos);
}

TEST(Peers, AMissingPeerSaysWhy) {
  std::string error;
  auto peer = TestPeer::Start("no-such-peer", "127.0.0.1", PickFreePort(), {}, &error, 2000);
  EXPECT_FALSE(peer);
  EXPECT_NE(error.find("no-such-peer"), std::string::npos);
}

}  // namespace
