// Re-layout of a table after an edit in one of its cells: the cell is
// measured again and, while the column widths stay, only the table's rows
// are re-flowed (clean cells are moved, not laid out); otherwise the table
// and every table around it are laid out again in full.
#include "view/table_remetric.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "html/lhtml.h"
#include "document/page.h"
#include "html/para.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_win.h"
#include "view/floats.h"
#include "view/edit.h"
#include "view/inline_object.h"
#include "view/lazy_layout.h"
#include "view/layout.h"
#include "view/draw.h"
#include "view/position.h"
#include "view/scroll.h"
#include "view/selection_view.h"
#include "view/stacks.h"
#include "view/style.h"
#include "view/table.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

int CodeOf(const vpara* vp) { return vp && vp->para ? vp->para->code : -1; }
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -0x3FFFFFFF, 0x3FFFFFFF)); }
int16_t Clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

// The page's Normal style and the paragraph styles of vp's ancestors, as
// layout had them when it reached vp.
void PushStylesAbove(View* view, vpara* vp) {
  StyleSheet* sheet = view->styleSheet ? view->styleSheet : BuiltinStyleSheet();
  const ParagraphStyle& n = sheet->paraStyles[kParaNormal];
  if (n.font) ViewPushFont(view, n.font);
  else ViewPushFontSame(view);
  ViewPushStyle(view, xvt_dwin_get_font_style(view->drawWindow), n.colour, 0, 1);
  if (vp && vp->parent) ViewSetupParaStyleChain(view, vp->parent);
}

// Moves the lines (and objects, and tables) of vp's subtree sideways by
// shift. The shift comes from the column's move, not from where the first
// line starts: a cell's first line need not start at its left (a nested
// table, an indented or right-aligned paragraph).
void VparaShiftLines(vpara* vp, int64_t shift) {
  if (shift == 0) return;
  std::vector<vpara*> stack{vp};
  while (!stack.empty()) {
    vpara* v = stack.back();
    stack.pop_back();
    for (vpara* c = v->firstChild; c; c = c->next) stack.push_back(c);
    if (!v->firstChild)
      for (int k = 0; k < v->lineCount; k++) {
        v->lineLeft[static_cast<size_t>(k)] = Clamp16(v->lineLeft[static_cast<size_t>(k)] + shift);
        v->lineRight[static_cast<size_t>(k)] = Clamp16(v->lineRight[static_cast<size_t>(k)] + shift);
      }
    for (int i = 0; i < v->objectCount; i++) v->objects[i].x = Clamp32(v->objects[i].x + shift);
    if (v->Table() && v != vp) v->Table()->x = Clamp32(v->Table()->x + shift);
  }
}

// oldX and oldColumnX: the table's x and column positions before the new widths.
void TableMoveColumns(TableMetrics* m, int32_t oldX, const std::vector<int32_t>& oldColumnX) {
  int32_t first = -1;
  for (int32_t j = 0; j < m->columns && first < 0; j++)
    if (m->columnWidth[static_cast<size_t>(j)] != m->prevColumnWidth[static_cast<size_t>(j)]) first = j;
  if (first < 0) return;
  if (m->caption) m->caption->flags |= kVparaRemeasure;
  for (const TableCellPlace& c : m->cells) {
    if (c.column > first) {
      const size_t j = static_cast<size_t>(c.column);
      VparaShiftLines(c.cell, int64_t{m->x} + m->columnX[j] - (int64_t{oldX} + oldColumnX[j]));
    }
    for (int32_t j = c.column; j < c.columnEnd; j++)
      if (m->columnWidth[static_cast<size_t>(j)] != m->prevColumnWidth[static_cast<size_t>(j)]) {
        c.cell->flags |= kVparaRemeasure | kVparaRedraw;
        break;
      }
  }
}

// A table whose height changed by delta moves what follows it through the
// bands, at the cost of its own band, not of the rest of the page.
void ShiftAfterTable(View* view, vpara* table, int32_t delta) {
  if (!delta) return;
  ViewShiftFollowing(view, table, delta);
  view->linksStale = true;
}

void TableFlagSpanningRows(TableMetrics* m) {
  for (const TableCellPlace& c : m->cells)
    for (int32_t r = std::max(c.row + 1, 1); r < c.rowEnd; r++)
      if (m->rowHeight[static_cast<size_t>(r)] != m->prevRowHeight[static_cast<size_t>(r)]) {
        c.cell->flags |= kVparaRedraw;
        break;
      }
}

// Whether table t holds a child its row pass does not place (a column
// group holding text, a second caption, a paragraph between rows or
// cells, a row group left without rows) where an edit may move it. Such
// a child keeps the place the measuring pass stacked it at, below the measured heights of what comes
// before it: an edit changes those heights, and only a measuring pass of
// the outermost table puts it back where a full layout does. With anyRow
// false only a child past t's first row counts (one before it stays put
// while t's caption and place stay).
bool TableHasStray(const vpara* t, bool anyRow) {
  const vpara* caption = t->Table() ? t->Table()->caption : nullptr;
  bool rows = anyRow;
  for (const vpara* g = t->firstChild; g; g = g->next) {
    const int code = CodeOf(g);
    if (g == caption) continue;
    if (code != TAG_THEAD && code != TAG_TBODY && code != TAG_TFOOT) {
      if (rows) return true;
      continue;
    }
    // A group whose last row went (Delete Row lays the page out) keeps
    // the place the measuring pass stacked it at.
    if (!g->firstChild && rows) return true;
    for (const vpara* tr = g->firstChild; tr; tr = tr->next) {
      if (CodeOf(tr) != TAG_TR) {
        if (rows) return true;
        continue;
      }
      rows = true;
      for (const vpara* c = tr->firstChild; c; c = c->next)
        if (CodeOf(c) != TAG_TD && CodeOf(c) != TAG_TH) return true;
    }
  }
  return false;
}

