/*
 * Keeps a view's scroll offsets, the pixels in its window and its two scroll bars in step. The
 * delta functions turn a bar event into a relative pixel amount, while the scroll functions take
 * an absolute document offset, clamp it, store it, and pass the difference to MovePixels before
 * setting the bar again. The stored offsets are the shared state: the thumb positions and the
 * caret's place are worked out from them. ViewUpdateScrollbars sets the bar ranges, and horizontal
 * scrolling reads its range back, so that setup has to come first.
 */
#include "view/scroll.h"

#include <algorithm>

#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_win.h"
#include "view/inline_object.h"
#include "view/caret.h"
#include "view/selection_view.h"
#include "view/view.h"

namespace {

// Keeps the thumb shorter than the extent but at least 1 where there is room: a window of 600 over
// an extent of 500 gives 499, and an extent of 1 gives 0.
int ThumbOf(int32_t window, int32_t extent) {
  int64_t a = window;
  const int64_t b = std::max<int32_t>(extent, 1);
  if (a >= b) a = b - 1;
  if (a < 1) a = b > 1 ? 1 : 0;
  return static_cast<int>(a);
}

// Works in double because an offset times the full scale soon passes 32 bits. Offset 1000 in an
// extent of 4000 gives 8191.75, cut to 8191.
int32_t VPositionOf(int32_t scrollY, int32_t extent) {
  const double h = std::max<int32_t>(extent, 1);
  return static_cast<int32_t>(static_cast<double>(scrollY) * kViewVScrollMax / h);
}

// Moves the pane's pixels by (dh, dv); a move of more than the window
// redraws it whole.
void MovePixels(View* view, int64_t dh, int64_t dv) {
  // The caret box would move with the pixels and be inverted back in the
  // wrong place: it comes off first and is placed again after.
  ViewEraseCaret(view);
  XvtRect all{0, 0, static_cast<short>(std::min(view->windowHeight, 32767)),
              static_cast<short>(std::min(view->windowWidth, 32767))};
  if (dv > view->windowHeight || -dv > view->windowHeight || dh > view->windowWidth || -dh > view->windowWidth) {
    xvt_dwin_invalidate_rect(view->win, &all);
  } else {
    xvt_dwin_scroll_rect(view->win, &all, static_cast<int>(dh), static_cast<int>(dv));
  }
  // The callers store the new offsets before the pixels move, and ViewPlaceCaret subtracts them;
  // with the old ones the caret would land where the text used to be.
  if (view->caretPos.vp && SelectionIsCaret(view->selection)) ViewPlaceCaret(view);
  // Form controls are windows of their own: they move with the page.
  ViewPlaceControls(view);
}

}  // namespace

bool ViewScrolls(const View* view) {
  if (!view || !view->win) return false;
  if (view->layoutFlags & kLayoutPrintMode) return false;
  if (view->plainPane && view->drawWindow == view->plainPane) return false;
  return true;
}

// A 600 pixel window over a 2000 pixel layout gives 2300. ViewScrollVertical stops at 2000 - 300 =
// 1700, which puts the window's bottom edge exactly at this extent.
int32_t ViewScrollExtentV(const View* view) {
  return static_cast<int32_t>(std::min<int64_t>(int64_t{view->windowHeight} / 2 + view->layoutHeight, INT32_MAX));
}

bool ViewWiderThanPane(const View* view) { return view->contentWidth > view->windowWidth; }

int32_t ViewScrollExtentH(const View* view) {
  return static_cast<int32_t>(std::min<int64_t>(int64_t{view->windowWidth} / 2 + view->contentWidth, INT32_MAX));
}

int ViewVScrollProportion(View* view) {
  const int32_t b = std::max<int32_t>(ViewScrollExtentV(view), 1);
  const int a = ThumbOf(view->windowHeight, b);
  const int t = static_cast<int>(int64_t{a} * kViewVScrollMax / b);
  xvtk_sbar_set_proportion(view->win, VSCROLL, t);
  return t;
}

int ViewHScrollProportion(View* view) {
  const int u = ThumbOf(view->windowWidth, ViewScrollExtentH(view));
  xvtk_sbar_set_proportion(view->win, HSCROLL, u);
  return u;
}

