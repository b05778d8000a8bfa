// Mouse selection: clicks, drags with autoscroll, Shift+click, double and
// triple clicks, Select All.
#include <algorithm>

#include "document/page.h"
#include "document/paras.h"
#include "document/undo.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_win.h"
#include "view/caret.h"
#include "view/cursor_keys.h"
#include "view/inline_object.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/top_state.h"
#include "view/vpara.h"

namespace {

void Plain(ViewPosition* p) { p->flags &= ~(kSelCaret | kSelShown | kSelElement); }

// Takes document coordinates, so callers holding pane coordinates add the scroll offsets first.
// The x and y that come back are those of the place found, not of the point asked for.
ViewPosition FromPoint(View* view, int32_t x, int32_t y, const ViewPosition* container) {
  ViewPosition p;
  p.x = x;
  p.y = y;
  ViewPositionFromPoint(view, &p, true, container);
  Plain(&p);
  return p;
}

void InstallRange(View* view, const ViewPosition& a, const ViewPosition& e) {
  ViewSelection s;
  s.anchor = a;
  s.end = e;
  Plain(&s.anchor);
  Plain(&s.end);
  // Ends at the same text place make a caret, marked on the anchor alone, and caretPos follows it.
  // The range branch does not set caretPos.
  if (a.vp == e.vp && a.offset == e.offset) {
    s.anchor.flags |= kSelCaret;
    ViewSetSelection(view, &s);
    view->caretPos = a;
    ViewPlaceCaret(view);
  } else {
    ViewSetSelection(view, &s);
  }
}

bool BeforeOnScreen(const ViewPosition& a, const ViewPosition& b) { return PositionBeforeOnScreen(a, b); }

// Selects [from, to) of vp's text, anchored at its start.
void SelectInVpara(View* view, vpara* vp, int32_t from, int32_t to) {
  ViewPosition a, b;
  a.vp = b.vp = vp;
  a.offset = from;
  b.offset = to;
  a.flags = b.flags = kPosText;
  ViewCompletePosition(view, &a);
  ViewCompletePosition(view, &b);
  // The start becomes the fixed end from which a following ViewDragSelectStep extends.
  view->sparePos = a;
  InstallRange(view, a, b);
}

}  // namespace

// The stored pointer place is already in document coordinates. A caret is moved by writing the
// selection directly, while a range is replaced through ViewSetSelection and the menus are
// refreshed as well.
void ViewCaretAtClick(View* view) {
  if (!view) return;
  ViewPosition p = FromPoint(view, view->pointerX, view->pointerY, nullptr);
  view->caretPos = p;
  if (SelectionIsCaret(view->selection)) {
    view->selection.anchor = p;
    view->selection.anchor.flags |= kSelCaret;
    view->selection.end = p;
    ViewPlaceCaret(view);
  } else {
    ViewSelection c;
    c.anchor = p;
    c.anchor.flags |= kSelCaret;
    c.end = p;
    ViewSetSelection(view, &c);
    ViewPlaceCaret(view);
    ViewInvalidateMenus(view);
  }
}

// x and y are pane coordinates. The step grows with the distance outside: 20 below the pane gives
// 13 + 23 / 4 = 18 down, and y = -20 gives 13 + 5 = 18 up. Sideways the base is 8.
void ViewAutoScroll(View* view, int x, int y) {
  if (!view) return;
  // The pane goes on scrolling while the pointer stays outside it.
  if (view->topState)
    view->topState->autoScrolling = y > view->paneHeight || (y < 0 && view->scrollY > 0) ||
                                    x > view->paneWidth || (x < 0 && view->scrollX > 0);
  int32_t sx = view->scrollX, sy = view->scrollY;
  if (y > view->paneHeight) sy = view->scrollY + 13 + (y - view->paneHeight + 3) / 4;
  else if (y < 0 && view->scrollY > 0) sy = view->scrollY - 13 + y / 4;
  if (x > view->paneWidth) sx = view->scrollX + 8 + (x - view->paneWidth + 3) / 4;
  else if (x < 0 && view->scrollX > 0) sx = view->scrollX - 8 + x / 4;
  // Never past the end of the page.
  const int32_t maxY = std::max<int32_t>(0, view->layoutHeight - view->paneHeight);
  // A pane already standing beyond maxY is not pulled back, since scrollY is then the limit. With
  // a layout of 1000, a pane of 400 and scrollY 595, a wanted 613 becomes 600.
  sy = std::min(sy, std::max(maxY, view->scrollY));
  if (sx != view->scrollX || sy != view->scrollY) ViewScrollTo(view, sx, sy);
}

