#include "shell/external_viewer.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/command_words.h"
#include "base/encoding.h"
#include "base/path.h"
#include "base/url.h"
#include "images/cache.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_proc.h"
#include "shell/alert.h"
#include "shell/busy.h"
#include "shell/messages.h"
#include "shell/prefs.h"
#include "transfer/fetch.h"

namespace {

constexpr int kKindToFile = 5;  // a fetch whose answer is saved, never viewed

// Copies `from` into `to` through a file written beside the target, so a
// failure leaves any file already there as it was. -1: the target could not
// be opened; 0: a read or write failed; 1: done.
int CopyFile(const char* from, const char* to) {
  XvtAtomicFile out;
  if (!xvt_fsys_atomic_open(&out, to, 0)) return -1;
  FILE* in = std::fopen(from, "rb");
  if (!in) {
    xvt_fsys_atomic_abort(&out);
    return 0;
  }
  char buf[65536];
  bool ok = true;
  for (size_t n; ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0;) ok = xvt_fsys_atomic_write(&out, buf, n);
  ok = ok && !std::ferror(in);
  std::fclose(in);
  if (!ok) {
    xvt_fsys_atomic_abort(&out);
    return 0;
  }
  return xvt_fsys_atomic_commit(&out) == 0 ? 1 : 0;
}

bool HasViewer(const char* mime) { return ViewerLookup(mime) >= 0; }

}  // namespace

int ViewerLookup(const char* mime) {
  if (!mime) return -1;
  const auto& table = PrefsGet().tables[kTableViewers];
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i].first == mime) return static_cast<int>(i);
  return -1;
}

std::vector<std::string> ViewerCommand(const char* viewer, const char* file) {
  std::vector<std::string> words = SplitCommandWords(viewer);
  if (words.empty() || words[0].empty()) return {};
  words.emplace_back(file ? file : "");
  return words;
}

int ExternalViewerOrSave(const char* mime, const char* file, const char* url, int kind) {
  if (!file) return 0;
  if (kind != kKindToFile) {
    const int i = ViewerLookup(mime);
    if (i >= 0) {
      // The viewer gets the file as one argument of its own: no shell reads
      // the command, so nothing in the file's name can change what runs.
      const std::string& viewer = PrefsGet().tables[kTableViewers][static_cast<size_t>(i)].second;
      const std::vector<std::string> words = ViewerCommand(viewer.c_str(), file);
      if (!words.empty()) {
        std::vector<const char*> args;
        for (size_t k = 1; k < words.size(); ++k) args.push_back(words[k].c_str());
        args.push_back(nullptr);
        if (xvt_proc_start(words[0].c_str(), args.data())) return 1;
      }
      MsgCantSpawnViewer(viewer.c_str());
    }
  }
  return SaveFetchedFile(file, url, mime, kind);
}

int SaveFetchedFile(const char* file, const char* url, const char* mime, int kind) {
  if (kind != kKindToFile && AskSaveUntypedFile(url) != 1) return 1;
  const char* name = url && *url ? url : "ftp.ftp";
  char path[1000];
  for (;;) {
    if (!AskSaveFileName(name, path, sizeof path)) return 1;
    FixDriveDoubleSlash(path);
    // Text and binary files are copied alike here: the bytes are the same.
    const int copied = CopyFile(file, path);
    if (copied > 0) break;
    if (copied == 0) {
      MsgNoWriteAccess(path);
      return 0;
    }
    if (AskRetryWriteAccess(path) != 1) return 1;
  }
  DownloadDoneAsk(path);
  ImageReload(path);
  if (mime && skip_prefix("application/x-wend-animation", mime) && AskDefaultAnimation() == 1) BusyAnimLoad(path);
  return 1;
}

char* FixDriveDoubleSlash(char* path) {
  if (!path || std::strlen(path) < 4 || path[1] != ':' || path[2] != '\\' || path[3] != '\\') return path;
  std::memmove(path + 2, path + 3, std::strlen(path + 3) + 1);
  return path;
}

void DownloadDoneAsk(const char* path) {
  if (!path) return;
  xvt_sound_play((ProgramDirFolder() + "/filedone.wav").c_str());
  if (!xvt_proc_find("xdg-open")) return;
  const size_t len = std::strlen(path);
  const char* tail = len > 80 ? path + (len - 80) : path;
  if (AlertBox("Open downloaded file", "Yes", "No", nullptr, nullptr, nullptr, "Open %s%.80s now?",
               len > 80 ? "..." : "", tail) == 1)
    xvt_proc_open_document(path);
}

void ExternalViewerInstall() {
  TransferHooks th = TransferHooksGet();
  th.viewerOrSave = ExternalViewerOrSave;
  th.hasViewer = HasViewer;
  TransferHooksInstall(th);
}
