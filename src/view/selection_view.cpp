// Installing, drawing and erasing selections, placing the caret.
#include "view/selection_view.h"

#include <algorithm>
#include <cctype>

#include "document/page.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_draw.h"
#include "view/caret.h"
#include "view/draw.h"
#include "view/floats.h"
#include "view/layout.h"
#include "view/lazy_layout.h"
#include "view/position.h"
#include "view/vpara.h"

namespace {

XvtWindow ScreenOf(const View* view) { return view->screenWindow ? view->screenWindow : view->win; }

bool NoDraw(const View* view) { return view->viewFlags & kViewFlagNoDraw; }

// Fills a window rectangle in exclusive-or mode when it is visible at all;
// the floats it covers are drawn again, which keeps them out of the band.
void XorRect(View* view, vpara* vp, int64_t left, int64_t top, int64_t right, int64_t bottom) {
  auto c = [](int64_t v) { return static_cast<short>(std::clamp<int64_t>(v, -16000, 16000)); };
  if (right < 0 || left >= view->paneWidth || left >= right || top >= bottom) return;
  XvtRect r{c(top), c(left), c(bottom), c(right)};
  xvt_dwin_draw_rect(ScreenOf(view), &r);
  ViewDrawFloatsInRect(view, vp, &r);
}

// Holds the exclusive-or tools for one scope and puts the saved ones back at its end. The window
// is kept so that the same one is restored.
struct XorTools {
  explicit XorTools(View* v) : win(ScreenOf(v)) { XorToolsSet(win, &saved); }
  ~XorTools() { xvt_dwin_set_draw_ctools(win, &saved); }
  XvtWindow win;
  XvtDrawTools saved;
};

// Compares coordinates, not paragraph and offset, so both positions must have been completed
// before.
bool SameCoords(const ViewPosition& a, const ViewPosition& b) { return a.y == b.y && a.x == b.x; }

// XOR-draws the stretch between two positions (a range of its own).
void XorStretch(View* view, const ViewPosition& a, const ViewPosition& b) {
  ViewSelection t;
  const bool aFirst = PositionBeforeOnScreen(a, b);
  t.anchor = aFirst ? a : b;
  t.end = aFirst ? b : a;
  // ViewXorRange does nothing for a caret, so the copied end must not carry that flag. Only this
  // temporary selection gets its kSelShown toggled; the caller sets the flag on the real one.
  t.anchor.flags &= ~(kSelCaret | kSelElement);
  ViewXorRange(view, &t);
}

// Without a hook each view counts as live.
bool IsLive(View* view) {
  const LayoutHooks& h = LayoutHooksGet();
  return !h.viewIsLive || h.viewIsLive(view);
}

}  // namespace

void ViewScrollTo(View* view, int32_t x, int32_t y) {
  x = std::max<int32_t>(x, 0);
  y = std::max<int32_t>(y, 0);
  if (x == view->scrollX && y == view->scrollY) return;
  ViewSelection* sel = &view->selection;
  const bool shown = !SelectionIsCaret(*sel) && (sel->anchor.flags & kSelShown);
  // The band comes off at the old offsets and goes back at the new ones, since ViewXorRange
  // subtracts the offsets current at the time of the call.
  if (shown) ViewHideSelection(view, sel);
  ViewEraseCaret(view);
  const LayoutHooks& h = LayoutHooksGet();
  view->scrollX = x;
  if (h.scrollVertical) {
    h.scrollVertical(view, y);
  } else {
    view->scrollY = y;
    if (!NoDraw(view)) ViewRedrawAll(view);
  }
  if (shown) ViewShowSelection(view, sel);
}

namespace {
void ScrollTo(View* view, int32_t x, int32_t y) { ViewScrollTo(view, x, y); }
}  // namespace

void ViewInvalidateMenus(View* view) {
  if (view) view->viewFlags |= kViewFlagMenusStale;
}

namespace {
void (*ownSelectionHook)(View*) = nullptr;
}  // namespace

