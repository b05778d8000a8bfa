// Runs the program's own start-up inside a test: the hooks, the preference
// file in a private user folder, the style sheets and the command line, on
// the offscreen toolkit with the manual clock. The task window's tick is
// driven by the test (Tick, TickUntil).
#pragma once
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <functional>
#include <string>
#include <vector>

#include "crud/request.h"
#include "crud/task.h"
#include "document/page.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/testing/xvt_test.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/pagewin.h"
#include "shell/prefs.h"
#include "shell/quit.h"
#include "shell/splash.h"
#include "shell/startup.h"
#include "view/draw.h"
#include "view/inline_object.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/view.h"
#include "view/vpara.h"

// The pane point of the middle of the first link area whose URL is `url`.
inline bool LinkPoint(View* v, const char* url, XvtPoint* at) {
  if (v->linksStale) ViewCollectHotAreas(v);
  for (int i = 0; i < v->linkCount; ++i) {
    const LinkArea& a = v->linkAreas[i];
    if (a.url && std::strcmp(a.url, url) == 0) {
      at->h = static_cast<short>((a.left + a.right) / 2 - v->scrollX);
      at->v = static_cast<short>((a.top + a.bottom) / 2 - v->scrollY);
      return true;
    }
  }
  return false;
}

// A menu command sent to a page window, as its menu bar sends it.
inline void MenuCommand(PageWindow* pw, long tag, bool shift = false) {
  XvtEvent ev{};
  ev.type = E_COMMAND;
  ev.v.cmd.tag = tag;
  ev.v.cmd.shift = shift;
  xvt_win_dispatch_event(pw->win, &ev);
  xvt_test_step();
}

// Puts the caret at the start of the page's first paragraph and types there.
inline void TypeAtStart(PageWindow* pw, const char* text) {
  View* v = pw->view;
  vpara* vp = VparaFirstLeaf(v->vparaRoot);
  ViewSelectRange(v, vp->para->id, 0, vp->para->id, 0);
  xvt_test_type(pw->pane, text);
}

// The view's page as the writer gives it.
inline std::string PageHtml(View* v) {
  std::string out;
  PageWriteHtml(v->doc, 0, 0, 0,
                [](void* d, int c) {
                  static_cast<std::string*>(d)->push_back(static_cast<char>(c));
                  return 0;
                },
                &out);
  return out;
}

// A whole file ("" when it cannot be read).
inline std::string FileBytes(const std::string& path) {
  std::string out;
  xvt_fsys_read_file(path.c_str(), &out);
  return out;
}

// Milliseconds of real time, for waiting on a server that runs in real time.
inline uint32_t WallClockTicks() {
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// A loopback server that accepts connections and never answers.
struct SilentServer {
  SilentServer() {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 4);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~SilentServer() { close(fd); }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/slow.html"; }
  int fd = -1;
  int port = 0;
};

class ShellRun : public testing::Test {
 protected:
  void SetUp() override {
    task = xvt_test_app();
    char tmpl[] = "/tmp/brelvo-shell-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    userDir = tmpl;
    exitStatus = -1;
    AppSetExitHook([](int status) { exitStatus = status; });
  }
  void TearDown() override {
    WinRegistryDestroyAll();
    xvt_test_step();
    for (int i = 0; i < 200 && crud_busy(); ++i) RunTasks();
    while (DocInfo* d = PageListHead()) PageCloseNoAsk(d);
    AppSetExitHook(nullptr);
    PrefsReset();
    std::system(("rm -rf '" + userDir + "'").c_str());
  }
  // Start-up with these command-line arguments (after the program name).
  void Start(const std::vector<std::string>& args, const std::vector<std::string>& early = {}) {
    std::vector<std::string> all = {"brelvo", "-userdir", userDir};
    all.insert(all.end(), early.begin(), early.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    AppPreInit(static_cast<int>(argv.size()), argv.data());
    AppInit(&args);
    SplashClose();  // as the first click would
    xvt_test_step();
  }
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      AppTick();
      xvt_test_step();
    }
  }
  // Ticks until `done`: at most `max` ticks, or with max < 0 for up to 20
  // seconds of real time (servers answer in real time).
  bool TickUntil(const std::function<bool()>& done, int max = -1) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0; max < 0 || i < max; ++i) {
      if (done()) return true;
      if (max < 0 && std::chrono::steady_clock::now() > until) break;
      Tick();
      if (max < 0 && i > 50) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  PageWindow* Window(size_t i = 0) {
    const auto& all = PageWindows();
    return i < all.size() ? all[i] : nullptr;
  }
  // The first window shows a page with this title, laid out and drawn.
  bool Shows(const char* title, size_t i = 0) {
    PageWindow* pw = Window(i);
    if (!pw || !pw->view || !pw->view->doc || !pw->view->doc->title) return false;
    if (std::string(pw->view->doc->title) != title || (pw->view->doc->flags & kDocLoading)) return false;
    PagePaneRefresh(pw);
    return !pw->view->needsFormat;
  }
  static std::string Fixture(const char* name) { return std::string(BRELVO_FIXTURES) + "/shell/" + name; }

  XvtWindow task = NULL_WIN;
  std::string userDir;
  static inline int exitStatus = -1;
};
