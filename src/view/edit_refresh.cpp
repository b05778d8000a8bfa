// The edit refresh: an edit within one paragraph re-lays out that vpara
// alone (one line when the quick re-wrap manages), moves what follows by
// the change of height and redraws only the band that changed; an edit that
// made or removed paragraphs rebuilds the views' layout, keeping their
// selections by paragraph id. Chunky mode folds a burst of edits into one
// deferred layout per view.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/mem.h"
#include "document/page.h"
#include "document/services.h"
#include "document/undo.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_win.h"
#include "view/caret.h"
#include "view/draw.h"
#include "view/edit.h"
#include "view/edit_internal.h"
#include "view/floats.h"
#include "view/inline_object.h"
#include "view/lazy_layout.h"
#include "view/layout.h"
#include "view/line_state.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/stacks.h"
#include "view/table.h"
#include "view/table_remetric.h"
#include "view/view.h"
#include "view/vpara.h"
#include "view/walk.h"

EditInfo editInfo;

namespace {

struct Chunky {
  bool idleRegistered = false;
  bool on = false;
  DocInfo* doc = nullptr;
  int32_t count = 0;
  int hold = 0;  // ChunkyHold depth
} chunky;

// What the note step kept of one view.
struct Note {
  View* view = nullptr;
  vpara* vp = nullptr;             // the view's vpara of the start paragraph
  std::vector<int32_t> lineOffsets;
  std::vector<int32_t> lineTops;   // lineY of each noted line
  int32_t oldHeight = 0;
  int32_t oldY = 0;
  bool quick = false;              // one line re-wrapped in place
  bool full = false;               // laid out whole
  bool spliced = false;            // paragraphs inserted after vp laid out alone
  vpara* table = nullptr;          // the outermost table, when a cell edit re-laid out its tables
  int32_t tableY = 0, tableHeight = 0;
  enum class TablePart { Whole, Rows, Lines } part = TablePart::Whole;  // what of it to draw again
  int32_t rowTop = 0;              // top of the edited cell's first row (TablePart::Rows)
  int32_t delta = 0;               // change of the vpara's height
  bool own = false;                // the view the edit was made in
  bool keep = false;               // a selection kept by ids and offsets
  bool caret = true;
  // The page had floats before the edit (their records may go before the
  // layout step, with the text that anchored them).
  bool floats = false;
  int32_t sId = -1, sOff = 0, eId = -1, eOff = 0;
};

bool HasFloats(const View* v) { return v->leftFloats || v->rightFloats; }
std::vector<Note> notes;

bool IsLive(View* view) { return EditViewIsLive(view); }

bool InTable(const vpara* vp) {
  for (const vpara* p = vp; p; p = p->parent)
    if (p->para && (p->para->code == TAG_TABLE || p->para->code == TAG_TD || p->para->code == TAG_TH)) return true;
  return false;
}

// Re-lays out one leaf in place.
void FormatLeaf(View* view, vpara* vp) {
  const int fd = view->fontDepth, sd = view->styleDepth;
  ViewPushDefaultStyle(view);
  view->nobrDepth = 0;
  view->centreDepth = 0;
  ViewSetupParaStyleChain(view, vp);
  ViewFormatPara(view, vp, vp->para, vp->y, kInlineRelayout);
  ViewRestoreNesting(view, fd, sd, false);
}

void KeepSelection(View* view, Note* n) {
  const ViewSelection& s = view->selection;
  n->keep = true;
  n->caret = SelectionIsCaret(s);
  const ViewPosition& a = n->caret ? view->caretPos : s.anchor;
  n->sId = PositionParaId(a);
  n->sOff = a.offset;
  n->eId = n->caret ? n->sId : PositionParaId(s.end);
  n->eOff = n->caret ? n->sOff : s.end.offset;
}

// An offset of the edited paragraph after the change.
int32_t Adjusted(int32_t id, int32_t off) {
  if (id != editInfo.startId || editInfo.structural) return off;
  if (off <= editInfo.startOffset) return off;
  if (off >= editInfo.oldEndOffset) return off + editInfo.newEndOffset - editInfo.oldEndOffset;
  return editInfo.startOffset;
}

void RestoreKept(View* view, const Note& n) {
  if (!n.keep) return;
  int32_t sId = n.sId, sOff = n.sOff, eId = n.eId, eOff = n.eOff;
  if (editInfo.structural) {
    sId = eId = editInfo.startId;
    sOff = eOff = editInfo.startOffset;
  } else {
    sOff = Adjusted(sId, sOff);
    eOff = Adjusted(eId, eOff);
  }
  ViewSelection s;
  ViewMakeSelectionShown(view, &s, sId, sOff, eId, eOff);
  s.anchor.flags &= ~kSelShown;
  view->selection = s;
  view->caretPos = s.anchor;
  view->caretPos.flags &= ~(kSelCaret | kSelShown | kSelElement);
}

void RedrawBand(View* v, int64_t top, int64_t bottom) {
  top = std::max<int64_t>(top, 0);
  bottom = std::min<int64_t>(bottom, v->windowHeight);
  if (bottom > top)
    ViewRedrawArea(v, static_cast<int32_t>(top), static_cast<int32_t>(bottom), 0, v->windowWidth, true);
}

// Where a re-laid leaf's lines changed. `changedTop` is the document y
// from which its lines differ from the noted ones (the lines above kept
// their breaks and places); when the lines after the edit line up with
// noted ones again (the same text after the edit's end, the same spacing
// down to the vpara's bottom), `oldTop` and `newTop` are the document y of
// the first such line before and after, and everything from there down
// only moved by the change of height.
struct LineResync {
  int64_t changedTop = 0;
  bool found = false;
  int64_t oldTop = 0, newTop = 0;
};

LineResync FindLineResync(const vpara* vp, const Note& n) {
  LineResync r;
  r.changedTop = vp->y;
  const Para* p = vp->para;
  const bool known = p && p->text && !editInfo.structural && p->id == editInfo.startId &&
                     editInfo.oldEndOffset >= editInfo.startOffset && editInfo.newEndOffset >= editInfo.startOffset &&
                     n.lineOffsets.size() == n.lineTops.size() && !n.lineOffsets.empty() && vp->lineCount > 0;
  if (!known) return r;
  const int oldCount = static_cast<int>(n.lineOffsets.size()), newCount = vp->lineCount;
  auto start = [&](int k) { return static_cast<int32_t>(vp->lineStart[static_cast<size_t>(k)] - p->text); };
  auto top = [&](int k) { return vp->lineY[static_cast<size_t>(k)]; };
  // Lines ending before the edit, with the same breaks and tops, stand.
  int fc = 0;
  while (fc + 1 < oldCount && fc + 1 < newCount && n.lineOffsets[static_cast<size_t>(fc)] == start(fc) &&
         n.lineTops[static_cast<size_t>(fc)] == top(fc) && n.lineOffsets[static_cast<size_t>(fc) + 1] == start(fc + 1) &&
         n.lineTops[static_cast<size_t>(fc) + 1] == top(fc + 1) && start(fc + 1) <= editInfo.startOffset)
    ++fc;
  if (fc > 0) r.changedTop = static_cast<int64_t>(vp->y) + top(fc);
  const int32_t oldEnd = editInfo.oldEndOffset, newEnd = editInfo.newEndOffset;
  for (int j = fc + 1; j < newCount; j++) {
    if (start(j) < newEnd) continue;
    const int32_t target = start(j) - newEnd + oldEnd;
    int i = fc + 1;
    while (i < oldCount && n.lineOffsets[static_cast<size_t>(i)] < target) ++i;
    if (i >= oldCount || n.lineOffsets[static_cast<size_t>(i)] != target || oldCount - i != newCount - j) continue;
    bool same = n.oldHeight - n.lineTops[static_cast<size_t>(i)] == vp->height - top(j);
    for (int m = 0; same && i + m < oldCount; m++) {
      const size_t oi = static_cast<size_t>(i + m);
      same = n.lineOffsets[oi] - oldEnd == start(j + m) - newEnd &&
             n.lineTops[oi] - n.lineTops[static_cast<size_t>(i)] == top(j + m) - top(j);
    }
    if (!same) continue;
    r.found = true;
    r.oldTop = static_cast<int64_t>(n.oldY) + n.lineTops[static_cast<size_t>(i)];
    r.newTop = static_cast<int64_t>(vp->y) + top(j);
    break;
  }
  return r;
}

// What was laid out again runs from document y changedTop to bottom, which
// stood at oldBottom before (below it only moved by delta): that band is
// drawn anew; what lies below is blitted to its new place, leaving only the
// strip the move opened to draw. A page background picture moves with the
// page: it still lines up after a move by a multiple of its tile's height;
// otherwise the window is drawn down to its bottom instead. `follows`: the
// page goes on below the band.
void RedrawMovedBand(View* v, int64_t changedTop, int64_t bottomY, int64_t oldBottomY, int32_t delta, bool follows) {
  const int64_t top = changedTop - v->scrollY;
  const int64_t bottom = bottomY - v->scrollY;
  const int64_t oldBottom = oldBottomY - v->scrollY;
  const int32_t h = v->windowHeight;
  XvtWindow screen = v->screenWindow ? v->screenWindow : v->win;
  const int tile = ViewBackgroundTileHeight(v);
  const bool blit = delta != 0 && std::abs(delta) < h && oldBottom > 0 && oldBottom < h && bottom > 0 &&
                    bottom < h && (tile <= 0 || delta % tile == 0) && follows &&
                    !(v->layoutFlags & kLayoutPrintMode) && screen;
  if (delta == 0 || !blit) {
    RedrawBand(v, top, delta == 0 ? bottom : h);
    return;
  }
  // The pixels from the old bottom to the window's bottom move by delta.
  const XvtRect band{static_cast<short>(std::min(oldBottom, bottom)), 0, static_cast<short>(h),
                     static_cast<short>(v->windowWidth)};
  xvt_dwin_scroll_rect(screen, &band, 0, delta);
  RedrawBand(v, top, bottom);
  // Moving up opened a strip at the window's bottom.
  if (delta < 0) RedrawBand(v, h + delta, h);
}

// A leaf laid out again in place: its lines from the first that changed
// down to where they line up with the noted ones again are drawn anew.
void RedrawRelaidLeaf(View* v, const Note& n) {
  vpara* vp = n.vp;
  LineResync sync = FindLineResync(vp, n);
  // Drawing places the leaf's objects: lines with objects that only move
  // are drawn again too, not moved as pixels.
  if (vp->objectCount > 0) sync.found = false;
  // Where unchanged content begins, after the edit and before it.
  const int64_t bottom = sync.found ? sync.newTop : static_cast<int64_t>(vp->y) + vp->height;
  const int64_t oldBottom = sync.found ? sync.oldTop : static_cast<int64_t>(n.oldY) + n.oldHeight;
  RedrawMovedBand(v, sync.changedTop, bottom, oldBottom, n.delta,
                  sync.found || v->documentHeight > vp->y + vp->height);
}

// A cell edit re-laid out tables: the outermost one that changed is drawn
// anew (the edited one when only its rows moved); what follows the
// outermost table moved by its change of height.
void RedrawRelaidTable(View* v, const Note& n) {
  vpara* t = TableOutermostChanged(n.vp);
  if (!t) t = n.table;
  if (n.part == Note::TablePart::Lines) {
    RedrawRelaidLeaf(v, n);
    return;
  }
  if (n.part == Note::TablePart::Rows) {
    RedrawMovedBand(v, n.rowTop, static_cast<int64_t>(t->y) + t->height,
                    static_cast<int64_t>(n.tableY) + n.tableHeight, n.delta,
                    v->documentHeight > t->y + t->height);
    return;
  }
  // Below the redrawn table nothing moved unless it is the outermost one.
  const int64_t top = t->y, bottom = static_cast<int64_t>(t->y) + t->height;
  const int64_t oldBottom = t == n.table ? static_cast<int64_t>(n.tableY) + n.tableHeight : bottom;
  RedrawMovedBand(v, top, bottom, oldBottom, t == n.table ? n.delta : 0,
                  v->documentHeight > n.table->y + n.table->height);
}

// An edit inside one paragraph of a table cell: the cell is measured again
// and its table's rows re-flowed, or the tables around it laid out again,
// and what follows the outermost table moves by its change of height.
// False, with nothing laid out, where the whole view has to be laid out.
bool RelayoutCellEdit(View* v, Note* n) {
  vpara* vp = n->vp;
  vpara* cell = VparaEditedCell(vp);
  vpara* top = nullptr;
  for (vpara* a = cell; a; a = a->parent)
    if (a->para && a->para->code == TAG_TABLE) top = a;
  if (!cell || !top || TableEditLaysOutView(cell) || (v->layoutFlags & kLayoutPrintMode)) return false;
  // The line starts point into the text as it is now.
  for (int k = 0; k < vp->lineCount; k++)
    vp->lineStart[static_cast<size_t>(k)] =
        vp->para->text + std::min<int32_t>(n->lineOffsets[static_cast<size_t>(k)], vp->para->length);
  ViewLineStateForget(v, vp);
  v->measuredLine = nullptr;
  lineMeasureCache.view = nullptr;
  n->table = top;
  n->tableY = top->y;
  n->tableHeight = top->height;
  if (!ViewRemetricTable(v, cell, vp)) return false;
  n->delta = top->height - n->tableHeight;
  // Only the table's rows re-flowed (no table was laid out whole): the
  // edited lines alone are drawn again when nothing else moved, else the
  // rows from the edited cell's down.
  vpara* t = TableOfCell(cell);
  const TableMetrics* m = t == top && t->Table() && !(t->Table()->frameRules & kTableRelayoutPending) ? t->Table() : nullptr;
  const TableCellPlace* place = m && cell->para && cell->para->code != TAG_CAPTION ? TablePlaceOf(m, cell) : nullptr;
  if (place && place->row >= 0 && static_cast<size_t>(place->row) < m->rowY.size() &&
      m->rowHeight.size() == m->prevRowHeight.size()) {
    const bool rowsKept = n->delta == 0 && m->rowHeight == m->prevRowHeight;
    n->part = rowsKept && vp->y == n->oldY && vp->height == n->oldHeight ? Note::TablePart::Lines
                                                                          : Note::TablePart::Rows;
    n->delta = n->part == Note::TablePart::Lines ? 0 : n->delta;
    n->rowTop = m->rowY[static_cast<size_t>(place->row)] - m->cellPadding - m->cellSpacing - m->border - 1;
  }
  return true;
}

// An insertion that split the noted leaf into a run of sibling leaves
// (a paste of several paragraphs at the caret): the old vpara takes the
// first, new vparas are laid out for the rest and what follows moves by the
// change of height. False, with nothing changed, where the layout has to be
// built whole.
bool RelayoutInsertedParas(View* v, Note* n) {
  vpara* vp = n->vp;
  Para* first = editInfo.firstPara;
  Para* last = editInfo.endPara;
  if (!vp || vp->firstChild || !first || !last || vp->para != first || editInfo.oldEndOffset < 0) return false;
  if (v->needsFormat || n->floats || HasFloats(v) || InTable(vp) || (v->layoutFlags & kLayoutPrintMode))
    return false;
  // Objects of the text after the split now belong to the last paragraph.
  if (vp->objectCount > 0 || static_cast<int>(n->lineOffsets.size()) != vp->lineCount) return false;
  // Only leaves were put in between, and the vpara after still shows the
  // paragraph after the last one (nothing else was removed or moved).
  int count = 0;
  for (Para* p = first;; p = p->next) {
    if (!p || p->child || p->parent != first->parent || !p->text || p->code == TAG_TABLE) return false;
    if (html_in_pre(p)) return false;
    ++count;
    if (p == last) break;
  }
  if (count < 2 || (vp->next ? vp->next->para != last->next : last->next != nullptr)) return false;
  const std::vector<vpara*> made = VparasTake(count - 1);
  if (made.empty()) return false;
  const int64_t oldBottom = static_cast<int64_t>(n->oldY) + n->oldHeight;
  for (int k = 0; k < vp->lineCount; k++)
    vp->lineStart[static_cast<size_t>(k)] =
        first->text + std::min<int32_t>(n->lineOffsets[static_cast<size_t>(k)], first->length);
  FormatLeaf(v, vp);
  // In the edit's own view, which goes to the caret after them, those far
  // above the window are left to the idle pass.
  vpara* prev = v == editInfo.view ? ViewLinkInsertedLazily(v, vp, made, FormatLeaf)
                                   : VparasLinkAfter(v, vp, made, FormatLeaf);
  const int64_t bottom = static_cast<int64_t>(prev->y) + prev->height;
  n->delta = static_cast<int32_t>(bottom - oldBottom);
  ViewShiftFollowing(v, prev, n->delta);
  n->spliced = true;
  return true;
}

}  // namespace

