// Link extraction and bindings: the kinds of links, updates after edits,
// ghosts coming and going, and an independent extractor (Python's
// html.parser) over fixture pages and a generated site.
#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "document/paras.h"
#include "platform/testing/xvt_test.h"
#include "miniweb/links.h"
#include "mw_fixture.h"

using mwtest::Links;
using mwtest::MiniWebTest;

namespace {

// Reads in binary so the bytes reach the parsers unchanged. A file that cannot be opened gives an
// empty string, not an error.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Pages here are built from strings, and /site is only a root name: nothing is written to disk.
// Each test starts with a fresh record, so parts from one test cannot show up in another.
class LinksTest : public MiniWebTest {
 protected:
  MiniWebDoc* mw_ = nullptr;
  void SetUp() override {
    MiniWebTest::SetUp();
    mw_ = DocNew("/site");
  }
  // A page of the MiniWeb, bound under its name.
  DocPart* Bind(const std::string& name, const std::string& html) {
    // The URL is the root plus the part name, and the root is set on the page before DocBindPage
    // is called. A part that an earlier page's link already made under that name is taken over,
    // not doubled.
    DocInfo* page = Page("/site/" + name, html);
    page->miniWebRoot = mystrdup("/site");
    return DocBindPage(mw_, page->url, page);
  }
  // Gives null when no part has the name; several tests use that to show that a ghost is gone.
  DocPart* Part(const char* name) { return DocFindPart(mw_, name); }
};

TEST_F(LinksTest, EveryKindOfLinkWithItsFlags) {
  // The expected strings also pin what is merged or left out. Two anchors to b.html, one with a
  // fragment and one in a list, give the single entry b.html/1. A fragment alone links the page to
  // itself, an UP link is not an out-link, and a head link without rel gives nothing.
  struct Case {
    const char* what;
    const char* html;
    const char* links;  // out-links in page order, name/flags (1 list, 2 embedded, 8 form)
  } cases[] = {
      {"anchor", "<a href=\"b.html\">b</a>", "b.html/0"},
      {"two anchors, one in a list", "<a href=\"b.html\">b</a><ul><li><a href=\"b.html#x\">b</a></ul>", "b.html/1"},
      {"fragment only", "<a href=\"#top\">top</a>", "p.html/0"},
      {"through a sub-folder", "<a href=\"sub/x.html\">x</a>", "sub/0 sub/x.html/0"},
      {"dot folders are not folders", "<a href=\"../up.html\">u</a><a href=\"./here.html\">h</a>",
       "../up.html/0 ./here.html/0"},
      {"image, alternate, map and dynamic source",
       "<img src=\"i.gif\" x-altsrc=\"alt.gif\" usemap=\"m.map\" dynsrc=\"v.avi\">",
       "i.gif/2 alt.gif/2 m.map/0 v.avi/2"},
      {"form and image input", "<form action=\"go.cgi\"><input type=image src=\"b.gif\"></form>",
       "go.cgi/8 b.gif/2"},
      {"background", "<body background=\"bg.gif\">x", "bg.gif/2"},
      {"embed and object", "<embed src=\"m.mid\"><object code=\"o.class\" data=\"d.dat\"></object>",
       "m.mid/0 o.class/0 d.dat/0"},
      {"applet code under its code base", "<applet code=\"A.class\" codebase=\"cls\"></applet>", "cls/0 cls/A.class/0"},
      {"params by type",
       "<applet code=\"A.class\"><param name=a type=\"image/gif\" value=\"p.gif\">"
       "<param name=b value=\"not-a-link\"><param name=c valueref=\"r.html\"></applet>",
       "A.class/0 p.gif/2 r.html/0"},
      {"area", "<map name=m><area href=\"a1.html\" coords=\"0,0,1,1\"></map>", "a1.html/0"},
      {"head links",
       "<head><link rel=\"UP\" href=\"up.html\"><link rel=\"next\" href=\"n.html\">"
       "<link rel=\"x\" src=\"s.gif\"><link href=\"norel.html\"></head>x",
       "n.html/0 s.gif/2"},
      {"frames", "<frameset cols=\"50%,50%\"><frame src=\"f1.html\"><frame src=\"f2.html\"></frameset>",
       "f1.html/2 f2.html/2"},
  };
  for (const Case& c : cases) {
    DocPart* p = Bind("p.html", c.html);
    EXPECT_EQ(Links(p->outLinks), c.links) << c.what;
    // Links are kept twice, once at each end. Every out-link must have an in-link at its target,
    // with the same saved bits.
    for (PartLink* l = p->outLinks; l; l = l->next) {
      PartLink* in = PartLinkFind(l->part->inLinks, p);
      ASSERT_NE(in, nullptr) << c.what;
      EXPECT_EQ(in->flags & kLinkSavedBits, l->flags & kLinkSavedBits) << c.what;
    }
    // The next case binds p.html again, so the part is deleted first to keep one case's links out
    // of the next.
    DocDeletePart(mw_, p, true);
  }
  // The folder part of a link through it is a folder.
  Bind("q.html", "<a href=\"sub/x.html\">x</a>");
  EXPECT_STREQ(Part("sub")->mimeType, "application/x-wenddir");
}

TEST_F(LinksTest, UpNextAndStyleBindTheirParts) {
  // When this page is bound, b.html is known only from its anchor. Binding b.html below fills that
  // same part in, which the mutual-link checks rely on.
  DocPart* home = Bind("index.html", "<a href=\"b.html\">b</a>");
  DocPart* b = Bind("b.html",
                    "<head><link rel=\"UP\" href=\"index.html\"><link rel=\"NEXT\" href=\"index.html\">"
                    "<link rel=\"STYLE\" href=\"s.css\"></head><a href=\"index.html\">back</a>");
  EXPECT_EQ(b->up, home);
  EXPECT_TRUE(b->flags & kPartUpLinksHere);
  // With false as second argument, Links gives the names without the flags.
  EXPECT_EQ(Links(home->children, false), "b.html");
  EXPECT_EQ(b->nextPage, home);
  ASSERT_NE(b->stylePart, nullptr);
  EXPECT_STREQ(b->stylePart->name, "s.css");
  EXPECT_FALSE(b->stylePart->flags & kPartPresent);  // a ghost until the file is known
  // Mutual links both ways.
  EXPECT_TRUE(PartLinkFind(home->outLinks, b)->flags & kLinkMutual);
  EXPECT_TRUE(PartLinkFind(b->outLinks, home)->flags & kLinkMutual);
}

TEST_F(LinksTest, FullUpdateRemovesLostLinksAndTheGhostsNobodyNames) {
  DocPart* p = Bind("p.html", "<a href=\"gone.html\">g</a> <a href=\"kept.html\">k</a>");
  DocPart* other = Bind("o.html", "<a href=\"kept.html\">k</a>");
  ASSERT_NE(Part("gone.html"), nullptr);
  // The part's bound page is edited in place, so the update below works on the page the part
  // already knows.
  DocInfo* page = static_cast<DocInfo*>(p->bound);
  // Edit: the anchor to gone.html is removed from the text.
  HtmlDoc* h = html_parse_bytes("<a href=\"kept.html\">k</a>", 25, nullptr, nullptr);
  // The 25 passed to the parser is the byte length of the literal and has to change with it. False
  // as last argument is what this test uses to refill an existing page.
  PageFromHtmlDoc(page, h, false);
  html_free_doc(h);
  while (ParaPendingCount()) ParaFreePending();
  // Null asks for a full update, which also drops links no longer in the text. Passing one
  // element, as the next test does, only adds.
  PageUpdateLinks(page, nullptr);
  EXPECT_EQ(Part("gone.html"), nullptr);
  EXPECT_EQ(Links(p->outLinks, false), "kept.html");
  // kept.html stays while o.html still names it.
  EXPECT_EQ(Links(Part("kept.html")->inLinks, false), "o.html p.html");
  EXPECT_NE(other, nullptr);
}

TEST_F(LinksTest, ElementUpdateOnlyAdds) {
  // The page starts without links, so the one found later can only come from the form.
  DocPart* p = Bind("p.html", "<p>text</p>");
  DocInfo* page = static_cast<DocInfo*>(p->bound);
  Para* form = ParaNew(TAG_FORM, nullptr);
  form->SetAttrs(mystrdup(" ACTION=\"post.cgi\""));
  PageUpdateLinks(page, form);
  EXPECT_EQ(Links(p->outLinks), "post.cgi/8");  // form action, seen, changed
  // The form was never put into the page, so the test frees it itself.
  html_free_paras(form);
}

TEST_F(LinksTest, DeletingALinkedPartLeavesAGhostWithItsLinks) {
  DocPart* a = Bind("a.html", "<a href=\"b.html\">b</a>");
  DocPart* b = Bind("b.html", "<a href=\"c.html\">c</a>");
  DocDeletePart(mw_, b, true);
  DocPart* ghost = Part("b.html");
  // The ghost is the same record, not a new part of that name, so the link from a.html still
  // points to it.
  ASSERT_EQ(ghost, b);
  EXPECT_FALSE(ghost->flags & kPartPresent);
  EXPECT_EQ(Links(a->outLinks, false), "b.html");
  EXPECT_EQ(ghost->outLinks, nullptr);
  EXPECT_EQ(Part("c.html"), nullptr);  // its own ghost target went with its links
  // Deleting the page that names it takes the ghost away too.
  DocDeletePart(mw_, a, true);
  // The link from a.html was the last one naming the ghost, so the MiniWeb ends with no parts.
  EXPECT_EQ(mw_->firstPart, nullptr);
}

TEST_F(LinksTest, CyclesAndSelfLinksNeverLoopAndCleanUpWhole) {
  DocPart* a = Bind("a.html", "<a href=\"b.html\">b</a><a href=\"#x\">self</a>");
  DocPart* b = Bind("b.html", "<head><link rel=UP href=\"a.html\"></head><a href=\"a.html\">a</a>");
  Bind("c.html", "<head><link rel=UP href=\"c.html\"></head>x");  // its own parent
  EXPECT_NE(PartLinkFind(a->outLinks, a), nullptr);
  // b.html still names a.html here, both as link and as Up part, so a.html may stay as a ghost
  // until b.html is deleted too.
  DocDeletePart(mw_, a, true);
  DocDeletePart(mw_, b, true);
  DocDeletePart(mw_, Part("c.html"), true);
  // Reports each leftover by name, which tells more than a check for an empty list.
  for (DocPart* p = mw_->firstPart; p; p = p->next) ADD_FAILURE() << "left: " << p->name;
}

TEST_F(LinksTest, ImportOfAFileInTheFolderBindsWithoutCopying) {
  EXPECT_EQ(DocImport(mw_, "/site/pic.gif", -1, -1, -1), 1);
  DocPart* p = Part("pic.gif");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->flags & kPartPresent);
  // Anything else needs the import service, which says so.
  xvt_test_push_answer(1);
  // The answer is queued beforehand because the call puts up a message box; -1 is the result for a
  // file outside the root.
  EXPECT_EQ(DocImport(mw_, "/elsewhere/x.html", -1, -1, -1), -1);
}

