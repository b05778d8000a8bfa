#include "shell/edit_hooks.h"

#include <cstdlib>
#include <string>

#include "document/page.h"
#include "document/deferred_ids.h"
#include "edit/drag_drop.h"
#include "edit/form_paste.h"
#include "edit/format.h"
#include "edit/table_edit.h"
#include "edit/text_edit.h"
#include "frames/frames.h"
#include "html/lhtml.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/clipboard_cmds.h"
#include "shell/commands.h"
#include "shell/deselect.h"
#include "shell/focus.h"
#include "shell/menu_state.h"
#include "shell/pagewin.h"
#include "shell/pane.h"
#include "shell/save_cmds.h"
#include "shell/save_links.h"
#include "shell/win_lookup.h"
#include "view/cursor_keys.h"
#include "view/draw.h"
#include "view/edit.h"
#include "view/lazy_layout.h"
#include "view/selection_view.h"
#include "view/view.h"

namespace {

// A burst of edits leaves its layout to the idle pass. Typing and Enter
// go on without it; what works from the laid-out lines (moving, deleting,
// a click) has it finished first, which ends the burst.
void FinishPendingLayout(View* view) {
  bool pending = ChunkyIsOn() || DocLazyLayoutPending(view->doc) || DocIdsDeferred(view->doc);
  for (View* v = view->doc->views; v; v = v->nextView) pending = pending || v->needsFormat;
  if (!pending) return;
  ChunkyIdleReset();
  DocFormatPendingViews(view->doc);
}

bool KeyCore(View* view, const XvtEvent* ev) {
  // Until a click places the caret, the keys scroll the page.
  if (SelectionIsCaret(view->selection) && !view->caretPos.vp) return false;
  const int ch = ev->v.chr.ch;
  const bool typed = !ev->v.chr.control && !ev->v.chr.alt &&
                     (ch == '\r' || ch == '\n' || (ch >= 32 && ch <= 255 && ch != kTagByte && ch != 127));
  if (!typed) FinishPendingLayout(view);
  if (ViewMoveKey(view, ev)) return true;
  if (ViewEditKey(view, ev)) return true;
  if (ev->v.chr.control || ev->v.chr.alt) return false;
  if (ch == '\r' || ch == '\n') {
    // Enter breaks the paragraph (a new item in a list); Shift+Enter the line.
    if (!ev->v.chr.shift) {
      ViewInsertParagraphBreak(view);
      return true;
    }
    const std::string item = edit_text::StartItem(TAG_BR);
    if (!ViewEditRefused(view)) ViewInsertText(view, item.data(), static_cast<int>(item.size()), false, false);
    return true;
  }
  if (ch == '\t' && !ev->v.chr.shift) {
    ViewInsertTab(view);
    return true;
  }
  if (ch >= 32 && ch <= 255 && ch != kTagByte) {
    ViewTypeChar(view, ch);
    return true;
  }
  return false;
}

}  // namespace

bool EditKey(View* view, const XvtEvent* ev) {
  if (!view || !view->doc || !ev) return false;
  const int ch = ev->v.chr.ch;
  // Ctrl+Alt+S (and Alt+S where the window system passes it on): Save All.
  if (ev->v.chr.alt && (ch == 's' || ch == 'S' || ch == 19)) {
    PagesSaveAll(PageWindowOfView(view));
    return true;
  }
  // Shift+Tab (and Ctrl+Tab where the window area leaves it to the page).
  if (ch == K_BTAB || (ch == '\t' && (ev->v.chr.shift || ev->v.chr.control))) {
    ViewFocusLocation(view);
    return true;
  }
  // What was typed while a question was up goes in before this key.
  TypeAheadFlush();
  const bool taken = KeyCore(view, ev);
  if (taken) PageWinUpdateMenus(PageWindowOfView(view));
  return taken;
}

