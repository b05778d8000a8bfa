#include "shell/state_drag.h"

#include <algorithm>
#include <string>

#include "document/page.h"
#include "edit/format.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/link_clipboard.h"
#include "shell/menu_state.h"
#include "frames/frameset_editor.h"
#include "shell/frame_windows.h"
#include "shell/pagewin.h"
#include "shell/state_icon.h"
#include "shell/win_lookup.h"
#include "shell/winutil.h"
#include "transfer/fetch.h"
#include "view/view.h"

namespace {

bool OnIcon(XvtPoint p) {
  const XvtRect r = StateIconRect();
  return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

const char* PageUrl(const PageWindow* pw) {
  return pw && pw->view && pw->view->doc && pw->view->doc->url ? pw->view->doc->url : nullptr;
}

XvtPoint ScreenPoint(const PageWindow* pw, XvtPoint where) {
  XvtPoint p = where;
  xvt_vobj_translate_points(pw->bar, xvt_app_get_screen_win(), &p, 1);
  return p;
}

void EndGesture(PageWindow* pw) {
  if (xvt_win_get_trapped() == pw->bar) xvt_win_release_pointer();
  pw->iconHeld = pw->iconDragging = pw->iconTrapped = pw->dragOverSelf = false;
  PageWinSetDragCursor(pw);
}

}  // namespace

void PageWinSetDragCursor(PageWindow* pw) {
  if (!pw || !xvt_vobj_is_valid(pw->bar)) return;
  const int kind = pw->dragOverSelf ? 4 : pw->iconDragging ? 5 : pw->overIcon ? 3 : 0;
  WinSetCursorKind(pw->bar, kind);
}

void PageWinStateIconDown(PageWindow* pw, const XvtEvent* ev) {
  if (!pw) return;
  if (pw->iconHeld) {
    // A second button while one is held ends the gesture.
    EndGesture(pw);
    ViewShowPageState(pw->view);
    return;
  }
  pw->iconHeld = true;
  pw->iconDragging = OnIcon(ev->v.mouse.where) && PageUrl(pw);
  if (pw->iconDragging) {
    xvt_win_trap_pointer(pw->bar);
    pw->iconTrapped = true;
  }
  PageWinSetDragCursor(pw);
}

void PageWinStateIconMove(PageWindow* pw, const XvtEvent* ev) {
  if (!pw || !pw->view) return;
  const XvtPoint where = ev->v.mouse.where;
  if (pw->iconTrapped && pw->iconDragging) {
    const bool overSelf = WinContainsPoint(pw->win, ScreenPoint(pw, where)) &&
                          FindWindowAtScreenPoint(ScreenPoint(pw, where)) == pw;
    if (overSelf != pw->dragOverSelf) {
      pw->dragOverSelf = overSelf;
      if (overSelf) {
        // Back over its own window: let go here and nothing moves.
        ViewShowPageState(pw->view);
      } else {
        const std::string text = std::string("Follow Link...") + std::string(PageUrl(pw)).substr(0, 280);
        ViewSetStatus(pw->view, text.c_str());
      }
      PageWinSetDragCursor(pw);
    }
    return;
  }
  const bool on = OnIcon(where);
  if (on != pw->overIcon) {
    pw->overIcon = on;
    if (on) {
      ViewSetStatus(pw->view, pw->view->frameParent ? "Double click to Clone Frame" : "Double click to Clone Window");
      pw->hintShown = true;  // after the status is set, which clears it
    } else if (pw->hintShown) {
      pw->hintShown = false;
      ViewShowPageState(pw->view);
    }
    PageWinSetDragCursor(pw);
  }
}

void PageWinMouseUp(PageWindow* pw, const XvtEvent* ev) {
  if (!pw || !pw->iconHeld) return;
  const bool dragging = pw->iconDragging;
  if (xvt_win_get_trapped() == pw->bar) xvt_win_release_pointer();
  PageWinStateIconMove(pw, ev);
  pw->iconTrapped = false;
  View* self = pw->view;
  const char* url = PageUrl(pw);
  const XvtPoint where = ev->v.mouse.where;
  if (dragging && url && self) {
    const std::string link = url;
    const std::string title = self->doc && self->doc->title ? self->doc->title : "";
    const XvtPoint screen = ScreenPoint(pw, where);
    if (ev->v.mouse.control) {
      // Control: the page's link goes to the clipboard (let go anywhere).
      if (OnIcon(where)) ViewCopyUrl(self);
    } else if (View* there = FindViewAtScreenPoint(screen); !there || PageWindowOfView(there) != pw) {
      PageWindow* target = there ? PageWindowOfView(there) : nullptr;
      if (!target) {
        // Over no page window: the page opens in a window of its own.
        OpenURL(link.c_str(), self, kOpenNewWindow, 0, link.c_str());
      } else {
        if (ev->v.mouse.button == XVT_BUTTON_RIGHT && there->doc) {
          // A link to this page where it was let go in the other page.
          XvtPoint p = screen;
          // Into the pane of the view found there (a frame's own window).
          const XvtWindow pane = there->win ? there->win : target->pane;
          xvt_vobj_translate_points(xvt_app_get_screen_win(), pane, &p, 1);
          XvtRect r{};
          xvt_vobj_get_client_rect(pane, &r);
          const int32_t x = std::max<int32_t>(0, std::min<int32_t>(p.h, r.right - 1)) + there->scrollX;
          const int32_t y = std::max<int32_t>(0, std::min<int32_t>(p.v, r.bottom - 1)) + there->scrollY;
          if (ViewDropLink(there, x, y, link.c_str(), title.empty() ? nullptr : title.c_str()))
            PageWinUpdateMenus(target);
        } else if (View* frame = FramesFrameAtScreenPoint(screen)) {
          // Let go over a frame: the frame's FRAME now names this page.
          FrameSetSrc(frame, link.c_str());
        } else {
          // The other window goes to this page.
          OpenURL(link.c_str(), there, 0, 0, link.c_str());
        }
      }
    }
  }
  if (std::find(PageWindows().begin(), PageWindows().end(), pw) != PageWindows().end()) EndGesture(pw);
}

void PageWinDoubleClick(PageWindow* pw, const XvtEvent* ev) {
  if (!pw || !OnIcon(ev->v.mouse.where)) return;
  const char* url = PageUrl(pw);
  // The release that ends the double click ends the gesture.
  pw->iconHeld = true;
  if (!url) {
    xvt_scr_beep();
    return;
  }
  const std::string link = url;
  OpenURL(link.c_str(), pw->view, kOpenNewWindow, 0, link.c_str());
}
