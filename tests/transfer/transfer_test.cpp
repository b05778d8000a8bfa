// The bridge's own rules: typed text to URL, plain text shown as one PRE
// element, and a fetched document loaded into the page record it names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crud/request.h"

#include "base/namevalue.h"
#include "crud/store.h"
#include "document/page.h"
#include "html/lhtml.h"
#include "transfer/fetch.h"
#include "transfer/page_load.h"

namespace {

DocStream* StreamOf(const std::string& bytes, const char* type, int32_t status, CrudDocInfo* info) {
  DocWriter* w = crud_new_doc(status, type);
  crud_write(w, bytes.data(), static_cast<int32_t>(bytes.size()));
  const int32_t key = crud_finish(w);
  return crud_open(key, info);
}

std::string Strand(const std::string& bytes) {
  CrudDocInfo info{};
  TextSource src;
  src.stream = StreamOf(bytes, "text/plain", 200, &info);
  std::string out;
  for (int c; (c = strand2html(&src)) >= 0;) out += static_cast<char>(c);
  crud_close(src.stream);
  return out;
}

TEST(Transfer, PlainTextBecomesOnePreElement) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", "<PRE></PRE>"},
      {"a<b & c", "<PRE>a&#60;b &#38; c</PRE>"},
      {"line\r\nnext\n", "<PRE>line\r\nnext\n</PRE>"},
      {"&&<<", "<PRE>&#38;&#38;&#60;&#60;</PRE>"},
      {"</PRE>", "<PRE>&#60;/PRE></PRE>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Strand(c.in), c.out) << c.in;
}

TEST(Transfer, TypedTextBecomesAUrl) {
  struct Case {
    const char* in;
    const char* out;  // null: nothing
  } cases[] = {
      {"http://h/a.html", "http://h/a.html"},
      {"  <URL:http://h/a.html>  ", "http://h/a.html"},
      {"<http://h/b.html>", "http://h/b.html"},
      {"file:/home/ann/x.html", "/home/ann/x.html"},
      {"FILE:/home/ann/x.html ", "/home/ann/x.html"},
      {"   ", nullptr},
      {"", nullptr},
      {"<URL:>", nullptr},
  };
  for (const Case& c : cases) {
    char buf[512];
    const char* got = UrlFromText(c.in, buf, sizeof buf);
    if (!c.out) {
      EXPECT_EQ(got, nullptr) << c.in;
    } else {
      ASSERT_NE(got, nullptr) << c.in;
    }
    if (c.out && got) {
      EXPECT_STREQ(got, c.out) << c.in;
    }
  }
  // A text longer than the buffer is cut, never overrun.
  char small[8];
  ASSERT_NE(UrlFromText("http://a-long-host/", small, sizeof small), nullptr);
  EXPECT_STREQ(small, "http://");
}

TEST(Transfer, LoadFillsThePageAndMarksFailedAnswers) {
  html_init_tables();
  CrudDocInfo info{};
  DocStream* s = StreamOf("<TITLE>Hello</TITLE><P>text", "text/html", 200, &info);
  DocInfo* doc = PageLoadFromStream(s, &info, "http://h/a.html", nullptr, kFetchBrowse, nullptr, false, nullptr, false);
  crud_close(s);
  ASSERT_NE(doc, nullptr);
  EXPECT_STREQ(doc->title, "Hello");
  EXPECT_STREQ(doc->url, "http://h/a.html");
  EXPECT_FALSE(doc->flags & kDocLoadFailed);
  EXPECT_FALSE(doc->flags2 & kDoc2PlainText);
  EXPECT_TRUE(doc->flags & kDocHasContent);

  // The same URL again reuses the record; a 404 marks it failed.
  s = StreamOf("<TITLE>Not Found</TITLE>", "text/html", 404, &info);
  DocInfo* again = PageLoadFromStream(s, &info, "http://h/a.html", nullptr, kFetchBrowse, nullptr, false, nullptr, false);
  crud_close(s);
  EXPECT_EQ(again, doc);
  EXPECT_STREQ(doc->title, "Not Found");
  EXPECT_TRUE(doc->flags & kDocLoadFailed);

  // Plain text is shown as text, flagged so.
  s = StreamOf("x < y", "text/plain", 200, &info);
  DocInfo* text = PageLoadFromStream(s, &info, "http://h/a.txt", nullptr, kFetchBrowse, nullptr, false, nullptr, false);
  crud_close(s);
  EXPECT_TRUE(text->flags2 & kDoc2PlainText);
  EXPECT_NE(text->root, nullptr);
  while (DocInfo* d = PageListHead()) PageCloseNoAsk(d);
}

}  // namespace

