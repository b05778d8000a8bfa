// Reloading a page in place: the record, its place and its views stay, the
// old content is freed, a modified page is asked about, a failure changes nothing.
#include <string>

#include "base/mem.h"
#include "doc_fixture.h"
#include "platform/testing/xvt_test.h"

using namespace doctest;

struct View {
  int unused = 0;
};

namespace {

std::string* nextPage;   // what the next load delivers; null: the load fails
int loads = 0;
int asked = 0;
int answer = 2;

DocServices Loader() {
  DocServices s;
  s.pageEnsureFetch = [](DocInfo* doc) {
    ++loads;
    if (!nextPage) return 0;
    HtmlDoc* h = Parse(*nextPage);
    PageFromHtmlDoc(doc, h, false);
    html_free_doc(h);
    doc->flags |= kDocHasContent;
    return 1;
  };
  s.askSaveChanges = [](const char*) {
    ++asked;
    return answer;
  };
  return s;
}

class Reload : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    DocServicesInstall(Loader());
    loads = asked = 0;
    answer = 2;
    first_ = "<TITLE>First</TITLE><P>one";
    second_ = "<TITLE>Second</TITLE><P>two";
    nextPage = &first_;
    other_ = PageNew("/site/other.html", "", nullptr, nullptr);
    doc_ = PageLoadInto(PageNew("/site/page.html", "", nullptr, "extra"), nullptr);
    ASSERT_NE(doc_, nullptr);
    doc_->views = &view_;
  }
  void TearDown() override {
    doc_->views = nullptr;
    DocTest::TearDown();
  }
  std::string first_, second_;
  DocInfo* doc_ = nullptr;
  DocInfo* other_ = nullptr;
  View view_;
};

TEST_F(Reload, ReplacesTheContentInPlace) {
  ASSERT_STREQ(doc_->title, "First");
  nextPage = &second_;
  EXPECT_TRUE(PageReloadInPlace(doc_));
  EXPECT_STREQ(doc_->title, "Second");
  EXPECT_STREQ(doc_->url, "/site/page.html");
  EXPECT_STREQ(doc_->extraText, "extra");
  EXPECT_EQ(doc_->views, &view_);
  EXPECT_EQ(PageListHead(), doc_);  // the same record in the same place
  EXPECT_EQ(doc_->next, other_);
  EXPECT_EQ(other_->next, nullptr);
  EXPECT_EQ(asked, 0);
}

TEST_F(Reload, AsksFirstWhenModified) {
  doc_->flags |= kDocModified;
  nextPage = &second_;
  answer = 2;  // Cancel
  EXPECT_FALSE(PageReloadInPlace(doc_));
  EXPECT_EQ(asked, 1);
  EXPECT_STREQ(doc_->title, "First");
  EXPECT_EQ(loads, 1);
  answer = 3;  // Don't Save
  EXPECT_TRUE(PageReloadInPlace(doc_));
  EXPECT_STREQ(doc_->title, "Second");
  EXPECT_FALSE(doc_->flags & kDocModified);
}

TEST_F(Reload, AFailedLoadChangesNothing) {
  nextPage = nullptr;
  xvt_test_push_answer(1);
  EXPECT_FALSE(PageReloadInPlace(doc_));
  EXPECT_EQ(xvt_test_boxes_seen().back(), "Error: Cannot reload file: /site/page.html");
  EXPECT_STREQ(doc_->title, "First");
  EXPECT_EQ(PageListHead(), doc_);
  EXPECT_EQ(doc_->next, other_);  // the fresh record is gone again
}

}  // namespace

namespace {
int fetchesAsked = 0;
int fetchesWithWindow = 0;
}  // namespace

// The fresh record is fetched in the background: a reload in place never
// opens a page window of its own for it (the old record keeps the views).
TEST_F(Reload, TheFreshLoadIsFetchedWithoutAWindow) {
  DocServices s = Loader();
  s.pageFetch = [](DocInfo*, bool withWindow) {
    ++fetchesAsked;
    fetchesWithWindow += withWindow ? 1 : 0;
  };
  DocServicesInstall(s);
  fetchesAsked = fetchesWithWindow = 0;
  nextPage = &second_;
  EXPECT_TRUE(PageReloadInPlace(doc_));
  EXPECT_STREQ(doc_->title, "Second");
  EXPECT_EQ(fetchesAsked, 1);
  EXPECT_EQ(fetchesWithWindow, 0);
}
