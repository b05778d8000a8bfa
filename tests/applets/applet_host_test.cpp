// The applet host on the wire: a recording stand-in for the Java side is
// started in its place (tests/applets/fake_applet_peer.py), and the bytes
// it is sent are checked exactly; the replies it sends act on the views.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../tools/page_snapshot/page_render.h"
#include "applets/applets.h"
#include "base/mem.h"
#include "base/namevalue.h"
#include "crud/queries.h"
#include "crud/request.h"
#include "document/page.h"
#include "forms/forms.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/testing/xvt_test.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_win.h"
#include "view/draw.h"
#include "transfer/fetch.h"
#include "view/cursor_keys.h"
#include "view/history.h"
#include "view/inline_object.h"
#include "view/layout.h"
#include "view/line_state.h"
#include "view/style.h"
#include "view/top_state.h"
#include "view/view.h"
#include "view/vpara.h"

namespace fs = std::filesystem;

namespace {

std::string peerPath;
std::vector<std::string> statuses;
std::vector<std::string> errors;
std::vector<std::pair<View*, View*>> activations;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string Hex(uint32_t v) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "0x%lx", static_cast<unsigned long>(v));
  return buf;
}

class AppletHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xvt_test_app();
    StyleInit(nullptr);
    xvtk_font_set_test_override(true);
    ViewLineStateForgetAll();
    FormsInstallViewHooks();
    AppletsInstallViewHooks();
    folder = fs::temp_directory_path() / ("applet_peer_" + std::to_string(::getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    setenv("APPLET_PEER_DIR", folder.c_str(), 1);
    unsetenv("APPLET_PEER_IMPOSTOR");
    peerPath = std::string(BRELVO_SOURCE_DIR) + "/tests/applets/fake_applet_peer.py";
    statuses.clear();
    errors.clear();
    activations.clear();
    AppletHostHooks h;
    h.javaSetting = [] { return peerPath.c_str(); };
    h.javaOptions = [](std::vector<std::string>* o) {
      o->push_back("-Dapplet.test=1");
      return true;
    };
    h.setStatus = [](View*, const char* text) { statuses.push_back(text); };
    h.errorBox = [](const char* text) { errors.push_back(text); };
    AppletHostHooksInstall(h);
    AppletHostSetConnectTimeout(15000);
    ViewHistoryHooks hh;
    hh.activate = [](View* added, View* old) { activations.push_back({added, old}); };
    ViewHistoryHooksInstall(hh);
  }
  void TearDown() override {
    // A fetch a test started for one of its views goes with the view: left
    // in the queue, it outlived the window and the next test found the
    // network layer busy.
    for (View* v : views) AbortWindowRequests(v, 1, nullptr);
    crud_run_all();
    EXPECT_EQ(crud_busy(), 0) << "a request outlives the test";
    for (View* v : views) {
      XvtWindow pane = v->screenWindow;
      page_render::FreeView(v, v->topState);
      if (pane) xvt_vobj_destroy(pane);
    }
    views.clear();
    AppletHostReset();
    AppletHostHooksInstall(AppletHostHooks{});
    ViewHistoryHooksInstall(ViewHistoryHooks{});
    InlineObjectHooksInstall(InlineObjectHooks{});
    ViewLineStateForgetAll();
    while (BuiltinStyleSheet()->next) StyleSheetUnload(BuiltinStyleSheet()->next);
    xvtk_font_set_test_override(false);
    xvt_test_destroy_windows();
    fs::remove_all(folder);
  }

  View* Show(const std::string& html, const char* url, int width = 600, int height = 400,
             const std::function<void(View*)>& beforeLayout = nullptr) {
    DocInfo* doc = page_render::ParsePage(html.data(), html.size());
    doc->flags |= kDocHasContent;
    myfree(doc->url);
    doc->url = mystrdup(url);
    View* v = ViewNew(doc);
    v->topState = new TopWindowState();
    XvtRect r{0, 0, static_cast<short>(height), static_cast<short>(width)};
    XvtWindow win = xvt_win_create(W_DOC, &r, "applets", 0, xvt_test_app(), 0, nullptr, 0);
    page_render::UsePane(v, win, width, height);
    v->window = win;
    views.push_back(v);
    if (beforeLayout) beforeLayout(v);
    ViewRelayout(v);
    XvtRect all{0, 0, static_cast<short>(v->windowHeight), static_cast<short>(v->windowWidth)};
    ViewDrawRect(v, &all, true);
    return v;
  }

  // Reads replies and waits until the peer's record holds `want` (bounded).
  std::string WaitRecord(const std::string& want, int ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::string got;
    while (std::chrono::steady_clock::now() < end) {
      xvt_app_process_pending_events();
      AppletReplyReader(nullptr);
      got = ReadAll(folder / "record");
      if (got.find(want) != std::string::npos) return got;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return got;
  }
  // Hands the peer a reply to send, and reads until `done` holds.
  void Reply(const std::string& bytes) {
    const fs::path tmp = folder / "tmp";
    std::ofstream(tmp, std::ios::binary) << bytes;
    fs::rename(tmp, folder / ("reply." + std::to_string(replies++)));
  }
  template <typename F>
  bool ReadUntil(F done, int ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      xvt_app_process_pending_events();
      AppletReplyReader(nullptr);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  static std::vector<InlineObject*> Applets(vpara* vp) {
    std::vector<InlineObject*> out;
    for (; vp; vp = vp->next) {
      for (int i = 0; i < vp->objectCount; ++i)
        if (vp->objects[i].kind == kObjApplet) out.push_back(&vp->objects[i]);
      auto more = Applets(vp->firstChild);
      out.insert(out.end(), more.begin(), more.end());
    }
    return out;
  }
  static std::string Pair(const char* keyword, View* v, InlineObject* o) {
    return std::string(keyword) + ": " + Hex(AppletViewId(v)) + " " + Hex(AppletWindowHandle(o->nativeControl)) +
           "\n";
  }

  fs::path folder;
  int replies = 0;
  std::vector<View*> views;
};

// Two applets of one code URL on a local page: the Init lines byte for
// byte (trailing blank, "file:" document URL, "." code base resolved, only
// the PARAMs directly after the APPLET item), then Start; a reload sends
// Reload for the first and Destroy for the second.
TEST_F(AppletHostTest, InitLinesOfTwoAppletsAndTheirReload) {
  const std::string page = (folder / "page.html").string();
  View* v = Show("<P>x <APPLET CODE=\"Clock.class\" WIDTH=150 HEIGHT=90 NAME=first>"
                 "<PARAM NAME=color VALUE=\"blue\">  <PARAM NAME=speed VALUEREF=\"fast\" VALUE=slow>"
                 "<PARAM NAME=novalue><PARAM VALUE=noname> text <PARAM NAME=late VALUE=no></APPLET>"
                 "<P><APPLET CODE=\"Clock.class\"> <PARAM NAME=a VALUE=b></APPLET>",
                 page.c_str());
  auto objs = Applets(v->vparaRoot);
  ASSERT_EQ(objs.size(), 2u);
  const std::string id = Hex(AppletViewId(v));
  const std::string dir = "file:" + folder.string() + "/";
  const std::string init1 = "Init: " + id + " " + Hex(AppletWindowHandle(objs[0]->nativeControl)) + " \"file:" + page +
                            "\" " + Hex(static_cast<uint32_t>(v->doc->bgColor)) + " \"Clock.class\" \"" + dir +
                            "\" 150 90 \"first\" \"color\"=\"blue\" \"speed\"=\"fast\" \n";
  const std::string init2 = "Init: " + id + " " + Hex(AppletWindowHandle(objs[1]->nativeControl)) + " \"file:" + page +
                            "\" " + Hex(static_cast<uint32_t>(v->doc->bgColor)) + " \"Clock.class\" \"" + dir +
                            "\" 40 20 \"\" \"a\"=\"b\" \n";
  const std::string start = init1 + Pair("Start", v, objs[0]) + init2 + Pair("Start", v, objs[1]);
  EXPECT_EQ(WaitRecord(start), start);
  const std::string argv = ReadAll(folder / "argv");
  EXPECT_EQ(argv.rfind("-Dapplet.test=1\ndunmarq.applet.AppletFactory\n", 0), 0u) << argv;

  const std::string stops = Pair("Stop", v, objs[0]) + Pair("Stop", v, objs[1]) + Pair("Reload", v, objs[0]) +
                            Pair("Destroy", v, objs[1]);
  AppletStopAll(v);
  EXPECT_EQ(WaitRecord(start + stops), start + stops);
  EXPECT_EQ(objs[0]->nativeControl, NULL_WIN);
  EXPECT_TRUE(errors.empty());
}

// Applets laid out while the page is shown before it has all arrived, or
// while a drag scrolls the pane, get no Init and no Start; once the page is
// shown whole (or the pointer comes back into the pane) the page window's
// step starts them, with the size of their boxes.
TEST_F(AppletHostTest, HeldBackAppletsStartWhenThePageIsWholeOrTheScrollEnds) {
  struct Case {
    const char* what;
    std::function<void(View*)> hold, release;
  };
  const std::vector<Case> cases = {
      {"page shown part-loaded", [](View* v) { v->doc->flags2 |= kDoc2ShownPartial; },
       [](View* v) { ShowDocInWindow(v, v->doc, nullptr, false, nullptr, true); }},
      {"drag scrolling below the pane", [](View* v) { ViewAutoScroll(v, 20, v->paneHeight + 40); },
       [](View* v) { ViewAutoScroll(v, 20, 20); }},
  };
  std::string before;  // what the peer recorded of the cases before
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    View* v = Show("<P>x <APPLET CODE=\"Held.class\" WIDTH=150 HEIGHT=90 HSPACE=4 VSPACE=3>"
                   "<PARAM NAME=p VALUE=v></APPLET>",
                   "http://example.test/held.html", 600, 400, c.hold);
    auto objs = Applets(v->vparaRoot);
    ASSERT_EQ(objs.size(), 1u);
    ASSERT_NE(objs[0]->nativeControl, NULL_WIN);
    EXPECT_FALSE(objs[0]->flags & kObjStarted);
    EXPECT_TRUE(v->topState->pendingApplets);
    // Still held: the page window's step leaves them alone.
    AppletStartPending(v);
    EXPECT_FALSE(objs[0]->flags & kObjStarted);
    EXPECT_TRUE(v->topState->pendingApplets);
    c.release(v);
    AppletStartPending(v);
    EXPECT_TRUE(objs[0]->flags & kObjStarted);
    EXPECT_FALSE(v->topState->pendingApplets);
    const std::string init = "Init: " + Hex(AppletViewId(v)) + " " + Hex(AppletWindowHandle(objs[0]->nativeControl)) +
                             " \"http://example.test/held.html\" " + Hex(static_cast<uint32_t>(v->doc->bgColor)) +
                             " \"Held.class\" \"http://example.test/\" 150 90 \"\" \"p\"=\"v\" \n";
    // The record is in sending order: nothing of this page went before its Init.
    const std::string want = before + init + Pair("Start", v, objs[0]);
    EXPECT_EQ(WaitRecord(want), want);
    // A second step sends nothing more.
    AppletStartPending(v);
    AppletStartAll(v);
    EXPECT_EQ(WaitRecord(want + "Start", 300), want);
    before = want;
  }
}

// A re-layout stops a running applet and keeps its window: the new layout
// takes it back and starts it again without a new Init; a view that goes
// sends Destroy for the windows it kept.
TEST_F(AppletHostTest, RelayoutKeepsTheWindowAndTheViewDestroysIt) {
  View* v = Show("<P><APPLET CODE=A.class WIDTH=30 HEIGHT=20></APPLET>", "http://example.test/a.html");
  auto objs = Applets(v->vparaRoot);
  ASSERT_EQ(objs.size(), 1u);
  XvtWindow win = objs[0]->nativeControl;
  const std::string start = Pair("Start", v, objs[0]);
  const std::string first = WaitRecord(start);
  ASSERT_NE(first.find(start), std::string::npos);
  const std::string stop = Pair("Stop", v, objs[0]);
  ViewFreeLayout(v);
  EXPECT_EQ(AppletSavedCount(v), 1);
  ViewRelayout(v);
  auto again = Applets(v->vparaRoot);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0]->nativeControl, win);
  EXPECT_EQ(AppletSavedCount(v), 0);
  EXPECT_EQ(WaitRecord(first + stop + start), first + stop + start);
  const std::string destroy = "Destroy: " + Hex(AppletViewId(v)) + " " + Hex(AppletWindowHandle(win)) + "\n";
  XvtWindow pane = v->screenWindow;
  page_render::FreeView(v, v->topState);
  views.clear();
  if (pane) xvt_vobj_destroy(pane);
  EXPECT_EQ(WaitRecord(first + stop + start + stop + destroy), first + stop + start + stop + destroy);
}

