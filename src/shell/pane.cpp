#include "shell/pane.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/mem.h"
#include "document/page.h"
#include "document/urls.h"
#include "edit/format.h"
#include "images/cache.h"
#include "forms/forms.h"
#include "platform/sys/xvt_clock.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_win.h"
#include "resources/res.h"
#include "shell/focus.h"
#include "shell/follow.h"
#include "shell/page_popups.h"
#include "view/cursor_keys.h"
#include "shell/frame_windows.h"
#include "shell/pagewin.h"
#include "shell/quit.h"
#include "shell/splash.h"
#include "shell/startup.h"
#include "shell/state_icon.h"
#include "shell/winutil.h"
#include "platform/net/sock.h"
#include "transfer/fetch.h"
#include "view/caret.h"
#include "view/draw.h"
#include "platform/toolkit/xvt_app.h"
#include "view/history.h"
#include "view/image_map.h"
#include "view/inline_object.h"
#include "view/layout.h"
#include "view/scroll.h"
#include "view/selection_view.h"
#include "view/top_state.h"
#include "view/view.h"
#include "view/walk.h"

namespace {

PaneEditHooks editHooks;
// Clicks within this distance (horizontal plus vertical) count together.
constexpr int kClickSlop = 5;
int clickCount = 0;
int32_t lastDownX = -100000, lastDownY = -100000;
// A button-down counts with the clicks before it only within this long
// after the last release (the click timer: its expiry starts a new count).
constexpr uint32_t kClickTimerMs = 300;
// How long a page's first layout waits for its window to reach the screen.
constexpr int kAwaitScreenMs = 250;
uint32_t lastUpTicks = 0;

std::string FollowText(const char* url) {
  char label[64];
  xvt_res_get_str(327, label, sizeof label);
  std::string t = label;
  t += " ";
  t.append(url ? url : "", 0, 80);
  return t;
}

void SetPointer(View* view, int kind) {
  if (view->pointerKind == kind) return;
  view->pointerKind = kind;
  if (kind == kPointerIbeam) xvt_win_set_cursor(view->win, CURSOR_IBEAM);
  else WinSetCursorKind(view->win, kind);
}

// The pointer left an image map's areas: no outline, no area link.
void MapHoverEnd(View* view) {
  ImageMapOutlineErase(view);
  myfree(view->areaUrl);
  view->areaUrl = nullptr;
  myfree(view->areaTarget);
  view->areaTarget = nullptr;
  view->mapItem = nullptr;
}

// Over a USEMAP image the link is the AREA under the pointer, found again
// on every move; between its areas there is none.
void MapHover(View* view, const LinkArea& area, int32_t x, int32_t y) {
  // Looked up each time: an edit may have moved the MAP's text.
  view->mapItem = ImageMapFind(view, area.url);
  if (!view->mapItem || !ImageMapShowArea(view, &area, x, y)) {
    MapHoverEnd(view);
    ViewShowPageState(view);
  }
  SetPointer(view, view->areaUrl ? kPointerLink : kPointerArrow);
}

// A picture's own area while the picture shows: a press there puts the
// caret, or with a double click selects the picture (to drag or resize
// it), as anywhere else in the page; only a picture not shown yet, or
// broken, leads to its file.
bool ShownPictureArea(const LinkArea& a) {
  if (!(a.flags & kLinkAreaImage) || !a.url) return false;
  const ImageEntry* e = ImageCacheLookup(nullptr, a.url, nullptr);
  return e && (e->flags & kEntryLoaded) && !(e->flags & kEntryBroken);
}

// The pointer shapes over a handle of the selected image (the bottom one,
// the right one, the corner) and over a range that may be dragged.
constexpr int kHandlePointer[3] = {10, 11, 6};
constexpr int kOverSelectionPointer = 22;

// Where the page may be edited, the selection under the pointer comes
// before a link: it may be dragged, or the image resized by its handles.
// True while the pointer is on it.
// The pointer kind over the selection at a window point, or -1 off it.
int SelectionPointer(View* view, int wx, int wy) {
  if (!editHooks.mouse || SelectionIsCaret(view->selection)) return -1;
  if (const int handle = ImageHandleAt(view, wx, wy); handle >= 2 && handle <= 4) return kHandlePointer[handle - 2];
  return ViewHitSelection(view, wx, wy) ? kOverSelectionPointer : -1;
}

bool OnSelection(View* view, int wx, int wy) { return SelectionPointer(view, wx, wy) >= 0; }

bool SelectionHover(View* view, int32_t x, int32_t y) {
  const int kind = SelectionPointer(view, x - view->scrollX, y - view->scrollY);
  const bool was = view->viewFlags & kViewFlagOverSelection;
  if (kind < 0) {
    view->viewFlags &= ~kViewFlagOverSelection;
    // The link logic decides the pointer afresh.
    if (was) view->hoveredLink = -2;
    return false;
  }
  view->viewFlags |= kViewFlagOverSelection;
  if (view->hoveredLink != -1) {
    MapHoverEnd(view);
    view->hoveredLink = -1;
    if (PageWindow* pw = PageWindowOfView(view); pw && pw->view == view) pw->hoverUrl = "";
    ViewShowPageState(view);
  }
  SetPointer(view, kind);
  return true;
}

void Hover(View* view, int32_t x, int32_t y, bool control) {
  if (!control && SelectionHover(view, x, y)) return;
  const int area = control ? -1 : ViewLinkAt(view, x, y);
  const bool map = area >= 0 && (view->linkAreas[area].flags & kLinkAreaUsemap);
  if (area == view->hoveredLink && !map) return;
  if (area != view->hoveredLink) MapHoverEnd(view);
  view->hoveredLink = area;
  if (PageWindow* pw = PageWindowOfView(view); pw && pw->view == view)
    pw->hoverUrl = area >= 0 && view->linkAreas[area].url ? view->linkAreas[area].url : "";
  if (map) {
    MapHover(view, view->linkAreas[area], x, y);
  } else if (area >= 0) {
    ViewSetStatus(view, FollowText(view->linkAreas[area].url).c_str());
    SetPointer(view, kPointerLink);
  } else {
    ViewShowPageState(view);
    SetPointer(view, kPointerArrow);
  }
}

// Resting on the selection shows its source, on a link its URL; each move
// starts the wait again.
void SchedulePopup(View* view, XvtPoint where) {
  if (ViewHitSelection(view, where.h, where.v)) {
    PopupScheduleSource(view);
  } else if (view->hoveredLink >= 0 && view->hoveredLink < view->linkCount) {
    const LinkArea& a = view->linkAreas[view->hoveredLink];
    PopupScheduleLink((a.flags & kLinkAreaUsemap) ? view->areaUrl : a.url);
  }
}

// The URL a press on the hovered link area follows (owned), or null: for an
// image map the HREF of the area under the pointer, resolved against the
// page that holds the MAP.
char* HoveredLinkUrl(View* view) {
  if (view->hoveredLink < 0 || view->hoveredLink >= view->linkCount) return nullptr;
  const LinkArea& a = view->linkAreas[view->hoveredLink];
  if (!(a.flags & kLinkAreaUsemap)) return mystrdup(a.url);
  if (!view->areaUrl) return nullptr;
  DocInfo* holder = view->mapDocument ? view->mapDocument : view->doc;
  char* full = holder ? PageResolveUrl(view->areaUrl, holder) : nullptr;
  return full ? full : mystrdup(view->areaUrl);
}

int ScrollActionOf(int what) {
  switch (what) {
    case XVT_SC_LINE_UP: return kScrollLineUp;
    case XVT_SC_LINE_DOWN: return kScrollLineDown;
    case XVT_SC_PAGE_UP: return kScrollPageUp;
    case XVT_SC_PAGE_DOWN: return kScrollPageDown;
    case XVT_SC_THUMB: return kScrollThumb;
    default: return kScrollThumbTrack;
  }
}

// The scrolling keys of a page without a caret.
bool ScrollKey(View* view, int ch) {
  switch (ch) {
    case K_UP: ViewScrollVertical(view, view->scrollY - 13); return true;
    case K_DOWN: ViewScrollVertical(view, view->scrollY + 13); return true;
    case K_LEFT: ViewScrollHorizontal(view, view->scrollX - 7); return true;
    case K_RIGHT: ViewScrollHorizontal(view, view->scrollX + 7); return true;
    case K_PREV: ViewScrollVertical(view, view->scrollY - (view->windowHeight - 26)); return true;
    case K_NEXT: ViewScrollVertical(view, view->scrollY + (view->windowHeight - 26)); return true;
    case K_HOME:
    case K_LHOME: ViewScrollVertical(view, 0); return true;
    case K_END:
    case K_LEND: ViewScrollVertical(view, view->layoutHeight); return true;
    default: return false;
  }
}

}  // namespace

