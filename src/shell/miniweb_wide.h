// The commands of a MiniWeb window that work through every HTML page of its
// MiniWeb one after the other: print every page, spell check every page,
// find and replace page by page. Each walks the pages in display order: a
// page is opened in a page window through the normal page fetch with a
// fetch kind saying what the command does with it, and once it has been
// worked on the next one is asked for (`DocWideCommandStep`).
#pragma once
#include <cstdint>

#include "platform/toolkit/xvt_types.h"

struct DocPart;
struct FindWindow;
struct MiniWebWin;
struct View;
struct XvtPrintRecord;

// One step of a walk: the page after the one at `url` is opened for the
// command's view (a new page window when that is null, the MiniWeb window
// itself being the command's window) with the fetch kind; 1 when a page is
// being opened, 0 when the walk is over.
int DocWideCommandStep(const char* url, View* commandView, int32_t kind);
// The next HTML page in display order after `part` (the first for null):
// present, not external, of a type beginning "text/html".
DocPart* DocNextHtmlPage(MiniWebWin* w, DocPart* part);

// "Print": every page printed in turn with the window's print set-up.
void MiniWebWinPrintAll(MiniWebWin* w);
// "Print Graph": the graph as the window draws it (mode and zoom), at the
// printer's scale, in pages that overlap a little; "Printing done" after.
void MiniWebWinPrintGraph(MiniWebWin* w);
// "Print Setup...": the window's print record (made when missing) set up.
void MiniWebWinPrintSetup(MiniWebWin* w);
XvtPrintRecord* MiniWebWinPrintRecord(MiniWebWin* w);
// "Spell Check...": from the selected page (wrapping round to it) or from
// the first page to the last.
void DocSpellCheckAll(MiniWebWin* w);
// The spell check's page is done: 1 when the next page is being opened.
bool MiniWebSpellPageDone(View* view);
// The check's "Check" button: the check starts again from the window.
void MiniWebSpellRestart(XvtWindow mwWin);
// "&Find / Replace..." opens the window's dialog; "Find Ne&xt" goes on.
void MiniWebWinFind(MiniWebWin* w);
void MiniWebWinFindNext(MiniWebWin* w);
// The window's find state and the page view its search shows pages in.
FindWindow* MiniWebWinFindState(MiniWebWin* w);
View* MiniWebWinSearchView(MiniWebWin* w);
// "F&ind Page...": a part by name, or by a name or title holding the text.
void MiniWebWinFindPage(MiniWebWin* w);

// A page fetched for a walk has been shown in `view`: the command works on
// it (on the next idle pass, once the fetch has finished with it).
void MiniWebOpStep(View* view, int32_t kind);

// A page of a walk is done (its source window has taken its step): the
// next page is opened, or the walk ends in the MiniWeb window ("Not Found: "
// for a find, "Replacing done" for a replace all).
void MiniWebOpPageDone(const char* url, View* view, int32_t kind);
// The search in a page's HTML source found a match (selected in its source
// window): the MiniWeb's search stops there, its page view is the one the
// next Find Next goes on in.
void MiniWebSourceMatched(View* view);
// The replace all in a page's source could not finish (its apply was
// aborted at a parse error): the walk ends there and the MiniWeb window says where.
void MiniWebSourceStopped(View* view);

// The window goes: its dialogs and walk state go with it.
void MiniWebWideForget(MiniWebWin* w);
// The fetch completion's hook and the find modes of MiniWeb windows.
void MiniWebWideInstall();
