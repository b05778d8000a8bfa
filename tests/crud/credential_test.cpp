// Credentials by folder and host, versions, and the password prompt's
// request side driven through the dialog's entry points.
#include <string>

#include "crud/crud_util.h"
#include "crud_test_util.h"

namespace {

// Checks credential lookup, remembered versions and the password prompt, with a fake web handler
// in place of a server. A prompt test submits a request and ticks until the handler's 401 has left
// it waiting. It then plays the user through AuthDialogFill and AuthDialogOk or AuthDialogCancel,
// and ticks again so that the callbacks fill its Outcome. The handler logs what it receives in
// g_web_seen, and the dialog hooks count openings and closings; these globals outlive a test, so
// SetUp clears them.
std::vector<std::string> g_web_seen;
int g_dialog_opens = 0, g_dialog_closes = 0;

// A fake server that wants "u:p" for everything below /secret/.
int32_t AuthWeb(CrudRequest* r) {
  std::string url = crud_request_target(r);
  // A request may come without a credential or with one that has no value. Both become "", since a
  // std::string must not be built from null.
  std::string cred = r->credential && r->credential->value ? r->credential->value : "";
  g_web_seen.push_back(url + " " + cred);
  bool secret = url.find("/secret/") != std::string::npos;
  // The comparison is with the encoded pair, the form credential_basic keeps in value. The host is
  // not looked at, so the same handler guards /secret/ on each host the tests name.
  if (secret && cred != std::string("dTpw")) return crud_status_page(401, "Unauthorized");
  DocWriter* w = crud_new_doc(200, "text/plain");
  crud_puts(w, "ok");
  return crud_finish(w);
}

class CredentialTest : public CrudTest {
 protected:
  void SetUp() override {
    // The base set-up resets the layer, so it comes before the handler and the hooks are
    // installed.
    CrudTest::SetUp();
    g_web_seen.clear();
    g_dialog_opens = g_dialog_closes = 0;
    crud_set_web_handler(AuthWeb);
    // The hooks only count. No window is involved, and the tests answer the prompt by calling the
    // dialog's entry points themselves.
    AuthHooksGet()->open = [] { ++g_dialog_opens; };
    AuthHooksGet()->close = [] { ++g_dialog_closes; };
  }
};

TEST_F(CredentialTest, BasicCredentialIsTheEncodedPair) {
  Credential* c = credential_basic("Aladdin:open sesame");
  EXPECT_STREQ(c->scheme, "Basic");
  EXPECT_STREQ(c->value, "QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  // A credential that was never stored is freed by the test; those handed to credential_store
  // below are not.
  credential_free(c);
  c = credential_basic(nullptr);  // no text: an empty pair, not a crash
  EXPECT_STREQ(c->value, "");
  credential_free(c);
}

TEST_F(CredentialTest, FolderMatchesOnlyAtSlashBoundariesWithinOneHost) {
  Credential* a = credential_store("http://h/a/page.html", credential_basic("a:1"));
  Credential* root = credential_store("http://h", credential_basic("root:1"));
  struct Case {
    const char* url;
    // Rows compare pointers, so it matters which stored entry is found, not just an equal value. A
    // URL that nothing covers is expected to give the default credential.
    Credential* want;
  } cases[] = {
      {"http://h/a/deeper/x.html", a},
      {"http://h/a/", a},
      {"http://H/a/x", a},        // host letters fold
      {"http://h/abc/x", root},   // no match inside a component: the host's
      {"http://h/other", root},
      {"http://h:8080/a/x", credential_default(nullptr)},  // another port
      {"http://hostile/a/x", credential_default(nullptr)},
      {"https://h/a/x", credential_default(nullptr)},
      {nullptr, credential_default(nullptr)},
  };
  for (const Case& c : cases) EXPECT_EQ(credential_for_url(c.url), c.want) << (c.url ? c.url : "null");
}

TEST_F(CredentialTest, PathlessUrlDoesNotCoverEveryServer) {
  Credential* c = credential_store("http://h", credential_basic("x:y"));
  EXPECT_EQ(credential_for_url("http://h/anything"), c);
  EXPECT_EQ(credential_for_url("http://elsewhere/anything"), credential_default(nullptr));
}

TEST_F(CredentialTest, OneCredentialServesAMailboxAndEachOfItsMessages) {
  Credential* carol = credential_store("pop:carol@mail.invalid", credential_basic("carol:pw"));
  Credential* none = credential_default(nullptr);
  struct Case {
    const char* url;
    Credential* expected;
  } cases[] = {
      {"pop:carol@mail.invalid", carol},    {"pop:carol@mail.invalid/1", carol}, {"pop:carol@mail.invalid/27", carol},
      {"pop:dave@mail.invalid/1", none},    {"pop:carol@other.invalid/1", none}, {"pop:carol@mail.invalid.evil/1", none},
  };
  for (const Case& c : cases) EXPECT_EQ(credential_for_url(c.url), c.expected) << c.url;
  // Stored from a message's URL (the prompt's label), it serves the listing too.
  Credential* dave = credential_store("pop:dave@mail.invalid/3", credential_basic("dave:pw"));
  EXPECT_EQ(credential_for_url("pop:dave@mail.invalid"), dave);
  // The user name is part of what is matched, so storing Dave's entry for the same server leaves
  // Carol's in place.
  EXPECT_EQ(credential_for_url("pop:carol@mail.invalid/2"), carol);
}

// The label has neither scheme nor path, so it has to be kept and found as it stands, and must not
// cover ordinary URLs.
TEST_F(CredentialTest, ProxyLabelIsFoundUnderItself) {
  Credential* c = credential_store("your HTTP proxy", credential_basic("p:q"));
  EXPECT_EQ(credential_for_url("your HTTP proxy"), c);
  EXPECT_EQ(credential_for_url("http://h/"), credential_default(nullptr));
}

TEST_F(CredentialTest, VersionsAreRememberedPerUrl) {
  version_set("/a/b.html", "0000ABCD");
  version_set("/a/c.html", "00000001");
  EXPECT_STREQ(version_get("/a/b.html"), "0000ABCD");
  // Setting null removes the entry, after which the lookup answers as for a URL that never had a
  // version.
  version_set("/a/b.html", nullptr);
  EXPECT_EQ(version_get("/a/b.html"), nullptr);
  version_forget_prefix("/a/");
  EXPECT_EQ(version_get("/a/c.html"), nullptr);
  EXPECT_EQ(version_get("/nowhere"), nullptr);
}

TEST_F(CredentialTest, TwoPagesOfOneFolderAskOnceAndBothRetry) {
  Outcome o1, o2;
  Submit(crud_get("http://h/secret/one.html", nullptr), &o1);
  Submit(crud_get("http://h/secret/two.html", nullptr), &o2);
  // A request that waits for a password keeps the layer busy, so the ticks are capped at five
  // instead of running on to the default limit.
  TickUntilIdle(5);
  EXPECT_EQ(g_dialog_opens, 1);
  EXPECT_TRUE(AuthPending());
  EXPECT_EQ(o1.completed + o2.completed, 0);
  CrudRequest* parked = crud_pending_queue();
  // The queue's head is an entry too; getting it back would mean that nothing is waiting.
  ASSERT_NE(parked->type, kCrudQueueHead);
  // rfind with position 0 tests for a prefix. The page name is left open because either request
  // may be the one shown.
  EXPECT_EQ(std::string(parked->status).rfind("authenticating http://h/secret/", 0), 0u);

  AuthDialogText t;
  ASSERT_TRUE(AuthDialogFill(&t));
  EXPECT_STREQ(t.ok_caption, "OK");
  EXPECT_EQ(std::string(t.title).rfind("Security for http://h/secret/", 0), 0u);
  // The result 1 goes with the dialog being closed; a 0, as in the cancel test, means that another
  // prompt took its place.
  EXPECT_EQ(AuthDialogOk("u", "p"), 1);
  EXPECT_EQ(g_dialog_closes, 1);
  TickUntilIdle();
  EXPECT_EQ(o1.status, 200);
  EXPECT_EQ(o2.status, 200);
  EXPECT_FALSE(AuthPending());
}

TEST_F(CredentialTest, WrongPasswordPromptsAgainWithRetry) {
  Outcome o;
  Submit(crud_get("http://h/secret/p.html", nullptr), &o);
  TickUntilIdle(5);
  AuthDialogText t;
  AuthDialogFill(&t);
  AuthDialogOk("u", "wrong");
  // These ticks send the request again with the wrong pair, and the second 401 brings the prompt
  // back.
  TickUntilIdle(5);
  ASSERT_TRUE(AuthPending());
  AuthDialogFill(&t);
  EXPECT_STREQ(t.ok_caption, "Retry");
  EXPECT_STREQ(t.message, "Authentication failed.  Retry?");
  EXPECT_STREQ(t.name, "u");
  EXPECT_STREQ(t.password, "wrong");  // same host: offered again
  AuthDialogOk("u", "p");
  TickUntilIdle();
  EXPECT_EQ(o.status, 200);
}

TEST_F(CredentialTest, PasswordIsNotOfferedToAnotherHost) {
  Outcome o1, o2;
  Submit(crud_get("http://h/secret/p.html", nullptr), &o1);
  TickUntilIdle(5);
  AuthDialogText t;
  AuthDialogFill(&t);
  AuthDialogOk("u", "p");
  TickUntilIdle();
  Submit(crud_get("http://other/secret/p.html", nullptr), &o2);
  TickUntilIdle(5);
  ASSERT_TRUE(AuthPending());
  AuthDialogFill(&t);
  EXPECT_STREQ(t.name, "u");
  // The name is carried over to the other host, but the password typed for the first one is not.
  EXPECT_STREQ(t.password, "");
  AuthDialogCancel();
}

// Cancel answers the shown request with the server's refusal (its own
// page, as other browsers show it), then shows the next prompt; no request
// is sent again.
TEST_F(CredentialTest, CancelAnswersTheShownRequestWithItsRefusalThenShowsTheNext) {
  Outcome o1, o2;
  Submit(crud_get("http://h/secret/a.html", nullptr), &o1);
  Submit(crud_get("http://x/secret/b.html", nullptr), &o2);
  TickUntilIdle(5);
  AuthDialogText t;
  AuthDialogFill(&t);
  // The title is copied because the same struct is filled again for the next prompt.
  std::string first = t.title;
  EXPECT_EQ(AuthDialogCancel(), 0);  // the next entry is shown
  AuthDialogFill(&t);
  EXPECT_NE(std::string(t.title), first);
  EXPECT_EQ(AuthDialogCancel(), 1);
  // The count is taken before the ticks that deliver the answers. If it stays the same, the 401
  // pages are the refusals already received, not the result of new requests.
  const size_t sent = g_web_seen.size();
  TickUntilIdle();
  EXPECT_EQ(g_web_seen.size(), sent);
  for (const Outcome* o : {&o1, &o2}) {
    EXPECT_EQ(o->completed, 1);
    EXPECT_EQ(o->status, 401);
    // A cancelled prompt still ends in the completion callback, so the cleanup callback must not
    // have run.
    EXPECT_EQ(o->cleaned, 0);
  }
  EXPECT_FALSE(AuthPending());
  EXPECT_FALSE(crud_busy());
}

TEST_F(CredentialTest, LongLabelIsShortenedAndManifestShowsItsFolder) {
  Outcome o;
  std::string url = "http://h/secret/" + std::string(60, 'x') + "/document.wdd";
  Submit(crud_get(url.c_str(), nullptr), &o);
  TickUntilIdle(5);
  AuthDialogText t;
  AuthDialogFill(&t);
  std::string tail = str_tail(url.c_str(), 42);
  // The label names the folder, so the 12 characters of the file name come off the tail and the
  // title ends in "/".
  tail.resize(tail.size() - strlen("document.wdd"));
  EXPECT_EQ(std::string(t.title), "Security for ..." + tail);
  AuthDialogCancel();
}

TEST_F(CredentialTest, ProxyAnswerStoresUnderTheProxyLabel) {
  crud_set_web_handler([](CrudRequest* r) -> int32_t {
    // The second condition matters before anything is stored: the lookup then gives the default
    // credential, and a request carrying that one would be let through without a prompt.
    if (r->credential == credential_for_url("your HTTP proxy") && r->credential != credential_default(nullptr))
      return crud_status_page(200, "fine");
    return crud_status_page(407, "Proxy Authentication Required");
  });
  Outcome o;
  Submit(crud_get("http://anywhere/x", nullptr), &o);
  TickUntilIdle(5);
  AuthDialogText t;
  AuthDialogFill(&t);
  EXPECT_STREQ(t.title, "Security for your HTTP proxy");
  AuthDialogOk("proxyuser", "pw");
  // No tick lies between the answer and this lookup, so AuthDialogOk itself has to store the
  // credential.
  EXPECT_NE(credential_for_url("your HTTP proxy"), credential_default(nullptr));
  EXPECT_EQ(credential_for_url("your HTTP proxy")->value, std::string("cHAieFh4p6PyUoZ4"));
}

int LogHook(const char* text);
std::string g_logged;
// Log and report hooks both append here, so one search covers the two outputs.
int LogHook(const char* text) {
  g_logged += text;
  return 0;
}

TEST_F(CredentialTest, NoCredentialReachesTheLog) {
  crud_set_log_hook(LogHook);
  crud_set_report_hook(LogHook);
  g_logged.clear();
  Outcome o;
  Submit(crud_get("http://h/secret/p.html", nullptr), &o);
  TickUntilIdle(5);
  AuthDialogText t;
  AuthDialogFill(&t);
  AuthDialogOk("u", "p");
  TickUntilIdle();
  // Both forms are searched for, as the encoded value gives the password away just as the plain
  // pair does.
  EXPECT_EQ(g_logged.find(std::string("dTpw")), std::string::npos);
  EXPECT_EQ(g_logged.find("u:p"), std::string::npos);
}

}  // namespace
