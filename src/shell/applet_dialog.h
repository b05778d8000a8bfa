// The Applet dialog (resource 137): inserting an APPLET with its PARAM
// items, or editing the one at the selection.
#pragma once
#include "platform/toolkit/xvt_win.h"

struct HeldElement;
struct PageWindow;

long AppletDlgEvent(XvtWindow dlg, XvtEvent* ev);
// Opens the window's Applet dialog, or brings the open one to the front;
// with a class URL (a dropped class file), that goes into its class field
// and the class's parameters are looked for.
void AppletDlgOpen(PageWindow* pw, const char* classUrl = nullptr);
// The window's open Applet dialog, or NULL_WIN.
XvtWindow AppletDialogOf(PageWindow* pw);
// The fetch layer's answers of the parameter descriptions of classes on
// servers go to the window's Applet dialog.
void AppletDlgInstall();
// The open Applet dialogs over the window note whether the APPLET element
// they show is still exactly the selection.
void AppletDialogsLook(PageWindow* pw);
// The element an Applet dialog holds while it was the selection when the
// dialog last looked (a paragraph id of -1 otherwise); false for a window
// that is no Applet dialog.
bool AppletDialogHeld(XvtWindow dlg, HeldElement* held);
