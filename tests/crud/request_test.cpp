// Requests, queues, the scheduler and the request task, over a fake web
// handler whose protocol tasks answer after a set number of passes.
#include <cstring>
#include <map>
#include <string>

#include "base/mem.h"
#include "crud/crud_util.h"
#include "crud_test_util.h"

namespace {

// What the fake server answers for a URL.
struct FakeAnswer {
  // The defaults describe an ordinary page finished in one pass, so a test sets only what differs.
  int status = 200;
  std::string type = "text/html";
  std::string body;
  std::string location;  // 301/302
  int passes = 1;        // passes before the answer is finished
  bool announce = true;  // announce the length (Content-Length)
  bool no_doc = false;   // finish with 0 (a "Not Modified")
};
// An unlisted URL is answered with a body made from its own name. Touching an entry with []
// creates it, and its body is then empty unless the test sets one.
std::map<std::string, FakeAnswer> g_answers;
std::vector<std::string> g_started;           // URLs as the fake server saw them
std::vector<std::string> g_credentials_seen;  // credential values sent

// Plays the server's side of one request. The task owns writer_ from Open until crud_finish or
// crud_discard takes it, and the pointer is cleared after either so that the destructor does not
// discard it a second time.
class FakeProtocolTask : public Task {
 public:
  FakeProtocolTask(CrudRequest* r, FakeAnswer a) : Task(nullptr), answer_(std::move(a)), request_(r) {}
  int Step() override {
    // The count goes up before the comparison, so one pass finishes at the first step. With 4
    // passes, steps one to three each write a "p" and report progress, and the fourth writes the
    // body and finishes.
    if (++passes_ < answer_.passes) {
      if (!writer_) Open();
      crud_putc(writer_, 'p');
      // Publishing gives readers a key to the unfinished document; the progress test expects that
      // key to be nonzero.
      return Progress(crud_publish(writer_));
    }
    if (answer_.no_doc) {
      // Earlier passes may have opened a writer, which has no document to end in when the answer
      // is 0.
      if (writer_) crud_discard(writer_);
      writer_ = nullptr;
      return Finish(0);
    }
    // A single-pass answer arrives here without having opened its writer.
    if (!writer_) Open();
    crud_puts(writer_, answer_.body.c_str());
    int32_t key = crud_finish(writer_);
    writer_ = nullptr;
    return Finish(key);
  }
  ~FakeProtocolTask() override {
    // A task destroyed before its last pass still holds an open writer.
    if (writer_) crud_discard(writer_);
  }

