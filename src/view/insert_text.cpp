// Inserting tagged text at a view's selection: the one routine that typing,
// pasting, deleting and the undo replay all end in.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/mem.h"
#include "document/page.h"
#include "document/para_edit.h"
#include "document/paras.h"
#include "document/selection.h"
#include "document/undo.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_dm.h"
#include "view/caret.h"
#include "view/edit.h"
#include "view/edit_internal.h"
#include "view/lazy_layout.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/vpara.h"

namespace {

ViewEditRefusedHook editRefusedHook = nullptr;
ViewFormsCheckHook formsCheckHook = nullptr;

// The forms rules, unless an undo or redo puts back what was there; the
// text to insert after the check (fields it renamed), or null to refuse.
const char* FormsChecked(View* view, const char* text, int len, std::string* checked) {
  if (view->doc->flags & kDocReplaying) return text;
  if (!formsCheckHook) {
    static bool told = false;
    if (!told) DebugLog("no forms check installed: inserted text goes in unchecked\n");
    told = true;
    return text;
  }
  checked->assign(text ? text : "", static_cast<size_t>(len));
  return formsCheckHook(view, checked->data(), len) ? checked->data() : nullptr;
}

char* Copy(const char* s) {
  const size_t n = s ? static_cast<size_t>(html_text_len(s)) : 0;
  char* d = new char[n + 1];
  if (n) std::memcpy(d, s, n);
  d[n] = 0;
  return d;
}

// The start of the item (or character) that holds `off`.
int32_t ItemBoundary(const vpara* vp, int32_t off) {
  if (!vp || !vp->para || !vp->para->text) return 0;
  const char* t = vp->para->text;
  const int32_t len = vp->para->length;
  off = std::clamp<int32_t>(off, 0, len);
  int32_t at = 0;
  while (at < off) {
    const int32_t step = static_cast<unsigned char>(t[at]) == kTagByte ? std::max(1, html_item_len(t + at)) : 1;
    if (at + step > off) break;
    at += step;
  }
  return at;
}

bool IsWhite(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool Preformatted(const vpara* vp) {
  return !vp || !vp->para || !vp->para->text || html_in_pre(vp->para) != 0;
}

// Where the white space just before the first position starts (its last
// visible unit before the offset is a blank, or there is none), else -1.
int32_t ParaSpaceBefore(const ViewPosition& first) {
  if (Preformatted(first.vp)) return -1;
  const char* t = first.vp->para->text;
  int32_t at = 0, last = -1;
  bool blank = true;
  for (int32_t i = 0; i < first.offset;) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    if (c == kTagByte) {
      if (html_item_code(t + i) == TAG_BR) {
        blank = true;
        last = i;
      } else if (ParaItemVisible(t + i)) {
        blank = false;
        last = i;
      }
      i += std::max(1, html_item_len(t + i));
      continue;
    }
    blank = IsWhite(c);
    last = i;
    ++i;
  }
  at = last < 0 ? 0 : last;
  return blank ? at : -1;
}

// Just after the blank that follows the second position (invisible items
// passed), else -1.
int32_t ParaSpaceAfter(const ViewPosition& second) {
  if (Preformatted(second.vp)) return -1;
  const char* t = second.vp->para->text;
  const int32_t len = second.vp->para->length;
  int32_t i = second.offset;
  while (i < len && static_cast<unsigned char>(t[i]) == kTagByte && !ParaItemVisible(t + i))
    i += std::max(1, html_item_len(t + i));
  return i < len && IsWhite(static_cast<unsigned char>(t[i])) ? i + 1 : -1;
}

// The white-space rule of replacing a range: one blank stays between words.
void ParaInsertSpacing(ViewPosition* first, ViewPosition* second, const char* text, int len) {
  const int32_t before = ParaSpaceBefore(*first);
  const int32_t after = ParaSpaceAfter(*second);
  if (before == -1 && after == -1) return;
  if (len == 0) {
    if (before != -1 && after != -1) second->offset = after;
    return;
  }
  // The inserted text's first and last visible units.
  bool startsWhite = false, endsWhite = false, seen = false;
  for (int i = 0; i < len;) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    bool unitWhite = false, visible = true;
    if (c == kTagByte) {
      visible = ParaItemVisible(text + i) || html_item_code(text + i) == TAG_BR;
      unitWhite = html_item_code(text + i) == TAG_BR;
      i += std::max(1, html_item_len(text + i));
    } else {
      unitWhite = IsWhite(c);
      ++i;
    }
    if (!visible) continue;
    if (!seen) startsWhite = unitWhite;
    seen = true;
    endsWhite = unitWhite;
  }
  if (endsWhite && after != -1) second->offset = after;
  if (startsWhite && before != -1) first->offset = before;
}

