// The web handler's choices: forms as POST bodies and query URLs, uploads
// that the server cuts short, LocalServer mapping, unknown types.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "base/mem.h"
#include "base/namevalue.h"
#include "net_harness.h"

namespace {

using Script = StubServer::Script;

class WebcrudTest : public NetClientTest {};

// Builds a two-field form for the request tests. Kind 1 goes out as a POST body and kind 0 as a
// query string on the action URL. The values hold a space and an ampersand, so the encoding shows
// in what the stub receives: "Ann Lee" becomes Ann+Lee and "a&b" becomes a%26b.
NameValueList* Form(int kind, const std::string& action) {
  NameValueList* f = nvlist_new("f", action.c_str(), 8);
  f->kind = kind;
  nvlist_add(f, "name", "Ann Lee", 0, 0);
  nvlist_add(f, "q", "a&b", 0, 0);
  return f;
}

TEST_F(WebcrudTest, FormsGoAsPostBodiesOrQueryUrls) {
  StubServer stub(Script{{"HTTP/1.0 200 OK\r\n\r\nthanks"}});
  NameValueList* post = Form(1, stub.base() + "/submit");
  // The null URL makes the request take its address from the form's action. The form still belongs
  // to the test, which frees it after the request has run.
  FetchResult r = RunRequest(crud_get(nullptr, post));
  EXPECT_EQ(DocData(r.key), "thanks");
  const std::string& got = stub.received();
  EXPECT_EQ(got.substr(0, 25), "POST /submit HTTP/1.0\r\nHo") << got;
  EXPECT_NE(got.find("Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 20\r\n\r\n"
                     "name=Ann+Lee&q=a%26b"),
            std::string::npos)
      << got;
  nvlist_free(post);
  ResetLayer();
  StubServer stub2(Script{{"HTTP/1.0 200 OK\r\n\r\nfound"}});
  NameValueList* query = Form(0, stub2.base() + "/search");
  FetchResult q = RunRequest(crud_get(nullptr, query));
  EXPECT_EQ(DocData(q.key), "found");
  EXPECT_EQ(stub2.received().substr(0, 46), "GET /search?name=Ann+Lee&q=a%26b HTTP/1.0\r\nHos");
  nvlist_free(query);
}

TEST_F(WebcrudTest, LargeUploadIsSentInStepsAndAnEarlyRefusalEndsIt) {
  // A 4 MB PUT reaches the server whole.
  std::string big(4u << 20, 'u');
  {
    StubServer stub(Script{{"HTTP/1.0 201 Created\r\n\r\nstored"}});
    DocWriter* w = crud_new_doc(200, "application/octet-stream");
    crud_write(w, big.data(), static_cast<int32_t>(big.size()));
    FetchResult r = RunRequest(crud_put((stub.base() + "/big").c_str(), nullptr, nullptr, crud_finish(w)));
    EXPECT_EQ(DocStatusOf(r.key), 201);
    // find gives the start of the blank line that ends the headers, so the size check below takes
    // off 4 more bytes for the separator itself.
    size_t body = stub.received().find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos);
    EXPECT_EQ(stub.received().size() - body - 4, big.size());
  }
  ResetLayer();
  // A server that refuses after the headers and closes: the answer is its
  // refusal, not a hang or a broken-pipe crash.
  {
    DocWriter* w = crud_new_doc(200, "application/octet-stream");
    // 16 MB is four times the upload above, so much of the body is still unsent when the refusal
    // arrives.
    std::string huge(16u << 20, 'h');
    crud_write(w, huge.data(), static_cast<int32_t>(huge.size()));
    int32_t key = crud_finish(w);
    // The server answers before it has read the body, and closes.
    StubServer early(Script({"HTTP/1.0 401 Unauthorized\r\n\r\nno"}, 0, false, true));
    FetchResult r = RunRequest(crud_put((early.base() + "/big").c_str(), nullptr, nullptr, key), 20000);
    // Checked apart from the status, so that a request that ran into the time limit shows as such.
    EXPECT_TRUE(r.completed);
    EXPECT_EQ(DocStatusOf(r.key), 401);
  }
}

TEST_F(WebcrudTest, LocalServerUrlsAreServedFromLocalBase) {
  std::string base = MakeTempDir("brelvo-localbase-");
  FILE* f = fopen((base + "/page.html").c_str(), "wb");
  fputs("<p>local</p>", f);
  fclose(f);
  StubServer stub(Script{{"HTTP/1.0 200 OK\r\n\r\nfrom the network"}});
  NetSettings* s = crud_net_settings();
  // A mapping needs both settings: local_server is the URL prefix to match and local_base the
  // directory that replaces it, so /mine/page.html is read from page.html in the temporary
  // directory.
  s->local_server = stub.base() + "/mine";
  s->local_base = base;
  FetchResult r = FetchUrl(stub.base() + "/mine/page.html");
  EXPECT_EQ(DocData(r.key), "<p>local</p>");
  // The page came from disk without a connection, which also leaves the stub's single scripted
  // answer for the second fetch.
  EXPECT_EQ(stub.connections(), 0);
  // Without LocalBase no mapping happens.
  ResetLayer();
  // Only the directory is cleared. The prefix still matches the URL, yet the request now goes to
  // the stub.
  s->local_base.clear();
  FetchResult net = FetchUrl(stub.base() + "/mine/page.html");
  EXPECT_EQ(DocData(net.key), "from the network");
  RemoveTree(base);
}

TEST_F(WebcrudTest, UnknownRequestTypeIsAnErrorPage) {
  CrudRequest* r = crud_get("http://x.invalid/", nullptr);
  r->type = 9;
  // The request goes straight to the handler, which turns the bad type into a finished error
  // document and returns its key. It does not free the request on this path, so the test does that
  // at the end.
  int32_t key = web_request(r);
  EXPECT_EQ(DocStatusOf(key), 500);
  EXPECT_NE(DocData(key).find("unknown crud type in [webcrud]"), std::string::npos);
  crud_free_request(r);
}

}  // namespace
