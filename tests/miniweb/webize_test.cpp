// Webize of folders on disk: the parts are the folder's entries, the links
// are those of the independent extractor, the home page follows the
// default names, sub-folders are webized on idle passes, regenerating keeps
// what is still linked, and a symlink out of the folder is not followed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "life_fixture.h"

using namespace mwtest;

namespace {

class Webize : public LifeTest {
 protected:
  MiniWebDoc* WebizeAndWait(const std::string& folder, bool subDirs = false) {
    EXPECT_EQ(WebizeChosen(nullptr, folder.c_str(), false, subDirs, true), 1);
    Run();
    return DocFindOpen(folder.c_str());
  }
  static std::set<std::string> PartNames(MiniWebDoc* mw, uint32_t flag) {
    std::set<std::string> names;
    for (DocPart* p = mw->firstPart; p; p = p->next)
      if (p->flags & flag) names.insert(p->name);
    return names;
  }
  std::set<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    xvt_fsys_list_dir(folder.c_str(), &names);
    std::set<std::string> out;
    for (const std::string& n : names)
      if (n != "." && n != ".." && n != "document.wdd") out.insert(n);
    return out;
  }
};

// Each HTML page's out-links against the oracle's for the same files.
void ExpectOracleLinks(MiniWebDoc* mw, const std::string& folder, const std::set<std::string>& pages) {
  std::vector<std::string> files;
  for (const std::string& n : pages) files.push_back(folder + "/" + n);
  LinkSets want = Oracle(files);
  ASSERT_FALSE(want.empty());
  size_t compared = 0;
  for (const std::string& n : pages) {
    DocPart* p = DocFindPart(mw, n.c_str());
    ASSERT_NE(p, nullptr) << n;
    std::map<std::string, int> got;
    for (PartLink* l = p->outLinks; l; l = l->next)
      got[l->part->name] = static_cast<int>(l->flags & (kLinkInList | kLinkEmbedded | kLinkForm));
    EXPECT_EQ(got, want[n]) << n;
    compared += got.size();
  }
  EXPECT_GT(compared, pages.size());
}

TEST_F(Webize, AGeneratedSiteBecomesAMiniWebWithTheOraclesLinks) {
  const std::string site = dir_ + "/site";
  ASSERT_EQ(std::system(("python3 " BRELVO_MINIWEB_TESTS "/gen_site.py '" + site + "' 30").c_str()), 0);
  MiniWebDoc* mw = WebizeAndWait(site, true);
  ASSERT_NE(mw, nullptr);
  // Every entry of the folder is a listed part; the folders are folders.
  EXPECT_EQ(PartNames(mw, kPartListed), Entries(site));
  EXPECT_STREQ(DocFindPart(mw, "sub")->mimeType, "application/x-wenddir");
  std::set<std::string> pages;
  for (const std::string& n : Entries(site))
    if (n.size() > 5 && n.compare(n.size() - 5, 5, ".html") == 0) pages.insert(n);
  ASSERT_EQ(pages.size(), 30u);
  ExpectOracleLinks(mw, site, pages);
  // The sub-folders were webized on idle passes, each once, and closed.
  MiniWebDoc* sub = DocFindOpen((site + "/sub").c_str());
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(PartNames(sub, kPartListed), Entries(site + "/sub"));
  // Its pages were fetched in the link pass: each part took its page's title.
  for (int i = 0; i < 10; ++i) {
    DocPart* p = DocFindPart(sub, ("s" + std::to_string(i) + ".html").c_str());
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->title, ("Sub " + std::to_string(i)).c_str());
  }
  EXPECT_TRUE(Exists("site/sub/document.wdd"));
  EXPECT_TRUE(Exists("site/img/document.wdd"));
  EXPECT_TRUE(Exists("site/classes/document.wdd"));
  EXPECT_FALSE(Exists("site/document.wdd"));  // the top one is the user's to save
  EXPECT_EQ(DocFindOpen((site + "/sub/sub").c_str()), nullptr);
}