// The kParts* bits of table t, worked out once while its parts stand: each
// walks the whole table, which an edit in a cell of a long table must not
// pay for every character. A table below t, or a floating picture in a
// cell (whose float lists are not re-measured exactly in place), makes an
// edit lay the view out.
int32_t Parts(const vpara* t) {
  TableMetrics* m = t->Table();
  if (m && (m->parts & kPartsKnown)) return m->parts;
  int32_t parts = kPartsKnown;
  if (TableHasStray(t, true)) parts |= kPartsStray;
  if (TableHasStray(t, false)) parts |= kPartsStrayPastFirstRow;
  if (m)
    for (const TableCellPlace& c : m->cells)
      if (c.columnEnd - c.column != 1 || c.hasWidth) {
        parts |= kPartsWideCell;
        break;
      }
  std::vector<const vpara*> stack;
  for (const vpara* c = t->firstChild; c; c = c->next) stack.push_back(c);
  while (!stack.empty()) {
    const vpara* v = stack.back();
    stack.pop_back();
    if (CodeOf(v) == TAG_TABLE) {
      parts |= kPartsTableOrFloat;
      if (TableHasStray(v, true)) parts |= kPartsNestedStray;
    }
    for (int i = 0; i < v->objectCount; ++i)
      if (v->objects[i].flags & kObjFloats) parts |= kPartsTableOrFloat;
    for (const vpara* c = v->firstChild; c; c = c->next) stack.push_back(c);
  }
  if (m) m->parts = parts;
  return parts;
}

// t's own children as above; in a table nested in t any such child counts,
// as the measuring pass stacked it below t's measured rows.
bool StrayInTable(const vpara* t, bool anyRow) {
  return Parts(t) & ((anyRow ? kPartsStray : kPartsStrayPastFirstRow) | kPartsNestedStray);
}

// A table's own border colours, which setting up its paragraph style again
// (for an edit inside it) clears: a layout of the page leaves a table that
// is not nested with the colours its measuring gave it.
struct KeptColours {
  vpara* t;
  int32_t colour, light, dark;
  explicit KeptColours(vpara* table)
      : t(table), colour(table->rare().borderColour), light(table->rare().borderLight), dark(table->rare().borderDark) {}
  void Restore() const {
    VparaSetRare(t, &VparaRare::borderColour, colour);
    VparaSetRare(t, &VparaRare::borderLight, light);
    VparaSetRare(t, &VparaRare::borderDark, dark);
  }
};

}  // namespace

int32_t TablePartsOf(const vpara* t) { return t ? Parts(t) : 0; }

namespace {

vpara* Outermost(vpara* vp) {
  vpara* t = nullptr;
  for (vpara* a = vp; a; a = a->parent)
    if (CodeOf(a) == TAG_TABLE) t = a;
  return t;
}

}  // namespace

int TableRelayoutOne(View* view, vpara* t) {
  TableMetrics* m = t->Table();
  const int32_t x = m ? m->x : 0, width = m ? m->width : 0, y = t->y, height = t->height;
  const int fontDepth = view->fontDepth, styleDepth = view->styleDepth;
  const uint32_t flags = view->layoutFlags;
  view->layoutFlags &= ~(kLayoutMeasuringTables | kLayoutPlacingTables | kLayoutIncrementalTables);
  PushStylesAbove(view, t);
  ViewSetupParaStyle(view, t);
  TableLayout(view, t, t->para, y, 1);
  ViewRestoreNesting(view, fontDepth, styleDepth, false);
  view->layoutFlags = flags;
  m = t->Table();
  return !m || m->x != x || m->width != width || t->y != y || t->height != height;
}

vpara* TableRelayoutUp(View* view, vpara* s, vpara* changed) {
  const int fontDepth = view->fontDepth, styleDepth = view->styleDepth;
  if (changed) {
    PushStylesAbove(view, changed);
    const uint32_t flags = view->layoutFlags;
    view->layoutFlags |= kLayoutMeasuringTables;
    metricTableCell(view, changed, changed->y, 1);
    view->layoutFlags = flags;
    ViewRestoreNesting(view, fontDepth, styleDepth, false);
  }
  vpara* result = nullptr;
  vpara* fresh = nullptr;
  bool propagate = true;
  vpara* below = nullptr;
  for (vpara* a = s; a; below = a, a = a->parent) {
    if (CodeOf(a) == TAG_TABLE) {
      result = a;
      if (!a->Table()) {
        fresh = a;
      } else if (propagate) {
        a->Table()->frameRules |= kTableRelayoutPending;
        // A table holding unplaced children moves them in its enclosing
        // table's measuring pass: that one is laid out again too.
        propagate = TableRelayoutOne(view, a) != 0 || StrayInTable(a, true);
        fresh = nullptr;
      }
    } else if (below && CodeOf(a) != TAG_TR) {
      int16_t mn = 0, mx = 0;
      for (vpara* c = a->firstChild; c; c = c->next) mn = std::max(mn, c->minWidth), mx = std::max(mx, c->maxWidth);
      a->minWidth = mn;
      a->maxWidth = mx;
    }
  }
  if (fresh) TableRelayoutOne(view, fresh);
  ViewRestoreNesting(view, fontDepth, styleDepth, false);
  return result;
}

vpara* TableOutermostChanged(vpara* v) {
  vpara* t = VparaEnclosingTable(v);
  while (t && t->Table() && (t->Table()->frameRules & kTableRelayoutPending)) {
    t->Table()->frameRules &= ~kTableRelayoutPending;
    vpara* up = VparaEnclosingTable(t);
    if (!up) break;
    t = up;
  }
  return t;
}

