/*
 * Carries out page commands against a server or the disk: locking, the forms under "/Ry/",
 * deleting and copying. The lock and form commands reduce the window to its page's address, with a
 * beep or a message when there is none to act on, and pass it to the request layer. The
 * Destination dialog answers through a record on its caller's stack, while the delete and copy
 * choosers call back here, where 0 keeps the chooser open and 1 closes it. The choosers' paths are
 * kept in static buffers, and the copy's source waits in one until the destination is chosen.
 * ServerCmdsHooksInstall ties the probes to the busy animation and the known sites.
 */
#include "shell/server_cmds.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/encoding.h"
#include "base/namevalue.h"
#include "base/path.h"
#include "base/url.h"

#include "document/page.h"
#include "miniweb/lifecycle.h"
#include "miniweb/links.h"
#include "miniweb/miniweb.h"
#include "miniweb/webize.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dm.h"
#include "resources/res.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/alert.h"
#include "shell/busy.h"
#include "shell/dialog_table.h"
#include "shell/help.h"
#include "shell/location_chooser.h"
#include "shell/messages.h"
#include "shell/pagewin.h"
#include "shell/pair_prefs.h"
#include "transfer/copy_jobs.h"
#include "transfer/fetch.h"
#include "transfer/probes.h"
#include "view/view.h"

namespace {

// The address Lock and Unlock act on; null (after saying why) when none.
const char* LockTarget(PageWindow* pw, bool lock) {
  DocInfo* doc = pw && pw->view ? pw->view->doc : nullptr;
  // Only Lock stops at a new page; Unlock goes on to the address checks below.
  if (lock && doc && (doc->flags & kDocNewPage)) {
    xvt_dm_post_error("You must save the page before you may LOCK it.");
    return nullptr;
  }
  const char* url = doc ? doc->url : nullptr;
  if (!url || !*url) {
    xvt_scr_beep();
    return nullptr;
  }
  if (!std::strstr(url, "://")) {
    MsgNotForLocalFiles();
    return nullptr;
  }
  return url;
}

// The probes know views, the animation knows page windows. Null covers both no view and a view
// without a page window, and the hooks then do nothing.
PageWindow* WindowOf(View* v) { return v ? PageWindowOfView(v) : nullptr; }

// The last 100 characters of a text.
const char* Tail100(const char* text) {
  const size_t n = std::strlen(text);
  // Points into the caller's text, so it lasts only as long as that text: 130 characters give text
  // + 30, while 100 or fewer give the text itself.
  return text + (n > 100 ? n - 100 : 0);
}

}  // namespace

void LockCommand(PageWindow* pw) {
  // A non-null target means LockTarget went through pw->view, so both pointers can be used here.
  if (const char* url = LockTarget(pw, true)) PageLock(url, pw->view);
}

void UnlockCommand(PageWindow* pw) {
  if (const char* url = LockTarget(pw, false)) PageUnlock(url, pw->view);
}

bool ServerAddressSplit(const char* address, ServerAddress* out) {
  if (!address) return false;
  const char* sep = std::strstr(address, "://");
  if (!sep) return false;
  // The search starts after the three characters of "://", or its own slashes would end the server
  // part.
  const char* slash = std::strchr(sep + 3, '/');
  out->server = slash ? std::string(address, static_cast<size_t>(slash - address)) : std::string(address);
  out->path = slash ? std::string(slash) : std::string();
  return true;
}

namespace {

// The window's page address for the server forms; null (after a beep or
// the local-files message) when there is none on a server.
const char* FormAddress(PageWindow* pw) {
  DocInfo* doc = pw && pw->view ? pw->view->doc : nullptr;
  if (!doc || !doc->url || !*doc->url) {
    xvt_scr_beep();
    return nullptr;
  }
  if (!std::strstr(doc->url, "://")) {
    MsgNotForLocalFiles();
    return nullptr;
  }
  return doc->url;
}

// Uses pw->view unchecked: callers must have had an address from FormAddress, which proves that
// the window and its view exist.
void OpenServerPath(PageWindow* pw, const std::string& url, const char* referer) {
  OpenURL(url.c_str(), pw->view, kOpenNewWindow, kFetchBrowse, referer);
}

}  // namespace