// Bytes of text one undo record of a long insertion covers: its replay
// removes them again and records them for redo, well under the most a
// replaced selection may hold.
constexpr int32_t kUndoRunBytes = 16000;
// What a paragraph's items and breaks add to its text in a copy.
constexpr int32_t kUndoRunParaBytes = 32;

// Records the insertion from (first, firstOffset) to (last, endOffset) as
// one record, or, when it is too long for the replay of one record to be
// recorded again, so that it can still be undone and redone: the whole
// paragraphs in between go by runs, newest run nearest the end, each
// joining the paragraph it starts at with the one after the run; then one
// record takes back the rest with what the insertion replaced. Every state
// on the way is a sound page. The caller folds the records into one step.
// Whether it went by runs.
bool RecordInsertion(DocInfo* doc, bool redo, Para* first, int32_t firstOffset, Para* last, int32_t endOffset,
                     char* saved) {
  // The starts of the runs, then the last paragraph; only plain siblings,
  // so that a run's removal touches nothing else.
  std::vector<Para*> bounds;
  if (first && last && first->text && !first->child && first->next != last && first->parent == last->parent) {
    int32_t run = 0;
    Para* p = first->next;
    for (; p && p != last && p->text && !p->child; p = p->next) {
      if (bounds.empty() || run >= kUndoRunBytes) {
        bounds.push_back(p);
        run = 0;
      }
      run += p->length + kUndoRunParaBytes;
    }
    if (p == last && (bounds.size() > 1 || run >= kUndoRunBytes)) bounds.push_back(last);
    else bounds.clear();
  }
  if (bounds.empty()) {
    UndoRecordTagEdit(doc, redo, first ? first->id : -1, firstOffset, last ? last->id : -1, endOffset, saved);
    return false;
  }
  // Replayed last: by then the paragraph after the first holds the last one's text.
  UndoRecordTagEdit(doc, redo, first->id, firstOffset, bounds.front()->id, endOffset, saved);
  for (size_t i = 0; i + 1 < bounds.size(); ++i)
    UndoRecordTagEdit(doc, redo, bounds[i]->id, 0, bounds[i + 1]->id, 0, nullptr);
  return true;
}

ParaRange RangeOf(const ViewPosition& first, const ViewPosition& second) {
  ParaRange r{};
  r.first = first.vp ? first.vp->para : nullptr;
  r.firstOffset = first.offset;
  r.second = second.vp ? second.vp->para : nullptr;
  r.secondOffset = second.offset;
  r.caretOnly = false;
  return r;
}

}  // namespace

void ViewSetEditRefusedHook(ViewEditRefusedHook hook) { editRefusedHook = hook; }

void ViewSetFormsCheckHook(ViewFormsCheckHook hook) { formsCheckHook = hook; }

bool ViewEditRefused(View* view) { return editRefusedHook && editRefusedHook(view); }

const char* SelectionCopyTagged(View* view, const ViewSelection* sel, bool reopen) {
  if (!view || !view->doc || !sel) return "";
  if (SelectionIsCaret(*sel)) return "";
  ViewPosition a, b;
  SelectionOrdered(*sel, &a, &b);
  const ParaRange r = RangeOf(a, b);
  if (r.first == r.second && r.firstOffset == r.secondOffset) return "";
  return ParaSelectionCopyTagged(view->doc->root, r, reopen);
}