// A web page sends its base (or its URL) unchanged, and a code base
// resolved against it; an APPLET without CODE or NAME sends empty quotes.
TEST_F(AppletHostTest, WebPageSendsItsBaseUnchanged) {
  View* v = Show("<HEAD><BASE HREF=\"http://example.test/site/\"></HEAD><P><APPLET CODEBASE=classes/></APPLET>",
                 "http://example.test/dir/page.html");
  auto objs = Applets(v->vparaRoot);
  ASSERT_EQ(objs.size(), 1u);
  const std::string init = "Init: " + Hex(AppletViewId(v)) + " " + Hex(AppletWindowHandle(objs[0]->nativeControl)) +
                           " \"http://example.test/site/\" " + Hex(static_cast<uint32_t>(v->doc->bgColor)) +
                           " \"\" \"http://example.test/site/classes/\" 40 20 \"\" \n";
  EXPECT_EQ(WaitRecord(init + "Start"), init + Pair("Start", v, objs[0]));
}

// Replies ending in CR LF, in CR alone, or cut across two reads are each
// handled once; an id naming no view is only logged.
TEST_F(AppletHostTest, SplitRepliesReachTheStatusLine) {
  View* v = Show("<P><APPLET CODE=A.class></APPLET>", "http://example.test/a.html");
  ASSERT_NE(WaitRecord("Start:").find("Start:"), std::string::npos);
  const std::string id = Hex(AppletViewId(v));
  Reply("Status: " + id + "   one\r\nstatus: " + id + " two\rSync: 7\nStatus: 0x77 nobody\nStat");
  ASSERT_TRUE(ReadUntil([] { return statuses.size() >= 2; }));
  Reply("us: " + id + " three\n");
  ASSERT_TRUE(ReadUntil([] { return statuses.size() >= 3; }));
  EXPECT_EQ(statuses, (std::vector<std::string>{"one", "two", "three"}));
}