void ServerVersionsCommand(PageWindow* pw) {
  const char* address = FormAddress(pw);
  ServerAddress a;
  if (!address || !ServerAddressSplit(address, &a)) return;
  OpenServerPath(pw, a.server + "/Ry/ArchiveVersions" + a.path, address);
}

void ServerHelpersAdminCommand(PageWindow* pw) {
  const char* address = FormAddress(pw);
  ServerAddress a;
  if (!address || !ServerAddressSplit(address, &a)) return;
  OpenServerPath(pw, a.server + "/Ry/Helpers/Admin", address);
}

void ServerPermissionsCommand(PageWindow* pw) {
  DocInfo* doc = pw && pw->view ? pw->view->doc : nullptr;
  // A window without a page passes null, which ends in message 635 rather than in the beep of the
  // other server forms.
  ServerPermissionsAt(doc ? doc->url : nullptr);
}

void ServerPermissionsAt(const char* address) {
  ServerAddress a;
  if (!address || !ServerAddressSplit(address, &a)) {
    ErrorMsgRes(635);
    return;
  }
  // The form is sent only to servers already on the known-site list; for others the user gets the
  // box below and nothing is submitted.
  if (!SiteListHas(address)) {
    char text[200];
    std::snprintf(text, sizeof text, "%s does not support changing permission records on this server", AppName());
    XvtModalBox box;
    box.kind = XvtBoxKind::Error;
    box.title = "Unsupported Server";
    box.text = text;
    box.buttons[0] = "OK";
    box.nbuttons = 1;
    xvt_dm_run_box(box);
    return;
  }
  NameValueList* form = nvlist_new("Ry", (a.server + "/Ry/GetPermForm").c_str(), 8);
  // The record is asked for by path alone, so an address that is only a server asks for "/".
  nvlist_add(form, "url", a.path.empty() ? "/" : a.path.c_str(), 0, 0);
  SubmitFormToWindow(form, nullptr, 0, "Brelvo: Cost/Permissions");
}