void ViewShiftFollowing(View* view, vpara* vp, int32_t delta) {
  if (delta == 0) return;
  for (vpara* a = vp->parent; a; a = a->parent) a->height += delta;
  ViewBandsShiftAfter(view, vp, delta);
  for (int i = 0; i < view->anchorCount; i++)
    if (view->anchors[i].y >= vp->y + vp->height - delta) view->anchors[i].y += delta;
  view->documentHeight += delta;
  ViewDocHeightWithFloats(view);
}

bool EditViewIsLive(View* view) {
  const LayoutHooks& h = LayoutHooksGet();
  return !h.viewIsLive || h.viewIsLive(view);
}

// ---- Chunky mode -----------------------------------------------------------------

int ChunkyCheck(DocInfo* doc) {
  if (!chunky.idleRegistered) {
    chunky.idleRegistered = true;
    DocServices& s = DocServicesGet();
    if (s.idleTaskAdd) s.idleTaskAdd(ChunkyIdleReset);
  }
  if (chunky.on) return 1;
  if (chunky.hold > 0) return 0;
  if (chunky.doc == doc) {
    ++chunky.count;
  } else {
    chunky.doc = doc;
    chunky.count = 0;
  }
  if (chunky.count > 20 && doc && !(doc->flags & kDocSingleParagraphEdit)) {
    for (View* v = doc->views; v; v = v->nextView) v->needsFormat = true;
    chunky.on = true;
    DebugLog("start chunky...\n");
  }
  return chunky.on ? 1 : 0;
}

