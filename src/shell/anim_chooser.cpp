/*
 * Asks for an animation file, loads it at once and, only if that works, makes it the preferred
 * busy animation and saves the preferences. The folder is remembered between calls, for this run
 * only.
 */
#include "shell/anim_chooser.h"

#include <string>

#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_dm_choose.h"
#include "shell/busy.h"
#include "shell/messages.h"
#include "shell/prefs.h"

void BusyAnimChooseFile() {
  // The default folder the first time, the last chosen one after that.
  static std::string lastDir;
  const std::string dir = lastDir.empty() ? xvt_fsys_get_dir() : lastDir;
  char path[1024] = {};
  const int r = xvt_dm_post_file_open("gif", "Set downloading animation to...", dir.c_str(), path, sizeof path);
  if (r == XVT_FL_FAILED) {
    MsgError("Error getting file name.");
    return;
  }
  if (r != XVT_FL_OK || !path[0]) return;
  const std::string chosen = path;
  const size_t slash = chosen.rfind('/');
  // Keeps "/" for a file in the root, where the slash is at 0: "/a.gif" gives "/", "/pics/a.gif"
  // gives "/pics".
  if (slash != std::string::npos) lastDir = chosen.substr(0, slash ? slash : 1);
  if (!BusyAnimLoad(path)) return;  // it said why
  Prefs& p = PrefsGet();
  p.animationFile = chosen;
  p.animation = kBusyAnimFile;
  PrefsChanged();
  PrefsWriteFile();
}