namespace {

// The Destination dialog's request and its controls.
struct DestinationRequest {
  // Lives on DestinationAsk's stack and is reached through the dialog's data pointer, which holds
  // because the dialog is modal. buf belongs to the caller, and ok stays 0 unless the OK button
  // stores an answer.
  long caption;
  char* buf;
  size_t size;
  int ok;
};
constexpr short kDestOk = 1, kDestCancel = 2, kDestHelp = 3, kDestField = 4, kDestLabel = 5;
// The row of the last chosen known site, offered first next time.
int g_lastSite = 0;

DestinationRequest* DestOf(XvtWindow dlg) { return reinterpret_cast<DestinationRequest*>(xvt_vobj_get_data(dlg)); }

std::string FieldText(XvtWindow dlg) {
  char text[600] = {};
  xvt_vobj_get_title(xvt_win_get_ctl(dlg, kDestField), text, sizeof text);
  return text;
}

void DestinationDlgInit(XvtWindow dlg) {
  DestinationRequest* req = DestOf(dlg);
  char text[300] = {};
  if (req) xvt_res_get_str(req->caption, text, sizeof text);
  xvt_vobj_set_title(xvt_win_get_ctl(dlg, kDestLabel), text);
  // The caption's string number picks the title's: Search passes 363 and gets 577, Administer
  // passes 633 and gets 651. A caption not listed here, or a missing request, gets 581, so a new
  // caption needs its own case.
  const long title = !req ? 581 : req->caption == 573 ? 575 : req->caption == 363 ? 577 : req->caption == 365 ? 579
                                 : req->caption == 633 ? 651 : 581;
  char titleText[100] = {};
  xvt_res_get_str(title, titleText, sizeof titleText);
  xvt_vobj_set_title(dlg, titleText);
  XvtWindow field = xvt_win_get_ctl(dlg, kDestField);
  const std::vector<std::string>& sites = SiteListGet();
  for (const std::string& site : sites) {
    char row[210];
    // At most 200 characters and the terminator go into the 210-byte row, so a longer site is cut
    // in the list.
    std::snprintf(row, sizeof row, "%.200s", site.c_str());
    xvt_list_add(field, -1, row);
  }
  // The remembered row is checked against the present list, which may be empty, as on a first use.
  if (g_lastSite >= 0 && g_lastSite < static_cast<int>(sites.size()))
    xvt_vobj_set_title(field, sites[static_cast<size_t>(g_lastSite)].c_str());
  // Must follow the preselection above, so that OK starts enabled when a remembered site already
  // fills the field.
  xvt_vobj_set_enabled(xvt_win_get_ctl(dlg, kDestOk), !FieldText(dlg).empty());
}

void DestinationDlgOk(XvtWindow dlg) {
  const std::string text = FieldText(dlg);
  // Leaves the dialog open with nothing stored.
  if (text.empty()) return;
  if (DestinationRequest* req = DestOf(dlg)) {
    std::snprintf(req->buf, req->size, "%s", text.c_str());
    SiteListAdd(text.c_str());
    // The row is looked up after the add, since a newly typed server has no row before it. When no
    // entry equals the text, the earlier row stays remembered.
    const std::vector<std::string>& sites = SiteListGet();
    for (size_t i = 0; i < sites.size(); ++i)
      if (sites[i] == text) g_lastSite = static_cast<int>(i);
    req->ok = 1;
  }
  xvt_vobj_destroy(dlg);
}

// The server typed or chosen, a "/" after it, then "Ry/" and the form.
void OpenServerForm(PageWindow* pw, long caption, const char* form, const char* referer, bool ownWindow) {
  char server[500] = {};
  if (!DestinationAsk(caption, server, sizeof server)) return;
  std::string url = server;
  if (url.empty() || url.back() != '/') url += '/';
  url += "Ry/";
  url += form;
  // Without a page window the view is null and a new window is asked for; with one, its view is
  // passed and the flags are 0.
  View* view = ownWindow && pw ? pw->view : nullptr;
  OpenURL(url.c_str(), view, view ? 0 : kOpenNewWindow, kFetchBrowse, referer);
}

}  // namespace

int DestinationAsk(long captionId, char* buf, size_t size) {
  if (!buf || size == 0) return 0;
  DestinationRequest req{captionId, buf, size, 0};
  // A dialog that could not be opened and one that was cancelled look the same to the caller: both
  // give 0.
  if (!OpenModalDialog(108, reinterpret_cast<XvtData>(&req))) return 0;
  return req.ok;
}

long DestinationDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE:
      DestinationDlgInit(dlg);
      DlgSetControlFont(dlg);
      break;
    case E_CONTROL:
      switch (ev->v.ctl.id) {
        case kDestOk: DestinationDlgOk(dlg); break;
        case kDestCancel: xvt_vobj_destroy(dlg); break;
        case kDestHelp: HelpButton(dlg); break;
        // Each event from the field tests its text again, so OK is enabled just while there is
        // something to accept.
        case kDestField: xvt_vobj_set_enabled(xvt_win_get_ctl(dlg, kDestOk), !FieldText(dlg).empty()); break;
        default: break;
      }
      break;
    case E_CLOSE: xvt_vobj_destroy(dlg); break;
    default: break;
  }
  return 0;
}

