// The MiniWeb life cycle: new, open, save, close, delete and move.
#include "miniweb/lifecycle.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/mem.h"
#include "base/url.h"
#include "crud/queries.h"
#include "crud/request.h"
#include "crud/store.h"
#include "crud/task.h"
#include "document/page.h"
#include "document/services.h"
#include "document/urls.h"
#include "miniweb/graph.h"
#include "miniweb/links.h"
#include "miniweb/manifest.h"
#include "miniweb/webize.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_dm.h"

namespace {

std::string gWorkingFolder;

struct Waiter {
  MiniWebAnswer answer;
  bool done = false;
  bool abandoned = false;  // the wait ended first: the callback frees it
};

void WaitDone(void* user, int32_t key) {
  auto* w = static_cast<Waiter*>(user);
  if (w->abandoned) {
    delete w;
    return;
  }
  w->done = true;
  CrudDocInfo info{};
  DocStream* s = crud_open(key, &info);
  if (!s) return;
  w->answer.status = info.status;
  w->answer.type = info.mime_type ? info.mime_type : "";
  char buf[8192];
  for (int32_t n; (n = crud_read(s, buf, sizeof buf)) > 0;) w->answer.body.append(buf, static_cast<size_t>(n));
  crud_close(s);
}

void WaitCleanup(void* user) {
  auto* w = static_cast<Waiter*>(user);
  if (w->abandoned) delete w;
  else w->done = true;
}

// One modal question with a title and up to three buttons: 1, 2 or 3.
int Ask(const char* title, const char* b1, const char* b2, const char* b3, const std::string& text) {
  XvtModalBox box;
  box.kind = XvtBoxKind::Ask;
  box.title = title;
  box.text = text.c_str();
  box.buttons[0] = b1;
  box.buttons[1] = b2;
  box.buttons[2] = b3;
  box.nbuttons = b3 ? 3 : (b2 ? 2 : 1);
  xvt_dm_before_ask();
  return xvt_dm_run_box(box);
}

std::string Fmt(const char* fmt, const char* arg) {
  char buf[1024];
  std::snprintf(buf, sizeof buf, fmt, arg ? arg : "");
  return buf;
}

bool IsPage(const DocPart* p) {
  return p->bound && *static_cast<const int32_t*>(p->bound) == kDocInfoKind;
}
bool IsMiniWeb(const DocPart* p) {
  return p->bound && *static_cast<const int32_t*>(p->bound) == kMiniWebKind;
}

// The manifest's address for a root.
std::string ManifestUrl(const char* root) {
  if (is_url(root)) {
    std::string s = root;
    if (s.empty() || s.back() != '/') s += '/';
    return s + kManifestFileName;
  }
  return path_join(root, kManifestFileName);
}

struct OpenJob {
  MiniWebDoc* mw;
  bool waited = false;  // a waiter frees it; else the callback does
  bool done = false;
};

void OpenDone(void* user, int32_t key) {
  auto* job = static_cast<OpenJob*>(user);
  job->done = true;
  struct Free {
    OpenJob* job;
    ~Free() {
      if (!job->waited) delete job;
    }
  } free_after{job};
  MiniWebDoc* mw = MiniWebFromData(job->mw);
  CrudDocInfo info{};
  DocStream* s = crud_open(key, &info);
  if (mw) {
    DocLoadDone(mw, s, s ? &info : nullptr);
    if (mw->flags & kMwLoaded) DocAdoptOpen(mw);
  }
  if (s) crud_close(s);
}

void OpenCleanup(void* user) {
  auto* job = static_cast<OpenJob*>(user);
  job->done = true;
  if (!job->waited) delete job;
}

// Whether a part's file lies inside the root: a bare name or a relative
// path that never climbs out of it. Only these are the MiniWeb's own.
bool OwnedName(const char* name) {
  if (!name || !*name || name[0] == '/' || is_url(name)) return false;
  std::string s = name;
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find('/', start);
    std::string comp = s.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (comp == ".." || comp.empty() || comp == ".") return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return true;
}

int32_t DeleteUrl(const std::string& url, void* window) {
  return MiniWebRequestWait(crud_delete(url.c_str()), window).status;
}

}  // namespace

