// MiniWebs through the real start-up: a page loaded from a MiniWeb's folder
// is bound to it, a manifest opened as a page opens its MiniWeb, Save All
// writes the pages and the manifest, File > New MiniWeb makes one, and a
// server folder is webized into the same links as the independent
// extractor finds.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/mem.h"
#include "miniweb/lifecycle.h"
#include "miniweb/manifest.h"
#include "miniweb/miniweb.h"
#include "miniweb/webize.h"
#include "../net/peers.h"
#include "platform/net/sock.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_menu.h"
#include "shell/location_chooser.h"
#include "shell/miniweb_window.h"
#include "shell_harness.h"
#include "transfer/fetch.h"

namespace {

class MiniWebRun : public ShellRun {
 protected:
  void TearDown() override {
    ShellRun::TearDown();
    DocDestroyAll();
    DocRegistriesClear();
    MiniWebSetWorkingFolder(nullptr);
  }
  std::string Write(const std::string& rel, const std::string& bytes) {
    const std::string path = userDir + "/" + rel;
    std::system(("mkdir -p '" + path.substr(0, path.rfind('/')) + "'").c_str());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // A folder with a manifest that lists its pages.
  std::string Site(const std::vector<std::string>& pages) {
    const std::string root = userDir + "/site";
    for (const std::string& p : pages) Write("site/" + p, "<title>" + p + "</title><a href=\"x.html\">x</a>");
    MiniWebDoc* made = DocNew(root.c_str());
    for (const std::string& p : pages) DocAddPart(made, p.c_str(), "text/html", nullptr);
    EXPECT_TRUE(DocSaveManifestLocal(made));
    DocDiscard(made);
    return root;
  }
  bool SawBox(const std::string& text) {
    for (const std::string& b : xvt_test_boxes_seen())
      if (b.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(MiniWebRun, APageLoadedFromAMiniWebsFolderIsBoundToIt) {
  const std::string root = Site({"a.html", "b.html"});
  Write("loose/c.html", "<title>c.html</title>");
  Start({root + "/a.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("a.html"); }));
  DocInfo* doc = Window()->view->doc;
  ASSERT_TRUE(TickUntil([&] { return doc->miniWeb != nullptr; }));
  MiniWebDoc* mw = DocFindOpen(root.c_str());
  ASSERT_NE(mw, nullptr);
  EXPECT_EQ(doc->miniWeb, mw);
  EXPECT_EQ(DocFindPart(mw, "a.html")->bound, doc);
  // Its links are the part's.
  EXPECT_NE(PartLinkFind(DocFindPart(mw, "a.html")->outLinks, DocFindPart(mw, "x.html")), nullptr);
  // A page outside stays on its own.
  FollowURL((userDir + "/loose/c.html").c_str(), Window()->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return Shows("c.html") && !crud_busy(); }));
  EXPECT_EQ(Window()->view->doc->miniWeb, nullptr);
}

TEST_F(MiniWebRun, AManifestOpenedAsAPageOpensItsMiniWeb) {
  const std::string root = Site({"a.html"});
  Write("bad/document.wdd", "not a manifest\n");
  Start({Fixture("first.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }));
  FollowURL((root + "/document.wdd").c_str(), Window()->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return !crud_busy() && DocFindOpen(root.c_str()); }));
  MiniWebDoc* mw = DocFindOpen(root.c_str());
  EXPECT_TRUE(mw->flags & kMwLoaded);
  EXPECT_NE(DocFindPart(mw, "a.html"), nullptr);
  EXPECT_NE(MiniWebWinOfDoc(mw), nullptr);  // shown in its window
  EXPECT_FALSE(SawBox("MiniWebs are not available"));
  // A damaged one asks whether to regenerate it.
  xvt_test_push_answer(2);  // Cancel
  FollowURL((userDir + "/bad/document.wdd").c_str(), Window()->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return !crud_busy(); }));
  EXPECT_TRUE(SawBox("/bad/document.wdd is corrupt.  Do you want to regenerate it?"));
  EXPECT_EQ(DocFindOpen((userDir + "/bad").c_str()), nullptr);
}

TEST_F(MiniWebRun, SaveAllWritesTheChangedPagesAndTheManifest) {
  const std::string root = Site({"a.html"});
  Start({root + "/a.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("a.html") && Window()->view->doc->miniWeb; }));
  PageWindow* pw = Window();
  MiniWebDoc* mw = pw->view->doc->miniWeb;
  pw->view->doc->flags |= kDocEditApproved;
  TypeAtStart(pw, "Typed ");
  ASSERT_TRUE(pw->view->doc->flags & kDocModified);
  EXPECT_TRUE(mw->flags & kMwModifiedMark);
  DocAddPart(mw, "new.gif", "image/gif", nullptr);
  DocMarkModified(mw);
  EXPECT_TRUE(DocSaveAll(mw));
  std::string page, manifest;
  ASSERT_TRUE(xvt_fsys_read_file((root + "/a.html").c_str(), &page));
  EXPECT_NE(page.find("Typed "), std::string::npos);
  ASSERT_TRUE(xvt_fsys_read_file((root + "/document.wdd").c_str(), &manifest));
  EXPECT_NE(manifest.find("new.gif"), std::string::npos);
  EXPECT_FALSE(pw->view->doc->flags & kDocModified);
  EXPECT_FALSE(mw->flags & kMwModifiedMark);
}

TEST_F(MiniWebRun, NewMiniWebFromTheFileMenuMakesOneInTheWorkingFolder) {
  Start({Fixture("first.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }));
  MiniWebSetWorkingFolder(userDir.c_str());
  Write("mw1/x.txt", "taken");
  MenuCommand(Window(), 1307);
  MiniWebDoc* mw = DocFindOpen((userDir + "/mw2").c_str());
  ASSERT_NE(mw, nullptr);
  EXPECT_NE(MiniWebWinOfDoc(mw), nullptr);
  std::string manifest;
  EXPECT_TRUE(xvt_fsys_read_file((userDir + "/mw2/document.wdd").c_str(), &manifest));
}

// File > Open of a folder through the chooser: a folder without a manifest
// is webized (its pages become parts, their links the graph's), one with a
// manifest opens as that MiniWeb; either shows the MiniWeb window and opens
// no page window for the folder's listing.
TEST_F(MiniWebRun, FileOpenOfAFolderShowsItsMiniWeb) {
  Write("plain/index.html", "<title>Home</title><a href=\"a.html\">a</a>");
  Write("plain/a.html", "<title>A</title>");
  const std::string site = Site({"b.html"});
  struct Case {
    std::string typed, root;
    bool hadManifest;
  } cases[] = {
      {userDir + "/plain/", userDir + "/plain", false},
      {site, site, true},
  };
  Start({Fixture("first.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }));
  for (const Case& c : cases) {
    ASSERT_TRUE(xvt_menu_choose(Window()->win, kCmdOpen)) << c.typed;
    XvtWindow dlg = LocationDlgOf(kLocOpen);
    ASSERT_NE(dlg, NULL_WIN) << c.typed;
    ASSERT_TRUE(TickUntil([&] { return !crud_busy(); }));
    XvtWindow field = xvt_win_get_ctl(dlg, 9);
    xvt_vobj_set_title(field, "");
    xvt_test_ctl_type(field, c.typed.c_str());
    xvt_test_step();
    xvt_test_ctl_click(xvt_win_get_ctl(dlg, 3));  // the main button, "Open"
    xvt_test_step();
    EXPECT_EQ(LocationDlgOf(kLocOpen), NULL_WIN) << c.typed;
    ASSERT_TRUE(TickUntil([&] { return !crud_busy() && !WebizeJobsRunning() && DocFindOpen(c.root.c_str()); }))
        << c.typed;
    MiniWebDoc* mw = DocFindOpen(c.root.c_str());
    EXPECT_NE(MiniWebWinOfDoc(mw), nullptr) << c.typed;
    EXPECT_EQ(PageWindows().size(), 1u) << c.typed;
    if (c.hadManifest) {
      EXPECT_TRUE(mw->flags & kMwLoaded);
      EXPECT_NE(DocFindPart(mw, "b.html"), nullptr);
    } else {
      DocPart* home = DocFindPart(mw, "index.html");
      DocPart* a = DocFindPart(mw, "a.html");
      ASSERT_TRUE(home && a);
      EXPECT_EQ(mw->firstPart, home);  // the home page comes first
      EXPECT_NE(PartLinkFind(home->outLinks, a), nullptr);
    }
  }
}

// Starting with a blank MiniWeb (-mweb, the start view's "blank MiniWeb")
// makes a new MiniWeb with its first page, bound to it, in a page window.
TEST_F(MiniWebRun, AStartWithABlankMiniWebMakesItsFirstPage) {
  MiniWebSetWorkingFolder(userDir.c_str());
  Start({"-mweb"});
  MiniWebDoc* mw = DocFindOpen((userDir + "/mw1").c_str());
  ASSERT_NE(mw, nullptr);
  EXPECT_NE(MiniWebWinOfDoc(mw), nullptr);
  ASSERT_TRUE(TickUntil([&] { return !PageWindows().empty() && Window()->view && Window()->view->doc; }));
  DocInfo* page = Window()->view->doc;
  EXPECT_EQ(page->miniWeb, mw);
  ASSERT_NE(mw->firstPart, nullptr);
  EXPECT_EQ(mw->firstPart->bound, page);
  ASSERT_NE(page->url, nullptr);
  EXPECT_EQ(std::string(page->url).rfind(userDir + "/mw1/", 0), 0u) << page->url;
}

// The same generated site on the test peers' server as the local webize
// tests use, webized over the network.
TEST_F(MiniWebRun, AServerFolderIsWebizedWithTheOraclesLinks) {
  std::string error;
  const TickSource old = net_set_tick_source(WallClockTicks);
  std::unique_ptr<TestPeer> peer = TestPeer::Start("grisby", "127.0.0.1", PickFreePort(), {}, &error);
  net_set_tick_source(old);
  ASSERT_NE(peer, nullptr) << error;
  const std::string local = peer->dir() + "/root/site";
  const std::string gen = BRELVO_SOURCE_DIR "/tests/miniweb/gen_site.py";
  ASSERT_EQ(std::system(("python3 " + gen + " '" + local + "' 30").c_str()), 0);
  Start({Fixture("first.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }));
  const std::string url = peer->base() + "/site";
  ASSERT_EQ(WebizeChosen(nullptr, (url + "/").c_str(), false, false, true), 1);
  ASSERT_TRUE(TickUntil([&] { return !WebizeJobsRunning(); }));
  MiniWebDoc* mw = DocFindOpen(url.c_str());
  ASSERT_NE(mw, nullptr);
  // The oracle reads the same files from the server's folder.
  std::string cmd = "python3 " BRELVO_SOURCE_DIR "/tests/miniweb/link_oracle.py";
  std::vector<std::string> pages;
  for (int i = 0; i < 30; ++i) {
    char n[32];
    std::snprintf(n, sizeof n, "p%03d.html", i);
    pages.push_back(n);
    cmd += " '" + local + "/" + n + "'";
  }
  std::map<std::string, std::map<std::string, int>> want;
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[4096];
  while (std::fgets(line, sizeof line, p)) {
    std::string s(line);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    const size_t a = s.find('\t'), b = s.rfind('\t');
    if (a == std::string::npos || a == b) continue;
    want[s.substr(0, a)][s.substr(a + 1, b - a - 1)] = std::stoi(s.substr(b + 1));
  }
  EXPECT_EQ(pclose(p), 0);
  ASSERT_EQ(want.size(), 30u);
  for (const std::string& n : pages) {
    DocPart* part = DocFindPart(mw, n.c_str());
    ASSERT_NE(part, nullptr) << n;
    std::map<std::string, int> got;
    for (PartLink* l = part->outLinks; l; l = l->next)
      got[l->part->name] = static_cast<int>(l->flags & (kLinkInList | kLinkEmbedded | kLinkForm));
    EXPECT_EQ(got, want[n]) << n;
  }
  EXPECT_STREQ(DocFindPart(mw, "sub")->mimeType, "application/x-wenddir");
  // A page fetched from the folder now is bound to the webized MiniWeb.
  FollowURL((url + "/p001.html").c_str(), Window()->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return Shows("Page 1") && !crud_busy(); }));
  EXPECT_EQ(Window()->view->doc->miniWeb, mw);
}

}  // namespace

namespace {

TEST_F(MiniWebRun, QuittingAsksAboutAChangedMiniWebAndCancelKeepsRunning) {
  const std::string root = Site({"a.html"});
  Start({Fixture("first.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }));
  MiniWebDoc* mw = DocOpen(root.c_str(), nullptr);
  ASSERT_NE(mw, nullptr);
  DocAddPart(mw, "b.html", "text/html", nullptr);
  DocMarkModified(mw);
  xvt_test_push_answer(2);  // Cancel
  AppQuit();
  EXPECT_TRUE(SawBox("Save " + root + " and all changed pages in it?"));
  EXPECT_EQ(exitStatus, -1);
  EXPECT_FALSE(AppQuitting());
  EXPECT_EQ(DocFindOpen(root.c_str()), mw);
}

}  // namespace
