// A save to an ordinary web server names the version of the page it
// replaces: the ETag the server served (If-Match), else its Last-Modified
// (If-Unmodified-Since); a server's own Version header goes back as
// Derived-From alone. Against lighttpd's WebDAV module, a copy changed on
// the server in between is refused (412) and not written over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "net_harness.h"

namespace {

using Script = StubServer::Script;

class SaveGuardTest : public NetClientTest {};

int32_t Body(const std::string& text) {
  DocWriter* w = crud_new_doc(200, "text/html");
  crud_write(w, text.data(), static_cast<int32_t>(text.size()));
  return crud_finish(w);
}

// A page's save, as the page-save step makes it (a copy sent to the server
// is not one).
CrudRequest* Save(const std::string& url, const std::string& text, bool page = true) {
  CrudRequest* r = crud_put(url.c_str(), nullptr, nullptr, Body(text));
  if (page) r->flags |= kReqGuardVersion;
  return r;
}

// The PUT's header lines as the server received them.
std::string PutHeaders(const std::string& received) {
  const size_t put = received.find("PUT ");
  if (put == std::string::npos) return "";
  const size_t end = received.find("\r\n\r\n", put);
  return received.substr(put, end == std::string::npos ? std::string::npos : end - put + 2);
}

TEST_F(SaveGuardTest, TheSaveNamesTheVersionThePageWasServedAs) {
  const std::string date = "Sun, 06 Nov 1994 08:49:37 GMT";
  struct Case {
    const char* what;
    std::string served;  // header lines of the page's answer
    std::string sent;    // the line the save must carry ("" none of them)
    bool page = true;    // a page's save, not a copy
  } cases[] = {
      {"a strong ETag", "ETag: \"a1\"\r\nLast-Modified: " + date + "\r\n", "If-Match: \"a1\"\r\n"},
      {"Last-Modified alone", "Last-Modified: " + date + "\r\n", "If-Unmodified-Since: " + date + "\r\n"},
      {"a weak ETag never matches", "ETag: W/\"w\"\r\nLast-Modified: " + date + "\r\n",
       "If-Unmodified-Since: " + date + "\r\n"},
      {"a Version header of the server's own", "ETag: \"a1\"\r\nVersion: v7\r\n", "Derived-From: v7\r\n"},
      {"nothing to go by", "", ""},
      {"a copy sent over it, not a page's save", "ETag: \"a1\"\r\n", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StubServer stub(Script{{"HTTP/1.0 200 OK\r\n" + c.served + "Content-Type: text/html\r\n\r\npage"}});
    const std::string url = stub.base() + "/p.html";
    ASSERT_EQ(DocData(FetchUrl(url).key), "page");
    RunRequest(Save(url, "mine", c.page));
    const std::string put = PutHeaders(stub.received());
    ASSERT_FALSE(put.empty()) << stub.received();
    if (!c.sent.empty()) EXPECT_NE(put.find(c.sent), std::string::npos) << put;
    for (const char* line : {"If-Match:", "If-Unmodified-Since:", "Derived-From:"})
      if (c.sent.rfind(line, 0) != 0) EXPECT_EQ(put.find(line), std::string::npos) << put;
    ResetLayer();
  }
}

// A save that was taken leaves the server's new ETag for the next one, so a
// second save of the same page is no conflict.
TEST_F(SaveGuardTest, ASaveTakesTheServersNewVersion) {
  StubServer saved(Script{{"HTTP/1.0 204 No Content\r\nETag: \"v2\"\r\n\r\n"}});
  const std::string saved_url = saved.base() + "/p.html";
  validator_set(saved_url.c_str(), "\"v1\"", nullptr);  // as the page was served
  RunRequest(Save(saved_url, "one"));
  RunRequest(Save(saved_url, "two"));
  const std::string& got = saved.received();
  const size_t second = got.find("PUT ", got.find("PUT ") + 1);
  ASSERT_NE(second, std::string::npos) << got;
  EXPECT_NE(PutHeaders(got).find("If-Match: \"v1\""), std::string::npos) << got;
  EXPECT_NE(PutHeaders(got.substr(second)).find("If-Match: \"v2\""), std::string::npos) << got;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// lighttpd's WebDAV module: the change made on the server in between is
// refused with 412 and kept; the save without the version goes over it.
TEST_F(SaveGuardTest, AWebDavServerRefusesASaveOverAChangedCopy) {
  std::string error;
  auto peer = TestPeer::Start("http", "127.0.0.1", PickFreePort(), {}, &error);
  ASSERT_NE(peer, nullptr) << error;
  if (access("/usr/lib/lighttpd/mod_webdav.so", R_OK) != 0) GTEST_SKIP() << "lighttpd-mod-webdav is not installed";
  const std::string file = peer->dir() + "/www/dav/page.html";
  const std::string url = peer->base() + "/dav/page.html";
  ASSERT_NE(DocData(FetchUrl(url).key).find("shared page"), std::string::npos);

  FetchResult first = RunRequest(Save(url, "<P>one"));
  EXPECT_EQ(DocStatusOf(first.key) / 100, 2);
  EXPECT_EQ(FileText(file), "<P>one");
  FetchResult second = RunRequest(Save(url, "<P>two"));
  EXPECT_EQ(DocStatusOf(second.key) / 100, 2) << "our own save counted as a change";
  EXPECT_EQ(FileText(file), "<P>two");

  std::ofstream(file, std::ios::binary) << "<P>theirs, longer";
  FetchResult refused = RunRequest(Save(url, "<P>three"));
  EXPECT_EQ(DocStatusOf(refused.key), 412);
  EXPECT_EQ(FileText(file), "<P>theirs, longer");

  validator_forget(url.c_str());  // "Save Anyway"
  FetchResult anyway = RunRequest(Save(url, "<P>three"));
  EXPECT_EQ(DocStatusOf(anyway.key) / 100, 2);
  EXPECT_EQ(FileText(file), "<P>three");
}

}  // namespace