MiniWebAnswer MiniWebRequestWait(CrudRequest* r, void* owner) {
  if (!r) return MiniWebAnswer();
  if (InRunTasks()) {
    // No waits inside a task step: the caller defers instead.
    crud_free_request(r);
    return MiniWebAnswer();
  }
  auto* w = new Waiter;
  r = crud_submit(r, WaitDone, WaitCleanup, w, owner);
  if (r) SyncLoop(r);
  MiniWebAnswer out = w->done ? w->answer : MiniWebAnswer();
  if (w->done) delete w;
  else w->abandoned = true;
  return out;
}

void MiniWebSetWorkingFolder(const char* folder) { gWorkingFolder = folder ? folder : ""; }

void MiniWebShowWindow(MiniWebDoc* mw) {
  if (!mw) return;
  if (MiniWebHooksGet().showWindow) MiniWebHooksGet().showWindow(mw);
  else MiniWebNote("The MiniWeb window is not available in this version");
}

// ---- Opening ----

int DocLoadDone(MiniWebDoc* mw, DocStream* stream, const CrudDocInfo* info) {
  if (!mw) return 0;
  const int32_t status = info ? info->status : 1401;
  const bool manifestType = info && info->mime_type && skip_prefix(kManifestMimeType, info->mime_type);
  if (status == 200 && manifestType && stream) {
    std::string bytes;
    char buf[8192];
    crud_rewind(stream);
    for (int32_t n; (n = crud_read(stream, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(n));
    int result = 0;
    DocReadManifestBytes(mw, bytes.data(), bytes.size(), mw->root, &result);
    if (result == kManifestRead) {
      if (info->flags & 1u) mw->flags |= kMwServerFlag;
      else mw->flags &= ~kMwServerFlag;
      GraphPlaceFixedParts(mw);
      GraphRelayout(mw);
      mw->flags |= kMwLoaded;
    } else {
      mw->flags |= kMwBadManifest;
    }
  }
  mw->flags &= ~kMwModified;
  DocUpdateModifiedMark(mw);
  // Only a missing manifest, or an answer that is none, says the folder is
  // no MiniWeb: a refusal or a server's fault may pass.
  if (!(mw->flags & kMwLoaded) && mw->root && (status == 404 || (status == 200 && !manifestType)))
    DocAddNotMiniWeb(mw->root);
  return 1;
}

MiniWebDoc* DocOpenEx(const char* root, void* window, bool wait) {
  if (!root || !*root) return nullptr;
  if (MiniWebDoc* open = DocFindOpen(root)) return open;
  if (DocIsNotMiniWeb(root)) return nullptr;
  MiniWebDoc* mw = DocNew(root);
  const std::string url = ManifestUrl(mw->root);
  CrudRequest* r = crud_get(url.c_str(), nullptr);
  if (!r) {
    DocDiscard(mw);
    return nullptr;
  }
  auto* job = new OpenJob{mw};
  if (wait && InRunTasks()) wait = false;  // no nested waits in a task step
  job->waited = wait;
  r = crud_submit(r, OpenDone, OpenCleanup, job, window);
  if (!wait) return mw;
  if (r) SyncLoop(r);
  if (job->done) delete job;
  else job->waited = false;
  if (!MiniWebFromData(mw)) return nullptr;
  if (!(mw->flags & kMwLoaded)) {
    DocDiscard(mw);
    return nullptr;
  }
  return mw;
}

MiniWebDoc* DocOpen(const char* root, void* window) { return DocOpenEx(root, window, true); }

void DocAdoptOpen(MiniWebDoc* mw) {
  if (!mw || !mw->root) return;
  for (DocInfo* d = PageListHead(); d; d = d->next) {
    if (d->miniWeb || !d->url || (d->flags & kDocLoadFailed)) continue;
    if (!d->miniWebRoot && !path_is_child(d->url, mw->root)) continue;
    if (d->miniWebRoot && DocFindOpen(d->miniWebRoot) != mw) continue;
    if (!path_is_child(d->url, mw->root)) continue;
    const char* last = path_lastname(d->url);
    DocPart* part = DocFindPart(mw, last);
    if (!part) part = DocAddPart(mw, last, d->mimeType, d);
    part->bound = d;
    d->miniWeb = mw;
    if (!d->miniWebRoot) d->miniWebRoot = mystrdup(mw->root);
    // The case of the name follows the MiniWeb.
    if (std::strcmp(last, part->name) != 0 && !std::strchr(part->name, '/')) {
      std::string renamed = DocPartAddress(mw, part->name);
      myfree(d->url);
      d->url = mystrdup(renamed.c_str());
    }
    DocBindLinks(d, part, mw);
    part->flags |= kPartPresent;
    if (DocServicesGet().docRetitleViews) DocServicesGet().docRetitleViews(d);
  }
  for (MiniWebDoc* m = DocFirst(); m; m = m->nextOpen) {
    if (m == mw || m->parent || !m->root || !path_is_child(m->root, mw->root)) continue;
    const char* last = path_lastname(m->root);
    DocPart* part = DocFindPart(mw, last);
    if (!part) part = DocAddPart(mw, last, "application/x-wenddoc", m);
    part->bound = m;
    m->parent = mw;
  }
  DocUpdateModifiedMark(mw);
}

// ---- New MiniWebs ----

std::string NewMiniWebRoot(MiniWebDoc* parent, const char* folder) {
  const bool upper = parent ? parent->nameType != 0 : false;  // no upper-case file names here
  const std::string base = parent ? std::string(parent->root ? parent->root : "") : std::string(folder ? folder : "");
  for (int n = 1; n < 100000; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, upper ? "MW%d" : "mw%d", n);
    std::string root = is_url(base.c_str()) ? (base.back() == '/' ? base : base + "/") + name : path_join(base.c_str(), name);
    if (parent) {
      if (DocFindPart(parent, name)) continue;
      if (!is_url(root.c_str()) && xvt_fsys_get_file_attr(root.c_str(), nullptr)) continue;
    } else {
      if (xvt_fsys_get_file_attr(root.c_str(), nullptr) || DocFindOpen(root.c_str())) continue;
    }
    return root;
  }
  return std::string();
}

namespace {

bool gNewFirstPage = false;

// A New MiniWeb asked for inside a task step, made on the next idle pass
// (making one waits for its requests, which a task step may not).
void NewMiniWebLater(void*) {
  IdleTaskRemove(NewMiniWebLater, nullptr);
  NewMiniWeb(nullptr, gNewFirstPage, nullptr);
}

}  // namespace

MiniWebDoc* NewMiniWeb(MiniWebDoc* parent, bool firstPage, const char* name) {
  if (MemoryLow(150000)) {
    xvt_dm_post_error("Memory Low: Can't make new MiniWeb.  Close windows to free memory.");
    return nullptr;
  }
  if (InRunTasks()) {
    gNewFirstPage = firstPage;
    IdleTaskAdd(NewMiniWebLater, nullptr);
    return nullptr;
  }
  std::string root;
  if (name && *name && parent && parent->root) root = DocPartAddress(parent, name);
  else {
    std::string folder = gWorkingFolder.empty() ? xvt_fsys_get_dir() : gWorkingFolder;
    root = NewMiniWebRoot(parent, folder.c_str());
  }
  if (root.empty()) return nullptr;
  MiniWebDoc* mw = DocNew(root.c_str());
  mw->flags |= kMwServerFlag;
  mw->nameType = parent ? parent->nameType : 2;
  MiniWebShowWindow(mw);
  if (parent) {
    DocPart* part = DocFindPart(parent, path_lastname(mw->root));
    if (!part) part = DocAddPart(parent, path_lastname(mw->root), "application/x-wenddoc", mw);
    part->bound = mw;
    mw->parent = parent;
    DocMarkModified(parent);
  } else if (MiniWebDoc* holder = DocFindContaining(mw->root)) {
    DocAdoptOpen(holder);
  }
  // The empty MiniWeb goes to its root at once: its folder and manifest.
  bool written;
  if (is_url(mw->root)) {
    MiniWebRequestWait(crud_mkdir(mw->root), nullptr);
    written = MiniWebSaveManifest(mw);
  } else {
    written = xvt_fsys_mkdir_all(mw->root) && DocSaveManifestLocal(mw);
  }
  if (!written) {
    xvt_dm_post_error("%s", Fmt("Can't make the MiniWeb %.200s", mw->root).c_str());
    DocDiscard(mw);
    return nullptr;
  }
  // The window's requests end before its first page is made in it, and
  // that page's before the MiniWeb is handed back.
  if (firstPage) {
    if (mw->window) WaitForWindowRequests(mw->window);
    if (MiniWebHooksGet().newPage) MiniWebHooksGet().newPage(mw);
    else MiniWebNote("New pages in a MiniWeb are not available in this version");
  }
  if (mw->window) WaitForWindowRequests(mw->window);
  if (!name) mw->flags |= kMwNeverSaved;
  return mw;
}

MiniWebDoc* NewMiniWebWithPage() { return NewMiniWeb(nullptr, true, nullptr); }

// ---- Saving ----

bool MiniWebSaveManifest(MiniWebDoc* mw) {
  if (!mw || !mw->root || (mw->flags & kMwPlainFolder)) return false;
  bool ok;
  if (!is_url(mw->root)) {
    ok = DocSaveManifestLocal(mw);
  } else {
    std::string text = DocManifestText(mw);
    DocWriter* w = crud_new_doc(200, kManifestMimeType);
    ok = w && crud_write(w, text.data(), static_cast<int32_t>(text.size())) >= 0;
    if (!ok) {
      if (w) crud_discard(w);
    } else {
      const int32_t key = crud_finish(w);
      DocStream* held = crud_open(key, nullptr);
      const int32_t status = MiniWebRequestWait(crud_put(ManifestUrl(mw->root).c_str(), nullptr, nullptr, key), nullptr).status;
      if (held) crud_close(held);
      ok = status >= 200 && status <= 299;
    }
  }
  if (ok) DocSaveDone(mw);
  return ok;
}

void DocSaveDone(MiniWebDoc* mw) {
  mw->flags &= ~(kMwModified | kMwMapLinksAdded);
  mw->flags |= kMwSaveCompleted;
  if (mw->flags & kMwSaveAsStarted) mw->flags &= ~kMwNeverSaved;
  DocUpdateModifiedMark(mw);
}

bool DocSaveAll(MiniWebDoc* mw) {
  if (!mw) return false;
  mw->flags &= ~kMwSaveCompleted;
  bool ok = true;
  DocServices& ds = DocServicesGet();
  for (DocPart* p = mw->firstPart; p; p = p->next) {
    if (IsPage(p)) {
      auto* page = static_cast<DocInfo*>(p->bound);
      if (!(page->flags & (kDocModified | kDocNewPage))) continue;
      const std::string url = DocPartAddress(mw, p->name);
      if (!ds.pageSaveToUrl || !ds.pageSaveToUrl(page, url.c_str(), 1, nullptr, 0) || (page->flags & kDocModified))
        ok = false;
    } else if (IsMiniWeb(p)) {
      auto* sub = static_cast<MiniWebDoc*>(p->bound);
      if (sub->flags & (kMwNeverSaved | kMwModifiedMark)) ok = DocSaveAll(sub) && ok;
    }
  }
  if (!(mw->flags & kMwPlainFolder)) ok = MiniWebSaveManifest(mw) && ok;
  if (!ok) mw->flags &= ~kMwSaveCompleted;
  DocUpdateModifiedMark(mw);
  return ok;
}

namespace {

void SaveLater(void* arg) {
  IdleTaskRemove(SaveLater, arg);
  MiniWebDoc* mw = MiniWebFromData(arg);
  if (!mw || !(mw->flags & kMwSaveRequested)) return;
  const bool saveAs = (mw->flags & kMwSaveRequestedAs) != 0;
  mw->flags &= ~(kMwSaveRequested | kMwSaveRequestedAs);
  if (MiniWebHooksGet().saveCommand) MiniWebHooksGet().saveCommand(mw, saveAs);
  else MiniWebNote("Saving a MiniWeb later is not available in this version");
}

}  // namespace

void DocSaveDeferred(MiniWebDoc* mw, bool saveAs) {
  if (!mw) return;
  mw->flags |= kMwSaveRequested;
  if (saveAs) mw->flags |= kMwSaveRequestedAs;
  IdleTaskAdd(SaveLater, mw);
}

void DocForgetChanges(MiniWebDoc* mw) {
  if (mw) mw->flags &= ~(kMwModified | kMwNeverSaved);
  DocUpdateModifiedMark(mw);
}

// ---- Closing ----

namespace {

void CloseLater(void* arg) {
  IdleTaskRemove(CloseLater, arg);
  if (MiniWebDoc* mw = MiniWebFromData(arg)) DocClose(mw);
}

void DropWindow(MiniWebDoc* mw) {
  if (mw->window && MiniWebHooksGet().closeWindow) MiniWebHooksGet().closeWindow(mw);
}

bool PageHasWindow(const MiniWebDoc* mw) {
  for (DocPart* p = mw->firstPart; p; p = p->next)
    if (IsPage(p) && static_cast<DocInfo*>(p->bound)->views) return true;
  return false;
}

int DeleteWhileClosing(MiniWebDoc* mw) {
  mw->flags |= kMwDeleting;
  DocDeleteFiles(mw, nullptr);
  DropWindow(mw);
  for (DocInfo* d = PageListHead(); d; d = d->next)
    if (d->miniWeb == mw) DocUnbindPage(d);
  DocDiscard(mw);
  return 1;
}

// After a save: whether the MiniWeb may close.
int AfterSave(MiniWebDoc* mw, bool saved) {
  DocUpdateModifiedMark(mw);
  if (!saved || (mw->flags & kMwModifiedMark)) {
    MiniWebShowWindow(mw);
    if (Ask("Save Failed!", "Don't Close", "Close", nullptr, "Save Failed! Close MiniWeb anyway?") != 2) return 0;
    mw->flags &= ~(kMwModifiedMark | kMwModified);
  }
  return -1;
}

}  // namespace

int DocClose(MiniWebDoc* mw) {
  if (!mw || !MiniWebFromData(mw)) return 1;
  // A walk through the pages still fetching one: a find just ends; the
  // others ask whether to wait for them.
  for (int kind, n = 0; n < 64 && (kind = FindMiniWebOpFetch(mw, 0)) != 0; ++n) {
    if (kind != 7 && kind != 12) {
      const std::string root = mw->root ? mw->root : "";
      const bool plain = kind == 6 || kind == 8 || kind == 9 || kind == 11 || kind == 13;
      const int a = plain ? Ask("Incomplete Command", "Abort", "Wait", nullptr,
                                Fmt("%s is still processing a MiniWeb wide command.  Do you want to wait for it to "
                                    "complete?",
                                    root.c_str()))
                          : Ask("Incomplete Command", "Wait", "Abort", nullptr,
                                Fmt("%s is still processing a MiniWeb wide command.\nIf you abort it the MiniWeb may "
                                    "be left in an inconsistant state.\nDo you want to wait for it to complete?",
                                    root.c_str()));
      if (a != (plain ? 1 : 2)) return 0;
    }
    FindMiniWebOpFetch(mw, 1);
  }
  if (InRunTasks()) {
    mw->flags |= kMwCloseRequested;
    IdleTaskAdd(CloseLater, mw);
    return 0;
  }
  mw->flags &= ~kMwCloseRequested;
  mw->flags |= kMwSaveCompleted;
  IdleStepWhileDocsBusy();
  DocUpdateModifiedMark(mw);
  const std::string root = mw->root ? mw->root : "";
  bool saved = true;
  bool didSave = false;
  if (!mw->firstPart) {
    if (mw->flags & kMwPlainFolder) {
      // closes without a question
    } else if (mw->flags & kMwNeverSaved) {
      return DeleteWhileClosing(mw);
    } else if (mw->flags & kMwModifiedMark) {
      switch (Ask("Delete", "Delete", "Cancel", "Save", Fmt("The MiniWeb %.130s is empty. Delete it?", root.c_str()))) {
        case 1: return DeleteWhileClosing(mw);
        case 3: saved = DocSaveAll(mw); didSave = true; break;
        default: return 0;
      }
    }
  } else if (mw->flags & kMwNeverSaved) {
    switch (Ask("Save", "Save", "Cancel", "Delete", Fmt("%.100s has been modified, save it?", root.c_str()))) {
      case 1:
        // The Save As chooser belongs to the MiniWeb window; kept where it is,
        // the MiniWeb is saved in place.
        saved = DocSaveAll(mw);
        if (saved) mw->flags &= ~kMwNeverSaved;
        didSave = true;
        break;
      case 3: {
        const int r = DeleteWhileClosing(mw);
        DeleteQueueStart();
        return r;
      }
      default: return 0;
    }
  } else if ((mw->flags & kMwModifiedMark) && !(mw->flags & kMwMapLinksAdded)) {
    switch (Ask("Save", "Save", "Cancel", "Don't Save", Fmt("Save %.100s and all changed pages in it?", root.c_str()))) {
      case 1: saved = DocSaveAll(mw); didSave = true; break;
      case 3:
        DocForgetChanges(mw);
        DropWindow(mw);
        if (!PageHasWindow(mw)) DocDiscard(mw);
        return 1;
      default: return 0;
    }
  } else if (mw->flags & kMwModifiedMark) {
    bool pageModified = false;
    for (DocPart* p = mw->firstPart; p; p = p->next)
      if (IsPage(p) && (static_cast<DocInfo*>(p->bound)->flags & kDocModified)) pageModified = true;
    if (pageModified &&
        Ask("Save", "Save", "Cancel", nullptr, Fmt("Save %.100s and all changed pages in it?", root.c_str())) != 1)
      return 0;
    saved = DocSaveAll(mw);
    didSave = true;
  }
  if (didSave && AfterSave(mw, saved) == 0) return 0;
  DocForgetChanges(mw);
  if (MiniWebHooksGet().recentItem && mw->window && (mw->flags & kMwSaveCompleted))
    MiniWebHooksGet().recentItem(mw->root);
  DropWindow(mw);
  // The record stays open without a window, so bound pages keep it.
  return 1;
}

int DocCloseAllForExit() {
  IdleStepWhileDocsBusy();
  for (MiniWebDoc* m = DocFirst(); m;) {
    MiniWebDoc* next = m->nextOpen;
    if (!DocClose(m)) return 0;
    m = next;
  }
  return 1;
}

// ---- Deleting ----

namespace {

// Whether a local address is a symbolic link: it is deleted as a link and
// never followed, so nothing outside the MiniWeb's folder is touched.
bool LocalLink(const std::string& url) {
  if (url.find("://") != std::string::npos) return false;
  const std::string target = xvt_fsys_link_target(url.c_str());
  return target != url;
}

bool Deleted(int32_t status) { return (status >= 200 && status < 300) || status == 404; }

// What the root still holds once the MiniWeb's own files are gone; false
// when the folder cannot be listed.
bool RootLeftovers(const MiniWebDoc* mw, void* window, std::vector<std::string>* names) {
  if (!is_url(mw->root)) {
    std::vector<std::string> all;
    if (!xvt_fsys_list_dir(mw->root, &all)) return false;
    for (const std::string& n : all)
      if (n != "." && n != "..") names->push_back(n);
    return true;
  }
  MiniWebAnswer a = MiniWebRequestWait(crud_browse(mw->root), window);
  if ((a.status == 405 || a.status == 501 || a.status == 400) && skip_prefix("http", mw->root)) {
    // A WebDAV server lists with PROPFIND (answered in the same lines).
    CrudRequest* r = crud_browse(mw->root);
    r->flags |= kReqDavListing;
    a = MiniWebRequestWait(r, window);
  }
  if (a.status != 200) return false;
  size_t start = 0;
  while (start < a.body.size()) {
    size_t end = a.body.find('\n', start);
    if (end == std::string::npos) end = a.body.size();
    const std::string line = a.body.substr(start, end - start);
    const size_t sp = line.find(' ');
    if (sp != std::string::npos && sp + 1 < line.size()) {
      const std::string n = line.substr(sp + 1);
      if (n != "." && n != "..") names->push_back(n);
    }
    start = end + 1;
  }
  return true;
}

void DeleteFilesInto(MiniWebDoc* mw, void* window, std::vector<std::string>& failed) {
  // Its open pages close first (the caller asked about their changes), so
  // that nothing writes them back while their files go.
  for (DocInfo* d = PageListHead(); d;) {
    DocInfo* next = d->next;
    if (d->miniWeb == mw) {
      DocUnbindPage(d);
      PageCloseNoAsk(d);
    }
    d = next;
  }
  std::vector<std::string> names;
  for (DocPart* p = mw->firstPart; p; p = p->next)
    if ((p->flags & kPartPresent) && !(p->flags & kPartExternal) && OwnedName(p->name)) names.push_back(p->name);
  auto del = [&](const std::string& url) {
    if (!Deleted(DeleteUrl(url, window))) failed.push_back(url);
  };
  for (const std::string& n : names) {
    DocPart* p = DocFindPart(mw, n.c_str());
    if (!p) continue;
    const std::string url = DocPartAddress(mw, n.c_str());
    // A link to a folder elsewhere goes as a link; its folder stays.
    if (p->mimeType && skip_prefix("application/x-wendd", p->mimeType) && !LocalLink(url)) {
      MiniWebDoc* sub = IsMiniWeb(p) ? static_cast<MiniWebDoc*>(p->bound) : nullptr;
      bool opened = false;
      if (!sub && std::strcmp(p->mimeType, "application/x-wenddoc") == 0) sub = DocOpen(url.c_str(), window), opened = sub;
      else if (!sub) sub = DocOpenFolderSync(url.c_str(), window), opened = sub;
      if (sub) {
        DeleteFilesInto(sub, window, failed);
        if (!opened) DropWindow(sub);
        p->bound = nullptr;
        DocDiscard(sub);
      } else {
        failed.push_back(url);
      }
      continue;
    }
    del(url);
  }
  // The manifest goes with the folder; the folder only when nothing the
  // MiniWeb does not own is left in it (a server would take it all).
  if (!(mw->flags & kMwPlainFolder)) del(ManifestUrl(mw->root));
  std::vector<std::string> left;
  if (!RootLeftovers(mw, window, &left)) {
    failed.push_back(std::string(mw->root) + " (it cannot be listed)");
  } else if (!left.empty()) {
    std::string text = std::string(mw->root) + " (it holds ";
    for (size_t i = 0; i < left.size() && i < 5; ++i) text += (i ? ", " : "") + left[i];
    if (left.size() > 5) text += ", ...";
    failed.push_back(text + ")");
  } else {
    del(mw->root);
  }
}

}  // namespace

void DocDeleteFiles(MiniWebDoc* mw, void* window, std::vector<std::string>* failed) {
  if (!mw || !mw->root) return;
  std::vector<std::string> local;
  DeleteFilesInto(mw, window, failed ? *failed : local);
}

// ---- Moving ----

void DocPartTransferLinks(MiniWebDoc* mw, DocPart* from, DocPart* to) {
  if (!mw || !from || !to || from == to) return;
  // The entries move as they are, so each keeps its four link bits.
  while (PartLink* c = from->children) {
    from->children = c->next;
    if (c->part && c->part->up == from) c->part->up = to;
    c->next = to->children;
    to->children = c;
  }
  while (PartLink* l = from->inLinks) {
    from->inLinks = l->next;
    DocPart* source = l->part;
    if (source) {
      if (source->nextPage == from) source->nextPage = to;
      if (source->stylePart == from) source->stylePart = to;
    }
    // A source that links to both keeps one link to `to`, with the bits of
    // both, so that the merged part lists each referring page once.
    PartLink* had = source ? PartLinkFind(to->inLinks, source) : nullptr;
    PartLink* hadOut = had ? PartLinkFind(source->outLinks, to) : nullptr;
    if (had && hadOut) {
      had->flags |= l->flags;
      for (PartLink** pp = &source->outLinks; *pp; pp = &(*pp)->next)
        if ((*pp)->part == from) {
          PartLink* o = *pp;
          hadOut->flags |= o->flags;
          *pp = o->next;
          delete o;
          break;
        }
      delete l;
      continue;
    }
    if (source)
      for (PartLink* o = source->outLinks; o; o = o->next)
        if (o->part == from) o->part = to;
    l->next = to->inLinks;
    to->inLinks = l;
  }
  to->flags |= kPartNeedsPlace;
  DocDeletePart(mw, from, true);
}

void DocRelocate(MiniWebDoc* mw, const char* newRoot, bool absoluteRefs, bool dottedOnly) {
  if (!mw || !newRoot) return;
  // The part that bound it in the MiniWeb of its old folder lets go.
  if (mw->parent) {
    for (DocPart* p = mw->parent->firstPart; p; p = p->next)
      if (p->bound == mw) p->bound = nullptr;
    mw->parent = nullptr;
  }
  const std::string oldRoot = mw->root ? mw->root : "";
  // References outside the MiniWeb by a relative name keep pointing where
  // they pointed from the old place: their names become absolute.
  if (absoluteRefs && !oldRoot.empty()) {
    const std::string base = DocPartAddress(mw, "a");
    std::vector<DocPart*> outside;
    for (DocPart* p = mw->firstPart; p; p = p->next)
      if ((p->flags & kPartExternal) && p->name && !is_url(p->name) &&
          (!dottedOnly || p->name[0] == '.' || p->name[0] == '/'))
        outside.push_back(p);
    for (DocPart* p : outside) {
      char* resolved = UrlResolveDup(p->name, base.c_str(), nullptr);
      if (!resolved || !std::strcmp(resolved, p->name)) {
        myfree(resolved);
        continue;
      }
      if (DocPart* there = DocFindPart(mw, resolved); there && there != p) {
        DocPartTransferLinks(mw, p, there);
      } else {
        char* old = p->name;
        p->name = resolved;
        resolved = nullptr;
        DocRehashPart(mw, p, p->name, old);
        myfree(old);
      }
      myfree(resolved);
    }
  }
  DocSetRoot(mw, newRoot);
  const bool moved = oldRoot != (mw->root ? mw->root : "");
  for (DocPart* p = mw->firstPart; p; p = p->next) {
    if (!IsPage(p)) continue;
    auto* page = static_cast<DocInfo*>(p->bound);
    myfree(page->url);
    page->url = mystrdup(DocPartAddress(mw, p->name).c_str());
    myfree(page->miniWebRoot);
    page->miniWebRoot = mystrdup(mw->root);
    // Its BASE named the old place.
    myfree(page->baseHref);
    page->baseHref = nullptr;
    if (DocServicesGet().docRetitleViews) DocServicesGet().docRetitleViews(page);
  }
  // The window's title follows the root.
  if (MiniWebHooksGet().windowPagesChanged) MiniWebHooksGet().windowPagesChanged(mw);
  // A MiniWeb never saved leaves no folder behind where it was made: the
  // manifest written there goes, and the folder when nothing else is in it
  // (one that holds sub-folders goes later, when nothing is pending there).
  if ((mw->flags & kMwNeverSaved) && moved && !oldRoot.empty()) {
    bool holdsFolders = false;
    for (DocPart* p = mw->firstPart; p && !holdsFolders; p = p->next)
      holdsFolders = p->mimeType && std::strncmp(p->mimeType, "application/x-wendd", 19) == 0;
    if (dottedOnly && holdsFolders) {
      DeleteQueueAdd(oldRoot.c_str());
    } else {
      DeleteUrl(ManifestUrl(oldRoot.c_str()), nullptr);
      DeleteUrl(oldRoot, nullptr);
    }
  }
  // The MiniWeb of its new folder gets a part for it.
  if (MiniWebDoc* holder = DocFindContaining(mw->root)) {
    const char* last = path_lastname(mw->root);
    DocPart* part = DocFindPart(holder, last);
    if (!part) part = DocAddPart(holder, last, "application/x-wenddoc", mw);
    myfree(part->mimeType);
    part->mimeType = mystrdup("application/x-wenddoc");
    part->bound = mw;
    part->flags |= kPartPresent | kPartNeedsRedraw;
    mw->parent = holder;
    GraphPlaceNewParts(holder);
    const MiniWebHooks& h = MiniWebHooksGet();
    if (h.updateLinks) h.updateLinks(holder);
    DocMarkModified(holder);
    if (h.selectPart) h.selectPart(holder, part);
  }
}
