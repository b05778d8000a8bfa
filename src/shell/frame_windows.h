// The windows of frames: every FRAME of a frameset page is a view with a
// child window of its frameset view's window, a pane like the page
// window's own. Installs the frame tree's services (windows, fetching,
// activation) and the layout's and the request layer's frame-aware ones.
#pragma once
#include <cstdint>

struct View;
struct PageWindow;

// Installed once at start-up, after the shell's own hooks.
void FrameWindowsInstall();
// Follows a link pressed at document point (x, y) of the view, into the
// frame or window its TARGET names.
void FramesFollowLink(View* view, const char* url, int32_t x, int32_t y);
// The deepest frame under a screen point, or null over no frame.
View* FramesFrameAtScreenPoint(struct XvtPoint screen);
// A link pressed in `from` and let go over another frame: that frame's
// FRAME gets the link (made relative to the frameset page) as its SRC, an
// undo step of the frameset page. False when the point lies in no frame
// but `from`'s own.
bool FramesDropLink(View* from, struct XvtPoint screen, const char* url);
// Where Backward (Forward) of the window steps: from the active frame
// outwards through its frame parents, the first view with an earlier (a
// later) page, else the window's own view; a frame whose page is still
// arriving stops the search there.
View* FramesHistoryFrom(PageWindow* pw, bool forward);
// Backward or Forward within a frame: the frame shows its neighbour view
// in its window; false (nothing changed) when it has none.
bool FramesShowNeighbour(View* from, bool forward);
// The view the window's page commands (Save, Save As) act on: its active
// frame, else (no frames, or the frameset itself selected) its own view.
View* FramesCommandView(PageWindow* pw);
// A click in a frame's pane makes it the active frame.
void FramesPaneClicked(View* view);
// The page window shows another view of its chain: the frames of the one
// it showed hide, those of the one it shows come back.
void FramesWindowViewChanged(View* view, View* previous);
// A view of a page window's chain goes: its frames go with it.
void FramesViewGoes(View* view);
// "Show Frames": the window's frameset page as frames, or as its NOFRAMES
// page.
void CmdShowFrames(PageWindow* pw);
// "Select Frameset": the frameset holding the window's active frame.
void CmdSelectFrameset(PageWindow* pw);
// "Delete Frame": the window's active frame leaves its frameset.
void CmdDeleteFrame(PageWindow* pw);
// The frameset editor's share of a pane's mouse events: in a view that
// shows frames, moves over borders and edges, presses, drags and releases
// are its own. True when the event was taken.
bool FramesPaneMouse(View* view, const struct XvtEvent* ev);
// Reload of a frameset view: the pages of its frames come again too, once
// their changed pages were offered for saving; false (nothing reloaded)
// when the user cancelled or a save failed.
bool FramesReload(View* view);
// Before a page window closes: asks about the modified frame pages of its
// views that no other window shows; false when the user cancelled.
bool FramesAskSaveOnClose(PageWindow* pw);
