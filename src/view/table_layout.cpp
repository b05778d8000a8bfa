// Table layout: the grid of cells from ROWSPAN and COLSPAN, the narrowest and
// widest width of every column, the column widths and the table's place,
// then the rows with their cells at their final widths, aligned vertically.
//
// Everything a page gives (spans, counts, widths, spacing) is clamped before
// use; sums are 64-bit and stored through clamps.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "base/mem.h"
#include "document/colour.h"
#include "document/page.h"
#include "document/urls.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "view/draw.h"
#include "view/floats.h"
#include "view/inline_object.h"
#include "view/layout.h"
#include "view/stacks.h"
#include "view/table.h"
#include "view/table_remetric.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

// The layout starts each row's height from this value, so a row without cells still takes up
// space.
constexpr int32_t kMinRowHeight = 14;
// Tables nested deeper than this are laid out as stacked blocks.
constexpr int kMaxTableDepth = 100;
// The number of TableLayout calls now running, raised and lowered by the Depth guard. It is 1
// inside an outermost table.
int tableDepth = 0;
// Two values at this limit still add up to less than the 32-bit maximum.
constexpr int64_t kMaxY = 0x3FFFFFFF;

// Saturates, so a column that works out at 40000 is stored as 32767 and not as a negative width.
int16_t Clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -kMaxY, kMaxY)); }

int CodeOf(const vpara* vp) { return vp && vp->para ? vp->para->code : -1; }
bool IsCell(int code) { return code == TAG_TD || code == TAG_TH; }
bool IsRowGroup(int code) { return code == TAG_THEAD || code == TAG_TBODY || code == TAG_TFOOT; }

// Returns whether the attribute is there. buf is emptied first, so an attribute without a value
// shows no leftover text. With no attributes at all buf is left untouched, so callers may read it
// only after true.
bool Attr(const Para* p, char* buf, int size, const char* name) {
  if (!p || !p->Attrs()) return false;
  buf[0] = 0;
  return html_attr(p->Attrs(), p->code, buf, size, name) != 0;
}

// The leading integer of a value (blanks and a sign allowed), saturated;
// 0 when there is none.
int64_t IntValue(const char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  bool neg = false;
  if (*s == '-' || *s == '+') neg = *s++ == '-';
  int64_t v = 0;
  while (std::isdigit(static_cast<unsigned char>(*s))) {
    // Digits stop counting once the value passes 2^40 but are still consumed. The result therefore
    // stays small enough to be multiplied by a scale of 100 in 64 bits.
    if (v < (int64_t{1} << 40)) v = v * 10 + (*s - '0');
    ++s;
  }
  return neg ? -v : v;
}

// dflt stands only for a missing attribute. One that is present without a number gives 0, which
// Rowspan and Colspan then raise to 1.
int64_t AttrInt(const Para* p, const char* name, int64_t dflt) {
  char buf[64];
  if (!Attr(p, buf, sizeof buf, name)) return dflt;
  return IntValue(buf);
}

// Kept at 1 or more, so a zero print scale cannot wipe out every pixel size.
int Scale(const View* view) { return std::clamp<int>(view->printScaleX, 1, 100); }

int FontLineHeight(View* view) {
  int leading = 0, ascent = 0, descent = 0;
  ViewFontMetrics(view, &leading, &ascent, &descent);
  return std::max(0, leading + ascent + descent);
}

// A pixel count from an attribute, times the scale, kept within limits.
int32_t Pixels(const View* view, int64_t v) {
  // With a scale of 2, a value of 5 gives 10, while a negative value gives 0.
  return static_cast<int32_t>(std::clamp<int64_t>(v * Scale(view), 0, kTableMaxPixels));
}

// The spans of a cell, clamped: at least 1, at most the limits.
int32_t Rowspan(const vpara* cell) {
  return static_cast<int32_t>(std::clamp<int64_t>(AttrInt(cell->para, "ROWSPAN", 1), 1, kTableMaxRowspan));
}
int32_t Colspan(const vpara* cell) {
  return static_cast<int32_t>(std::clamp<int64_t>(AttrInt(cell->para, "COLSPAN", 1), 1, kTableMaxColspan));
}

// The n-th TR vpara of the table, counted through the row groups in order.
template <typename F>
void ForEachRow(vpara* table, F&& f) {
  int32_t r = 0;
  for (vpara* g = table->firstChild; g; g = g->next) {
    if (!IsRowGroup(CodeOf(g))) continue;
    for (vpara* tr = g->firstChild; tr; tr = tr->next) {
      if (CodeOf(tr) != TAG_TR) continue;
      // The callback returns false to end the whole walk. Only TRs inside row groups advance r, so
      // the same row has the same number in every walk.
      if (!f(g, tr, r)) return;
      ++r;
    }
  }
}

// ---- Attributes ------------------------------------------------------------------

void SpecArrays(TableMetrics* m, int32_t n) {
  // Every entry goes back to its "not given" value, so nothing from an earlier reading of the page
  // survives.
  m->specCount = n;
  const size_t k = static_cast<size_t>(n);
  m->specWidth.assign(k, 0);
  m->specAlign.assign(k, -1);
  m->specVAlign.assign(k, VAlign::None);
  m->specBackground.assign(k, -1);
}

// Walks the COLGROUPs twice: first for their spans, so the per-column arrays can be sized, then
// for their attributes. Column widths are left to ReadWidths, as they may depend on where the
// table is placed.
void ReadColGroups(TableMetrics* m, Para* table) {
  m->groupCount = 0;
  m->groupSpan.clear();
  SpecArrays(m, 0);
  int64_t total = 0;
  for (Para* g = table->child; g; g = g->next) {
    if (g->code != TAG_COLGROUP) continue;
    int64_t cols = 0;
    for (Para* c = g->child; c; c = c->next)
      if (c->code == TAG_COL) ++cols;
    // The larger of SPAN and the number of COLs counts: SPAN=2 with three COLs makes a group of 3.
    const int64_t span = std::clamp<int64_t>(std::max(AttrInt(g, "SPAN", 1), cols), 1, kTableMaxColumns);
    // A group that would pass the column limit is dropped whole, together with all groups after
    // it.
    if (total + span > kTableMaxColumns) break;
    m->groupSpan.push_back(static_cast<int32_t>(span));
    total += span;
  }
  m->groupCount = static_cast<int32_t>(m->groupSpan.size());
  if (!m->groupCount) return;
  SpecArrays(m, static_cast<int32_t>(total));
  int32_t first = 0, gi = 0;
  // gi stops this walk after the same groups the first one accepted, which keeps every index
  // inside the arrays just sized.
  for (Para* g = table->child; g && gi < m->groupCount; g = g->next) {
    if (g->code != TAG_COLGROUP) continue;
    const int32_t span = m->groupSpan[static_cast<size_t>(gi)];
    char buf[40];
    auto give = [&](Para* p, int32_t from, int32_t to) {
      for (int32_t j = from; j < to; j++) {
        const size_t k = static_cast<size_t>(j);
        if (Attr(p, buf, sizeof buf, "ALIGN")) m->specAlign[k] = TableParseAlign(buf, -1);
        if (Attr(p, buf, sizeof buf, "VALIGN")) m->specVAlign[k] = ParseVAlign(buf);
        if (Attr(p, buf, sizeof buf, "BGCOLOR")) m->specBackground[k] = ColourFromAttr(buf, -1);
      }
    };
    // The group's values go in first so that those of a single COL, given below, replace them for
    // its one column.
    if (g->Attrs()) give(g, first, first + span);
    int32_t j = first;
    for (Para* c = g->child; c && j < first + span; c = c->next)
      if (c->code == TAG_COL) {
        if (c->Attrs()) give(c, j, j + 1);
        ++j;
      }
    first += span;
    ++gi;
  }
}

