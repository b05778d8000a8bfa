/*
 * Lets the user pick toolbar rows in a modal dialog and commits the choice on OK. Creation fills
 * the list from the shared button table and marks in each row's dialog flags whether it is shown
 * now. Default and Revert then only change the list's selection, using those flags. The table's
 * shown bits, the preferences and the windows stay untouched until OK, so Cancel or closing just
 * destroys the dialog.
 */
#include "shell/toolbar_prefs.h"

#include "platform/toolkit/xvt_ctl.h"
#include "shell/dialog_table.h"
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
    // Rows go in by table order, because the other functions use a list index directly as a table
    // index.
    xvt_list_add(list, -1, t[i].name);
    const bool shown = (t[i].flags & kToolbarShown) != 0;
    // Set or cleared afresh at every opening, since the table outlives the dialog and may hold the
    // mark of an earlier one.
    t[i].dialog = shown ? (t[i].dialog | kOpenedWith) : (t[i].dialog & ~kOpenedWith);
  }
  for (int i = 0; i < kToolbarRows; ++i) xvt_list_set_sel(list, i, (t[i].flags & kToolbarShown) != 0);
  ToolbarDlgButtonsEnable(dlg);
}

// Each button is enabled only while pressing it would alter the selection. For example, a row with
// dialog flags 3 (default and open at start) that gets deselected differs from both sets, so both
// buttons become enabled.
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
    // The two states are known to differ here, so flipping the bit makes it match the selection.
    t[i].flags ^= kToolbarShown;
    changed = true;
  }
  // The selection has been copied into the table by now; the list can't be read after this.
  xvt_vobj_destroy(dlg);
  if (!changed) return;
  Prefs& p = PrefsGet();
  p.toolbar.clear();
  // Rebuilt whole from the table, so the saved names follow table order.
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