void ViewSetOwnSelectionHook(void (*hook)(View*)) { ownSelectionHook = hook; }

void ViewOwnSelection(View* view) {
  if (view && ownSelectionHook) ownSelectionHook(view);
}

// Groups bytes into 0 for blanks, 1 for letters and digits, 2 for 127, 3 for the zero byte and 4
// for the rest. The unsigned parameter matters, as std::isalnum is undefined for negative values
// other than EOF.
int CharClass(unsigned char c) {
  if (c == '\t' || c == '\n' || c == '\r' || c == ' ') return 0;
  if (c == 127) return 2;
  if (c == 0) return 3;
  if (std::isalnum(c)) return 1;
  return 4;
}

// Gives window coordinates: the whole pane outside tables, or the column of the enclosing cell. A
// table at x 10 with a column at 100, 120 wide, scrolled by 30, gives 80 to 200. Missing metrics
// or a column index out of range fall back to the pane.
int ViewColumnBounds(View* view, vpara* vp, int* right) {
  int left = 0;
  int r = view->paneWidth;
  if (vpara* cell = VparaCell(vp)) {
    vpara* table = cell->parent;
    while (table && !(table->para && table->para->code == TAG_TABLE)) table = table->parent;
    const TableMetrics* m = table ? table->Table() : nullptr;
    const int col = cell->column;
    if (m && col >= 0 && static_cast<size_t>(col) < m->columnX.size() &&
        static_cast<size_t>(col) < m->columnWidth.size()) {
      left = m->x + m->columnX[static_cast<size_t>(col)] - view->scrollX;
      r = left + m->columnWidth[static_cast<size_t>(col)];
    }
  }
  if (right) *right = r;
  return left;
}

// Equal positions count as anchor first.
void SelectionOrdered(const ViewSelection& sel, ViewPosition* first, ViewPosition* second) {
  const bool anchorFirst = !PositionBefore(sel.end, sel.anchor);
  *first = anchorFirst ? sel.anchor : sel.end;
  *second = anchorFirst ? sel.end : sel.anchor;
}

// Works from caretPos, not from the selection's anchor, so callers that move the caret must set
// caretPos before this. A range or a selected image hides the caret instead.
void ViewPlaceCaret(View* view) {
  if (!view) return;
  if (!SelectionIsCaret(view->selection) || (view->selection.anchor.flags & kSelElement)) {
    ViewShowCaret(view, false);
    return;
  }
  ViewPosition* c = &view->caretPos;
  ViewCompletePosition(view, c);
  ViewSetCaretSize(view, 1, c->ascent + c->descent);
  const int left = (c->flags & kPosCaretLeft) ? 1 : 0;
  // The y passed is the baseline plus the descent, the caret's lower end: y 100, line ascent 12,
  // descent 3 and scroll 40 give 75.
  ViewSetCaretPlace(view, c->x - left - view->scrollX, c->y + c->lineAscent + c->descent - view->scrollY);
  ViewShowCaret(view, true);
}

// Scrolls only along an axis where the position is out of sight, then leaves it a third of the way
// into the pane. It sets the caret's size and place but does not show it.
void ViewScrollIntoView(View* view, ViewPosition* pos) {
  if (!view || !pos) return;
  ViewCompletePosition(view, pos);
  ViewSetCaretSize(view, 1, pos->ascent + pos->descent);
  // A negative document margin means none is set, and the view's own is used.
  int margin = view->doc && view->doc->leftMargin >= 0 ? view->doc->leftMargin : view->pageMargin;
  margin = std::max(margin - 2, 1);
  const int32_t w = view->paneWidth, h = view->paneHeight;
  const int32_t xl = pos->x - ((pos->flags & kPosCaretLeft) ? 1 : 0);
  int32_t sx = view->scrollX, sy = view->scrollY;
  if (xl < sx || xl >= sx + w - margin) sx = pos->x - w / 3;
  if (pos->y < sy || pos->y + pos->lineAscent + pos->descent >= sy + h) {
    // A line too tall to fit below the one-third mark has its baseline put there instead of its
    // top. In a 300 pixel pane, ascent 220 and descent 10 make 100 + 230 too much, so sy becomes y
    // + 120.
    if (h / 3 + pos->lineAscent + pos->lineDescent >= h) sy = pos->y + pos->lineAscent - h / 3;
    else sy = pos->y - h / 3;
  }
  ScrollTo(view, sx, sy);
  const int left = (pos->flags & kPosCaretLeft) ? 1 : 0;
  // Reads the offsets from the view again, because ViewScrollTo clamps what it was given.
  ViewSetCaretPlace(view, pos->x - left - view->scrollX, pos->y + pos->lineAscent + pos->descent - view->scrollY);
}

