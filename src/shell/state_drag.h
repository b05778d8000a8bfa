// Gestures of the page-state icon at the left of the bar: a double click
// clones the window (opens its page again in a new one); a drag takes the
// page's link: dropped on another page with the right button it makes a
// link there to this page, with the left button that page goes to this
// one, on no page window it opens in a new window; Control held when it is
// let go on the icon copies the page's URL.
#pragma once

struct PageWindow;
struct XvtEvent;

// Mouse events of the bar (points in bar coordinates; while a drag holds
// the pointer, every mouse event comes to the bar).
void PageWinStateIconDown(PageWindow* pw, const XvtEvent* ev);
void PageWinStateIconMove(PageWindow* pw, const XvtEvent* ev);
void PageWinMouseUp(PageWindow* pw, const XvtEvent* ev);
void PageWinDoubleClick(PageWindow* pw, const XvtEvent* ev);
// The bar's pointer for the gesture's state.
void PageWinSetDragCursor(PageWindow* pw);
