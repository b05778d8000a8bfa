/*
 * Paragraph text is treated here as a byte string in which plain characters mix with tag items: a
 * marker byte, two length bytes, a code and then the attributes. The first helpers recognise,
 * measure and build such items, and the scans step over them whole so that attribute bytes are not
 * taken for text. A selection is either cut into one piece per paragraph or saved as paragraph ids
 * with counts of visible items. Saving comes before an edit and restoring after it, because those
 * counts still fit when only tags were added or removed.
 */
#include "edit/text_edit.h"

#include <algorithm>
#include <cstring>

#include "base/mem.h"
#include "base/namevalue.h"
#include "document/deferred_ids.h"
#include "document/page.h"
#include "document/para_edit.h"
#include "document/undo.h"
#include "document/paras.h"
#include "edit/format.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/view.h"
#include "view/vpara.h"

namespace edit_text {

bool IsItem(const std::string& t, size_t i) {
  return i < t.size() && static_cast<unsigned char>(t[i]) == kTagByte && i + 4 <= t.size();
}

// At least 1 even for a malformed item or an index past the end, so a loop adding this length
// keeps advancing.
int UnitLen(const std::string& t, size_t i) {
  if (!IsItem(t, i)) return 1;
  const int n = html_item_len(t.c_str() + i);
  return n > 0 ? n : 1;
}

// An end item takes five bytes, the closed tag's code being the last. code may be null and is
// written only on success.
bool IsEnd(const std::string& t, size_t i, int* code) {
  if (!IsItem(t, i) || static_cast<unsigned char>(t[i + 3]) != TAG_END || i + 5 > t.size()) return false;
  if (code) *code = static_cast<unsigned char>(t[i + 4]);
  return true;
}

bool IsStartOf(const std::string& t, size_t i, int code) {
  return IsItem(t, i) && static_cast<unsigned char>(t[i + 3]) == code;
}

bool IsEndOf(const std::string& t, size_t i, int code) {
  int c = 0;
  return IsEnd(t, i, &c) && c == code;
}

// The length goes high byte first and leaves out the four header bytes: 300 bytes of attributes
// give 1 and 44.
std::string StartItem(int code, const char* attrs) {
  std::string a = attrs ? attrs : "";
  std::string out;
  out += static_cast<char>(kTagByte);
  out += static_cast<char>((a.size() >> 8) & 0xFF);
  out += static_cast<char>(a.size() & 0xFF);
  out += static_cast<char>(code);
  out += a;
  return out;
}

std::string EndItem(int code) {
  char buf[8];
  html_make_end_tag(buf, code);
  return std::string(buf, 5);
}

// The old value is removed first, so the name does not appear twice. A null value only removes it,
// while an empty string is still added.
std::string AttrsWith(int code, const char* attrs, const char* name, const char* value) {
  NameValueList* list = html_attr_list_parse(code, attrs ? attrs : "");
  nvlist_remove(list, name);
  if (value) list = nvlist_add(list, name, value, 0, 1);
  char* text = html_attr_list_text(list);
  std::string out = text ? text : "";
  myfree(text);
  nvlist_free(list);
  return out;
}

// Returns the inline tags open at offset, outermost first, each with its full start item. Block
// tags are ignored, and so is an end without a matching start.
std::vector<Open> NestingAt(const std::string& t, size_t offset) {
  std::vector<Open> n;
  size_t i = 0;
  while (i < offset && i < t.size()) {
    const int len = UnitLen(t, i);
    int ended = 0;
    if (IsEnd(t, i, &ended)) {
      if (!html_is_block(ended))
        for (size_t k = n.size(); k-- > 0;)
          if (n[k].code == ended) {
            n.erase(n.begin() + static_cast<long>(k), n.end());
            break;
          }
    } else if (IsItem(t, i)) {
      const int code = static_cast<unsigned char>(t[i + 3]);
      if (!html_is_block(code) && html_tag_has_end(code))
        n.push_back({code, t.substr(i, static_cast<size_t>(len))});
    }
    i += static_cast<size_t>(len);
  }
  return n;
}

int Innermost(const std::vector<Open>& n, int code) {
  for (size_t k = n.size(); k-- > 0;)
    if (n[k].code == code) return static_cast<int>(k);
  return -1;
}

// A caret gives one empty piece, or none when its paragraph has no text.
std::vector<Piece> SelectionPieces(View* view, bool* caret) {
  std::vector<Piece> out;
  *caret = SelectionIsCaret(view->selection);
  if (*caret) {
    if (view->caretPos.vp && view->caretPos.vp->para && view->caretPos.vp->para->text)
      out.push_back({view->caretPos.vp, view->caretPos.offset, view->caretPos.offset});
    return out;
  }
  ViewPosition a = view->selection.anchor, b = view->selection.end;
  if (PositionBefore(b, a)) std::swap(a, b);
  if (!a.vp || !b.vp) return out;
  for (vpara* vp = a.vp; vp; vp = VparaNextLeaf(vp)) {
    if (vp->para && vp->para->text && !vp->firstChild) {
      const int32_t s = vp == a.vp ? a.offset : 0;
      const int32_t e = vp == b.vp ? b.offset : vp->para->length;
      // Empty pieces are dropped except in the first paragraph. A range from the end of a 5-byte
      // paragraph to offset 0 of the next gives the single piece 5 to 5.
      if (s < e || vp == a.vp) out.push_back({vp, s, e});
    }
    if (vp == b.vp) break;
  }
  return out;
}

SavedSel SaveSelection(View* view) {
  // The ids must be right: a long insertion may have left them waiting.
  if (view) DocRenumberDeferred(view->doc);
  SavedSel s;
  s.caret = SelectionIsCaret(view->selection);
  ViewPosition a = s.caret ? view->caretPos : view->selection.anchor;
  ViewPosition b = s.caret ? view->caretPos : view->selection.end;
  // Start and end are stored in document order, so a selection made backwards comes back forwards.
  if (PositionBefore(b, a)) std::swap(a, b);
  s.startId = PositionParaId(a);
  s.startOffset = a.offset;
  s.endId = PositionParaId(b);
  s.endOffset = b.offset;
  s.startCount = a.vp ? ParaVisibleCount(a.vp->para, a.offset) : 0;
  s.endCount = b.vp ? ParaVisibleCount(b.vp->para, b.offset) : 0;
  return s;
}

// Leaves the view's selection alone if nothing was saved or either paragraph can no longer be
// found.
void RestoreSelection(View* view, const SavedSel& s) {
  if (s.startId < 0) return;
  DocInfo* doc = view->doc;
  (void)doc;
  vpara* a = ViewFindVpara(view, nullptr, s.startId);
  vpara* b = ViewFindVpara(view, nullptr, s.endId);
  if (!a || !b) return;
  // With two visible characters, a 4-byte invisible item and a third character, count 2 gives 6 as
  // a start but 2 as an end. An empty selection therefore reuses the start for both ends, or its
  // end would fall before it.
  const int32_t so = ParaVisibleOffset(a->para, s.startCount);
  // The end stays just after the last selected character, before the
  // items that follow it.
  const int32_t eo = s.endCount > s.startCount || a != b ? ParaVisibleEnd(b->para, s.endCount) : so;
  ViewSelectRange(view, s.startId, so, s.endId, eo);
}

}  // namespace edit_text