// Sets the defaults, then lets the table's attributes replace them. The order matters in places:
// FRAME and RULES override what BORDER switched on, and UNITS must be known before COLSPEC.
void ReadAttributes(View* view, TableMetrics* m, Para* table) {
  const int scale = Scale(view);
  m->requestedWidth = 0;
  m->colsAttr = 0;
  // The border takes up its width in the layout even without a BORDER attribute. Whether it is
  // drawn depends on kTableHasBorder as well.
  m->border = scale;
  m->flags &= ~kTableHasBorder;
  m->cellSpacing = 2 * scale;
  m->groupGap = 2 * scale;
  m->cellPadding = scale;
  m->units = 0;
  // The pending-relayout bit shares this word with the frame and rule bits but does not come from
  // an attribute, so it is kept.
  m->frameRules &= kTableRelayoutPending;
  m->valign = VAlign::None;
  m->tile = TableTileOf(view, table);
  ReadColGroups(m, table);
  if (!table->Attrs()) return;
  char buf[300];
  if (Attr(table, buf, sizeof buf, "COLS"))
    m->colsAttr = static_cast<int32_t>(std::clamp<int64_t>(IntValue(buf), 0, kTableMaxColumns));
  if (Attr(table, buf, sizeof buf, "BORDER")) {
    m->flags |= kTableHasBorder;
    // BORDER without a value keeps the default width. BORDER=0 sets the flag but no sides or
    // rules, so nothing is framed.
    if (buf[0]) m->border = Pixels(view, IntValue(buf));
    if (m->border) m->frameRules |= kFrameSides | kRulesRows | kRulesColumns;
  }
  if (Attr(table, buf, sizeof buf, "FRAME")) {
    // FRAME replaces the sides that BORDER chose. A word missing from the list leaves the table
    // without any.
    m->frameRules &= ~kFrameSides;
    struct Word {
      const char* name;
      int32_t bits;
    } static const words[] = {
        {"all", kFrameSides},     {"box", kFrameSides},    {"border", kFrameSides},
        {"topbot", kFrameTop | kFrameBottom}, {"hsides", kFrameTop | kFrameBottom},
        {"sides", kFrameLeft | kFrameRight},  {"vsides", kFrameLeft | kFrameRight},
        {"top", kFrameTop},       {"above", kFrameTop},    {"bottom", kFrameBottom},
        {"below", kFrameBottom},  {"left", kFrameLeft},    {"lhs", kFrameLeft},
        {"right", kFrameRight},   {"rhs", kFrameRight},
    };
    for (const Word& w : words)
      if (!mystricmp(buf, w.name)) m->frameRules |= w.bits;
    // A FRAME that names a side is enough to have a border drawn, without a BORDER attribute.
    if (m->frameRules & kFrameSides) m->flags |= kTableHasBorder;
  }
  if (Attr(table, buf, sizeof buf, "RULES")) {
    // A word not matched below leaves these rules cleared, even if BORDER had set some.
    m->frameRules &= ~kRulesAll;
    if (!mystricmp(buf, "all")) m->frameRules |= kRulesAll;
    else if (!mystricmp(buf, "groups")) m->frameRules |= kRulesGroups;
    else if (!mystricmp(buf, "rows")) m->frameRules |= kRulesRows;
    else if (!mystricmp(buf, "cols")) m->frameRules |= kRulesColumns;
  }
  // Decides what bare numbers mean in COLSPEC below and later in the table's WIDTH.
  if (Attr(table, buf, sizeof buf, "UNITS")) {
    if (!mystricmp(buf, "relative")) m->units = 1;
    else if (!mystricmp(buf, "pixels") || !mystricmp(buf, "pixel")) m->units = 0;
    else if (!mystricmp(buf, "en") || !mystricmp(buf, "ens")) m->units = 2;
  }
  if (Attr(table, buf, sizeof buf, "CELLSPACING")) m->cellSpacing = Pixels(view, IntValue(buf));
  if (Attr(table, buf, sizeof buf, "CELLPADDING")) m->cellPadding = Pixels(view, IntValue(buf));
  if (Attr(table, buf, sizeof buf, "VALIGN")) m->valign = ParseVAlign(buf);
  if (m->specCount == 0 && Attr(table, buf, sizeof buf, "COLSPEC")) {
    // The relative unit is -1, so relative widths are stored as negative numbers. The sign is how
    // later code tells a share from a pixel width.
    int64_t unit = m->units == 2 ? FontLineHeight(view) / 2 : m->units == 1 ? -1 : scale;
    std::vector<const char*> tokens;
    for (char* s = buf; *s;) {
      while (*s && std::isspace(static_cast<unsigned char>(*s))) ++s;
      if (!*s) break;
      // Tokens point into buf and are not cut off at their ends. That is enough, because IntValue
      // stops at the first character that is not a digit.
      tokens.push_back(s);
      while (*s && !std::isspace(static_cast<unsigned char>(*s))) ++s;
    }
    SpecArrays(m, static_cast<int32_t>(std::min<size_t>(tokens.size(), kTableMaxColumns)));
    for (int32_t i = 0; i < m->specCount; i++) {
      const char* t = tokens[static_cast<size_t>(i)];
      int align = 0;
      // The letter is optional and stands for the alignment. With a scale of 1, "L40 C60" gives
      // alignment 0 with width 40, then alignment 1 with width 60, and a bare "50" is
      // left-aligned.
      if (!std::isdigit(static_cast<unsigned char>(*t))) {
        const int c = std::toupper(static_cast<unsigned char>(*t));
        align = c == 'J' ? 3 : c == 'R' ? 2 : c == 'C' ? 1 : 0;
        ++t;
      }
      const size_t k = static_cast<size_t>(i);
      m->specAlign[k] = align;
      m->specWidth[k] = static_cast<int32_t>(std::clamp<int64_t>(IntValue(t) * unit, -kTableMaxPixels, kTableMaxPixels));
    }
  }
}

void BorderColours(View* view, vpara* vp) {
  TableMetrics* m = vp->Table();
  m->frameRules &= ~kTableDotted;
  VparaRare& r = vp->rareMut();
  // The computed bevel colours serve as defaults, and the attributes below replace either one. An
  // unreadable colour keeps the default.
  RuleBevelColours(view, vp, &r.borderLight, &r.borderDark);
  char buf[50];
  if (Attr(vp->para, buf, sizeof buf, "BORDERCOLORLIGHT")) r.borderLight = ColourFromAttr(buf, r.borderLight);
  if (Attr(vp->para, buf, sizeof buf, "BORDERCOLORDARK")) r.borderDark = ColourFromAttr(buf, r.borderDark);
  // -1 means no single colour, and drawing then uses the light and dark pair.
  r.borderColour = Attr(vp->para, buf, sizeof buf, "BORDERCOLOR") ? ColourFromAttr(buf, -1) : -1;
  m->partBorderColour = r.borderColour;
  m->partBorderLight = r.borderLight;
  m->partBorderDark = r.borderDark;
}

// ---- The grid --------------------------------------------------------------------

