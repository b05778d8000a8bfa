// Type styles over the selection: an element wrapped around the selected
// text of every paragraph it covers, or taken away from it when the
// selection starts inside that element; tags never cross, the same element
// is never nested in itself, and empty pairs left behind are squeezed out.
#include <cstdlib>
#include <string>
#include <vector>

#include "document/page.h"
#include "document/para_edit.h"
#include "document/paras.h"
#include "document/undo.h"
#include "edit/format.h"
#include "edit/para_range.h"
#include "edit/text_edit.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_win.h"
#include "view/edit.h"
#include "view/edit_internal.h"
#include "view/layout.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/view.h"
#include "view/vpara.h"

using namespace edit_text;

namespace {

std::string Text(const Para* p) { return std::string(p->text ? p->text : "", p->text ? p->length : 0); }

void CloseLevels(std::string* out, const std::vector<Open>& n, size_t from) {
  for (size_t k = n.size(); k-- > from;) *out += EndItem(n[k].code);
}
void OpenLevels(std::string* out, const std::vector<Open>& n, size_t from) {
  for (size_t k = from; k < n.size(); ++k) *out += n[k].item;
}

std::string WrapRange(const std::string& t, size_t s, size_t e, const std::string& item, int code) {
  std::string out = t.substr(0, s) + item;
  std::vector<Open> inner;  // opened inside the range and still open
  size_t i = s;
  while (i < e) {
    const size_t len = static_cast<size_t>(UnitLen(t, i));
    int ended = 0;
    if (code != TAG_FONT && (IsStartOf(t, i, code) || IsEndOf(t, i, code))) {
      // The same element inside the range merges into the new one.
    } else if (IsEnd(t, i, &ended) && !html_is_block(ended)) {
      if (!inner.empty() && inner.back().code == ended) {
        inner.pop_back();
        out.append(t, i, len);
      } else {
        // An element opened before the range ends inside it.
        out += EndItem(code);
        out.append(t, i, len);
        out += item;
      }
    } else {
      if (IsItem(t, i)) {
        const int c = static_cast<unsigned char>(t[i + 3]);
        if (!html_is_block(c) && html_tag_has_end(c)) inner.push_back({c, t.substr(i, len)});
      }
      out.append(t, i, len);
    }
    i += len;
  }
  const bool continues = code != TAG_FONT && Innermost(NestingAt(t, e), code) >= 0;
  if (!continues) {
    CloseLevels(&out, inner, 0);
    out += EndItem(code);
    OpenLevels(&out, inner, 0);
  }
  out.append(t, e, std::string::npos);
  return out;
}

std::string UnwrapRange(const std::string& t, size_t s, size_t e, int code) {
  std::string out = t.substr(0, s);
  const std::vector<Open> ns = NestingAt(t, s);
  const int k = Innermost(ns, code);
  if (k >= 0) {
    CloseLevels(&out, ns, static_cast<size_t>(k) + 1);
    out += EndItem(code);
    std::vector<Open> above(ns.begin() + k + 1, ns.end());
    OpenLevels(&out, above, 0);
  }
  for (size_t i = s; i < e;) {
    const size_t len = static_cast<size_t>(UnitLen(t, i));
    if (!IsStartOf(t, i, code) && !IsEndOf(t, i, code)) out.append(t, i, len);
    i += len;
  }
  std::vector<Open> ne = NestingAt(t, e);
  const int kk = Innermost(ne, code);
  if (kk >= 0) {
    // The element goes on after the range: open it again there.
    std::vector<Open> above;
    for (size_t j = static_cast<size_t>(kk) + 1; j < ne.size(); ++j)
      if (ne[j].code != code) above.push_back(ne[j]);
    CloseLevels(&out, above, 0);
    out += ne[static_cast<size_t>(kk)].item;
    OpenLevels(&out, above, 0);
  }
  out.append(t, e, std::string::npos);
  return out;
}

// Moves s forward over items that show nothing (up to e).
size_t SkipInvisible(const std::string& t, size_t s, size_t e, int code) {
  while (s < e && IsItem(t, s) && !ParaItemVisible(t.c_str() + s)) {
    if (code == TAG_A && static_cast<unsigned char>(t[s + 3]) == TAG_COMMENT) break;
    s += static_cast<size_t>(UnitLen(t, s));
  }
  return s;
}

// Finds the vparas of paragraphs in order, each search going on from the
// last one found while no layout was built whole in between (which frees
// the vparas).
class VparaAfter {
 public:
  explicit VparaAfter(View* view) : view_(view) {}
  vpara* Find(int32_t id) {
    vpara* hint = layouts_ == ViewFullLayoutCount() ? last_ : nullptr;
    last_ = ViewFindVpara(view_, hint, id);
    layouts_ = ViewFullLayoutCount();
    return last_;
  }

