/*
 * Gives the main window its smallest size and its drop handler, prepares a cache folder for the
 * document store's temporary files, and opens files dropped on the main window or on a page pane.
 * AppSetupFolders fixes the folder path, and CacheTempName then builds file names from that path
 * and a running counter. The store is hooked to CacheTempName only once the folder is known to
 * exist. Drops on either kind of window end in DropFilesOpen, with or without a view to reuse.
 */
#include "shell/task_window.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/mem.h"
#include "base/path.h"
#include "crud/store.h"
#include "document/filenames.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_place.h"
#include "platform/toolkit/xvt_proc.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/alert.h"
#include "shell/pagewin.h"
#include "shell/part_drag.h"
#include "shell/url_drops.h"
#include "transfer/fetch.h"
#include "view/view.h"

namespace {

// Held through a pointer that is never deleted, so the path can still be read while static objects
// are destroyed at exit. An empty path means there is no cache folder.
std::string& Folder() {
  static auto* folder = new std::string;
  return *folder;
}
int counter = 0;

// Called by fsys_walkdir for each entry; data is the folder path handed through. Subfolders stay,
// only files are removed.
void RemoveEntry(void* data, const char* name) {
  if (!std::strcmp(name, ".") || !std::strcmp(name, "..")) return;
  const std::string path = *static_cast<const std::string*>(data) + "/" + name;
  if (!fsys_isdir(path.c_str())) fsys_unlink(path.c_str());
}

// Characters that end a temporary name's extension.
bool EndsName(char c) { return c && std::strchr(" \"#%'*+,/:;<=>?[]`|\\", c); }

void TaskDropped(XvtWindow, XvtPoint, const char* const* paths, int count) { DropFilesOpen(paths, count, nullptr); }

void PaneDropped(XvtWindow pane, XvtPoint, const char* const* paths, int count) {
  auto* view = PointerOf<View>(xvt_vobj_get_data(pane));
  DropFilesOpen(paths, count, view);
}

}  // namespace

void AppSetupFolders() {
  xvt_vobj_set_title(xvt_app_get_task_win(), AppName());
  char* path = UserDirPath("dqcache");
  Folder() = path ? path : "";
  myfree(path);
  if (Folder().empty()) return;
  if (!fsys_isdir(Folder().c_str())) fsys_mkdir(Folder().c_str());
  else fsys_walkdir(Folder().c_str(), RemoveEntry, &Folder());
  if (fsys_isdir(Folder().c_str())) crud_set_tempname_hook(CacheTempName);
}

std::string CacheFolder() { return Folder(); }

const char* CacheTempName(const char* ext, char* buffer, size_t size) {
  if (!buffer || size == 0) return nullptr;
  // A cache folder that went away: the store's own private folder.
  if (Folder().empty() || !fsys_isdir(Folder().c_str())) return crud_default_tempname(ext, buffer, size);
  for (int tries = 0; tries < 100000; ++tries) {
    char name[32];
    std::snprintf(name, sizeof name, "%08d.%.3s", ++counter, ext && *ext ? ext : "tmp");
    // Index 8 is the dot after eight digits, so only the extension can be cut: for "a?b" the name
    // becomes "00000001.a".
    for (int i = 8; i < 16 && name[i]; ++i)
      if (EndsName(name[i])) {
        name[i] = 0;
        break;
      }
    const std::string full = Folder() + "/" + name;
    // Tested before the file is made, so a buffer that is too small leaves no stray file behind.
    if (full.size() >= size) return nullptr;
    // Made exclusively, so no other caller takes the same name.
    const int fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      std::snprintf(buffer, size, "%s", full.c_str());
      return buffer;
    }
    // Only a name already taken is worth another number; any other error would repeat for each
    // try.
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

void DropFilesOpen(const char* const* paths, int count, View* view) {
  // From the last to the first: the first lands in the view itself.
  bool opened = false;
  // With three paths and a view, 2 and 1 get new windows and 0 then loads in the view. Without a
  // view, 0 gets a new window too.
  for (int i = count - 1; i >= 0; --i) {
    if (!paths[i] || !*paths[i]) continue;
    if (i == 0 && view) FollowURL(paths[i], view, "drag & drop");
    else OpenURL(paths[i], view, kOpenNewWindow, kFetchBrowse, "drag & drop");
    opened = true;
  }
  // The drop is answered with its sound (silent where none can play).
  if (opened) xvt_sound_play((ProgramDirFolder() + "/drop.wav").c_str());
}

void PaneAcceptDrops(XvtWindow pane) {
  xvt_win_set_drop_handler(pane, PaneDropped);
  xvt_win_set_url_drop_handler(pane, PaneUrlsDropped);
  PartDropsOnPagePane(pane);
}

void TaskWindowInstall() {
  XvtWindow task = xvt_app_get_task_win();
  xvt_win_set_min_size(task, kTaskMinWidth, kTaskMinHeight);
  xvt_win_set_drop_handler(task, TaskDropped);
  AppSetupFolders();
}