TEST_F(Webize, TheHomePageIsTheDefaultNameElseTheMostLinkingElseTheFirst) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> files;
    const char* home;
  };
  const Case cases[] = {
      {"index listed second", {{"b.html", "<a href=c.html>c</a>"}, {"index.html", "i"}}, "index.html"},
      {"welcome in any case", {{"a.html", "a"}, {"Welcome.HTM", "w"}}, "Welcome.HTM"},
      {"no links: the first page", {{"a.txt", "t"}, {"b.html", "b"}, {"c.html", "c"}}, "b.html"},
      {"no page: the first entry", {{"x.gif", "g"}, {"y.txt", "t"}}, "x.gif"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string folder = "f" + std::to_string(n++);
    for (const auto& f : c.files) Write(folder + "/" + f.first, f.second);
    MiniWebDoc* mw = WebizeAndWait(dir_ + "/" + folder);
    ASSERT_NE(mw, nullptr) << c.name;
    EXPECT_STREQ(mw->firstPart->name, c.home) << c.name;
  }
}

TEST_F(Webize, RegeneratingKeepsWhatIsLinkedAndDropsTheRest) {
  Write("site/a.html", "<a href=b.html>b</a>");
  Write("site/b.html", "b");
  Write("site/c.html", "nobody links here");
  MiniWebDoc* mw = WebizeAndWait(dir_ + "/site");
  ASSERT_NE(mw, nullptr);
  unlink((dir_ + "/site/b.html").c_str());
  unlink((dir_ + "/site/c.html").c_str());
  Write("site/d.html", "new");
  xvt_test_push_answer(1);  // Regenerate
  EXPECT_EQ(WebizeAndWait(dir_ + "/site"), mw);
  EXPECT_NE(xvt_test_boxes_seen().back().find("exists, regenerate it?"), std::string::npos);
  EXPECT_EQ(PartNames(mw, kPartListed), (std::set<std::string>{"a.html", "d.html"}));
  DocPart* b = DocFindPart(mw, "b.html");
  ASSERT_NE(b, nullptr);  // a ghost that a.html still links to
  EXPECT_FALSE(b->flags & kPartPresent);
  EXPECT_EQ(DocFindPart(mw, "c.html"), nullptr);
  // Cancel leaves it as it is.
  xvt_test_push_answer(2);
  EXPECT_EQ(WebizeChosen(nullptr, (dir_ + "/site").c_str(), false, false, true), 0);
}

TEST_F(Webize, ASymlinkOutOfTheFolderIsNotFollowed) {
  Write("elsewhere/secret.html", "<a href=x.html>x</a>");
  Write("site/a.html", "<a href=inside.html>in</a>");
  ASSERT_EQ(symlink((dir_ + "/elsewhere/secret.html").c_str(), (dir_ + "/site/out.html").c_str()), 0);
  ASSERT_EQ(symlink((dir_ + "/elsewhere").c_str(), (dir_ + "/site/outdir").c_str()), 0);
  ASSERT_EQ(symlink("../site", (dir_ + "/site/loop").c_str()), 0);
  ASSERT_EQ(symlink("a.html", (dir_ + "/site/inside.html").c_str()), 0);
  MiniWebDoc* mw = WebizeAndWait(dir_ + "/site", true);
  ASSERT_NE(mw, nullptr);
  EXPECT_EQ(PartNames(mw, kPartListed), (std::set<std::string>{"a.html", "inside.html"}));
  EXPECT_EQ(DocFindPart(mw, "x.html"), nullptr);
  EXPECT_FALSE(Exists("elsewhere/document.wdd"));
}

TEST_F(Webize, AFolderThatCannotBeListedSaysSo) {
  xvt_test_push_answer(1);
  EXPECT_EQ(WebizeAndWait(dir_ + "/none"), nullptr);
  ASSERT_FALSE(xvt_test_boxes_seen().empty());
  EXPECT_NE(xvt_test_boxes_seen().back().find("Can't find directory"), std::string::npos);
}

TEST_F(Webize, APlainFolderWithAManifestOpensAsItsMiniWeb) {
  Write("site/a.html", "a");
  MiniWebDoc* made = DocNew((dir_ + "/site").c_str());
  DocAddPart(made, "a.html", "text/html", nullptr);
  ASSERT_TRUE(DocSaveManifestLocal(made));
  DocDiscard(made);
  DocOpenFolder((dir_ + "/site/").c_str());
  Run();
  MiniWebDoc* mw = DocFindOpen((dir_ + "/site").c_str());
  ASSERT_NE(mw, nullptr);
  EXPECT_TRUE(mw->flags & kMwLoaded);  // read from its manifest, not listed
  EXPECT_FALSE(mw->flags & kMwPlainFolder);
  EXPECT_NE(DocFindPart(mw, "a.html"), nullptr);
}

}  // namespace
