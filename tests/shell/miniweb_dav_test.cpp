// A MiniWeb on an ordinary WebDAV server (the lighttpd peer's /dav/ folder)
// through the program's own start-up: a page renamed in the MiniWeb window
// is written under its new name first, every page that links to it is
// rewritten on the server, and the old file is deleted only after them.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "miniweb/graph_draw.h"
#include "miniweb/miniweb.h"
#include "platform/testing/xvt_test.h"
#include "platform/toolkit/xvt_win.h"
#include "save_support.h"
#include "shell/miniweb_window.h"
#include "shell_harness.h"

namespace {

class DavMiniWebRun : public ShellRun {
 protected:
  void SetUp() override {
    ShellRun::SetUp();
    if (!WebDavAvailable()) GTEST_SKIP() << "lighttpd-mod-webdav is not installed";
    std::string error;
    peer = StartWebServer(&error);
    ASSERT_NE(peer, nullptr) << error;
    site = peer->dir() + "/www/dav/site";
    ASSERT_EQ(std::system(("cp -r '" + std::string(BRELVO_FIXTURES) + "/miniweb/site' '" + site + "'").c_str()), 0);
  }
  void TearDown() override {
    ShellRun::TearDown();
    DocDestroyAll();
    DocRegistriesClear();
    peer.reset();
  }
  bool Has(const char* name) const { return access((site + "/" + name).c_str(), F_OK) == 0; }
  std::unique_ptr<TestPeer> peer;
  std::string site;
};

TEST_F(DavMiniWebRun, ARenameWritesTheNewFileRelinksThePagesThenDeletesTheOld) {
  if (!peer) return;
  const std::string news = ReadFileBytes(site + "/news.html");
  Start({peer->base() + "/dav/site/index.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("Site Home"); }));
  ASSERT_NE(Window()->miniWebButton, NULL_WIN);
  xvt_test_click(Window()->miniWebButton, XvtPoint{10, 10});
  ASSERT_TRUE(TickUntil([&] { return MiniWebWindows().size() == 1; }));
  MiniWebWin* w = MiniWebWindows()[0];
  MiniWebDoc* mw = GraphViewDoc(&w->view);
  ASSERT_NE(mw, nullptr);
  DocPart* part = DocFindPart(mw, "news.html");
  ASSERT_NE(part, nullptr);
  xvt_dwin_update(w->pane);

  const XvtRect r = GraphLabelBox(&w->view, part);
  xvt_test_click(w->pane, XvtPoint{static_cast<short>((r.top + r.bottom) / 2), static_cast<short>(r.left + 2)});
  xvt_test_step();
  ASSERT_EQ(w->view.renamed, part);
  xvt_test_key(w->pane, XvtTestKey::Backspace);
  for (const char* ch = "latest.html"; *ch; ++ch) xvt_test_char(w->pane, static_cast<unsigned char>(*ch));
  xvt_test_reset_boxes();
  xvt_test_key(w->pane, XvtTestKey::Enter);
  xvt_test_step();
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen()[0];
  EXPECT_EQ(w->statusText, "Renamed news.html to latest.html; relinked 2 pages");
  EXPECT_EQ(DocFindPart(mw, "latest.html"), part);

  // The server's files: the page under its new name, the two pages that
  // linked to it rewritten, the old name gone.
  EXPECT_EQ(ReadFileBytes(site + "/latest.html"), news);
  EXPECT_FALSE(Has("news.html"));
  for (const char* page : {"index.html", "about.html"}) {
    const std::string bytes = ReadFileBytes(site + "/" + page);
    EXPECT_NE(bytes.find("<A HREF=\"latest.html\">News</A>"), std::string::npos) << page << ": " << bytes;
    EXPECT_EQ(bytes.find("news.html"), std::string::npos) << page << ": " << bytes;
  }
  // In that order: the new file, then the pages, then the old file.
  // The server logs each request as "METHOD PATH", in the order it took
  // them; stopped, it has written them all.
  peer->Stop();
  const std::string log = ReadFileBytes(peer->dir() + "/access.log");
  const size_t putNew = log.find("PUT /dav/site/latest.html");
  const size_t putIndex = log.find("PUT /dav/site/index.html");
  const size_t putAbout = log.find("PUT /dav/site/about.html");
  const size_t del = log.find("DELETE /dav/site/news.html");
  ASSERT_NE(putNew, std::string::npos) << log;
  ASSERT_NE(del, std::string::npos) << log;
  EXPECT_LT(putNew, putIndex) << log;
  EXPECT_LT(putIndex, del) << log;
  EXPECT_LT(putAbout, del) << log;
}

}  // namespace
