#include "shell/toolbar_prefs.h"

#include <string>

#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dm_choose.h"
#include "shell/busy.h"
#include "shell/dialog_table.h"
#include "shell/messages.h"
#include "shell/prefs.h"
#include "shell/toolbar.h"

namespace {

constexpr long kDialog = 132;
enum : short { kOk = 1, kCancel = 2, kList = 4, kDefault = 7, kRevert = 8 };
// The row was shown when the dialog opened.
constexpr unsigned kOpenedWith = 1;

XvtWindow List(XvtWindow dlg) { return xvt_win_get_ctl(dlg, kList); }

// Selects exactly the rows that carry `bit` of their dialog flags.
void SelectRows(XvtWindow dlg, unsigned bit) {
  XvtWindow list = List(dlg);
  ToolbarButton* t = ToolbarTable();
  // The first row flipped and back, so that the list draws it again.
  if (kToolbarRows > 0) {
    xvt_list_set_sel(list, 0, !xvt_list_is_sel(list, 0));
    xvt_list_set_sel(list, 0, !xvt_list_is_sel(list, 0));
  }
  for (int i = 0; i < kToolbarRows; ++i) xvt_list_set_sel(list, i, (t[i].dialog & bit) != 0);
  ToolbarDlgButtonsEnable(dlg);
}

}  // namespace

void ToolbarDlgFill(XvtWindow dlg) {
  XvtWindow list = List(dlg);
  ToolbarButton* t = ToolbarTable();
  for (int i = 0; i < kToolbarRows; ++i) {
    xvt_list_add(list, -1, t[i].name);
    const bool shown = (t[i].flags & kToolbarShown) != 0;
    t[i].dialog = shown ? (t[i].dialog | kOpenedWith) : (t[i].dialog & ~kOpenedWith);
  }
  for (int i = 0; i < kToolbarRows; ++i) xvt_list_set_sel(list, i, (t[i].flags & kToolbarShown) != 0);
  ToolbarDlgButtonsEnable(dlg);
}

void ToolbarDlgButtonsEnable(XvtWindow dlg) {
  XvtWindow list = List(dlg);
  const ToolbarButton* t = ToolbarTable();
  bool fromDefault = false, fromOpened = false;
  for (int i = 0; i < kToolbarRows; ++i) {
    const bool sel = xvt_list_is_sel(list, i);
    fromDefault |= sel != ((t[i].dialog & kToolbarDefaultShown) != 0);
    fromOpened |= sel != ((t[i].dialog & kOpenedWith) != 0);
  }
  xvt_vobj_set_enabled(xvt_win_get_ctl(dlg, kDefault), fromDefault);
  xvt_vobj_set_enabled(xvt_win_get_ctl(dlg, kRevert), fromOpened);
}

void ToolbarDlgRevert(XvtWindow dlg) { SelectRows(dlg, kOpenedWith); }
void ToolbarDlgDefault(XvtWindow dlg) { SelectRows(dlg, kToolbarDefaultShown); }

void ToolbarConfigApply(XvtWindow dlg) {
  XvtWindow list = List(dlg);
  ToolbarButton* t = ToolbarTable();
  bool changed = false;
  for (int i = 0; i < kToolbarRows; ++i) {
    const bool sel = xvt_list_is_sel(list, i);
    if (sel == ((t[i].flags & kToolbarShown) != 0)) continue;
    t[i].flags ^= kToolbarShown;
    changed = true;
  }
  xvt_vobj_destroy(dlg);
  if (!changed) return;
  Prefs& p = PrefsGet();
  p.toolbar.clear();
  for (int i = 0; i < kToolbarRows; ++i)
    if (t[i].flags & kToolbarShown) p.toolbar.push_back(t[i].name);
  p.toolbarRead = true;
  ToolbarRebuildAll();
  PrefsChanged();
  PrefsWriteFile();
}

long ToolbarDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE:
      ToolbarDlgFill(dlg);
      DlgSetControlFont(dlg);
      DlgInitDone(dlg);
      break;
    case E_CLOSE: xvt_vobj_destroy(dlg); break;
    case E_CONTROL:
      switch (ev->v.ctl.id) {
        case kOk: ToolbarConfigApply(dlg); break;
        case kCancel: xvt_vobj_destroy(dlg); break;
        case kList:
          if (!ev->v.ctl.ci.dbl_click) ToolbarDlgButtonsEnable(dlg);
          break;
        case kDefault: ToolbarDlgDefault(dlg); break;
        case kRevert: ToolbarDlgRevert(dlg); break;
        default: break;
      }
      break;
    default:
      break;
  }
  return 0;
}

void ToolbarConfigDialog() { OpenModalDialog(kDialog, 0); }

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
  if (slash != std::string::npos) lastDir = chosen.substr(0, slash ? slash : 1);
  if (!BusyAnimLoad(path)) return;  // it said why
  Prefs& p = PrefsGet();
  p.animationFile = chosen;
  p.animation = kBusyAnimFile;
  PrefsChanged();
  PrefsWriteFile();
}
