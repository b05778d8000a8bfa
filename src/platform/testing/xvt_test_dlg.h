// Test support for dialogs and controls: pictures of windows with their
// controls, and controls worked as a user works them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolkit/xvt_win.h"

// Writes what the window shows (frame contents, controls included) as a PNG
// file (whole or not at all); false when the window is not there or the
// file cannot be written (errno then holds the system's reason).
bool xvt_test_window_png(XvtWindow win, const char* path);
// Clicks a control (button, check box, radio button) through Qt.
bool xvt_test_ctl_click(XvtWindow ctl);
// Types text into an edit field or list edit as keystrokes.
bool xvt_test_ctl_type(XvtWindow ctl, const char* text);
// What an edit field shows on the screen (for a password field its "*"s,
// not its text), as UTF-8; "" for a control that is no edit field.
std::string xvt_test_ctl_shown_text(XvtWindow ctl);
// The background colour (0x00RRGGBB) an edit field or list edit shows: the
// colour most pixels inside its frame (a list edit's own edit part) show,
// drawn as the screen draws it; 0xFFFFFFFF for a control that is neither.
uint32_t xvt_test_ctl_shown_background(XvtWindow ctl);
// Clicks (or double-clicks) a row of a list box.
bool xvt_test_ctl_click_row(XvtWindow ctl, int row, bool dbl = false);
// Sends a key to the control that has the focus in the dialog: Enter,
// Escape or Tab (with shift for Shift+Tab).
enum class XvtTestDlgKey { Enter, Escape, Tab };
bool xvt_test_ctl_key(XvtWindow ctl, XvtTestDlgKey key, bool shift = false);
// The control that has the keyboard focus, or NULL_WIN.
XvtWindow xvt_test_focus_ctl();

// Drops local files on a window at a client point, as the desktop does.
bool xvt_test_drop_files(XvtWindow win, XvtPoint where, const std::vector<std::string>& paths);
// Drops URLs (as a link dragged from another program carries them), or a
// plain text, on a window at a client point; whether the drop was taken.
bool xvt_test_drop_urls(XvtWindow win, XvtPoint where, const std::vector<std::string>& urls);
bool xvt_test_drop_text(XvtWindow win, XvtPoint where, const char* text);

// Queues the answer of the next chooser (file, colour or font): the text
// it returns (a path, "#RRGGBB", "family size"), or null for Cancel. From
// the first call on, a chooser that finds the queue empty fails the test.
void xvt_test_push_chooser(const char* answer);
// The choosers answered so far, as "kind: prompt".
const std::vector<std::string>& xvt_test_choosers_seen();
// What each of them was started with, in the same order (a colour
// chooser's start colour as "#rrggbb"; empty for the others).
const std::vector<std::string>& xvt_test_chooser_starts();
