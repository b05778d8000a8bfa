// Menu bars and accelerators of windows.
//
// A window names its menu bar by number when it is created (xvt_win_create's
// menu_id). The toolkit asks the menu loader for that bar's tree the first
// time it needs it, keeps a copy per window, shows the menu bar of the active
// document window (the task window's own while none is active) in the task
// window's frame, and sends E_COMMAND with the item's number when the user
// chooses an item or strikes one of its accelerators. Items are found by
// their number anywhere in the tree; a sub-menu is found by its own number.
// Texts are Windows-1252; "&" or "~" marks the mnemonic, a "\t" the start
// of the accelerator hint shown at the right.
#pragma once
#include "platform/toolkit/xvt_wdef.h"
#include "platform/toolkit/xvt_win.h"

// Where menu bars come from (the program's resources): the loader returns a
// new tree for a number or null; `release` frees what the loader returned.
using XvtMenuLoader = XvtMenuBar* (*)(long id);
using XvtMenuRelease = void (*)(XvtMenuBar* bar);
void xvt_menu_set_loader(XvtMenuLoader loader, XvtMenuRelease release);

// A copy of the window's menu bar as it is now (null for a window without
// one); free it with xvt_menu_free_tree.
XvtMenuBar* xvt_menu_get_tree(XvtWindow win);
void xvt_menu_free_tree(XvtMenuBar* bar);
// Replaces the window's menus (and accelerators) with a copy of `bar`, for
// items made at run time (recent files, window lists).
void xvt_menu_set_tree(XvtWindow win, const XvtMenuBar* bar);

// State of one item or sub-menu. Unknown numbers are ignored (setters) or
// read as disabled, unticked and untitled (getters).
void xvt_menu_set_item_enabled(XvtWindow win, long tag, bool enabled);
bool xvt_menu_is_item_enabled(XvtWindow win, long tag);
// The item and every menu above it are enabled: the user can choose it.
bool xvt_menu_is_item_choosable(XvtWindow win, long tag);
void xvt_menu_set_item_checked(XvtWindow win, long tag, bool checked);
bool xvt_menu_is_item_checked(XvtWindow win, long tag);
void xvt_menu_set_item_title(XvtWindow win, long tag, const char* title);
// Copies at most size - 1 bytes and a NUL; null for an unknown item.
char* xvt_menu_get_item_title(XvtWindow win, long tag, char* buf, int size);
// Shows changes of the menu bar at once (the toolkit already does; kept for
// callers that batch their changes).
void xvt_menu_update(XvtWindow win);

// Chooses an item as the user would with the mouse: E_COMMAND goes to the
// window when the item and every menu above it are enabled. Returns whether
// the command was sent.
bool xvt_menu_choose(XvtWindow win, long tag, bool shift = false);

// The window whose menu bar the task window shows now (NULL_WIN when none).
XvtWindow xvt_menu_shown_window();
