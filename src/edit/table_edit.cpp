// Table editing commands (see table_edit.h). The grid a command works from
// is the one the view laid out (spans clamped and cut as the layout cuts
// them, so a ROWSPAN of 65535 covers no more rows than the table has); the
// changes go into the tree through table_tree's recorded primitives, the
// page is numbered once at the end, and every view is laid out again.
#include "edit/table_edit.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/internal_error.h"
#include "base/mem.h"
#include "document/page.h"
#include "document/para_code.h"
#include "document/deferred_ids.h"
#include "document/para_edit.h"
#include "document/table_tree.h"
#include "document/undo.h"
#include "edit/format.h"
#include "edit/para_step.h"
#include "edit/text_edit.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_win.h"
#include "view/caret.h"
#include "view/edit.h"
#include "view/lazy_layout.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/table.h"
#include "view/table_remetric.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

bool IsCellCode(int code) { return code == TAG_TD || code == TAG_TH; }
bool IsGroupCode(int code) { return code == TAG_THEAD || code == TAG_TBODY || code == TAG_TFOOT; }

// ---- Attribute text, copied as written ----------------------------------------------

// The attribute `name` of p as written (" NAME=value"), or "".
std::string RawAttr(const Para* p, const char* name) {
  const char* a = p ? p->Attrs() : nullptr;
  if (!a) return "";
  const char* after = nullptr;
  const char* at = html_find_attr(a, static_cast<int>(std::strlen(a)), p->code, nullptr, 0, name, &after);
  if (!at || !after || after < at) return "";
  while (at < after && (*at == ' ' || *at == '\t' || *at == '\r' || *at == '\n')) ++at;
  return " " + std::string(at, static_cast<size_t>(after - at));
}

std::string RawAttrs(const Para* p, std::initializer_list<const char*> names) {
  std::string out;
  for (const char* n : names) out += RawAttr(p, n);
  return out;
}

// p's attribute text without the named attributes, the rest as written.
std::string RawWithout(const Para* p, std::initializer_list<const char*> names) {
  std::string a = p && p->Attrs() ? p->Attrs() : "";
  for (const char* n : names) {
    for (;;) {
      const char* after = nullptr;
      const char* at = html_find_attr(a.c_str(), static_cast<int>(a.size()), p->code, nullptr, 0, n, &after);
      if (!at || !after || after < at) break;
      size_t from = static_cast<size_t>(at - a.c_str());
      while (from > 0 && (a[from - 1] == ' ' || a[from - 1] == '\t' || a[from - 1] == '\r' || a[from - 1] == '\n'))
        --from;
      a.erase(from, static_cast<size_t>(after - a.c_str()) - from);
    }
  }
  return a;
}

bool HasAttr(const Para* p, const char* name) { return !RawAttr(p, name).empty(); }

std::string AttrValue(const Para* p, const char* name) {
  char buf[400];
  if (!p || !html_attr(p->Attrs(), p->code, buf, sizeof buf, name)) return "";
  return buf;
}

long AttrNumber(const Para* p, const char* name, long dflt) {
  const std::string v = AttrValue(p, name);
  if (v.empty()) return dflt;
  return std::atol(v.c_str());
}

// Changes p's attribute text (code kept) when it differs, recorded.
void SetAttrs(DocInfo* doc, Para* p, const std::string& attrs) {
  const std::string old = p->Attrs() ? p->Attrs() : "";
  if (old != attrs) ParaSetCodeRecorded(doc, p, p->code, attrs.c_str(), false);
}

// ---- Where the command works ----------------------------------------------------------

struct Where {
  DocInfo* doc = nullptr;
  vpara* tableVp = nullptr;
  TableMetrics* m = nullptr;
  Para* table = nullptr;
  vpara* cellVp = nullptr;
  Para* cell = nullptr;
  TableCellPlace place;
};

vpara* StartVpara(View* view) {
  if (SelectionIsCaret(view->selection)) return view->caretPos.vp;
  ViewPosition a, b;
  SelectionOrdered(view->selection, &a, &b);
  return a.vp;
}

void Ready(View* view) {
  DocLazyLayoutFinish(view->doc);
  DocFormatPendingViews(view->doc);
}

bool FindCell(View* view, Where* w, bool tell = true) {
  Ready(view);
  vpara* vp = StartVpara(view);
  while (vp && !(vp->para && IsCellCode(vp->para->code))) vp = vp->parent;
  vpara* t = vp ? TableOfCell(vp) : nullptr;
  TableMetrics* m = t ? t->Table() : nullptr;
  const TableCellPlace* pl = m ? TablePlaceOf(m, vp) : nullptr;
  if (!pl || !t->para) {
    if (tell) xvt_dm_post_error("Not in a table");
    return false;
  }
  w->doc = view->doc;
  w->tableVp = t;
  w->m = m;
  w->table = t->para;
  w->cellVp = vp;
  w->cell = vp->para;
  w->place = *pl;
  return true;
}

bool FindTable(View* view, Where* w) {
  Ready(view);
  vpara* vp = StartVpara(view);
  while (vp && !(vp->para && vp->para->code == TAG_TABLE)) vp = vp->parent;
  if (!vp || !vp->Table()) return false;
  w->doc = view->doc;
  w->tableVp = vp;
  w->m = vp->Table();
  w->table = vp->para;
  return true;
}

const TableCellPlace* PlaceOf(const Where& w, vpara* cell) { return cell ? TablePlaceOf(w.m, cell) : nullptr; }

vpara* Slot(const Where& w, int32_t r, int32_t c) { return TableSlot(w.m, r, c); }

// The TR vparas of the table, by row.
std::vector<vpara*> RowVparas(vpara* table) {
  std::vector<vpara*> rows;
  for (vpara* g = table->firstChild; g; g = g->next) {
    if (!g->para || !IsGroupCode(g->para->code)) continue;
    for (vpara* tr = g->firstChild; tr; tr = tr->next)
      if (tr->para && tr->para->code == TAG_TR) rows.push_back(tr);
  }
  return rows;
}

// The TR vpara after tr in the table (in its row group or a later one), or null.
vpara* NextRowVpara(vpara* tr) {
  for (vpara* n = tr->next; n; n = n->next)
    if (n->para && n->para->code == TAG_TR) return n;
  for (vpara* g = tr->parent ? tr->parent->next : nullptr; g; g = g->next) {
    if (!g->para || !IsGroupCode(g->para->code)) continue;
    for (vpara* n = g->firstChild; n; n = n->next)
      if (n->para && n->para->code == TAG_TR) return n;
  }
  return nullptr;
}

