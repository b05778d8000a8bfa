// The Table menu's commands and its three dialogs: Table (129: a new table
// at the caret, or the size, borders, margins and caption of the table
// around it), Merge Cell (128: a cell's row and column spans) and Table
// Background Color (149). The handlers wire the controls to the table
// operations of the editing layer; a refusal keeps the dialog open.
#pragma once
#include "platform/toolkit/xvt_win.h"

struct PageWindow;
struct View;

// What dialog 129 is opened with: the view, and mode bit 0 (alter the
// table at the selection; clear: create one).
struct TableDlgData {
  View* view = nullptr;
  long mode = 0;
};

long TableDlgEvent(XvtWindow dlg, XvtEvent* ev);
long MergeCellDlgEvent(XvtWindow dlg, XvtEvent* ev);
long TableBgDlgEvent(XvtWindow dlg, XvtEvent* ev);

void CmdCreateTable(PageWindow* pw);
void CmdAlterTable(PageWindow* pw);
void CmdMergeCell(PageWindow* pw);
void CmdTableBackgroundColor(PageWindow* pw);
void CmdSplitCell(PageWindow* pw);
void CmdSetCellKind(PageWindow* pw, int code);
void CmdVAlignRow(PageWindow* pw, int which);
void CmdVAlignCell(PageWindow* pw, int which);
void CmdInsertRow(PageWindow* pw);
void CmdInsertColumn(PageWindow* pw);
void CmdDeleteRow(PageWindow* pw);
void CmdDeleteColumn(PageWindow* pw);
void CmdCenterTableEntry(PageWindow* pw);