void PaneEditHooksInstall(const PaneEditHooks& hooks) {
  editHooks = hooks;
}

void ViewEnsureLayout(View* view) {
  if (!view || !view->doc || !view->win) return;
  if (view->needsFormat || (!view->vparaRoot && view->doc->root)) {
    // Link areas are collected when the pointer first asks for them.
    ViewRelayout(view);
    ViewUpdateScrollbars(view);
  }
  ViewGoToPendingAnchor(view);
}

int ViewLinkAt(View* view, int32_t x, int32_t y) {
  if (!view) return -1;
  if (view->linksStale) ViewCollectHotAreas(view);
  for (int i = 0; i < view->linkCount; ++i) {
    const LinkArea& a = view->linkAreas[i];
    if (a.url && y >= a.top && y < a.bottom && x >= a.left && x < a.right && !ShownPictureArea(a)) return i;
  }
  return -1;
}

bool PaneAwaitsScreen(View* view) {
  using Clock = std::chrono::steady_clock;
  // When each view began to wait; a view that waited long enough waits no more.
  static std::vector<std::pair<const View*, Clock::time_point>> since;
  if (!view || view->vparaRoot || !view->doc || !view->doc->root || !xvtk_win_awaits_screen(view->win)) return false;
  const Clock::time_point now = Clock::now();
  const auto limit = std::chrono::milliseconds(kAwaitScreenMs);
  std::erase_if(since, [&](const auto& e) { return e.first != view && now - e.second > 40 * limit; });
  auto it = std::find_if(since.begin(), since.end(), [&](const auto& e) { return e.first == view; });
  if (it == since.end()) {
    since.emplace_back(view, now);
    return true;
  }
  return now - it->second <= limit;
}

