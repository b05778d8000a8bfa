/*
 * Joins the MiniWeb model to the shell's windows, choosers and page fetches. MiniWebShellInstall
 * hands the small functions at the top to the model as hooks, while the commands run the location
 * chooser, whose answer ends in WebizeChosen. A folder chosen for opening is shown, fetched by its
 * manifest or webized. MiniWebPageLoaded may start a background manifest fetch, and
 * MiniWebManifestFetched then tells by the job's flags whether to stay quiet or to open a window.
 */
#include "shell/miniweb_cmds.h"
#include "shell/miniweb_items.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/encoding.h"
#include "base/mem.h"
#include "base/url.h"
#include "crud/store.h"
#include "document/page.h"
#include "document/services.h"
#include "miniweb/lifecycle.h"
#include "miniweb/links.h"
#include "miniweb/miniweb.h"
#include "miniweb/webize.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_dm.h"
#include "shell/location_chooser.h"
#include "shell/messages.h"
#include "shell/pagewin.h"
#include "transfer/fetch.h"
#include "view/view.h"

namespace {

void Note(const char* text) { MsgError(text); }

MiniWebDoc* OpenHook(const char* root, void* window) { return DocOpen(root, window); }

void OpenPage(const char* url) { PageFindOrFetch(url, "", nullptr, ""); }

// A new untitled page of the MiniWeb, in a window of its own.
void NewPageIn(MiniWebDoc* mw) {
  if (DocInfo* doc = PageNewUntitled(mw, nullptr, 0)) {
    PageApplyStationery(mw, doc);
    PageWinOpen(doc);
  }
}

// A null request counts as a Webize choice with both recursion options off.
int WebizeChosenCb(void* owner, const char* path, LocationRequest* request) {
  const uint32_t f = request ? request->flags : 0;
  return WebizeChosen(owner, path, (f & kLocRecurseParts) != 0, (f & kLocRecurseDirs) != 0,
                      !request || request->kind == kLocWebize);
}

// The chooser's start path: the page's MiniWeb root, else the page's folder.
std::string WebizeStartPath(PageWindow* pw) {
  DocInfo* doc = pw && pw->view ? pw->view->doc : nullptr;
  std::string start;
  if (doc && doc->miniWeb && doc->miniWeb->root) start = doc->miniWeb->root;
  else if (doc && doc->miniWebRoot) start = doc->miniWebRoot;
  else if (doc && doc->url) {
    char* dir = DocRootOfUrl(doc->url);
    if (dir) start = dir;
    myfree(dir);
  }
  // Cut before the slash is added, so the result has at most 501 characters and fits the 1000-byte
  // buffer of WebizeCommandAt.
  if (start.size() > 500) start.resize(500);
  if (!start.empty() && start.back() != '/') start += '/';
  return start;
}

}  // namespace

void MiniWebShellInstall() {
  MiniWebFillDocServices(&DocServicesGet());
  // Starts from the hooks already set and replaces four of them, so those installed by other
  // blocks survive.
  MiniWebHooks h = MiniWebHooksGet();
  h.open = OpenHook;
  h.note = Note;
  h.openPage = OpenPage;
  h.newPage = NewPageIn;
  MiniWebHooksInstall(h);
}

void NewMiniWebCommand(PageWindow*) { NewMiniWeb(nullptr, false, nullptr); }

void WebizeCommand(PageWindow* pw) { WebizeCommandAt(pw, WebizeStartPath(pw).c_str()); }

void WebizeCommandAt(void* owner, const char* start) {
  // Static, so the chooser's buffer outlives this call; each new call overwrites it.
  static char path[1000];
  std::snprintf(path, sizeof path, "%s", start ? start : "");
  LocationDlgOpen(owner, 647, path, sizeof path, kLocWebize, WebizeChosenCb, nullptr);
}