void BuildGrid(View* view, vpara* vp) {
  // Works in two walks. The first only counts, remembering for each column the last row covered
  // from above, so the grid can be allocated once. The second puts the cells in. If row 0 holds A
  // with ROWSPAN=2 and then B, coveredTo[0] is 1, so the first cell of row 1 moves to column 1 and
  // the table has two columns.
  TableMetrics* m = vp->Table();
  // Counting: for each column the last row a cell from above still covers.
  std::vector<int32_t> coveredTo;
  int64_t rows = 0, columns = 0, cells = 0;
  ForEachRow(vp, [&](vpara*, vpara* tr, int32_t r) {
    int64_t column = 0;
    for (vpara* c = tr->firstChild; c; c = c->next) {
      if (!IsCell(CodeOf(c))) continue;
      ++cells;
      while (column < static_cast<int64_t>(coveredTo.size()) && coveredTo[static_cast<size_t>(column)] >= r) ++column;
      if (column >= kTableMaxColumns) break;
      const int64_t span = std::min<int64_t>(Colspan(c), kTableMaxColumns - column);
      const int64_t last = static_cast<int64_t>(r) + Rowspan(c) - 1;
      // Grows with some slack so that not every cell resizes it. New entries are -1, which means
      // not covered in any row.
      if (column + span > static_cast<int64_t>(coveredTo.size()))
        coveredTo.resize(static_cast<size_t>(column + span + 30), -1);
      for (int64_t j = column; j < column + span; j++)
        coveredTo[static_cast<size_t>(j)] = static_cast<int32_t>(std::min<int64_t>(last, kMaxY));
      column += span;
    }
    columns = std::max(columns, column);
    ++rows;
    return true;
  });
  // COL groups, COLSPEC or COLS may ask for more columns than the cells fill, and the extra slots
  // stay empty. There is always at least one column and one row.
  columns = std::max<int64_t>({columns, m->specCount, m->colsAttr, 1});
  rows = std::max<int64_t>(rows, 1);
  // The grid stays linear in the size of the page.
  const int64_t limit = std::max<int64_t>(kTableMinGridSlots, 8 * (cells + rows));
  // Columns are cut, not rows. With 1000 rows and 3000 cells, 8 * 4000 gives 32000 slots, so at
  // most 32 columns, unless the fixed minimum allows more.
  if (rows * columns > limit) columns = std::max<int64_t>(1, limit / rows);
  TableGrowGrid(m, static_cast<int>(std::min<int64_t>(columns, kTableMaxColumns)),
                static_cast<int>(std::min<int64_t>(rows, kMaxY)));
  // TableGrowGrid carries old slots over, and those may point to cells of an earlier layout, so
  // they are cleared before filling.
  std::fill(m->grid.begin(), m->grid.end(), nullptr);
  m->cells.clear();
  m->caption = nullptr;
  // Only the first CAPTION counts.
  for (vpara* c = vp->firstChild; c; c = c->next)
    if (CodeOf(c) == TAG_CAPTION) {
      m->caption = c;
      break;
    }

  // Filling.
  bool lost = false;
  const int32_t R = m->rows, C = m->columns;
  m->rowVAlign.assign(static_cast<size_t>(R), VAlign::None);
  // The cell list is sized once: a page holds thousands of small tables,
  // and growing each list by doubling leaves most of its room unused.
  size_t cellCount = 0;
  ForEachRow(vp, [&](vpara*, vpara* tr, int32_t r) {
    if (r >= R) return false;
    for (vpara* c = tr->firstChild; c; c = c->next) cellCount += IsCell(CodeOf(c)) ? 1 : 0;
    return true;
  });
  // Replaced both when it is too small and when it has more than twice the needed room plus 8. The
  // list was emptied above, so no entry is lost.
  if (m->cells.capacity() < cellCount || m->cells.capacity() > 2 * cellCount + 8) {
    std::vector<TableCellPlace> sized;
    sized.reserve(cellCount);
    m->cells.swap(sized);
  }
  ForEachRow(vp, [&](vpara*, vpara* tr, int32_t r) {
    if (r >= R) return false;
    m->rowVAlign[static_cast<size_t>(r)] = VparaVAlign(tr, VAlign::None);
    int32_t column = 0;
    vpara** row = &m->grid[static_cast<size_t>(r) * static_cast<size_t>(C)];
    for (vpara* c = tr->firstChild; c; c = c->next) {
      if (!IsCell(CodeOf(c))) continue;
      while (column < C && row[column]) ++column;
      // The row is full. An index of -1 makes TablePlaceOf return null for this cell, so it gets
      // no slot and is neither placed nor drawn.
      if (column >= C) {
        lost = true;
        c->column = c->row = 0;
        c->tableCell = -1;
        continue;
      }
      // Spans that run past the table are cut at its last row or column.
      const int32_t rowEnd = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(r) + Rowspan(c), R));
      int32_t colEnd = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(column) + Colspan(c), C));
      // A block never covers a slot another cell holds: it stops there.
      for (int32_t j = column; j < colEnd; j++)
        if (row[j]) colEnd = j;
      // The block grows down one row at a time and stops at the first row where a slot is taken,
      // so it stays a full rectangle.
      int32_t rEnd = r + 1;
      for (; rEnd < rowEnd; rEnd++) {
        vpara** below = &m->grid[static_cast<size_t>(rEnd) * static_cast<size_t>(C)];
        bool free = true;
        for (int32_t j = column; j < colEnd && free; j++) free = !below[j];
        if (!free) break;
      }
      for (int32_t i = r; i < rEnd; i++)
        for (int32_t j = column; j < colEnd; j++) m->grid[static_cast<size_t>(i) * static_cast<size_t>(C) + j] = c;
      c->column = Clamp16(column);
      c->row = Clamp16(r);
      // The index is the cell's way back to its record. Records are added in row order and
      // TableRows relies on that, so the list must not be re-sorted or have entries removed.
      c->tableCell = static_cast<int32_t>(m->cells.size());
      TableCellPlace place{c, r, column, rEnd, colEnd};
      char w[50];
      if (Attr(c->para, w, sizeof w, "WIDTH")) {
        place.hasWidth = true;
        // One attribute, two readings. With a base of -100, "30%" gives -30, which marks it as
        // relative. With a base of 0 the same text gives 0, so widthPixels holds real lengths
        // only.
        place.widthRelative = static_cast<int16_t>(
            std::clamp<int32_t>(TableParseLength(view, w, -100), -kTableMaxPixels, kTableMaxPixels));
        place.widthPixels = static_cast<int16_t>(std::clamp<int32_t>(TableParseLength(view, w, 0), 0, kTableMaxPixels));
      }
      place.valign = VparaVAlign(c, VAlign::None);
      place.tile = TableTileOf(view, c->para);
      m->cells.push_back(place);
      column = colEnd;
    }
    return true;
  });
  // Reported once per table, however many cells found no room.
  if (lost) ViewReportLayoutError(view, "Table is all asfaaesr");
  m->flags &= ~kTableCaptionBelow;
  char buf[20];
  if (m->caption && Attr(m->caption->para, buf, sizeof buf, "ALIGN") && !mystricmp(buf, "bottom"))
    m->flags |= kTableCaptionBelow;
}

// ---- Column limits -------------------------------------------------------------------

int64_t SumOf(const std::vector<int16_t>& v, int32_t n) {
  int64_t s = 0;
  for (int32_t j = 0; j < n; j++) s += v[static_cast<size_t>(j)];
  return s;
}

// Everything in the table's width that is not column content. With three columns and no groups,
// border 1, spacing 2 and padding 1, each column adds 6, then come one closing spacing of 2 and
// two borders, 22 in all. TableColumnWidths adds the same figure, so both must change together.
int64_t Overhead(const TableMetrics* m) {
  const int64_t p = int64_t{m->cellSpacing} + 2 * int64_t{m->cellPadding} + 2;
  int64_t o = p * m->columns + m->cellSpacing + 2 * int64_t{m->border};
  if (m->groupCount > 0) o += int64_t{m->groupCount - 1} * m->groupGap;
  return o;
}

// Spreads a shortfall d over columns [c, e) of v in proportion to their
// values (sum S), or evenly when they are all 0.
void Spread(std::vector<int16_t>& v, int32_t c, int32_t e, int64_t S, int64_t d) {
  // S must be the sum before any change. Rounding is upward, so the shares cover the shortfall and
  // may slightly exceed it. Values 10 and 30 with d 20 become 15 and 45; two zeros with d 5 become
  // 3 each.
  const int64_t n = e - c;
  for (int32_t j = c; j < e; j++) {
    int16_t& x = v[static_cast<size_t>(j)];
    x = Clamp16(x + (S ? (d * x + S - 1) / S : (d + n - 1) / n));
  }
}

}  // namespace

// ---- Public helpers ---------------------------------------------------------------------

int32_t TableParseLength(View* view, const char* value, int32_t base) {
  if (!value) return 0;
  const char* s = value;
  while (*s == ' ' || *s == '\t') ++s;
  bool neg = false;
  if (*s == '-' || *s == '+') neg = *s++ == '-';
  // The number is kept in integers as whole * m + frac over m: "2.54cm" gives whole 2, frac 54 and
  // m 100, and at 96 dpi comes to 97 pixels.
  int64_t whole = 0, frac = 0, m = 1;
  while (std::isdigit(static_cast<unsigned char>(*s))) {
    if (whole < (int64_t{1} << 32)) whole = whole * 10 + (*s - '0');
    ++s;
  }
  if (*s == '.') {
    ++s;
    while (std::isdigit(static_cast<unsigned char>(*s))) {
      frac = frac * 10 + (*s - '0');
      m *= 10;
      // Rounds back to five decimals, so a long fraction cannot make m grow without end.
      if (m > 100000) {
        m /= 10;
        frac = (frac + 5) / 10;
      }
      ++s;
    }
  }
  // Both parts change sign, otherwise -1.5 would come out as -0.5.
  if (neg) whole = -whole, frac = -frac;
  const int64_t vm = whole * m + frac;  // the value times m
  const int64_t dpi = view ? view->dpiX : 96;
  int64_t r = 0;
  // s now points just past the number. Named units must match the rest of the text in full, while
  // % and * are known by one character. A percentage is taken of base, "3*" gives -3 as a share,
  // and a number without a known unit is in scaled pixels with its fraction dropped.
  if (!mystricmp(s, "pt")) r = vm * dpi / 72 / m;
  else if (!mystricmp(s, "pi")) r = vm * dpi / 12 / m;
  else if (!mystricmp(s, "in")) r = vm * dpi / m;
  else if (!mystricmp(s, "cm")) r = vm * dpi * 2 / 5 / m;
  else if (!mystricmp(s, "mm")) r = vm * dpi / 25 / m;
  else if (!mystricmp(s, "em")) r = vm * (view ? FontLineHeight(view) : 0) / m;
  else if (*s == '%') r = int64_t{base} * vm / 100 / m;
  else if (*s == '*') r = -whole;
  else r = whole * (view ? Scale(view) : 1);
  return static_cast<int32_t>(std::clamp<int64_t>(r, -1000000, 1000000));
}