namespace {

// Static because the chooser is handed this buffer, both as its field and as its starting name,
// and may still use it after OpenDeleteChooser has returned.
char g_deletePath[600];

// A delete question: 1 for "Delete", 0 for "Cancel".
bool AskDelete(const char* title, const char* fmt, const char* path) {
  char text[400];
  // fmt must hold exactly one string conversion. The callers' "%.100s" matches Tail100, so a long
  // path shows its end, where the name is.
  std::snprintf(text, sizeof text, fmt, Tail100(path));
  XvtModalBox box;
  box.kind = XvtBoxKind::Ask;
  box.title = title;
  box.text = text;
  box.buttons[0] = "Delete";
  box.buttons[1] = "Cancel";
  box.nbuttons = 2;
  return xvt_dm_run_box(box) == 1;
}

// Whether the folder the program runs in is the folder or lies in it
// (deleting a folder deletes the folders in it too).
bool HoldsProgramFolder(const char* path) {
  char folder[4096], program[4096];
  // Resolving both paths first lets links and ".." compare equal. A path that cannot be resolved
  // counts as not holding the program.
  if (!realpath(path, folder) || !realpath(ProgramDirFolder().c_str(), program)) return false;
  const size_t n = std::strlen(folder);
  // The character after the prefix must end a name: "/opt/app" holds "/opt/app/bin" but not
  // "/opt/app2". A length of 1 is the root "/", which holds everything though no slash follows the
  // prefix.
  return std::strncmp(folder, program, n) == 0 && (program[n] == 0 || program[n] == '/' || n == 1);
}

bool IsFolderPart(const DocPart* p) { return p->mimeType && skip_prefix("application/x-wendd", p->mimeType); }

// Whether the path names a MiniWeb or a folder rather than a page.
bool LooksLikeFolder(const char* path) {
  // The disk can answer for a local path; an address is judged by its last segment alone.
  if (!std::strstr(path, "://")) return fsys_isdir(path) != 0;
  const std::string s = path;
  const size_t slash = s.find_last_of('/');
  const std::string last = slash == std::string::npos ? s : s.substr(slash + 1);
  return last.empty() || last == "document.wdd" || last.find('.') == std::string::npos;
}

// The MiniWeb the path names (opened when it is not); *opened says whether
// this opened it.
MiniWebDoc* MiniWebOfPath(const char* path, bool* opened) {
  *opened = false;
  // *opened stays false here, so a cancelled delete leaves a MiniWeb that was already open alone.
  if (MiniWebDoc* mw = DocFindOpen(path)) return mw;
  // Null makes DeleteChosen go on to treat the path as a single page.
  if (!DocIsKnownRoot(path) && !LooksLikeFolder(path)) return nullptr;
  MiniWebDoc* mw = DocOpen(path, nullptr);
  // The plain folder open is tried for local paths and for addresses ending in "/". Reading the
  // last character needs a non-empty path, which DeleteChosen has checked.
  if (!mw && (!std::strstr(path, "://") || path[std::strlen(path) - 1] == '/')) mw = DocOpenFolderSync(path, nullptr);
  *opened = mw != nullptr;
  return mw;
}

// Deletes what a MiniWeb (or a folder) owns after the questions; 0 when a
// question was cancelled.
int DeleteMiniWeb(MiniWebDoc* mw, bool opened, LocationRequest* request) {
  // A copy, because the root is still needed for the message and the chooser after mw has been
  // discarded.
  const std::string root = mw->root ? mw->root : "";
  bool modified = (mw->flags & kMwModified) != 0;
  bool subwebs = false;
  for (DocPart* p = mw->firstPart; p; p = p->next) {
    // bound is untyped; its leading number tells what it points to and must be tested before the
    // cast to DocInfo.
    const bool page = p->bound && *static_cast<const int32_t*>(p->bound) == kDocInfoKind;
    if (page && (static_cast<DocInfo*>(p->bound)->flags & (kDocModified | kDocPendingModified))) modified = true;
    if ((p->flags & kPartPresent) && IsFolderPart(p)) subwebs = true;
  }
  auto cancel = [&] {
    // Discards only what this delete opened itself, and not if a window has come to show it.
    if (opened && !mw->window) DocDiscard(mw);
    return 0;
  };
  // Unsaved changes are asked about first, then one more question follows: the one about subwebs
  // if there are any, else the plain folder one. Nothing is deleted until both are answered with
  // 1.
  if (modified && AskDeleteModified(root.c_str()) != 1) return cancel();
  if (subwebs) {
    if (AskDeleteSubwebs(root.c_str()) != 1) return cancel();
  } else if (AskDeleteFolder(root.c_str()) != 1) {
    return cancel();
  }
  // The MiniWeb that holds it follows the deletion.
  MiniWebDoc* parent = DocOpenContaining(root.c_str(), nullptr);
  // If the lookup gives the MiniWeb itself, it must not be treated as its own holder, since it is
  // discarded below.
  if (parent == mw) parent = nullptr;
  std::vector<std::string> failed;
  mw->flags |= kMwDeleting;
  DocDeleteFiles(mw, nullptr, &failed);
  mw->flags &= ~kMwDeleting;
  if (MiniWebHooksGet().closeWindow) MiniWebHooksGet().closeWindow(mw);
  if (parent) {
    const size_t slash = root.find_last_of('/');
    const std::string last = slash == std::string::npos ? root : root.substr(slash + 1);
    if (DocPart* q = DocFindPart(parent, last.c_str())) {
      // Unbound before mw is discarded, so the holder's part does not keep a pointer to it. The
      // part itself goes only when every file was deleted; otherwise the folder still has
      // something in it.
      q->bound = nullptr;
      if (failed.empty()) DocDeletePart(parent, q, true);
    }
  }
  // mw must not be used after this; the rest works from root and failed.
  DocDiscard(mw);
  if (!failed.empty()) {
    std::string text;
    // Names at most eight failures, so ten give eight lines and "...".
    for (size_t i = 0; i < failed.size() && i < 8; ++i) text += (i ? "\n" : "") + failed[i];
    if (failed.size() > 8) text += "\n...";
    text = "Cannot Delete " + text + "\nThe rest of " + Tail100(root.c_str()) + " was deleted.";
    xvt_dm_post_error(text.c_str());
  }
  LocationDlgSetStepButtons(request);
  std::string folder = root;
  const size_t slash = folder.find_last_of('/');
  // Keeps the slash: "/a/b/c" leaves the chooser at "/a/b/".
  if (slash != std::string::npos) folder.resize(slash + 1);
  LocationDlgSetPath(request, folder.c_str());
  // Finished and cancelled deletes both give 0, so the chooser stays open either way.
  return 0;
}

// The chooser's answer; 0 keeps it open (for further deletions), 1 closes it.
int DeleteChosen(void*, const char* path, LocationRequest* request) {
  if (!path || !*path) return 0;
  const bool local = !std::strstr(path, "://");
  // Tested before the path is opened as a MiniWeb, so a refused folder is never opened or asked
  // about.
  if (local && fsys_isdir(path) && HoldsProgramFolder(path)) {
    MsgErrorFormat("You may not delete the directory in which %s is running", AppName());
    return 0;
  }
  bool opened = false;
  if (MiniWebDoc* mw = MiniWebOfPath(path, &opened)) return DeleteMiniWeb(mw, opened, request);
  // A local folder that would not open as a MiniWeb stops here instead of being deleted as if it
  // were a page.
  if (local && fsys_isdir(path)) {
    MsgErrorFormat("Cannot Delete %.100s.", Tail100(path));
    return 0;
  }
  bool confirmed = false;
  if (DocInfo* page = PageFind(path, nullptr, nullptr)) {
    // A new page is only closed, with no delete request sent, and the 1 closes the chooser.
    if (page->flags & (kDocNewPage | kDocUntitled)) {
      if (!AskDelete("Delete New", "%.100s is a new page, delete it anyway?", path)) return 0;
      PageCloseNoAsk(page);
      return 1;
    }
    if (page->flags & (kDocModified | kDocPendingModified)) {
      if (!AskDelete("Delete Changes", "%.100s has been modified, delete it anyway?", path)) return 0;
      // A yes to losing the changes stands for the general question too, so the user is asked
      // once.
      confirmed = true;
    }
  }
  if (!confirmed) {
    // Unescaped for display only; the delete uses the path as given.
    const std::string shown = url_unescape(path);
    if (!AskDelete("Delete", "Are you sure you want to delete %.100s permanently?", shown.c_str())) return 0;
  }
  const std::string target = path;
  DeleteURL(target.c_str());
  // The chooser stays, showing the folder the page was in.
  std::string folder = target;
  const size_t slash = folder.find_last_of('/');
  if (slash != std::string::npos) folder.resize(slash + 1);
  LocationDlgSetPath(request, folder.c_str());
  return 0;
}

}  // namespace

