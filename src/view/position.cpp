// Positions: text location to point and back. Both directions measure with
// LineOffsetX, the line walker drawing uses, so a caret, a hit and the drawn
// glyphs can never disagree.
#include "view/position.h"

#include <algorithm>
#include <vector>

#include "base/internal_error.h"
#include "document/deferred_ids.h"
#include "document/paras.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "view/draw.h"
#include "view/floats.h"
#include "view/layout.h"
#include "view/line_state.h"
#include "view/stacks.h"
#include "view/table.h"
#include "view/vpara.h"
#include "view/walk.h"

namespace {

int16_t Clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// x of `offset` in `line`, with the stacks set to the line's start state on
// top of `fd`/`sd` (the measuring style's depths); whether it lies there.
bool OffsetXIn(View* view, vpara* vp, int line, int32_t offset, int fd, int sd, int32_t* x, bool* field) {
  ViewRestoreNesting(view, fd, sd, false);
  ViewSetLineState(view, vp, line);
  return LineOffsetX(view, vp, line, offset, x, field);
}

// Metrics of a paragraph without lines, and its x by alignment.
void EmptyParaPoint(View* view, vpara* vp, ViewPosition* pos, bool tableException) {
  // The paragraph's font must already be current: one line of it gives both the height of the
  // position and the band over which the margins are taken.
  int leading = 0, ascent = 0, descent = 0;
  ViewFontMetrics(view, &leading, &ascent, &descent);
  pos->y = vp->y + vp->spaceBefore;
  int right = 0;
  const int left = ViewMarginsAt(view, vp, pos->y, pos->y + ascent + descent + leading, nullptr, &right);
  int32_t x = vp->firstIndent + left;
  const bool table = tableException && vp->para && vp->para->code == TAG_TABLE;
  // Centring uses what is left after the indent: x 20 and right 220 give 120. A table under
  // tableException keeps its left x whatever its alignment.
  if (!table && vp->align == 1) x = x + (right - x) / 2;
  else if (!table && vp->align == 2) x = right;
  pos->x = x;
  pos->lineAscent = pos->ascent = Clamp16(ascent);
  pos->lineDescent = pos->descent = Clamp16(descent + leading);
}

// The cell of a laid-out table under a document point: the row whose top
// is the last at or above y, the column whose left edge is the last at or
// left of x; an empty slot gives the nearest cell of that row. Cells stand
// side by side (and span rows), so the stacked walk cannot find them.
vpara* TableCellAtPoint(const vpara* table, int32_t x, int32_t y) {
  const TableMetrics* m = table->Table();
  if (!m || m->rows <= 0 || m->columns <= 0) return nullptr;
  // The counts are held to what the arrays really contain, so the indexing below stays in range
  // even where these differ from m->rows and m->columns.
  const int rows = std::min<int>(m->rows, static_cast<int>(m->rowY.size()));
  const int columns = std::min<int>(m->columns, static_cast<int>(m->columnX.size()));
  if (rows <= 0 || columns <= 0) return nullptr;
  // Above or below the rows a caption stands: the stacked walk finds it.
  if (m->caption && static_cast<size_t>(rows) <= m->rowHeight.size() &&
      (y < m->rowY[0] || int64_t{y} >= int64_t{m->rowY[static_cast<size_t>(rows) - 1]} + m->rowHeight[static_cast<size_t>(rows) - 1]))
    return nullptr;
  // rowY holds document y values, columnX offsets from m->x. With rowY 100, 130 and 170, y 150
  // gives row 1; points before the first or past the last edge fall to the outer row or column.
  int r = 0, c = 0;
  while (r + 1 < rows && m->rowY[static_cast<size_t>(r) + 1] <= y) ++r;
  while (c + 1 < columns && int64_t{m->x} + m->columnX[static_cast<size_t>(c) + 1] <= x) ++c;
  if (vpara* cell = TableSlot(m, r, c)) return cell;
  for (int d = 1; d < columns; ++d) {
    if (vpara* cell = TableSlot(m, r, c - d)) return cell;
    if (vpara* cell = TableSlot(m, r, c + d)) return cell;
  }
  return nullptr;
}

}  // namespace