// The codes are 0 left, 1 centre, 2 right and 3 justify, the same as for the letters in COLSPEC.
// Any other word gives the default.
int TableParseAlign(const char* v, int dflt) {
  if (!v) return dflt;
  if (!mystricmp(v, "left")) return 0;
  if (!mystricmp(v, "center")) return 1;
  if (!mystricmp(v, "right") || !mystricmp(v, "char")) return 2;
  if (!mystricmp(v, "justify")) return 3;
  return dflt;
}

// An unknown word gives None, so CellAlign goes on to ask the row, the column and the table.
VAlign ParseVAlign(const char* v) {
  if (!v) return VAlign::None;
  if (!mystricmp(v, "top")) return VAlign::Top;
  if (!mystricmp(v, "middle")) return VAlign::Middle;
  if (!mystricmp(v, "bottom")) return VAlign::Bottom;
  if (!mystricmp(v, "baseline")) return VAlign::Baseline;
  return VAlign::None;
}

ImageEntry* TableTileOf(View* view, const Para* p) {
  const InlineObjectHooks& h = InlineObjectHooksGet();
  if (!view || !p || !p->Attrs() || !h.imageEntryFor) return nullptr;
  char value[2048];
  if (!Attr(p, value, sizeof value, "BACKGROUND") || !value[0]) return nullptr;
  // The resolved address is a fresh copy owned here and is released as soon as the hook has
  // returned its entry.
  char* url = UrlResolveDup(value, view->doc && view->doc->url ? view->doc->url : view->pageUrl,
                            view->doc ? view->doc->baseHref : nullptr);
  if (!url) return nullptr;
  ImageEntry* entry = h.imageEntryFor(view, url, !h.loadImages);
  myfree(url);
  return entry;
}

// dflt is for a missing attribute only. A VALIGN with an unknown word gives None.
VAlign VparaVAlign(const vpara* vp, VAlign dflt) {
  char buf[40];
  if (vp && Attr(vp->para, buf, sizeof buf, "VALIGN")) return ParseVAlign(buf);
  return dflt;
}

// Existing values are kept and new entries start at 0. There is at least one entry in each array,
// so index 0 can be read even for an empty table.
void TableGrowArrays(TableMetrics* m, int columns, int rows) {
  const size_t c = static_cast<size_t>(std::max(columns, 1));
  const size_t r = static_cast<size_t>(std::max(rows, 1));
  for (auto* v : {&m->columnWidth, &m->columnMin, &m->columnMax, &m->prevColumnWidth}) v->resize(c, 0);
  m->columnX.resize(c, 0);
  // New rows take the band of the rows already there (the table's).
  PageY top;
  if (!m->rowY.empty()) top.band = m->rowY[0].band;
  m->rowY.resize(r, top);
  for (auto* v : {&m->rowHeight, &m->prevRowHeight}) v->resize(r, 0);
}

void TableGrowGrid(TableMetrics* m, int columns, int rows) {
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  std::vector<vpara*> grid(static_cast<size_t>(columns) * static_cast<size_t>(rows), nullptr);
  // Copies the part the old and new grids share. The old column count is needed to index the old
  // grid, so the new counts are stored only at the end.
  const int oldR = std::min(m->rows, rows), oldC = std::min(m->columns, columns);
  if (!m->grid.empty())
    for (int i = 0; i < oldR; i++)
      for (int j = 0; j < oldC; j++)
        grid[static_cast<size_t>(i) * columns + j] = m->grid[static_cast<size_t>(i) * m->columns + j];
  m->grid.swap(grid);
  TableGrowArrays(m, columns, rows);
  m->rows = rows;
  m->columns = columns;
}

// Null means either an empty slot or a position outside the grid, so callers that need to tell
// them apart must check the range themselves.
vpara* TableSlot(const TableMetrics* m, int row, int column) {
  if (!m || row < 0 || column < 0 || row >= m->rows || column >= m->columns) return nullptr;
  const size_t i = static_cast<size_t>(row) * static_cast<size_t>(m->columns) + static_cast<size_t>(column);
  return i < m->grid.size() ? m->grid[i] : nullptr;
}

int32_t TableCellRowspan(const vpara* cell) { return cell && cell->para ? Rowspan(cell) : 1; }

// The final comparison catches an index left from an earlier grid or belonging to another table,
// which would otherwise give the place of a different cell.
const TableCellPlace* TablePlaceOf(const TableMetrics* m, const vpara* cell) {
  if (!m || !cell || cell->tableCell < 0 || static_cast<size_t>(cell->tableCell) >= m->cells.size()) return nullptr;
  const TableCellPlace& p = m->cells[static_cast<size_t>(cell->tableCell)];
  return p.cell == cell ? &p : nullptr;
}

// Measures from the left of the first column's content to the right of the last one's, so the gaps
// between count too. With columnX 5 and 51 and widths 40 and 30 the span is 76.
int32_t TableCellSpanWidth(const TableMetrics* m, const vpara* cell) {
  const TableCellPlace* p = TablePlaceOf(m, cell);
  if (!p) return 0;
  const size_t a = static_cast<size_t>(p->column), e = static_cast<size_t>(p->columnEnd - 1);
  return Clamp32(int64_t{m->columnX[e]} + m->columnWidth[e] - m->columnX[a]);
}

// The same sum down the rows. It means something only once TableRows has set their tops and
// heights.
int32_t TableCellSpanHeight(const TableMetrics* m, const vpara* cell) {
  const TableCellPlace* p = TablePlaceOf(m, cell);
  if (!p) return 0;
  const size_t a = static_cast<size_t>(p->row), e = static_cast<size_t>(p->rowEnd - 1);
  return Clamp32(int64_t{m->rowY[e]} + m->rowHeight[e] - m->rowY[a]);
}

// Starts at the parent, so a table given here yields the table around it and not itself.
vpara* VparaEnclosingTable(vpara* vp) {
  for (vpara* a = vp ? vp->parent : nullptr; a; a = a->parent)
    if (CodeOf(a) == TAG_TABLE) return a;
  return nullptr;
}

vpara* TableOfCell(vpara* cell) {
  if (!cell) return nullptr;
  if (CodeOf(cell) == TAG_CAPTION) return CodeOf(cell->parent) == TAG_TABLE ? cell->parent : nullptr;
  // A cell sits three levels down: its TR, the row group, then the table. A caption, handled
  // above, hangs directly from the table.
  vpara* t = cell->parent && cell->parent->parent ? cell->parent->parent->parent : nullptr;
  return CodeOf(t) == TAG_TABLE ? t : nullptr;
}

// Moves everything below vp but not vp itself: the caller changes vp->y, or, as SetOffset does,
// leaves the cell in place and lets its content slide down inside it.
void VparaShiftTree(View* view, vpara* vp, int32_t dy) {
  if (!vp || dy == 0) return;
  // Iterative: a cell may hold tables nested as deep as the page makes them.
  std::vector<vpara*> stack;
  for (vpara* c = vp->firstChild; c; c = c->next) stack.push_back(c);
  while (!stack.empty()) {
    vpara* c = stack.back();
    stack.pop_back();
    c->y = Clamp32(int64_t{c->y} + dy);
    // Inline objects and floats hold document y.
    for (int i = 0; i < c->objectCount; i++) c->objects[i].y = Clamp32(int64_t{c->objects[i].y} + dy);
    // A nested table keeps its row tops as document positions, so they must move along with its
    // vpara.
    if (TableMetrics* m = c->Table())
      for (PageY& y : m->rowY) y = Clamp32(int64_t{y} + dy);
    for (vpara* k = c->firstChild; k; k = k->next) stack.push_back(k);
  }
  // Floats of the cell itself.
  if (!vp->firstChild && (CodeOf(vp) == TAG_TD || CodeOf(vp) == TAG_TH || CodeOf(vp) == TAG_CAPTION))
    for (int i = 0; i < vp->objectCount; i++) vp->objects[i].y = Clamp32(int64_t{vp->objects[i].y} + dy);
  if (view) view->linksStale = true;
}

void TableCellMeasureFloats(View* view, vpara* cell) {
  int width = 0;
  const int32_t bottom = CellFloatExtent(view, cell, &width);
  // A float may hang below the last line, and the cell grows to hold it.
  if (int64_t{cell->y} + cell->height < bottom) cell->height = Clamp32(int64_t{bottom} - cell->y);
  cell->minWidth = std::max<int16_t>(cell->minWidth, Clamp16(width));
  if (width) {
    int16_t widest = 0;
    for (vpara* c = cell->firstChild; c; c = c->next) widest = std::max(widest, c->maxWidth);
    // The widest child next to its floats: a paragraph of 300 beside floats of 100 asks for 400.
    // It is worked out from the children and not added to the old value, so measuring again gives
    // the same result.
    cell->maxWidth = Clamp16(int64_t{widest} + width);
  }
}

