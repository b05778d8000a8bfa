// A page that does not exist, created when the user agrees: blank in a
// plain folder; in a MiniWeb bound to it and filled from its stationery.
#include <fstream>

#include "base/mem.h"
#include "miniweb/miniweb.h"
#include "platform/testing/xvt_test.h"
#include "shell_harness.h"
#include "transfer/fetch.h"

namespace {

// Fixture with a site folder holding a home page and a stationery page. Create brings the new page
// into being, and Body turns it back into HTML that a test can search.
class MissingPage : public ShellRun {
 protected:
  void SetUp() override {
    ShellRun::SetUp();
    site = userDir + "/site";
    std::system(("mkdir -p '" + site + "'").c_str());
    // The unnamed stream is destroyed at the end of the statement, so the file is flushed and
    // closed before a test opens it.
    std::ofstream(site + "/index.html") << "<HTML><HEAD><TITLE>Home</TITLE></HEAD><BODY><P>home</P></BODY></HTML>\n";
    std::ofstream(site + "/stationery.html")
        << "<HTML><HEAD><TITLE>Letterhead</TITLE></HEAD><BODY BGCOLOR=\"#FFFFCC\"><H1>Our Letterhead</H1></BODY></HTML>\n";
    // Create waits for a non-empty box list and the tests read entry 0, so boxes from earlier must
    // not count.
    xvt_test_reset_boxes();
  }
  void TearDown() override {
    DocDestroyAll();
    ShellRun::TearDown();
  }
  // Asks for the missing page and agrees to create it; its page, or null.
  DocInfo* Create(const std::string& url) {
    // Queued before the open, because the question needs its answer ready whenever it comes up.
    xvt_test_push_answer(1);  // "does not exist.  Create it?": OK
    OpenURL(url.c_str(), Window()->view, 0, 0, nullptr);
    // Finding the page is not enough: the question must have been seen too. If the ticks run out
    // first the result is null, which callers assert on.
    if (!TickUntil([&] { return !xvt_test_boxes_seen().empty() && PageFind(url.c_str(), nullptr, nullptr); }))
      return nullptr;
    return PageFind(url.c_str(), nullptr, nullptr);
  }
  static std::string Body(DocInfo* doc) {
    std::string out;
    // The lambda captures nothing, so it can serve as a plain callback; the string travels through
    // the void pointer and grows by one character a call.
    PageWriteHtml(doc, 0, 0, 0,
                  [](void* d, int c) {
                    static_cast<std::string*>(d)->push_back(static_cast<char>(c));
                    return 0;
                  },
                  &out);
    return out;
  }
  std::string site;
};

TEST_F(MissingPage, InAMiniWebThePageIsBoundAndFilledFromTheStationery) {
  Start({site + "/index.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("Home"); }));
  MiniWebDoc* mw = DocNew(site.c_str());
  // Only these two parts are added by hand, so a "new.html" part found later came from creating
  // the page.
  DocAddPart(mw, "index.html", "text/html", nullptr);
  DocAddPart(mw, "stationery.html", "text/html", nullptr);
  mw->templ = mystrdup("stationery.html");
  const std::string url = site + "/new.html";
  DocInfo* doc = Create(url);
  ASSERT_NE(doc, nullptr);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("new.html does not exist.  Create it?"), std::string::npos)
      << xvt_test_boxes_seen()[0];
  EXPECT_NE(Body(doc).find("<H1>Our Letterhead"), std::string::npos) << Body(doc);
  EXPECT_NE(Body(doc).find("<BODY BGCOLOR=\"#FFFFCC\">"), std::string::npos) << Body(doc);
  ASSERT_NE(doc->title, nullptr);
  // The stationery's own title, "Letterhead", is not taken over; the placeholder names the file
  // and the site's folder.
  EXPECT_STREQ(doc->title, "Please title this page. (new.html in site)");
  EXPECT_STREQ(doc->url, url.c_str());
  EXPECT_TRUE(doc->flags & kDocModified);
  EXPECT_TRUE(doc->flags & kDocNewPage);
  EXPECT_TRUE(doc->flags & kDocEditApproved);
  DocPart* part = DocFindPart(mw, "new.html");
  ASSERT_NE(part, nullptr);
  // The binding is checked from both ends, part to page and page to MiniWeb.
  EXPECT_EQ(part->bound, doc);
  EXPECT_EQ(doc->miniWeb, mw);
  EXPECT_TRUE(mw->flags & kMwModified);
  // Nothing is written until the page is saved.
  EXPECT_FALSE(std::ifstream(url).good());
}

TEST_F(MissingPage, InAPlainFolderThePageIsBlankWithTheDefaultTitle) {
  // A sibling of the site folder, with no MiniWeb made for it, so the title below names only the
  // file.
  const std::string folder = userDir + "/plain";
  std::system(("mkdir -p '" + folder + "'").c_str());
  std::ofstream(folder + "/a.html") << "<HTML><HEAD><TITLE>A</TITLE></HEAD><BODY><P>a</P></BODY></HTML>\n";
  Start({folder + "/a.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("A"); }));
  const std::string url = folder + "/b.html";
  DocInfo* doc = Create(url);
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(doc->title, nullptr);
  EXPECT_STREQ(doc->title, "Please title this page. (b.html)");
  EXPECT_EQ(Body(doc).find("Letterhead"), std::string::npos);
  EXPECT_EQ(doc->miniWeb, nullptr);
  EXPECT_TRUE(doc->flags & kDocModified);
}

}  // namespace
