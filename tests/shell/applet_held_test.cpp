// The page window holds applets back while a drag scrolls its pane: a page
// laid out meanwhile gets placeholders but no Init or Start on the wire
// (a recording stand-in for the Java side, tests/applets/fake_applet_peer.py),
// and once the scroll ends the window's idle step starts them.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "applets/applets.h"
#include "shell/pagewin.h"
#include "shell_harness.h"
#include "transfer/fetch.h"
#include "view/cursor_keys.h"
#include "view/inline_object.h"
#include "view/top_state.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

namespace fs = std::filesystem;

std::string peer;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<InlineObject*> Applets(vpara* vp) {
  std::vector<InlineObject*> out;
  for (; vp; vp = vp->next) {
    for (int i = 0; i < vp->objectCount; ++i)
      if (vp->objects[i].kind == kObjApplet) out.push_back(&vp->objects[i]);
    auto more = Applets(vp->firstChild);
    out.insert(out.end(), more.begin(), more.end());
  }
  return out;
}

class AppletHeldRun : public ShellRun {
 protected:
  // An earlier run's quit closed the channel for good: a fresh host.
  void SetUp() override {
    AppletHostReset();
    ShellRun::SetUp();
  }
  void TearDown() override {
    AppletHostReset();  // the stand-in ends here
    ShellRun::TearDown();
    AppletHostReset();  // and the quit's Exit mark goes
  }
};

TEST_F(AppletHeldRun, AppletsLaidOutDuringAutoscrollStartWhenItEnds) {
  const std::string plain = userDir + "/plain.html";
  std::ofstream(plain) << "<HTML><HEAD><TITLE>Plain</TITLE></HEAD><BODY><P>text</BODY></HTML>";
  const fs::path record = fs::path(userDir) / "peer";
  fs::create_directories(record);
  setenv("APPLET_PEER_DIR", record.c_str(), 1);
  Start({plain});
  ASSERT_TRUE(TickUntil([&] { return Shows("Plain"); }));
  // The recording stand-in in place of the Java runtime.
  peer = std::string(BRELVO_PEERS_DIR) + "/../applets/fake_applet_peer.py";
  AppletHostHooks h;
  h.javaSetting = [] { return peer.c_str(); };
  h.javaOptions = [](std::vector<std::string>*) { return true; };
  AppletHostHooksInstall(h);
  AppletHostSetConnectTimeout(15000);
  struct Case {
    const char* what;
    int width;
    void (*begin)(PageWindow* pw);
    void (*end)(PageWindow* pw);
  };
  const Case cases[] = {
      {"the pointer comes back into the pane", 60,
       [](PageWindow* pw) { ViewAutoScroll(pw->view, 10, pw->view->paneHeight + 30); },
       [](PageWindow* pw) { ViewAutoScroll(pw->view, 10, 10); }},
      {"the button comes up", 70,
       [](PageWindow* pw) {
         // A press in the pane, and the drag's step with the pointer below it.
         xvt_test_mouse_down(pw->view->win, XvtPoint{20, 20});
         xvt_test_step();
         ViewAutoScroll(pw->view, 10, pw->view->paneHeight + 30);
       },
       [](PageWindow* pw) {
         xvt_test_mouse_up(pw->view->win, XvtPoint{20, 20});
         xvt_test_step();
       }},
  };
  std::string before;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string page = userDir + "/applet" + std::to_string(c.width) + ".html";
    std::ofstream(page) << "<HTML><HEAD><TITLE>Applet " << c.width << "</TITLE></HEAD><BODY><P>"
                        << "<APPLET CODE=Held.class WIDTH=" << c.width << " HEIGHT=30></APPLET></BODY></HTML>";
    const std::string title = "Applet " + std::to_string(c.width);
    PageWindow* pw = Window();
    ASSERT_NE(pw, nullptr);
    // A drag below the pane scrolls it; the next page comes in meanwhile.
    c.begin(pw);
    ASSERT_TRUE(pw->view->topState->autoScrolling);
    FollowURL(page.c_str(), pw->view, nullptr);
    ASSERT_TRUE(TickUntil([&] { return Shows(title.c_str()) && !Applets(Window()->view->vparaRoot).empty(); }));
    View* v = Window()->view;
    InlineObject* obj = Applets(v->vparaRoot)[0];
    Tick(5);
    EXPECT_FALSE(obj->flags & kObjStarted);
    EXPECT_TRUE(v->topState->pendingApplets);
    // (The page left may have stopped its own applet meanwhile.)
    EXPECT_EQ(ReadAll(record / "record").find("Init: ", before.size()), std::string::npos)
        << "no Init for this page yet";
    // The scroll ends: the window starts the applet, with its size.
    c.end(Window());
    size_t init = std::string::npos, start = std::string::npos;
    ASSERT_TRUE(TickUntil([&] {
      const std::string got = ReadAll(record / "record");
      init = got.find("Init: ", before.size());
      start = init == std::string::npos ? init : got.find("\nStart: ", init);
      return start != std::string::npos && got.find('\n', start + 1) != std::string::npos;
    }));
    const std::string got = ReadAll(record / "record");
    const std::string initLine = got.substr(init, got.find('\n', init) - init);
    EXPECT_NE(initLine.find(" " + std::to_string(c.width) + " 30 "), std::string::npos) << initLine;
    EXPECT_TRUE(obj->flags & kObjStarted);
    EXPECT_FALSE(v->topState->pendingApplets);
    before = got.substr(0, got.find('\n', start + 1) + 1);
  }
}

}  // namespace
