// The HTML source window: one per page window, showing the page as its HTML
// in the source editor (src/tools/source_edit.h), kept in step with the page
// by Parse, the close question and the problem check.
#pragma once
#include <string>
#include <vector>

#include "platform/toolkit/xvt_win.h"

struct View;
struct DocInfo;
struct PageWindow;
struct SourceEditor;
struct FindWindow;

// Modes of SrcWinOpen (the lowest bit given counts).
constexpr int kSrcModeNormal = 0;
constexpr int kSrcModeCheck = 1;  // report the parse errors of the page's source, never rebuild
// One step of a MiniWeb-wide find or replace all in the pages' HTML source:
// the window searches (replaces all and applies) on its first update, then
// closes and hands the walk on to the next page (it stays open on a match).
constexpr int kSrcModeFind = 2;
constexpr int kSrcModeReplaceAll = 4;

// Opens (or raises) the source window of the page window that shows view.
void SrcWinOpen(View* view, int mode);
// Tools > HTML Source.
void SrcWinOpenCmd(PageWindow* pw);
// Applies the window's text to its page: the page rebuilt, one undo step;
// false when nothing changed (parse aborted, nothing parsed, check mode).
bool SrcApplyWindow(XvtWindow win);
// The close question; true when the window closed.
bool SrcAskApplyWindow(XvtWindow win);
// Before a page window closes: a changed source window asks whether to
// apply ("Apply", "Cancel", "Ignore"); false when the close is cancelled.
bool SrcWinPageClosing(PageWindow* pw);
// Before a page is saved or saved as: an open source window of the page
// asks whether to apply its changed text, and closes. The page caret stays
// where it was. 0 when the user cancelled or the apply failed (the caller
// then stops), else 1 (at once when no source window is open).
int SrcApplyPending(DocInfo* doc);
// The page window shows another page: a changed source window asks
// ("Apply", "Ignore") and closes in any case.
void SrcWinPageChanging(PageWindow* pw);
// The page window goes: its source window goes with it, unasked.
void SrcWinForget(PageWindow* pw);
// How many pages the last print of a source window printed (tests).
int SrcWinLastPrintPages();
// The open source window of a page window, NULL_WIN when none.
XvtWindow SrcWinOf(PageWindow* pw);
// Its editor (tests), null for none.
SourceEditor* SrcWinEditor(XvtWindow win);
long SourceWinEvent(XvtWindow win, XvtEvent* ev);
// The lines the HTML library logged since the window last parsed (the
// parser's repairs), newest last.
const std::vector<std::string>* SrcWinProblems(XvtWindow win);

// The window's find state, for Find Next, Replace and Replace All.
FindWindow* SrcWinFindWindow(XvtWindow win);
// The source window whose find state this is, NULL_WIN when none.
XvtWindow SrcWinOfFind(FindWindow* fw);

// Installed at start-up: the HTML library's log lines also go to the source
// window being parsed, the page undo of a rebuild from source, the find
// and replace steps of source windows.
void SourceWindowHooksInstall();
void SrcWinLogLine(const char* line);
// Colour of a category: RGB, with the toolkit's standard-colour number in
// the top byte for the eleven standard colours.
unsigned SrcCategoryColor(int category);
