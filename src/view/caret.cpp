// The caret box and its focus.
#include "view/caret.h"

#include <algorithm>

#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_win.h"
#include "view/top_state.h"
#include "view/view.h"

// Draws the text caret by inverting a rectangle, so the same call both shows and removes it.
// ViewDrawCaret flips the pixels and the kCaretDrawn bit together, and the other functions test
// that bit first to know which way the next call goes. Place, size, flags and blink count sit in
// the TopWindowState that a window's frame views share, while caretView names the one view holding
// the caret focus. Anything that changes the box must erase it first and draw it again afterwards.
View* caretView = nullptr;

namespace {

XvtWindow ScreenOf(const View* view) { return view->screenWindow ? view->screenWindow : view->win; }

int16_t Clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

}  // namespace

void XorToolsSet(XvtWindow win, XvtDrawTools* saved) {
  // The current tools are read before the change; the caller must set *saved back, or later
  // drawing in this window would stay exclusive-or.
  xvt_dwin_get_draw_ctools(win, saved);
  XvtDrawTools x = *saved;
  x.mode = XVT_DRAW_XOR;
  x.pen.pattern = XVT_PAT_HOLLOW;
  x.brush.pattern = XVT_PAT_SOLID;
  x.brush.color = XVT_COLOR_BLACK;
  x.fore_color = XVT_COLOR_BLACK;
  xvt_dwin_set_draw_ctools(win, &x);
}

bool ViewIsActiveFrame(const View* view) {
  if (!view) return false;
  const View* parent = view->frameParent;
  if (!parent) return true;
  while (parent->frameParent) parent = parent->frameParent;
  // The loop has climbed to the outermost view, the only one whose activeFrame is consulted. While
  // none is recorded there, every frame counts as active.
  return parent->activeFrame == nullptr || parent->activeFrame == view;
}

void ViewDrawCaret(View* view) {
  if (!view || !view->topState) return;
  TopWindowState* t = view->topState;
  XvtWindow win = ScreenOf(view);
  if (win) {
    XvtDrawTools saved;
    XorToolsSet(win, &saved);
    // The fields run top, left, bottom, right, and caretY is the bottom edge: place (40, 100) with
    // size 2 by 12 gives 88, 40, 100, 42. The computed edges are clamped because they can leave
    // the 16-bit range.
    XvtRect r{Clamp16(t->caretY - t->caretHeight), t->caretX, t->caretY, Clamp16(t->caretX + t->caretWidth)};
    if (r.bottom > r.top && r.right > r.left) xvt_dwin_draw_rect(win, &r);
    xvt_dwin_set_draw_ctools(win, &saved);
  }
  // The bit flips even when there was no window or the box was empty, so paired calls still return
  // to the same state. Zeroing the ticks starts a new blink phase.
  t->caretFlags ^= kCaretDrawn;
  t->caretTicks = 0;
}

void ViewShowCaret(View* view, bool wanted) {
  if (!view || !view->topState) return;
  TopWindowState* t = view->topState;
  if (wanted) t->caretFlags |= kCaretWanted;
  else t->caretFlags &= ~kCaretWanted;
  const bool on = wanted && (t->caretFlags & kCaretFocus) && caretView == view;
  // Draws only when the wanted state differs from the drawn one; a second draw would invert the
  // box away.
  if (on != static_cast<bool>(t->caretFlags & kCaretDrawn)) ViewDrawCaret(view);
}

void ViewSetCaretSize(View* view, int width, int height) {
  if (!view || !view->topState || !ViewIsActiveFrame(view)) return;
  TopWindowState* t = view->topState;
  if (t->caretWidth == width && t->caretHeight == height) return;
  const bool drawn = t->caretFlags & kCaretDrawn;
  // Erased while the old size is still stored, since inverting must hit exactly the same pixels to
  // remove the box.
  if (drawn) ViewDrawCaret(view);
  t->caretWidth = Clamp16(width);
  t->caretHeight = Clamp16(height);
  if (drawn) ViewDrawCaret(view);
}

void ViewSetCaretPlace(View* view, int x, int y) {
  if (!view || !view->topState || !ViewIsActiveFrame(view)) return;
  TopWindowState* t = view->topState;
  const int16_t cx = Clamp16(x), cy = Clamp16(y);
  if (t->caretX == cx && t->caretY == cy) return;
  const bool drawn = t->caretFlags & kCaretDrawn;
  if (drawn) ViewDrawCaret(view);
  t->caretX = cx;
  t->caretY = cy;
  if (drawn) ViewDrawCaret(view);
}

void ViewEraseCaret(View* view) {
  if (!view || !view->topState || !ViewIsActiveFrame(view)) return;
  if (view->topState->caretFlags & kCaretDrawn) ViewDrawCaret(view);
}

void ViewRestoreCaret(View* view) {
  if (!view || !view->topState || !ViewIsActiveFrame(view)) return;
  TopWindowState* t = view->topState;
  if (!(t->caretFlags & kCaretDrawn)) return;
  // Draw the box without flipping the state: the redraw took the old one away.
  ViewDrawCaret(view);
  // The call above has just cleared this bit, though the box is now on screen.
  t->caretFlags |= kCaretDrawn;
}

void ViewSetFocus(View* view) {
  if (caretView == view) return;
  if (View* old = caretView) {
    if (old->topState) {
      // The old view's box goes before its focus bit and caretView change. Its kCaretWanted bit
      // stays, so the caret comes back when focus returns.
      if (old->topState->caretFlags & kCaretDrawn) ViewDrawCaret(old);
      old->topState->caretFlags &= ~kCaretFocus;
    }
  }
  // Must be set before ViewShowCaret, which draws only for the view that caretView names.
  caretView = view;
  if (!view || !view->topState) return;
  view->topState->caretFlags |= kCaretFocus;
  if (view->topState->caretFlags & kCaretWanted) ViewShowCaret(view, true);
}

void ViewDropFocus(View* view) {
  if (caretView != view || !view) return;
  if (view->topState) {
    if (view->topState->caretFlags & kCaretDrawn) ViewDrawCaret(view);
    view->topState->caretFlags &= ~kCaretFocus;
  }
  caretView = nullptr;
}

void ViewTakeFocus(View* view) {
  if (!view || caretView == view) return;
  const XvtWindow focus = xvt_scr_get_focus_vobj();
  if (focus && (focus == view->win || focus == ScreenOf(view))) ViewSetFocus(view);
}

void CaretBlinkTick() {
  View* view = caretView;
  if (!view || !view->topState || !(view->topState->caretFlags & kCaretWanted)) return;
  TopWindowState* t = view->topState;
  t->caretTicks = static_cast<int16_t>(t->caretTicks + 1);
  const bool drawn = t->caretFlags & kCaretDrawn;
  // Counting from the last toggle, a drawn box goes on the 7th tick and a hidden one returns on
  // the 4th.
  if ((drawn && t->caretTicks > 6) || (!drawn && t->caretTicks > 3)) ViewDrawCaret(view);
}
