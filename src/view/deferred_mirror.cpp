// While a burst of edits leaves the layout to the idle pass, a view's
// vparas must still name the paragraphs of the tree: a caret placed after
// an edit that made or removed paragraphs would otherwise name none, or
// the wrong one, and the next key would go astray. The vparas between the
// edit's first paragraph and the one after its last are made again, bare
// (no lines, no height): the idle pass lays them out with the rest.
#include <vector>

#include "document/page.h"
#include "html/para.h"
#include "view/edit_internal.h"
#include "view/layout.h"
#include "view/line_state.h"
#include "view/position.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

bool Within(const vpara* p, const vpara* top) {
  for (; p; p = p->parent)
    if (p == top) return true;
  return false;
}

// Whether `p` lies in the chain from `first` up to, not including, `stop`.
bool InStale(const vpara* p, const vpara* first, const vpara* stop) {
  for (const vpara* s = first; s && s != stop; s = s->next)
    if (Within(p, s)) return true;
  return false;
}

}  // namespace

std::vector<vpara*> VparasTake(int count) {
  std::vector<vpara*> made;
  for (int k = 0; k < count; k++) {
    vpara* nv = VparaTake();
    if (!nv) {
      for (vpara* m : made) VparaPutSpare(m);
      return {};
    }
    made.push_back(nv);
  }
  return made;
}

vpara* VparasLinkAfter(View* view, vpara* vp, const std::vector<vpara*>& made, void (*format)(View*, vpara*)) {
  vpara* prev = vp;
  Para* p = vp->para->next;
  for (vpara* nv : made) {
    nv->para = p;
    nv->parent = vp->parent;
    nv->next = prev->next;
    prev->next = nv;
    nv->y.band = prev->y.band;  // a new vpara joins the band of the one before it
    nv->y = prev->y + prev->height;
    if (format) format(view, nv);
    prev = nv;
    p = p->next;
  }
  view->paraCache = nullptr;
  return prev;
}

bool ViewMirrorDeferredEdit(View* view, vpara* hint, Para* first, Para* last) {
  if (!view || !first || !last) return false;
  vpara* vp = hint && hint->para == first ? hint : ViewFindVpara(view, nullptr, first->id);
  if (!vp || vp->para != first) vp = ViewFindVparaOfPara(view, first);
  if (!vp || vp->firstChild) return false;
  // The paragraphs made: leaves following the first, as siblings.
  Para* after = last->next;
  for (Para* p = first; p != last; p = p->next) {
    if (!p || p->next == nullptr) return false;
    if (p->next->child || !p->next->text) return false;
  }
  if (last->parent != first->parent) return false;
  // The vpara of the paragraph after: what lies before it went.
  vpara* stop = vp->next;
  while (stop && stop->para != after) stop = stop->next;
  if (after && !stop) return false;
  int count = 0;
  for (Para* p = first->next; p && p != after; p = p->next) ++count;
  const std::vector<vpara*> made = VparasTake(count);
  if (static_cast<int>(made.size()) != count) return false;
  vpara* stale = vp->next != stop ? vp->next : nullptr;
  if (stale) {
    vpara* t = stale;
    while (t->next != stop) t = t->next;
    t->next = nullptr;
    vp->next = stop;
    // Positions in what goes fall back to the edit's first paragraph.
    for (ViewPosition* pos : {&view->selection.anchor, &view->selection.end, &view->caretPos, &view->sparePos})
      if (pos->vp && InStale(pos->vp, stale, nullptr)) {
        pos->vp = vp;
        pos->offset = 0;
        pos->flags &= ~kPosCoords;
      }
    view->measuredLine = nullptr;
    lineMeasureCache.view = nullptr;
    ViewLineStateForgetAll();
    VparaFreeList(view, stale);
  }
  VparasLinkAfter(view, vp, made, nullptr);
  view->needsFormat = true;
  return true;
}