// The last cell of the row (a TR vpara) whose column lies below `column`
// and that is not one of `skip`, or null.
Para* LastCellBefore(const Where& w, vpara* tr, int32_t column, const std::unordered_set<const Para*>* skip = nullptr) {
  Para* last = nullptr;
  for (vpara* c = tr->firstChild; c; c = c->next) {
    if (!c->para || !IsCellCode(c->para->code)) continue;
    const TableCellPlace* pl = PlaceOf(w, c);
    if (!pl || pl->column >= column) continue;
    if (skip && skip->count(c->para)) continue;
    last = c->para;
  }
  return last;
}

// Inserts a new cell after `after` (at the row's start when null).
void AddCellAfter(DocInfo* doc, Para* tr, Para* after, int code, const std::string& attrs) {
  Para* cell = TableTreeNewCell(code, attrs.c_str());
  TableTreeInsertCell(doc, false, tr, after ? TableTreeChildIndex(after) + 1 : 0, cell);
}

std::string ModelAttrs(const Para* model) { return model ? RawAttrs(model, {"BGCOLOR", "VALIGN", "ALIGN"}) : ""; }

bool CellIsEmpty(const Para* cell) {
  if (!cell || !cell->child) return true;
  const Para* c = cell->child;
  return !c->next && c->code == TAG_P && !c->child && c->length == 0;
}

bool AskDeleteNonEmpty() {
  XvtModalBox box;
  box.kind = XvtBoxKind::Ask;
  box.title = "Non-Empty Cells";
  box.text = "At least one of the table cells you are attempting to delete contains data.\nDelete it anyway?";
  box.buttons[0] = "Delete";
  box.buttons[1] = "Cancel";
  box.nbuttons = 2;
  xvt_dm_before_ask();
  return xvt_dm_run_box(box) == 1;
}

// A cell crosses from row r - 1 into row r (or, forward, from r into r + 1).
bool RowSpanned(const Where& w, int32_t r, bool forward) {
  for (int32_t c = 0; c < w.m->columns; c++) {
    const TableCellPlace* pl = PlaceOf(w, Slot(w, r, c));
    if (!pl) continue;
    if (pl->row < r) return true;
    if (forward && pl->rowEnd > r + 1) return true;
  }
  return false;
}

bool ColumnSpanned(const Where& w, int32_t c, bool forward) {
  for (int32_t r = 0; r < w.m->rows; r++) {
    const TableCellPlace* pl = PlaceOf(w, Slot(w, r, c));
    if (!pl) continue;
    if (pl->column < c) return true;
    if (forward && pl->columnEnd > c + 1) return true;
  }
  return false;
}

// ---- The undo step ---------------------------------------------------------------------

bool Linked(DocInfo* doc, const Para* p) {
  if (!p) return false;
  while (p->parent) p = p->parent;
  for (const Para* t = doc->root; t; t = t->next)
    if (t == p) return true;
  return false;
}

struct Step {
  View* view;
  edit_para::Step s;
  Para* anchor = nullptr;
  int32_t anchorOffset = 0;
  Para* end = nullptr;
  int32_t endOffset = 0;
  bool caret = true;
  // A row put in alone (Insert Row): the views lay out just that row where they can.
  Para* newRow = nullptr;
  // A row taken out alone (Delete Row), with its table: the same in reverse.
  Para* goneRow = nullptr;
  Para* goneTable = nullptr;
};

Step Begin(View* view) {
  Step st{view, edit_para::Begin(view)};
  ViewSelection& sel = view->selection;
  st.caret = SelectionIsCaret(sel);
  if (st.caret) {
    st.anchor = view->caretPos.vp ? view->caretPos.vp->para : nullptr;
    st.anchorOffset = view->caretPos.offset;
  } else {
    st.anchor = sel.anchor.vp ? sel.anchor.vp->para : nullptr;
    st.anchorOffset = sel.anchor.offset;
    st.end = sel.end.vp ? sel.end.vp->para : nullptr;
    st.endOffset = sel.end.offset;
  }
  return st;
}

void CaretInto(View* view, Para* cell) {
  vpara* cv = cell ? ViewFindVparaOfPara(view, cell) : nullptr;
  vpara* leaf = cv ? VparaFirstLeaf(cv) : nullptr;
  if (leaf && leaf->para) ViewSelectRange(view, leaf->para->id, 0, leaf->para->id, 0);
}

// The selection again on the vparas it stands on, when a change kept
// them: no lookup by id, which would number the page first.
void ReselectInPlace(View* view) {
  ViewSelection s = view->selection;
  const bool caret = SelectionIsCaret(s);
  ViewPosition a = caret ? view->caretPos : s.anchor, e = caret ? view->caretPos : s.end;
  if (!caret && PositionBefore(e, a)) std::swap(a, e);
  for (ViewPosition* p : {&a, &e}) {
    p->flags = (p->flags & ~(kPosCoords | kPosCaretLeft | kSelCaret | kSelShown | kSelElement)) | kPosText;
    ViewCompletePosition(view, p);
  }
  s.anchor = a;
  s.end = e;
  if (caret) s.anchor.flags |= kSelCaret;
  view->caretPos = a;
  if (caret) {
    ViewSetSelection(view, &s);
    ViewScrollToCaret(view);
  } else {
    ViewShowCaret(view, false);
    ViewSetSelection(view, &s);
  }
}

// Ends the command: one undo step (flagged for a chunky replay when asked),
// every view laid out again, and the selection where it was, or in the
// first leaf of `caretCell` when given or when the selection's paragraph went.
void Finish(Step& st, Para* caretCell = nullptr, bool chunky = false) {
  DocInfo* doc = st.view->doc;
  if (st.newRow) {
    // The row's own nodes are numbered; the rest of the page waits for
    // the next command, key, click or idle pass (most of the command's
    // cost in a long table was renumbering every node below the row).
    TableTreeNumberNew(doc, st.newRow);
    if (ViewsTableRowInserted(doc, TableTreeTableOf(st.newRow), st.newRow) && !caretCell) {
      edit_para::EndAfterInsert(st.s);
      ReselectInPlace(st.view);
      ViewInvalidateMenus(st.view);
      return;
    }
    TableTreeRenumber(doc);
  } else if (st.goneRow) {
    const bool rowOnly = ViewsTableRowRemoved(doc, st.goneTable, st.goneRow);
    TableTreeRenumber(doc);
    if (rowOnly) {
      edit_para::EndAfterInsert(st.s);
      if (caretCell && Linked(doc, caretCell)) CaretInto(st.view, caretCell);
      else ReselectInPlace(st.view);
      ViewInvalidateMenus(st.view);
      return;
    }
  } else {
    TableTreeRenumber(doc);
    edit_para::RelayoutAll(doc);
  }
  edit_para::EndAfterInsert(st.s);
  if (chunky && doc->undoList && doc->undoList != st.s.top && doc->undoList->kind == kUndoGroup)
    doc->undoList->flags |= kUndoChunkyReplay;
  if (caretCell && Linked(doc, caretCell)) {
    CaretInto(st.view, caretCell);
  } else if (Linked(doc, st.anchor) && (st.caret || Linked(doc, st.end))) {
    const int32_t a = std::min<int32_t>(st.anchorOffset, st.anchor->length);
    if (st.caret)
      ViewSelectRange(st.view, st.anchor->id, a, st.anchor->id, a);
    else
      ViewSelectRange(st.view, st.anchor->id, a, st.end->id, std::min<int32_t>(st.endOffset, st.end->length));
  }
  ViewInvalidateMenus(st.view);
}

