/*
 * Runs the three table dialogs and passes the other table commands to the editing layer. A dialog
 * command finds the view to edit, stops if editing is refused, and hands the view to the dialog;
 * the create event fills the controls, and OK reads them back and calls the edit operation.
 * File-level variables hold the view between events, set on create and cleared on destroy, so the
 * code allows one open dialog of each kind. In the size and merge dialogs a refused edit shows its
 * error and leaves the dialog open for correction.
 */
#include "shell/table_dialogs.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/internal_error.h"
#include "edit/table_edit.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/dialog_table.h"
#include "shell/dlg_controls.h"
#include "shell/help.h"
#include "shell/frame_windows.h"
#include "shell/pagewin.h"
#include "view/edit.h"
#include "view/view.h"

namespace {

constexpr long kTableDialog = 129;
constexpr long kMergeDialog = 128;
constexpr long kColourDialog = 149;
enum : short { kOk = 1, kCancel = 2 };
// Control numbers of dialog 129. A radio group is passed as its first and last number, so kAbove
// and kBelow must stay adjacent, as must kWhole to kCell below.
enum : short { kRows = 3, kColumns = 4, kBorders = 5, kBorderSize = 6, kCaption = 7, kAbove = 8, kBelow = 9,
               kSpacing = 10, kPadding = 11, kBorderLabel = 15 };
enum : short { kMergeColumns = 3, kMergeRows = 4 };
enum : short { kColourHelp = 3, kColour = 5, kWhole = 6, kRow = 7, kColumn = 8, kCell = 9 };

XvtWindow Ctl(XvtWindow dlg, short id) { return xvt_win_get_ctl(dlg, id); }

void DlgSetIntField(XvtWindow dlg, short id, long n) { CtlSetText(dlg, id, std::to_string(n)); }
// An empty field or one that starts with no number reads as 0, and a minus sign is honoured, so
// callers clamp the result to their own range.
long DlgGetIntField(XvtWindow dlg, short id) { return std::atol(CtlText(dlg, id, 39).c_str()); }

void Enable(XvtWindow dlg, short id, bool on) {
  if (XvtWindow c = Ctl(dlg, id)) xvt_vobj_set_enabled(c, on);
}

void Focus(XvtWindow dlg, short id) {
  if (XvtWindow c = Ctl(dlg, id)) {
    xvt_ctl_set_text_sel(c, 0, -1);
    xvt_scr_set_focus_vobj(c);
  }
}

// A whole base-10 number of 1 to 299 and nothing else.
bool SizeFieldOk(XvtWindow dlg, short id) {
  const std::string t = CtlText(dlg, id, 39);
  // The length limit comes before the conversion, so a long run of digits never reaches atol.
  // "007" passes as 7; "0" and "300" get through the digit test but fail the range.
  if (t.empty() || t.size() > 3) return false;
  for (char c : t)
    if (c < '0' || c > '9') return false;
  const long n = std::atol(t.c_str());
  return n >= 1 && n <= 299;
}

// ---- Table (129) ---------------------------------------------------------------------

// The open Table dialog's settings beside its window: the view, the mode
// and the caption field's state (1: the caption holds formatting, 2: typed).
struct TableDialogState {
  XvtWindow dlg = NULL_WIN;
  View* view = nullptr;
  // Bit 0 set means alter the table at the selection; clear means create one.
  long mode = 0;
  int captionState = 0;
  // True while TableDlgInit writes the controls, so that text changes made by the program neither
  // count as typing in the caption nor start a size check.
  bool filling = false;
};
TableDialogState tableDialog;

void TableDlgCheckSize(XvtWindow dlg) {
  CtlKeepDigits(dlg, kRows);
  CtlKeepDigits(dlg, kColumns);
  // OK is enabled only while both counts are valid: 2 rows and 300 columns turn it off.
  Enable(dlg, kOk, SizeFieldOk(dlg, kRows) && SizeFieldOk(dlg, kColumns));
}

// The width field and its label follow the check box. Turning borders off only disables the field;
// its number stays and is still read on OK.
void ShowBorderField(XvtWindow dlg) {
  const bool on = CtlChecked(dlg, kBorders);
  Enable(dlg, kBorderSize, on);
  Enable(dlg, kBorderLabel, on);
}

void TableDlgInit(XvtWindow dlg, const TableDlgData* data) {
  // Starts from a clean state, so a caption typed in an earlier dialog does not count as typed in
  // this one.
  tableDialog = TableDialogState{};
  tableDialog.dlg = dlg;
  tableDialog.view = data ? data->view : nullptr;
  tableDialog.mode = data ? data->mode : 0;
  tableDialog.filling = true;
  // When a table is created only the size is proposed; the other fields show the defaults of
  // TableSettings.
  TableSettings s;
  if (tableDialog.mode & 1) {
    // Altering needs a table at the selection. Without one the dialog destroys itself while still
    // handling its create event, so nothing after this may touch its controls.
    if (!tableDialog.view || !TableReadSettings(tableDialog.view, &s)) {
      ReportInternalError("No table");
      tableDialog.filling = false;
      xvt_vobj_destroy(dlg);
      return;
    }
    tableDialog.captionState = s.captionFormatted ? 1 : 0;
  } else if (tableDialog.view) {
    // 2 x 2 at a caret; a cell for each selected paragraph.
    TableProposedSize(tableDialog.view, &s.rows, &s.columns);
  }
  DlgSetIntField(dlg, kRows, s.rows);
  DlgSetIntField(dlg, kColumns, s.columns);
  CtlSetChecked(dlg, kBorders, s.borders);
  DlgSetIntField(dlg, kBorderSize, s.border);
  CtlSetText(dlg, kCaption, s.caption);
  DlgCheckRadio(dlg, s.captionBelow ? kBelow : kAbove, kAbove, kBelow);
  DlgSetIntField(dlg, kSpacing, s.spacing);
  DlgSetIntField(dlg, kPadding, s.padding);
  ShowBorderField(dlg);
  // The check is called directly because change events are ignored while the fields are being
  // filled.
  TableDlgCheckSize(dlg);
  tableDialog.filling = false;
  Focus(dlg, kRows);
}

void TableDlgApply(XvtWindow dlg) {
  View* view = tableDialog.view;
  if (!view) {
    xvt_vobj_destroy(dlg);
    return;
  }
  xvt_scr_set_busy_cursor();
  TableSettings s;
  // Clamped as long before the narrowing to int. A count below 1 is not raised to 1: 0 stays 0 and
  // -5 becomes -1. The measures further down are forced into 0 to 100, so a border of 250 becomes
  // 100.
  s.rows = static_cast<int>(std::max(-1L, std::min(DlgGetIntField(dlg, kRows), 100000L)));
  s.columns = static_cast<int>(std::max(-1L, std::min(DlgGetIntField(dlg, kColumns), 100000L)));
  s.borders = CtlChecked(dlg, kBorders);
  s.border = static_cast<int>(std::max(0L, std::min(DlgGetIntField(dlg, kBorderSize), 100L)));
  s.padding = static_cast<int>(std::max(0L, std::min(DlgGetIntField(dlg, kPadding), 100L)));
  s.spacing = static_cast<int>(std::max(0L, std::min(DlgGetIntField(dlg, kSpacing), 100L)));
  s.caption = CtlText(dlg, kCaption, 999);
  s.captionBelow = CtlChecked(dlg, kBelow);
  TableDlgError error;
  const bool alter = tableDialog.mode & 1;
  // Bit 2 of the caption state tells the alter operation whether the user typed in the caption
  // field.
  const bool done = alter ? ViewAlterTable(view, s, tableDialog.captionState & 2, &error)
                          : ViewCreateTable(view, s, &error);
  if (!done) {
    if (!error.text.empty()) xvt_dm_post_error("%s", error.text.c_str());
    // The error's field number is used directly as a control number of this dialog, with 0 for no
    // particular field. The editing layer's numbers must therefore match the enum at the top.
    if (error.field) Focus(dlg, static_cast<short>(error.field));
    return;
  }
  xvt_vobj_destroy(dlg);
}

// ---- Merge Cell (128) -----------------------------------------------------------------

View* mergeView = nullptr;

void MergeCellDlgInit(XvtWindow dlg, View* view) {
  mergeView = view;
  int rows = 1, columns = 1;
  bool hasRowspan = false, hasColspan = false;
  if (!view || !TableCellSpans(view, &rows, &columns, &hasRowspan, &hasColspan)) {
    xvt_dm_post_error("Not in a table");
    xvt_vobj_destroy(dlg);
    return;
  }
  DlgSetIntField(dlg, kMergeRows, rows);
  // Proposes the present column span if the cell has one. A cell with only a row span gets 1, and
  // a cell with neither gets 2, so OK at once asks for a span of two columns.
  DlgSetIntField(dlg, kMergeColumns, hasColspan ? columns : hasRowspan ? 1 : 2);
  Focus(dlg, kMergeRows);
}

void MergeCellDlgApply(XvtWindow dlg) {
  TableDlgError error;
  // Spans start at 1, so an empty field, read as 0, becomes 1. The upper limit keeps the value
  // within int for the casts below.
  const long rows = std::max(1L, std::min(DlgGetIntField(dlg, kMergeRows), 1000000L));
  const long columns = std::max(1L, std::min(DlgGetIntField(dlg, kMergeColumns), 1000000L));
  // Without a view the dialog just closes; the order of the test keeps a null view from the merge
  // call.
  if (!mergeView || TableMergeCell(mergeView, static_cast<int>(rows), static_cast<int>(columns), &error)) {
    xvt_vobj_destroy(dlg);
    return;
  }
  xvt_dm_post_error("%s", error.text.c_str());
  if (error.field) Focus(dlg, static_cast<short>(error.field));
}

// ---- Table Background Color (149) ------------------------------------------------------

View* colourView = nullptr;

void TableColorDlgInit(XvtWindow dlg, View* view) {
  colourView = view;
  std::string colour;
  if (!view || !TableCellColour(view, &colour)) {
    xvt_dm_post_error("Not in a table");
    xvt_vobj_destroy(dlg);
    return;
  }
  CtlSetText(dlg, kColour, colour);
  // Each opening starts with the single cell as the scope, the narrowest choice.
  DlgCheckRadio(dlg, kCell, kWhole, kCell);
  Focus(dlg, kColour);
}

void TableColorDlgApply(XvtWindow dlg) {
  const std::string colour = CtlText(dlg, kColour, 39);
  // Scope numbers run against the control numbers: whole table (6) gives 3, row (7) gives 2,
  // column (8) gives 1, and cell (9), or nothing checked, gives 0.
  const int scope = CtlChecked(dlg, kWhole) ? 3 : CtlChecked(dlg, kRow) ? 2 : CtlChecked(dlg, kColumn) ? 1 : 0;
  if (colourView) TableApplyColor(colourView, colour.c_str(), scope);
  xvt_vobj_destroy(dlg);
}

// The page the commands edit: the active frame, else the window's page.
View* ViewOf(PageWindow* pw) { return FramesCommandView(pw); }

void OpenTableDialog(PageWindow* pw, long mode) {
  View* view = ViewOf(pw);
  if (!view || ViewEditRefused(view)) return;
  // Lives on this stack frame. TableDlgInit copies both members during the create event, so no
  // pointer to it is kept for later events.
  TableDlgData data{view, mode};
  OpenModalDialog(kTableDialog, reinterpret_cast<XvtData>(&data));
}

// Dialogs 128 and 149 are not rows of the dialog table: they name their
// handlers here.
void OpenOwnDialog(PageWindow* pw, long resource, XvtEventHandler handler) {
  // Here the view pointer itself is the dialog's data, not a TableDlgData, and the handlers of 128
  // and 149 cast it back to View.
  View* view = ViewOf(pw);
  if (!view || ViewEditRefused(view)) return;
  if (DlgCreateRes(kDlgModal, resource, 0, handler, reinterpret_cast<XvtData>(view)) == NULL_WIN)
    xvt_dm_post_error("Can't open dialog");
}

}  // namespace

long TableDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE:
      DlgSetControlFont(dlg);
      TableDlgInit(dlg, reinterpret_cast<const TableDlgData*>(xvt_vobj_get_data(dlg)));
      break;
    case E_CONTROL: {
      const short id = ev->v.ctl.id;
      // Text fields also report focus changes as control events. These are skipped, so that
      // tabbing through the caption does not mark it as typed.
      if (id == kOk) TableDlgApply(dlg);
      else if (id == kCancel) xvt_vobj_destroy(dlg);
      else if ((id == kRows || id == kColumns) && !ev->v.ctl.ci.focus_change && !tableDialog.filling)
        TableDlgCheckSize(dlg);
      else if (id == kBorders) ShowBorderField(dlg);
      else if (id == kAbove || id == kBelow) DlgCheckRadio(dlg, id, kAbove, kBelow);
      else if (id == kCaption && !ev->v.ctl.ci.focus_change && !tableDialog.filling) tableDialog.captionState |= 2;
      break;
    }
    case E_CLOSE:
      // Closing the window acts as Cancel: nothing is read or applied.
      xvt_vobj_destroy(dlg);
      break;
    case E_DESTROY:
      // Clears the state only if it still belongs to this window, so a late destroy event cannot
      // wipe that of another dialog.
      if (tableDialog.dlg == dlg) tableDialog = TableDialogState{};
      break;
    default:
      break;
  }
  return 0;
}

long MergeCellDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE:
      DlgSetControlFont(dlg);
      MergeCellDlgInit(dlg, reinterpret_cast<View*>(xvt_vobj_get_data(dlg)));
      break;
    case E_CONTROL:
      if (ev->v.ctl.id == kOk) MergeCellDlgApply(dlg);
      else if (ev->v.ctl.id == kCancel) xvt_vobj_destroy(dlg);
      break;
    case E_CLOSE:
      xvt_vobj_destroy(dlg);
      break;
    case E_DESTROY:
      // Drops the view with the dialog, so no stale pointer waits for the next one.
      mergeView = nullptr;
      break;
    default:
      break;
  }
  return 0;
}

long TableBgDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE:
      DlgSetControlFont(dlg);
      TableColorDlgInit(dlg, reinterpret_cast<View*>(xvt_vobj_get_data(dlg)));
      break;
    case E_CONTROL: {
      // The scope buttons are recognised by the range 6 to 9, so a new control must not take a
      // number inside it.
      const short id = ev->v.ctl.id;
      if (id == kOk) TableColorDlgApply(dlg);
      else if (id == kCancel) xvt_vobj_destroy(dlg);
      else if (id == kColourHelp) HelpButton(dlg);
      else if (id >= kWhole && id <= kCell) DlgCheckRadio(dlg, id, kWhole, kCell);
      break;
    }
    case E_CLOSE:
      xvt_vobj_destroy(dlg);
      break;
    case E_DESTROY:
      colourView = nullptr;
      break;
    default:
      break;
  }
  return 0;
}