int ChunkyEnter(DocInfo* doc) {
  if (chunky.on) return 1;
  chunky.idleRegistered = true;
  chunky.on = true;
  chunky.doc = doc;
  chunky.count = 20;
  return 0;
}

void ChunkyLeave(DocInfo* doc) {
  chunky.on = false;
  chunky.doc = nullptr;
  chunky.count = 0;
  chunky.idleRegistered = false;
  if (doc)
    for (View* v = doc->views; v; v = v->nextView) v->needsFormat = true;
}

void ChunkyIdleReset() {
  if (chunky.on) DebugLog("...end chunky\n");
  chunky.on = false;
  chunky.doc = nullptr;
  chunky.count = 0;
}

bool ChunkyIsOn() { return chunky.on; }

ChunkyHold::ChunkyHold(DocInfo* doc) : doc_(doc) { ++chunky.hold; }

ChunkyHold::~ChunkyHold() {
  if (--chunky.hold > 0 || !doc_) return;
  for (View* v = doc_->views; v; v = v->nextView) {
    if (!IsLive(v) || v->needsFormat) continue;
    if (SelectionIsCaret(v->selection)) ViewPlaceCaret(v);
    else ViewShowSelection(v, &v->selection);
  }
}

void DocFormatPendingViews(DocInfo* doc) {
  if (!doc) return;
  DocLazyLayoutFinish(doc);
  bool pending = false;
  for (View* v = doc->views; v; v = v->nextView) pending |= v->needsFormat && IsLive(v);
  if (!pending) return;
  DocSaveSelections(doc);
  for (View* v = doc->views; v; v = v->nextView) {
    if (!IsLive(v)) continue;
    if (!v->needsFormat) {
      ViewRestoreSelection(v);
      continue;
    }
    ViewRelayout(v);
    ViewRestoreSelection(v);
    ViewRedrawAll(v);
    if (SelectionIsCaret(v->selection)) ViewPlaceCaret(v);
    else ViewShowSelection(v, &v->selection);
  }
}