// Clears the value in vp's own table and in every table around it, since a change inside affects
// them all.
void TablePartsForget(vpara* vp) {
  for (vpara* a = vp; a; a = a->parent)
    if (a->Table()) a->Table()->parts = 0;
}

void metricTableCell(View* view, vpara* cell, int32_t y, int mode) {
  vpara* parent = cell ? cell->parent : nullptr;
  if (!parent || !cell->para) {
    ViewReportLayoutError(view, "No parent in metricTableCell");
    return;
  }
  // The cell is made to look like an only child, in both the vpara tree and the paragraph tree, so
  // that ViewBuildVparas builds just this one. All three links are put back straight after the
  // call, and a return in between would cut the other cells loose.
  vpara* savedFirst = parent->firstChild;
  vpara* savedNext = cell->next;
  Para* savedParaNext = cell->para->next;
  parent->firstChild = cell;
  cell->next = nullptr;
  cell->para->next = nullptr;
  // Form controls in the cell belong to an enclosing FORM's vpara.
  vpara* form = nullptr;
  for (vpara* a = parent; a && !form; a = a->parent)
    if (CodeOf(a) == TAG_FORM) form = a;
  // Its floats are placed afresh.
  VparaSetRare(cell, &VparaRare::leftFloats, nullptr);
  VparaSetRare(cell, &VparaRare::rightFloats, nullptr);
  vpara* got = ViewBuildVparas(view, parent, cell->para, y, mode, form);
  parent->firstChild = savedFirst;
  cell->next = savedNext;
  cell->para->next = savedParaNext;
  // The builder must reuse the cell's vpara, because the grid and the cell list hold pointers to
  // it.
  if (got != cell) ViewReportLayoutError(view, "MetricCell didn't");
  // Its floats stand in its own lists now.
  if (cell->rare().leftFloats || cell->rare().rightFloats) TablePartsForget(cell);
  TableCellMeasureFloats(view, cell);
  // The rebuilt content starts at the cell's top. An old offset left here would make SetOffset
  // move it by the wrong distance.
  cell->valignOffset = 0;
}

// ---- Column limits, widths and rows ----------------------------------------------------

void TableColumnLimits(View* view, vpara* vp, bool measureCells) {
  // Builds the limits in layers: COLSPEC widths, cells in one column, cells across several, then
  // percentages. Each layer needs the totals left by the one before, so the order matters.
  TableMetrics* m = vp->Table();
  const int32_t C = m->columns;
  const int64_t p = int64_t{m->cellSpacing} + 2 * int64_t{m->cellPadding} + 2;
  std::fill(m->columnMin.begin(), m->columnMin.end(), 0);
  std::fill(m->columnMax.begin(), m->columnMax.end(), 0);
  bool relative = false;
  // The limits know only COLSPEC widths: a COL's WIDTH is read when the
  // table is placed (it may be relative to the width there) and counts in
  // the column widths alone. A table laid out again from its records holds
  // those readings already, so they are left out here, as when measuring.
  const int32_t specs = m->groupCount > 0 ? 0 : std::min(m->specCount, C);
  for (int32_t j = 0; j < specs; j++) {
    const int32_t w = m->specWidth[static_cast<size_t>(j)];
    // Negative entries are relative shares and set no limit here.
    if (w >= 0) m->columnMin[static_cast<size_t>(j)] = m->columnMax[static_cast<size_t>(j)] = Clamp16(w);
  }
  // Needed when the cells were not just measured, so that their floats count in their widths
  // again.
  if (measureCells)
    for (const TableCellPlace& c : m->cells) TableCellMeasureFloats(view, c.cell);
  // Single-column cells.
  std::vector<int32_t> relWidth(m->cells.size(), 0);
  for (size_t i = 0; i < m->cells.size(); i++) {
    const TableCellPlace& c = m->cells[i];
    // Single-column cells go first, because a spanning cell then has to spread only what these
    // columns still lack.
    if (c.columnEnd - c.column != 1) continue;
    const size_t j = static_cast<size_t>(c.column);
    m->columnMin[j] = std::max(m->columnMin[j], c.cell->minWidth);
    m->columnMax[j] = std::max(m->columnMax[j], c.cell->maxWidth);
    if (c.hasWidth) {
      const int32_t w = c.widthRelative;
      // A relative width needs the total of all columns, which is not known yet, so it is kept for
      // later.
      if (w < 0) {
        relative = true;
        relWidth[i] = w;
      } else if (w > 0) {
        m->columnMin[j] = std::max<int16_t>(m->columnMin[j], Clamp16(w));
        // A pixel width holds the maximum down to the minimum, so wide text does not stretch the
        // column, unless a later cell in it raises the maximum again.
        m->columnMax[j] = m->columnMin[j];
      }
    }
  }
  // Cells spanning columns.
  for (const TableCellPlace& c : m->cells) {
    if (c.columnEnd - c.column < 2) continue;
    int64_t S = 0, T = 0;
    for (int32_t j = c.column; j < c.columnEnd; j++) {
      S += m->columnMin[static_cast<size_t>(j)];
      T += m->columnMax[static_cast<size_t>(j)];
    }
    // The gaps between the spanned columns count as room. Two columns with minimum 20 and 40 and a
    // gap of 6 offer 66, so a cell needing 96 lacks 30, and they become 30 and 60.
    const int64_t k = c.columnEnd - 1 - c.column;
    int64_t needMin = c.cell->minWidth, needMax = c.cell->maxWidth;
    if (c.hasWidth) {
      const int64_t w = c.widthPixels;
      // A percentage on a spanning cell was stored as 0 pixels and has no effect here.
      if (w) needMin = std::max(needMin, w), needMax = std::max(needMax, w);
    }
    if (needMin > k * p + S) Spread(m->columnMin, c.column, c.columnEnd, S, needMin - (k * p + S));
    if (needMax > k * p + T) Spread(m->columnMax, c.column, c.columnEnd, T, needMax - (k * p + T));
  }
  for (int32_t j = 0; j < C; j++) {
    int16_t& mx = m->columnMax[static_cast<size_t>(j)];
    // Keeps the maximum at or above the minimum, which the sharing of spare width in
    // TableColumnWidths depends on.
    mx = std::max(mx, m->columnMin[static_cast<size_t>(j)]);
  }
  if (relative) {
    int64_t T = SumOf(m->columnMax, C);
    for (size_t i = 0; i < m->cells.size(); i++) {
      const int32_t w = relWidth[i];
      if (w >= 0) continue;
      const size_t j = static_cast<size_t>(m->cells[i].column);
      // Capped at 99 so the divisor below cannot reach 0.
      const int64_t q = std::min<int64_t>(-int64_t{w}, 99);
      // Finds the growth that makes the column q percent of the new total. With a total of 200, a
      // column of 50 and 40%, e is (8000 - 5000) / 60 = 50: the column becomes 100 of 250.
      int64_t e = (q * T - int64_t{m->columnMax[j]} * 100) / (100 - q);
      // A width of 100% or more may widen the column but not shrink it.
      if (w <= -100 && e < 0) e = 0;
      if (m->columnMax[j] + e < m->columnMin[j]) e = m->columnMin[j] - m->columnMax[j];
      const int16_t before = m->columnMax[j];
      m->columnMax[j] = Clamp16(int64_t{before} + e);
      // Uses the change really made after clamping, so the next relative column is measured
      // against the true total.
      T += m->columnMax[j] - before;
    }
  }
  // Columns with a fixed COLSPEC width go back to their minimum, so they attract no spare width.
  for (int32_t j = 0; j < specs; j++)
    if (m->specWidth[static_cast<size_t>(j)] > 0) m->columnMax[static_cast<size_t>(j)] = m->columnMin[static_cast<size_t>(j)];

  const int64_t overhead = Overhead(m);
  m->overhead = Clamp32(overhead);
  // The table's WIDTH counts in its column widths, not here: it is read
  // when the table is placed, after measuring.
  int64_t tmin = SumOf(m->columnMin, C) + overhead;
  int64_t tmax = SumOf(m->columnMax, C) + overhead;
  // A wide caption raises the table's limits but no column's. TableColumnWidths makes up the
  // difference through atLeast.
  if (m->caption) {
    tmin = std::max<int64_t>(tmin, m->caption->minWidth);
    tmax = std::max<int64_t>(tmax, m->caption->maxWidth);
  }
  tmax = std::max(tmax, tmin);
  m->minWidth = tmin + vp->firstIndent;
  m->maxWidth = tmax + vp->firstIndent;
  // The metrics keep the full values, while the vpara's copies stop at 32767.
  vp->minWidth = Clamp16(m->minWidth);
  vp->maxWidth = Clamp16(m->maxWidth);
}

