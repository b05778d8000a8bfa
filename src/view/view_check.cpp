// The view checker: a view's vpara tree against its document's tree, its
// positions and its line tables.
#include <string>

#include "document/page.h"
#include "html/para.h"
#include "view/edit.h"
#include "view/position.h"
#include "view/vpara.h"

namespace {

std::string Id(const Para* p) { return p ? std::to_string(p->id) : "null"; }

// Walks the vparas and the paragraphs of one level in step and returns the first mismatch, or an
// empty string when they agree. The loop runs until both lists have ended, so a surplus on either
// side is reported.
std::string CheckChain(const vpara* vp, const Para* p, const vpara* parent) {
  for (; vp || p; vp = vp ? vp->next : nullptr, p = p ? p->next : nullptr) {
    if (!vp) return "paragraph " + Id(p) + " has no vpara";
    if (!p) return "a vpara is left over after the last paragraph";
    if (vp->para != p) return "vpara shows paragraph " + Id(vp->para) + " where " + Id(p) + " stands";
    if (vp->parent != parent) return "vpara of paragraph " + Id(p) + " has the wrong parent";
    const int32_t len = p->text ? p->length : 0;
    for (int k = 0; k < vp->lineCount; k++) {
      const char* s = vp->lineStart[static_cast<size_t>(k)];
      // A start equal to the end of the text passes: in a text of 10 bytes, starts 0 to 10 are
      // accepted.
      if (!p->text || s < p->text || s > p->text + len)
        return "line " + std::to_string(k) + " of paragraph " + Id(p) + " starts outside its text";
      // Two lines may share a start; only a step backwards is an error.
      if (k > 0 && s < vp->lineStart[static_cast<size_t>(k) - 1])
        return "line starts of paragraph " + Id(p) + " go backwards";
    }
    // Descending when either side has a child lets the inner call report children that exist on
    // one side only.
    if (p->child || vp->firstChild) {
      std::string inner = CheckChain(vp->firstChild, p->child, vp);
      if (!inner.empty()) return inner;
    }
  }
  return "";
}

// Compares pointers only and never reads through vp, so it can be asked about a vpara that may
// already have been released.
bool Within(const vpara* root, const vpara* vp) {
  for (const vpara* w = root; w; w = VparaNext(const_cast<vpara*>(w)))
    if (w == vp) return true;
  return false;
}

std::string CheckPosition(View* view, const ViewPosition& pos, const char* what) {
  if (!pos.vp) return "";
  // Membership comes first, because the length below is taken from the vpara itself.
  if (!Within(view->vparaRoot, pos.vp)) return std::string(what) + " names a vpara not in the view";
  const int32_t len = VparaTextLength(pos.vp);
  if (pos.offset < 0 || pos.offset > len)
    return std::string(what) + " offset " + std::to_string(pos.offset) + " outside 0.." + std::to_string(len);
  return "";
}

}  // namespace

std::string ViewCheck(View* view) {
  if (!view || !view->doc) return "";
  // A view still waiting for layout passes unchecked.
  if (view->needsFormat) return "";
  std::string r = CheckChain(view->vparaRoot, view->doc->root, nullptr);
  if (!r.empty()) return r;
  r = ViewBandsCheck(view);
  if (!r.empty()) return r;
  r = CheckPosition(view, view->caretPos, "caret");
  if (r.empty()) r = CheckPosition(view, view->selection.anchor, "selection anchor");
  // With kSelCaret set on the anchor, the selection's end is not examined.
  if (r.empty() && !(view->selection.anchor.flags & kSelCaret)) r = CheckPosition(view, view->selection.end, "selection end");
  return r;
}