// ---- Keeping selections by id ------------------------------------------------------

void DocSaveSelections(DocInfo* doc) {
  if (!doc || !doc->root) return;
  for (View* v = doc->views; v; v = v->nextView) {
    if (v->savedSel.paraId != -2 || !IsLive(v)) continue;
    ViewSavedSelection& k = v->savedSel;
    k = ViewSavedSelection{0, 0, 0, 0};
    v->layoutFlags &= ~(kLayoutKeptAtStart | kLayoutKeptAtEnd);
    ViewSelection& s = v->selection;
    if (SelectionIsCaret(s)) {
      if (v->caretPos.vp) {
        k.paraId = k.endParaId = PositionParaId(v->caretPos);
        k.offset = k.endOffset = v->caretPos.offset;
      }
      v->caretPos.vp = nullptr;
      v->caretPos.offset = 0;
    } else {
      k.paraId = PositionParaId(s.anchor);
      k.offset = s.anchor.offset;
      k.endParaId = PositionParaId(s.end);
      k.endOffset = s.end.offset;
      if (v->sparePos.vp == s.anchor.vp && v->sparePos.offset == s.anchor.offset) v->layoutFlags |= kLayoutKeptAtStart;
      else if (v->sparePos.vp == s.end.vp && v->sparePos.offset == s.end.offset) v->layoutFlags |= kLayoutKeptAtEnd;
      s.anchor.offset = s.end.offset = 0;
    }
    s.anchor.vp = s.end.vp = nullptr;
    v->caretPos.vp = nullptr;
  }
}