namespace {

// Reads the widths that can depend on the room available, so it runs when the table is placed,
// just before TableColumnWidths.
void ReadWidths(View* view, vpara* vp, int32_t y, int left, int right) {
  TableMetrics* m = vp->Table();
  Para* table = vp->para;
  m->availableWidth = Clamp16(int64_t{right} - left - vp->firstIndent);
  char buf[40];
  int32_t first = 0, gi = 0;
  for (Para* g = table->child; g && gi < m->groupCount; g = g->next) {
    if (g->code != TAG_COLGROUP) continue;
    int32_t k = 0;
    const int32_t span = m->groupSpan[static_cast<size_t>(gi)];
    for (Para* c = g->child; c && k < span; c = c->next)
      if (c->code == TAG_COL) {
        // The base of -100 stores "25%" as -25, a share, while lengths stay positive.
        if (first + k < m->specCount && Attr(c, buf, sizeof buf, "WIDTH"))
          m->specWidth[static_cast<size_t>(first + k)] =
              std::clamp<int32_t>(TableParseLength(view, buf, -100), -kTableMaxPixels, kTableMaxPixels);
        ++k;
      }
    first += span;
    ++gi;
  }
  (void)y;
  if (!table->Attrs()) return;
  char w[300];
  if (!Attr(table, w, sizeof w, "WIDTH")) return;
  // UNITS applies to plain digits only. With 600 available, WIDTH=50 in relative units gives 300,
  // and "50%" gives the same through TableParseLength.
  bool whole = w[0] != 0;
  for (const char* s = w; *s; s++)
    if (!std::isdigit(static_cast<unsigned char>(*s))) whole = false;
  int64_t r = 0;
  if (whole && m->units == 1) r = int64_t{m->availableWidth} * IntValue(w) / 100;
  else if (whole && m->units == 2) r = int64_t{FontLineHeight(view) / 2} * IntValue(w);
  else r = TableParseLength(view, w, m->availableWidth);
  m->requestedWidth = static_cast<int32_t>(std::clamp<int64_t>(r, -kTableMaxPixels, kTableMaxPixels));
}

}  // namespace

// Picks one of three cases: even the narrowest columns do not fit, the columns must be fitted into
// W, or all get their widest with room to spare. It then sets the table's width and place and the
// left edge of each column. Needs the limits from TableColumnLimits and the widths from
// ReadWidths.
void TableColumnWidths(View* view, vpara* vp) {
  TableMetrics* m = vp->Table();
  const int32_t C = m->columns;
  int right = 0;
  const int left = ViewMarginsAt(view, vp, vp->y, vp->y, nullptr, &right);
  int64_t W = int64_t{right} - left - vp->firstIndent;
  const int64_t overhead = m->overhead;
  if (m->requestedWidth > 0) {
    W = m->requestedWidth;
    if (m->maxWidth < W) {
      // A requested width beyond the maximum raises each column equally. Raising maxWidth to match
      // leads to the fitting case below instead of the widest one.
      const int64_t add = (W - m->maxWidth) / C;
      for (int32_t j = 0; j < C; j++) m->columnMax[static_cast<size_t>(j)] = Clamp16(m->columnMax[static_cast<size_t>(j)] + add);
      m->maxWidth = W;
    }
  }
  // True only if there is a width entry for each column and all of them are shares.
  bool allRelative = m->specCount == C;
  for (int32_t j = 0; j < m->specCount && allRelative; j++) allRelative = m->specWidth[static_cast<size_t>(j)] < 0;
  m->flags &= ~(kTableWidest | kTableTooNarrow);
  std::vector<int16_t>& cw = m->columnWidth;
  int64_t atLeast = 0;  // what the caption asks beyond the columns
  if (m->minWidth > W) {
    // The columns keep their minimum plus one pixel and the table overflows its room.
    for (int32_t j = 0; j < C; j++) cw[static_cast<size_t>(j)] = Clamp16(m->columnMin[static_cast<size_t>(j)] + 1);
    atLeast = m->minWidth;
    m->flags |= kTableTooNarrow;
  } else if (allRelative || m->maxWidth >= W - C) {
    if (allRelative) {
      int64_t R = 0;
      for (int32_t j = 0; j < C; j++) R += m->specWidth[static_cast<size_t>(j)];
      for (int32_t j = 0; j < C; j++) {
        const size_t k = static_cast<size_t>(j);
        // Shares and their sum are both negative, so the result is positive: shares -1 and -3 of
        // 400 give 100 and 300.
        int64_t w = R ? (W - overhead) * m->specWidth[k] / R : 0;
        if (w < m->columnMin[k]) {
          // A column raised to its minimum widens W as well, so the table grows, and later columns
          // take their shares of the larger figure.
          W += m->columnMin[k] - w;
          w = m->columnMin[k];
        }
        cw[k] = Clamp16(w);
      }
    } else {
      const int64_t S = SumOf(m->columnMin, C) + overhead;
      const int64_t T = SumOf(m->columnMax, C) + overhead;
      // E is the spare width above the minimum and D the most the columns could use. With minimum
      // 50 and 50, maximum 100 and 200, E 100 and D 200, the columns get 75 and 125. When D is 0
      // the spare is split evenly, rounded up.
      const int64_t E = W - S, D = T - S;
      for (int32_t j = 0; j < C; j++) {
        const size_t k = static_cast<size_t>(j);
        const int64_t mn = m->columnMin[k], mx = m->columnMax[k];
        cw[k] = Clamp16(mn + (D ? E * (mx - mn) / D : (E + C - 1) / C));
      }
    }
  } else {
    // The test above left at least one spare pixel per column, which is what each gets on top of
    // its maximum.
    for (int32_t j = 0; j < C; j++) cw[static_cast<size_t>(j)] = Clamp16(m->columnMax[static_cast<size_t>(j)] + 1);
    atLeast = m->maxWidth - vp->firstIndent;
    m->flags |= kTableWidest;
  }
  if (!allRelative)
    for (int32_t j = 0; j < std::min(m->specCount, C); j++) {
      const size_t k = static_cast<size_t>(j);
      // A pixel width from COLSPEC or COL overrides the computed one but does not go below what
      // the content needs.
      if (m->specWidth[k] > 0) cw[k] = Clamp16(int64_t{std::max<int32_t>(m->specWidth[k], m->columnMin[k])} + 1);
    }
  for (int32_t j = 0; j < C; j++) cw[static_cast<size_t>(j)] = std::max<int16_t>(cw[static_cast<size_t>(j)], 0);
  // The width is what the columns take, so the drawn frame and the width agree.
  W = std::max(SumOf(cw, C) + overhead, atLeast);
  m->width = Clamp32(W);

  // Horizontal place.
  int align = std::clamp<int32_t>(vp->align, 0, 3);
  char buf[60];
  // Any ALIGN value other than LEFT or RIGHT centres the table.
  if (Attr(vp->para, buf, sizeof buf, "ALIGN")) align = !mystricmp(buf, "LEFT") ? 0 : !mystricmp(buf, "RIGHT") ? 2 : 1;
  else if (vp->para->flags & kParaCentred) align = 1;
  if (align == 3) align = 0;
  m->align = align;
  int64_t x = 0;
  // A table wider than its room gives a negative half here, and the maximum pins it to the left
  // indent instead.
  if (align == 1) x = std::max<int64_t>(left + int64_t{vp->leftIndent} + (int64_t{right} - left - W) / 2, left + int64_t{vp->leftIndent});
  else if (align == 2) x = right - W;
  else x = left + int64_t{vp->leftIndent};
  m->x = Clamp32(std::max<int64_t>(x, left));

  const int64_t b = m->border > 0 ? 1 : 0;
  // Column positions count from the table's left edge, m->x. With border 1, spacing 2 and padding
  // 1 the first is 1 + 2 + 1 + 1 = 5, the distance that Outer steps back when drawing.
  int64_t cx = m->border;
  int32_t group = 0, inGroup = 0;
  for (int32_t j = 0; j < C; j++) {
    cx += m->cellSpacing + b + m->cellPadding;
    m->columnX[static_cast<size_t>(j)] = Clamp32(cx);
    cx += cw[static_cast<size_t>(j)] + m->cellPadding + b;
    // The gap follows the last column of a group. Columns beyond the groups get none.
    if (group < m->groupCount && ++inGroup >= m->groupSpan[static_cast<size_t>(group)]) {
      cx += m->groupGap;
      ++group;
      inGroup = 0;
    }
  }
  // A table that is still being measured has no final place, so it must not widen the view's
  // content.
  if (!(view->layoutFlags & kLayoutMeasuringTables))
    view->contentWidth = std::max(view->contentWidth, Clamp32(int64_t{m->x} + m->width));
}

