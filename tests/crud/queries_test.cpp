// Queries and waits over outstanding requests, with a classifier standing
// in for the editor's job records.
#include <map>
#include <string>

#include "crud/queries.h"
#include "crud_test_util.h"

namespace {

struct FakeJob {
  CrudJobKind kind;
  void* window;
  const char* url;
  // The tests fill this struct by position, so the field order matters: the fourth value is a
  // copy's destination and the fifth marks a new window. The defaults let an ordinary job give
  // just the first three.
  const char* copy_dest = nullptr;
  bool new_window = false;
  bool style = false;
  int fetch_kind = 0;
  bool completed = false;
};

bool Classify(const CrudRequest* r, CrudJobInfo* out) {
  auto* job = static_cast<FakeJob*>(r->user);
  // A request submitted with a null job, as in the owner test, has nothing to describe; out is
  // then left untouched.
  if (!job) return false;
  out->kind = job->kind;
  out->job = job;
  out->window = job->window;
  out->url = job->url;
  out->copy_dest = job->copy_dest;
  out->new_window = job->new_window;
  out->style = job->style;
  out->fetch_kind = job->fetch_kind;
  out->completed = job->completed;
  return true;
}

std::map<void*, std::string> g_status_line;

int32_t SlowWeb(CrudRequest* r);

class Forever : public Task {
 public:
  Forever() : Task(nullptr) {}
  // Waits again at each step and never calls Finish, which keeps its request outstanding.
  int Step() override { return Wait(0); }
};
int32_t SlowWeb(CrudRequest* r) {
  r->task = new Forever();
  return 0;
}

class QueriesTest : public CrudTest {
 protected:
  // The hooks and the handler go in after the base class has set up, so its work cannot replace
  // them. The status map is global and would otherwise still hold the previous test's text.
  void SetUp() override {
    CrudTest::SetUp();
    g_status_line.clear();
    CrudQueryHooksGet()->classify = Classify;
    CrudQueryHooksGet()->set_status = [](void* w, const char* text) { g_status_line[w] = text; };
    crud_set_web_handler(SlowWeb);
  }
  // The request keeps a pointer to the job, so the job must live as long as queries can reach the
  // request. Completion does nothing here, because these tests look at flags and query results.
  CrudRequest* Start(const char* url, FakeJob* job, void* owner = nullptr, int type = kCrudGet) {
    CrudRequest* r = crud_new_request(type, nullptr, url, nullptr, 0, nullptr, nullptr);
    crud_submit(r, [](void*, int32_t) {}, nullptr, job, owner);
    return r;
  }
  // Their addresses serve as window handles; the values 1 and 2 are not read.
  int win1 = 1, win2 = 2;
};

TEST_F(QueriesTest, StopAbortsTheWindowsFetchesAndShowsTheStatus) {
  FakeJob page{CrudJobKind::PageFetch, &win1, "http://h/page.html"};
  FakeJob image{CrudJobKind::PageFetch, &win1, "http://h/pic.gif"};
  FakeJob other{CrudJobKind::PageFetch, &win2, "http://h/other.html"};
  CrudRequest* a = Start("http://h/page.html", &page);
  CrudRequest* b = Start("http://h/pic.gif", &image);
  CrudRequest* c = Start("http://h/other.html", &other);
  IdleStep();
  // Two requests are stopped but the result is 1, so it tells whether something was stopped, not
  // how many. The repeat finds both already done and gives 0.
  EXPECT_EQ(AbortWindowRequests(&win1, 0, nullptr), 1);
  EXPECT_EQ(AbortWindowRequests(&win1, 1, nullptr), 0);
  EXPECT_TRUE(a->flags & kReqDone);
  EXPECT_TRUE(b->flags & kReqDone);
  EXPECT_FALSE(c->flags & kReqDone);
  // The map keeps the last text set for a window, here that of the request submitted second.
  EXPECT_EQ(g_status_line[&win1], "aborted http://h/pic.gif");
  IdleStep();
  EXPECT_EQ(AbortWindowRequests(&win1, 0, nullptr), 0);
}

// The calls run from the most sparing mode to the least, because an aborted request stays done.
// Mode 3 spares the copy, the new window and the link save; mode 2 gives up the new window; mode 1
// stops the other two as well.
TEST_F(QueriesTest, ModesSpareCopiesNewWindowsAndTheLinkService) {
  FakeJob copy{CrudJobKind::PageFetch, &win1, "http://h/c", "/tmp/dest"};
  FakeJob newwin{CrudJobKind::PageFetch, &win1, "http://h/n", nullptr, true};
  FakeJob link{CrudJobKind::PageSave, &win1, "http://h/Ry/WendLink/x"};
  FakeJob style{CrudJobKind::PageFetch, &win2, "http://h/s.stl", nullptr, false, true};
  CrudRequest* rc = Start("http://h/c", &copy);
  CrudRequest* rn = Start("http://h/n", &newwin);
  CrudRequest* rl = Start("http://h/Ry/WendLink/x", &link, nullptr, kCrudPut);
  CrudRequest* rs = Start("http://h/s.stl", &style);
  AbortWindowRequests(&win1, 3, nullptr);
  EXPECT_FALSE(rc->flags & kReqDone);
  EXPECT_FALSE(rn->flags & kReqDone);
  EXPECT_FALSE(rl->flags & kReqDone);
  EXPECT_TRUE(rs->flags & kReqDone);  // a style sheet belongs to every window
  AbortWindowRequests(&win1, 2, nullptr);
  EXPECT_FALSE(rc->flags & kReqDone);
  EXPECT_TRUE(rn->flags & kReqDone);
  EXPECT_FALSE(rl->flags & kReqDone);
  AbortWindowRequests(&win1, 1, nullptr);
  EXPECT_TRUE(rc->flags & kReqDone);
  EXPECT_TRUE(rl->flags & kReqDone);
}

TEST_F(QueriesTest, StatusTextForOneOrSeveralRequests) {
  FakeJob fetch{CrudJobKind::PageFetch, &win1, "http://h/page.html"};
  FakeJob save{CrudJobKind::PageSave, &win1, "http://h/saved.html"};
  CrudRequest* r = Start("http://h/page.html", &fetch);
  // No step has run, so the status is written by hand. A single request shows its status, a space
  // and its URL; two show only their number.
  snprintf(r->status, sizeof r->status, "connecting...");
  EXPECT_STREQ(WindowRequestStatus(&win1), "connecting... http://h/page.html");
  Start("http://h/saved.html", &save, nullptr, kCrudPut);
  EXPECT_STREQ(WindowRequestStatus(&win1), "2 requests outstanding");
  // A window without requests gives null, not an empty string.
  EXPECT_EQ(WindowRequestStatus(&win2), nullptr);
}

TEST_F(QueriesTest, UrlQueries) {
  FakeJob fetch{CrudJobKind::PageFetch, &win1, "http://h/page.html"};
  FakeJob copy{CrudJobKind::PageFetch, &win1, "http://h/src.html", "http://h/dest/"};
  FakeJob del{CrudJobKind::Delete, &win1, "http://h/gone/x.html"};
  CrudRequest* f = Start("http://h/page.html", &fetch);
  Start("http://h/src.html", &copy);
  Start("http://h/gone/x.html", &del, nullptr, kCrudDelete);
  // The fragment is dropped before the URLs are compared.
  EXPECT_EQ(FindPageFetch("http://h/page.html#part"), f);
  EXPECT_EQ(FindPageFetch("http://h/other.html"), nullptr);
  // The copy's destination counts as being written, and its trailing slash makes no difference.
  // The page being fetched is only read, hence the 0 below.
  EXPECT_EQ(IsURLBeingWritten("http://h/dest"), 1);
  EXPECT_EQ(IsURLBeingWritten("http://h/page.html"), 0);
  EXPECT_EQ(IsURLPrefixBusy("HTTP://h/gone/"), 1);
  EXPECT_EQ(IsURLPrefixBusy("http://elsewhere/"), 0);
  // A fetch, a copy and a delete are outstanding, and none of them is a PageSave job.
  EXPECT_EQ(CountPendingSaves(), 0);
}

// With no job attached, only the owner pointer ties this request to the window. Its completion
// runs inside a scheduler pass, where a wait would have to run the tasks recursively.
TEST_F(QueriesTest, OwnerMatchingAndWaitRefusedInsideAPass) {
  CrudRequest* r = crud_get("internal://resource/x", nullptr);
  static int win;
  crud_submit(
      r, [](void*, int32_t) { WaitForWindowRequests(&win); }, nullptr, nullptr, &win);
  EXPECT_EQ(FindWindowRequest(&win), r);
  // The answer is queued before ticking, since the message box opens during the pass.
  xvt_test_push_answer(1);
  TickUntilIdle();
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("Recursive call to RunTasks"), std::string::npos);
  EXPECT_EQ(FindWindowRequest(&win), nullptr);
}