uint32_t ViewInsertTextCore(View* view, const char* text, int len, bool redo, bool typing, bool refresh,
                            bool record) {
  DocInfo* doc = view ? view->doc : nullptr;
  if (!doc) return 0;
  DocLazyLayoutFinish(doc);
  UndoRecord* since = redo ? doc->redoList : doc->undoList;
  if (len < 0) len = 0;
  std::string checked;
  text = FormsChecked(view, text, len, &checked);
  if (!text) return 0;
  // The range to replace: a caret is an empty range at the caret.
  ViewSelection sel = view->selection;
  if (SelectionIsCaret(sel)) {
    sel.anchor = view->caretPos;
    sel.end = view->caretPos;
  }
  sel.anchor.flags &= ~(kSelCaret | kSelElement | kSelShown);
  ViewHideSelection(view, &view->selection);
  ViewPosition first, second;
  SelectionOrdered(sel, &first, &second);
  first.vp = VparaFirstLeaf(first.vp);
  second.vp = second.vp && second.vp->firstChild ? VparaLastLeaf(second.vp) : second.vp;
  if (second.vp && second.vp != sel.end.vp && second.vp != sel.anchor.vp) second.offset = VparaTextLength(second.vp);
  first.offset = ItemBoundary(first.vp, first.offset);
  second.offset = ItemBoundary(second.vp, second.offset);
  bool empty = first.vp == second.vp && first.offset == second.offset;
  DocInfo* d = doc;
  if (!empty && !((d->flags & kDocReplaying) && !(d->flags2 & kDoc2AdjustWhileReplaying)))
    ParaInsertSpacing(&first, &second, text, len);
  empty = first.vp == second.vp && first.offset == second.offset;

  // What the replacement removes, for undo.
  char* saved = nullptr;
  bool recordIt = record;
  if (record && !empty) {
    const ParaRange r = RangeOf(first, second);
    if (ParaSelectionSizeAtLeast(doc->root, r, false, kUndoSelectionLimit)) {
      if (xvt_dm_post_ask("Proceed", "Cancel", nullptr, "Warning: This operation cannot be undone.  Proceed anyway?") !=
          1) {
        ViewShowSelection(view, &view->selection);
        return 0;
      }
      DocClearUndo(doc);
      recordIt = false;
      since = nullptr;
    } else {
      saved = Copy(ParaSelectionCopyTagged(doc->root, r, false));
    }
  }

  editInfo = EditInfo();
  editInfo.view = view;
  ViewSelection range;
  range.anchor = first;
  range.end = second;
  if (refresh) {
    if (TaggedFirstBlockItem(std::string(text ? text : "", static_cast<size_t>(len)).c_str()) == -1)
      doc->flags |= kDocSingleParagraphEdit;
    doc->flags |= kDocInserting;
    ViewsNoteEdit(doc, &range);
    doc->flags &= ~(kDocSingleParagraphEdit | kDocInserting);
  }

  ParaEdit e;
  e.first = first.vp ? first.vp->para : nullptr;
  e.firstOffset = first.offset;
  e.second = second.vp ? second.vp->para : nullptr;
  e.secondOffset = second.offset;
  editInfo.startId = e.first ? e.first->id : -1;
  editInfo.startOffset = e.firstOffset;
  editInfo.oldEndOffset = e.first == e.second ? e.secondOffset : -1;
  const std::string in(text ? text : "", static_cast<size_t>(len));
  const int made = ParaInsertTagged(doc, &e, in.c_str(), len, typing);
  if (made && e.first) e.first->id = std::max(e.first->id, 0);
  editInfo.structural = e.structural || made;
  editInfo.startId = e.first ? e.first->id : -1;
  editInfo.startOffset = e.firstOffset;
  editInfo.newEndOffset = e.endOffset;
  const int32_t startId = e.first ? e.first->id : -1;
  int32_t endParaId = e.endPara ? e.endPara->id : startId;

  if (e.refused) {
    delete[] saved;
    saved = nullptr;
    recordIt = false;
  }
  if (recordIt) {
    // The node made for an empty page goes again when this step is undone,
    // after its text.
    if (made) UndoRecordInsert(doc, redo);
    bool runs = false;
    if (typing && !redo)
      UndoRecordTyping(doc, redo, startId, e.firstOffset, endParaId, e.endOffset, saved);
    else
      runs = RecordInsertion(doc, redo, e.first, e.firstOffset, e.endPara ? e.endPara : e.first, e.endOffset, saved);
    saved = nullptr;
    // Tag pairs the edit left without effect go, at both ends.
    if (!(doc->flags & kDocSingleParagraphEdit) && e.first && e.endPara) {
      int32_t caretAt = e.caretOffset;
      if (e.first != e.endPara) SqueezeOutNoOps(doc, e.first, redo, nullptr);
      SqueezeOutNoOps(doc, e.endPara, redo, &caretAt);
      e.caretOffset = caretAt;
    }
    // Blocks of the text that followed the node made for an empty page
    // leave it empty in front of them.
    if (made && doc->root && doc->root->next && doc->root->code == TAG_P && !doc->root->child &&
        doc->root->length == 0 && ParaRemoveFirstTopLevel(doc, redo)) {
      editInfo.structural = true;
      endParaId = e.endPara ? e.endPara->id : -1;  // renumbered
    }
    UndoGroupSince(doc, redo, since);
    // Its replay makes and removes many paragraphs run by run: the views
    // are laid out once, after the last run.
    UndoRecord* group = redo ? doc->redoList : doc->undoList;
    if (runs && group && group != since && group->kind == kUndoGroup) group->flags |= kUndoChunkyReplay;
  }
  delete[] saved;
  editInfo.firstPara = e.refused || made ? nullptr : e.first;
  editInfo.endPara = e.refused ? nullptr : e.endPara;

  const bool single = (doc->flags & kDocSingleParagraphEdit) != 0;
  if (refresh) ViewsRelayoutEdit(doc, &range);
  // The caret goes after the inserted text.
  const int32_t caretId = e.refused ? PositionParaId(first) : endParaId;
  const int32_t caretOff = e.refused ? first.offset : e.caretOffset;
  ViewPosition caret;
  // Within one paragraph the vpara is still the one the edit started in.
  vpara* hint = !editInfo.structural && !editInfo.rebuilt && !e.refused && refresh && first.vp &&
                        first.vp->para == e.endPara
                    ? first.vp
                    : nullptr;
  // New paragraphs laid out after it: the search for the caret's starts
  // there rather than at the top of a long page.
  if (editInfo.structural && editInfo.redrawnWhole && !editInfo.rebuilt && !e.refused && refresh && first.vp &&
      first.vp->para == e.first)
    hint = first.vp;
  // Until a deferred layout ran, the lines are not to be measured.
  bool deferred = view->needsFormat || ChunkyIsOn();
  if (deferred && refresh && editInfo.structural && !e.refused && e.first) {
    // The caret has to name the paragraph it is in before the layout runs.
    bool mirrored = true;
    for (View* v = doc->views; v; v = v->nextView)
      if (EditViewIsLive(v) && !ViewMirrorDeferredEdit(v, v == view ? first.vp : nullptr, e.first,
                                                       e.endPara ? e.endPara : e.first))
        mirrored = false;
    if (!mirrored) {
      // Not a plain run of paragraphs: the burst ends and the layout runs now.
      ChunkyIdleReset();
      for (View* v = doc->views; v; v = v->nextView) v->needsFormat = true;
      DocFormatPendingViews(doc);
      deferred = view->needsFormat;
    }
  }
  if (deferred) {
    caret.vp = VparaFirstLeaf(ViewFindVpara(view, hint, caretId));
    caret.offset = std::clamp<int32_t>(caretOff, 0, VparaTextLength(caret.vp));
    caret.flags = kPosText;
  } else {
    ViewGetPositionNear(view, hint, caretId, caretOff, &caret);
  }
  caret.flags &= ~(kSelCaret | kSelShown | kSelElement);
  view->caretPos = caret;
  view->selection.anchor = caret;
  view->selection.anchor.flags |= kSelCaret;
  view->selection.end = caret;
  PageSetModified(doc, true);
  if (refresh) {
    // A window the refresh draws whole is drawn once, where the caret
    // scrolls to, not before the scroll and again after it.
    if (!deferred && editInfo.redrawnWhole && !(view->viewFlags & kViewFlagNoDraw)) {
      view->viewFlags |= kViewFlagNoDraw;
      ViewScrollIntoView(view, &view->caretPos);
      view->viewFlags &= ~kViewFlagNoDraw;
    }
    ViewsRedrawEdit(doc, &range, single ? -1 : 1);
    if (!deferred) ViewScrollToCaret(view);
  }
  doc->flags &= ~kDocSingleParagraphEdit;
  return doc->flags;
}

