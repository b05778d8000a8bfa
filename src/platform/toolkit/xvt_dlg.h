// Dialogs and windows built from definitions (xvt_wdef.h): the window or
// dialog first, then its controls, ending with an entry of kind W_NONE.
//
// The handler's E_CREATE comes after every control exists, so it can fill
// them. A modal dialog runs its own event loop and returns only when it has
// been destroyed (its handler destroys it on OK, Cancel or close); a modeless
// one returns at once. Enter in a dialog presses its default button, Escape
// sends E_CLOSE, Tab and Shift+Tab move through its controls.
#pragma once
#include "platform/toolkit/xvt_wdef.h"
#include "platform/toolkit/xvt_win.h"

// Creates the dialog of `defs` (kind WD_MODAL or WD_MODELESS) on the
// screen at the rectangle of its definition. Modal: returns the (by then
// destroyed) dialog's handle when it ran, NULL_WIN when it could not be
// made. Modeless: the dialog, or NULL_WIN.
XvtWindow xvt_dlg_create_def(const XvtWinDef* defs, unsigned long event_mask, XvtEventHandler handler,
                             XvtData data);
// Creates a window of `defs` (a window type of xvt_win.h) with its controls
// and menu bar under `parent`; `flags` are added to those of the definition.
XvtWindow xvt_win_create_def(const XvtWinDef* defs, XvtWindow parent, unsigned long flags,
                             XvtEventHandler handler, XvtData data);
// How many modal dialogs are running now.
int xvt_dlg_modal_depth();

// Test support: when set, every modal dialog is handed to the script once
// it is up, in place of a user; a dialog still open when the script returns
// and the pending events are handled is reported as an error box and closed.
using XvtModalDialogScript = void (*)(XvtWindow dlg);
void xvt_dlg_set_modal_script(XvtModalDialogScript script);
bool xvt_dlg_has_modal_script();