// Selects between the place under the pointer and the fixed end in sparePos. Scrolling comes first
// because the pointer is turned into document coordinates with the offsets it leaves behind.
void ViewDragSelectStep(View* view, const XvtEvent* ev) {
  if (!view || !ev) return;
  int x = ev->v.mouse.where.h, y = ev->v.mouse.where.v;
  ViewAutoScroll(view, x, y);
  ViewShowCaret(view, false);
  if (y < 0) {
    y = 0;
    x = 0;
  } else if (y >= view->paneHeight) {
    y = view->paneHeight;
    x = view->contentWidth;
  }
  // Until a range exists, the fixed end is worked out again from the stored pointer place. After
  // that sparePos is kept, and passing it as the container holds the drag inside its table cell,
  // if it is in one.
  const bool range = !SelectionIsCaret(view->selection);
  ViewPosition p = FromPoint(view, x + view->scrollX, y + view->scrollY, range ? &view->sparePos : nullptr);
  if (!range) {
    ViewPosition a = FromPoint(view, view->pointerX, view->pointerY, nullptr);
    view->sparePos = a;
  }
  const ViewPosition& s = view->sparePos;
  // The earlier end on screen becomes the anchor, so dragging backwards swaps the roles in the
  // selection while sparePos stays put.
  if (BeforeOnScreen(s, p)) InstallRange(view, s, p);
  else InstallRange(view, p, s);
}

void ViewDragSelectEnd(View* view, const XvtEvent* ev, bool announce) {
  if (!view) return;
  ViewDragSelectStep(view, ev);
  // Cleared after the step, because a release outside the pane has just set it again.
  if (view->topState) view->topState->autoScrolling = false;
  ViewNormalizeSelection(view);
  ViewInvalidateMenus(view);
  if (announce && !SelectionIsCaret(view->selection)) ViewOwnSelection(view);
}

void ViewShiftClick(View* view, const XvtEvent* ev) {
  if (!view || !ev) return;
  ViewSelection& sel = view->selection;
  ViewPosition A = SelectionIsCaret(sel) ? view->caretPos : sel.anchor;
  ViewPosition E = SelectionIsCaret(sel) ? view->caretPos : sel.end;
  ViewCompletePosition(view, &A);
  ViewCompletePosition(view, &E);
  const ViewPosition P =
      FromPoint(view, ev->v.mouse.where.h + view->scrollX, ev->v.mouse.where.v + view->scrollY, &A);
  bool moveEnd;
  // A click at or before the start moves the start. On a line strictly between those of the two
  // ends the nearer end moves, and a tie moves the later one: with A.y 100, E.y 200 and P.y 160,
  // 60 >= 40 moves the end.
  if (P.y < A.y || (P.y == A.y && A.x >= P.x)) {
    moveEnd = false;
  } else if (E.y < P.y || (P.y == A.y && P.x >= E.x) ||
             (A.y == E.y && std::abs(P.x - A.x) >= std::abs(P.x - E.x)) ||
             (A.y != E.y && std::abs(P.y - A.y) >= std::abs(P.y - E.y))) {
    moveEnd = true;
  } else {
    moveEnd = false;
  }
  if (moveEnd) {
    // The end that stays goes into sparePos, so that a drag following the click turns about it.
    view->sparePos = A;
    InstallRange(view, A, P);
  } else {
    view->sparePos = E;
    InstallRange(view, P, E);
  }
}

