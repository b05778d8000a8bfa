// The form authoring windows of a page window: the Form, Radio Button (and
// check box), Text Field, Selection List, Submit (and Reset) and Image
// Field dialogs, the TEXTAREA window and the forms palette. Each opens
// once per page window, follows the page's selection while open and on OK
// writes its field through the forms library.
#pragma once
#include "platform/toolkit/xvt_win.h"

struct PageWindow;
struct HeldElement;

// The kinds of authoring window, one slot each per page window.
enum class FormWin { kForm, kRadio, kCheckbox, kSubmit, kReset, kText, kTextArea, kSelect, kImage, kPalette, kCount };

long FormDlgEvent(XvtWindow dlg, XvtEvent* ev);
long RadioDlgEvent(XvtWindow dlg, XvtEvent* ev);
long TextFieldDlgEvent(XvtWindow dlg, XvtEvent* ev);
long SelectListDlgEvent(XvtWindow dlg, XvtEvent* ev);
long SubmitDlgEvent(XvtWindow dlg, XvtEvent* ev);
long ImageFieldDlgEvent(XvtWindow dlg, XvtEvent* ev);
long TextAreaWinEvent(XvtWindow win, XvtEvent* ev);
long FormsPaletteEvent(XvtWindow win, XvtEvent* ev);

// Opens the window of that kind for the page window, or raises the open one.
void FormWinOpen(PageWindow* pw, FormWin kind);
// Format > Form...
void CmdFormDialog(PageWindow* pw);
// The open one of that kind, or NULL_WIN (tests).
XvtWindow FormWinOf(PageWindow* pw, FormWin kind);
// The selection changed: the open windows show the field now at it.
void FormDialogsFollow(PageWindow* pw);
// The selection entered (shown) or left a FORM: the palette and the open
// field dialogs show or hide with it; into a form of a page the user edits
// the palette opens. Acts only when the state changed.
void FormToolsShow(PageWindow* pw, bool shown);
// The page window goes: its authoring windows go with it.
void FormDialogsForget(PageWindow* pw);
// For the deselect question: false when `win` is no field dialog; else
// true with the field it shows while that is the selection as the dialog
// last saw it (a paragraph id of -1 otherwise).
bool FormDialogHeld(XvtWindow win, HeldElement* held);
// Installs the titled questions of the forms library (start-up).
void FormDialogsInstallHooks();
