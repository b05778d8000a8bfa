// Cursor-key movement in the terms of the laid-out view and the tagged text.
#include "view/cursor_keys.h"

#include <algorithm>
#include <vector>

#include "document/page.h"
#include "document/paras.h"
#include "document/undo.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_win.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/table.h"
#include "view/vpara.h"

namespace {

bool IsItem(const char* p) { return static_cast<unsigned char>(*p) == kTagByte; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
int Span(const char* p) { return IsItem(p) ? std::max(1, ParaItemSpan(p)) : 1; }
bool IsBr(const char* p) { return IsItem(p) && html_item_code(p) == TAG_BR; }

void SetText(ViewPosition* pos, vpara* vp, int32_t off) {
  pos->vp = vp;
  pos->offset = off;
  pos->flags = (pos->flags | kPosText) & ~kPosCoords;
}

void SetPoint(ViewPosition* pos, int32_t x, int32_t y) {
  pos->x = x;
  pos->y = y;
  pos->flags = (pos->flags | kPosCoords) & ~kPosText;
}

// Starts of the units a caret steps over, from the paragraph's start:
// outside preformatted text a run of white space with at most one BR is one
// unit and leading white space none; every visible item or character is one.
struct Unit {
  int32_t start;
  int32_t end;
  bool space;
};
std::vector<Unit> Units(const vpara* vp) {
  std::vector<Unit> out;
  const char* t = vp->para->text;
  const int32_t len = vp->para->length;
  const bool pre = html_in_pre(vp->para) != 0;
  int32_t i = 0;
  if (!pre)
    while (i < len && IsBlank(t[i])) ++i;
  while (i < len) {
    if (IsItem(t + i) && !ParaItemInlineVisible(t + i) && !IsBr(t + i)) {
      i += Span(t + i);
      continue;
    }
    const int32_t u = i;
    if (!pre && (IsBlank(t[i]) || IsBr(t + i))) {
      bool br = false;
      while (i < len) {
        if (IsBlank(t[i])) ++i;
        else if (IsBr(t + i) && !br) {
          br = true;
          i += Span(t + i);
        } else if (IsItem(t + i) && !ParaItemInlineVisible(t + i) && !IsBr(t + i)) {
          i += Span(t + i);
        } else {
          break;
        }
      }
      out.push_back({u, i, true});
    } else if (IsItem(t + i) && html_item_code(t + i) == TAG_MARQUEE) {
      const char* e = html_skip_element(t + i);
      i = e && e > t + i ? static_cast<int32_t>(e - t) : i + Span(t + i);
      out.push_back({u, i, false});
    } else {
      i += Span(t + i);
      out.push_back({u, i, false});
    }
  }
  return out;
}

int LineIndex(const vpara* vp, int32_t offset) {
  int line = 0;
  for (int k = 0; k < vp->lineCount; k++)
    if (vp->lineStart[static_cast<size_t>(k)] - vp->para->text <= offset) line = k;
  return line;
}

int32_t GoalOr(View* view, const ViewPosition* pos) { return view->goalX >= 0 ? view->goalX : pos->x; }

bool HasText(const vpara* vp) { return vp && vp->para && vp->para->text; }

}  // namespace

int32_t CharClassRunEnd(const char* t, int32_t len, int32_t at) {
  const int cls = CharClass(static_cast<unsigned char>(t[at]));
  while (at < len) {
    if (IsItem(t + at)) {
      if (ParaItemVisible(t + at)) break;
      at += Span(t + at);
      continue;
    }
    if (CharClass(static_cast<unsigned char>(t[at])) != cls) break;
    ++at;
  }
  return at;
}

void MoveCharRight(View* view, ViewPosition* pos) {
  if (!pos->vp) {
    SetText(pos, VparaFirstLeaf(view->vparaRoot), 0);
    return;
  }
  vpara* vp = pos->vp;
  if (HasText(vp)) {
    for (const Unit& u : Units(vp)) {
      if (u.end <= pos->offset) continue;
      SetText(pos, vp, u.end);
      return;
    }
  }
  vpara* n = VparaNextLeaf(vp);
  if (n) SetText(pos, n, 0);
}

void MoveCharLeft(View* view, ViewPosition* pos) {
  vpara* vp = pos->vp;
  if (!vp) return;
  if (HasText(vp)) {
    const std::vector<Unit> units = Units(vp);
    const Unit* last = nullptr;
    for (const Unit& u : units)
      if (u.start < pos->offset) last = &u;
    if (last && !(last->space && last->start == 0)) {
      SetText(pos, vp, last->start);
      return;
    }
  }
  vpara* p = VparaPrevLeaf(view, vp);
  if (p) {
    SetText(pos, p, VparaTextLength(p));
  } else {
    // Before the first paragraph: the position without a vpara.
    ViewDefaultPosition(pos);
    pos->flags = (pos->flags | kPosText) & ~kPosCoords;
  }
}

void MoveWordRight(View* view, ViewPosition* pos) {
  vpara* vp = pos->vp;
  if (!vp) {
    MoveCharRight(view, pos);
    return;
  }
  if (HasText(vp)) {
    const char* t = vp->para->text;
    const int32_t len = vp->para->length;
    int32_t i = pos->offset;
    auto skipInvisible = [&] {
      while (i < len && IsItem(t + i) && !ParaItemVisible(t + i)) i += Span(t + i);
    };
    skipInvisible();
    while (i < len && IsBlank(t[i])) {
      ++i;
      skipInvisible();
    }
    if (i < len) {
      if (IsItem(t + i)) {
        i += Span(t + i);
      } else {
        i = CharClassRunEnd(t, len, i);
      }
      SetText(pos, vp, i);
      return;
    }
  }
  vpara* n = VparaNextLeaf(vp);
  if (n) SetText(pos, n, 0);
}

void MoveWordLeft(View* view, ViewPosition* pos) {
  vpara* vp = pos->vp;
  if (!vp) return;
  if (HasText(vp) && pos->offset > 0) {
    const char* t = vp->para->text;
    const int32_t len = vp->para->length;
    // Word starts: a run of one class (invisible items inside) with the
    // white space after it.
    std::vector<int32_t> starts;
    int32_t i = 0;
    while (i < len && IsBlank(t[i])) ++i;
    while (i < len) {
      while (i < len && IsItem(t + i) && !ParaItemVisible(t + i)) i += Span(t + i);
      if (i >= len) break;
      starts.push_back(i);
      if (IsItem(t + i)) {
        i += Span(t + i);
      } else {
        i = CharClassRunEnd(t, len, i);
      }
      while (i < len && IsBlank(t[i])) ++i;
    }
    int32_t best = -1;
    for (int32_t s : starts)
      if (s < pos->offset) best = s;
    if (best >= 0) {
      SetText(pos, vp, best);
      return;
    }
  }
  vpara* p = VparaPrevLeaf(view, vp);
  if (p) SetText(pos, p, VparaTextLength(p));
}

namespace {

bool IsCode(const vpara* vp, int code) { return vp && vp->para && vp->para->code == code; }

bool IsCellOrCaption(const vpara* vp) { return IsCode(vp, TAG_TD) || IsCode(vp, TAG_TH) || IsCode(vp, TAG_CAPTION); }

// The cell or caption of `vp` when `vp` is the first (last) child at every
// level up to it, or is the cell itself (its text held without a paragraph
// of its own); else none.
vpara* EdgeCell(vpara* vp, bool last) {
  if (IsCellOrCaption(vp)) return vp;
  for (vpara* w = vp; w && w->parent; w = w->parent) {
    const bool edge = last ? !w->next : w->parent->firstChild == w;
    if (!edge) return nullptr;
    if (IsCellOrCaption(w->parent)) return w->parent;
  }
  return nullptr;
}

vpara* EnclosingOf(vpara* vp, int code) {
  for (vpara* w = vp ? vp->parent : nullptr; w; w = w->parent)
    if (IsCode(w, code)) return w;
  return nullptr;
}

vpara* PrevSibling(vpara* vp) {
  if (!vp || !vp->parent) return nullptr;
  vpara* p = vp->parent->firstChild;
  if (p == vp) return nullptr;
  while (p && p->next != vp) p = p->next;
  return p;
}

// The grid place of a cell of `table` (none for its caption).
const TableCellPlace* PlaceOf(const vpara* table, const vpara* cell) {
  if (!table->Table()) return nullptr;
  for (const TableCellPlace& c : table->Table()->cells)
    if (c.cell == cell) return &c;
  return nullptr;
}

bool RowKnown(const TableMetrics* m, int r) {
  return r >= 0 && r < m->rows && static_cast<size_t>(r) < m->rowY.size() && static_cast<size_t>(r) < m->rowHeight.size();
}

// The grid column under document x, else `fallback`.
int ColumnAt(const TableMetrics* m, int32_t x, int fallback) {
  for (int c = 0; c < m->columns && static_cast<size_t>(c) < m->columnX.size() && static_cast<size_t>(c) < m->columnWidth.size(); c++) {
    const int64_t left = int64_t{m->x} + m->columnX[static_cast<size_t>(c)];
    if (x >= left && x < left + m->columnWidth[static_cast<size_t>(c)]) return c;
  }
  return fallback;
}

int32_t FirstLineY(vpara* vp) {
  vpara* leaf = VparaFirstLeaf(vp);
  if (!leaf) return vp->y + 1;
  return leaf->y + (leaf->lineCount > 0 ? leaf->lineY[0] : leaf->spaceBefore) + 1;
}

// A y on the first line of what starts in row r under column c: the cell
// there when it starts in that row (a cell spanning down from above is
// met at the row's top), else the row's top.
int32_t RowEntryY(const vpara* table, int r, int c) {
  const TableMetrics* m = table->Table();
  const size_t slot = static_cast<size_t>(r) * static_cast<size_t>(m->columns) + static_cast<size_t>(c);
  vpara* cell = c >= 0 && c < m->columns && slot < m->grid.size() ? m->grid[slot] : nullptr;
  const TableCellPlace* p = cell ? PlaceOf(table, cell) : nullptr;
  if (p && p->row == r) return FirstLineY(cell);
  return m->rowY[static_cast<size_t>(r)] + 1;
}

// Leaving a cell upwards: into the row above the cell's first row, from the
// first row into a caption above, else above the table, and so on outwards
// through tables inside cells; from a caption below into the last row.
// False when `vp` does not start its cell.
bool UpOutOfCell(vpara* vp, int32_t* y) {
  vpara* cell = EdgeCell(vp, false);
  if (!cell) return false;
  while (cell) {
    vpara* table = EnclosingOf(cell, TAG_TABLE);
    if (!table) return false;
    const TableMetrics* m = table->Table();
    const bool captionBelow = m && (m->flags & kTableCaptionBelow);
    if (m && m->caption == cell) {
      if (captionBelow && RowKnown(m, m->rows - 1)) {
        const size_t r = static_cast<size_t>(m->rows - 1);
        *y = m->rowY[r] + m->rowHeight[r] - 1;
        return true;
      }
    } else if (const TableCellPlace* p = m ? PlaceOf(table, cell) : nullptr) {
      if (RowKnown(m, p->row - 1)) {
        const size_t r = static_cast<size_t>(p->row - 1);
        *y = m->rowY[r] + m->rowHeight[r] - 1;
        return true;
      }
      if (m->caption && !captionBelow) {
        *y = m->caption->y + m->caption->height - 1;
        return true;
      }
    } else if (vpara* above = PrevSibling(EnclosingOf(cell, TAG_TR)); above && IsCode(above, TAG_TR)) {
      *y = above->y + above->height - 1;
      return true;
    }
    *y = table->y - 1;
    cell = EdgeCell(table, false);
  }
  return true;
}

// Leaving a cell downwards: into the row below the cell's last row, to the
// cell under the goal column; from the last row into a caption below, else
// below the table; from a caption above into the first row.
bool DownOutOfCell(vpara* vp, int32_t x, int32_t* y) {
  vpara* cell = EdgeCell(vp, true);
  if (!cell) return false;
  while (cell) {
    vpara* table = EnclosingOf(cell, TAG_TABLE);
    if (!table) return false;
    const TableMetrics* m = table->Table();
    const bool captionBelow = m && (m->flags & kTableCaptionBelow);
    if (m && m->caption == cell) {
      if (!captionBelow && RowKnown(m, 0)) {
        *y = RowEntryY(table, 0, ColumnAt(m, x, 0));
        return true;
      }
    } else if (const TableCellPlace* p = m ? PlaceOf(table, cell) : nullptr) {
      if (RowKnown(m, p->rowEnd)) {
        *y = RowEntryY(table, p->rowEnd, ColumnAt(m, x, p->column));
        return true;
      }
      if (m->caption && captionBelow) {
        *y = FirstLineY(m->caption);
        return true;
      }
    } else if (vpara* row = EnclosingOf(cell, TAG_TR); row && row->next && IsCode(row->next, TAG_TR)) {
      *y = row->next->y + 1;
      return true;
    }
    *y = table->y + table->height + 1;
    cell = EdgeCell(table, true);
  }
  return true;
}

}  // namespace

void MoveLineUp(View* view, ViewPosition* pos) {
  ViewCompletePosition(view, pos);
  vpara* vp = pos->vp;
  if (!vp) return;
  const int32_t x = GoalOr(view, pos);
  int32_t y;
  const int i = vp->lineCount > 0 && HasText(vp) ? LineIndex(vp, pos->offset) : 0;
  if (i > 0) {
    int target = i - 1;
    if (pos->y == vp->y + vp->lineY[static_cast<size_t>(target)]) --target;
    y = target >= 0 ? vp->y + vp->lineY[static_cast<size_t>(target)] + 1 : vp->y - 1;
  } else {
    y = vp->y - 1;
  }
  if (!VparaPrevLeaf(view, vp) && y < vp->y) {
    // Up from the first line stays in the document, at its start.
    SetText(pos, vp, 0);
    return;
  }
  if (y < vp->y) UpOutOfCell(vp, &y);
  SetPoint(pos, x, y);
}

void MoveLineDown(View* view, ViewPosition* pos) {
  ViewCompletePosition(view, pos);
  vpara* vp = pos->vp;
  if (!vp) {
    vpara* first = VparaFirstLeaf(view->vparaRoot);
    if (first) SetPoint(pos, GoalOr(view, pos), first->y + (first->lineCount ? first->lineY[0] : 0) + 1);
    return;
  }
  const int32_t x = GoalOr(view, pos);
  int32_t y;
  const int i = vp->lineCount > 0 && HasText(vp) ? LineIndex(vp, pos->offset) : 0;
  if (i + 1 < vp->lineCount) {
    y = vp->y + vp->lineY[static_cast<size_t>(i) + 1] + 1;
  } else if (DownOutOfCell(vp, x, &y)) {
    // From a cell's last line into the row below, not the next cell.
    if (!VparaNextLeaf(vp) && y >= view->documentHeight) return;
  } else {
    // Into the next paragraph's first line, below its space above.
    vpara* n = VparaNextLeaf(vp);
    if (!n) return;  // the last line: nowhere to go
    y = n->y + (n->lineCount > 0 ? n->lineY[0] : n->spaceBefore) + 1;
  }
  SetPoint(pos, x, y);
}

namespace {
void ToFirstLine(View* view, ViewPosition* pos, vpara* leaf) {
  const int32_t x = GoalOr(view, pos);
  const int32_t y = leaf->y + (leaf->lineCount > 0 ? leaf->lineY[0] : leaf->spaceBefore) + 1;
  SetPoint(pos, x, y);
}
}  // namespace

void MoveParaUp(View* view, ViewPosition* pos) {
  ViewCompletePosition(view, pos);
  vpara* p = pos->vp ? VparaPrevLeaf(view, pos->vp) : nullptr;
  if (!p) {
    MoveLineUp(view, pos);
    return;
  }
  ToFirstLine(view, pos, p);
}

void MoveParaDown(View* view, ViewPosition* pos) {
  ViewCompletePosition(view, pos);
  vpara* n = pos->vp ? VparaNextLeaf(pos->vp) : nullptr;
  if (!n) {
    MoveLineDown(view, pos);
    return;
  }
  ToFirstLine(view, pos, n);
}

void MovePageDown(View* view, ViewPosition* pos) {
  ViewCompletePosition(view, pos);
  const ViewPosition old = *pos;
  const int32_t y = pos->y + pos->lineAscent + pos->lineDescent - pos->ascent - pos->descent + view->paneHeight;
  SetPoint(pos, GoalOr(view, pos), y);
  ViewCompletePosition(view, pos);
  if (pos->y == old.y) {
    *pos = old;
    MoveLineDown(view, pos);
  }
}

void MovePageUp(View* view, ViewPosition* pos) {
  ViewCompletePosition(view, pos);
  const ViewPosition old = *pos;
  const int32_t y = std::max<int32_t>(pos->y - view->paneHeight, 0);
  SetPoint(pos, GoalOr(view, pos), std::max<int32_t>(y, 10));
  ViewCompletePosition(view, pos);
  if (pos->y == old.y) {
    *pos = old;
    MoveLineUp(view, pos);
  }
}

void MoveLineStart(View* view, ViewPosition* pos) {
  ViewCompletePosition(view, pos);
  if (!pos->vp) return;
  SetPoint(pos, 0, pos->y);
}

void MoveLineEnd(View* view, ViewPosition* pos) {
  ViewCompletePosition(view, pos);
  if (!pos->vp) return;
  int right = 0;
  const bool cell = VparaCell(pos->vp) != nullptr;
  const int left = ViewColumnBounds(view, pos->vp, &right);
  (void)left;
  SetPoint(pos, cell ? right + view->scrollX - 1 : view->paneWidth + 2000, pos->y);
}

void MoveDocStart(View* view, ViewPosition* pos) {
  vpara* first = VparaFirstLeaf(view->vparaRoot);
  SetText(pos, first, 0);
}

void MoveDocEnd(View* view, ViewPosition* pos) {
  vpara* last = VparaLastLeaf(view->vparaRoot);
  vpara* top = view->vparaRoot;
  while (top && top->next) top = top->next;
  last = VparaLastLeaf(top);
  SetText(pos, last, last && last->lineCount > 0 ? VparaTextLength(last) : 0);
}

namespace {

bool IsTable(const vpara* vp) { return vp && vp->para && vp->para->code == TAG_TABLE; }

bool HoldsTable(const vpara* vp) {
  for (; vp; vp = vp->firstChild)
    if (IsTable(vp)) return true;
  return false;
}

}  // namespace

// A Shift move whose end entered a cell from outside: the end goes past
// the table instead (to the block after it going forward, to the one before
// it going backward), or stays where it was.
void ConstrainToCell(View* view, ViewPosition* pos, const ViewPosition& old, vpara* oldCell) {
  const bool forward = PositionBeforeOnScreen(old, *pos);
  ViewPosition n = old;
  if (forward) {
    vpara* b = old.vp;
    while (b && !b->next) b = b->parent;
    if (b) {
      if (!IsTable(b->next)) SetText(&n, VparaFirstLeaf(b->next), 0);
    } else if (view->vparaRoot && view->vparaRoot->next && HoldsTable(view->vparaRoot)) {
      SetText(&n, VparaFirstLeaf(view->vparaRoot->next), 0);
    }
  } else {
    vpara* b = old.vp;
    while (b && b->parent && b->parent->firstChild == b) b = b->parent;
    vpara* first = b && b->parent ? b->parent->firstChild : view->vparaRoot;
    vpara* prev = nullptr;
    vpara* before = nullptr;
    for (vpara* w = first; w && w != b; w = w->next) {
      before = prev;
      prev = w;
    }
    // With nothing before the table the end stays: a selection end always
    // names a vpara.
    if (before && !IsTable(before)) {
      SetText(&n, VparaFirstLeaf(before), 0);
    }
  }
  ViewCompletePosition(view, &n);
  vpara* cell = VparaCell(n.vp);
  if ((oldCell && cell != oldCell) || (cell && cell != VparaCell(old.vp))) n = old;
  *pos = n;
}

bool ViewMoveKey(View* view, const XvtEvent* ev) {
  if (!view || !ev) return false;
  const int code = ev->v.chr.ch;
  const bool shift = ev->v.chr.shift;
  const bool control = ev->v.chr.control;
  void (*move)(View*, ViewPosition*) = nullptr;
  bool vertical = false;
  switch (code) {
    case K_UP: move = control ? MoveParaUp : MoveLineUp; vertical = true; break;
    case K_DOWN: move = control ? MoveParaDown : MoveLineDown; vertical = true; break;
    case K_RIGHT: move = control ? MoveWordRight : MoveCharRight; break;
    case K_LEFT: move = control ? MoveWordLeft : MoveCharLeft; break;
    case K_PREV: move = MovePageUp; vertical = true; break;
    case K_NEXT: move = MovePageDown; vertical = true; break;
    case K_LHOME: move = MoveLineStart; break;
    case K_LEND: move = MoveLineEnd; break;
    case K_HOME: move = MoveDocStart; break;
    case K_END: move = MoveDocEnd; break;
    case K_WLEFT: move = MoveWordLeft; break;
    case K_WRIGHT: move = MoveWordRight; break;
    default: return false;
  }
  ViewSelection& sel = view->selection;
  const bool caret = SelectionIsCaret(sel);
  ViewPosition moving;
  if (caret) {
    moving = view->caretPos;
  } else {
    const bool anchorIsSpare = sel.anchor.x == view->sparePos.x && sel.anchor.y == view->sparePos.y;
    moving = anchorIsSpare ? sel.end : sel.anchor;
  }
  moving.flags &= ~(kSelCaret | kSelShown | kSelElement);
  ViewCompletePosition(view, &moving);
  if (shift && caret) view->sparePos = view->caretPos;
  const ViewPosition old = moving;
  vpara* cell = VparaCell(moving.vp);
  // Vertical moves aim for the column they started from.
  const int32_t keptGoal = view->goalX != -1 ? view->goalX : (vertical ? old.x : -1);
  view->goalX = keptGoal;
  move(view, &moving);
  ViewCompletePosition(view, &moving);
  if (shift && cell && VparaCell(moving.vp) != cell) moving = old;
  if (shift && VparaCell(moving.vp) && VparaCell(moving.vp) != cell) ConstrainToCell(view, &moving, old, cell);
  const bool atSpare = moving.x == view->sparePos.x && moving.y == view->sparePos.y &&
                       moving.vp == view->sparePos.vp && moving.offset == view->sparePos.offset;
  if (!shift || atSpare) {
    ViewSelection c;
    c.anchor = moving;
    c.anchor.flags |= kSelCaret;
    c.end = moving;
    ViewSetSelection(view, &c);
    view->caretPos = moving;
    ViewScrollToCaret(view);
  } else {
    ViewSelection r;
    const bool spareFirst = PositionBeforeOnScreen(view->sparePos, moving);
    r.anchor = spareFirst ? view->sparePos : moving;
    r.end = spareFirst ? moving : view->sparePos;
    r.anchor.flags &= ~(kSelCaret | kSelShown | kSelElement);
    r.end.flags &= ~(kSelCaret | kSelShown | kSelElement);
    ViewSetSelection(view, &r);
    view->caretPos = moving;
    ViewOwnSelection(view);
  }
  ViewScrollIntoView(view, &moving);
  view->goalX = vertical && keptGoal != -1 ? keptGoal : moving.x;
  ViewInvalidateMenus(view);
  UndoBreakTyping(view->doc);
  return true;
}
