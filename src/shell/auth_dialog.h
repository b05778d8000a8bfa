// The Authentication dialog: asks for the user name and password of a page
// or proxy that answered 401 or 407, for the prompt queue of the request
// layer (crud/credential.h), which it serves through AuthHooks.
#pragma once
#include "platform/toolkit/xvt_win.h"

// Installs the prompt's hooks; run at start-up.
void AuthDialogInstall();
// The dialog's event handler.
long AuthDlgEvent(XvtWindow dlg, XvtEvent* ev);
// The open dialog, or NULL_WIN.
XvtWindow AuthDialogWindow();
// Copies the password field's text into the dialog's buffer (on every
// change of the field, and before OK reads it).
void AuthDialogPasswordEdit(XvtWindow dlg);