// "Resize:" gives the applet's box the new size and lays the page out
// again: what follows the applet on its line moves right.
TEST_F(AppletHostTest, ResizeLaysThePageOutAgain) {
  View* v = Show("<P><APPLET CODE=A.class></APPLET><IMG SRC=x.gif WIDTH=10 HEIGHT=10>", "http://example.test/a.html");
  auto objs = Applets(v->vparaRoot);
  ASSERT_EQ(objs.size(), 1u);
  ASSERT_NE(WaitRecord("Start:").find("Start:"), std::string::npos);
  vpara* vp = v->vparaRoot;
  while (vp && !Applets(vp).size()) vp = vp->next ? vp->next : vp->firstChild;
  auto imageX = [&]() -> int32_t {
    for (vpara* p = v->vparaRoot; p; p = p->next ? p->next : p->firstChild)
      for (int i = 0; i < p->objectCount; ++i)
        if (p->objects[i].kind == kObjImage) return p->objects[i].x;
    return -1;
  };
  const int32_t before = imageX();
  const uint32_t handle = AppletWindowHandle(objs[0]->nativeControl);
  Reply("Resize: " + Hex(AppletViewId(v)) + " " + Hex(handle) + " 300 0x40\n");
  ASSERT_TRUE(ReadUntil([&] { return imageX() != before; }));
  auto now = Applets(v->vparaRoot);
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0]->width, 300 + 2 * now[0]->hspace);
  EXPECT_EQ(now[0]->height, 0x40 + 2 * now[0]->vspace);
  EXPECT_EQ(imageX(), before + 300 - 40);
}