bool MiniWebOpenChosenFolder(const char* path, bool listedHasManifest) {
  if (!path || !*path) return false;
  std::string folder = path;
  bool manifest = false;
  if (is_url(path)) {
    if (folder.back() != '/') return false;
    // For a server folder the caller's listing is taken at its word; no request is made here.
    manifest = listedHasManifest;
  } else {
    const char* unescaped = url_unescape(path);
    // Works on the decoded path without trailing slashes: "/home/my%20site/" becomes "/home/my
    // site", while "/" alone stays.
    std::string local = unescaped ? unescaped : path;
    while (local.size() > 1 && local.back() == '/') local.pop_back();
    XvtFileAttr attr;
    if (!xvt_fsys_get_file_attr(local.c_str(), &attr) || !attr.isDir) return false;
    XvtFileAttr wdd;
    manifest = xvt_fsys_get_file_attr((local + "/document.wdd").c_str(), &wdd) && wdd.exists && !wdd.isDir;
    folder = local;
  }
  // Comes before the manifest test, so an open MiniWeb is brought up and not fetched or webized
  // again.
  if (MiniWebDoc* open = DocFindOpen(folder.c_str())) {
    MiniWebShowWindow(open);
    return true;
  }
  // A folder that holds a manifest is a MiniWeb already: its manifest is
  // fetched and the MiniWeb window opens when it arrives.
  if (manifest) {
    OpenURL(folder.c_str(), nullptr, 0, kFetchMiniWeb, nullptr);
    return true;
  }
  if (!WebizeStart(folder.c_str(), kBrowseTopLevel)) {
    MsgError("Can't find directory");
    // Still true: the path was a folder and the failure has been told, so the caller must not open
    // it as a page.
    return true;
  }
  return true;
}

void MiniWebManifestFetched(FetchJob* job, DocStream* stream, const CrudDocInfo* info) {
  const char* url = job && job->url ? job->url : nullptr;
  if (!url) return;
  MiniWebDoc* mw = DocFindOpen(url);
  // Remembered because a failed load discards only a MiniWeb made here, not one that was open
  // before.
  const bool wasOpen = mw != nullptr;
  if (!mw) mw = DocNew(url);
  DocLoadDone(mw, stream, info);
  if (!(mw->flags & kMwLoaded) || (mw->flags & kMwBadManifest)) {
    const bool manifestType = info && info->mime_type && skip_prefix("application/x-wenddoc", info->mime_type);
    // Noted so that MiniWebPageLoaded does not request this manifest again for the folder's next
    // page.
    if (mw->root) DocAddNotMiniWeb(mw->root);
    // Copied before DocDiscard, as the regenerate answer below still needs the root.
    const std::string root = mw->root ? mw->root : url;
    if (!wasOpen) DocDiscard(mw);
    // A background fetch fails silently, and so does an answer that was not of the manifest type.
    if (manifestType && !(job->flags & kFetchBackground)) {
      const char* unescaped = url_unescape(url);
      std::string shown = unescaped ? unescaped : url;
      // Keeps the end of a long address, which tells folders apart better than its start.
      if (shown.size() > 100) shown = shown.substr(shown.size() - 100);
      char text[256];
      std::snprintf(text, sizeof text, "The MiniWeb at %.100s is corrupt.  Do you want to regenerate it?", shown.c_str());
      XvtModalBox box;
      box.kind = XvtBoxKind::Ask;
      box.title = "Bad MiniWeb";
      box.text = text;
      box.buttons[0] = "OK";
      box.buttons[1] = "Cancel";
      box.nbuttons = 2;
      xvt_dm_before_ask();
      if (xvt_dm_run_box(box) == 1) {
        WebizeStart(root.c_str(), kBrowseTopLevel);
      }
    }
    return;
  }
  if (!(job->flags & kFetchBackground)) MiniWebShowWindow(mw);
  // The manifest itself is no page to keep.
  if (DocInfo* shown = PageFind(url, "", nullptr)) shown->flags |= kDocLoadFailed;
  DocAdoptOpen(mw);
}

void MiniWebPageLoaded(DocInfo* doc, View* view, const CrudDocInfo* info) {
  if (!doc || doc->miniWeb || !doc->url) return;
  if (doc->miniWebRoot) {
    if (MiniWebDoc* mw = DocFindOpen(doc->miniWebRoot)) {
      DocAdoptOpen(mw);
      return;
    }
    if (!DocIsNotMiniWeb(doc->miniWebRoot))
      OpenURL(doc->miniWebRoot, view, kOpenBackground, kFetchMiniWeb, nullptr);
    return;
  }
  if ((info && (info->flags & 2u)) || !is_url(doc->url)) return;
  if (MiniWebDoc* mw = DocFindContaining(doc->url)) {
    // The page gets its own copy of the root.
    doc->miniWebRoot = mystrdup(mw->root);
    DocAdoptOpen(mw);
  }
  // A server page that names no MiniWeb is not probed for a manifest of its
  // folder: every page of the web would cost its server a second request.
}
