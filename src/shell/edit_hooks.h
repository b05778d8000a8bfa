// The page pane's editing: clicks, drags and double and triple clicks make
// the caret and the selection; cursor keys, deletion keys and typing edit
// the page. Installed into the pane at start-up.
#pragma once

struct View;
struct XvtEvent;

void EditHooksInstall();
// The pane's two hooks (tests drive them directly too).
bool EditKey(View* view, const XvtEvent* ev);
void EditMouse(View* view, const XvtEvent* ev, int clickCount);