void ViewUpdateScrollbars(View* view) {
  if (!ViewScrolls(view)) return;
  const int32_t h = ViewScrollExtentV(view);
  view->scrollY = std::max(0, std::min(view->scrollY, h));
  xvtk_sbar_set_range(view->win, VSCROLL, 0, kViewVScrollMax);
  const int t = ViewVScrollProportion(view);
  int32_t pos = VPositionOf(view->scrollY, h);
  // Position and thumb share one scale, so the position may go no further than the full scale less
  // the thumb.
  pos = std::max(0, std::min(pos, kViewVScrollMax - t));
  xvtk_sbar_set_pos(view->win, VSCROLL, pos);

  if (!ViewWiderThanPane(view)) {
    // Nothing to the side to show: the bar has no range to move in.
    view->scrollX = 0;
    xvtk_sbar_set_range(view->win, HSCROLL, 0, 0);
    xvtk_sbar_set_proportion(view->win, HSCROLL, view->windowWidth);
    xvtk_sbar_set_pos(view->win, HSCROLL, 0);
    return;
  }
  const int32_t w = ViewScrollExtentH(view);
  // An offset beyond the content falls back to 13 pixels short of its right edge; the next line
  // catches content narrower than that.
  if (view->scrollX > view->contentWidth) view->scrollX = view->contentWidth - 13;
  view->scrollX = std::max(0, view->scrollX);
  xvtk_sbar_set_range(view->win, HSCROLL, 0, w);
  const int u = ViewHScrollProportion(view);
  xvtk_sbar_set_pos(view->win, HSCROLL, std::max(0, std::min(view->scrollX, w - u)));
}

void ViewScrollVertical(View* view, int32_t y) {
  if (!ViewScrolls(view)) return;
  // This is negative when the layout is shorter than half the window, and y then ends at 0.
  const int64_t limit = int64_t{view->layoutHeight} - view->windowHeight / 2;
  if (y > limit) y = static_cast<int32_t>(std::max<int64_t>(limit, 0));
  y = std::max(0, y);
  if (y == view->scrollY) return;
  // Pending repaints are done while the stored offset still matches the pixels on screen.
  xvt_dwin_update(view->win);
  // Old minus new: going from 100 to 140 gives -40, which shifts the pixels up.
  const int64_t d = int64_t{view->scrollY} - y;
  view->scrollY = y;
  MovePixels(view, 0, d);
  const int t = ViewVScrollProportion(view);
  int32_t pos = VPositionOf(view->scrollY, ViewScrollExtentV(view));
  pos = std::max(0, std::min(pos, kViewVScrollMax - t));
  xvtk_sbar_set_pos(view->win, VSCROLL, pos);
  // Link areas are kept in document coordinates, so they stay valid.
}

void ViewScrollHorizontal(View* view, int32_t x) {
  if (!ViewScrolls(view)) return;
  const int64_t limit = ViewWiderThanPane(view) ? int64_t{view->contentWidth} - view->windowWidth / 2 : 0;
  if (x > limit) x = static_cast<int32_t>(std::max<int64_t>(limit, 0));
  x = std::max(0, x);
  if (x == view->scrollX) return;
  xvt_dwin_update(view->win);
  const int64_t d = int64_t{view->scrollX} - x;
  view->scrollX = x;
  MovePixels(view, d, 0);
  const int u = ViewHScrollProportion(view);
  int mn = 0, mx = 0;
  xvtk_sbar_get_range(view->win, HSCROLL, &mn, &mx);
  // When the page fits, the range is 0 to 0, so mx - u is not above zero and mn decides the
  // position.
  xvtk_sbar_set_pos(view->win, HSCROLL, std::max(mn, std::min(view->scrollX, mx - u)));
}

// A page step keeps 26 pixels, two line steps, in sight: 574 for a 600 pixel window. The thumb
// case reverses VPositionOf, and both round down, so position 8191 in an extent of 4000 gives 999.
int32_t ViewVScrollDelta(const View* view, const ViewScrollEvent& ev) {
  switch (ev.action) {
    case kScrollLineUp: return -13;
    case kScrollLineDown: return 13;
    case kScrollPageUp: return 26 - view->windowHeight;
    case kScrollPageDown: return view->windowHeight - 26;
    case kScrollThumb:
    case kScrollThumbTrack:
      return static_cast<int32_t>(static_cast<double>(ev.position) * ViewScrollExtentV(view) / kViewVScrollMax) -
             view->scrollY;
    default: return 0;
  }
}

// The horizontal range is in pixels, so a thumb position is already an offset and needs no
// scaling.
int32_t ViewHScrollDelta(const View* view, const ViewScrollEvent& ev) {
  switch (ev.action) {
    case kScrollLineUp: return -7;
    case kScrollLineDown: return 7;
    case kScrollPageUp: return 14 - view->windowWidth;
    case kScrollPageDown: return view->windowWidth - 14;
    case kScrollThumb:
    case kScrollThumbTrack: return ev.position - view->scrollX;
    default: return 0;
  }
}