// "Page:" with a URL the window's history holds switches to that view;
// "file:" in front is taken off first.
TEST_F(AppletHostTest, PageRequestSwitchesToTheHistoryView) {
  View* older = Show("<P>old", "/tmp/old.html");
  View* v = Show("<P><APPLET CODE=A.class></APPLET>", "http://example.test/a.html");
  v->back = older;
  older->forward = v;
  ASSERT_NE(WaitRecord("Start:").find("Start:"), std::string::npos);
  Reply("Page: " + Hex(AppletViewId(v)) + " file:/tmp/old.html\n");
  ASSERT_TRUE(ReadUntil([] { return !activations.empty(); }));
  EXPECT_EQ(activations[0].first, older);
  EXPECT_EQ(activations[0].second, v);
  v->back = nullptr;
  older->forward = nullptr;
}

// A page from a server may not have a local file opened; a local page may.
TEST_F(AppletHostTest, PageRequestForALocalFileNeedsALocalPage) {
  const std::string local = (folder / "other.html").string();
  std::ofstream(local) << "<P>other";
  View* web = Show("<P>web", "http://example.test/a.html");
  AppletShowPage(web, ("file:" + local).c_str());
  EXPECT_EQ(crud_busy(), 0);
  View* mine = Show("<P>mine", (folder / "mine.html").c_str());
  AppletShowPage(mine, ("file:" + local).c_str());
  EXPECT_NE(crud_busy(), 0);
  AbortWindowRequests(mine, 1, nullptr);
}