void ViewRestoreSelection(View* view) {
  if (!view || view->savedSel.paraId == -2) return;
  ViewSavedSelection k = view->savedSel;
  view->savedSel.paraId = -2;
  ViewSelection s;
  if (k.paraId == k.endParaId && k.offset == k.endOffset) {
    ViewGetPositionNear(view, nullptr, k.paraId, k.offset, &view->caretPos);
    view->caretPos.flags &= ~(kSelCaret | kSelShown | kSelElement);
    s.anchor = view->caretPos;
    s.anchor.flags |= kSelCaret;
    s.end = view->caretPos;
    view->selection = s;
    return;
  }
  ViewMakeSelectionShown(view, &s, k.paraId, k.offset, k.endParaId, k.endOffset);
  s.anchor.flags &= ~kSelShown;
  view->selection = s;
  if (view->layoutFlags & kLayoutKeptAtStart) view->sparePos = s.anchor;
  else if (view->layoutFlags & kLayoutKeptAtEnd) view->sparePos = s.end;
}

// ---- The three steps -----------------------------------------------------------------

void ViewsNoteEdit(DocInfo* doc, ViewSelection* range) {
  // Notes belong to one edit: one the burst skips must not find those of
  // an earlier edit, whose views and vparas may be gone.
  notes.clear();
  DocLazyLayoutFinish(doc);
  if (!doc || ChunkyCheck(doc)) return;
  const int32_t startId = range ? PositionParaId(range->anchor) : -1;
  for (View* v = doc->views; v; v = v->nextView) {
    if (!IsLive(v)) continue;
    Note n;
    n.view = v;
    n.floats = HasFloats(v);
    n.own = range == &v->selection || v == editInfo.view;
    // Highlights come off before pixels change; they are drawn again after.
    ViewHideSelection(v, &v->selection);
    ViewEraseCaret(v);
    if (!n.own) KeepSelection(v, &n);
    // The edit's own view names its vpara in the range.
    vpara* hint = n.own && range && range->anchor.vp && PositionParaId(range->anchor) == startId ? range->anchor.vp
                                                                                                   : nullptr;
    vpara* vp = hint ? hint : ViewFindVpara(v, nullptr, startId);
    n.vp = vp;
    if (vp && vp->para && vp->para->text) {
      for (int k = 0; k < vp->lineCount; k++) {
        n.lineOffsets.push_back(static_cast<int32_t>(vp->lineStart[static_cast<size_t>(k)] - vp->para->text));
        n.lineTops.push_back(vp->lineY[static_cast<size_t>(k)]);
      }
      n.oldHeight = vp->height;
      n.oldY = vp->y;
    }
    notes.push_back(n);
  }
}