void PaneNoteFirstPaint(View* view) {
  static bool said = false;
  if (said || !debugFlag || !view->doc || !view->doc->root) return;
  // Drawn into a window the display does not show yet is not shown.
  if (xvtk_win_awaits_screen(view->win)) return;
  said = true;
  DebugLog("first paint %u ms\n", static_cast<unsigned>(get_ticks() - AppStartTicks()));
}

void ViewHoverRecheck(View* view) {
  PageWindow* pw = PageWindowOfView(view);
  if (!pw || pw->view != view || !pw->pointerInPane || (view->viewFlags & kViewFlagMouseDown)) return;
  Hover(view, pw->pointer.h + view->scrollX, pw->pointer.v + view->scrollY, false);
}

void ViewHoverRefresh(View* view) {
  PageWindow* pw = PageWindowOfView(view);
  if (!pw || pw->view != view || !pw->pointerInPane || (view->viewFlags & kViewFlagMouseDown) || !view->vparaRoot)
    return;
  // A selection made or taken away by the keys under the resting pointer:
  // the pointer says so.
  if (OnSelection(view, pw->pointer.h, pw->pointer.v) != static_cast<bool>(view->viewFlags & kViewFlagOverSelection)) {
    Hover(view, pw->pointer.h + view->scrollX, pw->pointer.v + view->scrollY, false);
    return;
  }
  if (view->linksStale) {
    // The areas are collected again at most once a second while edits
    // keep making them stale (a long page takes a while to walk).
    const uint32_t now = xvt_time_get_ticks();
    if (!pw->linksStaleSince) pw->linksStaleSince = now | 1;
    if (now - pw->linksStaleSince < 1000) return;
  }
  pw->linksStaleSince = 0;
  const int area = ViewLinkAt(view, pw->pointer.h + view->scrollX, pw->pointer.v + view->scrollY);
  const bool map = area >= 0 && (view->linkAreas[area].flags & kLinkAreaUsemap);
  const std::string now = area >= 0 && view->linkAreas[area].url ? view->linkAreas[area].url : "";
  if (map || now == pw->hoverUrl) {
    // The same link (or none) under the pointer: what the window shows
    // stays; the areas may have been collected anew.
    if (!map) view->hoveredLink = area;
    return;
  }
  // Another link, or none, now lies where the pointer rests.
  view->hoveredLink = -2;
  ViewHoverRecheck(view);
}