int32_t ParaVisibleCount(const Para* para, int32_t offset) {
  if (!para || !para->text) return 0;
  int32_t count = 0, i = 0;
  while (i < offset && i < para->length) {
    const char* p = para->text + i;
    if (ParaItemVisible(p)) ++count;
    const int len = static_cast<unsigned char>(*p) == kTagByte ? html_item_len(p) : 1;
    i += len > 0 ? len : 1;
  }
  return count;
}

// Invisible items after the counted ones are skipped too, so the result lies right before the next
// visible item, or at the text's end if there is none.
int32_t ParaVisibleOffset(const Para* para, int32_t count) {
  if (!para || !para->text) return 0;
  int32_t i = 0;
  while (i < para->length) {
    const char* p = para->text + i;
    const bool visible = ParaItemVisible(p);
    if (visible && count == 0) break;
    if (visible) --count;
    const int len = static_cast<unsigned char>(*p) == kTagByte ? html_item_len(p) : 1;
    i += len > 0 ? len : 1;
  }
  return i;
}

int32_t ParaVisibleEnd(const Para* para, int32_t count) {
  if (!para || !para->text || count <= 0) return ParaVisibleOffset(para, 0);
  int32_t i = 0;
  while (i < para->length) {
    const char* p = para->text + i;
    const int len = static_cast<unsigned char>(*p) == kTagByte ? html_item_len(p) : 1;
    i += len > 0 ? len : 1;
    // p still points at the item just passed, so the stop comes directly after the last counted
    // one.
    if (ParaItemVisible(p) && --count == 0) break;
  }
  return i;
}

// Does nothing when the text is unchanged or longer than kParaTextMax. The undo record gets its
// own copy of the old text, and its range runs to the new length.
void ParaSetTextRecorded(DocInfo* doc, Para* para, const std::string& text, bool redo) {
  if (!doc || !para) return;
  const std::string old(para->text ? para->text : "", para->text ? para->length : 0);
  if (old == text || text.size() > static_cast<size_t>(kParaTextMax)) return;
  char* saved = new char[old.size() + 1];
  std::memcpy(saved, old.c_str(), old.size() + 1);
  UndoRecordTagEdit(doc, redo, para->id, 0, para->id, static_cast<int32_t>(text.size()), saved);
  // Up to ten spare bytes, within the limit; capacity leaves out the terminator, so 20 bytes of
  // text give capacity 30 and an allocation of 31.
  const size_t cap = std::min(text.size() + 10, static_cast<size_t>(kParaTextMax));
  char* t = static_cast<char*>(myalloc(cap + 1));
  std::memcpy(t, text.c_str(), text.size() + 1);
  myfree(para->text);
  para->text = t;
  para->length = static_cast<uint16_t>(text.size());
  para->capacity = static_cast<uint16_t>(cap);
}