void ViewsRelayoutEdit(DocInfo* doc, ViewSelection* range) {
  (void)range;
  if (!doc || ChunkyCheck(doc)) return;
  for (Note& n : notes) {
    View* v = n.view;
    v->viewFlags &= ~kViewFlagSingleLine;
    v->linksStale = true;
    vpara* vp = n.vp;
    // Floats may stand beside lines of other paragraphs: such pages are laid
    // out whole.
    const bool single = !editInfo.structural && vp && !vp->firstChild && vp->para && vp->para->text &&
                        vp->para->id == editInfo.startId && !InTable(vp) && !v->needsFormat &&
                        !n.floats && !HasFloats(v) &&
                        static_cast<int>(n.lineOffsets.size()) == vp->lineCount;
    auto rebuild = [&] {
      ViewFreeLayout(v);
      v->sparePos = ViewPosition();
      v->caretPos.vp = nullptr;
      v->selection.anchor.vp = v->selection.end.vp = nullptr;
      ViewRelayout(v);
      n.full = true;
      n.quick = false;
      if (v == editInfo.view) editInfo.rebuilt = editInfo.redrawnWhole = true;
      RestoreKept(v, n);
    };
    if (!single && editInfo.structural && vp && vp->para == editInfo.firstPara) {
      v->sparePos = ViewPosition();
      ViewLineStateForget(v, vp);
      v->measuredLine = nullptr;
      lineMeasureCache.view = nullptr;
      if (RelayoutInsertedParas(v, &n)) {
        // A float came in with them (an undone deletion of one).
        if (HasFloats(v)) {
          rebuild();
          continue;
        }
        if (v == editInfo.view) editInfo.redrawnWhole = true;
        RestoreKept(v, n);
        continue;
      }
    }
    if (!editInfo.structural && vp && !vp->firstChild && vp->para && vp->para->text &&
        vp->para->id == editInfo.startId && InTable(vp) && !v->needsFormat && !v->leftFloats && !v->rightFloats &&
        static_cast<int>(n.lineOffsets.size()) == vp->lineCount && RelayoutCellEdit(v, &n)) {
      RestoreKept(v, n);
      continue;
    }
    if (!single) {
      // Vparas would be reused for other paragraphs, with objects of the
      // old ones: the layout is built afresh.
      rebuild();
      continue;
    }
    // The line starts point into the text as it is now.
    const char* text = vp->para->text;
    for (int k = 0; k < vp->lineCount; k++)
      vp->lineStart[static_cast<size_t>(k)] = text + std::min<int32_t>(n.lineOffsets[static_cast<size_t>(k)], vp->para->length);
    ViewLineStateForget(v, vp);
    v->measuredLine = nullptr;
    lineMeasureCache.view = nullptr;
    bool quick = false;
    // The quick re-wrap breaks from the changed line's start as it stands: it
    // is not used where a full format would treat the line's start
    // differently (leading blanks, preformatted lines).
    bool leadingBlanks = false;
    for (int32_t i = 0; i < vp->para->length;) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if (c == kTagByte) {
        i += std::max(1, html_item_len(text + i));
        continue;
      }
      leadingBlanks = LineCharClass(c) == 1;
      break;
    }
    if ((doc->flags & kDocSingleParagraphEdit) && editInfo.oldEndOffset == editInfo.startOffset &&
        !leadingBlanks && !html_in_pre(vp->para))
      quick = ViewTryQuickRewrap(v, vp, vp->para, editInfo.startOffset, editInfo.newEndOffset) != 0;
    if (quick) {
      n.quick = true;
    } else {
      v->viewFlags &= ~kViewFlagSingleLine;
      FormatLeaf(v, vp);
      n.delta = vp->height - n.oldHeight;
      ViewShiftFollowing(v, vp, n.delta);
    }
    // The edit put a float in: it may stand beside the paragraphs below, so
    // the page is laid out whole after all.
    if (HasFloats(v)) {
      rebuild();
      continue;
    }
    RestoreKept(v, n);
  }
}