bool Refused(View* view) { return !view || !view->doc || ViewEditRefused(view); }

// The code of a new cell of the kind of `cell`.
int KindOf(const Para* cell) { return cell && cell->code == TAG_TH ? TAG_TH : TAG_TD; }

}  // namespace

// ---- Rows and columns ------------------------------------------------------------------

void ViewInsertRow(View* view, bool below) {
  if (Refused(view)) return;
  Where w;
  if (!FindCell(view, &w)) return;
  const int32_t r = below ? w.place.rowEnd : w.place.row;
  if (r < w.m->rows && RowSpanned(w, r, false)) {
    xvt_dm_post_error("You may not insert a row in the middle of a merged cell");
    return;
  }
  // The new row goes before row r, or after the last row: walked to from
  // the caret's row, not through the whole table.
  vpara* at = w.cellVp->parent;
  if (!at || !at->para || at->para->code != TAG_TR) {
    xvt_dm_post_error("Not in a table");
    return;
  }
  bool past = false;  // row r is past the last TR: the row goes after it
  for (int32_t k = w.place.row; k < r && !past; k++) {
    if (vpara* n = NextRowVpara(at)) at = n;
    else past = true;
  }
  Para* group = at->para->parent;
  const int32_t index = TableTreeChildIndex(at->para) + (past ? 1 : 0);
  // Its cells look like the cell in column 0 of the row above it.
  vpara* above = r > 0 ? Slot(w, r - 1, 0) : nullptr;
  const std::string attrs = ModelAttrs(above ? above->para : nullptr);
  Step st = Begin(view);
  // The row is made whole before it goes in: one record, which its undo
  // and redo replay as one row in or out.
  Para* tr = ParaNew(TAG_TR, nullptr);
  Para** tail = &tr->child;
  for (int32_t c = 0; c < w.m->columns; c++) {
    Para* cell = TableTreeNewCell(TAG_TD, attrs.c_str());
    cell->parent = tr;
    *tail = cell;
    tail = &cell->next;
  }
  TableTreeInsertRow(w.doc, false, group, index, tr);
  st.newRow = tr;
  Finish(st);
}

bool ViewFillRowAtPoint(View* view, int32_t x, int32_t y) {
  vpara* t = nullptr;
  int r = 0, c = 0;
  if (!view || !view->doc || !TableEmptySlotAtPoint(view, x, y, &t, &r, &c) || !t->para) return false;
  Para* tr = TableTreeRow(t->para, r);
  if (!tr || Refused(view)) return false;
  // A new cell takes the next free slot of its row: one for each free
  // slot up to the clicked one.
  const TableMetrics* m = t->Table();
  int32_t missing = 0;
  for (int j = 0; j <= c; j++) missing += TableSlot(m, r, j) ? 0 : 1;
  Para* last = tr->child;
  while (last && last->next) last = last->next;
  Step st = Begin(view);
  for (int32_t k = 0; k < missing; k++) {
    AddCellAfter(view->doc, tr, last, TAG_TD, "");
    last = last ? last->next : tr->child;
  }
  Finish(st);
  return true;
}

void ViewInsertColumn(View* view, bool right) {
  if (Refused(view)) return;
  Where w;
  if (!FindCell(view, &w)) return;
  const int32_t c = right ? w.place.columnEnd : w.place.column;
  if (c < w.m->columns && ColumnSpanned(w, c, false)) {
    xvt_dm_post_error("You may not insert a column in the middle of a merged cell");
    return;
  }
  std::vector<vpara*> rows = RowVparas(w.tableVp);
  Step st = Begin(view);
  for (vpara* trv : rows) {
    // After the last cell of the row before the column, looking like it.
    Para* before = c > 0 ? LastCellBefore(w, trv, c) : nullptr;
    AddCellAfter(w.doc, trv->para, before, TAG_TD, ModelAttrs(before));
  }
  Finish(st);
}

void ViewDeleteRow(View* view) {
  if (Refused(view)) return;
  Where w;
  if (!FindCell(view, &w)) return;
  const int32_t r = w.place.row;
  std::vector<vpara*> rows = RowVparas(w.tableVp);
  if (r >= static_cast<int32_t>(rows.size())) return;
  vpara* trv = rows[static_cast<size_t>(r)];
  bool empty = true;
  for (vpara* c = trv->firstChild; c && empty; c = c->next)
    if (c->para && IsCellCode(c->para->code)) empty = CellIsEmpty(c->para);
  if (!empty && !AskDeleteNonEmpty()) return;
  if (w.m->rows <= 1 || rows.size() <= 1) {
    xvt_dm_post_error("You may not remove the last row of a table");
    return;
  }
  if (RowSpanned(w, r, true)) {
    xvt_dm_post_error("You may not remove a row which cells span");
    return;
  }
  // The caret goes to the cell below in its column, else the one above.
  vpara* next = r + 1 < w.m->rows ? Slot(w, r + 1, w.place.column) : nullptr;
  if (!next && r > 0) next = Slot(w, r - 1, w.place.column);
  Step st = Begin(view);
  st.goneRow = trv->para;
  st.goneTable = TableTreeTableOf(trv->para);
  TableTreeRemoveRow(w.doc, false, trv->para);
  Finish(st, next ? next->para : nullptr);
}

void ViewDeleteColumn(View* view) {
  if (Refused(view)) return;
  Where w;
  if (!FindCell(view, &w)) return;
  const int32_t c = w.place.column;
  std::vector<Para*> doomed;
  bool empty = true;
  for (int32_t r = 0; r < w.m->rows; r++) {
    vpara* s = Slot(w, r, c);
    const TableCellPlace* pl = PlaceOf(w, s);
    if (!pl || pl->row != r) continue;
    doomed.push_back(s->para);
    empty = empty && CellIsEmpty(s->para);
  }
  if (!empty && !AskDeleteNonEmpty()) return;
  if (w.m->columns <= 1) {
    xvt_dm_post_error("You may not remove the last column of a table");
    return;
  }
  if (ColumnSpanned(w, c, true)) {
    xvt_dm_post_error("You may not remove a column which cells span");
    return;
  }
  vpara* next = c + 1 < w.m->columns ? Slot(w, w.place.row, c + 1) : nullptr;
  if (!next && c > 0) next = Slot(w, w.place.row, c - 1);
  Step st = Begin(view);
  for (Para* cell : doomed) TableTreeRemoveCell(w.doc, false, cell);
  Finish(st, next ? next->para : nullptr);
}