vpara* RemetricTable(View* view, vpara* e, const vpara* edited) {
  if (!view || !e) return nullptr;
  const int fontDepth = view->fontDepth, styleDepth = view->styleDepth;
  const int code = CodeOf(e);
  if (code == TAG_P && e->parent) return TableRelayoutUp(view, e->parent, e);
  if (code == TAG_CAPTION && CodeOf(e->parent) == TAG_TABLE) {
    vpara* t = e->parent;
    if (VparaEnclosingTable(t) || e != edited || !t->Table() || StrayInTable(t, true)) return TableRelayoutUp(view, t, e);
    TableRemetricCaption(view, e, t);
    return t;
  }
  vpara* t = (code == TAG_TD || code == TAG_TH) ? TableOfCell(e) : nullptr;
  if (!t) {
    ViewReportLayoutError(view, "Bad call to RemetricTable");
    return nullptr;
  }
  const KeptColours colours(t);
  TableMetrics* m = t->Table();
  const TableCellPlace* place = TablePlaceOf(m, e);
  const bool atRoot = t == view->vparaRoot;
  if (!m || !place || StrayInTable(t, false) || ViewFloatAt(view, t, t->y) || (t->spaceBefore && !atRoot) || (!t->spaceBefore && atRoot) ||
      (!m->caption && m->rowY[0] != int64_t{t->y} + t->spaceBefore + m->border + m->cellSpacing + m->cellPadding + 1))
    return TableRelayoutUp(view, t, e);

  const int16_t oldMin = e->minWidth, oldMax = e->maxWidth;
  const int16_t oldIndent = t->leftIndent;
  const uint32_t flags = view->layoutFlags;
  // Measured at no width limit even where column groups cover every
  // column: they need not fix the widths (a group without WIDTH, a word
  // wider than a COL's), so widths measured at the old column width could
  // hide a column that must widen.
  view->layoutFlags |= kLayoutMeasuringTables;
  PushStylesAbove(view, e);
  metricTableCell(view, e, e->y, 1);
  view->layoutFlags = flags;
  ViewSetupParaStyle(view, t);  // its indent as a full layout finds it
  ViewRestoreNesting(view, fontDepth, styleDepth, false);
  const bool longCaption = m->caption && m->caption->lineCount > 1;
  // Only a printed page's layout depends on where the window ends (lines
  // move past page breaks, which moving clean cells would not redo): on
  // screen the rows re-flow the same whether the table is in view or not.
  const bool pastWindow = (view->layoutFlags & kLayoutPrintMode) && int64_t{t->y} + t->height >= int64_t{view->scrollY} + view->windowHeight;
  if (VparaEnclosingTable(t) || t->leftIndent != oldIndent || longCaption || pastWindow || m->align != 0) {
    t->leftIndent = oldIndent;
    return TableRelayoutUp(view, t, nullptr);
  }

  // Every column's limits are compared: a cell spanning columns shares its
  // widths among them (and with spans overlapping them), not only its last.
  const std::vector<int16_t> colMin = m->columnMin, colMax = m->columnMax;
  if (e->minWidth != oldMin || e->maxWidth != oldMax) TableColumnLimits(view, t, false);
  const bool minChanged = m->columnMin != colMin, maxChanged = m->columnMax != colMax;
  bool redo = false;
  // A column a COL's WIDTH holds takes the larger of that and its minimum,
  // whatever else the widths go by.
  bool fixedColumn = false;
  for (int32_t j = 0; j < std::min(m->specCount, m->columns) && !fixedColumn; j++)
    fixedColumn = m->specWidth[static_cast<size_t>(j)] > 0;
  if (m->flags & kTableWidest) redo = maxChanged || (fixedColumn && minChanged);
  else if (m->flags & kTableTooNarrow) redo = minChanged;
  else redo = minChanged || maxChanged;
  if (redo) {
    // New column widths computed here differed from a full layout's for
    // tables with percentage widths; a change of widths is rare while
    // typing, so the table is laid out whole then.
    std::swap(m->columnWidth, m->prevColumnWidth);
    const int32_t oldX = m->x;
    const std::vector<int32_t> oldColumnX = m->columnX;
    TableColumnWidths(view, t);
    if (m->columnWidth != m->prevColumnWidth || m->x != oldX) return TableRelayoutUp(view, t, nullptr);
    TableMoveColumns(m, oldX, oldColumnX);
  }
  // Measured, not placed: the row pass lays it out at its column's width.
  e->flags |= kVparaRemeasure;
  std::swap(m->rowHeight, m->prevRowHeight);
  // Unless new widths moved other cells, only the edited cell's rows can
  // change: the re-flow steps over the rest while they stay in place.
  if (!redo && !(m->caption && (m->caption->flags & kVparaRemeasure))) {
    m->changedFrom = place->row;
    m->changedTo = place->rowEnd - 1;
  }
  view->layoutFlags |= kLayoutIncrementalTables | kLayoutPlacingTables;
  PushStylesAbove(view, t);
  ViewSetupParaStyle(view, t);
  TableRows(view, t, t->y);
  m->changedFrom = m->changedTo = -1;
  ViewRestoreNesting(view, fontDepth, styleDepth, false);
  view->layoutFlags = flags & ~(kLayoutIncrementalTables | kLayoutPlacingTables);
  TableFlagSpanningRows(m);
  e->flags |= kVparaRedraw;
  colours.Restore();
  return t;
}

vpara* VparaEditedCell(vpara* vp) {
  for (vpara* a = vp; a; a = a->parent) {
    const int code = CodeOf(a);
    if (code == TAG_TD || code == TAG_TH) return a;
    if (code == TAG_CAPTION && CodeOf(a->parent) == TAG_TABLE) return a;
    if (a == vp && code == TAG_P && CodeOf(a->parent) == TAG_TABLE) return a;
  }
  return nullptr;
}

