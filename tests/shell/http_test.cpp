// The browser against a real web server (the lighttpd peer): a typed URL
// shows its page, a click shows the link's target, Back and Forward keep
// scroll positions, a "#name" link scrolls there, a 404 shows the server's
// error page, and a server that never answers ends with the time-out while
// the program stays responsive.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>

#include "../net/peers.h"
#include "platform/net/sock.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_menu.h"
#include "shell_harness.h"
#include "transfer/fetch.h"
#include "view/history.h"
#include "view/inline_object.h"
#include "view/position.h"
#include "view/vpara.h"
#include "view/spacing.h"

namespace {

uint32_t RealTicks() {
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

void Copy(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
}

class HttpBrowse : public ShellRun {
 protected:
  void SetUp() override {
    ShellRun::SetUp();
    std::string error;
    // The peer is waited for in real time; the program runs on the test clock.
    const TickSource old = net_set_tick_source(RealTicks);
    peer = TestPeer::Start("http", "127.0.0.1", PickFreePort(), {}, &error);
    net_set_tick_source(old);
    ASSERT_NE(peer, nullptr) << error;
    Copy(Fixture("first.html"), peer->dir() + "/www/first.html");
    Copy(Fixture("second.html"), peer->dir() + "/www/second.html");
  }
  void TearDown() override {
    ShellRun::TearDown();
    peer.reset();
  }
  void Type(const std::string& url) {
    PageWindow* pw = Window();
    XvtWindow loc = xvt_win_get_ctl(pw->bar, kBarLocationList);
    xvt_vobj_set_title(loc, "");
    ASSERT_TRUE(xvt_test_ctl_type(loc, url.c_str()));
    ASSERT_TRUE(xvt_test_ctl_key(loc, XvtTestDlgKey::Enter));
  }
  void Click(const char* url) {
    PageWindow* pw = Window();
    XvtPoint at;
    ASSERT_TRUE(LinkPoint(pw->view, url, &at)) << url;
    xvt_test_click(pw->pane, at);
  }
  std::unique_ptr<TestPeer> peer;
};

TEST_F(HttpBrowse, TypedUrlLinksBackForwardAndAnchors) {
  Start({Fixture("second.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page"); }));
  Type(peer->base() + "/first.html");
  ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }));
  PageWindow* pw = Window();
  EXPECT_EQ(std::string(pw->view->doc->url), peer->base() + "/first.html");
  EXPECT_EQ(xvt_test_shown_title(pw->win), "First Page");

  View* first = pw->view;
  for (int i = 0; i < 2; ++i) xvt_test_scroll(pw->pane, VSCROLL, XvtTestScroll::LineDown);
  ASSERT_EQ(first->scrollY, 26);
  Click("second.html");
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page") && pw->view != first; }));
  EXPECT_EQ(std::string(pw->view->doc->url), peer->base() + "/second.html");

  xvt_menu_choose(pw->win, kCmdBackward);
  ASSERT_TRUE(Shows("First Page"));
  EXPECT_EQ(pw->view, first);
  EXPECT_EQ(pw->view->scrollY, 26);
  xvt_menu_choose(pw->win, kCmdForward);
  ASSERT_TRUE(Shows("Second Page"));
  xvt_menu_choose(pw->win, kCmdBackward);
  ASSERT_TRUE(Shows("First Page"));

  const int i = ViewFindAnchor(pw->view, "far");
  ASSERT_GE(i, 0);
  Click("#far");
  EXPECT_EQ(pw->view->scrollY, pw->view->anchors[i].y - kAnchorTopMargin);
}

TEST_F(HttpBrowse, TypedUrlWithAFragmentScrollsThereOnceShown) {
  Start({Fixture("second.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page"); }));
  Type(peer->base() + "/first.html#far");
  PageWindow* pw = Window();
  ASSERT_TRUE(TickUntil([&] { return Shows("First Page") && pw->view->scrollY > 0; }));
  const int i = ViewFindAnchor(pw->view, "far");
  ASSERT_GE(i, 0);
  EXPECT_EQ(pw->view->scrollY, pw->view->anchors[i].y - kAnchorTopMargin);
}

TEST_F(HttpBrowse, NotFoundShowsTheServersErrorPage) {
  Start({Fixture("second.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page"); }));
  Type(peer->base() + "/missing.html");
  PageWindow* pw = Window();
  ASSERT_TRUE(TickUntil([&] {
    return pw->view->doc && pw->view->doc->url && std::string(pw->view->doc->url).find("missing") != std::string::npos &&
           !(pw->view->doc->flags & kDocLoading);
  }));
  EXPECT_TRUE(pw->view->doc->flags & kDocLoadFailed);
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
  EXPECT_NE(std::string(pw->statusText).find("404"), std::string::npos) << pw->statusText;
}