// ---- Cells ------------------------------------------------------------------------------

void ViewSplitCell(View* view) {
  if (Refused(view)) return;
  Where w;
  if (!FindCell(view, &w)) return;
  const TableCellPlace& p = w.place;
  if (p.rowEnd - p.row <= 1 && p.columnEnd - p.column <= 1 && !HasAttr(w.cell, "ROWSPAN") &&
      !HasAttr(w.cell, "COLSPAN")) {
    xvt_scr_beep();
    return;
  }
  std::vector<vpara*> rows = RowVparas(w.tableVp);
  Step st = Begin(view);
  SetAttrs(w.doc, w.cell, RawAttrs(w.cell, {"ALIGN", "NOWRAP", "VALIGN"}));
  const int code = KindOf(w.cell);
  for (int32_t r = p.row; r < p.rowEnd && r < static_cast<int32_t>(rows.size()); r++) {
    Para* tr = rows[static_cast<size_t>(r)]->para;
    Para* after = r == p.row ? w.cell : LastCellBefore(w, rows[static_cast<size_t>(r)], p.column);
    for (int32_t c = p.column; c < p.columnEnd; c++) {
      if (r == p.row && c == p.column) continue;
      AddCellAfter(w.doc, tr, after, code, "");
      after = after ? after->next : tr->child;
    }
  }
  Finish(st);
}

void ViewSetCellKind(View* view, int code) {
  if (Refused(view) || !IsCellCode(code)) return;
  Where w;
  if (!FindCell(view, &w) || w.cell->code == code) return;
  Step st = Begin(view);
  const std::string attrs = w.cell->Attrs() ? w.cell->Attrs() : "";
  ParaSetCodeRecorded(w.doc, w.cell, code, attrs.c_str(), false);
  Finish(st);
}

namespace {

void SetVAlign(View* view, Para* p, const char* value) {
  Step st = Begin(view);
  SetAttrs(view->doc, p, edit_text::AttrsWith(p->code, p->Attrs(), "VALIGN", value));
  Finish(st);
}

}  // namespace

void ViewSetRowVAlign(View* view, int which) {
  if (Refused(view)) return;
  Where w;
  if (!FindCell(view, &w) || !w.cell->parent || w.cell->parent->code != TAG_TR) return;
  static const char* const kValues[] = {"Top", "Middle", "Bottom", "Baseline"};
  SetVAlign(view, w.cell->parent, kValues[which >= 0 && which <= 2 ? which : 3]);
}

void ViewSetCellVAlign(View* view, int which) {
  if (Refused(view)) return;
  Where w;
  if (!FindCell(view, &w)) return;
  static const char* const kValues[] = {"Top", "Middle", "Bottom"};
  SetVAlign(view, w.cell, kValues[which >= 0 && which <= 1 ? which : 2]);
}

// ---- Centring and dissolving --------------------------------------------------------------

