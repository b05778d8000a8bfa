// In-paragraph replacements with every view's positions kept in step.
#include "edit/para_range.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/internal_error.h"
#include "base/mem.h"
#include "document/page.h"
#include "document/para_edit.h"
#include "document/paras.h"
#include "document/undo.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "view/edit.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

// False at or past the paragraph's length, so the loops below that step over tags stop at the end
// of the text without a check of their own.
bool IsItemAt(const Para* p, int32_t i) { return i < p->length && static_cast<unsigned char>(p->text[i]) == kTagByte; }
// At least 1 whatever length the item reports, so a walk that adds this value moves on at each
// step.
int32_t UnitAt(const Para* p, int32_t i) { return IsItemAt(p, i) ? std::max(1, html_item_len(p->text + i)) : 1; }
bool IsEndItem(const Para* p, int32_t i) { return IsItemAt(p, i) && html_item_code(p->text + i) == TAG_END; }

// Where every unit of the paragraph before `to` starts.
std::vector<int32_t> UnitsBefore(const Para* p, int32_t to) {
  // The walk starts at 0 because a byte inside a tag can't be told from text by looking backwards.
  // If `to` falls inside a tag, that tag's start is still listed.
  std::vector<int32_t> u;
  for (int32_t i = 0; i < to && i < p->length; i += UnitAt(p, i)) u.push_back(i);
  return u;
}

// With offset 10, length 4 and n 1, a position at 14 goes to 11, one at 12 to 10, and one at 10
// stays. The `length != 0` test is what holds a position at 10 still when text is inserted there.
void MoveStart(ViewPosition* pos, const Para* para, int32_t offset, int32_t length, int32_t n) {
  if (!pos->vp || pos->vp->para != para) return;
  const int32_t end = offset + length;
  if (pos->offset > end || (pos->offset == end && length != 0)) pos->offset += n - length;
  else if (pos->offset > offset) pos->offset = offset;
  pos->flags &= ~kPosCoords;
}

// Differs from MoveStart at a pure insertion: with offset 10, length 0 and n 3, a position at 10
// goes to 13, so the new text falls inside the selection.
void MoveEnd(ViewPosition* pos, const Para* para, int32_t offset, int32_t length, int32_t n) {
  if (!pos->vp || pos->vp->para != para) return;
  if (pos->offset >= offset + length) pos->offset += n - length;
  else if (pos->offset > offset) pos->offset = offset;
  pos->flags &= ~kPosCoords;
}

}  // namespace

int32_t ParaReplaceRange(DocInfo* doc, Para* para, int32_t offset, int32_t length, const char* text, int32_t n) {
  if (!doc || !para || !para->text) return -1;
  offset = std::clamp<int32_t>(offset, 0, para->length);
  length = std::clamp<int32_t>(length, 0, para->length - offset);
  n = text ? std::max(n, 0) : 0;
  // Summed in 64 bits and tested before the undo record is made, so a refused edit leaves both
  // text and undo list as they were.
  const int64_t newLength = static_cast<int64_t>(para->length) - length + n;
  if (newLength > kParaTextMax) return -1;
  char* saved = new char[static_cast<size_t>(length) + 1];
  std::memcpy(saved, para->text + offset, static_cast<size_t>(length));
  saved[length] = 0;
  UndoRecordTagEdit(doc, false, para->id, offset, para->id, offset + n, saved);
  // The result is put together in a separate string because `text` may point into the paragraph's
  // own buffer, which is freed or overwritten below.
  std::string s(para->text, static_cast<size_t>(offset));
  s.append(text ? text : "", static_cast<size_t>(n));
  s.append(para->text + offset + length, static_cast<size_t>(para->length - offset - length));
  if (static_cast<int64_t>(s.size()) + 1 > para->capacity) {
    // Ten spare bytes save a reallocation on each small insertion: 100 bytes of text give a
    // capacity of 110 and a block of 111, the extra one for the closing zero.
    const size_t cap = std::min(s.size() + 10, static_cast<size_t>(kParaTextMax));
    char* t = static_cast<char*>(myalloc(cap + 1));
    myfree(para->text);
    para->text = t;
    para->capacity = static_cast<uint16_t>(cap);
  }
  std::memcpy(para->text, s.c_str(), s.size() + 1);
  para->length = static_cast<uint16_t>(s.size());
  ViewsShiftObjectOffsets(doc, para->id, offset, offset + n, saved);
  for (View* v = doc->views; v; v = v->nextView) {
    v->linksStale = true;  // link areas and anchors inside the range are gone, those after moved
    ViewSelection& sel = v->selection;
    // A caret's positions all follow the same rule; mixing the two would open it into a range when
    // text is inserted at it.
    if (SelectionIsCaret(sel)) {
      MoveEnd(&sel.anchor, para, offset, length, n);
      MoveEnd(&sel.end, para, offset, length, n);
      MoveEnd(&v->caretPos, para, offset, length, n);
      continue;
    }
    // The selection may run backwards, so the order is settled before either offset changes.
    const bool anchorFirst = !PositionBefore(sel.end, sel.anchor);
    MoveStart(anchorFirst ? &sel.anchor : &sel.end, para, offset, length, n);
    MoveEnd(anchorFirst ? &sel.end : &sel.anchor, para, offset, length, n);
    MoveStart(&v->caretPos, para, offset, length, n);
  }
  return offset + n;
}