namespace {

bool Incremental(const View* view) { return view->layoutFlags & kLayoutIncrementalTables; }

// The content of a cell moves down by its new vertical offset.
void SetOffset(View* view, vpara* cell, int32_t offset) {
  // Only the difference from the current offset is applied. The cell's height includes the offset,
  // so it changes by the same amount.
  if (offset != cell->valignOffset) {
    const int32_t d = offset - cell->valignOffset;
    VparaShiftTree(view, cell, d);
    cell->height = Clamp32(int64_t{cell->height} + d);
  }
  // Compares with the offset of the last alignment, not the current one. A measured cell starts
  // again from 0, and if it returns to its old offset this alone gives no reason to redraw.
  if (Incremental(view) && offset != cell->prevValignOffset) cell->flags |= kVparaRedraw;
  cell->valignOffset = Clamp16(offset);
  cell->prevValignOffset = cell->valignOffset;
}

// The first line of the deepest first descendant: its baseline in document y.
bool FirstBaseline(vpara* cell, int64_t* baseline) {
  vpara* d = cell;
  for (int guard = 0; d->firstChild && guard < 100000; guard++) d = d->firstChild;
  // A cell whose first content has no lines has no baseline and is left out of the alignment.
  if (d->lineCount < 1) return false;
  *baseline = int64_t{d->y} + d->lineY[0] + d->lineAscent[0];
  return true;
}

void CellAlign(View* view, TableMetrics* m, const TableCellPlace& c, VAlign rowAlign, int32_t y, int32_t h) {
  // The first that is set wins: the cell, its row, its column, then the table. If none is, the
  // cell is centred like Middle, and so is a Baseline that reaches this point.
  VAlign a = c.valign;
  if (a == VAlign::None) a = rowAlign;
  if (a == VAlign::None && c.column < m->specCount) a = m->specVAlign[static_cast<size_t>(c.column)];
  if (a == VAlign::None) a = m->valign;
  // The free space below the content, from the top of the cell's first row to the end of the row
  // given. With top 100, height 60 and a cell 30 high including an offset of 10, the content is 20
  // and f is 40: Bottom moves it 40 down, Middle 20.
  const int64_t f = int64_t{y} + h - m->rowY[static_cast<size_t>(c.row)] - (int64_t{c.cell->height} - c.cell->valignOffset);
  const int64_t offset = a == VAlign::Top ? 0 : a == VAlign::Bottom ? f : f / 2;
  SetOffset(view, c.cell, Clamp16(std::max<int64_t>(offset, 0)));
}

// Aligns the cells of row r (top y, height h); returns the row's height.
int32_t RowAlign(View* view, TableMetrics* m, vpara* tr, int32_t r, int32_t y, int32_t h,
                 const std::vector<const TableCellPlace*>& starting, const std::vector<const TableCellPlace*>& ending) {
  (void)tr;
  const VAlign rowAlign = static_cast<size_t>(r) < m->rowVAlign.size() ? m->rowVAlign[static_cast<size_t>(r)] : VAlign::None;
  if (rowAlign == VAlign::Baseline || (rowAlign == VAlign::None && m->valign == VAlign::Baseline)) {
    // The lowest baseline, taken with the present offsets removed, is the line that the other
    // cells are moved down to.
    int64_t B = 0;
    for (const TableCellPlace* c : starting) {
      int64_t base = 0;
      if (FirstBaseline(c->cell, &base)) B = std::max(B, base - c->cell->valignOffset);
    }
    for (const TableCellPlace* c : starting) {
      int64_t base = 0;
      if (!FirstBaseline(c->cell, &base)) continue;
      SetOffset(view, c->cell, Clamp16(std::max<int64_t>(B - (base - c->cell->valignOffset), 0)));
      // Moving a cell down can push its end past the row, so the row grows. A cell that goes on
      // into later rows does not count here.
      if (c->rowEnd - 1 == r) h = std::max(h, Clamp32(int64_t{c->cell->y} + c->cell->height - y));
    }
    return h;
  }
  // Top, middle and bottom wait for the row where a cell ends, since only then is its full height
  // known.
  for (const TableCellPlace* c : ending) CellAlign(view, m, *c, rowAlign, y, h);
  return h;
}

void LayCaption(View* view, TableMetrics* m, int64_t* y) {
  vpara* cap = m->caption;
  // In an incremental pass an unchanged caption is moved, not built again. The vpara's own y is
  // set separately, as VparaShiftTree leaves it alone.
  if (Incremental(view) && !(cap->flags & kVparaRemeasure)) {
    VparaShiftTree(view, cap, Clamp32(*y - cap->y));
    cap->y = Clamp32(*y);
  } else {
    metricTableCell(view, cap, Clamp32(*y), 3);
    cap->flags |= kVparaRedraw;
  }
  cap->flags &= ~kVparaRemeasure;
  *y += cap->height;
}

}  // namespace

// Places the caption, rows and row groups from y0 down and sets the table's height. Cells are laid
// out at their final widths, so TableColumnWidths must have run. A row's height comes from the
// cells that end in it, so a spanning cell counts in its last row.
void TableRows(View* view, vpara* vp, int32_t y0) {
  TableMetrics* m = vp->Table();
  vp->y = y0;
  int64_t y = int64_t{y0} + vp->spaceBefore;
  if (m->caption && !(m->flags & kTableCaptionBelow)) LayCaption(view, m, &y);
  y += m->border;
  const int64_t b = m->border ? 1 : 0;
  // Cells by the row they end in: a counting sort into one array.
  std::vector<size_t> endStart(static_cast<size_t>(m->rows) + 1, 0);
  // After the sums, entries endStart[r] up to endStart[r + 1] in ends are the cells whose last row
  // is r. Cells with rowEnd 1, 2 and 1 in two rows give 0, 2, 3: two for row 0 and one for row 1.
  // The pointers lead into m->cells, which must not grow while they are in use.
  for (const TableCellPlace& c : m->cells) ++endStart[static_cast<size_t>(c.rowEnd)];
  for (size_t r = 1; r < endStart.size(); r++) endStart[r] += endStart[r - 1];
  std::vector<const TableCellPlace*> ends(m->cells.size());
  {
    // A copy serves as the write positions, so endStart stays intact for the lookup in the row
    // walk.
    std::vector<size_t> fill(endStart.begin(), endStart.end() - 1);
    for (const TableCellPlace& c : m->cells) ends[fill[static_cast<size_t>(c.rowEnd - 1)]++] = &c;
  }
  std::vector<const TableCellPlace*> ending;
  size_t next = 0;  // cells are in row-major order of their first slots
  std::vector<const TableCellPlace*> starting;
  int32_t firstGroupRow = -1;
  vpara* group = nullptr;
  int64_t groupTop = 0;
  int32_t rowsDone = 0;
  // Rows an incremental re-flow knows unchanged keep their places; they are
  // stepped over without reading their cells. rowHeight holds the heights
  // before the previous layout then (the caller swapped it), prevRowHeight
  // the current ones.
  const bool partial = Incremental(view) && m->changedFrom >= 0 && m->changedTo >= m->changedFrom &&
                       m->prevRowHeight.size() >= static_cast<size_t>(m->rows);
  bool sameTail = false;
  ForEachRow(vp, [&](vpara* g, vpara* tr, int32_t r) {
    if (r >= m->rows) return false;
    if (g != group) {
      // The previous group ends where the next begins. Its extent can be set only now, when all
      // its rows are placed.
      if (group) {
        group->y = Clamp32(groupTop);
        group->height = Clamp32(y - groupTop);
      }
      group = g;
      groupTop = y;
      // The gap is added between groups but not before the first one. groupTop was taken before
      // it, so the gap lies inside the later group's extent.
      if (firstGroupRow < 0) firstGroupRow = r;
      else y += m->groupGap;
    }
    y += m->cellSpacing + b + m->cellPadding;
    const size_t ri = static_cast<size_t>(r);
    // If a row past the changed ones lands on its old top, everything below lands there too, and
    // the rest can be stepped over.
    if (partial && r > m->changedTo && !sameTail && y == m->rowY[ri]) sameTail = true;
    if (partial && (r < m->changedFrom || sameTail)) {
      m->rowHeight[ri] = m->prevRowHeight[ri];
      // Cells are taken in sequence across rows, so those of a skipped row must still be counted
      // past.
      for (; next < m->cells.size() && m->cells[next].row == r; ++next) {
      }
      y = std::min<int64_t>(y + m->rowHeight[ri] + m->cellPadding + b, kMaxY);
      rowsDone = r + 1;
      return true;
    }
    m->rowY[ri] = Clamp32(y);
    int64_t h = kMinRowHeight;
    starting.clear();
    for (; next < m->cells.size() && m->cells[next].row == r; ++next) {
      const TableCellPlace& c = m->cells[next];
      starting.push_back(&c);
      vpara* cell = c.cell;
      // A full layout measures each cell. An incremental one measures the marked cells and merely
      // moves the others.
      if (!Incremental(view) || (cell->flags & kVparaRemeasure)) {
        const int32_t oldHeight = cell->height;
        metricTableCell(view, cell, Clamp32(y), 3);
        // Cells whose alignment is not 0 are redrawn even at equal height.
        if (Incremental(view) && (cell->height != oldHeight || cell->align != 0)) cell->flags |= kVparaRedraw;
      } else {
        const int32_t d = Clamp32(y - cell->y);
        if (d) {
          VparaShiftTree(view, cell, d);
          cell->y = Clamp32(y);
          cell->flags |= kVparaRedraw;
        }
        // Content keeps its alignment offset; the row is aligned again below.
      }
      cell->flags &= ~kVparaRemeasure;
    }
    ending.assign(ends.begin() + static_cast<std::ptrdiff_t>(endStart[ri]),
                  ends.begin() + static_cast<std::ptrdiff_t>(endStart[ri + 1]));
    // Heights are taken without the vertical offset, or an earlier alignment would hold the row
    // open. A spanning cell asks only for what the rows above did not give: one starting at 100
    // and 80 high needs 30 from a last row that starts at 150.
    for (const TableCellPlace* c : ending)
      h = std::max<int64_t>(h, int64_t{c->cell->y} + c->cell->height - c->cell->valignOffset - y);
    h = std::clamp<int64_t>(h, kMinRowHeight, kMaxY / 4);
    const int32_t rowH = RowAlign(view, m, tr, r, Clamp32(y), Clamp32(h), starting, ending);
    tr->y = Clamp32(y);
    tr->height = rowH;
    m->rowHeight[ri] = rowH;
    y = std::min<int64_t>(y + rowH + m->cellPadding + b, kMaxY);
    rowsDone = r + 1;
    return true;
  });
  if (group) {
    group->y = Clamp32(groupTop);
    group->height = Clamp32(y - groupTop);
  }
  if (rowsDone < m->rows && !m->cells.empty()) ViewReportLayoutError(view, "Can't match table count");
  // Grid rows without a TR, such as the one given to an empty table, get no height and sit at the
  // end.
  for (int32_t r = rowsDone; r < m->rows; r++) {
    m->rowY[static_cast<size_t>(r)] = Clamp32(y);
    m->rowHeight[static_cast<size_t>(r)] = 0;
  }
  y += m->cellSpacing + m->border;
  if (m->caption && (m->flags & kTableCaptionBelow)) LayCaption(view, m, &y);
  vp->height = Clamp32(y - y0);
}