void ViewScrollToCaret(View* view) {
  if (!view) return;
  ViewScrollIntoView(view, &view->caretPos);
  if (!NoDraw(view)) ViewShowCaret(view, SelectionIsCaret(view->selection));
}

void ViewCaretAt(View* view, vpara* vp, int32_t offset) {
  ViewPosition p;
  p.vp = vp;
  p.offset = offset;
  p.flags = kPosText;
  ViewCompletePosition(view, &p);
  // A range or image is replaced by a caret selection first, which takes its drawing off the
  // screen. If the selection is a caret already, only caretPos moves.
  if (!SelectionIsCaret(view->selection)) {
    ViewSelection s;
    s.anchor = p;
    s.anchor.flags |= kSelCaret;
    s.end = p;
    ViewSetSelection(view, &s);
  }
  view->caretPos = p;
  // caretPos is kept free of the selection state flags, here and in the other functions that set
  // it.
  view->caretPos.flags &= ~(kSelCaret | kSelShown | kSelElement);
  ViewScrollToCaret(view);
}

// Inverts the range as up to three bands: the first line to the column's right edge, the
// full-width block between, and the last line up to the end. Lines at y 100 and 148, each 16 high,
// give 100 to 116, 116 to 148 and 148 to 164. The same call erases what it drew, and kSelShown
// records which state holds. Measuring starts at the anchor, which is why XorStretch orders its
// ends first.
void ViewXorRange(View* view, ViewSelection* sel) {
  if (!view || !sel || SelectionIsCaret(*sel)) return;
  ViewCompletePosition(view, &sel->anchor);
  ViewCompletePosition(view, &sel->end);
  {
    XorTools tools(view);
    const ViewPosition& a = sel->anchor;
    const ViewPosition& e = sel->end;
    const int64_t top = static_cast<int64_t>(a.y) - view->scrollY;
    const int64_t bottom = top + a.lineAscent + a.lineDescent;
    const int64_t left = static_cast<int64_t>(a.x) - view->scrollX;
    if (a.y != e.y) {
      int colRight = 0;
      const int colLeft = ViewColumnBounds(view, a.vp, &colRight);
      if (colRight >= left) XorRect(view, a.vp, left, top, colRight, bottom);
      const int64_t endTop = static_cast<int64_t>(e.y) - view->scrollY;
      // Adjacent lines leave no gap, so there is no middle band.
      if (endTop > bottom) XorRect(view, a.vp, colLeft, bottom, colRight, endTop);
      XorRect(view, a.vp, colLeft, endTop, static_cast<int64_t>(e.x) - view->scrollX, endTop + e.lineAscent + e.lineDescent);
    } else {
      XorRect(view, a.vp, left, top, static_cast<int64_t>(e.x) - view->scrollX, bottom);
    }
    // A selected float shows inverted as a whole.
    ViewXorSelectedFloats(view, a.vp, *sel);
  }
  sel->anchor.flags ^= kSelShown;
}