View* ViewInsertText(View* view, const char* text, int len, bool redo, bool typing) {
  if (!view || !view->doc) return view;
  if (len <= 0 && SelectionIsCaret(view->selection)) return view;
  ViewInsertTextCore(view, text, len, redo, typing, true, true);
  ViewInvalidateMenus(view);
  return view;
}

int32_t ParaCharAfter(View* view, int ch) {
  if (!view || !SelectionIsCaret(view->selection)) return -1;
  const ViewPosition& c = view->caretPos;
  if (!c.vp || !c.vp->para || !c.vp->para->text) return -1;
  const char* text = c.vp->para->text;
  int32_t at = c.offset;
  const int32_t len = c.vp->para->length;
  while (at < len && static_cast<unsigned char>(text[at]) == kTagByte && !ParaItemVisible(text + at))
    at += std::max(1, html_item_len(text + at));
  if (at < len && static_cast<unsigned char>(text[at]) == static_cast<unsigned char>(ch)) return at + 1;
  return -1;
}

namespace {

// The elements whose runs typed text continues: the type styles, FONT,
// BIG and SMALL (not links).
bool ContinuedRun(int code) { return code == TAG_FONT || code == 0x6A || code == 0x6B || (code >= 0x70 && code <= 0x87); }

// Text typed at the end of a run of such elements continues the run: a
// caret that follows only their end tags types before them, when the run
// holds something. Elsewhere (a start tag before the caret: inside the
// run that follows; the paragraph start: before it) the caret stays.
int32_t TypingOffset(const Para* p, int32_t off) {
  if (!p || !p->text || off <= 0 || off > p->length) return off;
  std::vector<int32_t> units;
  for (int32_t i = 0; i < off;) {
    units.push_back(i);
    i += static_cast<unsigned char>(p->text[i]) == kTagByte ? std::max(1, html_item_len(p->text + i)) : 1;
  }
  size_t k = units.size();
  while (k > 0) {
    const char* u = p->text + units[k - 1];
    if (static_cast<unsigned char>(*u) != kTagByte || html_item_code(u) != TAG_END || html_item_attr_len(u) != 1 ||
        !ContinuedRun(static_cast<unsigned char>(u[4])))
      break;
    --k;
  }
  if (k == units.size() || k == 0) return off;
  const char* before = p->text + units[k - 1];
  const bool shows = static_cast<unsigned char>(*before) != kTagByte || ParaItemVisible(before);
  return shows ? units[k] : off;
}

}  // namespace

void ViewTypeChar(View* view, int ch) {
  if (!view || !view->doc || ViewEditRefused(view)) return;
  if (ch <= 0 || ch > 255 || ch == kTagByte) return;
  if (SelectionIsCaret(view->selection) && view->caretPos.vp && view->caretPos.vp->para) {
    ViewPosition& c = view->caretPos;
    const bool exact = view->styledCaretId == c.vp->para->id && view->styledCaretOffset == c.offset;
    const int32_t at = exact ? c.offset : TypingOffset(c.vp->para, c.offset);
    if (at != c.offset) {
      c.offset = at;
      c.flags &= ~kPosCoords;
    }
    view->styledCaretId = -1;  // the switch served this typing; a later return there continues the run
  }
  const char c = static_cast<char>(ch);
  typingInProgress = true;
  ViewInsertText(view, &c, 1, false, true);
  typingInProgress = false;
  view->doc->flags |= kDocTypingRecorded;
}
