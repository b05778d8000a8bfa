// The content pane of a page window: mouse, key, wheel and scroll-bar
// events turned into what the page view does with them. Links under the
// pointer show in the status line and change the pointer; a click follows
// them; keys and bars scroll. Editing keys and selection clicks go to the
// editing layer through PaneEditHooks; until it is installed an editing key
// does nothing and beeps once.
#pragma once
#include <cstdint>

#include "platform/toolkit/xvt_types.h"

struct View;
struct XvtEvent;

struct PaneEditHooks {
  // A key for the caret and typing: true when it was taken.
  bool (*key)(View* view, const XvtEvent* ev) = nullptr;
  // A mouse event that is not on a link (selection, caret, drag).
  void (*mouse)(View* view, const XvtEvent* ev, int clickCount) = nullptr;
};
void PaneEditHooksInstall(const PaneEditHooks& hooks);

// Pointer shapes of the pane (custom cursors are 1400 + kind).
enum PanePointer { kPointerArrow = 0, kPointerIbeam = 1, kPointerLink = 3 };

long PagePaneEvent(XvtWindow win, XvtEvent* ev);
void ViewKeyChar(View* view, XvtEvent* ev);
// Follows a link of the view's page: a fragment of the same page scrolls
// there; anything else is fetched into the window.
void ViewFollowLink(View* view, const char* url);
// The link area under a document point, or -1.
int ViewLinkAt(View* view, int32_t x, int32_t y);
// The pointer-over logic again where the pointer last was in the window's
// pane (when it has not gone to the tool bar since and no button is held):
// for a page the window shows anew under a resting pointer.
void ViewHoverRecheck(View* view);
// The idle pass under a resting pointer: when the page changed under it so
// that another link (or none) lies there, the pointer-over logic runs.
void ViewHoverRefresh(View* view);
// Runs a layout the view still needs (and the anchor it waits for).
void ViewEnsureLayout(View* view);
// A page's first layout shows the window's worth at the top as soon as it
// is laid out, which reaches the screen only once the display has the
// window there: until then, for a short while at most (a window that never
// shows is laid out anyway), the layout waits and its update comes round
// again. Whether the view's layout should wait now.
bool PaneAwaitsScreen(View* view);
// With -debug, says once how long after the start the first page showed
// on the screen (its first screen drawn, the page's text read in full).
void PaneNoteFirstPaint(View* view);
