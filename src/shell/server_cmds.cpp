#include "shell/server_cmds.h"

#include <cstring>

#include "document/page.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/busy.h"
#include "shell/messages.h"
#include "shell/pagewin.h"
#include "shell/pair_prefs.h"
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