void ViewsRedrawEdit(DocInfo* doc, ViewSelection* range, int mode) {
  if (!doc || ChunkyCheck(doc)) {
    notes.clear();
    return;
  }
  for (Note& n : notes) {
    View* v = n.view;
    ViewInvalidatePositions(v);
    if (n.full || n.spliced || !n.vp) {
      ViewRedrawAll(v);
    } else if (n.table) {
      RedrawRelaidTable(v, n);
    } else if (n.quick) {
      vpara* vp = n.vp;
      ViewPosition p;
      p.vp = vp;
      p.offset = editInfo.startOffset;
      p.flags = kPosText;
      ViewPositionToPoint(v, &p);
      ViewRedrawLine(v, vp, editInfo.startOffset, p.x);
    } else {
      RedrawRelaidLeaf(v, n);
    }
    v->viewFlags &= ~kViewFlagSingleLine;
    if (mode >= 0) ViewInvalidateMenus(v);
    // Under a hold the selections are drawn once, when it ends.
    if (!n.own && chunky.hold == 0) {
      if (SelectionIsCaret(v->selection)) ViewPlaceCaret(v);
      else ViewShowSelection(v, &v->selection);
    }
  }
  (void)range;
  notes.clear();
}

// ---- Offsets of inline objects after a text replacement ---------------------------

