#include "view/history.h"

#include <algorithm>
#include <cstring>

#include "base/internal_error.h"
#include "base/mem.h"
#include "document/page.h"
#include "view/inline_object.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/scroll.h"
#include "view/spacing.h"
#include "view/view.h"

namespace {
ViewHistoryHooks hooks;

// The idle step that finishes an insertion made while a task step ran.
void DropAfterLater(void* data) {
  // Runs once, whatever the answer.
  if (hooks.cancelLater) hooks.cancelLater(DropAfterLater, data);
  View* added = static_cast<View*>(data);
  if (added->forward && ViewChainCanDrop(added->forward)) {
    View* f = added->forward;
    added->forward = nullptr;
    f->back = nullptr;
    if (hooks.destroyChain) hooks.destroyChain(f);
  }
  if (hooks.updateWindowItems) hooks.updateWindowItems(added);
}

// Whether `w` lies on the chain reached from `first` by back links.
bool ReachedBackFrom(const View* first, const View* w) {
  for (const View* v = first; v; v = v->back)
    if (v == w) return true;
  return false;
}
}  // namespace

void ViewHistoryHooksInstall(const ViewHistoryHooks& h) { hooks = h; }

int ViewChainCanDrop(View* first) {
  for (View* v = first; v; v = v->forward) {
    DocInfo* doc = v->doc;
    if (!doc) continue;
    bool kept = false;
    for (View* w = doc->views; w && !kept; w = w->nextView) {
      if (w == v) continue;
      if (w->window != v->window) kept = true;
      else if (ReachedBackFrom(first->back, w)) kept = true;
    }
    if (kept) continue;
    if (hooks.closeAsk && !hooks.closeAsk(v)) return 0;
  }
  return 1;
}

void AdjustBackFore(View* added, View* current) {
  if (!added) return;
  if (!current) {
    added->back = nullptr;
    return;
  }
  View* after = current;
  if (current->forward) {
    if (hooks.inTaskStep && hooks.inTaskStep()) {
      if (added->forward) ReportInternalError("Bad AdjustBackFore");
      added->forward = current->forward;
      current->forward->back = added;
      if (hooks.later) hooks.later(DropAfterLater, added);
    } else if (ViewChainCanDrop(current->forward)) {
      View* f = current->forward;
      current->forward = nullptr;
      f->back = nullptr;
      if (hooks.destroyChain) hooks.destroyChain(f);
    } else {
      while (after->forward) after = after->forward;
    }
  }
  added->back = after;
  after->forward = added;
}

void ViewReplace(View* added, View* old) {
  if (!added) return;
  if (hooks.activate) hooks.activate(added, old);
}

void ViewGoToAnchor(View* view, const char* name) {
  const int i = ViewFindAnchor(view, name);
  if (i < 0) return;
  const AnchorEntry& a = view->anchors[i];
  ViewScrollVertical(view, std::max<int32_t>(0, a.y - kAnchorTopMargin));
  // A caret goes with the view: the keys that move it (Page Down) then go on
  // from the place shown, not from where the page was clicked before. A
  // page nobody clicked into keeps its scrolling keys.
  const bool caretPlaced = view->caretPos.vp || !SelectionIsCaret(view->selection);
  if (vpara* vp = caretPlaced && a.para ? ViewFindVparaOfPara(view, a.para) : nullptr)
    ViewCaretAt(view, vp, std::max<int32_t>(0, a.offset));
}

void ViewGoToPendingAnchor(View* view) {
  if (!view || view->needsFormat || !view->pendingFragment) return;
  // A page still arriving may not hold the anchor yet: the jump waits.
  if (view->doc && (view->doc->flags & kDocLoading)) return;
  char* name = view->pendingFragment;
  view->pendingFragment = nullptr;
  ViewGoToAnchor(view, name);
  myfree(name);
}

void ViewScrollToLink(View* view, const char* url) {
  if (!view || !url) return;
  for (int i = 0; i < view->linkCount; ++i) {
    const LinkArea& a = view->linkAreas[i];
    if (!a.url) continue;
    char* resolved = PageResolveUrl(a.url, view->doc);
    const bool same = resolved && std::strcmp(resolved, url) == 0;
    myfree(resolved);
    if (same) {
      ViewScrollVertical(view, std::max<int32_t>(0, a.top - kAnchorTopMargin));
      return;
    }
  }
}
