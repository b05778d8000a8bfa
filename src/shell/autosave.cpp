/*
 * Keeps a map from open pages to their backup files and writes, removes and reads back those
 * files. AutosaveIdle watches the interval and hands over to AutosaveAll, which first drops the
 * entries of pages that have left the page list and then calls AutosaveDoc for the pages marked
 * kDoc2AutosaveDue. AutosaveDoc clears that mark only after a successful write, so a page that
 * failed is tried again at the next run. CrashRecover enters the files it reads in the same map,
 * so a recovered page goes on saving to the file it came from.
 */
#include "shell/autosave.h"

#include <map>
#include <string>
#include <vector>

#include "base/mem.h"
#include "document/filenames.h"
#include "document/page.h"
#include "html/lhtml.h"
#include "platform/sys/xvt_clock.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_dm.h"
#include "shell/messages.h"
#include "shell/pagewin.h"
#include "shell/prefs.h"

namespace {

uint32_t lastRunTicks = 0;
// Tells "no run yet" apart from a run at tick 0, so the first idle call with autosave on runs at
// once.
bool ranOnce = false;
int nameCounter = 0;
// Each page's file, kept for the page's life once given.
std::map<const DocInfo*, std::string> paths;

bool Exists(const std::string& path) {
  XvtFileAttr a{};
  return xvt_fsys_get_file_attr(path.c_str(), &a);
}

// The counter goes up before each try: with Auto1.html and Auto2.html left on disk, the first name
// given is Auto3.html, and files still to be recovered are not overwritten.
std::string NewName() {
  const std::string folder = AutosaveFolder();
  std::string path;
  do {
    path = folder + "/Auto" + std::to_string(++nameCounter) + ".html";
  } while (Exists(path) && nameCounter < 1000000);
  return path;
}

// Compares pointers and never reads through doc, so it can be asked about a page that is already
// freed.
bool Listed(const DocInfo* doc) {
  for (DocInfo* d = PageListHead(); d; d = d->next)
    if (d == doc) return true;
  return false;
}

}  // namespace

std::string AutosaveFolder() {
  char* p = UserDirPath("AutoSave");
  std::string folder = p ? p : "AutoSave";
  myfree(p);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string AutosavePathOf(const DocInfo* doc) {
  auto it = paths.find(doc);
  return it == paths.end() ? "" : it->second;
}

void AutosaveReset() {
  lastRunTicks = 0;
  ranOnce = false;
  nameCounter = 0;
  paths.clear();
}

void AutosaveIdle() {
  const long interval = PrefsGet().autoSaveFrequency;
  if (interval <= 0) return;
  const uint32_t now = xvt_time_get_ticks();
  // The unsigned difference survives a wrap of the tick counter: from 0xFFFFFF00 to 0x100 it gives
  // 512. With an interval of 5, exactly 5000 ticks still wait and 5001 run.
  if (ranOnce && now - lastRunTicks <= static_cast<uint32_t>(interval) * 1000u) return;
  ranOnce = true;
  lastRunTicks = now;
  AutosaveAll();
}

void AutosaveAll() {
  // Forget the files of pages that are gone.
  for (auto it = paths.begin(); it != paths.end();) {
    // A stale entry has to go because a new page may get the same address and would take over the
    // old file. The file itself stays on disk.
    if (!Listed(it->first)) it = paths.erase(it);
    else ++it;
  }
  for (DocInfo* d = PageListHead(); d; d = d->next)
    if ((d->flags2 & kDoc2AutosaveDue) && !(d->flags & (kDocLoadFailed | kDocSaveAsRewrite))) AutosaveDoc(d);
}

bool AutosaveDoc(DocInfo* doc) {
  if (!doc) return false;
  bool first = false;
  auto it = paths.find(doc);
  if (it == paths.end()) {
    xvt_fsys_mkdir_all(AutosaveFolder().c_str());
    it = paths.emplace(doc, NewName()).first;
    first = true;
  }
  std::string html;
  PageWriteHtmlBlocks(
      doc, 1, 1,
      [](void* d, const char* bytes, size_t n) {
        static_cast<std::string*>(d)->append(bytes, n);
        return 0;
      },
      &html);
  // Atomic: a kill at any moment leaves the last whole copy.
  if (xvt_fsys_write_file_atomic(it->second.c_str(), html.data(), html.size())) {
    doc->flags2 &= ~kDoc2AutosaveDue;
    return true;
  }
  // Said only on the attempt that gave the page its name. The map entry stays after a failure, so
  // later attempts reuse the name and fail without repeating the message.
  if (first) MsgNoAutosaveFile();
  return false;
}

void AutosaveDelete(DocInfo* doc) {
  if (!doc) return;
  // Cleared even when the page has no file yet, or the next run would write one.
  doc->flags2 &= ~kDoc2AutosaveDue;
  auto it = paths.find(doc);
  if (it == paths.end()) return;
  xvt_fsys_remove(it->second.c_str());
  paths.erase(it);
}

DocInfo* AutosaveReadFile(const std::string& path, bool* badly) {
  if (badly) *badly = false;
  std::string bytes;
  if (!xvt_fsys_read_file(path.c_str(), &bytes)) return nullptr;
  HtmlDoc* h = html_parse_bytes(bytes.data(), bytes.size(), nullptr, nullptr);
  if (!h) return nullptr;
  if (!h->baseHref || !*h->baseHref) {
    html_free_doc(h);
    if (badly) *badly = true;
    return nullptr;
  }
  const std::string url = h->baseHref;
  DocInfo* doc = PageNew(url.c_str(), nullptr, nullptr, nullptr);
  if (!doc) {
    html_free_doc(h);
    return nullptr;
  }
  PageFromHtmlDoc(doc, h, true);
  html_free_doc(h);
  // The BASE only recorded where the page came from.
  myfree(doc->baseHref);
  doc->baseHref = nullptr;
  doc->flags |= kDocEditApproved | kDocModified | kDocHasContent;
  // The file already holds this content, so nothing is written until the page is marked due again.
  doc->flags2 &= ~kDoc2AutosaveDue;
  return doc;
}

int CrashRecover() {
  // The folder is made by the first autosave; none means nothing to recover.
  const std::string folder = AutosaveFolder();
  std::vector<std::string> names;
  if (!xvt_fsys_list_dir(folder.c_str(), &names)) return 0;
  int opened = 0;
  for (const std::string& name : names) {
    const size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    if (ext != ".html" && ext != ".htm" && ext != ".HTML" && ext != ".HTM") continue;
    const std::string path = folder + "/" + name;
    bool badly = false;
    DocInfo* doc = AutosaveReadFile(path, &badly);
    if (badly) {
      xvt_dm_post_error("Internal Error: File was autosaved badly, cannot recover it.");
      // Removed so that the same error does not come back at each start. A file that cannot be
      // read or parsed is left where it is.
      xvt_fsys_remove(path.c_str());
      continue;
    }
    if (!doc) continue;
    paths[doc] = path;
    if (PageWinOpen(doc)) ++opened;
  }
  if (opened) xvt_dm_post_note("Recovering old files");
  return opened;
}