TEST_F(LinksTest, MapLinksReplaceTheMapPartsLinks) {
  const char* areas1[] = {"a.html", "#local", "", "b.html#x"};
  // The count must match the array. The entry with only a fragment and the empty one make no link,
  // and b.html#x and d.html#y lose their fragments, which leaves four links with the picture last.
  DocAddMapLinks(mw_, "m.wdm", 4, areas1, "d.html#y", "pic.gif");
  DocPart* m = Part("m.wdm");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Links(m->outLinks, false), "d.html b.html a.html pic.gif");
  const char* areas2[] = {"a.html"};
  DocAddMapLinks(mw_, "m.wdm", 1, areas2, nullptr, "pic.gif");
  // The second call drops b.html and d.html. With no other part naming it, d.html disappears
  // altogether.
  EXPECT_EQ(Links(m->outLinks, false), "a.html pic.gif");
  EXPECT_EQ(Part("d.html"), nullptr);
  EXPECT_TRUE(mw_->flags & kMwMapLinksAdded);
}

// ---- The independent check ----

class OracleTest : public MiniWebTest {
 protected:
  // Binds every file as a page of a MiniWeb rooted at dir and compares each
  // page's out-links with the oracle's, kind by kind.
  MiniWebDoc* Check(const std::string& dir, const std::vector<std::string>& names) {
    MiniWebDoc* mw = DocNew(dir.c_str());
    std::vector<std::string> files;
    for (const std::string& n : names) {
      files.push_back(dir + "/" + n);
      DocInfo* page = Page(dir + "/" + n, ReadAll(dir + "/" + n));
      page->miniWebRoot = mystrdup(dir.c_str());
      DocBindPage(mw, page->url, page);
    }
    // All files go to the oracle in one call, after every page is bound.
    mwtest::LinkSets want = mwtest::Oracle(files);
    EXPECT_FALSE(want.empty());
    size_t compared = 0;
    for (const std::string& n : names) {
      DocPart* p = DocFindPart(mw, n.c_str());
      // Keyed by name, so the order of links on a page does not count here. Only the list,
      // embedded and form bits are compared; other bits, such as the mutual one, are masked off.
      std::map<std::string, int> got;
      for (PartLink* l = p->outLinks; l; l = l->next)
        got[l->part->name] = static_cast<int>(l->flags & (kLinkInList | kLinkEmbedded | kLinkForm));
      EXPECT_EQ(got, want[n]) << n;
      compared += got.size();
    }
    // Guards against a pass in which both sides found no links at all.
    EXPECT_GT(compared, 0u);
    return mw;
  }
};