void ViewSelectWord(View* view) {
  if (!view) return;
  ViewSelection& sel = view->selection;
  ViewPosition at = SelectionIsCaret(sel) ? view->caretPos : sel.anchor;
  vpara* vp = at.vp;
  if (!vp || !vp->para || !vp->para->text || vp->lineCount == 0) return;
  if (SelectionIsCaret(sel) && ViewSelectFloatAt(view, vp)) return;
  const char* t = vp->para->text;
  const int32_t len = vp->para->length;
  int32_t off = std::clamp<int32_t>(at.offset, 0, len);
  // A click left of the caret hit the character before it.
  ViewCompletePosition(view, &at);
  // The hit test rounds to the nearer edge, so a click at 47 on a character drawn from 40 to 50
  // leaves the caret at 50. As 47 < 50, the offset steps back onto that character, unless this
  // would leave the paragraph.
  if (view->pointerX < at.x && view->pointerY < at.y + at.lineAscent + at.lineDescent && off > 0) {
    ViewPosition l = at;
    MoveCharLeft(view, &l);
    if (l.vp == vp) off = l.offset;
  }
  const bool loading = view->doc && (view->doc->flags & kDocLoading);
  int32_t start = off, end = off;
  if (off < len && static_cast<unsigned char>(t[off]) == kTagByte && ParaItemVisible(t + off) && !loading) {
    const int code = html_item_code(t + off);
    if (code == TAG_IMG && InlineObjectFind(vp, off)) {
      // An image is selected whole, with its frame and handles.
      ViewSelection img;
      img.anchor.vp = img.end.vp = vp;
      img.anchor.offset = off;
      img.end.offset = off + std::max(1, html_item_len(t + off));
      img.anchor.flags = img.end.flags = kPosText;
      ViewSelectImage(view, &img);
      view->sparePos = view->selection.end;
      ViewInvalidateMenus(view);
      return;
    }
    const char* e = t + off + std::max(1, html_item_len(t + off));
    if (code == TAG_APPLET || code == TAG_OBJECT || code == TAG_MARQUEE) {
      const char* s2 = html_skip_element(t + off);
      if (s2 && s2 > t + off) e = s2;
    }
    end = static_cast<int32_t>(e - t);
  } else {
    while (end < len && static_cast<unsigned char>(t[end]) == kTagByte && !ParaItemVisible(t + end))
      end += std::max(1, html_item_len(t + end));
    if (end >= len) {
      ViewSelectNoneQuiet(view);
      return;
    }
    const int cls = CharClass(static_cast<unsigned char>(t[end]));
    end = CharClassRunEnd(t, len, end);
    // The start of the run of that class holding the start place.
    int32_t runStart = 0, i = 0;
    // Scans from the front, since items are stepped over from their tag byte. A visible item
    // breaks the run but a hidden one does not, so a word with a hidden item inside it stays
    // whole.
    int runCls = -1;
    while (i < off) {
      if (static_cast<unsigned char>(t[i]) == kTagByte) {
        const int n = std::max(1, html_item_len(t + i));
        if (ParaItemVisible(t + i)) {
          runStart = i + n;
          runCls = -1;
        }
        i += n;
        continue;
      }
      const int c = CharClass(static_cast<unsigned char>(t[i]));
      if (c != runCls) {
        runStart = i;
        runCls = c;
      }
      ++i;
    }
    // In "one two" with off 5 the scan finds runs starting at 0, 3 and 4, so start is 4 and end 7.
    // If the run before off is of another class, the selection begins at off itself.
    start = runCls == cls ? runStart : off;
  }
  SelectInVpara(view, vp, start, end);
  ViewInvalidateMenus(view);
  ViewOwnSelection(view);
}

void ViewSelectLine(View* view) {
  if (!view) return;
  ViewPosition c = view->caretPos;
  vpara* vp = c.vp;
  if (!vp || !vp->para || !vp->para->text || vp->lineCount == 0) return;
  int line = 0;
  // The last line starting at or before the caret wins: with starts 0, 12 and 25, offset 12
  // belongs to the second line.
  for (int k = 0; k < vp->lineCount; k++)
    if (vp->lineStart[static_cast<size_t>(k)] - vp->para->text <= c.offset) line = k;
  const char* s = nullptr;
  const char* e = nullptr;
  VparaLineSpan(vp, line, &s, &e);
  SelectInVpara(view, vp, static_cast<int32_t>(s - vp->para->text), static_cast<int32_t>(e - vp->para->text));
}

void ViewSelectPara(View* view) {
  if (!view) return;
  vpara* vp = view->caretPos.vp;
  if (vp) SelectInVpara(view, vp, 0, VparaTextLength(vp));
}

void ViewSelectAll(View* view) {
  if (!view) return;
  ViewPosition a = FromPoint(view, 0, 0, nullptr);
  // Outside a cell the hit test yields no vpara for a y under 10, so the start is set here, to the
  // first leaf.
  if (!a.vp) {
    a.vp = VparaFirstLeaf(view->vparaRoot);
    a.offset = 0;
    a.flags = kPosText;
    ViewCompletePosition(view, &a);
  }
  // A point below the content picks the last top-level vpara and, in the leaf found there, the end
  // of the last line.
  ViewPosition e = FromPoint(view, 32767, view->documentHeight + view->paneHeight, nullptr);
  view->sparePos = a;
  InstallRange(view, a, e);
  ViewInvalidateMenus(view);
  ViewOwnSelection(view);
  UndoBreakTyping(view->doc);
}