// Goes down the tree much as LeafAt does, but pushes no styles and wants the opposite answer: a
// point on a table's rows whose slot holds no cell. The out values are written in that case alone.
bool TableEmptySlotAtPoint(View* view, int32_t x, int32_t y, vpara** table, int* row, int* column) {
  vpara* vp = view ? view->vparaRoot : nullptr;
  while (vp) {
    while (vp->next && static_cast<int64_t>(vp->y) + vp->height <= y) vp = vp->next;
    if (const TableMetrics* m = vp->Table()) {
      const int rows = std::min<int>(m->rows, static_cast<int>(std::min(m->rowY.size(), m->rowHeight.size())));
      const int columns = std::min<int>(m->columns, static_cast<int>(std::min(m->columnX.size(), m->columnWidth.size())));
      if (rows <= 0 || columns <= 0) return false;
      // Only a point on the rows themselves: not the caption, not beside or below the table.
      const size_t lastRow = static_cast<size_t>(rows) - 1, lastColumn = static_cast<size_t>(columns) - 1;
      if (y < m->rowY[0] || int64_t{y} >= int64_t{m->rowY[lastRow]} + m->rowHeight[lastRow] || x < m->x ||
          int64_t{x} >= int64_t{m->x} + m->columnX[lastColumn] + m->columnWidth[lastColumn])
        return false;
      int r = 0, c = 0;
      while (r + 1 < rows && m->rowY[static_cast<size_t>(r) + 1] <= y) ++r;
      while (c + 1 < columns && int64_t{m->x} + m->columnX[static_cast<size_t>(c) + 1] <= x) ++c;
      vpara* cell = TableSlot(m, r, c);
      if (!cell) {
        *table = vp;
        *row = r;
        *column = c;
        return true;
      }
      // An occupied slot is searched further, because a table nested in that cell may have the
      // empty slot.
      vp = cell->firstChild;
      continue;
    }
    vp = vp->firstChild;
  }
  return false;
}

namespace {

// Pushes the styles of the vparas between `from` (exclusive) and `to`
// (inclusive), outermost first, as drawing does on its way down.
void PushStylesDownTo(View* view, const vpara* from, vpara* to) {
  std::vector<vpara*> chain;
  for (vpara* v = to; v && v != from; v = v->parent) chain.push_back(v);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) ViewPushParaStyle(view, *it);
}

// The leaf under the point, in the siblings from `first`; pushes the styles
// of the vparas descended into (drawing's order). A table met on the way is
// entered at the cell under the point, unless the search is kept inside a
// cell already.
vpara* LeafAt(View* view, vpara* first, int32_t x, int32_t y, bool inCell) {
  // When y lies below all siblings the last one is taken, so a point under the page still finds a
  // leaf. The pushed styles stay on the stacks for measuring, and the caller restores the depths.
  vpara* vp = first;
  while (vp) {
    while (vp->next && static_cast<int64_t>(vp->y) + vp->height <= y) vp = vp->next;
    ViewPushParaStyle(view, vp);
    if (vp->Table() && !inCell) {
      if (vpara* cell = TableCellAtPoint(vp, x, y)) {
        PushStylesDownTo(view, vp, cell);
        if (!cell->firstChild) return cell;
        vp = cell->firstChild;
        continue;
      }
    }
    if (!vp->firstChild) return vp;
    vp = vp->firstChild;
  }
  return nullptr;
}

// Offsets where a caret may stand in line `line`: every item, every
// character of a word, each blank run outside preformatted text as one
// unit (each blank inside it), ending before a BR.
void LineBoundaries(const vpara* vp, int line, std::vector<int32_t>* out) {
  const char* text = vp->para->text;
  const char* start = nullptr;
  const char* end = nullptr;
  VparaLineSpan(vp, line, &start, &end);
  const char* textEnd = text + vp->para->length;
  if (!start) start = text;
  if (!end || end > textEnd) end = textEnd;
  const bool pre = html_in_pre(vp->para) != 0;
  const char* p = start;
  // The line's start is a boundary even on an empty line, so the list has at least one entry and
  // front() is valid.
  out->push_back(static_cast<int32_t>(p - text));
  while (p < end && *p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == kTagByte) {
      // Stopping before the BR keeps a caret on this line from landing behind the break.
      if (html_item_code(p) == TAG_BR) break;
      p += std::max(1, html_item_len(p));
    } else if (!pre && LineCharClass(c) == 1) {
      while (p < end && LineCharClass(static_cast<unsigned char>(*p)) == 1) ++p;
    } else {
      ++p;
    }
    // An item may reach past the line's end, so the boundary is held to it. Outside preformatted
    // text, "ab", two blanks and "cd" give 0, 1, 2, 4, 5 and 6.
    out->push_back(static_cast<int32_t>(std::min(p, end) - text));
  }
}

}  // namespace