// A detached applet in a window of its own: its Init names the record by
// "~" and its id, with the code base as document URL and white as colour;
// closing the window stops and destroys it, and a "Page:" reply for a
// detached id closes it too.
TEST_F(AppletHostTest, DetachedAppletLinesAndClose) {
  NameValueList* rec = nvlist_new("ImageMap.class", "http://example.test/demo/", 4);
  rec = nvlist_add(rec, "background", "welcome.gif", 0, 0);
  rec = nvlist_add(rec, "hotspot0.rect", "390,34,70,64", 0, 0);
  AppletDetachedOpen(rec, 100, 100, 300, 200);
  XvtWindow win = AppletDetachedWindow();
  ASSERT_NE(win, NULL_WIN);
  XvtRect client;
  xvt_vobj_get_client_rect(win, &client);
  const std::string handle = Hex(AppletWindowHandle(win));
  const std::string init = "Init: ~0x1 " + handle + " \"http://example.test/demo/\" 0xffffff \"ImageMap.class\" "
                           "\"http://example.test/demo/\" " + std::to_string(client.right) + " " +
                           std::to_string(client.bottom) + " \"\" \"background\"=\"welcome.gif\" "
                           "\"hotspot0.rect\"=\"390,34,70,64\" \n";
  const std::string start = init + "Start: ~0x1 " + handle + "\n";
  EXPECT_EQ(WaitRecord(start), start);
  AppletDetachedClose(win);
  EXPECT_EQ(AppletDetachedWindow(), NULL_WIN);
  const std::string closed = start + "Stop: ~0x1 " + handle + "\nDestroy: ~0x1 " + handle + "\n";
  EXPECT_EQ(WaitRecord(closed), closed);

  AppletDetachedOpen(nvlist_new("B.class", "http://example.test/b/", 4), 0, 0, 100, 100);
  XvtWindow second = AppletDetachedWindow();
  ASSERT_NE(second, NULL_WIN);
  Reply("Page: ~0x2 http://example.test/next.html\n");
  EXPECT_TRUE(ReadUntil([] { return AppletDetachedWindow() == NULL_WIN; }));
}

