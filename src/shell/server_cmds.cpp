#include "shell/server_cmds.h"

#include <cstdio>
#include <cstring>

#include "base/namevalue.h"

#include "document/page.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/alert.h"
#include "shell/busy.h"
#include "shell/dialog_table.h"
#include "shell/messages.h"
#include "shell/pagewin.h"
#include "shell/pair_prefs.h"
#include "transfer/fetch.h"
#include "transfer/probes.h"
#include "view/view.h"

namespace {

// The address Lock and Unlock act on; null (after saying why) when none.
const char* LockTarget(PageWindow* pw, bool lock) {
  DocInfo* doc = pw && pw->view ? pw->view->doc : nullptr;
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

PageWindow* WindowOf(View* v) { return v ? PageWindowOfView(v) : nullptr; }

}  // namespace

void LockCommand(PageWindow* pw) {
  if (const char* url = LockTarget(pw, true)) PageLock(url, pw->view);
}

void UnlockCommand(PageWindow* pw) {
  if (const char* url = LockTarget(pw, false)) PageUnlock(url, pw->view);
}

bool ServerAddressSplit(const char* address, ServerAddress* out) {
  if (!address) return false;
  const char* sep = std::strstr(address, "://");
  if (!sep) return false;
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
  const char* address = doc ? doc->url : nullptr;
  ServerAddress a;
  if (!address || !ServerAddressSplit(address, &a)) {
    ErrorMsgRes(635);
    return;
  }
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
  nvlist_add(form, "url", a.path.empty() ? "/" : a.path.c_str(), 0, 0);
  SubmitFormToWindow(form, nullptr, 0, "Brelvo: Cost/Permissions");
}

void ServerCmdsHooksInstall() {
  ProbeHooks& h = ProbeHooksGet();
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