bool TableEditLaysOutView(vpara* e) {
  vpara* top = Outermost(e);
  return top && (Parts(top) & kPartsTableOrFloat);
}

vpara* ViewRemetricTable(View* view, vpara* e, const vpara* edited) {
  if (!view || !e) return nullptr;
  vpara* top = Outermost(e);
  // Tables inside tables, and tables with floating pictures in their cells,
  // are laid out afresh with the whole view: laid out again over their own
  // records they kept stale measures in places (floats in cells, tables
  // inside column groups), so the result could differ from a layout of the
  // edited page. Typing in such a table costs a layout of the page until
  // those paths are exact.
  if (TableEditLaysOutView(e)) {
    const Para* outer = top->para;
    ViewFreeLayout(view);
    ViewRelayout(view);
    return outer ? ViewFindVparaOfPara(view, outer) : nullptr;
  }
  const int32_t before = top ? top->height : 0;
  vpara* t = RemetricTable(view, e, edited);
  if (top) ShiftAfterTable(view, top, top->height - before);
  return t;
}

void TableRemetricCaption(View* view, vpara* e, vpara* t) {
  if (!view || !e || !t || !t->Table()) return;
  TableMetrics* m = t->Table();
  const KeptColours colours(t);
  const int fontDepth = view->fontDepth, styleDepth = view->styleDepth;
  const int32_t oldHeight = e->height;
  const int16_t oldMin = e->minWidth, oldMax = e->maxWidth;
  const uint32_t flags = view->layoutFlags;
  view->layoutFlags = (flags & ~(kLayoutPlacingTables | kLayoutIncrementalTables)) | kLayoutMeasuringTables;
  PushStylesAbove(view, e);
  metricTableCell(view, e, e->y, 1);
  view->layoutFlags = flags;
  ViewRestoreNesting(view, fontDepth, styleDepth, false);
  bool full = false;
  if (e->minWidth != oldMin || e->maxWidth != oldMax) {
    // The caption's widths count in the table's: new column widths, and the
    // whole table when any column or the table's width moved.
    const int32_t oldX = m->x, oldWidth = m->width;
    const std::vector<int16_t> oldColumns = m->columnWidth;
    TableColumnLimits(view, t, false);
    TableColumnWidths(view, t);
    full = m->x != oldX || m->width != oldWidth || m->columnWidth != oldColumns;
  }
  if (!full) {
    // Laid out again at its width, as the row pass lays it out.
    view->layoutFlags = (flags & ~(kLayoutMeasuringTables | kLayoutIncrementalTables)) | kLayoutPlacingTables;
    PushStylesAbove(view, e);
    metricTableCell(view, e, e->y, 3);
    view->layoutFlags = flags;
    ViewRestoreNesting(view, fontDepth, styleDepth, false);
    e->flags |= kVparaRedraw;
    full = e->height != oldHeight;
    colours.Restore();
  }
  if (full) TableRelayoutUp(view, t, nullptr);
}

namespace {

bool ViewLive(View* view) {
  const LayoutHooks& h = LayoutHooksGet();
  return !h.viewIsLive || h.viewIsLive(view);
}

// The vpara of t's paragraph in view w (t itself in its own view).
vpara* SameVpara(View* own, vpara* t, View* w) {
  if (w == own) return t;
  return t && t->para ? ViewFindVparaOfPara(w, t->para) : nullptr;
}

template <typename F>
void ForEachLiveView(View* view, F&& f) {
  if (view->doc && view->doc->views) {
    for (View* w = view->doc->views; w; w = w->nextView)
      if (w == view || ViewLive(w)) f(w);
  } else {
    f(view);
  }
}

}  // namespace

void TableRelayoutViews(View* view, vpara* t) {
  if (!view || !t) return;
  ForEachLiveView(view, [&](View* w) {
    vpara* u = SameVpara(view, t, w);
    if (!u) return;
    w->caretPos.flags &= ~kPosCoords;
    w->selection.anchor.flags &= ~kPosCoords;
    w->selection.end.flags &= ~kPosCoords;
    // What follows the outermost table moves by its change of height.
    vpara* top = Outermost(u);
    const int32_t before = top ? top->height : 0;
    TableRelayoutUp(w, u, nullptr);
    if (top) ShiftAfterTable(w, top, top->height - before);
    if (!w->drawWindow) return;
    if (w->selection.anchor.flags & kSelCaret) ViewScrollToCaret(w);
    else ViewShowSelection(w, &w->selection);
  });
}

void ViewsRelayoutTable(View* view, vpara* t) {
  if (!view || !t) return;
  struct Saved {
    View* w;
    vpara* u;
    std::vector<std::pair<int32_t, int32_t>> sizes;  // height, width of each table from u up
  };
  std::vector<Saved> saved;
  ForEachLiveView(view, [&](View* w) {
    vpara* u = SameVpara(view, t, w);
    if (!u) return;
    Saved s{w, u, {}};
    for (vpara* a = u; a; a = a->parent)
      if (CodeOf(a) == TAG_TABLE && a->Table()) {
        a->Table()->savedHeight = a->height;
        a->Table()->savedWidth = Clamp16(a->Table()->width);
        s.sizes.emplace_back(a->height, a->Table()->width);
      }
    saved.push_back(std::move(s));
  });
  TableRelayoutViews(view, t);
  for (const Saved& s : saved) {
    View* w = s.w;
    // From u up: the first table that kept its size ends the walk; the
    // last one that changed is repainted.
    vpara* changed = nullptr;
    bool stopped = false;
    size_t k = 0;
    for (vpara* a = s.u; a; a = a->parent) {
      if (CodeOf(a) != TAG_TABLE || !a->Table()) continue;
      const bool same = k < s.sizes.size() && s.sizes[k].first == a->height && s.sizes[k].second == a->Table()->width;
      ++k;
      if (same) {
        stopped = true;
        break;
      }
      changed = a;
    }
    int64_t top = 0, bottom = 0;
    const int64_t windowBottom = int64_t{w->scrollY} + w->windowHeight;
    if (!changed) {
      top = s.u->y;
      bottom = int64_t{s.u->y} + s.u->height;
    } else if (stopped) {
      top = changed->y;
      bottom = windowBottom;
    } else {
      // The outermost table changed: it and, when its height changed,
      // everything below it in the window.
      top = changed->y;
      bottom = changed->Table()->savedHeight == changed->height ? int64_t{changed->y} + changed->height : windowBottom;
    }
    if (!w->drawWindow || bottom <= top) continue;
    ViewRedrawArea(w, Clamp32(top - w->scrollY), Clamp32(bottom - w->scrollY), 0, w->windowWidth, true);
  }
}