// At quit "Exit:" goes out and nothing after it (the Destroy messages of
// windows closed later are dropped); the process then ends.
TEST_F(AppletHostTest, ExitAtQuitDropsWhatFollows) {
  View* v = Show("<P><APPLET CODE=A.class></APPLET>", "http://example.test/a.html");
  auto objs = Applets(v->vparaRoot);
  ASSERT_EQ(objs.size(), 1u);
  const std::string started = WaitRecord("Start:");
  ASSERT_NE(started.find("Start:"), std::string::npos);
  AppletHostExit();
  AppletSendDestroy(v, objs[0]->nativeControl);
  EXPECT_EQ(WaitRecord("Exit:\n"), started + "Exit:\n");
  AppletHostStop();
  EXPECT_FALSE(AppletProcessRunning());
  EXPECT_EQ(ReadAll(folder / "record"), started + "Exit:\n");
}

// Another local program that connects first, without the token, is shut
// out; the process we started is the one spoken to.
TEST_F(AppletHostTest, ConnectionWithoutTheTokenIsClosed) {
  setenv("APPLET_PEER_IMPOSTOR", "1", 1);
  View* v = Show("<P><APPLET CODE=A.class></APPLET>", "http://example.test/a.html");
  ASSERT_NE(WaitRecord("Start:").find("Start:"), std::string::npos);
  EXPECT_EQ(ReadAll(folder / "impostor"), "closed\n");
  EXPECT_TRUE(statuses.empty());
  EXPECT_EQ(AppletChannelState(), 1);
  (void)v;
}

// Without a Java runtime the applet stays a crossed box: no error, and
// nothing is tried again.
TEST_F(AppletHostTest, NoJavaLeavesCrossedBoxes) {
  AppletHostHooks h;
  h.javaSetting = [] { return "/nonexistent/java"; };
  h.javaOptions = [](std::vector<std::string>*) { return true; };
  h.errorBox = [](const char* text) { errors.push_back(text); };
  AppletHostHooksInstall(h);
  View* v = Show("<BODY BGCOLOR=white><P><APPLET CODE=A.class WIDTH=60 HEIGHT=40></APPLET>",
                 "http://example.test/a.html");
  auto objs = Applets(v->vparaRoot);
  ASSERT_EQ(objs.size(), 1u);
  EXPECT_EQ(AppletChannelState(), -1);
  EXPECT_TRUE(errors.empty());
  XvtWindow win = objs[0]->nativeControl;
  ASSERT_NE(win, NULL_WIN);
  xvt_dwin_invalidate_rect(win, nullptr);
  xvt_dwin_update(win);
  // A frame and both diagonals in black on the page's colour.
  auto black = [&](int x, int y) { return (xvt_test_pixel(win, x, y) & 0xffffff) == 0; };
  EXPECT_TRUE(black(0, 0));
  EXPECT_TRUE(black(59, 39));
  EXPECT_TRUE(black(30, 20));
  EXPECT_TRUE(black(30, 0));
  EXPECT_FALSE(black(30, 10));
}

TEST(AppletJavaPath, SettingThenJavaHomeThenPath) {
  EXPECT_EQ(AppletJavaPath("/opt/jdk/bin/java", "/usr/lib/jvm/x"), "/opt/jdk/bin/java");
  EXPECT_EQ(AppletJavaPath("", "/usr/lib/jvm/x"), "/usr/lib/jvm/x/bin/java");
  EXPECT_EQ(AppletJavaPath(nullptr, "/usr/lib/jvm/x/"), "/usr/lib/jvm/x/bin/java");
  EXPECT_EQ(AppletJavaPath(nullptr, nullptr), "java");
  // A path with blanks stays one argument.
  EXPECT_EQ(AppletCommandLine("/my java/bin/java", {"-cp", "/a b"}, 4242, "t0k"),
            (std::vector<std::string>{"/my java/bin/java", "-cp", "/a b", "dunmarq.applet.AppletFactory", "4242",
                                      "t0k"}));
}

}  // namespace