// The place used when there is no paragraph to stand in. Apart from kPosCaretLeft the flags are
// left alone, so callers mark which parts are valid.
void ViewDefaultPosition(ViewPosition* pos) {
  pos->vp = nullptr;
  pos->offset = 0;
  pos->y = 5;
  pos->x = 18;
  pos->lineAscent = 5;
  pos->lineDescent = 4;
  pos->ascent = 5;
  pos->descent = 4;
  pos->flags &= ~kPosCaretLeft;
}

void ViewPositionToPoint(View* view, ViewPosition* pos) {
  if (!view || !pos) return;
  vpara* vp = pos->vp;
  if (!vp || !vp->para) {
    ViewDefaultPosition(pos);
    pos->flags |= kPosCoords;
    return;
  }
  // The style stacks are borrowed for measuring: fd and sd are the caller's depths, put back at
  // the end, while pfd and psd include the paragraph's style and are where each measurement
  // starts.
  const int fd = view->fontDepth, sd = view->styleDepth;
  ViewSetupPositionStyle(view, vp);
  const int pfd = view->fontDepth, psd = view->styleDepth;
  pos->flags &= ~kPosCaretLeft;
  if (vp->lineCount <= 0 || !vp->para->text) {
    EmptyParaPoint(view, vp, pos, true);
  } else {
    const int32_t len = vp->para->length;
    const int32_t offset = std::clamp<int32_t>(pos->offset, 0, len);
    // VparaLineAtItem gives the line to start from, and later ones are tried until the line walker
    // says the offset lies there. Failing that, the last line is measured and its x used.
    int line = VparaLineAtItem(vp, vp->para->text + offset);
    int32_t x = 0;
    bool field = false;
    bool in = false;
    for (; line < vp->lineCount; line++) {
      in = OffsetXIn(view, vp, line, offset, pfd, psd, &x, &field);
      if (in) break;
    }
    if (!in) {
      line = vp->lineCount - 1;
      OffsetXIn(view, vp, line, offset, pfd, psd, &x, &field);
    }
    const size_t l = static_cast<size_t>(line);
    int leading = 0, ascent = 0, descent = 0;
    // Read before the nesting is restored, while the stacks stand where the last measurement left
    // them.
    ViewFontMetrics(view, &leading, &ascent, &descent);
    pos->y = vp->y + vp->lineY[l];
    pos->x = x;
    pos->lineAscent = vp->lineAscent[l];
    pos->lineDescent = vp->lineDescent[l];
    pos->ascent = Clamp16(ascent);
    pos->descent = Clamp16(descent);
    if (field) pos->flags |= kPosCaretLeft;
  }
  pos->flags |= kPosCoords;
  // Compared by address: measuring a copy of the caret leaves the goal column alone, measuring
  // caretPos itself resets it.
  if (pos == &view->caretPos) view->goalX = pos->x;
  ViewRestoreNesting(view, fd, sd, false);
}