 private:
  void Open() {
    CrudDocInfo info{};
    info.status = answer_.status;
    // A redirect's target travels in the MIME type field, so an answer with a location carries no
    // type of its own.
    info.mime_type = answer_.location.empty() ? answer_.type.c_str() : answer_.location.c_str();
    info.length = 0;
    info.date = crud_now();
    info.expires = crud_now() + 100;
    writer_ = static_cast<DocWriter*>(myalloc(sizeof(DocWriter)));
    crud_writer_open_info(writer_, &info, 2);
    // The "p" bytes of the earlier passes count too: 3 passes with the body "x" announce 1 + 2 = 3
    // bytes. Announcing the body alone would make a complete answer disagree with its length.
    int32_t announced = static_cast<int32_t>(answer_.body.size()) + (answer_.passes > 1 ? answer_.passes - 1 : 0);
    // Without announce the field keeps whatever the test put there, which the short-answer case
    // relies on.
    if (answer_.announce) request_->content_length = announced;
  }
  FakeAnswer answer_;
  CrudRequest* request_;
  DocWriter* writer_ = nullptr;
  int passes_ = 0;
};

int32_t FakeWeb(CrudRequest* r) {
  const char* url = crud_request_target(r);
  // Each hop of a redirect comes through here, so the size of this list counts the requests that
  // reached the server.
  g_started.push_back(url);
  // Either the credential or its value may be null. An empty string is recorded then, which keeps
  // this list in step with g_started, index by index.
  g_credentials_seen.push_back(r->credential && r->credential->value ? r->credential->value : "");
  // Looking up with find leaves the map alone; [] would add the URL with an empty body and lose
  // the default page.
  auto it = g_answers.find(url);
  FakeAnswer a;
  if (it != g_answers.end()) a = it->second;
  else a.body = std::string("page ") + url;
  // The task gets its own copy of the answer, so a later change to g_answers does not reach a
  // request already started.
  r->task = new FakeProtocolTask(r, a);
  return 0;
}

class RequestTest : public CrudTest {
 protected:
  void SetUp() override {
    CrudTest::SetUp();
    // These globals outlive a test, and several tests compare g_started as a whole.
    g_answers.clear();
    g_started.clear();
    g_credentials_seen.clear();
    crud_set_web_handler(FakeWeb);
  }
};

TEST_F(RequestTest, SevenGetsRunSixAtATime) {
  Outcome o[7];
  for (int i = 0; i < 7; ++i) {
    std::string u = "http://h/p" + std::to_string(i);
    // Three passes keep the first six busy beyond the step that starts them, so the seventh has to
    // wait for a slot.
    g_answers[u].passes = 3;
    g_answers[u].body = "x";
    Submit(crud_get(u.c_str(), nullptr), &o[i]);
  }
  IdleStep();  // the scheduler's first step starts six
  EXPECT_EQ(g_started.size(), 6u);
  EXPECT_EQ(crud_running_count(), 6);
  int ticks = 0;
  // The bound of ten steps ends the loop if the seventh request never starts; the check after it
  // then fails instead of the test hanging.
  while (g_started.size() < 7 && ticks++ < 10) {
    IdleStep();
    if (g_started.size() == 7) {
      int done = 0;
      for (auto& x : o) done += x.completed;
      EXPECT_GE(done, 1);  // the seventh starts only once one completed
    }
  }
  EXPECT_EQ(g_started.size(), 7u);
  TickUntilIdle();
  for (auto& x : o) {
    EXPECT_EQ(x.completed, 1);
    EXPECT_EQ(x.cleaned, 0);
  }
}

TEST_F(RequestTest, PrefetchWaitsForRoomAndInsertsInOrder) {
  // With a single slot, held by the busy request for three passes, no prefetch can start in the
  // first step.
  crud_set_max_active(1);
  Outcome busy;
  g_answers["http://h/busy"].passes = 3;
  Submit(crud_get("http://h/busy", nullptr), &busy);
  crud_prefetch("http://h/old");
  // A null URL moves the insertion point back to the front. A and B then go in ahead of the older
  // entry while keeping their own order, which gives A, B, old.
  crud_prefetch(nullptr);
  crud_prefetch("http://h/A");
  crud_prefetch("http://h/B");
  IdleStep();
  EXPECT_EQ(g_started, (std::vector<std::string>{"http://h/busy"}));
  TickUntilIdle();
  // An empty queue answers with its head entry, so this steps until no prefetch is left to start,
  // ten times at most.
  for (int i = 0; i < 10 && crud_prefetch_queue()->type != kCrudQueueHead; ++i) IdleStep();
  EXPECT_EQ(g_started, (std::vector<std::string>{"http://h/busy", "http://h/A", "http://h/B", "http://h/old"}));
  // complete answers of prefetches fill the cache
  EXPECT_NE(crud_cached_key("http://h/A", nullptr, 0), 0);
}

TEST_F(RequestTest, ProgressIsReportedWhileTheTaskReportsIt) {
  g_answers["http://h/slow"].passes = 4;
  Outcome o;
  CrudRequest* r = crud_get("http://h/slow", nullptr);
  Submit(r, &o);
  static int progress_calls;
  // A static is initialised once per process, so the count is reset by hand. The lambda can use it
  // without a capture.
  progress_calls = 0;
  r->on_progress = [](void*, int32_t key) {
    EXPECT_NE(key, 0);
    ++progress_calls;
  };
  TickUntilIdle();
  // Of the 4 passes three publish and report; the last one finishes and counts as completion, not
  // progress.
  EXPECT_EQ(progress_calls, 3);
  EXPECT_EQ(o.completed, 1);
}

// The fragment of a redirect's target moves into the request's own field, and a query before it
// stays in the URL. Where the "?" comes after the "#", the target is kept whole and there is no
// fragment.
TEST_F(RequestTest, RedirectFragmentAndQueryTable) {
  struct Case {
    const char* location;
    const char* url;
    const char* fragment;
  } cases[] = {
      {"http://h/t#frag", "http://h/t", "frag"},
      {"http://h/t?q=1#frag", "http://h/t?q=1", "frag"},
      {"http://h/t#frag?x", "http://h/t#frag?x", nullptr},
      {"/rel/t", "http://h/rel/t", nullptr},  // resolved against the request URL
  };
  for (const Case& c : cases) {
    CrudTestReset();
    crud_set_web_handler(FakeWeb);
    g_answers.clear();
    g_answers["http://h/start"].status = 302;
    g_answers["http://h/start"].location = c.location;
    static std::string seen_url, seen_frag;
    seen_url.clear();
    // The marker keeps a missing fragment distinct from an empty one.
    seen_frag = "<null>";
    // The completion callback receives just its user pointer and a key, so this struct hands it
    // the request. URL and fragment are copied out during the callback, not read from the request
    // afterwards.
    struct Keep {
      CrudRequest* r;
    } keep;
    CrudRequest* r = crud_get("http://h/start", nullptr);
    keep.r = r;
    crud_submit(
        r,
        [](void* u, int32_t) {
          CrudRequest* req = static_cast<Keep*>(u)->r;
          seen_url = req->url;
          seen_frag = req->fragment ? req->fragment : "<null>";
        },
        nullptr, &keep, nullptr);
    TickUntilIdle();
    EXPECT_EQ(seen_url, c.url) << c.location;
    EXPECT_EQ(seen_frag, c.fragment ? c.fragment : "<null>") << c.location;
  }
}

TEST_F(RequestTest, RedirectDropsTheForm) {
  g_answers["http://h/form"].status = 302;
  g_answers["http://h/form"].location = "http://h/next";
  CrudRequest* r = crud_get("http://h/form", reinterpret_cast<NameValueList*>(0));
  Outcome o;
  Submit(r, &o);
  TickUntilIdle();
  EXPECT_EQ(g_started, (std::vector<std::string>{"http://h/form", "http://h/next"}));
  EXPECT_EQ(o.status, 200);
}

// For a delete the 302 itself is the final answer: no second request goes out, and no refusal page
// takes its place.
TEST_F(RequestTest, RedirectToADeleteIsNotFollowed) {
  g_answers["http://h/d"].status = 302;
  g_answers["http://h/d"].location = "http://h/else";
  Outcome o;
  Submit(crud_delete("http://h/d"), &o);
  TickUntilIdle();
  EXPECT_EQ(o.status, 302);
  EXPECT_EQ(g_started.size(), 1u);
}

// A target is judged by its scheme, whatever its case: http and ftp are followed, while file,
// mailto, pop and internal are refused with a 403 page. A bare path is resolved against the server
// that sent it.
TEST_F(RequestTest, NetworkRedirectsFollowOnlyWebTargets) {
  TempDir dir;
  WriteFile(dir / "secret", "local secret");
  struct Case {
    std::string location;
    bool followed;
  } cases[] = {
      {dir / "secret", true},  // a server path on the same server, never a local file
      {"file://" + (dir / "secret"), false},
      {"mailto:someone@example.com", false},
      {"pop:user@host", false},
      {"internal://resource/200+notfound.htm", false},
      {"ftp://h/file", true},
      {"HTTP://other/page", true},
  };
  for (const Case& c : cases) {
    CrudTestReset();
    crud_set_web_handler(FakeWeb);
    g_started.clear();
    g_answers.clear();
    g_answers["http://h/r"].status = 302;
    g_answers["http://h/r"].location = c.location;
    Outcome o;
    Submit(crud_get("http://h/r", nullptr), &o);
    TickUntilIdle();
    EXPECT_EQ(o.completed, 1) << c.location;
    // Checked for refused and followed rows alike. The first row names a file that does exist on
    // disk, so reading it locally instead of asking the server would show up here.
    EXPECT_EQ(o.text.find("local secret"), std::string::npos) << c.location;
    if (c.followed) {
      EXPECT_EQ(o.status, 200) << c.location;
      EXPECT_EQ(g_started.size(), 2u) << c.location;
    } else {
      EXPECT_EQ(o.status, 403) << c.location;
      EXPECT_NE(o.text.find("Redirect Refused"), std::string::npos) << c.location;
      EXPECT_EQ(g_started.size(), 1u) << c.location;
    }
  }
}

// The two URLs point at each other. The first request and ten hops make 11 starts; the eleventh
// answer is again a 302, and the hop it asks for is refused with a 403.
TEST_F(RequestTest, RedirectLoopStopsAfterTenHops) {
  g_answers["http://h/a"].status = 302;
  g_answers["http://h/a"].location = "http://h/b";
  g_answers["http://h/b"].status = 302;
  g_answers["http://h/b"].location = "http://h/a";
  Outcome o;
  Submit(crud_get("http://h/a", nullptr), &o);
  TickUntilIdle(200);
  EXPECT_EQ(o.completed, 1);
  EXPECT_EQ(o.status, 403);
  EXPECT_EQ(g_started.size(), 11u);  // the first request and ten redirects
}

// A put carries the document being saved, so following it to another host would send the page
// there. It ends with 403 after a single start.
TEST_F(RequestTest, PutIsNotRedirectedToAnotherHost) {
  DocWriter* w = crud_new_doc(200, "text/html");
  crud_puts(w, "<p>page</p>");
  int32_t body = crud_finish(w);
  g_answers["http://h/save"].status = 302;
  g_answers["http://h/save"].location = "http://evil/save";
  Outcome o;
  Submit(crud_put("http://h/save", nullptr, nullptr, body), &o);
  TickUntilIdle();
  EXPECT_EQ(o.status, 403);
  EXPECT_EQ(g_started, (std::vector<std::string>{"http://h/save"}));
  // the same host is followed
  CrudTestReset();
  crud_set_web_handler(FakeWeb);
  g_started.clear();
  // The entry keeps the 302 status set above; only its target changes, now to the host of the
  // request.
  g_answers["http://h/save"].location = "http://h/moved";
  Outcome o2;
  Submit(crud_put("http://h/save", nullptr, nullptr, 0), &o2);
  TickUntilIdle();
  EXPECT_EQ(g_started, (std::vector<std::string>{"http://h/save", "http://h/moved"}));
}

TEST_F(RequestTest, RedirectLooksCredentialsUpAgain) {
  credential_store("http://h/private/page", credential_basic("u:p"));
  g_answers["http://h/private/page"].status = 302;
  g_answers["http://h/private/page"].location = "http://other/page";
  Outcome o;
  Submit(crud_get("http://h/private/page", nullptr), &o);
  TickUntilIdle();
  // An assertion that ends the test is needed here, because the next lines index both entries.
  ASSERT_EQ(g_credentials_seen.size(), 2u);
  EXPECT_EQ(g_credentials_seen[0], std::string("dTpw"));
  EXPECT_EQ(g_credentials_seen[1], "");  // never carried to the other host
}

// An answer is cached when its body agrees with the announced length. Without an announcement the
// three bytes of "abc" cannot be checked and are not cached, while an empty body is.
TEST_F(RequestTest, CacheOnlyCompleteAnswers) {
  struct Case {
    const char* url;
    bool announce;
    std::string body;
    bool cached;
  } cases[] = {
      {"http://h/full", true, "abc", true},
      {"http://h/nolen", false, "abc", false},
      {"http://h/empty", false, "", true},
  };
  for (const Case& c : cases) {
    g_answers[c.url].announce = c.announce;
    g_answers[c.url].body = c.body;
    Outcome o;
    Submit(crud_get(c.url, nullptr), &o);
    TickUntilIdle();
    EXPECT_EQ(crud_cached_key(c.url, nullptr, 0) != 0, c.cached) << c.url;
  }
  // a short answer: announced 10, got 3
  CrudRequest* r = crud_get("http://h/short", nullptr);
  Outcome o;
  Submit(r, &o);
  // Set by hand and left alone by the fake server, whose announce is off below. The body falls
  // short of 10, so the complete-looking answer must stay out of the cache.
  r->content_length = 10;
  g_answers["http://h/short"].announce = false;
  TickUntilIdle();
  EXPECT_EQ(o.completed, 1);
  EXPECT_EQ(crud_cached_key("http://h/short", nullptr, 0), 0);
}

// The invariant: exactly one of completion or cleanup for every request.
TEST_F(RequestTest, ExactlyOneOfCompletionOrCleanupOnEveryPath) {
  struct Case {
    const char* name;
    // A request is in the pending queue from the moment it is made, so each row makes its own only
    // when its turn comes.
    std::function<CrudRequest*()> make;
    std::function<void(CrudRequest*)> after_submit;
    int completed, cleaned;
  };
  // Finishing with key 0 leaves nothing to hand over, so this path ends in cleanup rather than
  // completion.
  g_answers["http://h/notmod"].no_doc = true;
  g_answers["http://h/slow"].passes = 5;
  g_answers["http://h/redir"].status = 302;
  g_answers["http://h/redir"].location = "http://h/target";
  g_answers["http://h/auth"].status = 401;
  std::vector<Case> cases = {
      {"success", [] { return crud_get("http://h/ok", nullptr); }, nullptr, 1, 0},
      {"local", [] { return crud_get("internal://resource/", nullptr); }, nullptr, 1, 0},
      {"no document", [] { return crud_get("http://h/notmod", nullptr); }, nullptr, 0, 1},
      {"abort before start", [] { return crud_get("http://h/ok", nullptr); }, [](CrudRequest* r) { crud_abort(r); }, 0, 1},
      {"redirect", [] { return crud_get("http://h/redir", nullptr); }, nullptr, 1, 0},
      {"401 without prompt", [] { return crud_get("http://h/auth", nullptr); }, nullptr, 1, 0},
  };
  for (Case& c : cases) {
    Outcome o;
    CrudRequest* r = c.make();
    Submit(r, &o);
    if (c.after_submit) c.after_submit(r);
    TickUntilIdle();
    EXPECT_EQ(o.completed, c.completed) << c.name;
    EXPECT_EQ(o.cleaned, c.cleaned) << c.name;
  }
  // aborted while running: it ends at its next step with what it has
  Outcome running;
  CrudRequest* r = crud_get("http://h/slow", nullptr);
  Submit(r, &running);
  // Two steps are too few for an answer of five passes, so the abort meets a request that is still
  // running.
  IdleStep();
  IdleStep();
  crud_abort(r);
  TickUntilIdle();
  // Either ending is accepted for the aborted request; a sum of 1 rules out both callbacks firing
  // as well as neither.
  EXPECT_EQ(running.completed + running.cleaned, 1);
  EXPECT_FALSE(crud_busy());
}

// The target is a real local file, and no step runs between submitting and aborting. The file
// surviving the ticks shows that the delete was not carried out.
TEST_F(RequestTest, AbortBeforeStartCarriesNothingOut) {
  TempDir dir;
  WriteFile(dir / "keep.html", "keep");
  Outcome o;
  CrudRequest* r = crud_delete((dir / "keep.html").c_str());
  Submit(r, &o);
  EXPECT_EQ(crud_abort(r), 1);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(std::string(r->status).rfind("aborted ", 0), 0u);
  TickUntilIdle();
  EXPECT_TRUE(PathExists(dir / "keep.html"));
  EXPECT_EQ(o.completed, 0);
  EXPECT_EQ(o.cleaned, 1);
  EXPECT_EQ(crud_abort(nullptr), 0);
}

TEST_F(RequestTest, QueuesAndTheirQueries) {
  CrudRequest* a = crud_get("http://h/a", nullptr);
  // A request is queued as soon as it is made and already counts as busy. Submitting moves it from
  // queue 2 to queue 1 before any step runs.
  EXPECT_EQ(crud_queue_of(a), 2);  // made: pending
  EXPECT_TRUE(crud_busy());
  Outcome o;
  Submit(a, &o);
  EXPECT_EQ(crud_queue_of(a), 1);
  EXPECT_EQ(crud_active_queue(), a);
  // The head entry comes back when a queue is empty, so callers test its type rather than for
  // null.
  EXPECT_EQ(crud_pending_queue()->type, kCrudQueueHead);
  TickUntilIdle();
  EXPECT_FALSE(crud_busy());
  // Gives the last 3 characters, or the whole string when it is shorter than that.
  EXPECT_STREQ(str_tail("abcdef", 3), "def");
  EXPECT_STREQ(str_tail("ab", 3), "ab");
}

TEST_F(RequestTest, CompletionMaySubmitNewRequests) {
  static Outcome second;
  // Static so that the callback can reach it without a capture, and assigned afresh because it
  // would keep its counts if the test ran again.
  second = Outcome{};
  CrudRequest* r = crud_get("http://h/first", nullptr);
  crud_submit(r, [](void*, int32_t) { Submit(crud_get("http://h/second", nullptr), &second); }, nullptr, nullptr,
              nullptr);
  // One call covers both requests: the second is submitted from the first one's completion, before
  // the queues can be found idle.
  TickUntilIdle();
  EXPECT_EQ(second.completed, 1);
}

}  // namespace