bool ViewHitSelection(View* view, int x, int y) {
  if (!view || SelectionIsCaret(view->selection)) return false;
  if ((view->selection.anchor.flags & kSelElement) && ImageHandleAt(view, x, y)) return true;
  if (ViewPointOnSelectedFloat(view, x, y)) return true;
  ViewPosition a, e;
  SelectionOrdered(view->selection, &a, &e);
  ViewCompletePosition(view, &a);
  ViewCompletePosition(view, &e);
  int right = 0;
  const int left = ViewColumnBounds(view, a.vp, &right);
  if (x < left || x >= right || x < 0 || y < 0 || x >= view->paneWidth || y >= view->paneHeight) return false;
  const int32_t dx = x + view->scrollX, dy = y + view->scrollY;
  const int32_t aBottom = a.y + a.lineAscent + a.lineDescent;
  const int32_t eBottom = e.y + e.lineAscent + e.lineDescent;
  // With a start at x 50 on a line spanning y 100 to 120 and an end at x 30 on one spanning 160 to
  // 180, y 110 needs x >= 50, y 130 hits across the column, and y 165 needs x < 30.
  if (dy < a.y || dy >= eBottom) return false;
  if (dy >= aBottom && dy < e.y) return true;
  if (a.y == e.y) return dx >= a.x && dx < e.x;
  if (dy < aBottom) return dx >= a.x;
  return dx < e.x;
}

namespace {

// Only blanks and items the view does not show in text[from, to).
bool OnlyWhite(const char* t, int32_t from, int32_t to) {
  // Hidden items count as blank and a visible one as content. An empty range gives true.
  for (int32_t i = std::max(from, 0); i < to;) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    if (c == kTagByte) {
      if (ParaItemVisible(t + i)) return false;
      i += std::max(1, html_item_len(t + i));
      continue;
    }
    if (CharClass(c) != 0) return false;
    ++i;
  }
  return true;
}

}  // namespace

void SelectionToLeaves(ViewSelection* sel) {
  if (!sel) return;
  ViewPosition* first = &sel->anchor;
  ViewPosition* second = &sel->end;
  // Pointers are swapped, not positions: anchor and end keep their roles even when the end comes
  // first in the document.
  if (!SelectionIsCaret(*sel) && PositionBefore(sel->end, sel->anchor)) std::swap(first, second);
  if (first->vp && first->vp->firstChild) {
    first->vp = VparaFirstLeaf(first->vp);
    first->offset = 0;
    first->flags = (first->flags & ~kPosCoords) | kPosText;
  }
  if (second->vp && second->vp->firstChild) {
    second->vp = VparaLastLeaf(second->vp);
    second->offset = VparaTextLength(second->vp);
    second->flags = (second->flags & ~kPosCoords) | kPosText;
  }
}

void SelectionOfVpara(ViewSelection* out, vpara* vp) {
  if (!out) return;
  *out = ViewSelection();
  out->anchor.vp = VparaFirstLeaf(vp);
  out->anchor.offset = 0;
  out->anchor.flags = kPosText;
  out->end.vp = VparaLastLeaf(vp);
  out->end.offset = VparaTextLength(out->end.vp);
  out->end.flags = kPosText;
}

// Both ends must lie within vp's subtree, so a selection that starts before it or ends after it
// gives false. The work is done on a copy, and the caller's selection is not moved to its leaves.
bool SelectionSpansVpara(const ViewSelection& sel, vpara* vp) {
  if (!vp || SelectionIsCaret(sel)) return false;
  ViewSelection s = sel;
  SelectionToLeaves(&s);
  ViewPosition a, e;
  SelectionOrdered(s, &a, &e);
  vpara* first = VparaFirstLeaf(vp);
  vpara* last = VparaLastLeaf(vp);
  if (!a.vp || !e.vp || a.vp != first || !first->para) return false;
  if (first->para->text && !OnlyWhite(first->para->text, 0, a.offset)) return false;
  if (e.vp == last) {
    const Para* p = last->para;
    return !p || !p->text || OnlyWhite(p->text, e.offset, p->length);
  }
  // An end short of the last leaf covers it only when what lies after it,
  // within the subtree, has no text at all.
  if (!VparaIsWithin(e.vp, vp) || VparaTextLength(last) != 0) return false;
  if (e.vp->para && e.vp->para->text && !OnlyWhite(e.vp->para->text, e.offset, e.vp->para->length)) return false;
  // Leaves passed over here must be wholly empty: even blanks count as text.
  for (vpara* l = VparaNextLeaf(e.vp); l && VparaIsWithin(l, vp); l = VparaNextLeaf(l))
    if (VparaTextLength(l) != 0) return false;
  return true;
}