void ViewShowSelection(View* view, ViewSelection* sel) {
  if (!view || !sel || NoDraw(view)) return;
  if (sel->anchor.flags & kSelElement) {
    ViewShowCaret(view, false);
    if (!(sel->anchor.flags & kSelShown)) ViewXorImageFrame(view, sel);
    return;
  }
  if (SelectionIsCaret(*sel)) {
    ViewShowCaret(view, true);
    return;
  }
  ViewShowCaret(view, false);
  // Inverting a band that is already shown would erase it.
  if (sel->anchor.flags & kSelShown) return;
  ViewXorRange(view, sel);
}

void ViewHideSelection(View* view, ViewSelection* sel) {
  if (!view || !sel) return;
  if (sel->anchor.flags & kSelElement) {
    if ((sel->anchor.flags & kSelShown) && !NoDraw(view)) ViewXorImageFrame(view, sel);
    return;
  }
  if (SelectionIsCaret(*sel)) {
    ViewShowCaret(view, false);
    return;
  }
  // Only a band that is on screen may be inverted here; otherwise hiding would draw it.
  if ((sel->anchor.flags & kSelShown) && !NoDraw(view)) ViewXorRange(view, sel);
}

// Replaces the view's selection with as little drawing as possible. It works on a copy, so the
// caller's selection stays as it was, and it does not touch caretPos, which callers set
// themselves. kSelElement is dropped here; images are installed by ViewSelectImage.
void ViewSetSelection(View* view, ViewSelection* next) {
  if (!view || !next) return;
  ViewSelection n = *next;
  n.anchor.flags &= ~(kSelElement | kSelShown);
  ViewCompletePosition(view, &n.anchor);
  if (!SelectionIsCaret(n)) ViewCompletePosition(view, &n.end);
  ViewSelection* old = &view->selection;
  // Stored with kSelShown clear, so a later ViewShowSelection knows it still has to be drawn.
  if (NoDraw(view)) {
    *old = n;
    return;
  }
  if (old->anchor.flags & kSelElement) {
    // The old frame is erased while its selection is still stored, before it is overwritten.
    if (old->anchor.flags & kSelShown) ViewXorImageFrame(view, old);
    if (!SelectionIsCaret(n)) ViewXorRange(view, &n);
    ViewShowCaret(view, SelectionIsCaret(n));
    *old = n;
    return;
  }
  const bool oldCaret = SelectionIsCaret(*old);
  const bool newCaret = SelectionIsCaret(n);
  if (oldCaret || newCaret) {
    // Caret and range share no pixels to reuse, so the old one is removed whole and the new one
    // drawn whole.
    if (!oldCaret && (old->anchor.flags & kSelShown)) ViewXorRange(view, old);
    ViewShowCaret(view, newCaret);
    if (!newCaret) ViewXorRange(view, &n);
    *old = n;
    return;
  }
  if (!(old->anchor.flags & kSelShown)) {
    *old = n;
    ViewShowSelection(view, old);
    return;
  }
  // With one end unchanged, only the stretch between the old and new place of the other end is
  // inverted. On one line, growing 10..50 to 10..80 inverts 50..80, and shrinking it to 10..30
  // inverts 30..50 back.
  const bool sameAnchor = SameCoords(old->anchor, n.anchor);
  const bool sameEnd = SameCoords(old->end, n.end);
  if (!sameAnchor && !sameEnd) {
    ViewXorRange(view, old);
    *old = n;
    ViewShowSelection(view, old);
  } else if (!sameAnchor) {
    XorStretch(view, old->anchor, n.anchor);
    // XorStretch toggled the flag of its own temporary range, so it is set by hand here to match
    // the screen.
    n.anchor.flags |= kSelShown;
    *old = n;
  } else if (!sameEnd) {
    XorStretch(view, old->end, n.end);
    n.anchor.flags |= kSelShown;
    *old = n;
  } else {
    // Nothing moved, but the copy had its flag cleared above while the band is still on screen.
    n.anchor.flags |= kSelShown;
    *old = n;
  }
}