 private:
  View* view_;
  vpara* last_ = nullptr;
  int64_t layouts_ = -1;
};

ViewSelection RangeOf(const Piece& p, int32_t end) {
  ViewSelection r;
  r.anchor.vp = r.end.vp = p.vp;
  r.anchor.offset = p.start;
  r.end.offset = end;
  r.anchor.flags = r.end.flags = kPosText;
  return r;
}

// Replaces one paragraph's text with the refresh of every view around it.
void EditPiece(DocInfo* doc, const Piece& p, const std::string& text, bool redo, bool squeeze) {
  ViewSelection range = RangeOf(p, p.vp->para->length);
  // One paragraph's text changes: the refresh may re-wrap just that one.
  editInfo = EditInfo();
  editInfo.startId = p.vp->para->id;
  editInfo.oldEndOffset = p.vp->para->length;
  ViewsNoteEdit(doc, &range);
  ParaSetTextRecorded(doc, p.vp->para, text, redo);
  if (squeeze) SqueezeOutNoOps(doc, p.vp->para, redo, nullptr);
  range.end.offset = p.vp->para->length;
  editInfo.newEndOffset = p.vp->para->length;
  ViewsRelayoutEdit(doc, &range);
  ViewsRedrawEdit(doc, &range, 0);
}

// The caret a style switched at: typing there stays out of the run that
// ends just before it.
void CaretStyled(View* view, int32_t id, int32_t offset) {
  ViewSelectRange(view, id, offset, id, offset);
  view->styledCaretId = id;
  view->styledCaretOffset = view->caretPos.offset;
}

void AtCaret(View* view, const Piece& p, const std::string& item, int code, bool remove, bool redo) {
  DocInfo* doc = view->doc;
  const std::string t = Text(p.vp->para);
  const size_t s = static_cast<size_t>(p.start);
  const int32_t id = p.vp->para->id;
  if (!remove) {
    std::string out = t.substr(0, s) + item + EndItem(code) + t.substr(s);
    EditPiece(doc, p, out, redo, false);
    DocFormatPendingViews(doc);
    CaretStyled(view, id, p.start + static_cast<int32_t>(item.size()));
    return;
  }
  if (IsEndOf(t, s, code)) {
    UndoRecordTagEdit(doc, redo, id, p.start, id, p.start, nullptr);
    CaretStyled(view, id, p.start + 5);
    return;
  }
  const std::vector<Open> n = NestingAt(t, s);
  const int k = Innermost(n, code);
  if (k < 0) return;
  std::vector<Open> above(n.begin() + k + 1, n.end());
  std::string run;
  CloseLevels(&run, above, 0);
  run += EndItem(code);
  OpenLevels(&run, above, 0);
  const int32_t caret = p.start + static_cast<int32_t>(run.size());
  CloseLevels(&run, above, 0);
  run += n[static_cast<size_t>(k)].item;
  OpenLevels(&run, above, 0);
  EditPiece(doc, p, t.substr(0, s) + run + t.substr(s), redo, false);
  DocFormatPendingViews(doc);
  CaretStyled(view, id, caret);
}

}  // namespace