void ViewPositionFromPoint(View* view, ViewPosition* pos, bool clampAbove, const ViewPosition* container) {
  if (!view || !pos) return;
  const int fd = view->fontDepth, sd = view->styleDepth;
  vpara* first = view->vparaRoot;
  // With a container inside a cell the search starts among that cell's children, so the result
  // cannot leave the cell. A cell without children gives the default position.
  vpara* cell = container ? VparaCell(container->vp) : nullptr;
  if (cell) first = cell->firstChild;
  const int32_t py = pos->y;
  const int32_t px = pos->x;
  pos->vp = nullptr;
  // Outside a cell, a y under 10 does not reach a paragraph. Both flags are set so that
  // ViewCompletePosition takes the default position as it is.
  if ((py < 10 && !cell) || !first) {
    ViewDefaultPosition(pos);
    pos->flags |= kPosCoords | kPosText;
    return;
  }
  ViewPushDefaultStyle(view);
  vpara* leaf = LeafAt(view, first, px, py, cell != nullptr);
  view->centreDepth = 0;
  if (!leaf || !leaf->para) {
    ViewRestoreNesting(view, fd, sd, false);
    ViewDefaultPosition(pos);
    pos->flags |= kPosCoords | kPosText;
    return;
  }
  pos->vp = leaf;
  pos->offset = 0;
  if (leaf->lineCount > 0 && leaf->para->text) {
    // Below the leaf the pointer's x no longer matters: a very large x makes the end of the last
    // line the nearest place.
    const bool below = static_cast<int64_t>(leaf->y) + leaf->height <= py;
    const int32_t x = below ? 0x7FFF : px;
    int line = 0;
    for (int k = 0; k < leaf->lineCount; k++)
      if (leaf->y + leaf->lineY[static_cast<size_t>(k)] <= py) line = k;
    const bool above = py < leaf->y + leaf->lineY[0];
    std::vector<int32_t> bounds;
    LineBoundaries(leaf, line, &bounds);
    int32_t result = bounds.front();
    if (!(above && clampAbove) && bounds.size() > 1) {
      const int pfd = view->fontDepth, psd = view->styleDepth;
      std::vector<int32_t> xs(bounds.size());
      for (size_t i = 0; i < bounds.size(); i++) OffsetXIn(view, leaf, line, bounds[i], pfd, psd, &xs[i], nullptr);
      result = bounds.back();
      for (size_t i = 0; i + 1 < bounds.size(); i++) {
        if (i == 0 && x < xs[0]) {
          result = bounds[0];
          break;
        }
        const int32_t w = xs[i + 1] - xs[i];
        // Rounds to the nearer side, the middle itself going left: between 10 and 18, x 14 keeps
        // the first boundary and x 15 takes the second. Boundaries with no width between them are
        // passed over.
        if (w > 0 && xs[i] + w >= x) {
          result = x > xs[i] + w / 2 ? bounds[i + 1] : bounds[i];
          break;
        }
      }
      // The end of a line that continues is drawn at the next line's start:
      // a hit on this line stays before it.
      if (line + 1 < leaf->lineCount && result == bounds.back() && bounds.size() > 1) {
        // If this line covers 0 to 12 and the next starts at 12, a hit at the right edge gives 12,
        // which would be drawn a line lower. The boundary before it is taken instead, 11 after a
        // plain character.
        const int32_t next = static_cast<int32_t>(leaf->lineStart[static_cast<size_t>(line) + 1] - leaf->para->text);
        if (result >= next) result = bounds[bounds.size() - 2];
      }
    }
    pos->offset = result;
  }
  ViewRestoreNesting(view, fd, sd, false);
  pos->flags |= kPosText;
  // The point given is replaced by the measured place of the offset, so that x and y agree with
  // what is drawn.
  pos->flags &= ~kPosCoords;
  ViewPositionToPoint(view, pos);
  view->goalX = view->caretPos.x;
}

// kPosText says that vpara and offset hold, kPosCoords that the point does; whichever is missing
// is worked out from the other. With neither set, the point is taken as input.
void ViewCompletePosition(View* view, ViewPosition* pos) {
  if (!view || !pos) return;
  if (!(pos->flags & kPosText)) ViewPositionFromPoint(view, pos, true, nullptr);
  if (!(pos->flags & kPosCoords)) ViewPositionToPoint(view, pos);
}

void ViewInvalidatePositions(View* view) {
  if (!view) return;
  // The text places stay valid, and the next ViewCompletePosition measures them again in the new
  // layout.
  view->caretPos.flags &= ~kPosCoords;
  view->selection.anchor.flags &= ~kPosCoords;
  view->selection.end.flags &= ~kPosCoords;
}

// ---- Walkers ------------------------------------------------------------------

vpara* VparaNext(vpara* vp) {
  if (!vp) return nullptr;
  if (vp->firstChild) return vp->firstChild;
  for (; vp; vp = vp->parent)
    if (vp->next) return vp->next;
  return nullptr;
}

bool VparaIsWithin(const vpara* vp, const vpara* ancestor) {
  for (; vp; vp = vp->parent)
    if (vp == ancestor) return true;
  return false;
}