int32_t RemoveTag(View* view, vpara* vp, int32_t offset) {
  if (!view || !view->doc || !vp || !vp->para || !vp->para->text) return offset;
  Para* p = vp->para;
  if (!IsItemAt(p, offset)) return offset;
  const int32_t len = html_item_len(p->text + offset);
  if (offset + len > p->length) {
    ReportInternalError("Line too short in RemoveTag");
    return offset;
  }
  ParaReplaceRange(view->doc, p, offset, len, "", 0);
  return offset;
}

int32_t ViewInsertTagAt(View* view, vpara* vp, int32_t offset, const char* text, int32_t n) {
  if (!view || !view->doc || !vp || !vp->para) return offset;
  const int32_t at = ParaReplaceRange(view->doc, vp->para, offset, 0, text, n);
  // A refused insertion gives back the offset unchanged, just as inserting nothing does.
  return at < 0 ? offset : at;
}

int32_t SnapStartOffset(const Para* p, int32_t start, int32_t limit) {
  if (!p || !p->text) return start;
  // With a character at 0 and a six-byte start tag at 1, a start of 7 snaps to 1, and so does a
  // start of 4 inside the tag.
  const std::vector<int32_t> u = UnitsBefore(p, start);
  size_t k = u.size();
  while (k > 0 && IsItemAt(p, u[k - 1]) && !IsEndItem(p, u[k - 1])) --k;
  int32_t at = k == u.size() ? start : u[k];
  while (at < limit && IsEndItem(p, at)) at += UnitAt(p, at);
  return at;
}

int32_t SnapEndOffset(const Para* p, int32_t end, int32_t from) {
  if (!p || !p->text) return end;
  const std::vector<int32_t> u = UnitsBefore(p, end);
  size_t k = u.size();
  // A visible item stops the walk back, since it is selected content and not just the opening of
  // an element.
  while (k > 0 && u[k - 1] >= from && IsItemAt(p, u[k - 1]) && !IsEndItem(p, u[k - 1]) &&
         !ParaItemVisible(p->text + u[k - 1]))
    --k;
  int32_t at = k == u.size() ? end : u[k];
  while (IsEndItem(p, at)) at += UnitAt(p, at);
  return at;
}

void SelSnapStart(View* view) {
  if (!view || SelectionIsCaret(view->selection)) return;
  ViewSelection& s = view->selection;
  const bool anchorFirst = !PositionBefore(s.end, s.anchor);
  ViewPosition& a = anchorFirst ? s.anchor : s.end;
  const ViewPosition& b = anchorFirst ? s.end : s.anchor;
  if (!a.vp || !a.vp->para) return;
  // When the selection ends in another vpara, the whole rest of this paragraph is open to the
  // snap.
  const int32_t limit = b.vp == a.vp ? b.offset : a.vp->para->length;
  a.offset = SnapStartOffset(a.vp->para, a.offset, limit);
  a.flags &= ~kPosCoords;
}

void SelSnapEnd(View* view) {
  if (!view || SelectionIsCaret(view->selection)) return;
  ViewSelection& s = view->selection;
  const bool anchorFirst = !PositionBefore(s.end, s.anchor);
  const ViewPosition& a = anchorFirst ? s.anchor : s.end;
  ViewPosition& b = anchorFirst ? s.end : s.anchor;
  if (!b.vp || !b.vp->para) return;
  // Uses the start as it stands now, so after SelSnapStart the end can't step back over tags the
  // start has just taken in.
  b.offset = SnapEndOffset(b.vp->para, b.offset, a.vp == b.vp ? a.offset : 0);
  b.flags &= ~kPosCoords;
}
