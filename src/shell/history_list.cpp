/*
 * Lists the documents of the PageListHead chain in a single modeless dialog, from which a page can
 * be opened or its address copied. Rows carry no pointer: row i stands for the i-th document, so
 * Selected walks the chain afresh each time, and the list must be refilled when the chain changes.
 * HistoryRefresh requests that refill through an idle task, and g_dialog tells it which dialog to
 * fill.
 */
#include "shell/history_list.h"

#include <cstdio>
#include <cstring>

#include "crud/task.h"
#include "document/page.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/dialog_table.h"
#include "shell/help.h"
#include "shell/hotlist.h"
#include "shell/link_clipboard.h"
#include "shell/pagewin.h"

namespace {

constexpr long kHistoryDialog = 104;
enum : short { kFetch = 1, kClose = 2, kCopy = 3, kHelpButton = 4, kList = 5 };

XvtWindow g_dialog = NULL_WIN;

XvtWindow ListBox(XvtWindow dlg) { return dlg ? xvt_win_get_ctl(dlg, kList) : NULL_WIN; }

// The page at the list's selection, or none.
DocInfo* Selected(XvtWindow dlg) {
  XvtWindow list = ListBox(dlg);
  const int at = list ? xvt_list_get_sel_index(list) : -1;
  // No list box and no selection both end here as -1.
  if (at < 0) return nullptr;
  int i = 0;
  for (DocInfo* d = PageListHead(); d; d = d->next, ++i)
    if (i == at) return d;
  return nullptr;
}

void UpdateButtons(XvtWindow dlg) {
  const bool any = Selected(dlg) != nullptr;
  for (short id : {kFetch, kCopy})
    if (XvtWindow c = xvt_win_get_ctl(dlg, id)) xvt_vobj_set_enabled(c, any);
}

void Fill(XvtWindow dlg) {
  // Recorded here because E_CREATE calls Fill, so the handle is known without waiting for
  // DlgCreateRes to return.
  g_dialog = dlg;
  XvtWindow list = ListBox(dlg);
  if (!list) return;
  xvt_list_clear(list);
  int i = 0;
  for (DocInfo* d = PageListHead(); d; d = d->next) xvt_list_add(list, i++, HistoryLineText(d).c_str());
  // The first row is selected after each fill, so an earlier selection does not survive a refresh.
  // The buttons are then updated by hand to match.
  if (i > 0) xvt_list_set_sel(list, 0, true);
  UpdateButtons(dlg);
}

void OpenEntry(XvtWindow dlg) {
  DocInfo* d = Selected(dlg);
  if (!d) {
    xvt_scr_beep();
    return;
  }
  PageWinOpen(d);  // says "Can't open window" itself
}

void CopyUrl(XvtWindow dlg) {
  DocInfo* d = Selected(dlg);
  if (!d || !d->url) {
    xvt_scr_beep();
    return;
  }
  // The address goes to the clipboard without its user name and password, just as the list shows
  // it.
  ClipboardCopyLink(UrlWithoutCredentials(d->url).c_str(), d->title);
}

}  // namespace

std::string HistoryLineText(const DocInfo* doc) {
  const std::string url = UrlWithoutCredentials(doc && doc->url ? doc->url : "");
  // An address of 401 characters or more stands alone, as does one without a title. Otherwise up
  // to 80 characters of the title follow in brackets.
  if (!doc || !doc->title || !*doc->title || url.size() >= 401) return url;
  char title[81] = {};
  std::snprintf(title, sizeof title, "%.80s", doc->title);
  return url + " (" + title + ")";
}

namespace {
// A page is listed as it is once made: the fill waits for the idle pass,
// when its title and address are set.
void RefillIdle(void*) {
  IdleTaskRemove(RefillIdle, nullptr);
  if (g_dialog && xvt_vobj_is_valid(g_dialog)) Fill(g_dialog);
}
}  // namespace

void HistoryRefresh() {
  if (!g_dialog || !xvt_vobj_is_valid(g_dialog)) return;
  // Removing before adding keeps one refill queued, however many pages change before the idle
  // pass.
  IdleTaskRemove(RefillIdle, nullptr);
  IdleTaskAdd(RefillIdle, nullptr);
}

XvtWindow HistoryDialog() { return g_dialog; }

void GlobalHistoryDialog() {
  if (g_dialog && xvt_vobj_is_valid(g_dialog)) {
    xvt_vobj_raise(g_dialog);
    return;
  }
  g_dialog = NULL_WIN;
  XvtWindow made = DlgCreateRes(kDlgModeless, kHistoryDialog, 0, HistoryDlgEvent, 0);
  if (made == NULL_WIN) xvt_dm_post_error("Can't open dialog");
  else if (xvt_vobj_is_valid(made)) xvt_vobj_raise(made);
}

long HistoryDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE:
      DlgSetControlFont(dlg);
      Fill(dlg);
      break;
    case E_CLOSE: WinDestroyKeepPlace(dlg); break;
    case E_DESTROY:
      if (g_dialog == dlg) g_dialog = NULL_WIN;
      // A refill still waiting has no dialog left to fill.
      IdleTaskRemove(RefillIdle, nullptr);
      break;
    case E_CONTROL:
      switch (ev->v.ctl.id) {
        case kFetch: OpenEntry(dlg); break;
        case kClose: WinDestroyKeepPlace(dlg); break;
        case kCopy: CopyUrl(dlg); break;
        case kHelpButton: HelpButton(dlg); break;
        case kList:
          // A double click opens the page; a single one just brings the Fetch and Copy buttons in
          // line with the selection.
          if (ev->v.ctl.ci.dbl_click) OpenEntry(dlg);
          else UpdateButtons(dlg);
          break;
        default: break;
      }
      break;
    default: break;
  }
  return 0;
}