// Turns a range into a caret in two cases: when both ends are the same place, and when they lie in
// different table cells, where the caret goes to the end position.
void ViewNormalizeSelection(View* view) {
  if (!view) return;
  ViewSelection* sel = &view->selection;
  if (SelectionIsCaret(*sel)) return;
  if (sel->anchor.vp == sel->end.vp && sel->anchor.offset == sel->end.offset) {
    view->caretPos = sel->anchor;
    view->caretPos.flags &= ~(kSelCaret | kSelShown | kSelElement);
    // Must come before kSelCaret is set, because ViewXorRange returns at once for a caret and the
    // band would stay.
    if (sel->anchor.flags & kSelShown) ViewXorRange(view, sel);
    sel->anchor.flags |= kSelCaret;
    ViewPlaceCaret(view);
    return;
  }
  if (sel->anchor.vp != sel->end.vp && VparaCell(sel->anchor.vp) != VparaCell(sel->end.vp)) {
    ViewSelection c;
    c.anchor = sel->end;
    // The mask keeps the position flags and drops the drawing state of the old range.
    c.anchor.flags = (c.anchor.flags & (kPosCoords | kPosText | kPosCaretLeft)) | kSelCaret;
    c.end = c.anchor;
    ViewSetSelection(view, &c);
    view->caretPos = c.anchor;
    view->caretPos.flags &= ~kSelCaret;
    ViewPlaceCaret(view);
  }
}

void ViewsRefreshSelection(DocInfo* doc) {
  if (!doc) return;
  for (View* v = doc->views; v; v = v->nextView) {
    if (!IsLive(v)) continue;
    // Comes first, since scrolling to the caret and drawing a range both complete positions again.
    ViewInvalidatePositions(v);
    if (SelectionIsCaret(v->selection)) ViewScrollToCaret(v);
    else ViewShowSelection(v, &v->selection);
  }
}

// Brings the offsets back within the text, so 40 in a paragraph of 25 characters becomes 25.
// Coordinates are not worked out again.
void SelectionClamp(ViewSelection* sel) {
  if (!sel) return;
  for (ViewPosition* p : {&sel->anchor, &sel->end})
    p->offset = std::clamp<int32_t>(p->offset, 0, VparaTextLength(p->vp));
}

namespace {
// Collapses to the anchor, whereas ViewNormalizeSelection uses the end for ranges across cells. If
// there is already a caret it returns early, and the menus are not marked stale.
void SelectNone(View* view, bool quiet) {
  ViewSelection* sel = &view->selection;
  if (SelectionIsCaret(*sel)) return;
  ViewSelection c;
  c.anchor = sel->anchor;
  c.anchor.flags = (c.anchor.flags & (kPosCoords | kPosText | kPosCaretLeft)) | kSelCaret;
  c.end = c.anchor;
  c.end.flags &= ~kSelCaret;
  view->caretPos = c.end;
  ViewSetSelection(view, &c);
  ViewPlaceCaret(view);
  if (!quiet) ViewInvalidateMenus(view);
}
}  // namespace

void ViewSelectNone(View* view) {
  if (view) SelectNone(view, false);
}

void ViewSelectNoneQuiet(View* view) {
  if (view) SelectNone(view, true);
}

void ViewSelectRange(View* view, int32_t startId, int32_t startOffset, int32_t endId, int32_t endOffset) {
  if (!view) return;
  // The ids may name places that are not laid out yet, so layout is finished before they are
  // looked up.
  DocLazyLayoutFinish(view->doc);
  ViewSelection s;
  ViewMakeSelection(view, &s, startId, startOffset, endId, endOffset);
  view->caretPos = s.anchor;
  view->caretPos.flags &= ~(kSelCaret | kSelShown | kSelElement);
  if (SelectionIsCaret(s)) {
    ViewSetSelection(view, &s);
    ViewScrollToCaret(view);
  } else {
    // A range is installed without scrolling to it; only a caret is brought into view.
    ViewShowCaret(view, false);
    ViewSetSelection(view, &s);
  }
}
