// A page's title, name and save into a MiniWeb.
#include <gtest/gtest.h>

#include <string>

#include "base/mem.h"
#include "life_fixture.h"
#include "miniweb/links.h"
#include "miniweb/page_parts.h"

using namespace mwtest;

namespace {

class PageParts : public LifeTest {};

TEST_F(PageParts, ATitleAnotherPageHasIsSaidOnceAndTheMiniWebFollows) {
  MiniWebDoc* mw = DocNew((dir_ + "/site").c_str());
  DocInfo* a = PageNew((dir_ + "/site/a.html").c_str(), "", nullptr, nullptr);
  DocInfo* b = PageNew((dir_ + "/elsewhere/b.html").c_str(), "", nullptr, nullptr);
  b->title = mystrdup("Home");
  DocBindPage(mw, "a.html", a);
  a->title = mystrdup("Home");
  xvt_test_push_answer(1);
  PageTitleChanged(a);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("This title already exists, (" + dir_ + "/elsewhere/b.html)."),
            std::string::npos);
  EXPECT_STREQ(DocFindPart(mw, "a.html")->title, "Home");
  myfree(a->title);
  a->title = mystrdup("Home");
  PageTitleChanged(a);  // said once for the page
  EXPECT_EQ(xvt_test_boxes_seen().size(), 1u);
  myfree(a->title);
  a->title = mystrdup("Start");
  PageTitleChanged(a);
  EXPECT_STREQ(DocFindPart(mw, "a.html")->title, "Start");
}

TEST_F(PageParts, APageNameGetsAnHtmlExtensionForTheNameType) {
  struct Case {
    const char* from;
    int nameType;
    const char* want;
  };
  const Case cases[] = {
      {"page.html", 2, "page.html"},       {"page.htm", 0, "page.htm"},
      {"notes.txt", 2, "notes.html"},      {"pic.tar.gz", 0, "pic.htm"},
      {"http://h/d/p.html?q=1", 1, "p.html"}, {"/abs/dir/README", 1, "README.html"},
  };
  MiniWebDoc* mw = DocNew((dir_ + "/site").c_str());
  for (const Case& c : cases) {
    mw->nameType = c.nameType;
    char buf[256];
    EXPECT_STREQ(DocPageFileName(mw, c.from, buf, sizeof buf), c.want) << c.from;
  }
}

TEST_F(PageParts, SavingAPageIntoItsOwnPlaceBindsItAndAPageFromElsewhereAsks) {
  MiniWebDoc* mw = DocNew((dir_ + "/site").c_str());
  DocInfo* here = PageNew((dir_ + "/site/here.html").c_str(), "", nullptr, nullptr);
  EXPECT_EQ(DocSavePageInto(mw, here, nullptr, 0, 0, 1), 1);
  DocPart* p = DocFindPart(mw, "here.html");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->bound, here);
  DocInfo* there = PageNew((dir_ + "/other/there.html").c_str(), "", nullptr, nullptr);
  xvt_test_push_answer(2);  // Cancel
  EXPECT_EQ(DocSavePageInto(mw, there, nullptr, -1, -1, -1), 0);
  ASSERT_FALSE(xvt_test_boxes_seen().empty());
  EXPECT_NE(xvt_test_boxes_seen().back().find("Insert inlined images along with the page?"), std::string::npos);
  EXPECT_EQ(DocFindPart(mw, "there.html"), nullptr);
}

}  // namespace
