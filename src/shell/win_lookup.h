// Which window is where: whether a window holds a screen point, and the
// page window (and its view) under a screen point. A drag that leaves its
// own window (the page-state icon's link) asks these where it was dropped.
#pragma once
#include "platform/toolkit/xvt_types.h"

struct FrameNode;
struct PageWindow;
struct View;

// Whether the screen point lies in the window's client area.
bool WinContainsPoint(XvtWindow win, XvtPoint screen);
// The page window under a screen point: the frontmost that holds it (the
// one the user sees there), or null over no page window.
PageWindow* FindWindowAtScreenPoint(XvtPoint screen);
// The view shown under a screen point, or null: over a window that shows
// frames, the innermost frame's view there (over its bar, its own view).
View* FindViewAtScreenPoint(XvtPoint screen);
// The view of the innermost frame of a frame tree whose pane holds the
// screen point, or null.
View* FrameViewAtPoint(FrameNode* node, XvtPoint screen);
// Before a box or a dialog: a pane or bar of a page window that holds the
// pointer lets go of it, and the press it held is over (a box that comes up
// while the button is down would otherwise leave the page dragging after it).
void WinEndPointerCapture();
