// The dashed outline of a selection being dragged: the selection's shape
// (one box, or the first line, the lines between and the last line inside
// the column) follows the pointer by exclusive-or drawing, into whichever
// page pane lies under the pointer, so that the user sees where the drop
// will go before letting go.
#include <algorithm>
#include <cstdlib>

#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_win.h"
#include "view/caret.h"
#include "view/cursor_keys.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/top_state.h"
#include "view/vpara.h"

namespace {

ViewAtPointHook atPointHook = nullptr;

// Clamping comes before the narrowing so that a point far outside the pane stays on its own side:
// 40000 becomes 16000, where a bare cast to short would wrap to -25536.
short S(int32_t v) { return static_cast<short>(std::clamp<int32_t>(v, -16000, 16000)); }

XvtWindow ScreenOf(const View* view) { return view->screenWindow ? view->screenWindow : view->win; }

// The outline drawn (or taken away: the same drawing again) in `win` with
// the anchor at the window point (x, y).
void DrawOutlineAt(View* view, XvtWindow win, int32_t x, int32_t y) {
  // DragOutlineEnd leaves the count at 0, and a polyline needs two points, so nothing is drawn
  // before an outline is built.
  if (!win || view->dragOutlineCount < 2) return;
  XvtDrawTools saved;
  XorToolsSet(win, &saved);
  XvtDrawTools t;
  // The tools are read back after XorToolsSet so that its drawing mode stays in force; just the
  // pen and brush are changed on top of it.
  xvt_dwin_get_draw_ctools(win, &t);
  t.pen.pattern = XVT_PAT_SOLID;
  t.pen.style = XVT_PEN_DASH;
  t.pen.width = 1;
  t.pen.color = XVT_COLOR_BLACK;
  t.brush.pattern = XVT_PAT_HOLLOW;
  xvt_dwin_set_draw_ctools(win, &t);
  XvtPoint pts[10];
  const int n = std::min<int>(view->dragOutlineCount, 10);
  for (int i = 0; i < n; ++i) {
    pts[i].v = S(y + view->dragOutline[i].y);
    pts[i].h = S(x + view->dragOutline[i].x);
  }
  xvt_dwin_draw_polyline(win, pts, n);
  xvt_dwin_set_draw_ctools(win, &saved);
}

// Removal repeats the last drawing at the remembered window and anchor, so dragOutlineWin,
// dragDrawX, dragDrawY and the points must not change while the shown flag is set.
void Erase(View* view) {
  if (!(view->viewFlags & kViewFlagOutlineShown)) return;
  DrawOutlineAt(view, view->dragOutlineWin, view->dragDrawX, view->dragDrawY);
  view->viewFlags &= ~kViewFlagOutlineShown;
}

void Put(View* view, int i, int32_t y, int32_t x) {
  view->dragOutline[i].y = static_cast<int16_t>(std::clamp<int32_t>(y, -32000, 32000));
  view->dragOutline[i].x = static_cast<int16_t>(std::clamp<int32_t>(x, -32000, 32000));
}

}  // namespace

void ViewSetAtPointHook(ViewAtPointHook hook) { atPointHook = hook; }

View* ViewAtPoint(View* view, int x, int y, int* tx, int* ty) {
  if (!view) return nullptr;
  if (atPointHook) return atPointHook(view, x, y, tx, ty);
  // Without the window lookup only the view's own pane is known.
  if (x < 0 || y < 0 || x >= view->paneWidth || y >= view->paneHeight) return nullptr;
  *tx = x;
  *ty = y;
  return view;
}

