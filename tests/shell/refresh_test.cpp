// Page refreshes: a META refresh fetches its target into the window once its
// delay has passed (not before), a refresh without a target fetches the page
// again, and texts without a delay schedule nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/namevalue.h"
#include "crud/dispatch.h"
#include "crud/request.h"
#include "platform/sys/xvt_clock.h"
#include "platform/testing/xvt_test.h"
#include "shell/refresh.h"
#include "shell_harness.h"
#include "transfer/fetch.h"

namespace {

class Refresh : public ShellRun {
 protected:
  std::string WritePage(const char* name, const std::string& head) {
    const std::string path = userDir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    const std::string text = "<HTML><HEAD><TITLE>Refreshing</TITLE>" + head + "</HEAD><BODY><P>Wait.</P></BODY></HTML>";
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
  }
};

TEST_F(Refresh, AMetaRefreshFetchesItsTargetWhenTheDelayHasPassed) {
  const std::string target = Fixture("second.html");
  const std::string page =
      WritePage("refresh.html", "<META HTTP-EQUIV=\"Refresh\" CONTENT=\"2; URL=" + target + "\">");
  Start({page});
  ASSERT_TRUE(TickUntil([&] { return Shows("Refreshing"); }));
  PageWindow* pw = Window();
  const time_t loaded = xvt_time_now();
  EXPECT_EQ(MetaRefreshDeadline(pw->view), loaded + 2);
  ASSERT_NE(MetaRefreshUrl(pw->view), nullptr);
  EXPECT_EQ(std::string(MetaRefreshUrl(pw->view)), target);
  // Not while the deadline is the present second or later.
  xvt_test_clock_advance(2000);
  Tick(5);
  EXPECT_TRUE(Shows("Refreshing"));
  xvt_test_clock_advance(1000);
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page"); }, 50));
  EXPECT_EQ(pw->view->back && pw->view->back->doc ? std::string(pw->view->back->doc->title) : "", "Refreshing");
  // The page it went to has no refresh of its own.
  EXPECT_EQ(MetaRefreshDeadline(pw->view), 0);
}

TEST_F(Refresh, TheRefreshTextDecidesWhatAndWhen) {
  const std::string page = WritePage("plain.html", "<BASE HREF=\"http://example.invalid/dir/\">");
  Start({page});
  ASSERT_TRUE(TickUntil([&] { return Shows("Refreshing"); }));
  View* v = Window()->view;
  EXPECT_EQ(MetaRefreshDeadline(v), 0);  // no META refresh in the page
  const time_t now = xvt_time_now();
  struct Case {
    const char* text;
    long delay;      // -1: nothing scheduled
    const char* url;  // null: the page itself
  };
  const Case cases[] = {
      {"5", 5, nullptr},
      {" 0 ; url = 'next.html' ", 0, "http://example.invalid/dir/next.html"},
      {"3;URL=http://other.invalid/x.html", 3, "http://other.invalid/x.html"},
      {"7; url=\"../up.html\"", 7, "http://example.invalid/up.html"},
      {"4; nothing", 4, nullptr},
      {"", -1, nullptr},
      {"soon; URL=x.html", -1, nullptr},
      {"99999999999999999999", 86400, nullptr},  // at most a day
  };
  for (const Case& c : cases) {
    MetaRefreshSet(v, "9");
    MetaRefreshSet(v, c.text);
    if (c.delay < 0) {
      EXPECT_EQ(MetaRefreshDeadline(v), 0) << c.text;
      continue;
    }
    EXPECT_EQ(MetaRefreshDeadline(v), now + c.delay) << c.text;
    ASSERT_NE(MetaRefreshUrl(v), nullptr) << c.text;
    EXPECT_EQ(std::string(MetaRefreshUrl(v)), c.url ? c.url : v->doc->url) << c.text;
  }
  MetaRefreshSet(v, "");
}

TEST_F(Refresh, ARefreshOfThePageItselfLoadsItAgain) {
  const std::string page = WritePage("self.html", "<META HTTP-EQUIV=\"REFRESH\" CONTENT=\"0\">");
  Start({page});
  ASSERT_TRUE(TickUntil([&] { return Shows("Refreshing"); }));
  PageWindow* pw = Window();
  EXPECT_NE(MetaRefreshDeadline(pw->view), 0);
  // The page changes on disk; the refresh shows the new text.
  FILE* f = std::fopen(page.c_str(), "wb");
  const std::string text = "<HTML><HEAD><TITLE>Refreshed</TITLE></HEAD><BODY><P>New.</P></BODY></HTML>";
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  xvt_test_clock_advance(1000);
  ASSERT_TRUE(TickUntil([&] { return Shows("Refreshed"); }, 50));
  EXPECT_EQ(MetaRefreshDeadline(pw->view), 0);
}

}  // namespace

namespace {

// What the fake server was asked: each request's target and whether it
// carried a form body (a POST).
std::vector<std::pair<std::string, bool>> asked;
int32_t Answer(CrudRequest* r) {
  asked.emplace_back(r->form && r->form->value ? r->form->value : r->url ? r->url : "", r->form && r->form->kind != 0);
  return crud_status_page_fmt(200, "Answer", "%s", "posted");
}

// Reload of a page that answered a POST asks before the query goes again;
// Cancel sends nothing and keeps the page, Reload posts the same query.
TEST_F(Refresh, ReloadOfAPostAnswerAsksBeforeRepostingTheQuery) {
  Start({WritePage("start.html", "")});
  ASSERT_TRUE(TickUntil([&] { return Shows("Refreshing"); }));
  PageWindow* pw = Window();
  const CrudHandler was = crud_set_web_handler(Answer);
  asked.clear();
  NameValueList* form = nvlist_new(nullptr, "http://127.0.0.1:9/cgi/order", 8);
  form->kind = 1;
  nvlist_add(form, "item", "tea", 0, 0);
  SubmitFormToWindow(form, pw->view, 0, nullptr);
  ASSERT_TRUE(TickUntil([&] { return Shows("Answer"); }));
  ASSERT_EQ(asked.size(), 1u);
  ASSERT_NE(pw->view->doc->postData, nullptr);
  const struct {
    int answer;  // 1 Reload, 2 Cancel
    bool posted;
  } kCases[] = {{2, false}, {1, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.answer);
    asked.clear();
    xvt_test_reset_boxes();
    xvt_test_push_answer(c.answer);
    PageWindowReload(pw->view);
    TickUntil([&] { return !asked.empty(); }, 200);
    ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
    EXPECT_NE(xvt_test_boxes_seen()[0].find("Should the query be reposted?"), std::string::npos)
        << xvt_test_boxes_seen()[0];
    if (!c.posted) {
      EXPECT_TRUE(asked.empty());
    } else {
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0].first, "http://127.0.0.1:9/cgi/order");
      EXPECT_TRUE(asked[0].second) << "sent without its form";
    }
    ASSERT_TRUE(TickUntil([&] { return Shows("Answer"); }));
    EXPECT_NE(pw->view->doc->postData, nullptr);
  }
  crud_set_web_handler(was);
}

}  // namespace
