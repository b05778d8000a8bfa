// Test support for menus: works the menu bar that the task window shows, as
// a user clicking an item would.
#pragma once
#include <string>
#include <vector>

#include "platform/toolkit/xvt_win.h"

// Triggers the shown menu bar's item with that command number. False when
// the shown bar has no such item or the item (or a menu above it) is greyed.
bool xvt_test_menu_click(long tag);
// The titles of the drop-down menus of the shown bar, as shown (UTF-8,
// mnemonics as "&").
std::vector<std::string> xvt_test_menu_titles();
