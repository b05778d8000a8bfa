// Selection and floats: whether a point lies on a float anchored inside a
// selection, drawing those floats inverted as a whole, and selecting the
// float under the pointer.
#include <algorithm>
#include <cstdint>

#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_draw.h"
#include "view/caret.h"
#include "view/floats.h"
#include "view/inline_object.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/vpara.h"

namespace {

// A float without a paragraph sorts last.
int32_t IdOf(const Para* p) { return p ? p->id : INT32_MAX; }

// Whether float f is anchored before the position.
bool Before(const InlineObject* f, const ViewPosition& pos) {
  // Order is by paragraph id, then offset. A float anchored exactly at the position is not before
  // it, so a selection takes in a float at its start and leaves out one at its end.
  const int32_t a = IdOf(f->para), b = PositionParaId(pos);
  return a < b || (a == b && f->offset < pos.offset);
}

bool Contains(const InlineObject* f, int32_t x, int32_t y) {
  return f->x <= x && x < f->x + f->width && f->y <= y && y < f->y + f->height;
}

// Calls fn for every float of `vp`'s container anchored inside the selection.
template <class Fn>
bool ForSelectedFloats(View* view, vpara* vp, const ViewSelection& sel, Fn fn) {
  // The vp argument only chooses the container whose lists are walked; null means the page's root.
  // fn stops the walk by returning true, which is then the result.
  ViewPosition a, e;
  SelectionOrdered(sel, &a, &e);
  InlineObject** lists[2] = {};
  ViewFloatListsOf(view, vp ? vp : view->vparaRoot, &lists[0], &lists[1]);
  for (InlineObject** head : lists) {
    if (!head) continue;
    for (InlineObject* f = *head; f; f = f->nextFloat) {
      // The lists are in anchor order, so floats ahead of the start are passed over and the first
      // one at or past the end finishes this list.
      if (Before(f, a)) continue;
      if (!Before(f, e)) break;
      if (fn(f)) return true;
    }
  }
  return false;
}

}  // namespace

bool SelectionFloatAt(View* view, const ViewSelection& sel, int32_t x, int32_t y) {
  if (!view || SelectionIsCaret(sel)) return false;
  return ForSelectedFloats(view, sel.anchor.vp, sel, [&](InlineObject* f) { return Contains(f, x, y); });
}

bool ViewPointOnSelectedFloat(View* view, int x, int y) {
  if (!view || SelectionIsCaret(view->selection)) return false;
  // Window coordinates become page coordinates, in which floats are stored.
  const int32_t dx = x + view->scrollX, dy = y + view->scrollY;
  return ForSelectedFloats(view, view->selection.end.vp, view->selection,
                           [&](InlineObject* f) { return Contains(f, dx, dy); });
}

void ViewXorSelectedFloats(View* view, vpara* vp, const ViewSelection& sel) {
  if (!view || SelectionIsCaret(sel)) return;
  XvtWindow win = view->screenWindow ? view->screenWindow : view->win;
  ForSelectedFloats(view, vp, sel, [&](InlineObject* f) {
    // The differences are taken in 64 bits, so a float far from the scroll position is cut to
    // 16000 instead of wrapping in a short.
    auto c = [](int64_t v) { return static_cast<short>(std::clamp<int64_t>(v, -16000, 16000)); };
    const XvtRect r{c(static_cast<int64_t>(f->y) - view->scrollY), c(static_cast<int64_t>(f->x) - view->scrollX),
                    c(static_cast<int64_t>(f->y) + f->height - view->scrollY),
                    c(static_cast<int64_t>(f->x) + f->width - view->scrollX)};
    // The drawing mode is left to the caller. Returning false afterwards makes the walk go on to
    // the remaining floats.
    xvt_dwin_draw_rect(win, &r);
    return false;
  });
}

bool ViewSelectFloatAt(View* view, vpara* vp) {
  if (!view) return false;
  // The container of vp first, then the containers around it, the page last.
  vpara* cell = VparaCell(vp);
  for (;;) {
    InlineObject** lists[2] = {};
    ViewFloatListsOf(view, cell ? cell : view->vparaRoot, &lists[0], &lists[1]);
    // For the page's round its own lists are set outright, since ViewFloatListsOf can answer with
    // the container of the current layout level.
    if (cell == nullptr) {
      lists[0] = &view->leftFloats;
      lists[1] = &view->rightFloats;
    }
    for (InlineObject** head : lists) {
      for (InlineObject* f = head ? *head : nullptr; f; f = f->nextFloat) {
        if (!Contains(f, view->pointerX, view->pointerY)) continue;
        vpara* owner = ViewFindVparaOfPara(view, f->para);
        // The anchor must still lie inside its paragraph's text before item is read; otherwise the
        // search ends with nothing selected.
        if (!owner || !owner->para || !owner->para->text || f->offset >= owner->para->length) return false;
        const char* item = owner->para->text + f->offset;
        const char* after = html_tag_has_end(html_item_code(item)) ? html_skip_element(item) : nullptr;
        ViewSelection s;
        s.anchor.vp = s.end.vp = owner;
        s.anchor.offset = f->offset;
        // An element with an end tag is selected through that end; otherwise the item alone, at
        // least one byte: offset 40 and length 12 give 40 to 52.
        s.end.offset = after && after > item ? static_cast<int32_t>(after - owner->para->text)
                                             : f->offset + std::max(1, html_item_len(item));
        s.anchor.flags = s.end.flags = kPosText;
        if (f->imageEntry || f->kind == kObjImage) ViewSelectImage(view, &s);
        else ViewSetSelection(view, &s);
        view->sparePos = view->selection.anchor;
        ViewInvalidateMenus(view);
        return true;
      }
    }
    if (!cell) return false;
    cell = VparaCell(cell->parent);
  }
}
