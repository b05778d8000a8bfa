// Where the mouse pointer is, in screen coordinates: what pop-ups and tool
// tips compare against to learn whether the pointer has moved or left.
#pragma once
#include "platform/toolkit/xvt_types.h"

// The pointer's position on the screen. On a display it is asked of the
// system; on the offscreen platform (tests) it is where the last mouse
// event that reached a window happened.
XvtPoint xvtk_pointer_get_pos();
// Called by the widgets for every mouse event they hand on (screen point).
void xvtk_pointer_note(XvtPoint screen);