namespace {

// mode 0 toggles; 1 only removes the element (Unlink).
void ApplyOrRemove(View* view, const std::string& item, bool redo, int mode) {
  if (!view || !view->doc || item.size() < 4) return;
  DocInfo* doc = view->doc;
  const int code = static_cast<unsigned char>(item[3]);
  bool caret = false;
  std::vector<Piece> pieces = SelectionPieces(view, &caret);
  if (pieces.empty()) {
    xvt_scr_beep();
    return;
  }
  const SavedSel before = SaveSelection(view);
  UndoRecord* top = redo ? doc->redoList : doc->undoList;
  {
    const std::string t = Text(pieces[0].vp->para);
    const size_t e0 = static_cast<size_t>(pieces[0].end);
    pieces[0].start = static_cast<int32_t>(SkipInvisible(t, static_cast<size_t>(pieces[0].start),
                                                         caret ? static_cast<size_t>(pieces[0].start) : e0, code));
  }
  bool remove =
      code != TAG_FONT && Innermost(NestingAt(Text(pieces[0].vp->para), static_cast<size_t>(pieces[0].start)),
                                    code) >= 0;
  if (mode == 1) {
    if (caret && !remove) return;
    remove = true;
  }
  UndoBreakTyping(doc);
  if (caret) {
    AtCaret(view, pieces[0], item, code, remove, redo);
  } else {
    // Ids stay; vparas may be rebuilt by each paragraph's refresh.
    std::vector<int32_t> ids;
    for (const Piece& p : pieces) ids.push_back(p.vp->para->id);
    // One command over known paragraphs: each is laid out again alone.
    const ChunkyHold hold(doc);
    VparaAfter after(view);
    for (size_t k = 0; k < pieces.size(); ++k) {
      Piece p = pieces[k];
      p.vp = after.Find(ids[k]);
      if (!p.vp || !p.vp->para) continue;
      const std::string t = Text(p.vp->para);
      const size_t s = static_cast<size_t>(p.start), e = static_cast<size_t>(p.end);
      if (s >= e && pieces.size() > 1) continue;
      const std::string out = remove ? UnwrapRange(t, s, e, code) : WrapRange(t, s, e, item, code);
      EditPiece(doc, p, out, redo, true);
    }
    // A burst of edits may have left the layout to the idle pass.
    DocFormatPendingViews(doc);
    RestoreSelection(view, before);
  }
  if ((redo ? doc->redoList : doc->undoList) != top) {
    UndoGroupSinceSel(doc, redo, top, before.startId, before.startOffset, before.endId, before.endOffset);
    PageSetModified(doc, true);
  }
}

}  // namespace

void ViewApplyTypeStyle(View* view, const std::string& item, bool redo) { ApplyOrRemove(view, item, redo, 0); }

void ViewRemoveTypeStyle(View* view, int code) {
  if (!view || ViewEditRefused(view)) return;
  ApplyOrRemove(view, StartItem(code), false, 1);
}

void CmdTypeStyle(View* view, int code) {
  if (!view || ViewEditRefused(view)) return;
  if (code == 0) ViewRemoveAllTypeStyles(view);
  else ViewApplyTypeStyle(view, StartItem(code), false);
}

void ViewRemoveAllTypeStyles(View* view) {
  if (!view || !view->doc || ViewEditRefused(view)) return;
  DocInfo* doc = view->doc;
  bool caret = false;
  std::vector<Piece> pieces = SelectionPieces(view, &caret);
  if (pieces.empty() || caret) return;
  const SavedSel before = SaveSelection(view);
  UndoRecord* top = doc->undoList;
  UndoBreakTyping(doc);
  std::vector<int32_t> ids;
  for (const Piece& p : pieces) ids.push_back(p.vp->para->id);
  const ChunkyHold hold(doc);
  VparaAfter after(view);
  for (size_t k = 0; k < pieces.size(); ++k) {
    Piece p = pieces[k];
    p.vp = after.Find(ids[k]);
    if (!p.vp || !p.vp->para) continue;
    std::string t = Text(p.vp->para);
    size_t s = static_cast<size_t>(p.start), e = static_cast<size_t>(p.end);
    // Every style open at the start or opened inside the range.
    std::vector<int> codes;
    for (const Open& o : NestingAt(t, s))
      if (IsTypeStyleCode(o.code)) codes.push_back(o.code);
    for (size_t i = s; i < e; i += static_cast<size_t>(UnitLen(t, i)))
      if (IsItem(t, i) && IsTypeStyleCode(static_cast<unsigned char>(t[i + 3]))) codes.push_back(t[i + 3] & 0xFF);
    if (codes.empty()) continue;
    for (int c : codes) {
      t = UnwrapRange(t, s, e, c);
      // The range again from the visible counts of the original.
      const int32_t sc = ParaVisibleCount(p.vp->para, p.start), ec = ParaVisibleCount(p.vp->para, p.end);
      Para tmp{};
      tmp.text = t.data();
      tmp.length = static_cast<uint16_t>(t.size());
      s = static_cast<size_t>(ParaVisibleOffset(&tmp, sc));
      e = static_cast<size_t>(ParaVisibleOffset(&tmp, ec));
    }
    EditPiece(doc, p, t, false, true);
  }
  DocFormatPendingViews(doc);
  RestoreSelection(view, before);
  if (doc->undoList != top) {
    UndoGroupSinceSel(doc, false, top, before.startId, before.startOffset, before.endId, before.endOffset);
    PageSetModified(doc, true);
  }
}

