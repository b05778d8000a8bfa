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
  void TearDown() override {
    AppletHostReset();
    ShellRun::TearDown();
  }
};

TEST_F(AppletHeldRun, AppletsLaidOutDuringAutoscrollStartWhenItEnds) {
  const std::string plain = userDir + "/plain.html", applet = userDir + "/applet.html";
  std::ofstream(plain) << "<HTML><HEAD><TITLE>Plain</TITLE></HEAD><BODY><P>text</BODY></HTML>";
  std::ofstream(applet) << "<HTML><HEAD><TITLE>Applet</TITLE></HEAD><BODY><P>"
                           "<APPLET CODE=Held.class WIDTH=60 HEIGHT=30></APPLET></BODY></HTML>";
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
  PageWindow* pw = Window();
  ASSERT_NE(pw, nullptr);
  // A drag below the pane scrolls it; the next page comes in meanwhile.
  ViewAutoScroll(pw->view, 10, pw->view->paneHeight + 30);
  ASSERT_TRUE(pw->view->topState->autoScrolling);
  FollowURL(applet.c_str(), pw->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return Shows("Applet") && !Applets(Window()->view->vparaRoot).empty(); }));
  View* v = Window()->view;
  InlineObject* obj = Applets(v->vparaRoot)[0];
  Tick(5);
  EXPECT_FALSE(obj->flags & kObjStarted);
  EXPECT_TRUE(v->topState->pendingApplets);
  EXPECT_EQ(AppletChannelState(), 0) << "nothing was sent, so no Java process yet";
  // The pointer comes back into the pane: the window starts the applet.
  ViewAutoScroll(v, 10, 10);
  ASSERT_TRUE(TickUntil([&] { return ReadAll(record / "record").find("Start: ") != std::string::npos; }));
  const std::string got = ReadAll(record / "record");
  EXPECT_EQ(got.rfind("Init: ", 0), 0u) << got;
  EXPECT_NE(got.find(" 60 30 "), std::string::npos) << got;
  EXPECT_TRUE(obj->flags & kObjStarted);
  EXPECT_FALSE(v->topState->pendingApplets);
}

}  // namespace
