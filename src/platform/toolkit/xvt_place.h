// Window placement (the normal rectangle and the show state, as saved in
// the preference file), minimum sizes, the window under a screen point,
// files dropped on windows from the desktop, and the program's own drags.
#pragma once
#include <string>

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

// The program's own items dragged with the toolkit's drag and drop: the
// bytes go unchanged under a private MIME type, and the item's URL (when
// given) also as a URL, so that other programs can take it too.
struct XvtDragData {
  std::string type;   // the private MIME type
  std::string bytes;  // its payload
  std::string url;    // offered as a URL as well; empty for none
};
enum class XvtDragEnd {
  Taken,    // a window (of this program or another) took it
  Refused,  // let go over a window that did not take it, or cancelled
  Nowhere,  // let go where none of the program's windows is (the desktop)
};
// Starts a drag from `win` while a mouse button is held; returns when the
// button is let go. The press that started it ends with the drag: the
// window gets no button-up for it.
XvtDragEnd xvt_drag_start(XvtWindow win, const XvtDragData& data);
// Items of a private type dropped on the window: the handler gets the point
// (client coordinates) and the payload. A window that has one takes every
// item of that type; a drop made from a drag of this program is handed over
// only after that drag has ended (so the handler may ask questions). A null
// handler stops the window taking them.
using XvtDragDropHandler = void (*)(XvtWindow win, XvtPoint where, const std::string& bytes);
void xvt_win_set_drag_drop_handler(XvtWindow win, const char* type, XvtDragDropHandler handler);

// Test support: with a script installed, a drag asks it where it is let
// go (a screen point; false cancels it) and drops there as the toolkit
// would, without a display. Without one on a display-less platform a drag
// ends at once as refused (it cannot be driven there).
using XvtDragScript = bool (*)(XvtWindow source, const XvtDragData& data, XvtPoint* screen);
void xvt_drag_set_script(XvtDragScript script);