// Lays out one row by itself and returns its height, leaving the rows below for the caller to
// move. first must be the index in m->cells of the row's first cell. The same list serves as
// starting and ending cells, so each cell must end in the row where it starts.
int32_t TableLayOneRow(View* view, vpara* vp, vpara* tr, int32_t r, size_t first, int32_t y) {
  TableMetrics* m = vp->Table();
  const size_t ri = static_cast<size_t>(r);
  m->rowY[ri] = y;
  std::vector<const TableCellPlace*> starting;
  int64_t h = kMinRowHeight;
  for (size_t i = first; i < m->cells.size() && m->cells[i].row == r; ++i) {
    const TableCellPlace& c = m->cells[i];
    starting.push_back(&c);
    metricTableCell(view, c.cell, y, 3);
    // The cell was just measured, so that request is cleared and it is marked for drawing instead.
    c.cell->flags = (c.cell->flags & ~kVparaRemeasure) | kVparaRedraw;
    h = std::max<int64_t>(h, int64_t{c.cell->y} + c.cell->height - c.cell->valignOffset - y);
  }
  h = std::clamp<int64_t>(h, kMinRowHeight, kMaxY / 4);
  const int32_t rowH = RowAlign(view, m, tr, r, y, Clamp32(h), starting, starting);
  tr->y = y;
  tr->height = rowH;
  m->rowHeight[ri] = rowH;
  return rowH;
}

// Works in two phases. Measuring builds the content, attributes, grid and column limits; placing
// reads the widths and sets columns and rows. A table inside one that is being measured stops
// after the first phase and is placed when its cell is laid out. The view's layout flags tell
// nested calls which phase is on, so they are changed and restored around each.
bool TableLayout(View* view, vpara* vp, Para* para, int32_t y, int mode) {
  if (!view || !vp || !para) return false;
  // Tables nested deeper than the limit, and a table placed that was never
  // measured (its enclosing table met it past the build depth), are laid out
  // as stacked blocks: the same in both phases, and never measured twice.
  if (tableDepth >= kMaxTableDepth) return false;
  if ((view->layoutFlags & kLayoutPlacingTables) && !(view->layoutFlags & kLayoutIncrementalTables) && !vp->Table())
    return false;
  // The destructor lowers the count on every way out of the function.
  struct Depth {
    Depth() { ++tableDepth; }
    ~Depth() { --tableDepth; }
  } depth;
  const uint32_t entry = view->layoutFlags;
  const bool incremental = entry & kLayoutIncrementalTables;
  // The table itself is done afresh, so both flags go and the measuring phase runs. They are set
  // again before returning.
  if (incremental) view->layoutFlags &= ~(kLayoutIncrementalTables | kLayoutPlacingTables);
  if (!(view->layoutFlags & kLayoutPlacingTables) || !vp->Table()) {
    const uint32_t old = view->layoutFlags & kLayoutMeasuringTables;
    view->layoutFlags |= kLayoutMeasuringTables;
    if (!vp->Table()) vp->SetTable(new TableMetrics());
    BorderColours(view, vp);
    vp->y = y;
    vpara* form = nullptr;
    for (vpara* a = vp->parent; a && !form; a = a->parent)
      if (CodeOf(a) == TAG_FORM) form = a;
    vp->lineCount = 0;
    // Builds the rows and cells first, since the grid and the limits below read them.
    ViewBuildVparas(view, vp, para->child, y, mode, form);
    // A table paragraph without children must not keep vparas from an earlier build.
    if (!para->child && vp->firstChild) {
      VparaFreeList(view, vp->firstChild);
      vp->firstChild = nullptr;
    }
    ReadAttributes(view, vp->Table(), para);
    TablePartsForget(vp);
    BuildGrid(view, vp);
    TableColumnLimits(view, vp);
    // The flag goes off only if this call set it. Inside a table that is still being measured it
    // stays on, and the placing block below is skipped.
    view->layoutFlags = (view->layoutFlags & ~kLayoutMeasuringTables) | old;
  }
  if (vp->Table() && !(view->layoutFlags & kLayoutMeasuringTables)) {
    vp->y = y;
    int right = 0;
    const int left = ViewMarginsAt(view, vp, y, y, nullptr, &right);
    ReadWidths(view, vp, y, left, right);
    const uint32_t old = view->layoutFlags & kLayoutPlacingTables;
    // While this is set, nested tables met in the cells keep their measurements and are only
    // placed. Without it each level would measure its inner tables again.
    view->layoutFlags |= kLayoutPlacingTables;
    // Widths come before rows, because cell text is broken to the width of its columns.
    TableColumnWidths(view, vp);
    TableRows(view, vp, y);
    view->layoutFlags = (view->layoutFlags & ~kLayoutPlacingTables) | old;
    // What an edit in it may ask of an outermost table is read while its
    // parts are fresh from this layout, at the cost of one walk among the
    // many the layout made, not at the first edit's.
    if (tableDepth == 1) TablePartsOf(vp);
  } else {
    // Measured only: the enclosing table places it later. Its rows start
    // at its top until then, whatever an earlier layout left in them, so
    // a table that is never placed (one in a column group) reads the same
    // after moves and re-layouts as in a fresh layout.
    vp->height = vp->spaceBefore;
    const int32_t top = vp->y;
    for (PageY& t : vp->Table()->rowY) t = top;
  }
  if (incremental) view->layoutFlags |= kLayoutIncrementalTables | kLayoutPlacingTables;
  else view->layoutFlags = (view->layoutFlags & ~kLayoutIncrementalTables) | (entry & kLayoutIncrementalTables);
  // The row tops move with the table.
  for (PageY& t : vp->Table()->rowY) t.Rebase(vp->y.band);
  return true;
}
