// The FTP client against vsftpd (anonymous, passive) and against scripted
// servers for the cases no real server shows: a PASV reply that points
// elsewhere, a login without password, commands smuggled in a URL.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <map>

#include "crud/ftp_client.h"
#include "net_harness.h"
#include "platform/sys/xvt_fsys.h"

namespace {

// Without root vsftpd cannot chroot, so its anonymous folder is not "/" and
// every path the tests use misses: those tests are skipped, saying why.
constexpr const char* kVsftpdNeedsRoot =
    "vsftpd serves its anonymous folder as / only when started as root (it must chroot); run as root to test";

std::unique_ptr<TestPeer> Vsftpd(const std::string& addr) {
  std::string error;
  auto p = TestPeer::Start("ftp", addr, 21, {}, &error);
  EXPECT_TRUE(p) << error;
  return p;
}

int32_t Body(const std::string& bytes, const char* type) {
  DocWriter* w = crud_new_doc(200, type);
  crud_write(w, bytes.data(), static_cast<int32_t>(bytes.size()));
  return crud_finish(w);
}

class FtpTest : public NetClientTest {};

TEST_F(FtpTest, RetrListingBrowseStorAndWadOnVsftpd) {
  if (geteuid() != 0) GTEST_SKIP() << kVsftpdNeedsRoot;
  auto ftp = Vsftpd("127.0.1.21");
  ASSERT_TRUE(ftp);
  const std::string base = "ftp://127.0.1.21";
  {
    FetchResult r = FetchUrl(base + "/pub/hello.txt");
    EXPECT_EQ(DocStatusOf(r.key), 200);
    EXPECT_EQ(DocData(r.key), "ftp file\n");
    EXPECT_EQ(DocMime(r.key), "text/plain");
  }
  {
    // RETR of a folder is refused (550): the folder is listed instead.
    FetchResult r = FetchUrl(base + "/pub/folder/");
    EXPECT_EQ(DocStatusOf(r.key), 200);
    EXPECT_EQ(DocMime(r.key), "text/html");
    std::string page = DocData(r.key);
    EXPECT_NE(page.find("<TITLE>ftp://127.0.1.21/pub/folder</TITLE>"), std::string::npos) << page;
    EXPECT_NE(page.find("up to <A HREF=\"ftp://127.0.1.21/pub\">parent</A>directory"), std::string::npos) << page;
    EXPECT_NE(page.find("<LI><A HREF=\"ftp://127.0.1.21/pub/folder/inner.txt\">inner.txt</A>"), std::string::npos)
        << page;
  }
  {
    FetchResult r = RunRequest(crud_browse((base + "/pub/").c_str()));
    EXPECT_EQ(DocMime(r.key), "application/x-wendbrowse");
    std::string listing = DocData(r.key);
    EXPECT_NE(listing.find("application/x-wenddir folder\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("text/plain hello.txt\n"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("total"), std::string::npos);
  }
  {
    FetchResult r = RunRequest(crud_put((base + "/pub/new.html").c_str(), nullptr, nullptr,
                                        Body("<HTML>stored</HTML>", "text/html")));
    EXPECT_EQ(DocStatusOf(r.key), 200);
    EXPECT_NE(DocData(r.key).find("/pub/new.html updated on 127.0.1.21"), std::string::npos) << DocData(r.key);
    EXPECT_EQ(ReadFileText(ftp->dir() + "/ftp/pub/new.html"), "<HTML>stored</HTML>");
  }
  {
    std::string wad;
    const char* names[] = {"a.html", "b.gif", "document.wdd"};
    const char* data[] = {"<p>a</p>", "GIF89a", "manifest"};
    for (int i = 0; i < 3; i++)
      wad += std::string("Content-Name: ") + names[i] + "\r\nContent-Type: x/y\r\nContent-Length: " +
             std::to_string(strlen(data[i])) + "\r\n\r\n" + data[i];
    FetchResult r =
        RunRequest(crud_put((base + "/pub/site").c_str(), nullptr, nullptr, Body(wad, "application/x-wendwad")));
    EXPECT_EQ(DocStatusOf(r.key), 206) << DocData(r.key);
    for (int i = 0; i < 3; i++) EXPECT_EQ(ReadFileText(ftp->dir() + "/ftp/pub/site/" + names[i]), data[i]);
  }
  {
    // An entry name that would leave the target folder is never sent.
    std::string wad = "Content-Name: ../escape.html\r\nContent-Type: text/html\r\nContent-Length: 1\r\n\r\nx";
    FetchResult r =
        RunRequest(crud_put((base + "/pub/evil").c_str(), nullptr, nullptr, Body(wad, "application/x-wendwad")));
    EXPECT_EQ(DocStatusOf(r.key), 500);
    EXPECT_EQ(access((ftp->dir() + "/ftp/pub/escape.html").c_str(), F_OK), -1);
  }
  {
    FetchResult r = RunRequest(crud_mkdir((base + "/pub/made").c_str()));
    EXPECT_NE(DocData(r.key).find("Created /pub/made"), std::string::npos) << DocData(r.key);
    FetchResult d = RunRequest(crud_delete((base + "/pub/hello.txt").c_str()));
    EXPECT_NE(DocData(d.key).find("Deleted /pub/hello.txt"), std::string::npos) << DocData(d.key);
    EXPECT_EQ(access((ftp->dir() + "/ftp/pub/hello.txt").c_str(), F_OK), -1);
  }
  {
    FetchResult r = FetchUrl(base + "/pub/missing.txt");
    // The RETR fails, then the CWD into it fails too: a 500 page quoting it.
    EXPECT_EQ(DocStatusOf(r.key), 500);
  }
}

// A scripted FTP server: a greeting, then one reply per command by its
// first word, and a data listener on the same address for transfers.
class FtpStub {
 public:
  FtpStub(uint32_t addr, std::map<std::string, std::string> replies, std::string data)
      : replies_(std::move(replies)), data_(std::move(data)) {
    listener_ = ListenAtRedirected(addr, 21);
    data_port_ = PickFreePort();
    data_listener_ = sock_listen_at(addr, data_port_);
    EXPECT_GE(listener_, 0);
    HarnessAddPoll([this] { Poll(); });
  }
  ~FtpStub() {
    HarnessClearPolls();
    for (int s : {control_, data_conn_, listener_, data_listener_})
      if (s >= 0) sock_close(s);
  }
  void Poll() {
    if (control_ < 0) {
      control_ = sock_accept(listener_, nullptr);
      if (control_ >= 0) Send("220-Welcome\r\n220-to the stub\r\n220 ready\r\n");
    }
    if (data_conn_ < 0 && data_listener_ >= 0) {
      data_conn_ = sock_accept(data_listener_, nullptr);
      if (data_conn_ >= 0) data_connections++;
    }
    if (control_ < 0) return;
    char buf[1024];
    long n;
    while ((n = sock_recv(control_, buf, sizeof buf)) > 0) in_.append(buf, static_cast<size_t>(n));
    size_t eol;
    while ((eol = in_.find("\r\n")) != std::string::npos) {
      std::string line = in_.substr(0, eol);
      in_.erase(0, eol + 2);
      commands.push_back(line);
      std::string word = line.substr(0, line.find(' '));
      if (word == "PASV") {
        Send("227 Entering Passive Mode (10,9,9,9," + std::to_string(DataPort() >> 8) + "," +
             std::to_string(DataPort() & 255) + ")\r\n");
      } else if (word == "RETR") {
        pending_retr_ = true;
      } else {
        auto it = replies_.find(word);
        Send(it != replies_.end() ? it->second : "502 no\r\n");
      }
    }
    if (pending_retr_ && data_conn_ >= 0) {
      pending_retr_ = false;
      Send("150 sending\r\n");
      sock_write(data_conn_, data_.data(), static_cast<long>(data_.size()));
      sock_close(data_conn_);
      data_conn_ = -1;
      Send("226 done\r\n");
    }
  }
  int DataPort() const { return data_port_; }
  std::vector<std::string> commands;
  int data_connections = 0;

 private:
  void Send(const std::string& s) { sock_write(control_, s.data(), static_cast<long>(s.size())); }
  std::map<std::string, std::string> replies_;
  std::string data_;
  int listener_ = -1, data_listener_ = -1, control_ = -1, data_conn_ = -1;
  std::string in_;
  bool pending_retr_ = false;
  int data_port_ = 0;
};

TEST_F(FtpTest, ThroughSocksBothConnectionsGoThroughTheServer) {
  if (geteuid() != 0) GTEST_SKIP() << kVsftpdNeedsRoot;
  auto ftp = Vsftpd("127.0.6.21");
  std::string error;
  auto socks = TestPeer::Start("socks", "127.0.0.1", PickFreePort(), {}, &error);
  ASSERT_TRUE(ftp && socks) << error;
  crud_net_settings()->socks_host = socks->addr() + ":" + std::to_string(socks->port());
  // The SOCKS server connects for us, so it is given the port vsftpd really
  // listens on (the layer's redirect of port 21 does not reach it).
  const std::string port = std::to_string(ftp->listen_port());
  FetchResult r = FetchUrl("ftp://127.0.6.21:" + port + "/pub/page.html");
  EXPECT_EQ(DocData(r.key), "<HTML><BODY>ftp page</BODY></HTML>\n");
  // Both the control and the data connection were relayed.
  // danted writes its log from its own processes: give it a moment.
  const std::string controlPeer = "127.0.6.21." + port + "\n";
  std::string log;
  for (int i = 0; i < 100; i++) {
    log = ReadFileText(socks->dir() + "/danted.log");
    if (log.find(controlPeer) != std::string::npos && log.find("127.0.6.21.30") != std::string::npos) break;
    usleep(20000);
  }
  size_t control = log.find(controlPeer);
  EXPECT_NE(control, std::string::npos) << log;
  size_t data = log.find("127.0.6.21.30");  // a passive port of 30000-30999
  EXPECT_NE(data, std::string::npos) << log;
}

std::string g_log;
int CaptureLog(const char* text) {
  g_log += text;
  return 1;
}

TEST_F(FtpTest, ThePasswordOfTheUrlNeverReachesATraceOrTheLog) {
  if (geteuid() != 0) GTEST_SKIP() << kVsftpdNeedsRoot;
  auto ftp = Vsftpd("127.0.7.21");
  ASSERT_TRUE(ftp);
  std::string dir = MakeTempDir("brelvo-ftptrace-");
  std::string old = xvt_fsys_get_dir();
  ASSERT_TRUE(xvt_fsys_set_dir(dir.c_str()));
  sock_set_trace(1);
  sock_trace_reset_counter();
  g_log.clear();
  CrudTextHook old_hook = crud_set_log_hook(CaptureLog);
  FetchResult r = FetchUrl("ftp://anonymous:s3cret-pw@127.0.7.21/pub/hello.txt");
  crud_set_log_hook(old_hook);
  sock_set_trace(0);
  xvt_fsys_set_dir(old.c_str());
  EXPECT_EQ(DocData(r.key), "ftp file\n");
  std::string traces;
  std::vector<std::string> names;
  xvt_fsys_list_dir(dir.c_str(), &names);
  for (const std::string& n : names) traces += ReadFileText(dir + "/" + n);
  EXPECT_NE(traces.find("PASS ********\r\n"), std::string::npos) << traces;
  EXPECT_EQ(traces.find("s3cret"), std::string::npos) << traces;
  EXPECT_NE(g_log.find("PASS ********"), std::string::npos) << g_log;
  EXPECT_EQ(g_log.find("s3cret"), std::string::npos) << g_log;
  RemoveTree(dir);
}

TEST_F(FtpTest, PasvAddressIsIgnoredAndTheControlPeerUsed) {
  // The reply names 10.9.9.9; the data must come from the stub's own address.
  FtpStub stub(0x7F000215, {{"USER", "331 pw\r\n"}, {"PASS", "230 in\r\n"}, {"TYPE", "200 ok\r\n"}}, "file bytes");
  FetchResult r = FetchUrl("ftp://127.0.2.21/f.txt");
  EXPECT_EQ(stub.data_connections, 1);
  EXPECT_EQ(DocData(r.key), "file bytes");
}

TEST_F(FtpTest, LoginWithoutPasswordAndCredentialsRequired) {
  {
    FtpStub stub(0x7F000315, {{"USER", "230 welcome, no password\r\n"}, {"TYPE", "200 ok\r\n"}, {"PASV", ""}}, "");
    sock_set_timeout(500);
    FetchResult r = FetchUrl("ftp://127.0.3.21/x");
    (void)r;
    ASSERT_GE(stub.commands.size(), 2u);
    EXPECT_EQ(stub.commands[0], "USER anonymous");
    EXPECT_EQ(stub.commands[1], "TYPE i");
  }
  ResetLayer();
  {
    FtpStub stub(0x7F000415, {}, "");
    FetchResult r = FetchUrl("AFTP://127.0.4.21/secret.txt");
    EXPECT_EQ(DocStatusOf(r.key), 401);
    EXPECT_TRUE(stub.commands.empty());
  }
}

TEST_F(FtpTest, LineBreaksInTheUrlNeverReachACommand) {
  for (const char* url : {"ftp://127.0.5.21/a%0D%0ADELE%20x", "ftp://u%0Ax:pw@127.0.5.21/a", "ftp://127.0.5.21/a%00b"}) {
    SCOPED_TRACE(url);
    FetchResult r = FetchUrl(url);
    EXPECT_EQ(DocStatusOf(r.key), 500);
    ResetLayer();
  }
}

TEST_F(FtpTest, ABundleEntryWithAnOverlongNameIsNeverStoredUnderACutName) {
  FtpStub stub(0x7F000615, {{"USER", "331 pw\r\n"}, {"PASS", "230 in\r\n"}, {"TYPE", "200 ok\r\n"}, {"MKD", "257 made\r\n"},
                {"CWD", "250 ok\r\n"}},
               "");
  std::string name = std::string(1500, 'n') + ".html";
  std::string wad = "Content-Name: " + name + "\r\nContent-Type: text/html\r\nContent-Length: 1\r\n\r\nx";
  FetchResult r = RunRequest(crud_put("ftp://127.0.6.21/site", nullptr, nullptr, Body(wad, "application/x-wendwad")));
  EXPECT_EQ(DocStatusOf(r.key), 500);
  EXPECT_NE(DocData(r.key).find("malformed"), std::string::npos) << DocData(r.key);
  for (const std::string& c : stub.commands) EXPECT_NE(c.compare(0, 4, "STOR"), 0) << c.substr(0, 40);
}

TEST_F(FtpTest, EndlessGreetingLinesEndTheRequest) {
  // "220-" continuation lines for ever, and one line longer than any buffer.
  for (const std::string& endless : {std::string("220-welcome\r\n"), "220-" + std::string(9000, 'w')}) {
    StubServer stub(StubServer::Script({}, 0, false, true, endless));
    FetchResult r = FetchUrl("ftp://127.0.0.1:" + std::to_string(stub.port()) + "/f.txt", 15000);
    ASSERT_TRUE(r.completed);
    EXPECT_EQ(DocStatusOf(r.key), 500);
    EXPECT_NE(DocData(r.key).find(endless.size() < 100 ? "too many reply lines" : "couldn't contact server"),
              std::string::npos)
        << DocData(r.key);
    ResetLayer();
  }
}

TEST(FtpParse, RepliesPasvAndListingLines) {
  EXPECT_EQ(ftp_reply_digit("220 ready"), 2);
  EXPECT_EQ(ftp_reply_digit("220-more"), -1);
  EXPECT_EQ(ftp_reply_digit(" 220 indented"), -1);
  EXPECT_EQ(ftp_reply_digit(""), -1);
  EXPECT_EQ(ftp_reply_digit("5"), 5);
  EXPECT_EQ(ftp_pasv_port("227 Entering Passive Mode (127,0,0,1,117,48)"), 30000);
  EXPECT_EQ(ftp_pasv_port("227 (1,2,3,4,0,21)."), 21);
  EXPECT_EQ(ftp_pasv_port("227 (1,2,3,4,300,21)"), 0);
  EXPECT_EQ(ftp_pasv_port("227 nothing"), 0);
  EXPECT_EQ(ftp_pasv_port("227 (99999999999999999999,1,1,1,1,1)"), 0);
  struct Case {
    const char* line;
    const char* out;
  } cases[] = {
      {"drwxr-xr-x    2 0 0 4096 Dec 19 03:15 folder", "application/x-wenddir folder\n"},
      {"-rw-r--r--    1 0 0    9 Dec 19 03:15 page.html", "text/html page.html\n"},
      {"total 12", ""},
      {"TOTAL 3", ""},
      {"sub/", "application/x-wenddir sub\n"},
      {"notes.txt", "text/plain notes.txt\n"},
      {"", ""},
      {"trailing ", ""},
  };
  for (const Case& c : cases) {
    std::string out;
    ftp_listing_text(c.line, &out);
    EXPECT_EQ(out, c.out) << c.line;
  }
  EXPECT_TRUE(ftp_safe_argument("/pub/a b.html"));
  EXPECT_FALSE(ftp_safe_argument("a\r\nDELE b"));
}

}  // namespace