// ---- Bigger, Smaller and the text colour ------------------------------------
// Each walks the selected text of every paragraph keeping two stacks: the
// inline elements the original text has open at the point, and those the
// new text has open. Before each character (or other item that is not a
// tag pair) the new text is brought to the stack the command wants there:
// its elements above the common part are ended and the wanted ones opened.
// After the range the new text goes back to the original stack, so the
// text after the selection keeps its looks; empty pairs left are squeezed.
namespace {

constexpr int TAG_BIG = 0x6A;
constexpr int TAG_SMALL = 0x6B;

struct Level {
  int code;
  std::string item;
  int id;  // the same element keeps its number in both stacks
};
using Stack = std::vector<Level>;
using Want = Stack (*)(const Stack& orig, const void* ctx);

std::string RestyleRange(const std::string& t, size_t s, size_t e, Want want, const void* ctx) {
  std::string out = t.substr(0, s);
  Stack orig;
  int next = 0;
  for (const Open& o : NestingAt(t, s)) orig.push_back({o.code, o.item, next++});
  Stack shown = orig;
  auto bring = [&](const Stack& to) {
    size_t p = 0;
    while (p < shown.size() && p < to.size() && shown[p].id == to[p].id && shown[p].item == to[p].item) ++p;
    for (size_t k = shown.size(); k-- > p;) out += EndItem(shown[k].code);
    for (size_t k = p; k < to.size(); ++k) out += to[k].item;
    shown = to;
  };
  for (size_t i = s; i < e;) {
    const size_t len = static_cast<size_t>(UnitLen(t, i));
    int ended = 0;
    if (IsEnd(t, i, &ended) && !html_is_block(ended)) {
      for (size_t k = orig.size(); k-- > 0;)
        if (orig[k].code == ended) {
          orig.erase(orig.begin() + static_cast<long>(k), orig.end());
          break;
        }
      bring(want(orig, ctx));
    } else if (IsItem(t, i) && !html_is_block(static_cast<unsigned char>(t[i + 3])) &&
               html_tag_has_end(static_cast<unsigned char>(t[i + 3]))) {
      orig.push_back({static_cast<unsigned char>(t[i + 3]), t.substr(i, len), next++});
      bring(want(orig, ctx));
    } else {
      bring(want(orig, ctx));
      out.append(t, i, len);
    }
    i += len;
  }
  bring(orig);
  out.append(t, e, std::string::npos);
  return out;
}

// Size steps: BIG +1, SMALL -1, FONT SIZE "+1" or "-1" the same; else 0.
int SizeStep(const Level& l) {
  if (l.code == TAG_BIG) return 1;
  if (l.code == TAG_SMALL) return -1;
  if (l.code != TAG_FONT) return 0;
  char buf[40] = {};
  if (!html_item_attr(l.item.c_str(), buf, sizeof buf, "SIZE")) return 0;
  if ((buf[0] != '+' && buf[0] != '-') || std::strtol(buf + 1, nullptr, 10) != 1) return 0;
  return buf[0] == '+' ? 1 : -1;
}

// One size step: text inside an element of the opposite step (the
// innermost sized one) leaves it; other text goes into BIG or SMALL.
Stack WantSize(const Stack& orig, const void* ctx) {
  const int own = *static_cast<const int*>(ctx);
  const int dir = own == TAG_BIG ? 1 : -1;
  int drop = -1;
  for (size_t k = orig.size(); k-- > 0;)
    if (const int step = SizeStep(orig[k])) {
      if (step != dir) drop = static_cast<int>(k);
      break;
    }
  Stack out;
  for (size_t k = 0; k < orig.size(); ++k)
    if (static_cast<int>(k) != drop) out.push_back(orig[k]);
  if (drop < 0) out.push_back({own, StartItem(own), -1});
  return out;
}

struct ColourCtx {
  const char* name;         // the attribute FONT elements lose
  const std::string* item;  // the FONT start item to open, or null
};

bool FontHas(const Level& l, const char* name) {
  char buf[8];
  return l.code == TAG_FONT && html_item_attr(l.item.c_str(), buf, sizeof buf, name);
}

// No FONT with the attribute applies: such a FONT keeps its other
// attributes, or goes when it has none; then the new FONT, innermost.
Stack WantColour(const Stack& orig, const void* ctx) {
  const ColourCtx& c = *static_cast<const ColourCtx*>(ctx);
  Stack out;
  for (const Level& l : orig) {
    if (!FontHas(l, c.name)) {
      out.push_back(l);
      continue;
    }
    const std::string attrs = l.item.size() > 4 ? l.item.substr(4) : "";
    const std::string rest = AttrsWith(TAG_FONT, attrs.c_str(), c.name, nullptr);
    if (rest.find_first_not_of(' ') != std::string::npos) out.push_back({TAG_FONT, StartItem(TAG_FONT, rest.c_str()), l.id});
  }
  if (!c.item) return out;
  if (!out.empty() && out.back().code == TAG_FONT) {
    // The FONT around the text takes the attribute beside its others.
    Level& f = out.back();
    char value[80] = {};
    html_item_attr(c.item->c_str(), value, sizeof value, c.name);
    const std::string attrs = f.item.size() > 4 ? f.item.substr(4) : "";
    f.item = StartItem(TAG_FONT, AttrsWith(TAG_FONT, attrs.c_str(), c.name, value).c_str());
    return out;
  }
  out.push_back({TAG_FONT, *c.item, -1});
  return out;
}

// Items that show nothing at the start of a Bigger or Smaller range are
// left out of it, unless they open an element of the opposite step.
size_t SkipUnopposed(const std::string& t, size_t s, size_t e, int own) {
  while (s < e && IsItem(t, s) && !ParaItemVisible(t.c_str() + s)) {
    const int code = static_cast<unsigned char>(t[s + 3]);
    const size_t len = static_cast<size_t>(UnitLen(t, s));
    if (code != TAG_END) {
      const int step = SizeStep(Level{code, t.substr(s, len), 0});
      if (step && step != (own == TAG_BIG ? 1 : -1)) break;
    }
    s += len;
  }
  return s;
}

// Where the units of a tagged text start, and its end.
std::vector<bool> Boundaries(const std::string& t) {
  std::vector<bool> b(t.size() + 1, false);
  for (size_t i = 0; i < t.size(); i += static_cast<size_t>(UnitLen(t, i))) b[i] = true;
  b[t.size()] = true;
  return b;
}

// Replaces only the run of units where the new text differs, so that every
// view's positions around it stay in step and undo keeps just that run.
void EditSpan(DocInfo* doc, const Piece& p, const std::string& t, const std::string& out) {
  const std::vector<bool> bt = Boundaries(t), bo = Boundaries(out);
  size_t pre = 0;
  while (pre < t.size() && pre < out.size() && t[pre] == out[pre]) ++pre;
  while (pre > 0 && !bt[pre]) --pre;
  size_t suf = 0;
  while (suf < t.size() - pre && suf < out.size() - pre && t[t.size() - 1 - suf] == out[out.size() - 1 - suf]) ++suf;
  while (suf > 0 && !(bt[t.size() - suf] && bo[out.size() - suf])) --suf;
  ViewSelection range = RangeOf(p, p.vp->para->length);
  editInfo = EditInfo();
  editInfo.startId = p.vp->para->id;
  editInfo.oldEndOffset = p.vp->para->length;
  ViewsNoteEdit(doc, &range);
  const int32_t n = static_cast<int32_t>(out.size() - pre - suf);
  ParaReplaceRange(doc, p.vp->para, static_cast<int32_t>(pre), static_cast<int32_t>(t.size() - pre - suf),
                   out.data() + pre, n);
  SqueezeOutNoOps(doc, p.vp->para, false, nullptr);
  range.end.offset = p.vp->para->length;
  editInfo.newEndOffset = p.vp->para->length;
  ViewsRelayoutEdit(doc, &range);
  ViewsRedrawEdit(doc, &range, 0);
}

// Runs a restyle over every paragraph of the selection as one undo step.
void RestyleSelection(View* view, Want want, const void* ctx, int own) {
  DocInfo* doc = view->doc;
  bool caret = false;
  std::vector<Piece> pieces = SelectionPieces(view, &caret);
  if (pieces.empty() || caret) return;
  const SavedSel before = SaveSelection(view);
  UndoRecord* top = doc->undoList;
  UndoBreakTyping(doc);
  std::vector<int32_t> ids;
  for (const Piece& p : pieces) ids.push_back(p.vp->para->id);
  {
    const ChunkyHold hold(doc);
    VparaAfter after(view);
    for (size_t k = 0; k < pieces.size(); ++k) {
      Piece p = pieces[k];
      p.vp = after.Find(ids[k]);
      if (!p.vp || !p.vp->para) continue;
      const std::string t = Text(p.vp->para);
      size_t e = static_cast<size_t>(p.end);
      size_t s = static_cast<size_t>(p.start);
      if (own) {
        s = SkipUnopposed(t, s, e, own);
      } else {
        // The tags of the elements at the selection's edges come in.
        if (k == 0) s = static_cast<size_t>(SnapStartOffset(p.vp->para, p.start, p.end));
        if (k + 1 == pieces.size()) e = static_cast<size_t>(SnapEndOffset(p.vp->para, p.end, static_cast<int32_t>(s)));
      }
      if (s >= e) continue;
      const std::string out = RestyleRange(t, s, e, want, ctx);
      if (out != t) EditSpan(doc, p, t, out);
    }
  }
  DocFormatPendingViews(doc);
  RestoreSelection(view, before);
  if (doc->undoList != top) {
    UndoGroupSinceSel(doc, false, top, before.startId, before.startOffset, before.endId, before.endOffset);
    PageSetModified(doc, true);
  }
}

// At a caret an empty pair goes in with the caret between its tags, kept
// for the typing that follows.
bool PairAtCaret(View* view, const std::string& item) {
  bool caret = false;
  std::vector<Piece> pieces = SelectionPieces(view, &caret);
  if (!caret || pieces.empty()) return false;
  DocInfo* doc = view->doc;
  UndoRecord* top = doc->undoList;
  UndoBreakTyping(doc);
  AtCaret(view, pieces[0], item, static_cast<unsigned char>(item[3]), false, false);
  if (doc->undoList != top) PageSetModified(doc, true);
  return true;
}

}  // namespace

void ViewChangeFontSize(View* view, int bigger) {
  if (!view || !view->doc || ViewEditRefused(view)) return;
  const int own = bigger ? TAG_BIG : TAG_SMALL;
  if (PairAtCaret(view, StartItem(own))) return;
  RestyleSelection(view, WantSize, &own, own);
}

void ViewApplyFontColor(View* view, const char* value) {
  if (!view || !view->doc || !value || ViewEditRefused(view)) return;
  const std::string item = StartItem(TAG_FONT, AttrsWith(TAG_FONT, nullptr, "COLOR", value).c_str());
  if (PairAtCaret(view, item)) return;
  const ColourCtx c{"COLOR", &item};
  RestyleSelection(view, WantColour, &c, 0);
}

void ViewDefaultFontColor(View* view) {
  if (!view || !view->doc || ViewEditRefused(view)) return;
  const ColourCtx c{"COLOR", nullptr};
  RestyleSelection(view, WantColour, &c, 0);
}
