// Developer tool: opens a window or dialog definition offscreen and writes
// what it shows as a PNG, so its layout can be looked at.
//
//   dialog_snapshot ID OUT.png     one definition
//   dialog_snapshot --all DIR      every definition, as DIR/ID.png
//
// Exits 1 when a definition is missing, cannot be opened, or shows any
// message box (an internal error among them) while it opens, or a picture
// cannot be written (with the system's reason); 2 on a wrong command line;
// --help prints the usage and exits 0.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/testing/xvt_test.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_menu.h"
#include "resources/res.h"

// Leaks inside the system libraries the toolkit loads are theirs.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libQt6\nleak:libglib\nleak:libdbus\nleak:libgobject\n";
}

namespace {

int boxes = 0;

int CountBox(const XvtModalBox& box) {
  std::fprintf(stderr, "dialog_snapshot: box \"%s: %s\"\n", box.title, box.text);
  ++boxes;
  return 1;
}

long Quiet(XvtWindow, XvtEvent*) { return 0; }

bool Snapshot(long id, const std::string& out) {
  XvtWinDef* defs = xvt_res_get_win_def(id);
  if (!defs) {
    std::fprintf(stderr, "dialog_snapshot: no window or dialog %ld\n", id);
    return false;
  }
  const int before = boxes;
  XvtWindow w;
  if (defs[0].kind == WD_MODAL || defs[0].kind == WD_MODELESS) {
    defs[0].kind = WD_MODELESS;  // shown and left open for the picture
    w = xvt_dlg_create_def(defs, 0, Quiet, 0);
  } else {
    w = xvt_win_create_def(defs, xvt_app_get_task_win(), 0, Quiet, 0);
  }
  xvt_res_free_win_def(defs);
  if (!w) {
    std::fprintf(stderr, "dialog_snapshot: %ld could not be opened\n", id);
    return false;
  }
  xvt_test_step();
  errno = 0;
  bool ok = xvt_test_window_png(w, out.c_str());
  if (!ok) std::fprintf(stderr, "dialog_snapshot: cannot write %s: %s\n", out.c_str(), std::strerror(errno));
  xvt_vobj_destroy(w);
  xvt_test_step();
  return ok && boxes == before;
}

}  // namespace

constexpr const char* kUsage = "usage: dialog_snapshot ID OUT.png | dialog_snapshot --all DIR\n";

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (argv[1][0] == '-' && std::strcmp(argv[1], "--all") != 0) {
    std::fprintf(stderr, "dialog_snapshot: unknown option %s\n%s", argv[1], kUsage);
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  xvt_test_app();
  xvt_dm_set_script(CountBox);
  xvt_menu_set_loader(xvt_res_get_menu, xvt_res_free_menu);
  xvt_ctl_set_icon_loader([](long id) { return xvt_res_get_image(id); });
  bool ok = true;
  if (std::string(argv[1]) == "--all") {
    for (long id : ResWindowIds()) ok = Snapshot(id, std::string(argv[2]) + "/" + std::to_string(id) + ".png") && ok;
  } else {
    char* end = nullptr;
    long id = std::strtol(argv[1], &end, 10);
    if (!end || *end) {
      std::fprintf(stderr, "dialog_snapshot: \"%s\" is not a number\n", argv[1]);
      return 2;
    }
    ok = Snapshot(id, argv[2]);
  }
  return ok ? 0 : 1;
}