namespace {

bool CentredBlock(const Para* p) {
  if (!p) return false;
  if (p->code == TAG_CENTER) return true;
  std::string a = AttrValue(p, "ALIGN");
  std::transform(a.begin(), a.end(), a.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return (p->code == TAG_DIV || p->code == TAG_P || p->code == TAG_TABLE) && (a == "center" || a == "middle");
}

bool OwnCentre(const Para* t) {
  return t->parent && t->parent->code == TAG_CENTER && t->parent->child == t && !t->next;
}

Para* TableAround(View* view) {
  Where w;
  if (!FindTable(view, &w)) return nullptr;
  return w.table;
}

}  // namespace

int TableCenterState(vpara* vp) {
  if (!vp || !vp->para || vp->para->code != TAG_TABLE) return 0;
  const Para* t = vp->para;
  const Para* outer = OwnCentre(t) ? t->parent->parent : t->parent;
  // A centring item before it, or a centred block around it: nothing of
  // its own to take away.
  if (t->flags & kParaCentred) return 3;
  for (const Para* a = outer; a; a = a->parent)
    if (CentredBlock(a)) return 3;
  if (OwnCentre(t) || CentredBlock(t)) return 2;
  return 1;
}

void ViewCenterTable(View* view) {
  if (Refused(view)) return;
  Para* t = TableAround(view);
  if (!t) {
    xvt_scr_beep();
    return;
  }
  Step st = Begin(view);
  SetAttrs(view->doc, t, edit_text::AttrsWith(t->code, t->Attrs(), "ALIGN", "Center"));
  if (!OwnCentre(t)) ParaWrapRecorded(view->doc, t, TAG_CENTER, nullptr, false);
  Finish(st);
}

void ViewUncenterTable(View* view) {
  if (Refused(view)) return;
  Para* t = TableAround(view);
  if (!t) {
    xvt_scr_beep();
    return;
  }
  Step st = Begin(view);
  SetAttrs(view->doc, t, RawWithout(t, {"ALIGN"}));
  if (OwnCentre(t)) ParaUnwrapRecorded(view->doc, t->parent, false);
  Finish(st);
}

void CmdCenterTable(View* view) {
  if (!view) return;
  Where w;
  const int state = FindTable(view, &w) ? TableCenterState(w.tableVp) : 0;
  if (state == 1)
    ViewCenterTable(view);
  else if (state == 2)
    ViewUncenterTable(view);
  else
    xvt_scr_beep();
}

void ViewRemoveTable(View* view) {
  if (Refused(view)) return;
  Para* t = TableAround(view);
  if (!t) {
    xvt_scr_beep();
    return;
  }
  Step st = Begin(view);
  // The first leaf of the table's first cell keeps the caret.
  Para* leaf = t;
  while (leaf->child) leaf = leaf->child;
  TableTreeDissolve(view->doc, false, t);
  Finish(st, nullptr, true);
  if (Linked(view->doc, leaf) && !Linked(view->doc, st.anchor)) ViewSelectRange(view, leaf->id, 0, leaf->id, 0);
}

// ---- Colours ------------------------------------------------------------------------------

namespace {

// A colour as an attribute value: quotes and control bytes go.
std::string CleanColour(const char* colour) {
  std::string out;
  for (const char* c = colour ? colour : ""; *c && out.size() < 39; c++)
    if (static_cast<unsigned char>(*c) >= 32 && *c != '"') out += *c;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  size_t i = 0;
  while (i < out.size() && out[i] == ' ') i++;
  return out.substr(i);
}

void CellAttrWrite(DocInfo* doc, Para* p, const std::string& colour) {
  std::string a = colour.empty() ? "" : " BGCOLOR=\"" + colour + "\"";
  a += RawAttrs(p, {"ALIGN", "NOWRAP", "VALIGN", "COLSPAN", "ROWSPAN", "CELLSPACING", "CELLPADDING", "WIDTH", "BORDER",
                    "BORDERCOLORLIGHT", "BORDERCOLORDARK", "BORDERCOLOR", "BACKGROUND"});
  SetAttrs(doc, p, a);
}

}  // namespace

void TableApplyColor(View* view, const char* colour, int scope) {
  if (Refused(view)) return;
  Where w;
  if (!FindCell(view, &w, false)) return;
  const std::string value = CleanColour(colour);
  std::vector<Para*> cells;
  std::unordered_set<const Para*> seen;
  auto take = [&](vpara* s) {
    if (s && s->para && seen.insert(s->para).second) cells.push_back(s->para);
  };
  if (scope == 0)
    take(w.cellVp);
  else if (scope == 1)
    for (int32_t r = 0; r < w.m->rows; r++) take(Slot(w, r, w.place.column));
  else if (scope == 2)
    for (int32_t c = 0; c < w.m->columns; c++) take(Slot(w, w.place.row, c));
  else
    for (const TableCellPlace& pl : w.m->cells) take(pl.cell);
  Step st = Begin(view);
  if (scope == 3) {
    CellAttrWrite(w.doc, w.table, value);
    for (Para* p : cells)
      if (HasAttr(p, "BGCOLOR")) CellAttrWrite(w.doc, p, "");
  } else {
    for (Para* p : cells) CellAttrWrite(w.doc, p, value);
  }
  Finish(st);
}

bool TableCellColour(View* view, std::string* colour) {
  Where w;
  if (!FindCell(view, &w, false)) return false;
  *colour = AttrValue(w.cell, "BGCOLOR").substr(0, 39);
  return true;
}

// ---- Merge Cell --------------------------------------------------------------------------

bool TableCellSpans(View* view, int* rows, int* columns, bool* hasRowspan, bool* hasColspan) {
  Where w;
  if (!FindCell(view, &w, false)) return false;
  *hasRowspan = HasAttr(w.cell, "ROWSPAN");
  *hasColspan = HasAttr(w.cell, "COLSPAN");
  *rows = static_cast<int>(std::clamp<long>(AttrNumber(w.cell, "ROWSPAN", 1), 1, kTableMaxRowspan));
  *columns = static_cast<int>(std::clamp<long>(AttrNumber(w.cell, "COLSPAN", 1), 1, kTableMaxColspan));
  return true;
}

bool TableMergeCell(View* view, int rows, int columns, TableDlgError* error) {
  if (Refused(view)) return true;
  Where w;
  if (!FindCell(view, &w, false)) {
    ReportInternalError("Not in a table");
    return true;
  }
  const TableCellPlace p = w.place;
  const int32_t r1 = std::max(rows, 1), c1 = std::max(columns, 1);
  const int32_t r0 = p.rowEnd - p.row, c0 = p.columnEnd - p.column;
  if (c1 > c0 || r1 > r0) {
    if (int64_t{p.column} + c1 > w.m->columns || int64_t{p.row} + r1 > w.m->rows) {
      error->text = "This cell would stretch beyond the bounds of the table";
      error->field = int64_t{p.column} + c1 > w.m->columns ? 3 : 4;
      return false;
    }
  }
  // What the new area holds besides the cell must lie wholly inside it.
  std::vector<Para*> doomed;
  std::unordered_set<const Para*> doomedSet;
  for (int32_t r = p.row; r < p.row + r1; r++)
    for (int32_t c = p.column; c < p.column + c1; c++) {
      vpara* s = Slot(w, r, c);
      const TableCellPlace* pl = PlaceOf(w, s);
      if (!pl || s == w.cellVp || doomedSet.count(s->para)) continue;
      if (pl->row < p.row || pl->rowEnd > p.row + r1 || pl->column < p.column || pl->columnEnd > p.column + c1) {
        error->text = "This cell would stretch into another merged cell";
        error->field = (pl->column < p.column || pl->columnEnd > p.column + c1) ? 3 : 4;
        return false;
      }
      doomed.push_back(s->para);
      doomedSet.insert(s->para);
    }
  if (r1 == r0 && c1 == c0 && doomed.empty()) return true;
  std::vector<vpara*> rowsVp = RowVparas(w.tableVp);
  Step st = Begin(view);
  // The spans first, while the cell's id is its own.
  char spans[64] = "";
  if (r1 == 1 && c1 > 1)
    std::snprintf(spans, sizeof spans, " COLSPAN=%d", c1);
  else if (c1 == 1 && r1 > 1)
    std::snprintf(spans, sizeof spans, " ROWSPAN=%d", r1);
  else if (r1 > 1 && c1 > 1)
    std::snprintf(spans, sizeof spans, " ROWSPAN=%d COLSPAN=%d", r1, c1);
  SetAttrs(w.doc, w.cell, spans + RawAttrs(w.cell, {"ALIGN", "NOWRAP", "VALIGN", "BGCOLOR"}));
  // The slots the cell gives up get cells of its kind.
  const int code = KindOf(w.cell);
  for (int32_t r = p.row; r < p.rowEnd && r < static_cast<int32_t>(rowsVp.size()); r++) {
    const int32_t from = r < p.row + r1 ? p.column + c1 : p.column;
    if (from >= p.columnEnd) continue;
    vpara* trv = rowsVp[static_cast<size_t>(r)];
    Para* after = r == p.row ? w.cell : LastCellBefore(w, trv, from, &doomedSet);
    for (int32_t c = from; c < p.columnEnd; c++) {
      AddCellAfter(w.doc, trv->para, after, code, "");
      after = after ? after->next : trv->para->child;
    }
  }
  for (Para* d : doomed) TableTreeRemoveCell(w.doc, false, d);
  Finish(st, w.cell, true);
  return true;
}

// ---- The Table dialog -------------------------------------------------------------------

bool TableReadSettings(View* view, TableSettings* s) {
  Where w;
  if (!FindTable(view, &w)) return false;
  s->rows = w.m->rows;
  s->columns = w.m->columns;
  s->borders = HasAttr(w.table, "BORDER");
  s->border = static_cast<int>(
      std::clamp<long>(AttrValue(w.table, "BORDER").empty() ? 1 : AttrNumber(w.table, "BORDER", 1), 0, 100));
  s->spacing = static_cast<int>(std::clamp<long>(AttrNumber(w.table, "CELLSPACING", 2), 0, 100));
  s->padding = static_cast<int>(std::clamp<long>(AttrNumber(w.table, "CELLPADDING", 1), 0, 100));
  s->caption.clear();
  s->captionBelow = false;
  s->captionFormatted = false;
  for (Para* c = w.table->child; c; c = c->next) {
    if (c->code != TAG_CAPTION) continue;
    std::string v = AttrValue(c, "ALIGN");
    std::transform(v.begin(), v.end(), v.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    s->captionBelow = v == "bottom";
    const std::string t(c->text ? c->text : "", c->text ? c->length : 0);
    for (size_t i = 0; i < t.size() && s->caption.size() < 399;) {
      const int n = edit_text::UnitLen(t, i);
      if (edit_text::IsItem(t, i))
        s->captionFormatted = true;
      else
        s->caption.append(t, i, static_cast<size_t>(n));
      i += static_cast<size_t>(n);
    }
    break;
  }
  return true;
}

std::string TableSizeRefusal(long rows, long columns) {
  if (rows <= 0 || columns <= 0) return "Table is too small";
  if (rows > 5000 || columns > 5000 || rows * columns > 5000 || 9 * rows * (2 * columns + 1) + 800 > 65535)
    return "Table is too big";
  return "";
}

namespace {

// The TABLE's attribute text: borders and margins from the dialog, the
// rest of an existing table's attributes as they were.
std::string TableAttrs(const TableSettings& s, const Para* existing) {
  std::string a;
  const int border = std::clamp(s.border, 0, 100), spacing = std::clamp(s.spacing, 0, 100),
            padding = std::clamp(s.padding, 0, 100);
  if (s.borders) a += border == 1 ? " BORDER" : " BORDER=" + std::to_string(border);
  if (spacing != 2) a += " CELLSPACING=" + std::to_string(spacing);
  if (padding != 1) a += " CELLPADDING=" + std::to_string(padding);
  if (existing) a += RawWithout(existing, {"BORDER", "CELLSPACING", "CELLPADDING"});
  return a;
}

// Typed text as the plain text of a caption: control bytes go.
std::string PlainText(const std::string& s, size_t most) {
  std::string out;
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 32 && out.size() < most) out += c;
  return out;
}

}  // namespace

namespace {

bool IsHeadingCode(int code) { return code >= TAG_H1 && code <= TAG_H7; }

// The range without an empty piece at either end (a range from the end of
// one paragraph, or up to the start of another, does not take those
// paragraphs along); the pieces left.
std::vector<edit_text::Piece> TrimmedPieces(View* view) {
  bool caret = false;
  std::vector<edit_text::Piece> pieces = edit_text::SelectionPieces(view, &caret);
  if (caret) return {};
  while (pieces.size() > 1 && pieces.front().start >= pieces.front().end) pieces.erase(pieces.begin());
  while (pieces.size() > 1 && pieces.back().start >= pieces.back().end) pieces.pop_back();
  return pieces;
}

// The run of sibling nodes a range covers as a table made from it takes
// them, one per cell: the nodes of one container that hold the range's
// first and last paragraphs (a paragraph in a heading goes with its
// heading). False when the run may not go into cells (list items, table
// parts) or its container may not hold a table.
bool ParaRunOf(const std::vector<edit_text::Piece>& pieces, Para** x, Para** y) {
  if (pieces.empty() || !pieces.front().vp->para || !pieces.back().vp->para) return false;
  Para* first = pieces.front().vp->para;
  Para* last = pieces.back().vp->para;
  if (first->parent && IsHeadingCode(first->parent->code)) first = first->parent;
  if (last->parent && IsHeadingCode(last->parent->code)) last = last->parent;
  Para *a = nullptr, *b = nullptr;
  for (Para* i = first; i && !a; i = i->parent)
    for (Para* j = last; j; j = j->parent)
      if (i->parent == j->parent) {
        a = i;
        b = j;
        break;
      }
  if (!a || !ParaChildAllowed(TAG_TABLE, a->parent)) return false;
  Para cell{};
  cell.code = TAG_TD;
  for (Para* p = a; p; p = p->next) {
    if (!ParaChildAllowed(p->code, &cell)) return false;
    if (p == b) {
      *x = a;
      *y = b;
      return true;
    }
  }
  return false;
}

int RunLength(const Para* x, const Para* y) {
  int n = 1;
  for (const Para* p = x; p && p != y; p = p->next) n++;
  return n;
}

// Whether a leaf paragraph follows p in the page (outside p).
bool LeafFollows(const Para* p) {
  for (; p; p = p->parent)
    if (p->next) return true;
  return false;
}

constexpr const char* kWithinOneTable = "The entire selection must be within one list item,  heading, or paragraph.";

bool AskTooFewCells() {
  XvtModalBox box;
  box.kind = XvtBoxKind::Ask;
  box.title = "Too few cells";
  box.text =
      "You have asked for fewer table cells than you had paragraphs selected. This will delete those extraneous "
      "paragraphs.  Was this intended?";
  box.buttons[0] = "OK";
  box.buttons[1] = "Cancel";
  box.nbuttons = 2;
  xvt_dm_before_ask();
  return xvt_dm_run_box(box) == 1;
}

// A new table made of the selected paragraphs, each in a cell of its own
// in text order (row by row); paragraphs past the last cell go, cells past
// the last paragraph are empty. The nodes move into the table as they are
// (codes, attributes, text and items), by wrapping them in cells, rows, a
// body and the table, so undo takes the wrappers away again. False (after
// telling why, nothing changed) when the selection is not a run of
// sibling paragraphs; Cancelled when the user did not agree to lose
// paragraphs.
enum class FromParas { Made, Refused, Cancelled };
FromParas TableFromParas(View* view, const TableSettings& s) {
  std::vector<edit_text::Piece> pieces = TrimmedPieces(view);
  Para *x = nullptr, *y = nullptr;
  if (!ParaRunOf(pieces, &x, &y)) {
    xvt_dm_post_error("%s", kWithinOneTable);
    return FromParas::Refused;
  }
  if (RunLength(x, y) > s.rows * s.columns && !AskTooFewCells()) return FromParas::Cancelled;
  // The trimmed range, so the split below leaves the paragraphs outside it
  // alone; an end inside a list or table of the run takes its paragraph
  // whole (the list or table goes into a cell as it is).
  {
    const edit_text::Piece &a = pieces.front(), &b = pieces.back();
    Para *pa = a.vp->para, *pb = b.vp->para;
    const bool wholeA = pa != x && pa->parent != x, wholeB = pb != y && pb->parent != y;
    ViewSelectRange(view, pa->id, wholeA ? 0 : a.start, pb->id, wholeB ? pb->length : b.end);
  }
  Step st = Begin(view);
  DocInfo* doc = view->doc;
  if (edit_para::SplitSelection(view)) {
    pieces = TrimmedPieces(view);
    ParaRunOf(pieces, &x, &y);
  }
  std::vector<Para*> run;
  for (Para* p = x;; p = p->next) {
    run.push_back(p);
    if (p == y) break;
  }
  // Cells, then rows of `columns` cells (the last row as long as what is
  // left), the body and the table around them. Paragraphs past the last
  // cell share one cell in a row of their own, which then goes: their
  // removal is one record however many they are. Each stage wraps from
  // the last run to the first, numbering only what it wrapped, and the
  // page is numbered once after it.
  const size_t columns = static_cast<size_t>(s.columns);
  const size_t cells = static_cast<size_t>(s.rows) * columns;
  const size_t kept = std::min(run.size(), cells);
  std::vector<Para*> tds(kept);
  Para* extraTd = run.size() > kept ? ParaWrapRunRecordedLocal(doc, run[kept], run.back(), TAG_TD, nullptr, false)
                                    : nullptr;
  for (size_t i = kept; i-- > 0;) tds[i] = ParaWrapRunRecordedLocal(doc, run[i], run[i], TAG_TD, nullptr, false);
  DocRenumberDeferred(doc);
  std::vector<Para*> trs((kept + columns - 1) / columns);
  Para* extraTr = extraTd ? ParaWrapRunRecordedLocal(doc, extraTd, extraTd, TAG_TR, nullptr, false) : nullptr;
  for (size_t r = trs.size(); r-- > 0;)
    trs[r] = ParaWrapRunRecordedLocal(doc, tds[r * columns], tds[std::min(kept, (r + 1) * columns) - 1], TAG_TR,
                                      nullptr, false);
  DocRenumberDeferred(doc);
  Para* body = ParaWrapRunRecorded(doc, trs.front(), extraTr ? extraTr : trs.back(), TAG_TBODY, nullptr, false);
  const std::string attrs = TableAttrs(s, nullptr);
  Para* table = ParaWrapRecorded(doc, body, TAG_TABLE, attrs.c_str(), false);
  if (extraTr) TableTreeRemoveRow(doc, false, extraTr);
  // The short last row is filled, then the rows the paragraphs did not reach.
  {
    Para* tr = trs.back();
    Para* after = tr->child;
    while (after && after->next) after = after->next;
    for (size_t n = tds.size() - (trs.size() - 1) * columns; n < columns; n++) {
      AddCellAfter(doc, tr, after, TAG_TD, "");
      after = after ? after->next : tr->child;
    }
  }
  for (int32_t r = static_cast<int32_t>(trs.size()); r < s.rows; r++) {
    Para* tr = ParaNew(TAG_TR, nullptr);
    TableTreeInsertRow(doc, false, body, r, tr);
    Para* after = nullptr;
    for (size_t c = 0; c < columns; c++) {
      AddCellAfter(doc, tr, after, TAG_TD, "");
      after = after ? after->next : tr->child;
    }
  }
  const std::string caption = PlainText(s.caption, 999);
  if (!caption.empty()) {
    Para* c = ParaNew(TAG_CAPTION, nullptr);
    if (s.captionBelow) c->SetAttrs(mystrdup(" ALIGN=Bottom"));
    myfree(c->text);
    c->text = static_cast<char*>(myalloc(caption.size() + 10));
    std::memcpy(c->text, caption.data(), caption.size());
    c->length = static_cast<uint16_t>(caption.size());
    c->capacity = static_cast<uint16_t>(caption.size() + 9);
    TableTreeInsertFirst(doc, false, table, c);
  }
  Para* first = TableTreeRow(table, 0) ? TableTreeRow(table, 0)->child : nullptr;
  // The table's last leaf, where the paragraph below it is typed in: none
  // when that is no paragraph (a row group whose rows went, a row without
  // cells, in a table of the run), as the text typed there would go into
  // the group itself.
  Para* leaf = table;
  while (leaf->child) {
    leaf = leaf->child;
    while (leaf->next) leaf = leaf->next;
  }
  if (!LeafFollows(table) && leaf->text) {
    // Somewhere to type below a table that ends the page.
    TableTreeRenumber(doc);
    edit_para::RelayoutAll(doc);
    using edit_text::EndItem;
    using edit_text::StartItem;
    std::string run = EndItem(leaf->code);
    for (Para* up = leaf->parent; up && up != table->parent; up = up->parent) run += EndItem(up->code);
    run += StartItem(TAG_P) + EndItem(TAG_P);
    ViewSelectRange(view, leaf->id, leaf->length, leaf->id, leaf->length);
    ViewInsertText(view, run.data(), static_cast<int>(run.size()), false, false);
  }
  Finish(st, first, true);
  ViewScrollToCaret(view);
  return FromParas::Made;
}

}  // namespace

int SelParaCount(View* view) {
  if (!view || SelectionIsCaret(view->selection)) return 0;
  Ready(view);
  const std::vector<edit_text::Piece> pieces = TrimmedPieces(view);
  Para *x = nullptr, *y = nullptr;
  if (ParaRunOf(pieces, &x, &y)) return RunLength(x, y);
  return static_cast<int>(pieces.size());
}

void TableProposedSize(View* view, int* rows, int* columns) {
  const int n = SelParaCount(view);
  if (n <= 0) {
    *rows = 2;
    *columns = 2;
    return;
  }
  *columns = n % 2 == 1 && n % 3 == 0 ? 3 : 2;
  *rows = std::max(1, (n + *columns - 1) / *columns);
}

bool ViewCreateTable(View* view, const TableSettings& s, TableDlgError* error) {
  if (Refused(view)) return true;
  const std::string refusal = TableSizeRefusal(s.rows, s.columns);
  if (!refusal.empty()) {
    error->text = refusal;
    error->field = 3;
    return false;
  }
  Ready(view);
  // Over a range each selected paragraph goes into a cell.
  if (!SelectionIsCaret(view->selection)) {
    // A refusal the user was told of closes the dialog (nothing changed);
    // Cancel in the question keeps it open.
    return TableFromParas(view, s) != FromParas::Cancelled;
  }
  vpara* at = StartVpara(view);
  // The table goes beside the caret's paragraph: not in a caption, nor
  // where a table may not stand (a column group, straight in a table).
  if (!at || !at->para || !at->para->text || at->para->code == TAG_CAPTION ||
      !ParaChildAllowed(TAG_TABLE, at->para->parent)) {
    xvt_scr_beep();
    return true;
  }
  using edit_text::EndItem;
  using edit_text::StartItem;
  std::string t = EndItem(TAG_P);
  const std::string attrs = TableAttrs(s, nullptr);
  t += StartItem(TAG_TABLE, attrs.empty() ? nullptr : attrs.c_str());
  const std::string caption = PlainText(s.caption, 999);
  if (!caption.empty()) {
    t += StartItem(TAG_CAPTION, s.captionBelow ? " ALIGN=Bottom" : nullptr) + caption + EndItem(TAG_CAPTION);
  }
  t += StartItem(TAG_TBODY);
  for (int r = 0; r < s.rows; r++) {
    t += StartItem(TAG_TR);
    for (int c = 0; c < s.columns; c++) t += StartItem(TAG_TD) + StartItem(TAG_P) + EndItem(TAG_P) + EndItem(TAG_TD);
    t += EndItem(TAG_TR);
  }
  t += EndItem(TAG_TBODY) + EndItem(TAG_TABLE) + StartItem(TAG_P);
  Para* before = at->para;
  const bool wasEmpty = before->length == 0 && before->code == TAG_P;
  Step st = Begin(view);
  ViewInsertText(view, t.data(), static_cast<int>(t.size()), false, false);
  DocFormatPendingViews(view->doc);
  // The new table follows the paragraph that held the caret.
  Para* table = nullptr;
  for (Para* p = before->next; p; p = p->next)
    if (p->code == TAG_TABLE) {
      table = p;
      break;
    }
  if (!table) {
    ReportInternalError("Can't place cursor in table");
    Finish(st);
    return true;
  }
  if (wasEmpty && Linked(view->doc, before) && before->length == 0 && !before->child && before->next == table) {
    // The empty paragraph the table was made in goes.
    if (before->parent && before->parent->child == before) TableTreeRemoveFirst(view->doc, false, before->parent);
  }
  Para* cell = TableTreeRow(table, 0) ? TableTreeRow(table, 0)->child : nullptr;
  Finish(st, cell);
  ViewScrollToCaret(view);
  return true;
}

bool ViewAlterTable(View* view, const TableSettings& s, bool captionTyped, TableDlgError* error) {
  if (Refused(view)) return true;
  const std::string refusal = TableSizeRefusal(s.rows, s.columns);
  if (!refusal.empty()) {
    error->text = refusal;
    error->field = 3;
    return false;
  }
  Where w;
  if (!FindTable(view, &w)) {
    ReportInternalError("Not in a table");
    return true;
  }
  const int32_t oldRows = w.m->rows, oldCols = w.m->columns;
  const int32_t rows = s.rows, cols = s.columns;
  std::vector<vpara*> rowsVp = RowVparas(w.tableVp);
  // What a smaller table drops must be empty, or the user must agree.
  bool empty = true;
  std::vector<Para*> dropCells;
  for (int32_t r = 0; r < oldRows; r++)
    for (int32_t c = 0; c < oldCols; c++) {
      if (r < rows && c < cols) continue;
      vpara* sl = Slot(w, r, c);
      const TableCellPlace* pl = PlaceOf(w, sl);
      if (!pl) continue;
      empty = empty && CellIsEmpty(sl->para);
      if (r < rows && pl->row == r && pl->column == c) dropCells.push_back(sl->para);
    }
  if (rows < oldRows && RowSpanned(w, rows, false)) {
    error->text = "You may not remove a row which cells span";
    return false;
  }
  if (cols < oldCols && ColumnSpanned(w, cols, false)) {
    error->text = "You may not remove a column which cells span";
    return false;
  }
  if (!empty && !AskDeleteNonEmpty()) return false;
  Para* caption = nullptr;
  for (Para* c = w.table->child; c; c = c->next)
    if (c->code == TAG_CAPTION) caption = c;
  if (captionTyped && caption) {
    bool formatted = false;
    for (size_t i = 0; i < caption->length;
         i += static_cast<size_t>(edit_text::UnitLen(std::string(caption->text, caption->length), i)))
      formatted |= edit_text::IsItem(std::string(caption->text, caption->length), i);
    if (formatted) {
      XvtModalBox box;
      box.kind = XvtBoxKind::Ask;
      box.title = "Caption formatting lost";
      box.text = "Caption formatting will be lost.  Ok to proceed?";
      box.buttons[0] = "Yes";
      box.buttons[1] = "No";
      box.nbuttons = 2;
      xvt_dm_before_ask();
      if (xvt_dm_run_box(box) != 1) return false;
    }
  }
  Step st = Begin(view);
  // Attributes and caption first, while the ids are the page's own.
  SetAttrs(w.doc, w.table, TableAttrs(s, w.table));
  const std::string text = PlainText(s.caption, 499);
  if (captionTyped && caption && !text.empty()) ParaSetTextRecorded(w.doc, caption, text, false);
  if (caption && (!captionTyped || !text.empty())) {
    std::string v = AttrValue(caption, "ALIGN");
    std::transform(v.begin(), v.end(), v.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    if ((v == "bottom") != s.captionBelow) SetAttrs(w.doc, caption, s.captionBelow ? " ALIGN=Bottom" : "");
  }
  // Size: cells of dropped columns, rows past the new last, new rows and cells.
  for (Para* d : dropCells) TableTreeRemoveCell(w.doc, false, d);
  for (int32_t r = oldRows - 1; r >= rows; r--)
    if (r < static_cast<int32_t>(rowsVp.size())) TableTreeRemoveRow(w.doc, false, rowsVp[static_cast<size_t>(r)]->para);
  for (int32_t r = 0; cols > oldCols && r < rows && r < static_cast<int32_t>(rowsVp.size()); r++) {
    // Cells after the row's last held slot, up to the new last column.
    int32_t last = -1;
    for (int32_t c = std::min(cols, oldCols) - 1; c >= 0; c--)
      if (Slot(w, r, c)) {
        last = c;
        break;
      }
    Para* tr = rowsVp[static_cast<size_t>(r)]->para;
    Para* after = tr->child;
    while (after && after->next) after = after->next;
    for (int32_t c = last + 1; c < cols; c++) {
      AddCellAfter(w.doc, tr, after, TAG_TD, "");
      after = after ? after->next : tr->child;
    }
  }
  if (rows > oldRows && !rowsVp.empty()) {
    Para* lastTr = rowsVp.back()->para;
    Para* group = lastTr->parent;
    int32_t index = TableTreeChildIndex(lastTr) + 1;
    for (int32_t r = oldRows; r < rows; r++) {
      Para* tr = ParaNew(TAG_TR, nullptr);
      TableTreeInsertRow(w.doc, false, group, index++, tr);
      Para* after = nullptr;
      for (int32_t c = 0; c < cols; c++) {
        AddCellAfter(w.doc, tr, after, TAG_TD, "");
        after = after ? after->next : tr->child;
      }
    }
  }
  // A caption taken away or added last: its record names the table.
  if (captionTyped && caption && text.empty() && w.table->child == caption) {
    TableTreeRemoveFirst(w.doc, false, w.table);
  } else if (captionTyped && !caption && !text.empty()) {
    Para* c = ParaNew(TAG_CAPTION, nullptr);
    if (s.captionBelow) c->SetAttrs(mystrdup(" ALIGN=Bottom"));
    myfree(c->text);
    c->text = static_cast<char*>(myalloc(text.size() + 10));
    std::memcpy(c->text, text.data(), text.size());
    c->length = static_cast<uint16_t>(text.size());
    c->capacity = static_cast<uint16_t>(text.size() + 9);
    TableTreeInsertFirst(w.doc, false, w.table, c);
  }
  Finish(st);
  return true;
}