void ViewSelectionOutline(View* view, int x, int y) {
  if (!view || SelectionIsCaret(view->selection)) return;
  ViewPosition a, e;
  SelectionOrdered(view->selection, &a, &e);
  ViewCompletePosition(view, &a);
  ViewCompletePosition(view, &e);
  const int32_t ay = a.y, ax = a.x;
  const int32_t h = a.lineAscent + a.lineDescent;
  if (a.y == e.y) {
    const int32_t w = e.x - ax;
    Put(view, 0, 0, 0);
    Put(view, 1, 0, w);
    Put(view, 2, h, w);
    Put(view, 3, h, 0);
    Put(view, 4, 0, 0);
    view->dragOutlineCount = 5;
  } else {
    int right = 0;
    const int left = ViewColumnBounds(view, a.vp, &right) + view->scrollX;
    right += view->scrollX;
    const int32_t dy = e.y - ay;
    // A last end at the column's left edge would give its line no width, so four pixels are shown
    // there.
    const int32_t ex = e.x == left ? left + 4 : e.x;
    const int32_t r = std::max<int32_t>(right - ax, 2);
    const int32_t eh = e.lineAscent + e.lineDescent;
    Put(view, 0, 0, 0);
    Put(view, 1, 0, r);
    Put(view, 2, dy, r);
    Put(view, 3, dy, ex - ax);
    Put(view, 4, dy + eh, ex - ax);
    Put(view, 5, dy + eh, left - ax);
    Put(view, 6, h, left - ax);
    Put(view, 7, h, 0);
    Put(view, 8, 0, 0);
    view->dragOutlineCount = 9;
  }
  view->dragOutlineAscent = static_cast<int16_t>(a.lineAscent);
  view->dragOffsetX = x + view->scrollX - ax;
  view->dragOffsetY = y + view->scrollY - ay;
}

void ViewDragOutlineStart(View* view, const XvtEvent* ev) {
  if (!view || !ev) return;
  // An ascent of -1 marks that no outline is built. It is built from the mouse-down point, not the
  // current pointer, so the grip on the selection is where the drag began.
  if (view->dragOutlineAscent == -1)
    ViewSelectionOutline(view, view->pointerX - view->scrollX, view->pointerY - view->scrollY);
  // The old outline must go before the scroll moves the pixels under it, and the document point is
  // worked out after the scroll because it depends on the new scroll position.
  Erase(view);
  ViewAutoScroll(view, ev->v.mouse.where.h, ev->v.mouse.where.v);
  const int32_t x = ev->v.mouse.where.h + view->scrollX, y = ev->v.mouse.where.v + view->scrollY;
  // The distance is the sum of both directions: 3 across and 3 down does not start a drag, 4 and 3
  // does.
  if (std::abs(x - view->pointerX) + std::abs(y - view->pointerY) > 6) {
    view->viewFlags |= kViewFlagDragging;
    DragOutlineDraw(view, x, y);
  }
}

void DragOutlineDraw(View* view, int32_t x, int32_t y) {
  if (!view || view->dragOutlineAscent == -1) return;
  Erase(view);
  view->dragLastX = x;
  view->dragLastY = y;
  int tx = 0, ty = 0;
  const int wx = x - view->scrollX, wy = y - view->scrollY;
  View* in = ViewAtPoint(view, wx, wy, &tx, &ty);
  // Over no page view the outline stays with the source view, at the pointer's own window point.
  if (!in) {
    in = view;
    tx = wx;
    ty = wy;
  }
  view->dragOutlineWin = ScreenOf(in);
  view->dragDrawX = tx - view->dragOffsetX;
  view->dragDrawY = ty - view->dragOffsetY;
  DrawOutlineAt(view, view->dragOutlineWin, view->dragDrawX, view->dragDrawY);
  view->viewFlags |= kViewFlagOutlineShown;
}

void DragOutlineEnd(View* view) {
  if (!view) return;
  Erase(view);
  view->viewFlags &= ~(kViewFlagDragging | kViewFlagDragArmed);
  view->dragOutlineAscent = -1;
  view->dragOutlineCount = 0;
  view->dragOutlineWin = NULL_WIN;
  if (view->topState) view->topState->autoScrolling = false;
  xvt_win_release_pointer();
}
