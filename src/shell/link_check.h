// The link checker: the Check Links dialog (modeless, one per page window
// or MiniWeb) walks a page's links, or a MiniWeb's ghost and external
// parts, probes each one and stops at each that cannot be reached, so that
// the author can change it, remove it or go on.
#pragma once
#include <cstdint>

#include "platform/toolkit/xvt_win.h"

struct DocPart;
struct MiniWebDoc;
struct PageWindow;

long LinkCheckDlgEvent(XvtWindow dlg, XvtEvent* ev);

// Tools > Check Links of a page window: opens the window's dialog (or
// raises it). The page is held against edits while the dialog is open.
void LinkCheckCommand(PageWindow* pw);
// The same for a MiniWeb (its window calls it once it exists).
void LinkCheckMiniWebCommand(MiniWebDoc* miniWeb);
// A part of the MiniWeb is removed while its dialog is open.
void LinkCheckPartGone(MiniWebDoc* miniWeb, DocPart* part);
// The page window goes: its dialog goes with it.
void LinkCheckForget(PageWindow* pw);

// The open dialog of a page window or a MiniWeb, or NULL_WIN.
XvtWindow LinkCheckDialogOf(PageWindow* pw);
XvtWindow LinkCheckDialogOfMiniWeb(MiniWebDoc* miniWeb);

// One address tested as the walk tests it (resolved against the page's
// address and base): 1 reachable, 0 not, -1 stop everything.
int LinkCheckTest(XvtWindow dlg, const char* url, const char* pageUrl, const char* pageBase);

// The bad links reported so far by a dialog (tests).
int LinkCheckBadCount(XvtWindow dlg);
