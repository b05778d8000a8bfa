// The page window's menu items follow the page and its selection: Undo and
// Redo enabled when there is something to undo or redo, the type styles
// open at the selection ticked, the heading and alignment of the caret's
// paragraph ticked, and the editing items off on a page that may not be
// edited.
#pragma once

struct PageWindow;

void PageWinUpdateMenus(PageWindow* pw);
// Undo and Redo (menu items and tool-bar buttons) from the page's undo and
// redo lists alone: run whenever a page is shown in the window or its
// modified state changes, so they never offer what is not there.
void PageWinUpdateUndoItems(PageWindow* pw);
