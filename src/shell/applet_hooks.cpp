// What the applet host asks of the program: the Java runtime and our own
// Java side beside the program, the status line, the window's current
// view and the error box.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "shell/applet_hooks.h"

#include "applets/applets.h"
#include "crud/task.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_dm.h"
#include "shell/applet_dialog.h"
#include "shell/pagewin.h"
#include "shell/prefs.h"

namespace {

// Our own Java side is built into "java" beside the program; without it
// (no JDK at build time) applets stay as their boxes.
bool JavaOptions(std::vector<std::string>* options) {
  // Applet windows go into X11 windows: without an X display (the
  // off-screen platform, Wayland alone) applets stay as their boxes.
  const char* display = std::getenv("DISPLAY");
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (!display || !*display || (platform && std::strcmp(platform, "offscreen") == 0)) return false;
  const std::string classes = xvt_fsys_program_dir() + "/java";
  XvtFileAttr attr;
  if (!xvt_fsys_get_file_attr((classes + "/dunmarq/applet/AppletFactory.class").c_str(), &attr)) return false;
  // The sandbox of the Java side needs the security manager, and the
  // embedding of applet windows the toolkit's X11 classes.
  *options = {"-Djava.security.manager=allow", "--add-exports=java.desktop/sun.awt.X11=ALL-UNNAMED",
              "-Djava.awt.headless=false", "-cp", classes};
  return true;
}

// The page windows' held-back applets start once their page is whole and
// no drag scrolls the pane (checked every tick: either can end anywhere).
void HeldAppletsIdle(void*) {
  for (PageWindow* pw : PageWindows())
    if (pw->view && !pw->closing) AppletStartPending(pw->view);
}

}  // namespace

void AppletShellInstall() {
  AppletsInstallViewHooks();
  AppletHostHooks h;
  h.javaSetting = [] { return PrefsGet().java.c_str(); };
  h.javaOptions = JavaOptions;
  h.setStatus = ViewSetStatus;
  h.currentViewOf = [](View* v) -> View* {
    PageWindow* pw = PageWindowOfView(v);
    return pw && pw->view ? pw->view : v;
  };
  h.errorBox = [](const char* text) { xvt_dm_post_error("%s", text); };
  AppletHostHooksInstall(h);
  IdleTaskAdd(HeldAppletsIdle, nullptr);
  AppletDlgInstall();
}