vpara* VparaFirstLeaf(vpara* vp) {
  while (vp && vp->firstChild) vp = vp->firstChild;
  return vp;
}

// Takes last siblings from the children down, not among vp's own siblings, so the result stays in
// vp's subtree. A childless vpara is its own last leaf.
vpara* VparaLastLeaf(vpara* vp) {
  while (vp && vp->firstChild) {
    vp = vp->firstChild;
    while (vp->next) vp = vp->next;
  }
  return vp;
}

namespace {
bool IsRow(const vpara* vp) { return vp && vp->para && vp->para->code == TAG_TR; }
}  // namespace

vpara* VparaNextLeaf(vpara* vp) {
  while (vp) {
    while (vp && !vp->next) vp = vp->parent;
    if (!vp) return nullptr;
    vp = vp->next;
    vpara* leaf = VparaFirstLeaf(vp);
    // A row without cells is no place for a caret, so it is passed over and the walk goes on from
    // it.
    if (leaf && !IsRow(leaf)) return leaf;
    vp = leaf;
  }
  return nullptr;
}

vpara* VparaPrevLeaf(View* view, vpara* vp) {
  while (vp) {
    while (vp && vp->parent && vp->parent->firstChild == vp) vp = vp->parent;
    if (!vp) return nullptr;
    // The previous sibling is found by walking forwards from the first child, or from the view's
    // root list at top level.
    vpara* first = vp->parent ? vp->parent->firstChild : view->vparaRoot;
    if (first == vp) return nullptr;
    vpara* prev = first;
    while (prev && prev->next != vp) prev = prev->next;
    if (!prev) return nullptr;
    vpara* leaf = VparaLastLeaf(prev);
    if (leaf && !IsRow(leaf)) return leaf;
    vp = leaf;
  }
  return nullptr;
}

// The innermost cell around vp, or vp itself; a caption counts as one.
vpara* VparaCell(vpara* vp) {
  for (; vp; vp = vp->parent) {
    const Para* p = vp->para;
    if (p && (p->code == TAG_TD || p->code == TAG_TH || p->code == TAG_CAPTION)) return vp;
  }
  return nullptr;
}

int32_t VparaTextLength(const vpara* vp) {
  return vp && vp->para && vp->para->text ? vp->para->length : 0;
}

vpara* ViewFindVpara(View* view, vpara* hint, int32_t id) {
  if (!view || id < 0) return nullptr;
  // Ids rise in document order, so a hint with a higher id lies past the target and is dropped.
  if (hint && (!hint->para || hint->para->id > id)) hint = nullptr;
  // From a hint the walk meets the paragraphs after it in order; from the
  // top it skips by ids, which must all be right.
  if (!hint) DocRenumberDeferred(view->doc);
  vpara* vp = hint ? hint : view->vparaRoot;
  while (vp) {
    if (vp->para && vp->para->id == id) return vp;
    // A subtree can be skipped when the next sibling's id is not above the target: with siblings 3
    // and 9, id 12 skips 3, while id 5 goes down into it.
    const bool skip = !vp->firstChild || (vp->next && vp->next->para && vp->next->para->id <= id);
    if (skip) {
      while (vp && !vp->next) vp = vp->parent;
      if (vp) vp = vp->next;
    } else {
      vp = vp->firstChild;
    }
  }
  return nullptr;
}

vpara* ViewFindVparaOfPara(View* view, const Para* para) {
  if (!view || !para) return nullptr;
  for (vpara* vp = view->vparaRoot; vp; vp = VparaNext(vp))
    if (vp->para == para) return vp;
  return nullptr;
}

// The strict lookup: an offset past the text, or a nonzero one without a vpara, is reported and
// then held in range. An id not found with offset 0 passes silently as a position without a vpara.
void ViewGetPosition(View* view, vpara* hint, int32_t id, int32_t offset, ViewPosition* out) {
  vpara* vp = ViewFindVpara(view, hint, id);
  if (vp && offset > VparaTextLength(vp)) {
    ReportInternalError("Bad offset in ViewGetPosition");
    offset = VparaTextLength(vp);
  } else if (!vp && offset != 0) {
    ReportInternalError("Bad offset in ViewGetPosition");
    offset = 0;
  }
  out->vp = vp;
  out->offset = std::max<int32_t>(offset, 0);
  out->flags = (out->flags & ~(kPosCoords | kPosCaretLeft)) | kPosText;
  ViewCompletePosition(view, out);
}