TEST_F(QueriesTest, MiniWebCommandFetchIsFoundAndStopped) {
  static int mw, mw_window, page_view;
  CrudQueryHooksGet()->miniweb_window = [](void* m) -> void* { return m == &mw ? &mw_window : nullptr; };
  CrudQueryHooksGet()->window_in_miniweb = [](void* w, void* m) { return m == &mw && w == &page_view; };
  FakeJob spell{CrudJobKind::PageFetch, &page_view, "http://h/p.html"};
  // This sets the fetch apart from the plain one, whose kind stays 0 and which neither call below
  // reports or stops.
  spell.fetch_kind = 8;
  FakeJob plain{CrudJobKind::PageFetch, &page_view, "http://h/q.html"};
  CrudRequest* a = Start("http://h/p.html", &spell);
  CrudRequest* b = Start("http://h/q.html", &plain);
  // With 0 the call only looks; with 1 it returns the same kind and also stops the fetch.
  // Afterwards the answer is 0, although the plain fetch is still outstanding.
  EXPECT_EQ(FindMiniWebOpFetch(&mw, 0), 8);
  EXPECT_FALSE(a->flags & kReqDone);
  EXPECT_EQ(FindMiniWebOpFetch(&mw, 1), 8);
  EXPECT_TRUE(a->flags & kReqDone);
  EXPECT_FALSE(b->flags & kReqDone);
  EXPECT_EQ(g_status_line[&page_view], "aborted http://h/p.html");
  EXPECT_EQ(FindMiniWebOpFetch(&mw, 0), 0);
}

TEST_F(QueriesTest, MiniWebWaitWithoutWindowWaitsForEverything) {
  Outcome o;
  Submit(crud_get("internal://resource/z", nullptr), &o);
  CrudRequest* never = crud_get("http://h/never-submitted", nullptr);
  WaitForMiniWebRequests(nullptr);  // returns: the unsubmitted request cannot move
  EXPECT_EQ(o.completed, 1);
  // Never submitted, it gets no completion or cleanup, so the test has to free it.
  crud_free_request(never);
}

TEST_F(QueriesTest, WaitForWindowRequestsRunsUntilTheyAreGone) {
  static int win;
  Outcome o;
  Submit(crud_get("internal://resource/y", nullptr), &o, &win);
  // The wait itself drives the tasks, so the request is complete on return without a tick from the
  // test.
  WaitForWindowRequests(&win);
  EXPECT_EQ(o.completed, 1);
}

}  // namespace