namespace {

// A press on a handle of the selected image starts resizing it; a single
// left press inside a range arms dragging it. True when it did either.
bool PressOnSelection(View* view, const XvtEvent* ev, int clickCount) {
  // A drag or resize whose release never came (a box took the pointer) ends here.
  if (view->viewFlags & kViewFlagDragArmed) DragOutlineEnd(view);
  if (view->resizing) {
    view->resizing = false;
    view->resizeHandle = 0;
    ViewRedrawAll(view);
  }
  if (ev->type != E_MOUSE_DOWN || clickCount > 1) return false;
  const int x = ev->v.mouse.where.h, y = ev->v.mouse.where.v;
  const int handle = ImageHandleAt(view, x, y);
  if (handle) {
    // The bottom handle sets the height, the right one the width, the corner both.
    view->resizeHandle = static_cast<int16_t>(handle - 1);
    ImageResizeBegin(view);
    return view->resizing;
  }
  if (ev->v.mouse.shift || ev->v.mouse.button != XVT_BUTTON_LEFT || SelectionIsCaret(view->selection) ||
      !ViewHitSelection(view, x, y))
    return false;
  view->viewFlags = (view->viewFlags | kViewFlagDragArmed) & ~kViewFlagDragging;
  view->dragOutlineAscent = -1;
  return true;
}

// The links of text dragged to another page, made right for that page as
// the save options say; false (nothing dropped) when they were cancelled.
bool RelocateDropped(View* from, View* to, std::string* tagged) {
  if (!from->doc || !from->doc->url) return true;
  return RelocateTextLinks(to, tagged, from->doc->url, from->doc->baseHref);
}

// The release of an armed press: a drag that went more than 6 pixels and
// ended off the selection drops it there; any other release puts the
// caret where it was let go.
void ReleaseArmed(View* view, const XvtEvent* ev) {
  const int x = ev->v.mouse.where.h, y = ev->v.mouse.where.v;
  const int32_t dx = x + view->scrollX - view->pointerX, dy = y + view->scrollY - view->pointerY;
  const bool far = std::abs(dx) + std::abs(dy) > 6;
  DragOutlineEnd(view);
  if (far && !ViewHitSelection(view, x, y)) {
    int tx = 0, ty = 0;
    if (View* target = ViewAtPoint(view, x, y, &tx, &ty)) {
      ViewDragDrop(view, target, tx + target->scrollX, ty + target->scrollY, ev->v.mouse.control, RelocateDropped);
      if (target != view) PageWinUpdateMenus(PageWindowOfView(target));
    }
    return;
  }
  view->pointerX = x + view->scrollX;
  view->pointerY = y + view->scrollY;
  ViewCaretAtClick(view);
}

// Whether the screen point lies in the view's pane; the pane point.
bool InPane(View* view, XvtPoint screen, XvtPoint* at) {
  if (!view || !view->win) return false;
  *at = screen;
  xvt_vobj_translate_points(xvt_app_get_screen_win(), view->win, at, 1);
  XvtRect r{};
  xvt_vobj_get_client_rect(view->win, &r);
  return at->h >= r.left && at->h < r.right && at->v >= r.top && at->v < r.bottom;
}

// The page view whose pane lies under a window point of a pane (a frame's
// own view inside a frameset), with the point in that pane; null over a
// bar, a status line or no page window.
View* ViewAtWindowPoint(View* view, int x, int y, int* tx, int* ty) {
  XvtPoint screen{static_cast<short>(y), static_cast<short>(x)};
  xvt_vobj_translate_points(view->win, xvt_app_get_screen_win(), &screen, 1);
  View* there = FindViewAtScreenPoint(screen);  // a frame's own view over a frameset
  XvtPoint at{};
  if (!InPane(there, screen, &at)) return nullptr;
  *tx = at.h;
  *ty = at.v;
  return there;
}

}  // namespace

void EditMouse(View* view, const XvtEvent* ev, int clickCount) {
  if (!view || !ev) return;
  if (view->doc) FinishPendingLayout(view);
  switch (ev->type) {
    case E_MOUSE_DOWN:
    case E_MOUSE_DBL:
      view->pointerX = ev->v.mouse.where.h + view->scrollX;
      view->pointerY = ev->v.mouse.where.v + view->scrollY;
      if (PressOnSelection(view, ev, clickCount)) break;
      if (ev->v.mouse.shift && clickCount <= 1) {
        ViewShiftClick(view, ev);
        break;
      }
      switch (clickCount) {
        case 2: ViewSelectWord(view); break;
        case 3: ViewSelectLine(view); break;
        case 4: ViewSelectPara(view); break;
        default:
          // A click beside a short row of a table makes its missing cells first.
          ViewFillRowAtPoint(view, view->pointerX, view->pointerY);
          ViewCaretAtClick(view);
          break;
      }
      break;
    case E_MOUSE_MOVE:
      if (view->resizing) {
        // Shift keeps the picture's proportions at the corner.
        ImageResizeTrack(view, ev->v.mouse.where.h, ev->v.mouse.where.v, ev->v.mouse.shift);
      } else if (view->viewFlags & kViewFlagDragArmed) {
        ViewDragOutlineStart(view, ev);
      } else if (clickCount <= 1) {
        ViewDragSelectStep(view, ev);
      }
      break;
    case E_MOUSE_UP:
      if (view->resizing) {
        ViewImageResizeDrag(view, ev->v.mouse.where.h, ev->v.mouse.where.v, ev->v.mouse.shift);
      } else if (view->viewFlags & kViewFlagDragArmed) {
        ReleaseArmed(view, ev);
      } else if (clickCount <= 1) {
        ViewDragSelectEnd(view, ev, true);
      }
      break;
    default:
      break;
  }
  // A single click that took the selection from an element whose dialog
  // is open asks first (No selects the element again), before the open
  // dialogs follow the new selection.
  if (ev->type == E_MOUSE_UP && clickCount == 1) {
    const int32_t dx = ev->v.mouse.where.h + view->scrollX - view->mouseDownX;
    const int32_t dy = ev->v.mouse.where.v + view->scrollY - view->mouseDownY;
    if (std::abs(dx) + std::abs(dy) < 6) ViewConfirmDeselect(view);
  }
  if (ev->type == E_MOUSE_UP || ev->type == E_MOUSE_DBL) PageWinUpdateMenus(PageWindowOfView(view));
}

void EditHooksInstall() {
  PaneEditHooks h;
  h.key = EditKey;
  h.mouse = EditMouse;
  PaneEditHooksInstall(h);
  // A dragged selection's outline and its drop find the pane under the pointer.
  ViewSetAtPointHook(ViewAtWindowPoint);
  ViewSetFormsCheckHook(FormPasteCheck);
}
