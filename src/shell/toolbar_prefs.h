// Configure Toolbar (dialog 132): which buttons the tool bar shows. The
// list holds every row of the tool bar's table; OK shows the selected ones
// in every page window and writes the preference file. Default selects the
// buttons shown at start-up before the file was read; Revert those shown
// when the dialog opened.
#pragma once
#include "platform/toolkit/xvt_win.h"

long ToolbarDlgEvent(XvtWindow dlg, XvtEvent* ev);
void ToolbarConfigDialog();

void ToolbarDlgFill(XvtWindow dlg);
void ToolbarDlgButtonsEnable(XvtWindow dlg);
void ToolbarDlgRevert(XvtWindow dlg);
void ToolbarDlgDefault(XvtWindow dlg);
void ToolbarConfigApply(XvtWindow dlg);