namespace {

int32_t ChildIndex(const Para* p) {
  int32_t i = 0;
  for (const Para* s = p && p->parent ? p->parent->child : nullptr; s && s != p; s = s->next) ++i;
  return i;
}

vpara* ChildAt(vpara* parent, int32_t index) {
  vpara* c = parent ? parent->firstChild : nullptr;
  for (; c && index > 0; --index) c = c->next;
  return c;
}

// Where the new row's vpara goes in view w's table t: its row group's
// vpara, the TR vpara before it (null at the group's start) and the row
// index it takes. False when w's vparas do not stand one to one for the
// tree around it (they then wait for a full layout).
bool RowSlot(vpara* t, const Para* tr, vpara** group, vpara** prev, int32_t* row) {
  const Para* g = tr->parent;
  if (!g || g->parent != t->para) return false;
  vpara* gv = ChildAt(t, ChildIndex(g));
  if (!gv || gv->para != g) return false;
  const int32_t index = ChildIndex(tr);
  vpara* before = index > 0 ? ChildAt(gv, index - 1) : nullptr;
  if (index > 0 && (!before || !before->para || before->para->next != tr)) return false;
  vpara* after = before ? before->next : gv->firstChild;
  if ((after ? after->para : nullptr) != tr->next) return false;
  int32_t r = 0;
  for (vpara* k = t->firstChild; k && k != gv; k = k->next)
    if (CodeOf(k) == TAG_THEAD || CodeOf(k) == TAG_TBODY || CodeOf(k) == TAG_TFOOT)
      for (vpara* c = k->firstChild; c; c = c->next) r += CodeOf(c) == TAG_TR ? 1 : 0;
  for (vpara* c = gv->firstChild; c != after; c = c->next) r += CodeOf(c) == TAG_TR ? 1 : 0;
  *group = gv;
  *prev = before;
  *row = r;
  return true;
}

// After a row went in or out at `top` (page coordinates): links and
// positions are found again, and the window repaints from that row down
// when it next draws, as after a full layout.
void RowChangeRepaint(View* view, const TableMetrics* m, int32_t top) {
  view->linksStale = true;
  ViewInvalidatePositions(view);
  if (!view->drawWindow) return;
  const int64_t from = int64_t{top} - m->cellPadding - m->cellSpacing - m->border - 1 - view->scrollY;
  if (from < view->windowHeight) {
    const XvtRect area{static_cast<short>(std::clamp<int64_t>(from, 0, 32767)), 0,
                       static_cast<short>(std::min(view->windowHeight, 32767)),
                       static_cast<short>(std::min(view->windowWidth, 32767))};
    xvt_dwin_invalidate_rect(view->drawWindow, &area);
  }
  ViewUpdateScrollbars(view);
}

// The row goes in without laying the table out: false when this view has
// to be laid out whole (the tree may then hold the row's vparas already).
bool RowInsertedInView(View* view, vpara* t, Para* tr) {
  TableMetrics* m = t ? t->Table() : nullptr;
  if (!m || view->needsFormat || ViewLazyLayoutPending(view) || (view->layoutFlags & kLayoutPrintMode)) return false;
  if (VparaEnclosingTable(t) || view->leftFloats || view->rightFloats || ViewFloatAt(view, t, t->y)) return false;
  if (Parts(t) & (kPartsTableOrFloat | kPartsStray | kPartsNestedStray)) return false;
  const bool atRoot = t == view->vparaRoot;
  if ((t->spaceBefore && !atRoot) || (!t->spaceBefore && atRoot) || m->align != 0 ||
      (m->caption && m->caption->lineCount > 1))
    return false;
  if (!m->caption && m->rowY[0] != int64_t{t->y} + t->spaceBefore + m->border + m->cellSpacing + m->cellPadding + 1)
    return false;
  vpara* gv = nullptr;
  vpara* prev = nullptr;
  int32_t r = 0;
  if (!RowSlot(t, tr, &gv, &prev, &r)) return false;
  // A row group left empty keeps the place and height its last row gave
  // it: only a full layout puts it where a fresh one does.
  if (!prev && !gv->firstChild) return false;
  const int32_t R = m->rows, C = m->columns;
  if (r > R || static_cast<size_t>(R) != m->rowHeight.size() || int64_t{R + 1} * C > kTableMinGridSlots) return false;
  // One plain cell for every column, and no cell reaching into the new
  // row: none spanning across it, none whose ROWSPAN was cut at the
  // table's end (a row added there would lengthen it).
  int32_t count = 0;
  for (const Para* c = tr->child; c; c = c->next, ++count) {
    char buf[20];
    if (c->code != TAG_TD && c->code != TAG_TH) return false;
    for (const char* name : {"ROWSPAN", "COLSPAN", "WIDTH"})
      if (c->Attrs() && html_attr(c->Attrs(), c->code, buf, sizeof buf, name)) return false;
  }
  if (count != C) return false;
  for (int32_t j = 0; j < C; j++) {
    const TableCellPlace* p = r > 0 ? TablePlaceOf(m, TableSlot(m, r - 1, j)) : nullptr;
    if (p && (p->rowEnd > r || TableCellRowspan(p->cell) > p->rowEnd - p->row)) return false;
    const TableCellPlace* q = r < R ? TablePlaceOf(m, TableSlot(m, r, j)) : nullptr;
    if (r < R && (!q || q->row != r)) return false;
  }

  // The row's vparas, built and measured as the table's measuring pass builds them.
  vpara* nv = VparaTake();
  if (!nv) return false;
  nv->y.band = VparaBandBefore(gv, prev);
  nv->para = tr;
  nv->parent = gv;
  vpara* after = prev ? prev->next : gv->firstChild;
  if (prev) prev->next = nv;
  else gv->firstChild = nv;
  nv->next = after;
  view->paraCache = nullptr;
  const KeptColours colours(t);
  const int fontDepth = view->fontDepth, styleDepth = view->styleDepth;
  const uint32_t flags = view->layoutFlags;
  const int32_t y = r < R ? static_cast<int32_t>(m->rowY[static_cast<size_t>(r)]) : t->y + t->height;
  {
    vpara* savedFirst = gv->firstChild;
    Para* savedNext = tr->next;
    gv->firstChild = nv;
    nv->next = nullptr;
    tr->next = nullptr;
    vpara* form = nullptr;
    for (vpara* a = gv; a && !form; a = a->parent)
      if (CodeOf(a) == TAG_FORM) form = a;
    view->layoutFlags = (flags & ~(kLayoutPlacingTables | kLayoutIncrementalTables)) | kLayoutMeasuringTables;
    PushStylesAbove(view, nv);
    vpara* got = ViewBuildVparas(view, gv, tr, y, 1, form);
    view->layoutFlags = flags;
    ViewRestoreNesting(view, fontDepth, styleDepth, false);
    gv->firstChild = savedFirst;
    nv->next = after;
    tr->next = savedNext;
    if (got != nv) return false;
  }
  std::vector<vpara*> made;
  for (vpara* c = nv->firstChild; c; c = c->next) {
    if (CodeOf(c) != TAG_TD && CodeOf(c) != TAG_TH) return false;
    TableCellMeasureFloats(view, c);
    made.push_back(c);
  }
  if (static_cast<int32_t>(made.size()) != C) return false;

  // The grid, the rows' arrays and the cell list take the row at r.
  m->grid.insert(m->grid.begin() + static_cast<std::ptrdiff_t>(int64_t{r} * C), made.begin(), made.end());
  m->rows = R + 1;
  m->rowY.insert(m->rowY.begin() + r, m->rowY.empty() ? PageY() : m->rowY[static_cast<size_t>(std::min(r, R - 1))]);
  m->rowHeight.insert(m->rowHeight.begin() + r, 0);
  m->prevRowHeight.insert(m->prevRowHeight.begin() + std::min<std::ptrdiff_t>(r, static_cast<std::ptrdiff_t>(m->prevRowHeight.size())), 0);
  m->rowVAlign.insert(m->rowVAlign.begin() + r, VparaVAlign(nv, VAlign::None));
  // The cell list runs in row order.
  const size_t k = static_cast<size_t>(
      std::lower_bound(m->cells.begin(), m->cells.end(), r, [](const TableCellPlace& p, int32_t row) { return p.row < row; }) -
      m->cells.begin());
  std::vector<TableCellPlace> places;
  for (int32_t j = 0; j < C; j++) {
    TableCellPlace p{made[static_cast<size_t>(j)], r, j, r + 1, j + 1};
    p.valign = VparaVAlign(p.cell, VAlign::None);
    p.tile = TableTileOf(view, p.cell->para);
    places.push_back(p);
  }
  m->cells.insert(m->cells.begin() + static_cast<std::ptrdiff_t>(k), places.begin(), places.end());
  for (size_t i = k; i < m->cells.size(); i++) {
    TableCellPlace& p = m->cells[i];
    if (i >= k + static_cast<size_t>(C)) {
      ++p.row;
      ++p.rowEnd;
    }
    p.cell->row = Clamp16(p.row);
    p.cell->column = Clamp16(p.column);
    p.cell->tableCell = static_cast<int32_t>(i);
  }

  // The columns keep their widths only while their limits stay. Where
  // every cell sits in one column without a WIDTH, a column's limits are
  // the largest of its cells' (its COL width aside): new cells within them
  // leave every limit as it was, without walking the whole table.
  // (A table's own WIDTH widens the maxima it keeps: not those.)
  bool within = !(Parts(t) & kPartsWideCell) && m->requestedWidth <= 0 && m->columnMin.size() == static_cast<size_t>(C) &&
                m->columnMax.size() == static_cast<size_t>(C);
  for (int32_t j = 0; j < C && within; j++) {
    const vpara* c = made[static_cast<size_t>(j)];
    within = c->minWidth <= m->columnMin[static_cast<size_t>(j)] && c->maxWidth <= m->columnMax[static_cast<size_t>(j)];
  }
  const std::vector<int16_t> colMin = within ? std::vector<int16_t>() : m->columnMin;
  const std::vector<int16_t> colMax = within ? std::vector<int16_t>() : m->columnMax;
  const int64_t tableMin = m->minWidth, tableMax = m->maxWidth;
  const int16_t vpMin = t->minWidth, vpMax = t->maxWidth;
  const int32_t tableFlags = m->flags;
  if (!within) {
    TableColumnLimits(view, t, false);
    if (m->columnMin != colMin || m->columnMax != colMax || m->minWidth != tableMin || m->maxWidth != tableMax ||
        t->minWidth != vpMin || t->maxWidth != vpMax || m->flags != tableFlags)
      return false;
  }

  // The new row is laid out at its columns' widths where the row it went
  // before stood (or below the row above it); the rows below and what
  // follows the table move down by the room it takes.
  const int32_t b = m->border ? 1 : 0;
  const int32_t gap = m->cellSpacing + 2 * b + 2 * m->cellPadding;
  int32_t top = y;
  if (r > 0) {
    const size_t above = static_cast<size_t>(r - 1);
    // A row opening a later row group stands past the gap between groups.
    top = Clamp32(int64_t{m->rowY[above]} + m->rowHeight[above] + gap + (prev ? 0 : m->groupGap));
  }
  view->layoutFlags = (flags & ~(kLayoutMeasuringTables | kLayoutIncrementalTables)) | kLayoutPlacingTables;
  PushStylesAbove(view, t);
  ViewSetupParaStyle(view, t);
  const int32_t rowH = TableLayOneRow(view, t, nv, r, k, top);
  ViewRestoreNesting(view, fontDepth, styleDepth, false);
  view->layoutFlags = flags;
  colours.Restore();
  const int32_t delta = Clamp32(int64_t{rowH} + gap);
  for (size_t i = static_cast<size_t>(r) + 1; i < m->rowY.size(); i++) m->rowY[i] += delta;
  ViewShiftFollowing(view, nv, delta);
  // A caption below the rows comes first among the table's children.
  if (m->caption && (m->flags & kTableCaptionBelow)) {
    VparaShiftTree(view, m->caption, delta);
    m->caption->y += delta;
  }
  RowChangeRepaint(view, m, top);
  return true;
}

bool InSubtree(const vpara* v, const vpara* root) {
  for (; v; v = v->parent)
    if (v == root) return true;
  return false;
}

// The selection again on the vparas it stands on after rows moved; put at
// the start of `fallback` when it stood in what went.
void ReselectAfterRowRemoved(View* view, vpara* gone, vpara* fallback) {
  ViewSelection s = view->selection;
  const bool caret = SelectionIsCaret(s);
  ViewPosition a = caret ? view->caretPos : s.anchor, e = caret ? view->caretPos : s.end;
  const bool moved = InSubtree(a.vp, gone) || InSubtree(e.vp, gone) || InSubtree(view->caretPos.vp, gone);
  if (moved) {
    a.vp = e.vp = fallback;
    a.offset = e.offset = 0;
  } else if (!caret && PositionBefore(e, a)) {
    std::swap(a, e);
  }
  for (ViewPosition* p : {&a, &e}) {
    p->flags = (p->flags & ~(kPosCoords | kPosCaretLeft | kSelCaret | kSelShown | kSelElement)) | kPosText;
    ViewCompletePosition(view, p);
  }
  s.anchor = a;
  s.end = e;
  const bool isCaret = caret || moved;
  if (isCaret) s.anchor.flags |= kSelCaret;
  view->caretPos = a;
  ViewSetSelection(view, &s);
}

// Row tr (no longer in the page's tree) goes out of this view's table t
// without laying the table out: false when the view has to be laid out
// whole (its vparas may then lack the row already).
bool RowRemovedInView(View* view, vpara* t, Para* tr) {
  TableMetrics* m = t ? t->Table() : nullptr;
  if (!m || view->needsFormat || ViewLazyLayoutPending(view) || (view->layoutFlags & kLayoutPrintMode)) return false;
  if (VparaEnclosingTable(t) || view->leftFloats || view->rightFloats || ViewFloatAt(view, t, t->y)) return false;
  if (Parts(t) & (kPartsTableOrFloat | kPartsStray | kPartsNestedStray)) return false;
  const bool atRoot = t == view->vparaRoot;
  if ((t->spaceBefore && !atRoot) || (!t->spaceBefore && atRoot) || m->align != 0 ||
      (m->caption && m->caption->lineCount > 1))
    return false;
  // The row's vpara, its group's and the row's index.
  vpara* gv = nullptr;
  vpara* prev = nullptr;
  vpara* trv = nullptr;
  int32_t r = 0;
  for (vpara* g = t->firstChild; g && !trv; g = g->next) {
    const int code = CodeOf(g);
    if (code != TAG_THEAD && code != TAG_TBODY && code != TAG_TFOOT) continue;
    vpara* before = nullptr;
    for (vpara* c = g->firstChild; c; before = c, c = c->next) {
      if (c->para == tr) {
        trv = c;
        gv = g;
        prev = before;
        break;
      }
      r += CodeOf(c) == TAG_TR ? 1 : 0;
    }
  }
  // The row's group keeps another row, and the vparas around it stand for the tree.
  if (!trv || CodeOf(trv) != TAG_TR || (!prev && !trv->next) || !gv->para) return false;
  const Para* following = trv->next ? trv->next->para : nullptr;
  if (prev ? (!prev->para || prev->para->next != following) : gv->para->child != following) return false;
  const int32_t R = m->rows, C = m->columns;
  if (R < 2 || r >= R || static_cast<size_t>(R) != m->rowHeight.size() || static_cast<size_t>(R) != m->rowY.size() ||
      static_cast<size_t>(R) != m->rowVAlign.size() || m->grid.size() != static_cast<size_t>(int64_t{R} * C))
    return false;
  // Each column's cell in the row is a cell of that row and column alone.
  std::vector<vpara*> gone;
  for (vpara* c = trv->firstChild; c; c = c->next) {
    if (CodeOf(c) != TAG_TD && CodeOf(c) != TAG_TH) return false;
    gone.push_back(c);
  }
  if (static_cast<int32_t>(gone.size()) != C) return false;
  for (int32_t j = 0; j < C; j++) {
    const TableCellPlace* p = TablePlaceOf(m, TableSlot(m, r, j));
    if (!p || p->cell != gone[static_cast<size_t>(j)] || p->row != r || p->rowEnd != r + 1 || p->column != j ||
        p->columnEnd != j + 1)
      return false;
  }
  const size_t k = static_cast<size_t>(
      std::lower_bound(m->cells.begin(), m->cells.end(), r, [](const TableCellPlace& p, int32_t row) { return p.row < row; }) -
      m->cells.begin());
  if (k + static_cast<size_t>(C) > m->cells.size()) return false;
  for (size_t i = k; i < k + static_cast<size_t>(C); i++)
    if (m->cells[i].row != r) return false;
  // Where the caret goes when it stood in the row: the row below, else above.
  vpara* neighbour = trv->next ? trv->next : prev;
  vpara* fallback = neighbour ? VparaFirstLeaf(neighbour) : nullptr;
  if (!fallback) return false;

  // Each column's limits stay while the cell going was below both of
  // them (another cell sets them); else they are worked out again.
  bool within = !(Parts(t) & kPartsWideCell) && m->requestedWidth <= 0 && m->columnMin.size() == static_cast<size_t>(C) &&
                m->columnMax.size() == static_cast<size_t>(C);
  for (int32_t j = 0; j < C && within; j++) {
    const vpara* c = gone[static_cast<size_t>(j)];
    within = c->minWidth < m->columnMin[static_cast<size_t>(j)] && c->maxWidth < m->columnMax[static_cast<size_t>(j)];
  }

  ViewHideSelection(view, &view->selection);
  const int32_t b = m->border ? 1 : 0;
  const int32_t gap = m->cellSpacing + 2 * b + 2 * m->cellPadding;
  const int32_t top = static_cast<int32_t>(m->rowY[static_cast<size_t>(r)]);
  const int32_t delta = Clamp32(int64_t{m->rowHeight[static_cast<size_t>(r)]} + gap);
  // What follows moves up by the room the row took (its ancestors shrink by it).
  ViewShiftFollowing(view, trv, -delta);
  if (m->caption && (m->flags & kTableCaptionBelow)) {
    VparaShiftTree(view, m->caption, -delta);
    m->caption->y -= delta;
  }
  for (size_t i = static_cast<size_t>(r) + 1; i < m->rowY.size(); i++) m->rowY[i] -= delta;
  // The grid, the rows' arrays and the cell list lose the row.
  m->grid.erase(m->grid.begin() + static_cast<std::ptrdiff_t>(int64_t{r} * C),
                m->grid.begin() + static_cast<std::ptrdiff_t>(int64_t{r + 1} * C));
  m->rows = R - 1;
  m->rowY.erase(m->rowY.begin() + r);
  m->rowHeight.erase(m->rowHeight.begin() + r);
  if (static_cast<size_t>(r) < m->prevRowHeight.size()) m->prevRowHeight.erase(m->prevRowHeight.begin() + r);
  m->rowVAlign.erase(m->rowVAlign.begin() + r);
  m->cells.erase(m->cells.begin() + static_cast<std::ptrdiff_t>(k),
                 m->cells.begin() + static_cast<std::ptrdiff_t>(k + static_cast<size_t>(C)));
  for (size_t i = k; i < m->cells.size(); i++) {
    TableCellPlace& p = m->cells[i];
    --p.row;
    --p.rowEnd;
    p.cell->row = Clamp16(p.row);
    p.cell->tableCell = static_cast<int32_t>(i);
  }
  // The row's vparas go.
  if (prev) prev->next = trv->next;
  else gv->firstChild = trv->next;
  trv->next = nullptr;
  view->paraCache = nullptr;
  ReselectAfterRowRemoved(view, trv, fallback);
  VparaFreeList(view, trv);

  if (!within) {
    const std::vector<int16_t> colMin = m->columnMin, colMax = m->columnMax;
    const int64_t tableMin = m->minWidth, tableMax = m->maxWidth;
    const int16_t vpMin = t->minWidth, vpMax = t->maxWidth;
    const int32_t tableFlags = m->flags;
    TableColumnLimits(view, t, false);
    if (m->columnMin != colMin || m->columnMax != colMax || m->minWidth != tableMin || m->maxWidth != tableMax ||
        t->minWidth != vpMin || t->maxWidth != vpMax || m->flags != tableFlags)
      return false;
  }
  RowChangeRepaint(view, m, top);
  return true;
}

}  // namespace

namespace {

// Each live view takes the row change through `inView`; a view that cannot
// (or waits for a layout) is laid out whole. A full layout numbers the page
// first; the row alone leaves that waiting.
template <typename InView>
bool EachViewTakesRow(DocInfo* doc, Para* table, Para* tr, InView&& inView) {
  if (!doc || !table || !tr) return false;
  bool rowOnly = true;
  for (View* w = doc->views; w; w = w->nextView) {
    if (w->needsFormat || !ViewLive(w) || !inView(w, ViewFindVparaOfPara(w, table), tr)) {
      w->needsFormat = true;
      rowOnly = false;
    }
  }
  if (!rowOnly) DocFormatPendingViews(doc);
  return rowOnly;
}

}  // namespace

bool ViewsTableRowRemoved(DocInfo* doc, Para* table, Para* tr) {
  return EachViewTakesRow(doc, table, tr, RowRemovedInView);
}

bool ViewsTableRowInserted(DocInfo* doc, Para* table, Para* tr) {
  return EachViewTakesRow(doc, table, tr, RowInsertedInView);
}