void ViewsShiftObjectOffsets(DocInfo* doc, int32_t paraId, int32_t start, int32_t end, const char* removed) {
  if (!doc) return;
  // Only the text after the removed run's last paragraph-level item stood
  // where the new text is.
  const char* tail = removed ? removed : "";
  for (const char* p = tail; *p; p += std::max(1, html_item_len(p))) {
    if (static_cast<unsigned char>(*p) != kTagByte) continue;
    const int code = html_item_code(p);
    const int c = code == TAG_END ? (html_item_attr_len(p) >= 1 ? static_cast<unsigned char>(p[4]) : -1) : code;
    if (c >= 48 && c <= 83) tail = p + std::max(1, html_item_len(p));
  }
  const int32_t tailLen = html_text_len(tail);
  const int32_t shift = (end - start) - tailLen;
  const int32_t removedLen = html_text_len(removed ? removed : "");
  for (View* v = doc->views; v; v = v->nextView) {
    if (!IsLive(v)) continue;
    // The vpara the edit's note found, else a search from the caret's.
    vpara* vp = nullptr;
    for (const Note& n : notes)
      if (n.view == v && n.vp && n.vp->para && n.vp->para->id == paraId) vp = n.vp;
    if (!vp) vp = ViewFindVpara(v, v->caretPos.vp, paraId);
    if (!vp) continue;
    // Objects whose tag items went with the removed text go too.
    if (removedLen > 0)
      for (int i = vp->objectCount; i-- > 0;) {
        InlineObject& o = vp->objects[i];
        if (o.para != vp->para || o.offset < start || o.offset >= start + removedLen) continue;
        InlineObjectDrop(v, vp, i);
      }
    if (shift == 0) continue;
    for (int i = 0; i < vp->objectCount; i++) {
      InlineObject& o = vp->objects[i];
      if (o.para == vp->para && (o.offset > start || (o.offset == start && tailLen == 0))) o.offset += shift;
    }
    vpara* form = vp;
    while (form && !(form->para && form->para->code == TAG_FORM)) form = form->parent;
    if (form && form != vp)
      for (int i = 0; i < form->objectCount; i++) {
        InlineObject& o = form->objects[i];
        if (o.para == vp->para && o.offset >= start) o.offset += shift;
      }
  }
}

namespace {
const bool shiftHookInstalled = (UndoSetShiftHook(ViewsShiftObjectOffsets), true);
}  // namespace
