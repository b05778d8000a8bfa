/*
 * Hit-tests run from the outside in: FindViewAtScreenPoint picks a page window, then
 * FrameViewAtPoint descends that window's frame tree. Both steps rest on WinContainsPoint, and
 * points stay in screen coordinates until it translates them into the window's own.
 * WinEndPointerCapture stands apart: it finds the page window whose bar or pane holds the pointer,
 * clears the press state kept there, and then releases the pointer.
 */
#include "shell/win_lookup.h"

#include <algorithm>

#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_win.h"
#include "base/mem.h"
#include "frames/frames.h"
#include "shell/pagewin.h"
#include "view/draw.h"
#include "view/top_state.h"
#include "view/view.h"

bool WinContainsPoint(XvtWindow win, XvtPoint screen) {
  if (!xvt_vobj_is_valid(win) || !xvt_vobj_is_visible(win)) return false;
  XvtPoint p = screen;
  xvt_vobj_translate_points(xvt_app_get_screen_win(), win, &p, 1);
  XvtRect r{};
  xvt_vobj_get_client_rect(win, &r);
  // The right and bottom edges are outside: with left 0 and right 100, 99 is in and 100 is out.
  return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

PageWindow* FindWindowAtScreenPoint(XvtPoint screen) {
  // Windows overlap in the main window: the first in the stacking order
  // that holds the point is the one seen there (a window further back that
  // also holds it is covered).
  XvtWindow order[256];
  const int n = std::min(xvtk_win_front_to_back(order, 256), 256);
  for (int i = 0; i < n; ++i)
    if (PageWindow* pw = PageWindowOf(order[i]); pw && !pw->closing && WinContainsPoint(pw->win, screen))
      return pw;
  return nullptr;
}

View* FrameViewAtPoint(FrameNode* node, XvtPoint screen) {
  for (; node; node = node->next) {
    if (View* v = node->view; v && v->win && WinContainsPoint(v->win, screen)) {
      // A frame whose own page is a frameset holds frames of its own.
      if (v->frameTree && ViewShowsFrames(v))
        if (View* inner = FrameViewAtPoint(v->frameTree, screen)) return inner;
      return v;
    }
    // The node has no view or its pane missed the point, so its children are tried before the next
    // sibling.
    if (View* inner = FrameViewAtPoint(node->firstChild, screen)) return inner;
  }
  return nullptr;
}

View* FindViewAtScreenPoint(XvtPoint screen) {
  PageWindow* pw = FindWindowAtScreenPoint(screen);
  View* view = pw ? pw->view : nullptr;
  if (view && view->frameTree && ViewShowsFrames(view))
    if (View* frame = FrameViewAtPoint(view->frameTree, screen)) return frame;
  return view;
}

void WinEndPointerCapture() {
  const XvtWindow trapped = xvt_win_get_trapped();
  if (!trapped) return;
  for (PageWindow* pw : PageWindows()) {
    if (trapped == pw->bar) {
      pw->iconHeld = pw->iconDragging = pw->iconTrapped = pw->dragOverSelf = false;
    } else if (trapped == pw->pane && pw->view) {
      pw->view->viewFlags &= ~kViewFlagMouseDown;
      if (pw->view->topState) pw->view->topState->autoScrolling = false;
      myfree(pw->view->clickedUrl);
      pw->view->clickedUrl = nullptr;
    } else {
      continue;
    }
    // Reached only for a bar or pane matched above; a pointer held by another window stays
    // trapped.
    xvt_win_release_pointer();
    return;
  }
}