void ViewFollowLink(View* view, const char* url) {
  if (!view || !url) return;
  DocInfo* doc = view->doc;
  std::string frag;
  const std::string target =
      UrlResolveString(url, doc && doc->url ? doc->url : "", doc ? doc->baseHref : nullptr, &frag);
  if (doc && doc->url && target == doc->url && !frag.empty()) {
    // A fragment of the page shown: scroll there.
    ViewGoToAnchor(view, frag.c_str());
    char done[64];
    xvt_res_get_str(21, done, sizeof done);
    ViewSetStatus(view, (std::string(done) + target + "#" + frag).c_str());
    return;
  }
  std::string full = target;
  if (!frag.empty()) full += "#" + frag;
  CrudRequest* r = FollowURL(full.c_str(), view, nullptr);
  (void)r;
}

void ViewKeyChar(View* view, XvtEvent* ev) {
  if (editHooks.key && editHooks.key(view, ev)) return;
  if (ScrollKey(view, ev->v.chr.ch)) return;
  // A key that would edit the page: the editing layer is not installed.
  xvt_scr_beep();
}

long PagePaneEvent(XvtWindow win, XvtEvent* ev) {
  if (AppQuitting()) return 0;
  View* view = ViewFromData(PointerOf<void>(xvt_vobj_get_data(win)));
  if (!view || view->win != win) return 0;
  // A press or a key takes a page popup away.
  if (ev->type == E_MOUSE_DOWN || ev->type == E_MOUSE_DBL || ev->type == E_CHAR) PopupCancel();
  // A press taken while the page was still arriving ends at its release
  // even when the page has become a frameset meanwhile (else the pane kept
  // the pointer and every later click came back to it).
  if (ev->type == E_MOUSE_UP && view->frameTree && xvt_win_get_trapped() == win) {
    view->viewFlags &= ~kViewFlagMouseDown;
    xvt_win_release_pointer();
  }
  if (FramesPaneMouse(view, ev)) return 0;  // a frameset's borders and edges are the frameset editor's
  switch (ev->type) {
    case E_SIZE: {
      const int w = ev->v.size.width, h = ev->v.size.height;
      if (w == view->windowWidth && h == view->windowHeight) break;
      const bool widthChanged = w != view->windowWidth;
      view->windowWidth = view->paneWidth = w;
      view->windowHeight = view->paneHeight = h;
      if (view->topState && view->topState->offscreen) {
        xvt_vobj_destroy(view->topState->offscreen);
        view->topState->offscreen = NULL_WIN;
      }
      if (widthChanged) view->needsFormat = true;
      ViewUpdateScrollbars(view);
      xvt_dwin_invalidate_rect(win, nullptr);
      break;
    }
    case E_UPDATE: {
      if (PaneAwaitsScreen(view)) {
        // The display needs the processor meanwhile: no spinning round.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        xvt_dwin_invalidate_rect(win, &ev->v.update.rct);
        break;
      }
      ViewEnsureLayout(view);
      ViewInvalidateRect(view, &ev->v.update.rct);
      // A long local page shown from its first part shows its whole page's
      // first screen: the rest is parsed once that has been painted.
      if (DocInfo* doc = view->doc; doc && (doc->flags2 & kDoc2RestPending) && view->vparaRoot &&
                                    !xvtk_win_awaits_screen(view->win)) {
        doc->flags2 |= kDoc2FirstScreenShown;
        PaneNoteFirstPaint(view);
      }
      if (!(view->doc && (view->doc->flags & kDocLoading))) PaneNoteFirstPaint(view);
      break;
    }
    case E_FOCUS:
      // The caret shows only in the pane that holds the keyboard focus.
      if (ev->v.focus.active) {
        if (view->window) ViewFocusSchedule(view);
      } else {
        ViewDropFocus(view);
      }
      break;
    case E_MOUSE_DOWN:
    case E_MOUSE_DBL: {
      ViewPaneClicked(view);
      FramesPaneClicked(view);  // a click in a frame makes it the active one
      // An image input, or an ISMAP image inside a form, sends the form.
      if (ev->type == E_MOUSE_DOWN && !SplashShown() &&
          FormClickImage(view, ev->v.mouse.where.h, ev->v.mouse.where.v))
        break;
      // A double click on a link just followed opens it in a new window.
      if (ev->type == E_MOUSE_DBL && FollowInNewWindow(view, ev->v.mouse.where.h, ev->v.mouse.where.v)) {
        view->viewFlags &= ~kViewFlagMouseDown;
        break;
      }
      FollowSettle();
      const int32_t x = ev->v.mouse.where.h + view->scrollX;
      const int32_t y = ev->v.mouse.where.v + view->scrollY;
      if (clickCount && xvt_time_get_ticks() - lastUpTicks > kClickTimerMs) clickCount = 0;
      if (std::abs(x - lastDownX) + std::abs(y - lastDownY) <= kClickSlop) clickCount = (clickCount + 1) % 8;
      else clickCount = 1;
      lastDownX = x;
      lastDownY = y;
      view->viewFlags |= kViewFlagMouseDown;
      view->mouseDownX = x;
      view->mouseDownY = y;
      Hover(view, x, y, ev->v.mouse.control);
      myfree(view->clickedUrl);
      // A press on the selection (to drag it or resize its image) is no
      // press on a link.
      const bool onSelection = view->viewFlags & kViewFlagOverSelection;
      view->clickedUrl = ev->v.mouse.control || onSelection ? nullptr : HoveredLinkUrl(view);
      if (view->clickedUrl) {
        ViewSetStatus(view, FollowText(view->clickedUrl).c_str());
      } else if (editHooks.mouse) {
        editHooks.mouse(view, ev, clickCount);
        // The caret just placed shows at once, not on the next idle pass.
        ViewTakeFocus(view);
      }
      xvt_win_trap_pointer(win);
      break;
    }
    case E_MOUSE_UP: {
      xvt_win_release_pointer();
      // Whatever the press was, a drag scrolling the pane ends with it.
      if (view->topState) view->topState->autoScrolling = false;
      lastUpTicks = xvt_time_get_ticks();
      const bool held = view->viewFlags & kViewFlagMouseDown;
      view->viewFlags &= ~kViewFlagMouseDown;
      if (!held) break;
      if (view->clickedUrl) {
        char* url = view->clickedUrl;
        view->clickedUrl = nullptr;
        ViewSetStatus(view, " ");
        // Released away from every link: the press is dropped, nothing is
        // followed (so a press on a link can still be taken back).
        const int32_t x = ev->v.mouse.where.h + view->scrollX;
        const int32_t y = ev->v.mouse.where.v + view->scrollY;
        XvtPoint screen = ev->v.mouse.where;
        xvt_vobj_translate_points(win, xvt_app_get_screen_win(), &screen, 1);
        if (ev->v.mouse.button == XVT_BUTTON_LEFT && FramesDropLink(view, screen, url)) {
          // Let go over another frame: the frame now shows the link.
        } else if (const int at = ViewLinkAt(view, x, y); at >= 0) {
          std::string go = url;
          int32_t mx = 0, my = 0;
          // A picture with a client-side map follows its area's link as
          // written, even with ISMAP beside USEMAP.
          if (!(view->linkAreas[at].flags & kLinkAreaUsemap) &&
              ViewIsmapImageAt(view, view->mouseDownX, view->mouseDownY, &mx, &my)) {
            // A server-side map is asked with the point pressed, as the
            // query of a GET ("?x,y"), in place of any query of the link.
            go.resize(go.find_first_of("?#") == std::string::npos ? go.size() : go.find_first_of("?#"));
            go += "?" + std::to_string(mx) + "," + std::to_string(my);
          }
          FollowNoted(view, go.c_str(), ev->v.mouse.where.h, ev->v.mouse.where.v);
          // Into the frame or window the link's TARGET names.
          FramesFollowLink(view, go.c_str(), x, y);
        } else if (ev->v.mouse.button != XVT_BUTTON_LEFT && view->doc) {
          // A link dragged with another button makes a link where it lands.
          char* full = PageResolveUrl(url, view->doc);
          ViewDropLink(view, x, y, full ? full : url, nullptr);
          myfree(full);
        }
        myfree(url);
      } else {
        // (A single click that took the selection from an element whose
        // dialog is open asks there first.)
        if (editHooks.mouse) editHooks.mouse(view, ev, clickCount);
        const int32_t dx = ev->v.mouse.where.h + view->scrollX - view->mouseDownX;
        const int32_t dy = ev->v.mouse.where.v + view->scrollY - view->mouseDownY;
        // The pointer may now rest on a new selection (a double click's
        // word, a picture's handle): its shape says so without a move.
        Hover(view, dx + view->mouseDownX, dy + view->mouseDownY, ev->v.mouse.control);
      }
      break;
    }
    case E_MOUSE_MOVE: {
      const int32_t x = ev->v.mouse.where.h + view->scrollX;
      const int32_t y = ev->v.mouse.where.v + view->scrollY;
      // A text another part of the window left (a tool-bar button's name)
      // gives way to this page's state.
      if (PageWindow* pw = PageWindowOfView(view)) {
        if (pw->statusFrom && pw->statusFrom != win) ViewShowPageState(view);
        pw->pointer = ev->v.mouse.where;
        pw->pointerInPane = true;
      }
      if ((view->viewFlags & kViewFlagMouseDown) && !view->clickedUrl) {
        if (editHooks.mouse) editHooks.mouse(view, ev, clickCount);
      } else {
        Hover(view, x, y, ev->v.mouse.control);
        SchedulePopup(view, ev->v.mouse.where);
      }
      break;
    }
    case E_CHAR:
      if (SplashShown()) {
        SplashClose();
        break;
      }
      if (view->viewFlags & kViewFlagMouseDown) {
        xvt_scr_beep();
        break;
      }
      // Enter and Tab in a form's field come here from the field.
      if (FormControlEvent(view, ev, xvt_scr_get_focus_vobj())) break;
      ViewKeyChar(view, ev);
      break;
    case E_CONTROL:
      // The native controls of the page's forms.
      FormControlEvent(view, ev, ev->v.ctl.ci.win);
      break;
    case E_VSCROLL:
    case E_HSCROLL: {
      ViewScrollEvent se;
      se.action = ScrollActionOf(ev->v.scroll.what);
      se.position = ev->v.scroll.pos;
      if (ev->type == E_VSCROLL) ViewScrollVertical(view, view->scrollY + ViewVScrollDelta(view, se));
      else ViewScrollHorizontal(view, view->scrollX + ViewHScrollDelta(view, se));
      break;
    }
    default:
      break;
  }
  return 0;
}
