// The HTTP client and the web handler: exact request bytes and odd answers
// against scripted servers, then real pages through lighttpd directly,
// through tinyproxy and through dante, and the publishing methods against
// our own Grisby peer.
#include <gtest/gtest.h>

#include <cstring>

#include "base/mem.h"
#include "crud/http_client.h"
#include "net_harness.h"

namespace {

using Script = StubServer::Script;

// The extra headers are pasted in front of Content-Length, so a caller must end each one with CR
// LF. The length comes from the body: Ok("x") announces 1.
std::string Ok(const std::string& body, const std::string& headers = "") {
  return "HTTP/1.0 200 OK\r\n" + headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class HttpTest : public NetClientTest {};

// A URL that stops after the port must still ask for "/". The whole request is compared, so an
// added, missing or reordered header fails here.
TEST_F(HttpTest, RequestBytesForAHostWithoutPath) {
  StubServer stub(Script{{Ok("x")}});
  FetchResult r = FetchUrl("http://127.0.0.1:" + std::to_string(stub.port()));
  ASSERT_TRUE(r.completed);
  EXPECT_EQ(stub.received(), "GET / HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(stub.port()) +
                                 "\r\nUser-Agent: Dunmarq/2.0 Brelvo/2.0\r\nAccept: */*\r\n"
                                 "Accept: application/x-wenddoc\r\n\r\n");
  EXPECT_EQ(DocData(r.key), "x");
  EXPECT_EQ(DocStatusOf(r.key), 200);
}

// One answer carries the headers that fill the document's fields. The version is checked
// separately, by URL through version_get, because later PUTs look it up there.
TEST_F(HttpTest, HeadersSetTheDocumentAndTheRememberedVersion) {
  StubServer stub(Script{{Ok("<p>page</p>",
                             "Server: Grisby/1.0\r\nAllow: GET, HEAD, PUT, LOCK, UNLOCK\r\nVersion: v7\r\n"
                             "X-WendDoc: /site/\r\nLocked-By: ann\r\nContent-Type: text/html\r\n"
                             "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\nDate: Sun, 06 Nov 1994 08:49:47 GMT\r\n")}});
  std::string url = stub.base() + "/a/page.html";
  FetchResult r = FetchUrl(url);
  CrudDocument* d = crud_find_doc(r.key);
  ASSERT_TRUE(d);
  EXPECT_STREQ(d->mime_type, "text/html");
  EXPECT_STREQ(d->wenddoc, "/site/");
  EXPECT_STREQ(d->locked_by, "ann");
  // The mask leaves other flag bits out of the comparison, so new flags do not break this test.
  EXPECT_EQ(d->flags & (kDocGrisby | kDocPutAllowed | kDocLockAllowed), kDocGrisby | kDocPutAllowed | kDocLockAllowed);
  EXPECT_EQ(d->last_modified, 784111777);
  EXPECT_EQ(d->date, 784111787);
  // No Expires header is sent, so this value is derived: Date plus 10, which is also the number of
  // seconds between Last-Modified (08:49:37) and Date (08:49:47).
  EXPECT_EQ(d->expires, 784111787 + 10);
  ASSERT_TRUE(version_get(url.c_str()));
  EXPECT_STREQ(version_get(url.c_str()), "v7");
}

// Each row scripts one odd server and names the status and a piece of the text the user must see.
// Failures made up by the client are 500, while a real 404 keeps its own status and body, and an
// answer without a status line has status 0.
TEST_F(HttpTest, OddAnswersEndInTheRightDocument) {
  struct Case {
    const char* name;
    Script script;
    int status;
    std::string body;  // substring of the body expected
    std::string mime = "";  // checked when given
  };
  // 212 bytes with its CR LF. Each line is short enough to be an ordinary header, so it is the
  // number of lines that must end the fetch, not the length of one.
  const std::string big_header = "X-Filler: " + std::string(200, 'f') + "\r\n";
  // Used by two rows: with 100000 bytes announced, 40000 are a broken page and give 500; with no
  // length announced, the same 40000 bytes are the whole page and give 200.
  const std::string part(40000, 'p');
  // In the overlong header row no line end follows the 5000 letters, so "Content-Type: text/evil"
  // is still part of that same line. Taking the tail as a header of its own would set the wrong
  // type, which is why that row checks the mime type.
  std::vector<Case> cases = {
      {"interim 100", Script{{"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}}, 200, "ok"},
      {"no status line keeps every byte", Script{{"first line\nsecond\r\nthird"}}, 0, "first line\nsecond\r\nthird"},
      {"answer split in tiny pieces", Script{{"HTT", "P/1.0 2", "04 No\r", "\nA: b\r\n", "\r\nbo", "dy"}, 20}, 204, "body"},
      {"closed before any line", Script{{}}, 500, "couldn't contact server"},
      {"closed inside the headers", Script{{"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n"}}, 500,
       "couldn't contact server"},
      {"a 404 is a document too", Script{{"HTTP/1.0 404 Not Found\r\n\r\ngone"}}, 404, "gone"},
      {"headers for ever", Script{{"HTTP/1.0 200 OK\r\n"}, 0, false, false, big_header}, 500, "too many header lines"},
      {"silent in the middle of the body", Script{{"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nhalf"}, 0, true}, 500,
       "stopped sending"},
      {"silent before answering", Script{{}, 0, true}, 500, "couldn't contact server"},
      {"closed before the announced length", Script{{"HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + part}}, 500,
       "closed before the whole page"},
      {"no length: the close ends the body", Script{{"HTTP/1.0 200 OK\r\n\r\n" + part}}, 200, part},
      {"a header line longer than the buffer is dropped whole",
       Script{{"HTTP/1.0 200 OK\r\nX-Long: " + std::string(5000, 'l') + "Content-Type: text/evil\r\nContent-Length: 2\r\n\r\nok"}},
       200, "ok", "text/plain"},
      {"endless lines after an interim 100", Script{{"HTTP/1.1 100 Continue\r\n"}, 0, false, false, "junk\r\n"}, 500,
       "too many header lines"},
  };
  // Well below the 10000 given to each fetch, so the silent servers run into the socket timeout
  // first and the fetch itself still completes.
  sock_set_timeout(400);
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    StubServer stub(c.script);
    FetchResult r = FetchUrl(stub.base() + "/x.txt", 10000);
    ASSERT_TRUE(r.completed);
    EXPECT_EQ(DocStatusOf(r.key), c.status);
    if (!c.mime.empty()) {
      EXPECT_EQ(DocMime(r.key), c.mime);
    }
    // A failure must not stay in the cache under its URL, or the next visit would show the old
    // error instead of asking the server again.
    if (c.status >= 500) {
      EXPECT_EQ(crud_cached_key((stub.base() + "/x.txt").c_str(), nullptr, 1), 0);
    }
    // A substring is enough because the error pages hold more text than the part tested. The
    // message is cut to 200 characters since a body can be 40000 long.
    EXPECT_NE(DocData(r.key).find(c.body), std::string::npos) << DocData(r.key).substr(0, 200);
    ResetLayer();
  }
}

TEST_F(HttpTest, RedirectsToItselfBecome403AndAddedSlashesAreFollowed) {
  // Same resource (only a trailing "/" less): 403 with the text first.
  {
    int port = PickFreePort();
    std::string base = "http://127.0.0.1:" + std::to_string(port);
    StubServer s(Script{{"HTTP/1.0 302 Found\r\nLocation: " + base + "/dir\r\n\r\nserver text"}}, 0x7F000001, port);
    FetchResult r = FetchUrl(base + "/dir/");
    EXPECT_EQ(DocStatusOf(r.key), 403);
    // The client's sentence comes first and the server's own body follows directly, with nothing
    // between them.
    EXPECT_EQ(DocData(r.key), "Not found.  Page redirects to itself.server text");
  }
  ResetLayer();
  // A trailing "/" added is a different resource: followed (the second
  // answer of the same stub is the page).
  {
    int port = PickFreePort();
    std::string base = "http://127.0.0.1:" + std::to_string(port);
    StubServer s(Script{{"HTTP/1.0 301 Moved\r\nLocation: " + base + "/dir/\r\n\r\n"}}, 0x7F000001, port);
    FetchResult r = FetchUrl(base + "/dir", 3000);
    // The second request (for /dir/) gets the same answer, which now
    // names itself.
    EXPECT_EQ(s.connections(), 2);
    EXPECT_EQ(DocStatusOf(r.key), 403);
  }
}

TEST_F(HttpTest, AHeaderLineAcrossTheReceiveBufferEndStaysWhole) {
  std::string filler = "X-Filler: " + std::string(4080, 'f') + "\r\n";
  StubServer stub(Script{{"HTTP/1.0 200 OK\r\n" + filler + "Version: v5\r\nContent-Type: text/plain\r\n\r\nbody"}});
  std::string url = stub.base() + "/v.txt";
  FetchResult r = FetchUrl(url);
  EXPECT_EQ(DocData(r.key), "body");
  EXPECT_EQ(DocMime(r.key), "text/plain");
  ASSERT_TRUE(version_get(url.c_str()));
  EXPECT_STREQ(version_get(url.c_str()), "v5");
}

TEST_F(HttpTest, FileUrlsNeverGoToTheNetwork) {
  StubServer proxy(Script{{Ok("leaked")}});
  // Schemes other than http go to the proxy when one is set, so with this setting a file: URL let
  // through by the handler would show up as a connection to the stub.
  crud_net_settings()->proxy = "127.0.0.1:" + std::to_string(proxy.port());
  CrudRequest* req = crud_get("http://x.invalid/", nullptr);
  // Reaching the web handler with a file: URL (a page's link, say).
  myfree(req->url);
  // The request frees its url itself in crud_free_request, so the replacement has to be a heap
  // copy from mystrdup and not a literal.
  req->url = mystrdup("file:///etc/passwd");
  // The handler is called directly, without the task loop, and must hand back the key of a
  // finished error document at once.
  EXPECT_EQ(DocStatusOf(web_request(req)), 500);
  crud_free_request(req);
  EXPECT_EQ(proxy.connections(), 0);
}

TEST_F(HttpTest, HttpsIsNeverConnected) {
  FetchResult r = FetchUrl("https://127.0.0.1:1/secret");
  EXPECT_EQ(DocStatusOf(r.key), 500);
  EXPECT_NE(DocData(r.key).find("couldn't find server"), std::string::npos);
}

// Nothing listens on the port just picked, so the connect fails. The wording differs from that of
// a server which accepts and then closes, which gives "couldn't contact server".
TEST_F(HttpTest, ConnectRefusedIsCouldNotFindServer) {
  FetchResult r = FetchUrl("http://127.0.0.1:" + std::to_string(PickFreePort()) + "/");
  EXPECT_EQ(DocStatusOf(r.key), 500);
  EXPECT_NE(DocData(r.key).find("couldn't find server"), std::string::npos);
}

// The stub sends its ten body bytes whatever the method, so the client must leave them out on its
// own account.
TEST_F(HttpTest, HeadKeepsOnlyTheHeaders) {
  StubServer stub(Script{{Ok("0123456789", "Content-Type: text/plain\r\n")}});
  CrudRequest* req = crud_get((stub.base() + "/f.txt").c_str(), nullptr);
  req->flags |= kReqHead;
  FetchResult r = RunRequest(req);
  CrudDocument* d = crud_find_doc(r.key);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->status, 200);
  EXPECT_EQ(d->storage, 3);
  // 17 is the length of "HEAD /f.txt HTTP/"; the version digits after it are left out of the
  // check.
  EXPECT_EQ(stub.received().substr(0, 17), "HEAD /f.txt HTTP/");
}

// The connection count tells the cases apart: the second plain GET returns the same key with the
// count still at 1, while the conditional one has to reach the server and raises it to 2.
TEST_F(HttpTest, CachedGetNeedsNoTrafficAndConditionalGetRevalidates) {
  StubServer stub(Script{{Ok("cached", "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n")}});
  std::string url = stub.base() + "/c.html";
  FetchResult first = FetchUrl(url);
  ASSERT_EQ(DocData(first.key), "cached");
  FetchResult second = FetchUrl(url);
  EXPECT_EQ(second.key, first.key);
  EXPECT_EQ(stub.connections(), 1);
  CrudRequest* req = crud_get(url.c_str(), nullptr);
  req->flags |= kReqConditional;
  RunRequest(req);
  EXPECT_EQ(stub.connections(), 2);
  // The date sent is the Last-Modified value of the cached document, so the first fetch must have
  // stored it.
  EXPECT_NE(stub.received().find("If-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT\r\n"), std::string::npos);
}

TEST_F(HttpTest, HeaderInjectionIsRefused) {
  StubServer stub(Script{{Ok("x")}});
  CrudRequest* req = crud_get((stub.base() + "/p").c_str(), nullptr);
  // Written out as it stands, the CR LF would end the Referer line and make "X-Evil: 1" a header
  // of its own. The request must fail with 500 rather than go out with it.
  req->referer = "page\r\nX-Evil: 1";
  FetchResult r = RunRequest(req);
  EXPECT_EQ(DocStatusOf(r.key), 500);
  EXPECT_EQ(stub.received().find("X-Evil"), std::string::npos);
}

TEST_F(HttpTest, ProxyRoutesAndTheHostHeaderNamesTheServer) {
  StubServer proxy(Script{{Ok("via proxy")}});
  NetSettings* s = crud_net_settings();
  s->proxy = "127.0.0.1:" + std::to_string(proxy.port());
  s->always_proxy = 1;
  // The host fetched below matches neither entry, so the exception list must not keep it from the
  // proxy.
  s->never_proxy = "direct.test, .inside.test";
  FetchResult r = FetchUrl("http://www.example.invalid:8080/page.html");
  EXPECT_EQ(DocData(r.key), "via proxy");
  // A proxy needs the absolute URL in the request line, while Host still names the origin server
  // with its port and not the proxy.
  EXPECT_NE(proxy.received().find("GET http://www.example.invalid:8080/page.html HTTP/1.0\r\n"
                                  "Host: www.example.invalid:8080\r\n"),
            std::string::npos)
      << proxy.received();
  // Another scheme always goes through the proxy with the whole URL.
  ResetLayer();
  // The proxy address set above is still in force after ResetLayer. With always_proxy off, only
  // the scheme can send the next URL there.
  s->always_proxy = 0;
  FetchResult g = FetchUrl("gopher://hole.invalid/1");
  EXPECT_NE(proxy.received().find("GET gopher://hole.invalid/1 HTTP/1.0\r\n"), std::string::npos);
  (void)g;
  // Without a proxy setting such a URL gets the settings hint.
  ResetLayer();
  s->proxy.clear();
  FetchResult none = FetchUrl("gopher://hole.invalid/1");
  EXPECT_NE(DocData(none.key).find("please set a proxy server"), std::string::npos);
}

// Prefix and header names match in any letter case. "HTTP/2 200" has no minor version and is -1,
// the same result as for a line that is no status line.
TEST(HttpParse, StatusAndHeaderLines) {
  EXPECT_EQ(http_parse_status("HTTP/1.0 200 OK"), 200);
  EXPECT_EQ(http_parse_status("http/1.1 404 x"), 404);
  EXPECT_EQ(http_parse_status("HTTP/1.1 100 Continue"), 100);
  EXPECT_EQ(http_parse_status("HTTP/2 200"), -1);
  EXPECT_EQ(http_parse_status("<html>"), -1);
  // One state takes the results of the calls below in turn, so a later header overwrites an
  // earlier one: the empty Content-Length at the end turns 42 into 0.
  HttpHeaderState s;
  EXPECT_TRUE(http_parse_header("content-length:   42", &s));
  EXPECT_EQ(s.length, 42);
  EXPECT_TRUE(http_parse_header("URI: <http://h/x>", &s));
  // The angle brackets stay in the stored location; whoever follows it has to deal with them.
  EXPECT_EQ(s.location, "<http://h/x>");
  EXPECT_TRUE(http_parse_header("Content-Version: 9", &s));
  EXPECT_EQ(s.version, "9");
  EXPECT_TRUE(http_parse_header("Allow: GET, PUT", &s));
  EXPECT_EQ(s.doc_flags & (kDocPutAllowed | kDocLockAllowed), kDocPutAllowed);
  EXPECT_FALSE(http_parse_header("X-Other: 1", &s));
  EXPECT_TRUE(http_parse_header("Content-Length:", &s));
  EXPECT_EQ(s.length, 0);
  // The host is compared without regard to case and a trailing slash is ignored in both
  // directions. The redirect test above still expects /dir to /dir/ to be followed, so this answer
  // alone does not decide a redirect.
  EXPECT_TRUE(http_same_resource("h", "/a/", "http://H/a"));
  EXPECT_TRUE(http_same_resource("h", "/a", "http://h/a/"));
  // The comparison is by text: an explicit ":80" counts as another host although it is the default
  // port, and a relative location does not match.
  EXPECT_FALSE(http_same_resource("h", "/a", "http://h:80/a"));
  EXPECT_FALSE(http_same_resource("h", "/a", "/a"));
}

// ---- real peers ----

std::unique_ptr<TestPeer> Peer(const std::string& name, const std::string& addr = "127.0.0.1", int port = 0,
                               std::vector<std::string> args = {}) {
  std::string error;
  auto p = TestPeer::Start(name, addr, port ? port : PickFreePort(), args, &error);
  // ASSERT_TRUE cannot be used in a function that returns a value, so a peer that fails to start
  // comes back as null. Callers must assert on the pointer before using it.
  EXPECT_TRUE(p) << error;
  return p;
}

// A fixed seed gives the same bytes on each run. The top byte of the generator is taken because
// its low bits repeat after short periods; the first state is 3554416254, so the first byte is
// 0xD3. Zeros and line ends turn up in the data too, which a transfer must not alter.
std::string BigFile(size_t n) {
  std::string data(n, '\0');
  uint32_t x = 12345;
  for (size_t i = 0; i < n; i++) {
    x = x * 1103515245u + 12345u;
    data[i] = static_cast<char>(x >> 24);
  }
  return data;
}

TEST_F(HttpTest, LighttpdPagesAndA20MegabyteFileDirectProxiedAndThroughSocks) {
  auto web = Peer("http");
  auto proxy = Peer("proxy");
  auto socks = Peer("socks");
  ASSERT_TRUE(web && proxy && socks);
  // 20971520 bytes, large enough that the body arrives in a great many reads.
  std::string big = BigFile(20u << 20);
  {
    FILE* f = fopen((web->dir() + "/www/big.bin").c_str(), "wb");
    ASSERT_TRUE(f);
    fwrite(big.data(), 1, big.size(), f);
    fclose(f);
  }
  sock_set_timeout(20000);
  // With the cache on, a later route could be answered without any traffic. The setting outlives
  // this test, so it is switched on again after the loop.
  crud_set_cache_gets(0);
  NetSettings* s = crud_net_settings();
  for (int route = 0; route < 3; route++) {
    SCOPED_TRACE(route == 0 ? "direct" : route == 1 ? "proxy" : "socks");
    // Clears the previous route's proxy, which would otherwise also apply to the SOCKS round. The
    // pointer s stays usable across the reset.
    crud_net_settings_reset();
    if (route == 1) {
      s->proxy = proxy->addr() + ":" + std::to_string(proxy->port());
      s->always_proxy = 1;
    }
    if (route == 2) s->socks_host = socks->addr() + ":" + std::to_string(socks->port());
    FetchResult page = FetchUrl(web->base() + "/index.html");
    EXPECT_EQ(DocStatusOf(page.key), 200);
    EXPECT_NE(DocData(page.key).find("hello"), std::string::npos);
    FetchResult file = FetchUrl(web->base() + "/big.bin", 120000);
    EXPECT_EQ(DocStatusOf(file.key), 200);
    std::string got = DocData(file.key);
    EXPECT_EQ(got.size(), big.size());
    // Compared with == inside EXPECT_TRUE so that a difference does not print both 20 MB strings.
    EXPECT_TRUE(got == big) << "the 20 MB file came back different";
    ResetLayer();
  }
  crud_set_cache_gets(1);
}

// The relay itself is reached but cannot open port 1. At page level the user gets the general
// wording; the exact SOCKS code is checked on the connection in the next test.
TEST_F(HttpTest, SocksRefusalIsReported) {
  auto socks = Peer("socks");
  ASSERT_TRUE(socks);
  crud_net_settings()->socks_host = socks->addr() + ":" + std::to_string(socks->port());
  FetchResult r = FetchUrl("http://127.0.0.1:1/");
  EXPECT_EQ(DocStatusOf(r.key), 500);
  EXPECT_NE(DocData(r.key).find("couldn't contact server"), std::string::npos);
}

// A connection to 127.0.0.1:80 through the scripted SOCKS server `relay`,
// owned by a bare task the caller destroys.
struct SocksLink {
  explicit SocksLink(const StubServer& relay) {
    // This must come before the ConnectionTask is made, which is told only the final address and
    // has to find the relay in the settings.
    crud_net_settings()->socks_host = "127.0.0.1:" + std::to_string(relay.port());
    connection_test_reset();
    owner = new Owner;
    conn = new ConnectionTask(owner, "127.0.0.1", 80, status, 0);
  }
  // Destroying the owner also ends the connection it owns, so conn must not be deleted separately
  // or used once the link is gone. The status buffer, a member, outlives both.
  ~SocksLink() { owner->Destroy(1); }
  class Owner : public Task {
   public:
    Owner() : Task(nullptr) {}
  };
  // The connection writes its error text here; it starts empty.
  char status[256] = "";
  Owner* owner = nullptr;
  ConnectionTask* conn = nullptr;
};

// The reply's second byte is the result code, 0x5b or 91. The length 8 is given explicitly because
// the zero bytes would otherwise end the string.
TEST_F(HttpTest, SocksErrorNinetyOneFromAScriptedServer) {
  // Answers 91 at once and keeps the line open.
  StubServer::Script s2{{std::string("\0\x5b\0\0\0\0\0\0", 8)}, 0, true, true, ""};
  StubServer greeter(s2);
  SocksLink link(greeter);
  ConnectionTask* c = link.conn;
  uint32_t start = get_ticks();
  // Client and server share this thread, so the loop runs each in turn and then waits briefly for
  // socket activity. The limit turns a hang into a failed check.
  while (!(c->flags & kConnBroken) && get_ticks() - start < 5000) {
    RunTasks();
    greeter.Poll();
    sock_wait_any(2);
  }
  EXPECT_TRUE(c->flags & kConnBroken);
  EXPECT_STREQ(link.status, "socks error 91");
  // A SOCKS4 request: version 4, command 1 for connect, port 0x0050 (80), address 7f 00 00 01,
  // then an empty user name closed by a zero byte.
  EXPECT_EQ(greeter.received(), std::string("\x04\x01\x00\x50\x7f\x00\x00\x01\x00", 9));
}

TEST_F(HttpTest, TheSocksAnswerIsNeverReadAsDataByAnOwnerThatReadsAtOnce) {
  // The server grants and sends the first data in the same write, as a busy
  // relay does; the owner reads as soon as the socket connects, before the
  // connection's own step has taken the answer (an FTP data connection does).
  StubServer::Script grant{{std::string("\0\x5a\x81\x6d\x7f\0\0\x01", 8) + "hello"}, 0, true, true, ""};
  StubServer relay(grant);
  SocksLink link(relay);
  ConnectionTask* c = link.conn;
  c->flags &= ~(kConnLineMode | kConnBuffered);  // raw bytes, as a binary FTP transfer reads
  uint32_t start = get_ticks();
  // Steps the connection by hand and stops as soon as it is connected, so that the SOCKS answer is
  // still unread when the first conn_read comes.
  while (!c->connected_at && get_ticks() - start < 5000) {
    c->Step();
    relay.Poll();
    sock_wait_any(2);
  }
  ASSERT_NE(c->connected_at, 0u);
  std::string got;
  char buf[64];
  // No Step is called here, so conn_read itself has to take the eight answer bytes off the stream.
  // If it passed them on, got would begin with them and reach five bytes before "hello" was read.
  while (got.size() < 5 && !(c->flags & kConnBroken) && get_ticks() - start < 5000) {
    relay.Poll();
    int n = c->conn_read(buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<size_t>(n));
    sock_wait_any(2);
  }
  EXPECT_EQ(got, "hello");
  EXPECT_FALSE(c->flags & kConnBroken) << link.status;
}

TEST_F(HttpTest, BasicAuthenticationAndARedirectChainOnLighttpd) {
  auto web = Peer("http");
  ASSERT_TRUE(web);
  // Static so that the hook's lambda can count without a capture, and set to 0 again because the
  // value survives a repeated run in the same process.
  static int opens = 0;
  opens = 0;
  AuthHooksGet()->open = [] { ++opens; };
  bool answered = false;
  // FetchUrl does not return until the page is done, so the dialog has to be answered from a poll
  // that runs meanwhile. The flag allows one answer; a second prompt would show in the count of
  // opens.
  HarnessAddPoll([&] {
    if (opens > 0 && !answered) {
      answered = true;
      AuthDialogOk("alice", "secret");
    }
  });
  FetchResult r = FetchUrl(web->base() + "/private/page.html");
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(DocStatusOf(r.key), 200);
  EXPECT_NE(DocData(r.key).find("secret page"), std::string::npos);
  // The poll holds references to locals of this test and must be gone before they are.
  HarnessClearPolls();
  // chain1 -> chain2 -> chain3 -> /index.html (the last one relative).
  FetchResult chain = FetchUrl(web->base() + "/chain1");
  EXPECT_EQ(DocStatusOf(chain.key), 200);
  EXPECT_NE(DocData(chain.key).find("hello"), std::string::npos);
  // A redirect to itself is 403.
  FetchResult self = FetchUrl(web->base() + "/self");
  EXPECT_EQ(DocStatusOf(self.key), 403);
}

TEST_F(HttpTest, ProxyPasswordIsAskedOnceAndSentToTheProxy) {
  auto web = Peer("http");
  // Port 0 makes Peer pick a free one; "auth" starts the proxy with a password required.
  auto proxy = Peer("proxy", "127.0.0.1", 0, {"auth"});
  ASSERT_TRUE(web && proxy);
  NetSettings* s = crud_net_settings();
  s->proxy = proxy->addr() + ":" + std::to_string(proxy->port());
  s->always_proxy = 1;
  static int opens = 0;
  opens = 0;
  AuthHooksGet()->open = [] { ++opens; };
  bool answered = false;
  HarnessAddPoll([&] {
    if (opens > 0 && !answered) {
      answered = true;
      AuthDialogOk("bob", "proxypw");
    }
  });
  FetchResult r = FetchUrl(web->base() + "/index.html");
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(DocStatusOf(r.key), 200);
  EXPECT_NE(DocData(r.key).find("hello"), std::string::npos);
  HarnessClearPolls();
  // The next page through the proxy needs no prompt.
  FetchResult again = FetchUrl(web->base() + "/dir/");
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(DocStatusOf(again.key), 200);
}

// A proxy that, like tinyproxy 1.11, refuses a wrong proxy password with
// 401 and WWW-Authenticate realm "Tinyproxy" (not 407), and passes a
// request with the right one on to an origin that needs no password.
class TinyproxyStub {
 public:
  explicit TinyproxyStub(std::string right) : right_(std::move(right)) {
    listener_ = sock_listen(&port_);
    EXPECT_GE(listener_, 0);
  }
  ~TinyproxyStub() {
    for (auto& c : conns_)
      if (c.first >= 0) sock_close(c.first);
    if (listener_ >= 0) sock_close(listener_);
  }
  // Takes in waiting connections, gathers what has arrived and answers once the blank line ending
  // the headers is there. A request that is still incomplete stays in its string until the next
  // call.
  void Poll() {
    for (int s; (s = sock_accept(listener_, nullptr)) >= 0;) conns_.push_back({s, ""});
    for (auto& [sock, in] : conns_) {
      if (sock < 0) continue;
      char buf[4096];
      for (long n; (n = sock_recv(sock, buf, sizeof buf)) > 0;) in.append(buf, static_cast<size_t>(n));
      if (in.find("\r\n\r\n") == std::string::npos) continue;
      // The search includes the line ends on both sides, so the header must be a whole line with
      // exactly this value; a longer value that merely starts with it does not match.
      std::string answer = in.find("\r\nProxy-Authorization: Basic " + right_ + "\r\n") != std::string::npos
                               ? Ok("page")
                               : "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"Tinyproxy\"\r\n"
                                 "Content-Length: 0\r\n\r\n";
      sock_write(sock, answer.data(), static_cast<long>(answer.size()));
      sock_close(sock);
      // Entries are not removed from the list, so -1 marks an answered one. It keeps later polls
      // from reading it and the destructor from closing the socket twice.
      sock = -1;
    }
  }
  int port() const { return port_; }

 private:
  std::string right_;
  int listener_ = -1, port_ = 0;
  std::vector<std::pair<int, std::string>> conns_;
};

TEST_F(HttpTest, AProxyPasswordRefusedWith401CanBePutRight) {
  Credential* right = credential_basic("proxyuser:right");
  // The stub keeps its own string copy of the encoded value, so the credential can be freed
  // straight away.
  TinyproxyStub proxy(right->value);
  credential_free(right);
  HarnessAddPoll([&] { proxy.Poll(); });
  NetSettings* s = crud_net_settings();
  s->proxy = "127.0.0.1:" + std::to_string(proxy.port());
  s->always_proxy = 1;
  // Stored under the name the client uses for the proxy, so the first request already carries the
  // wrong password and is refused without a prompt.
  credential_store("your HTTP proxy", credential_basic("proxyuser:wrong"));
  static int opens = 0;
  opens = 0;
  AuthHooksGet()->open = [] { ++opens; };
  std::vector<std::string> titles;
  HarnessAddPoll([&] {
    // titles counts the dialogs already answered, so more opens than titles means a new one is
    // waiting. If its text cannot be filled in yet, nothing is recorded and the next poll tries
    // again.
    if (opens <= static_cast<int>(titles.size())) return;
    AuthDialogText t;
    if (!AuthDialogFill(&t)) return;
    titles.push_back(t.title);
    if (titles.size() > 6) AuthDialogCancel();  // never put right: give up
    else if (strstr(t.title, "proxy")) AuthDialogOk("proxyuser", "right");
    else AuthDialogOk("siteuser", "sitepw");
  });
  // The 401 first looks like the site's own, so the site's password is asked for. The retry is
  // refused as well, which points to the proxy, and with that password corrected the page arrives.
  FetchResult r = FetchUrl("http://site.invalid/page.html");
  HarnessClearPolls();
  EXPECT_EQ(DocStatusOf(r.key), 200);
  EXPECT_EQ(DocData(r.key), "page");
  // The site once, then (refused again) the proxy, whose password is now right.
  EXPECT_EQ(titles, (std::vector<std::string>{"Security for http://site.invalid/page.html",
                                              "Security for your HTTP proxy"}));
}

TEST_F(HttpTest, PublishingToGrisby) {
  auto g = Peer("grisby");
  ASSERT_TRUE(g);
  std::string page = g->base() + "/site/page.html";
  // GET remembers the version; OPTIONS * reads the capabilities.
  FetchResult got = FetchUrl(page);
  EXPECT_EQ(DocStatusOf(got.key), 200);
  ASSERT_TRUE(version_get(page.c_str()));
  EXPECT_STREQ(version_get(page.c_str()), "v1");
  CrudDocument* gd = crud_find_doc(got.key);
  EXPECT_TRUE(gd->flags & kDocGrisby);
  EXPECT_STREQ(gd->wenddoc, "/site/");
  FetchResult opt = RunRequest(crud_options((g->base() + "/*").c_str()));
  EXPECT_EQ(DocStatusOf(opt.key), 200);
  EXPECT_EQ(crud_find_doc(opt.key)->flags & (kDocPutAllowed | kDocLockAllowed), kDocPutAllowed | kDocLockAllowed);
  EXPECT_NE(ReadFileText(g->dir() + "/requests.log").find("\"target\": \"*\""), std::string::npos);

  // Builds a finished document and returns its key, the form in which crud_put takes its body.
  auto body = [](const char* text, const char* type) {
    DocWriter* w = crud_new_doc(200, type);
    crud_puts(w, text);
    return crud_finish(w);
  };
  // PUT based on v1 succeeds and gets v2.
  FetchResult put = RunRequest(crud_put(page.c_str(), nullptr, nullptr, body("<p>new</p>", "text/html")));
  EXPECT_EQ(DocStatusOf(put.key), 200);
  EXPECT_STREQ(version_get(page.c_str()), "v2");
  EXPECT_EQ(ReadFileText(g->dir() + "/root/site/page.html"), "<p>new</p>");
  EXPECT_NE(ReadFileText(g->dir() + "/requests.log").find("[\"Derived-From\", \"v1\"]"), std::string::npos);
  // Someone else writes (v3): our PUT derived from v2 is refused with 409.
  {
    CrudRequest* other = crud_put(page.c_str(), nullptr, nullptr, body("<p>theirs</p>", "text/html"));
    other->derived_from = "v2";
    RunRequest(other);
  }
  // The other write went through this same client, which remembers new versions by URL. Setting v2
  // back makes the next PUT come from someone who has not seen v3.
  version_set(page.c_str(), "v2");
  FetchResult stale = RunRequest(crud_put(page.c_str(), nullptr, nullptr, body("<p>mine</p>", "text/html")));
  EXPECT_EQ(DocStatusOf(stale.key), 409);
  // The refused PUT must leave the other writer's text in place, so the file is checked as well as
  // the status.
  EXPECT_EQ(ReadFileText(g->dir() + "/root/site/page.html"), "<p>theirs</p>");
  // LOCK and UNLOCK without a body.
  version_set(page.c_str(), "v3");
  FetchResult lock = RunRequest(crud_lock(page.c_str(), nullptr, nullptr, 0));
  EXPECT_EQ(DocStatusOf(lock.key), 200);
  EXPECT_STREQ(crud_find_doc(lock.key)->locked_by, "brelvo-test");
  FetchResult unlock = RunRequest(crud_unlock(page.c_str(), nullptr, nullptr, 0));
  EXPECT_EQ(DocStatusOf(unlock.key), 200);
  EXPECT_EQ(crud_find_doc(unlock.key)->locked_by, nullptr);
  // MKDIR, BROWSE, a wad bundle, DELETE.
  FetchResult mk = RunRequest(crud_mkdir((g->base() + "/newdir").c_str()));
  EXPECT_EQ(DocStatusOf(mk.key), 201);
  // Parts follow one another with no separator: after a part's blank line come exactly
  // Content-Length bytes, 3 for "abc", and the next part's headers begin right there. A wrong
  // length would shift the parts after it.
  std::string wad = "Content-Name: a.html\r\nContent-Type: text/html\r\nContent-Length: 3\r\n\r\nabc"
                    "Content-Name: document.wdd\r\nContent-Type: application/x-wenddoc\r\nContent-Length: 2\r\n\r\nmm";
  DocWriter* w = crud_new_doc(200, "application/x-wendwad");
  crud_write(w, wad.data(), static_cast<int32_t>(wad.size()));
  FetchResult up = RunRequest(crud_put((g->base() + "/pub").c_str(), nullptr, nullptr, crud_finish(w)));
  EXPECT_EQ(DocStatusOf(up.key), 206);
  EXPECT_EQ(ReadFileText(g->dir() + "/root/pub/a.html"), "abc");
  FetchResult br = RunRequest(crud_browse((g->base() + "/").c_str()));
  EXPECT_EQ(DocMime(br.key), "application/x-wendbrowse");
  std::string listing = DocData(br.key);
  // The listing gives a type and a name on each line. The directory made by MKDIR shows as
  // x-wenddir, while pub, whose bundle held document.wdd, shows as x-wenddoc.
  EXPECT_NE(listing.find("application/x-wenddir newdir\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("application/x-wenddoc pub\n"), std::string::npos) << listing;
  FetchResult del = RunRequest(crud_delete((g->base() + "/pub/a.html").c_str()));
  EXPECT_EQ(DocStatusOf(del.key), 200);
}

}  // namespace
