// Splitting paragraphs where a paragraph command's selection begins or ends
// inside one, so that only the selected part changes its kind; and the run
// of tags that opens a new empty block after the caret's paragraph.
#include <algorithm>
#include <string>
#include <vector>

#include "document/page.h"
#include "document/para_edit.h"
#include "document/paras.h"
#include "edit/format.h"
#include "edit/para_step.h"
#include "edit/text_edit.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "view/edit.h"
#include "view/selection_view.h"
#include "view/view.h"
#include "view/position.h"
#include "view/vpara.h"

using namespace edit_text;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\xA0'; }

// Nothing but blanks and invisible items in [from, to).
bool OnlyBlanks(const Para* p, int32_t from, int32_t to) {
  const std::string t(p->text, p->length);
  for (size_t i = 0; i < t.size();) {
    const size_t len = static_cast<size_t>(UnitLen(t, i));
    if (static_cast<int32_t>(i) >= from && static_cast<int32_t>(i) < to) {
      if (IsItem(t, i) ? ParaItemVisible(t.c_str() + i) : !IsBlank(t[i])) return false;
    }
    i += len;
  }
  return true;
}

// The split point at `offset`: past the end items that follow it, and back
// before start items that end there, so no empty pair is left behind.
int32_t SplitPoint(const Para* p, int32_t offset, bool forward) {
  const std::string t(p->text, p->length);
  size_t at = static_cast<size_t>(offset);
  if (forward) {
    int code = 0;
    while (at < t.size() && IsEnd(t, at, &code) && !html_is_block(code)) at += static_cast<size_t>(UnitLen(t, at));
    return static_cast<int32_t>(at);
  }
  for (bool moved = true; moved && at > 0;) {
    moved = false;
    size_t prev = 0;
    for (size_t i = 0; i < at;) {
      prev = i;
      i += static_cast<size_t>(UnitLen(t, i));
    }
    if (IsItem(t, prev) && !IsEnd(t, prev) && static_cast<unsigned char>(t[prev + 3]) >= TAG_A &&
        html_tag_has_end(static_cast<unsigned char>(t[prev + 3]))) {
      at = prev;
      moved = true;
    }
  }
  return static_cast<int32_t>(at);
}

// An offset moved to the boundary of the unit (character or tag item) it
// falls in: back to the unit's start, or on to its end.
int32_t UnitBoundary(const Para* p, int32_t offset, bool forward) {
  const std::string t(p->text, p->length);
  const size_t want = static_cast<size_t>(std::clamp<int32_t>(offset, 0, p->length));
  size_t i = 0;
  while (i < t.size()) {
    const size_t next = i + std::max<size_t>(1, static_cast<size_t>(UnitLen(t, i)));
    if (next > want) return static_cast<int32_t>(want == i || !forward ? i : std::min(next, t.size()));
    i = next;
  }
  return static_cast<int32_t>(std::min(want, t.size()));
}

// A heading goes whole: only plain paragraphs outside one split.
bool Splittable(const Para* p) {
  return p->code == TAG_P && !(p->parent && p->parent->code >= TAG_H1 && p->parent->code <= TAG_H7);
}

// Ends the paragraph at `offset` and starts a new one there (the insertion
// closes and reopens the inline elements open at that point); the caret
// ends at the start of the new paragraph's text.
void SplitAt(View* view, Para* p, int32_t offset) {
  const std::string run = EndItem(TAG_P) + StartItem(TAG_P, edit_para::CarriedAttrs(p).c_str());
  ViewSelectRange(view, p->id, offset, p->id, offset);
  ViewInsertText(view, run.data(), static_cast<int>(run.size()), false, false);
}

}  // namespace

namespace edit_para {

std::string CarriedAttrs(const Para* p) {
  std::string carried;
  if (!p || p->code != TAG_P || !p->Attrs()) return carried;
  char value[40];
  if (html_attr(p->Attrs(), p->code, value, sizeof value, "NOWRAP")) carried += " NOWRAP";
  if (html_attr(p->Attrs(), p->code, value, sizeof value, "ALIGN") && *value) carried += std::string(" ALIGN=") + value;
  if (html_attr(p->Attrs(), p->code, value, sizeof value, "CLASS") && *value) carried += std::string(" CLASS=") + value;
  return carried;
}

bool SplitSelection(View* view) {
  bool caret = false;
  std::vector<Piece> pieces = SelectionPieces(view, &caret);
  if (caret || pieces.empty()) return false;
  Para* first = pieces.front().vp->para;
  Para* last = pieces.back().vp->para;
  // A selection end inside a tag item counts from the item's edge.
  int32_t start = UnitBoundary(first, pieces.front().start, false);
  const int32_t end = UnitBoundary(last, pieces.back().end, true);
  bool split = false;
  // The end first, so the start's offset still holds (in one paragraph, as
  // far as the text before the split is left as it was).
  if (Splittable(last) && !OnlyBlanks(last, end, last->length)) {
    SplitAt(view, last, SplitPoint(last, end, true));
    split = true;
    if (first == last) start = std::min<int32_t>(start, first->length);
  }
  if (Splittable(first) && start > 0 && !OnlyBlanks(first, 0, start)) {
    start = SplitPoint(first, start, false);
    const bool one = first == last;
    SplitAt(view, first, start);
    first = view->caretPos.vp ? view->caretPos.vp->para : first;
    if (one) last = first;
    split = true;
  }
  if (split) {
    DocFormatPendingViews(view->doc);
    ViewSelectRange(view, first->id, 0, last->id, last->length);
  }
  return split;
}

bool RangeIsPartOfOnePara(View* view, int32_t* start, int32_t* end) {
  bool caret = false;
  std::vector<Piece> pieces = SelectionPieces(view, &caret);
  if (caret || pieces.size() != 1) return false;
  const Para* p = pieces.front().vp->para;
  *start = pieces.front().start;
  *end = pieces.front().end;
  return !OnlyBlanks(p, 0, *start) || !OnlyBlanks(p, *end, p->length);
}

bool CaretAtEndOfText(View* view) {
  if (!SelectionIsCaret(view->selection) || !view->caretPos.vp) return false;
  const Para* p = view->caretPos.vp->para;
  if (!p || !p->text || OnlyBlanks(p, 0, p->length)) return false;
  return OnlyBlanks(p, view->caretPos.offset, p->length);
}

void InsertAfterLeaf(View* view, const Para* leaf, const std::string& run) {
  const int32_t id = leaf->id;
  ViewSelectRange(view, id, leaf->length, id, leaf->length);
  ViewInsertText(view, run.data(), static_cast<int>(run.size()), false, false);
  DocFormatPendingViews(view->doc);
  // The caret goes into the new paragraph.
  vpara* vp = ViewFindVpara(view, nullptr, id);
  vpara* next = vp ? VparaNextLeaf(vp) : nullptr;
  if (next && next->para) ViewSelectRange(view, next->para->id, 0, next->para->id, 0);
}

void OpenBlockAfter(View* view, const std::string& open, const std::string& close) {
  Para* p = view->caretPos.vp->para;
  std::string run = EndItem(p->code);
  if (p->parent && p->parent->code >= TAG_H1 && p->parent->code <= TAG_H7) run += EndItem(p->parent->code);
  InsertAfterLeaf(view, p, run + open + StartItem(TAG_P) + EndItem(TAG_P) + close);
}

}  // namespace edit_para
