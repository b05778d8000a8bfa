// The Find / Replace dialog of a page window (modeless, one per window) and
// the Find and Find Next commands: the window's find state, the status line
// and dialog texts the search shows, and Find Next in the menus.
#pragma once
#include "platform/toolkit/xvt_win.h"

struct PageWindow;
struct FindWindow;

long FindDlgEvent(XvtWindow dlg, XvtEvent* ev);

// Opens the window's Find / Replace dialog, or raises the one open.
void CmdFind(PageWindow* pw);
// Find Next with the settings of the last search.
void CmdFindNext(PageWindow* pw);
// The window's menus are brought up to date: a changed selection resets
// its find state; Find Next is enabled while there is something to find.
void FindWindowUpdateMenus(PageWindow* pw);
// The Find / Replace dialog of an HTML source window over its find state;
// the dialog goes with the window (FindSourceForget).
void CmdFindInSource(XvtWindow srcWin, FindWindow* fw);
void FindSourceForget(XvtWindow srcWin);
XvtWindow FindDialogOfSource(XvtWindow srcWin);
// The Find / Replace dialog of a MiniWeb window over the find state of its
// MiniWeb-wide search: forward only, "Search HTML" in place of "Search
// &Backward", no "&Replace". The dialog goes with the window.
void CmdFindInMiniWeb(XvtWindow mwWin, FindWindow* fw);
void FindMiniWebForget(XvtWindow mwWin);
XvtWindow FindDialogOfMiniWeb(XvtWindow mwWin);
// A search's status text: the window's status line and the dialog's field.
void FindWindowShowStatus(FindWindow* fw, const char* text);
// The page window goes: its dialog and find state go with it.
void FindWindowForget(PageWindow* pw);
// The window's open dialog, or NULL_WIN; its find state (tests).
XvtWindow FindDialogOf(PageWindow* pw);
FindWindow* FindWindowOf(PageWindow* pw);
// Installs the status, caption, menu and title hooks of the facility.
void FindShellHooksInstall();