TEST_F(OracleTest, FixturePagesMatchPythonsParser) {
  std::vector<std::string> names;
  DIR* d = opendir(BRELVO_FIXTURES "/html");
  ASSERT_NE(d, nullptr);
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    // The size test keeps substr in range and also skips a file named just .html.
    if (n.size() > 5 && n.substr(n.size() - 5) == ".html") names.push_back(n);
  }
  closedir(d);
  // readdir gives no fixed order; sorting makes the binding order the same on every run.
  std::sort(names.begin(), names.end());
  Check(BRELVO_FIXTURES "/html", names);
}

TEST_F(OracleTest, GeneratedSiteMatchesAndItsBrokenLinksAreTheGhosts) {
  // mkdtemp writes the final name over the X characters, so this must be a writable array.
  char dir[] = "/tmp/mwsiteXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string gen = std::string("python3 " BRELVO_MINIWEB_TESTS "/gen_site.py ") + dir + " 500";
  ASSERT_EQ(std::system(gen.c_str()), 0);
  std::vector<std::string> names;
  for (int i = 0; i < 500; ++i) {
    char n[32];
    // Three digits with leading zeros: 7 gives p007.html and the last page is p499.html. The names
    // have to agree with those the generator writes.
    std::snprintf(n, sizeof n, "p%03d.html", i);
    names.push_back(n);
  }
  MiniWebDoc* mw = Check(dir, names);
  // Targets that are neither a page of the site, nor a URL, nor a file on
  // disk are exactly the planted broken links and the form handlers.
  std::set<std::string> missing;
  for (DocPart* p = mw->firstPart; p; p = p->next) {
    if ((p->flags & kPartPresent) || !p->inLinks) continue;
    if (p->flags & kPartPresent) continue;
    std::string name = p->name;
    if (name.find("://") != std::string::npos) continue;
    // A file that is on disk but was not bound as a page is a good target, so it does not count as
    // missing.
    if (FILE* f = std::fopen((std::string(dir) + "/" + name).c_str(), "r")) {
      std::fclose(f);
      continue;
    }
    // rfind from position 0 tests for a prefix: names starting with cgi are the form handlers.
    if (name.rfind("cgi", 0) == 0) continue;
    missing.insert(name);
  }
  std::set<std::string> planted;
  std::istringstream in(ReadAll(std::string(dir) + "/broken.txt"));
  for (std::string line; std::getline(in, line);) planted.insert(line);
  EXPECT_EQ(missing, planted);
  // The set drops repeated lines, so this also shows that the 70 planted names are distinct.
  EXPECT_EQ(planted.size(), 50u + 20u);
  std::system((std::string("rm -rf ") + dir).c_str());
}

}  // namespace
