// Relinking the pages of a MiniWeb after one of its parts got a new name.
#include "miniweb/relink.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/mem.h"
#include "miniweb/manifest.h"
#include "mw_fixture.h"

namespace {

struct TextCase {
  const char* what;
  const char* html;
  const char* oldRef;
  const char* newRef;
  const char* expected;
};

const TextCase kTextCases[] = {
    {"a fragment is kept", R"(<A HREF="a.html#x">)", "a.html", "b.html", R"(<A HREF="b.html#x">)"},
    {"a longer name is not the old one", R"(<A HREF="a.htmlx"><A HREF="a.html?q">)", "a.html", "b.html",
     R"(<A HREF="a.htmlx"><A HREF="a.html?q">)"},
    {"single quotes and bare values keep their form", "<a href='a.html'><a href=a.html>x", "a.html", "b c.html",
     "<a href='b c.html'><a href=\"b c.html\">x"},
    {"only the matching attribute of two changes",
     R"(<IMG SRC="pic.gif" USEMAP="a.html#m" ALT="a.html">)", "a.html", "b.html",
     R"(<IMG SRC="pic.gif" USEMAP="b.html#m" ALT="a.html">)"},
    {"comments and scripts are left alone",
     "<!-- <A HREF=\"a.html\"> --><SCRIPT>x='<A HREF=\"a.html\">'</SCRIPT><A HREF=\"a.html\">", "a.html", "b.html",
     "<!-- <A HREF=\"a.html\"> --><SCRIPT>x='<A HREF=\"a.html\">'</SCRIPT><A HREF=\"b.html\">"},
    {"head links, frames and backgrounds",
     R"(<LINK REL=up HREF="a.html"><FRAME SRC="a.html"><BODY BACKGROUND="a.html">)", "a.html", "b.html",
     R"(<LINK REL=up HREF="b.html"><FRAME SRC="b.html"><BODY BACKGROUND="b.html">)"},
    {"a PARAM VALUE is a reference only with a TYPE",
     R"(<PARAM NAME=p VALUE="a.html"><PARAM NAME=q TYPE="text/html" VALUE="a.html">)", "a.html", "b.html",
     R"(<PARAM NAME=p VALUE="a.html"><PARAM NAME=q TYPE="text/html" VALUE="b.html">)"},
    {"an applet's CODEBASE and CODE are rewritten as a pair",
     R"(<APPLET CODEBASE="cls/" CODE="Old.class" WIDTH=9>)", "cls/Old.class", "lib/New.class",
     R"(<APPLET CODEBASE="lib/" CODE="New.class" WIDTH=9>)"},
    {"an applet gains a CODEBASE for a class moved into a folder", R"(<APPLET CODE="Old.class">)", "Old.class",
     "lib/New.class", R"(<APPLET CODE="New.class" CODEBASE="lib/">)"},
    {"an applet moved beside the page loses its CODEBASE", R"(<APPLET CODEBASE="cls/" CODE="Old.class">)",
     "cls/Old.class", "New.class", R"(<APPLET CODE="New.class">)"},
    {"an applet with other code is left alone", R"(<APPLET CODEBASE="cls/" CODE="Other.class">)",
     "cls/Old.class", "New.class", R"(<APPLET CODEBASE="cls/" CODE="Other.class">)"},
};

class RelinkHtml : public mwtest::MiniWebTest {};

TEST_F(RelinkHtml, RewritesOnlyTheLinksThatNameTheOldReference) {
  for (const TextCase& c : kTextCases) {
    std::string html = c.html;
    RelinkHtmlText(&html, c.oldRef, c.newRef);
    EXPECT_EQ(html, c.expected) << c.what;
  }
}

std::string Read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}
bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

class RelinkSite : public mwtest::MiniWebTest {
 protected:
  std::string dir;
  MiniWebDoc* mw = nullptr;
  void SetUp() override {
    MiniWebTest::SetUp();
    char tmpl[] = "/tmp/brelvo-relink-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    std::system(("cp -r '" + std::string(BRELVO_FIXTURES) + "/miniweb/relink/.' '" + dir + "'").c_str());
    int result = 0;
    mw = DocReadManifest(DocNew(dir.c_str()), (dir + "/document.wdd").c_str(), &result);
    ASSERT_EQ(result, kManifestRead);
  }
  void TearDown() override {
    DocDestroyAll();
    std::system(("chmod -R u+w '" + dir + "'; rm -rf '" + dir + "'").c_str());
    MiniWebTest::TearDown();
  }
  RelinkResult Rename(const char* from, const char* to) {
    DocPart* p = DocFindPart(mw, from);
    EXPECT_NE(p, nullptr);
    if (!p) return {};
    myfree(p->name);
    p->name = mystrdup(to);
    DocRehashPart(mw, p, p->name, from);
    return DocRelinkPart(mw, p, from);
  }
};

TEST_F(RelinkSite, RenamingAPageRewritesEveryReferringPageAndThenDropsTheOldFile) {
  const RelinkResult r = Rename("news.html", "latest.html");
  EXPECT_TRUE(r.error.empty()) << r.error;
  EXPECT_TRUE(r.notRelinked.empty());
  EXPECT_EQ(r.relinked, (std::vector<std::string>{"index.html", "about.html", "latest.html"}))
      << "in MiniWeb order, the renamed page's link to itself included";
  EXPECT_TRUE(r.fileMoved);
  EXPECT_FALSE(Exists(dir + "/news.html"));
  EXPECT_EQ(Read(dir + "/index.html"),
            "<HTML><HEAD><TITLE>Home</TITLE></HEAD>\n<BODY>\n"
            "<!-- <A HREF=\"news.html\">a comment stays as it was</A> -->\n"
            "<P><A HREF=\"latest.html\">News</A> <a href='latest.html#top'>Top of the news</a>\n"
            "<P><A HREF=\"news.htmlx\">Not this</A> <A HREF=\"news.html?x=1\">Nor this</A> "
            "<A HREF=\"about.html\">About</A>\n</BODY></HTML>\n");
  EXPECT_EQ(Read(dir + "/about.html"),
            "<HTML><HEAD><TITLE>About</TITLE><LINK REL=next HREF=\"latest.html\"></HEAD>\n"
            "<BODY BACKGROUND=dot.gif>\n<P><a href=latest.html>news</a>\n"
            "<P><IMG SRC=\"dot.gif\" USEMAP=\"latest.html#map\" ALT=\"news.html\">\n</BODY></HTML>\n");
  EXPECT_EQ(Read(dir + "/latest.html"),
            "<HTML><HEAD><TITLE>News</TITLE></HEAD>\n"
            "<BODY><A NAME=\"top\"></A><A HREF=\"latest.html#top\">Back up</A> "
            "<A HREF=\"index.html\">Home</A></BODY></HTML>\n");
  EXPECT_EQ(RelinkSummary(r, "news.html", "latest.html"), "Renamed news.html to latest.html; relinked 3 pages");
}

TEST_F(RelinkSite, APageThatCannotBeSavedIsNamedAndTheOldFileStays) {
  const std::string about = Read(dir + "/about.html");
  ASSERT_EQ(::chmod((dir + "/about.html").c_str(), 0444), 0);
  const RelinkResult r = Rename("news.html", "latest.html");
  EXPECT_TRUE(r.error.empty()) << r.error;
  ASSERT_EQ(r.notRelinked.size(), 1u);
  EXPECT_EQ(r.notRelinked[0], "about.html: it is read-only");
  EXPECT_FALSE(r.fileMoved);
  // Every file stays readable: the old name for the page left behind, the new for the rest.
  EXPECT_TRUE(Exists(dir + "/news.html")) << "about.html still links to it";
  EXPECT_TRUE(Exists(dir + "/latest.html"));
  EXPECT_EQ(Read(dir + "/about.html"), about);
  EXPECT_EQ(Read(dir + "/news.html").size(), Read(dir + "/latest.html").size() - 2);
  EXPECT_NE(Read(dir + "/index.html").find("HREF=\"latest.html\""), std::string::npos);
  EXPECT_EQ(RelinkSummary(r, "news.html", "latest.html"),
            "Renamed news.html to latest.html; relinked 2 pages; not relinked: about.html: it is read-only; "
            "news.html is kept for them");
}

TEST_F(RelinkSite, AnExistingFileUnderTheNewNameStopsTheRenameBeforeAnyPageChanges) {
  const std::string index = Read(dir + "/index.html");
  std::ofstream(dir + "/latest.html") << "a file the MiniWeb does not know";
  const RelinkResult r = Rename("news.html", "latest.html");
  EXPECT_FALSE(r.error.empty());
  EXPECT_TRUE(r.relinked.empty());
  EXPECT_EQ(Read(dir + "/index.html"), index);
  EXPECT_TRUE(Exists(dir + "/news.html"));
  EXPECT_EQ(Read(dir + "/latest.html"), "a file the MiniWeb does not know");
}

}  // namespace