namespace {

void OpenDeleteChooser(void* owner, const char* start) {
  // One delete chooser at a time: a second command raises the open one, and its own starting path
  // is ignored.
  if (LocationDlgBringToFront(kLocDelete)) return;
  std::snprintf(g_deletePath, sizeof g_deletePath, "%s", start ? start : "");
  LocationDlgOpen(owner, 551, g_deletePath, sizeof g_deletePath, kLocDelete, DeleteChosen, g_deletePath);
}

}  // namespace

void DeleteCommand(PageWindow* pw) {
  DocInfo* doc = pw && pw->view ? pw->view->doc : nullptr;
  OpenDeleteChooser(pw ? pw->view : nullptr, doc && doc->url ? doc->url : "");
}

void DeleteCommandAt(const char* start) { OpenDeleteChooser(nullptr, start); }

namespace {

// Kept apart from g_copySource because the source chooser stays open: its field can change while
// the destination chooser still needs the source chosen last.
char g_copySourcePath[1024];  // the source chooser's field
char g_copySource[1024];      // the source chosen last
char g_copyDest[1024];

// The destination: an existing file is replaced only when the user says so
// (no keeps the destination chooser open); the copy goes through the
// request layer, into the MiniWeb that holds the destination.
int CopyDestChosen(void* owner, const char* path, LocationRequest*) {
  if (!path || !*path) return 0;
  // Compares the text exactly, so two spellings of one file are not caught here.
  if (std::strcmp(path, g_copySource) == 0) {
    MsgErrorFormat("Cannot copy %.100s onto itself", Tail100(path));
    return 0;
  }
  // Asked afresh: the chooser's listing may predate an earlier copy.
  if (URLExists(path) == 1 && AskFileExists(path_lastname(path) ? path_lastname(path) : path) != 1) return 0;
  // The owner is the view CopyFileCommand gave, passed on through both choosers; it may be null.
  View* window = static_cast<View*>(owner);
  CopyURL(g_copySource, path, DocOpenContaining(path, window), window);
  return 1;
}

// The source: the destination chooser opens with it as the default name;
// the source chooser stays for the next copy.
int CopySourceChosen(void* owner, const char* path, LocationRequest* request) {
  if (!path || !*path) return 0;
  // Stored before the destination chooser opens, which takes it as its default name and whose
  // callback copies from it.
  std::snprintf(g_copySource, sizeof g_copySource, "%s", path);
  g_copyDest[0] = 0;
  LocationDlgSetStepButtons(request);
  LocationDlgOpen(owner, 675, g_copyDest, sizeof g_copyDest, kLocCopyDest, CopyDestChosen, g_copySource);
  return 0;
}

}  // namespace