void ViewGetPositionNear(View* view, vpara* hint, int32_t id, int32_t offset, ViewPosition* out) {
  vpara* vp = ViewFindVpara(view, hint, id);
  // The lenient lookup: an id that is not found falls back to the last top-level vpara, except -1,
  // which stands for no paragraph.
  if (!vp && id != -1 && view->vparaRoot) {
    vp = view->vparaRoot;
    while (vp->next) vp = vp->next;
  }
  vp = VparaFirstLeaf(vp);
  if (!vp) {
    offset = 0;
  } else {
    const int32_t len = VparaTextLength(vp);
    if (offset >= len) {
      offset = len;
    } else if (offset > 0) {
      // Never inside an item: to the end of the item holding the offset.
      const char* text = vp->para->text;
      int32_t at = 0;
      // Steps from the start of the text, because the bytes inside an item do not show that they
      // belong to one. An item at 4 of length 10 moves offset 7 to 14.
      while (at < offset) {
        const int step = static_cast<unsigned char>(text[at]) == kTagByte ? std::max(1, html_item_len(text + at)) : 1;
        at += step;
      }
      offset = std::min(at, len);
    } else {
      offset = 0;
    }
  }
  out->vp = vp;
  out->offset = offset;
  out->flags = (out->flags & ~(kPosCoords | kPosCaretLeft)) | kPosText;
  ViewCompletePosition(view, out);
}

namespace {
void MakeSelection(View* view, ViewSelection* out, int32_t sId, int32_t sOff, int32_t eId, int32_t eOff, bool near) {
  // The ends are put into document order, by offset within one paragraph and by id between two:
  // (7, 3) to (5, 9) becomes (5, 9) to (7, 3).
  if (sId == eId && eOff < sOff) std::swap(sOff, eOff);
  if (eId < sId) {
    std::swap(sId, eId);
    std::swap(sOff, eOff);
  }
  const uint32_t keep = out->anchor.flags & kSelShown;
  out->anchor.flags &= ~(kSelElement | kSelShown);
  if (near) ViewGetPositionNear(view, nullptr, sId, sOff, &out->anchor);
  else ViewGetPosition(view, nullptr, sId, sOff, &out->anchor);
  if (sId != eId || sOff != eOff) {
    out->anchor.flags &= ~kSelCaret;
    // The end now has no lower id than the start, so the search can go on from the start's vpara.
    if (near) ViewGetPositionNear(view, out->anchor.vp, eId, eOff, &out->end);
    else ViewGetPosition(view, out->anchor.vp, eId, eOff, &out->end);
    if (near) out->anchor.flags |= kSelShown;
  } else {
    out->anchor.flags |= kSelCaret;
    out->end = out->anchor;
    out->end.flags &= ~(kSelCaret | kSelShown | kSelElement);
  }
  (void)keep;
}
}  // namespace

void ViewMakeSelection(View* view, ViewSelection* out, int32_t startId, int32_t startOffset, int32_t endId,
                       int32_t endOffset) {
  MakeSelection(view, out, startId, startOffset, endId, endOffset, false);
}

void ViewMakeSelectionShown(View* view, ViewSelection* out, int32_t startId, int32_t startOffset,
                            int32_t endId, int32_t endOffset) {
  MakeSelection(view, out, startId, startOffset, endId, endOffset, true);
}

int32_t PositionParaId(const ViewPosition& pos) { return pos.vp && pos.vp->para ? pos.vp->para->id : -1; }

// Equal places give false. No coordinates are needed, but the ids must be in document order.
bool PositionBefore(const ViewPosition& a, const ViewPosition& b) {
  const int32_t ia = PositionParaId(a), ib = PositionParaId(b);
  return ia < ib || (ia == ib && a.offset < b.offset);
}

// Equal points count as before, unlike in PositionBefore. Both positions need their coordinates
// filled in; cells side by side are ordered by where they are seen, not by paragraph.
bool PositionBeforeOnScreen(const ViewPosition& a, const ViewPosition& b) {
  return a.y < b.y || (a.y == b.y && a.x <= b.x);
}