void CmdCreateTable(PageWindow* pw) { OpenTableDialog(pw, 0); }
void CmdAlterTable(PageWindow* pw) { OpenTableDialog(pw, 1); }
void CmdMergeCell(PageWindow* pw) { OpenOwnDialog(pw, kMergeDialog, MergeCellDlgEvent); }
void CmdTableBackgroundColor(PageWindow* pw) { OpenOwnDialog(pw, kColourDialog, TableBgDlgEvent); }
// From here on the commands act on the view directly, without a dialog; codes and alignment
// choices are passed on unchanged.
void CmdSplitCell(PageWindow* pw) { ViewSplitCell(ViewOf(pw)); }
void CmdSetCellKind(PageWindow* pw, int code) { ViewSetCellKind(ViewOf(pw), code); }
void CmdVAlignRow(PageWindow* pw, int which) { ViewSetRowVAlign(ViewOf(pw), which); }
void CmdVAlignCell(PageWindow* pw, int which) { ViewSetCellVAlign(ViewOf(pw), which); }
void CmdInsertRow(PageWindow* pw) { ViewInsertRow(ViewOf(pw)); }
void CmdInsertColumn(PageWindow* pw) { ViewInsertColumn(ViewOf(pw)); }
void CmdDeleteRow(PageWindow* pw) { ViewDeleteRow(ViewOf(pw)); }
void CmdDeleteColumn(PageWindow* pw) { ViewDeleteColumn(ViewOf(pw)); }
void CmdCenterTableEntry(PageWindow* pw) { CmdCenterTable(ViewOf(pw)); }