TEST_F(HttpBrowse, SilentServerTimesOutAndTheTickGoesOn) {
  SilentServer server;
  Start({Fixture("second.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page"); }));
  sock_set_timeout(2000);
  Type(server.Url());
  PageWindow* pw = Window();
  int ticks = 0;
  const bool ended = TickUntil([&] {
    xvt_test_clock_advance(50);
    ++ticks;
    return !crud_busy();
  }, 200);
  ASSERT_TRUE(ended);
  EXPECT_GE(ticks, 40);  // the time-out took its 2 s of ticks, one by one
  // The status line says why: the server did not respond.
  EXPECT_NE(std::string(pw->statusText).find("not responding"), std::string::npos) << pw->statusText;
  EXPECT_TRUE(pw->view->doc->flags & kDocLoadFailed);
}

}  // namespace

namespace {

// A click on a server-side map (an ISMAP image in a link) asks the link's
// URL with the point pressed, relative to the image, as its query.
TEST_F(HttpBrowse, AServerSideMapIsAskedWithThePointPressed) {
  Copy(std::string(BRELVO_FIXTURES) + "/images/page/rose.gif", peer->dir() + "/www/rose.gif");
  {
    std::ofstream out(peer->dir() + "/www/map.html", std::ios::binary);
    out << "<HTML><HEAD><TITLE>Map</TITLE></HEAD><BODY><P>Pick: <A HREF=\"first.html?old#x\"><IMG SRC=\"rose.gif\" "
           "WIDTH=48 HEIGHT=32 BORDER=0 ISMAP></A></BODY></HTML>";
  }
  Start({peer->base() + "/map.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("Map"); }));
  PageWindow* pw = Window();
  View* v = pw->view;
  const InlineObject* image = nullptr;
  for (vpara* vp = v->vparaRoot; vp && !image; vp = VparaNext(vp))
    for (int i = 0; i < vp->objectCount; ++i)
      if (vp->objects[i].flags & kObjIsmap) image = &vp->objects[i];
  ASSERT_NE(image, nullptr);
  XvtPoint at;
  at.h = static_cast<short>(image->x + 10 - v->scrollX);
  at.v = static_cast<short>(static_cast<int32_t>(image->y) + 20 - v->scrollY);
  xvt_test_mouse_move(pw->pane, at);
  xvt_test_click(pw->pane, at);
  ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }));
  ASSERT_NE(pw->view->doc->url, nullptr);
  EXPECT_EQ(std::string(pw->view->doc->url), peer->base() + "/first.html?10,20");
}

// A conditional fetch of a page that did not change leaves the window as it
// is; once the file changed on the server the new page shows.
TEST_F(HttpBrowse, FetchIfModifiedAsksOnlyForWhatChanged) {
  Start({Fixture("second.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page"); }));
  const std::string url = peer->base() + "/first.html";
  Type(url);
  ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }));
  PageWindow* pw = Window();
  View* shown = pw->view;
  DocInfo* page = shown->doc;
  CrudRequest* r = FetchURLIfModified(url.c_str(), pw->view, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->flags & kReqConditional);
  EXPECT_EQ(r->on_progress, nullptr);
  ASSERT_NE(r->referer, nullptr);
  EXPECT_EQ(std::string(r->referer), url);
  ASSERT_TRUE(TickUntil([&] { return !crud_busy(); }));
  // Not loaded again: the same view shows the same page (the status line
  // may still say "done:" for the request itself).
  EXPECT_EQ(pw->view, shown);
  EXPECT_EQ(pw->view->doc, page);
  EXPECT_FALSE(page->flags & kDocLoading);
  EXPECT_TRUE(Shows("First Page"));

  {
    std::ofstream out(peer->dir() + "/www/first.html", std::ios::binary | std::ios::trunc);
    out << "<HTML><HEAD><TITLE>Changed Page</TITLE></HEAD><BODY><P>New.</P></BODY></HTML>";
  }
  // A later modification time than the copy the program holds.
  const std::string later = peer->dir() + "/www/first.html";
  std::system(("touch -d '+1 hour' '" + later + "'").c_str());
  ASSERT_NE(FetchURLIfModified(url.c_str(), pw->view, nullptr), nullptr);
  ASSERT_TRUE(TickUntil([&] { return Shows("Changed Page"); }));
}

}  // namespace
