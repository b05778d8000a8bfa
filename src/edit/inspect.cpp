/*
 * Answers questions about a view's selection by reading the tagged text of its leaf vparas. Each
 * walk moves by UnitLen, so an item's inner bytes are never taken for text. EachPiece leads the
 * walk from the selection's start to its end and gives a visitor the range to scan; SelFindElement
 * stops at the first hit, while SelGetElements goes through to the end. Coverage and link
 * selection build on SelFindElement, and runs are offsets into one vpara's text, so they go stale
 * once that text changes.
 */
#include "edit/inspect.h"

#include <string>
#include <utility>
#include <vector>

#include "document/paras.h"
#include "edit/text_edit.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/view.h"
#include "view/vpara.h"

using namespace edit_text;

namespace {

// A missing vpara, paragraph or text gives an empty string, on which the scanning loops simply do
// nothing.
std::string TextOf(const vpara* vp) {
  const Para* p = vp ? vp->para : nullptr;
  return p && p->text ? std::string(p->text, p->length) : std::string();
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\xA0'; }

// The selection's ends in order; a caret gives the caret twice.
void Ends(View* view, ViewPosition* a, ViewPosition* b) {
  if (SelectionIsCaret(view->selection)) *a = *b = view->caretPos;
  else SelectionOrdered(view->selection, a, b);
}

// The offset just behind the element whose start item is at i.
size_t ElementEnd(const std::string& t, size_t i) {
  // An item's code is its fourth byte, so i must be the offset of an item. The cast keeps codes
  // from 0x80 up from turning negative.
  const int code = static_cast<unsigned char>(t[i + 3]);
  const size_t first = i + static_cast<size_t>(UnitLen(t, i));
  // Other elements are their start item alone; these three run on to their matching end item.
  if (code != TAG_A && code != TAG_APPLET && code != TAG_OBJECT) return first;
  int depth = 1;
  for (size_t k = first; k < t.size(); k += static_cast<size_t>(UnitLen(t, k))) {
    // Nested elements of the same code are counted: for OBJECT, OBJECT, end, end the depth goes 1,
    // 2, 1, 0 and the run closes behind the second end.
    if (IsStartOf(t, k, code)) ++depth;
    else if (IsEndOf(t, k, code) && --depth == 0) return k + static_cast<size_t>(UnitLen(t, k));
  }
  // Without a matching end item the run reaches to the end of the text.
  return t.size();
}

// Start offsets of the inline elements open at `offset`, outermost first.
std::vector<size_t> OpenStarts(const std::string& t, size_t offset) {
  std::vector<size_t> open;
  for (size_t i = 0; i < offset && i < t.size(); i += static_cast<size_t>(UnitLen(t, i))) {
    int ended = 0;
    if (IsEnd(t, i, &ended)) {
      // An end item closes the innermost open element of its code and all opened after it: with A
      // and then FONT open, an A end drops both. An end that matches nothing is ignored.
      for (size_t k = open.size(); k-- > 0;)
        if (static_cast<unsigned char>(t[open[k] + 3]) == ended) {
          open.erase(open.begin() + static_cast<long>(k), open.end());
          break;
        }
    } else if (IsItem(t, i)) {
      const int code = static_cast<unsigned char>(t[i + 3]);
      if (!html_is_block(code) && html_tag_has_end(code)) open.push_back(i);
    }
  }
  return open;
}

// Where the scan of the first vpara starts: back over the invisible start
// items that end at the offset and, for links, to the outermost open A.
size_t ScanStart(const std::string& t, size_t offset, bool link) {
  std::vector<size_t> open = OpenStarts(t, offset);
  size_t at = offset;
  for (size_t k = open.size(); k-- > 0;) {
    const size_t s = open[k];
    // Only starts that touch each other and the offset are stepped over. With a start item from 0
    // to 10 an offset of 10 moves back to 0, but one character between them stops it.
    if (s + static_cast<size_t>(UnitLen(t, s)) != at || ParaItemVisible(t.c_str() + s)) break;
    at = s;
    open.pop_back();
  }
  // Starts already stepped over lie at or behind `at`, so the scan meets them anyway; only those
  // left in `open` need a look.
  if (link)
    for (size_t s : open)
      if (IsStartOf(t, s, TAG_A)) return s;
  return at;
}

// Only presence counts, so `value` is scratch space. The item is copied out to keep the lookup
// from seeing the text behind it.
bool HasAttr(const std::string& t, size_t i, const char* name) {
  const std::string item = t.substr(i, static_cast<size_t>(UnitLen(t, i)));
  char value[8];
  return html_item_attr(item.c_str(), value, sizeof value, name) != 0;
}

// Visits each leaf vpara with text from the selection start to its end,
// with the range to scan in it; stops when the visitor says so.
template <typename Visit>
void EachPiece(View* view, bool link, Visit visit) {
  ViewPosition a, b;
  Ends(view, &a, &b);
  vpara* vp = a.vp ? a.vp : VparaFirstLeaf(view->vparaRoot);
  for (bool first = true; vp; vp = VparaNextLeaf(vp), first = false) {
    const std::string t = TextOf(vp);
    // Empty vparas are passed over, except the last one.
    if (!t.empty() || vp == b.vp) {
      // For a caret at 15 in a link that starts at 4 this gives 4 to 15, so the link's start item
      // is seen.
      const size_t from = first && vp == a.vp ? ScanStart(t, static_cast<size_t>(a.offset), link) : 0;
      const size_t to = vp == b.vp ? std::max(static_cast<size_t>(b.offset), from) : t.size();
      if (visit(vp, t, from, to)) return;
    }
    if (vp == b.vp || !b.vp) return;
  }
}

}  // namespace

vpara* SelFindElement(View* view, int code, SelRun* run) {
  *run = SelRun();
  if (!view || (SelectionIsCaret(view->selection) && code != TAG_A)) return nullptr;
  EachPiece(view, code == TAG_A, [&](vpara* vp, const std::string& t, size_t from, size_t to) {
    // The start item must begin before `to`; the element's end may lie beyond it.
    for (size_t i = from; i < to && i < t.size(); i += static_cast<size_t>(UnitLen(t, i))) {
      if (IsStartOf(t, i, code)) {
        *run = {vp, static_cast<int32_t>(i), static_cast<int32_t>(ElementEnd(t, i))};
        return true;
      }
    }
    return false;
  });
  return run->vp;
}

void SelGetElements(View* view, SelElements* out) {
  *out = SelElements();
  if (!view || SelectionIsCaret(view->selection)) return;
  bool firstPiece = true;
  // No link widening here: starting from an enclosing A would also count images that stand in the
  // link ahead of the selection.
  EachPiece(view, false, [&](vpara* vp, const std::string& t, size_t from, size_t to) {
    auto fill = [&](SelRun* slot, size_t i) {
      // The first hit keeps the slot; later ones are ignored.
      if (!slot->vp) *slot = {vp, static_cast<int32_t>(i), static_cast<int32_t>(ElementEnd(t, i))};
    };
    auto link = [&](size_t i) {
      // An A with both HREF and NAME counts as a link only.
      if (HasAttr(t, i, "HREF")) fill(&out->link, i);
      else if (HasAttr(t, i, "NAME") || HasAttr(t, i, "ID")) fill(&out->anchor, i);
    };
    if (firstPiece) {
      // Links and anchors around the start count too.
      for (size_t s : OpenStarts(t, from))
        if (IsStartOf(t, s, TAG_A)) link(s);
      firstPiece = false;
    }
    for (size_t i = from; i < to && i < t.size(); i += static_cast<size_t>(UnitLen(t, i))) {
      if (!IsItem(t, i) || IsEnd(t, i)) continue;
      const int code = static_cast<unsigned char>(t[i + 3]);
      if (code == TAG_IMG) fill(&out->image, i);
      else if (code == TAG_APPLET || code == TAG_OBJECT) fill(&out->applet, i);
      else if (code == TAG_A) link(i);
    }
    return false;
  });
}

namespace {

// Skips items that are neither end items nor visible, from i on.
size_t SkipInvisibleStarts(const std::string& t, size_t i, size_t limit) {
  while (i < limit && IsItem(t, i) && !IsEnd(t, i) && !ParaItemVisible(t.c_str() + i))
    i += static_cast<size_t>(UnitLen(t, i));
  return i;
}
size_t SkipEnds(const std::string& t, size_t i) {
  while (i < t.size() && IsEnd(t, i)) i += static_cast<size_t>(UnitLen(t, i));
  return i;
}

}  // namespace

int SelLinkCoverage(View* view) {
  SelRun run;
  if (!view || !view->vparaRoot || !SelFindElement(view, TAG_A, &run)) return 0;
  ViewPosition a, b;
  Ends(view, &a, &b);
  // A selection that leaves the link's vpara cannot be exactly that link.
  if (run.vp != a.vp || run.vp != b.vp) return 1;
  const std::string t = TextOf(run.vp);
  // Both ends are compared after skipping items that show nothing. With a start item from 0 to 12,
  // text to 16 and an end item to 21, selecting 12 to 16 matches the run 0 to 21: both starts
  // become 12, both ends 21.
  if (SkipInvisibleStarts(t, static_cast<size_t>(a.offset), t.size()) !=
      SkipInvisibleStarts(t, static_cast<size_t>(run.start), t.size()))
    return 1;
  return SkipEnds(t, static_cast<size_t>(b.offset)) == SkipEnds(t, static_cast<size_t>(run.end)) ? 2 : 1;
}

void SelSelectRun(View* view, const SelRun& run) {
  if (!view || !run.vp || !run.vp->para) return;
  ViewSelectRange(view, run.vp->para->id, run.start, run.vp->para->id, run.end);
}

int SelSelectLink(View* view) {
  SelRun run;
  if (!view || !SelFindElement(view, TAG_A, &run)) return 0;
  // The coverage test leaves the selection alone, so `run` still holds afterwards.
  if (SelLinkCoverage(view) == 2) return 2;
  SelSelectRun(view, run);
  return 1;
}

// Offset 0 and a position without text count as the start. A visible item stops the test just as a
// letter does.
bool PosAtParaStart(const ViewPosition& pos) {
  const std::string t = TextOf(pos.vp);
  for (size_t i = 0; i < static_cast<size_t>(pos.offset) && i < t.size(); i += static_cast<size_t>(UnitLen(t, i)))
    if (IsItem(t, i) ? ParaItemVisible(t.c_str() + i) : !IsBlank(t[i])) return false;
  return true;
}

bool PosAtParaEnd(const ViewPosition& pos) {
  const std::string t = TextOf(pos.vp);
  // Walking from the front puts i on a unit boundary, even if the offset falls inside an item.
  size_t i = 0;
  while (i < static_cast<size_t>(pos.offset) && i < t.size()) i += static_cast<size_t>(UnitLen(t, i));
  for (; i < t.size(); i += static_cast<size_t>(UnitLen(t, i)))
    if (IsItem(t, i) ? ParaItemVisible(t.c_str() + i) : !IsBlank(t[i])) return false;
  return true;
}

bool ViewHasContent(View* view) {
  const vpara* root = view ? view->vparaRoot : nullptr;
  if (!root) return false;
  // A lone root vpara with no children, no sibling and no text counts as empty.
  return root->firstChild || root->next || (root->para && root->para->length > 0);
}
