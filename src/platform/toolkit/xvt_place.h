// Window placement (the normal rectangle and the show state, as saved in
// the preference file), minimum sizes, the window under a screen point and
// files dropped on windows from the desktop.
#pragma once
#include "platform/toolkit/xvt_win.h"

enum class XvtShowState { Normal = 1, Minimized = 2, Maximized = 3 };

struct XvtPlacement {
  XvtShowState state = XvtShowState::Normal;
  XvtRect normal;  // outer rectangle in the parent's coordinates while shown normally
};

// For top-level windows (document windows in the child area, windows and
// dialogs on the screen) and the task window. False for other handles.
bool xvt_win_get_placement(XvtWindow win, XvtPlacement* out);
bool xvt_win_set_placement(XvtWindow win, const XvtPlacement* placement);
// The smallest outer size the user may give the window (0, 0: no limit).
void xvt_win_set_min_size(XvtWindow win, short width, short height);

// The program's window (or control) under a point in screen coordinates,
// NULL_WIN when none of the program's windows is there.
XvtWindow xvt_win_at_point(XvtPoint screen_point);

// Files dropped from the desktop onto the window: the handler gets the
// point (client coordinates) and the local paths (Windows-1252), at most 256.
// A null handler stops the window taking drops.
using XvtDropHandler = void (*)(XvtWindow win, XvtPoint where, const char* const* paths, int count);
void xvt_win_set_drop_handler(XvtWindow win, XvtDropHandler handler);
// URLs other than local files dropped on the window (a link dragged from
// another program, or a URL dropped as plain text): the handler gets the
// point (client coordinates) and the URLs, at most 256. A null handler
// stops the window taking them.
using XvtUrlDropHandler = void (*)(XvtWindow win, XvtPoint where, const char* const* urls, int count);
void xvt_win_set_url_drop_handler(XvtWindow win, XvtUrlDropHandler handler);
