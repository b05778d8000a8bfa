// The program run in a process of its own for the crash test: "edit"
// starts it on a page, types into the page, lets the clock pass the
// autosave interval, says "autosaved" and keeps running until it is
// killed; "check" starts it again in the same user folder and prints what
// came back (URL, modified state, text), then saves and says whether the
// autosave file is gone.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "document/page.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/testing/xvt_test.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/autosave.h"
#include "shell/pagewin.h"
#include "shell/splash.h"
#include "shell/startup.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/view.h"
#include "view/vpara.h"

// As in the test executables: leaks inside the system libraries are theirs.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libQt6\nleak:libglib\nleak:libdbus\nleak:libgobject\n";
}

namespace {

void Tick(int n = 1) {
  for (int i = 0; i < n; ++i) {
    AppTick();
    xvt_test_step();
  }
}

void Start(const std::string& userDir, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"brelvo", "-userdir", userDir};
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  AppPreInit(static_cast<int>(argv.size()), argv.data());
  AppInit(&args);
  SplashClose();
  xvt_test_step();
}

PageWindow* Showing(const char* title) {
  for (int i = 0; i < 2000; ++i) {
    for (PageWindow* pw : PageWindows())
      if (pw->view && pw->view->doc && pw->view->doc->title && std::string(pw->view->doc->title) == title &&
          !(pw->view->doc->flags & kDocLoading)) {
        PagePaneRefresh(pw);
        if (pw->view->vparaRoot) return pw;
      }
    Tick();
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1], userDir = argv[2];
  xvt_test_app();
  // Every box is answered with its first button, and printed.
  xvt_dm_set_script([](const XvtModalBox& box) {
    std::fprintf(stderr, "box %s\n", box.text ? box.text : "");
    return 1;
  });
  if (mode == "edit" && argc >= 4) {
    Start(userDir, {argv[3]});
    PageWindow* pw = Showing("Crash");
    if (!pw) return 3;
    vpara* vp = VparaFirstLeaf(pw->view->vparaRoot);
    ViewSelectRange(pw->view, vp->para->id, 0, vp->para->id, 0);
    xvt_test_type(pw->pane, "kept ");
    Tick();
    xvt_test_clock_advance(31000);
    Tick();
    std::printf("autosaved %s\n", AutosavePathOf(pw->view->doc).c_str());
    std::fflush(stdout);
    for (;;) {
      Tick();
      usleep(10000);
    }
  }
  if (mode == "check") {
    Start(userDir, {});
    PageWindow* pw = Showing("Crash");
    if (!pw) return 3;
    DocInfo* doc = pw->view->doc;
    vpara* vp = VparaFirstLeaf(pw->view->vparaRoot);
    const std::string file = AutosavePathOf(doc);
    std::printf("url %s\nmodified %d\ntext %s\n", doc->url, (doc->flags & kDocModified) ? 1 : 0,
                std::string(vp->para->text, vp->para->length).c_str());
    XvtEvent ev{};
    ev.type = E_COMMAND;
    ev.v.cmd.tag = 1073;
    xvt_win_dispatch_event(pw->win, &ev);
    for (int i = 0; i < 500 && (doc->flags & kDocModified); ++i) Tick();
    XvtFileAttr a{};
    std::printf("saved %d\nautosave file %s\n", (doc->flags & kDocModified) ? 0 : 1,
                xvt_fsys_get_file_attr(file.c_str(), &a) ? "left" : "gone");
    std::fflush(stdout);
    WinRegistryDestroyAll();
    return 0;
  }
  return 2;
}
