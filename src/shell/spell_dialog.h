// The Spell Check dialog of a page window (modeless, one per window, beside
// it) and the Spell Options dialog (one for the program): the wiring of
// their controls to the spell check of the page and the word lists, and the
// preference lines the lists and extra letters live in.
#pragma once
#include "platform/toolkit/xvt_win.h"

struct PageWindow;
struct SpellCheckState;
struct View;

long SpellDlgEvent(XvtWindow dlg, XvtEvent* ev);
long SpellOptDlgEvent(XvtWindow dlg, XvtEvent* ev);

// Tools > Spell Check: opens the window's dialog (or raises it) and starts
// a check at the caret. Nothing when the page may not be edited.
void SpellCheckCmd(PageWindow* pw);
// The window's menus are brought up to date: a change of the page or its
// selection that the dialog did not make ends the running check.
void SpellDialogReset(PageWindow* pw);
// A MiniWeb-wide check: the MiniWeb window's dialog, opened beside it (or
// raised) and waiting for its first page; each page of the walk is checked
// from its top in the view it arrived in (false when the dialog is gone).
void SpellCheckMiniWebDialog(XvtWindow mwWin);
bool SpellCheckMiniWebPage(XvtWindow mwWin, View* view);
XvtWindow SpellDialogOfMiniWeb(XvtWindow mwWin);
SpellCheckState* SpellStateOfMiniWeb(XvtWindow mwWin);
void SpellDialogForgetMiniWeb(XvtWindow mwWin);
// The page window goes: its dialog goes with it.
void SpellDialogForget(PageWindow* pw);
// The window's dialog and its state, or none (tests).
XvtWindow SpellDialogOf(PageWindow* pw);
SpellCheckState* SpellStateOf(PageWindow* pw);
// The open Spell Options dialog, or NULL_WIN.
XvtWindow SpellOptionsDialog();
// Opens the Spell Options dialog once, or raises it.
void SpellOptionsOpen();

// The list paths and extra letters from the preferences, before the lists
// are first read.
void SpellPrefsApply();
// Installs the dialog's drawing of the check and the reload of a saved list.
void SpellShellHooksInstall();