void CopyFileCommand(View* window, const char* start) {
  if (LocationDlgBringToFront(kLocCopySource)) return;
  g_copySourcePath[0] = 0;
  LocationDlgOpen(window, 675, g_copySourcePath, sizeof g_copySourcePath, kLocCopySource, CopySourceChosen,
                  start ? start : "");
}

void ServerSearchCommand(PageWindow* pw) {
  OpenServerForm(pw, 363, "GetSearchFormPicker", "Brelvo: Search", true);
}

void ServerAdminCommand(PageWindow* pw) {
  // The form opens in a page window of its own, never in a MiniWeb window.
  OpenServerForm(pw, 633, "Admin", "Brelvo: Admin", true);
}

void ServerCmdsHooksInstall() {
  ProbeHooks& h = ProbeHooksGet();
  // Captureless, so the hooks hold no state and find the page window anew on each call, even if it
  // has closed since the last step.
  h.busyStart = [](View* v) {
    if (PageWindow* pw = WindowOf(v)) BusyAnimDraw(pw, false);
  };
  h.busyStep = [](View* v) {
    if (PageWindow* pw = WindowOf(v)) BusyAnimStep(pw);
  };
  h.busyStop = [](View* v) {
    if (PageWindow* pw = WindowOf(v)) WinStopBusyAnim(pw);
  };
  h.siteListAdd = SiteListAdd;
  h.siteListHas = SiteListHas;
  h.lockAllowed = PagesUpdateWindowItems;
}