namespace {

// The URLs waiting in the prefetch queue, first to last.
std::vector<std::string> PrefetchQueue() {
  std::vector<std::string> out;
  for (CrudRequest* r = crud_prefetch_queue(); r && r->type != kCrudQueueHead; r = r->next)
    out.push_back(r->url ? r->url : "");
  return out;
}

TEST(Transfer, PrefetchQueuesLinkedPagesInPageOrder) {
  html_init_tables();
  TransferHooks saved = TransferHooksGet();
  TransferHooks h = saved;
  h.prefetchPages = [] { return true; };
  TransferHooksInstall(h);
  CrudDocInfo info{};
  DocStream* s = StreamOf(
      "<TITLE>Links</TITLE><BASE HREF=\"http://h/dir/\">"
      "<P><A HREF=\"one.html#part\">one <A HREF=\"inner.html\">x</A></A> <A HREF=\"pic.gif\">p</A>"
      "<UL><LI><A HREF=\"/two.htm\">two</A></UL><P><A HREF=\"http://o/three.html\">3</A> <A NAME=\"n\">n</A>",
      "text/html", 200, &info);
  // A partial load queues nothing; the whole page queues its HTML links.
  PageLoadFromStream(s, &info, "http://h/a.html", nullptr, kFetchBrowse, nullptr, true, nullptr, false);
  EXPECT_TRUE(PrefetchQueue().empty());
  crud_rewind(s);
  PageLoadFromStream(s, &info, "http://h/a.html", nullptr, kFetchBrowse, nullptr, false, nullptr, false);
  crud_close(s);
  const std::vector<std::string> want = {"http://h/dir/one.html", "http://h/two.htm", "http://o/three.html"};
  EXPECT_EQ(PrefetchQueue(), want);
  TransferHooksInstall(saved);
  while (CrudRequest* r = crud_prefetch_queue()) {
    if (r->type == kCrudQueueHead) break;
    crud_free_request(r);
  }
  while (DocInfo* d = PageListHead()) PageCloseNoAsk(d);
}

}  // namespace

// A form's pairs go to the request layer as the action's kind of URL takes
// them: a web GET as the URL with the pairs for its query, a POST with the
// pairs carried for the body, a mail form with the pairs carried for the
// mail (a mailto: URL fetched as a URL opens the compose page instead).
struct FormSendCase {
  const char* label;
  const char* action;
  int32_t kind;
  const char* url;  // what the request fetches; null when the pairs ride with it
};
void PrintTo(const FormSendCase& c, std::ostream* os) { *os << c.label; }
class FormSend : public ::testing::TestWithParam<FormSendCase> {};

TEST_P(FormSend, RequestCarriesThePairs) {
  const FormSendCase& c = GetParam();
  NameValueList* list = nvlist_new(nullptr, c.action, 8);
  list->kind = c.kind;
  nvlist_add(list, "a", "b c", 0, 0);
  CrudRequest* r = SubmitFormToWindow(list, nullptr, 0, "http://h.test/page.html");
  ASSERT_NE(r, nullptr);
  if (c.url) {
    EXPECT_STREQ(r->url, c.url);
    EXPECT_EQ(r->form, nullptr);
  } else {
    EXPECT_EQ(r->url, nullptr);
    ASSERT_NE(r->form, nullptr);
    EXPECT_STREQ(crud_request_target(r), c.action);
    EXPECT_STREQ(r->form->entries[0].value, "b c");
  }
  EXPECT_STREQ(r->referer, "http://h.test/page.html");
  crud_free_request(r);  // its fetch ends unfinished: the job and the pairs go with it
}

const FormSendCase kFormSendCases[] = {
    {"WebGet", "http://h.test/find", 0, "http://h.test/find?a=b+c"},
    {"WebPost", "http://h.test/order", 1, nullptr},
    {"MailGet", "mailto:ann@h.test", 0, nullptr},
};
INSTANTIATE_TEST_SUITE_P(Cases, FormSend, ::testing::ValuesIn(kFormSendCases),
                         [](const ::testing::TestParamInfo<FormSendCase>& i) { return std::string(i.param.label); });
