// Table drawing: the table's background, its raised outer frame, sunken
// boxes around cells (or rows, columns, column groups), the backgrounds of
// empty slots and cells, then each visible cell's content band by band.
// Everything comes from the table's layout record; drawing changes nothing.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_font.h"
#include "view/draw.h"
#include "view/floats.h"
#include "view/stacks.h"
#include "view/style.h"
#include "view/table.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

// Window coordinates end up in shorts, so document positions are cut to this range before the
// cast. It stops a little short of 32767.
constexpr int64_t kCoordLimit = 32000;

// Saturates instead of wrapping: 40000 becomes 32000, where a bare cast would give -25536 and put
// a far edge on the wrong side of the window.
short Coord(int64_t v) { return static_cast<short>(std::clamp<int64_t>(v, -kCoordLimit, kCoordLimit)); }
// Corner-line coordinates: below 0 becomes -1, above 0x7FFF stays there.
int LineCoord(int64_t v) { return v < 0 ? -1 : static_cast<int>(std::min<int64_t>(v, kCoordLimit)); }

// A null vpara, or one without a paragraph, reads as -1, so callers can compare codes without
// testing pointers first.
int CodeOf(const vpara* vp) { return vp && vp->para ? vp->para->code : -1; }

struct Box {
  int64_t left, top, right, bottom;  // document coordinates, inclusive
};

struct Ctx {
  View* view;
  vpara* vp;
  TableMetrics* m;
  XvtWindow win;
  // Set by TableDraw to the cell padding, cell spacing, border width, and padding plus one. The
  // last is the distance from a cell's content to the line of its box. They are 64-bit so that
  // sums with document positions stay exact until Coord or LineCoord clamps them.
  int64_t p, s, b, e;
  bool showAll;  // the view shows every table's borders
};

// Right and bottom are exclusive here, so rectangles that merely touch give false. The output is
// written even then and must not be used.
bool Intersect(const XvtRect& a, const XvtRect& b, XvtRect* out) {
  out->left = std::max(a.left, b.left);
  out->top = std::max(a.top, b.top);
  out->right = std::min(a.right, b.right);
  out->bottom = std::min(a.bottom, b.bottom);
  return out->left < out->right && out->top < out->bottom;
}

// The scroll offset is taken off in 64 bits before clamping. Clamping first would shift any
// rectangle that lies deep in a long document.
XvtRect WindowRect(const View* view, int64_t left, int64_t top, int64_t right, int64_t bottom) {
  XvtRect r;
  r.left = Coord(left - view->scrollX);
  r.right = Coord(right - view->scrollX);
  r.top = Coord(top - view->scrollY);
  r.bottom = Coord(bottom - view->scrollY);
  return r;
}

// A cheap test made before the clip is read. A rectangle ending exactly at 0 still passes, and the
// intersection with the clip then decides.
bool Outside(const View* view, const XvtRect& r) {
  return r.top >= view->windowHeight || r.bottom < 0 || r.left >= view->windowWidth || r.right < 0;
}

// Fills document rectangle [left, right) x [top, bottom) inside the clip:
// with the colour (the page background when `page`), or with the picture
// tiled from the rectangle's top left when `tile` is given.
void Fill(View* view, int64_t left, int64_t top, int64_t right, int64_t bottom, int32_t colour, bool page,
          ImageEntry* tile = nullptr) {
  XvtRect r = WindowRect(view, left, top, right, bottom);
  if (Outside(view, r)) return;
  XvtRect clip{}, box{};
  xvt_dwin_get_clip(view->drawWindow, &clip);
  if (!Intersect(r, clip, &box)) return;
  // None of the painters below is given the right or bottom edge, so the narrowed clip is what
  // confines them. The earlier clip is put back at the end.
  xvt_dwin_set_clip(view->drawWindow, &box);
  // A picture wins over both the page background and the colour. Its origin is the uncut document
  // corner, so the pattern stays fixed to the rectangle when only part of it shows.
  if (tile) ViewDrawTiles(view, tile, left, top);
  else if (page) ViewDrawBackground(view);
  else xvt_dwin_clear(view->drawWindow, static_cast<XvtColor>(colour));
  xvt_dwin_set_clip(view->drawWindow, &clip);
}

// Ends left of or above the window collapse to -1 through LineCoord: with a scroll of 500, x 300
// gives -200 and is passed as -1.
void Corner(const Ctx& c, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  DrawCornerLine(c.win, LineCoord(x1 - c.view->scrollX), LineCoord(y1 - c.view->scrollY),
                 LineCoord(x2 - c.view->scrollX), LineCoord(y2 - c.view->scrollY));
}

void Line(const Ctx& c, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  // XvtPoint takes the vertical coordinate first, hence y before x in both calls.
  xvt_dwin_draw_set_pos(c.win, XvtPoint{Coord(y1 - c.view->scrollY), Coord(x1 - c.view->scrollX)});
  xvt_dwin_draw_line(c.win, XvtPoint{Coord(y2 - c.view->scrollY), Coord(x2 - c.view->scrollX)});
}

// A sunken box: the light pass draws bottom and right, the dark pass top and left.
void Sunken(const Ctx& c, const Box& r, int pass) {
  // Each stroke starts where the one before it ended. The caller sets the pen colour for the pass,
  // so nothing here chooses between light and dark.
  if (pass == 0) Corner(c, r.left, r.bottom, r.right, r.bottom), Corner(c, r.right, r.bottom, r.right, r.top);
  else Corner(c, r.right, r.top, r.left, r.top), Corner(c, r.left, r.top, r.left, r.bottom);
}

// Steps back from the first cell's content to the frame. With border 1, spacing 2 and padding 1
// the layout puts columnX[0] at 5, and o is also 5, so the left edge falls on m->x. Right and
// bottom are inclusive, hence the -1. Needs at least one row and one column, which TableDraw
// checks.
Box Outer(const Ctx& c) {
  const TableMetrics* m = c.m;
  const int64_t o = c.p + c.s + c.b + 1;
  const size_t lc = static_cast<size_t>(m->columns - 1), lr = static_cast<size_t>(m->rows - 1);
  return Box{int64_t{m->x} + m->columnX[0] - o, int64_t{m->rowY[0]} - o,
             int64_t{m->x} + m->columnX[lc] + m->columnWidth[lc] + o - 1, int64_t{m->rowY[lr]} + m->rowHeight[lr] + o - 1};
}

// Skips the toolkit call when the colour is unchanged. This holds only while the pen passed in
// matches the one set in the window.
void SetPenColour(const Ctx& c, XvtCPen* pen, int32_t colour) {
  if (static_cast<int32_t>(pen->color) == colour) return;
  pen->color = static_cast<XvtColor>(colour);
  xvt_dwin_set_cpen(c.win, pen);
}

void DrawFrame(const Ctx& c, int pass) {
  const TableMetrics* m = c.m;
  const Box o = Outer(c);
  // Inset for a side drawn without its neighbour. With spacing 2 and border 1 it is 2, so the line
  // ends just outside the first cell's box instead of at the frame's corner.
  const int64_t k = c.s + c.b - 1;
  const int f = m->frameRules;
  // Each turn draws one ring a pixel further in, so a border of 3 takes rings 0, 1 and 2.
  for (int64_t i = 0; i < c.b; i++) {
    // The reverse of Sunken: here the dark pass takes bottom and right and the light pass top and
    // left, which makes the frame look raised while the cells look sunken.
    if (pass == 1) {
      if (((f & kFrameBottom) && (f & kFrameRight)) || c.showAll) {
        Corner(c, o.left + i, o.bottom - i, o.right - i, o.bottom - i);
        Corner(c, o.right - i, o.bottom - i, o.right - i, o.top + i);
      } else if (f & kFrameBottom) {
        Line(c, o.left + k, o.bottom - i, o.right - k, o.bottom - i);
      } else if (f & kFrameRight) {
        Line(c, o.right - i, o.bottom - k, o.right - i, o.top + k);
      }
    } else {
      if (((f & kFrameTop) && (f & kFrameLeft)) || c.showAll) {
        Corner(c, o.right - i, o.top + i, o.left + i, o.top + i);
        Corner(c, o.left + i, o.top + i, o.left + i, o.bottom - i);
      } else if (f & kFrameTop) {
        Line(c, o.left + k, o.top + i, o.right - k, o.top + i);
      } else if (f & kFrameLeft) {
        Line(c, o.left + i, o.bottom - k, o.left + i, o.top + k);
      }
    }
  }
}

// Draws diagonals across the top left and bottom right corners of a frame already drawn. With a
// border of 4 each runs from the outer corner to the pixel 3 further in both ways.
void DrawMitres(const Ctx& c, XvtCPen* pen) {
  const Box o = Outer(c);
  SetPenColour(c, pen, 0x999999);
  Line(c, o.left, o.top, o.left + c.b - 1, o.top + c.b - 1);
  SetPenColour(c, pen, 0xCCCCCC);
  Line(c, o.right, o.bottom, o.right - (c.b - 1), o.bottom - (c.b - 1));
}

// A single border colour serves both passes, which flattens the bevel. Without one, pass 0 is
// light and pass 1 dark.
int32_t PassColour(const vpara* v, int pass) {
  const VparaBorderColours b = VparaBorders(v);
  if (b.colour != -1) return b.colour;
  return pass == 0 ? b.light : b.dark;
}

// The first row a band from `top` down needs, found by a search so that
// drawing costs the same anywhere in a long table: the last row starting
// above `reach` (it may reach into the band), moved up to the first row of
// any cell that spans into it.
int32_t FirstRowNear(const TableMetrics* m, int64_t reach) {
  // Relies on row tops ascending. With tops 10, 30 and 50 and a reach of 40 the search stops at
  // index 2, and the step back below gives row 1.
  const auto at = std::lower_bound(m->rowY.begin(), m->rowY.begin() + m->rows, reach,
                                   [](int32_t y, int64_t t) { return y < t; });
  int32_t r0 = std::max<int32_t>(0, static_cast<int32_t>(at - m->rowY.begin()) - 1);
  // The scanned row stays fixed while r0 moves up. Checking this one row is enough, since a cell
  // that spans into the band from further up must also cover it.
  const int32_t row = r0;
  for (int32_t j = 0; j < m->columns && row > 0; j++) {
    vpara* cell = TableSlot(m, row, j);
    const TableCellPlace* place = cell ? TablePlaceOf(m, cell) : nullptr;
    if (place && place->row < r0) r0 = std::max<int32_t>(0, place->row);
  }
  return r0;
}

void DrawCellBorders(const Ctx& c, int64_t top, int64_t bottom, XvtCPen* pen, int pass) {
  const TableMetrics* m = c.m;
  const int32_t tableColour = PassColour(c.vp, pass);
  // Box lines stand outside the row's content by c.e, so the search reaches that much higher than
  // the band.
  for (int32_t r = FirstRowNear(m, top - c.e - 1); r < m->rows; r++) {
    const size_t ri = static_cast<size_t>(r);
    const int64_t rowTop = m->rowY[ri], rowBottom = int64_t{m->rowY[ri]} + m->rowHeight[ri];
    for (int32_t j = 0; j < m->columns;) {
      vpara* cell = TableSlot(m, r, j);
      if (!cell) {
        if (rowTop - c.e < bottom && rowBottom + c.e >= top) {
          SetPenColour(c, pen, tableColour);
          const int64_t x = int64_t{m->x} + m->columnX[static_cast<size_t>(j)];
          // The padding is one less than c.e, so right and bottom are inclusive here just as in
          // the box of a real cell further down.
          Sunken(c, Box{x - c.e, rowTop - c.e, x + m->columnWidth[static_cast<size_t>(j)] + c.p, rowBottom + c.p}, pass);
        }
        ++j;
        continue;
      }
      const TableCellPlace* place = TablePlaceOf(m, cell);
      const int32_t next = place ? place->columnEnd : j + 1;
      // A spanning cell is drawn from its first row only, and its slots in later rows are stepped
      // over. This is why FirstRowNear must move up to the row where such a cell starts.
      if (place && place->row == r) {
        const int64_t spanH = TableCellSpanHeight(m, cell);
        // The content and the spanned rows can differ in height, so the cell counts as visible
        // when either reaches down into the band.
        if (int64_t{cell->y} - c.e < bottom &&
            (int64_t{cell->y} + cell->height + c.e >= top || rowTop + spanH + c.e >= top)) {
          // A cell without a colour for this pass takes the table's.
          const int32_t colour = PassColour(cell, pass) != -1 ? PassColour(cell, pass) : tableColour;
          SetPenColour(c, pen, colour);
          const size_t a = static_cast<size_t>(place->column), z = static_cast<size_t>(place->columnEnd - 1);
          const size_t lastRow = static_cast<size_t>(place->rowEnd - 1);
          const int64_t left = int64_t{m->x} + m->columnX[a];
          const int64_t right = int64_t{m->x} + m->columnX[z] + m->columnWidth[z];
          Sunken(c, Box{left - c.e, int64_t{m->rowY[static_cast<size_t>(place->row)]} - c.e, right + c.e - 1,
                        int64_t{m->rowY[lastRow]} + m->rowHeight[lastRow] + c.e - 1},
                 pass);
        }
      }
      // Steps past the whole block, but by at least one column, so the loop ends whatever the
      // place record holds.
      j = std::max(next, j + 1);
    }
    // Later rows lie lower still, so the walk stops at the first row that reaches the band's end.
    if (rowBottom + c.e >= bottom) break;
  }
}

// Boxes around groups of columns [first, last] over rows [r0, r1].
void GroupBox(const Ctx& c, int32_t first, int32_t last, int32_t r0, int32_t r1, int pass) {
  // Serves three kinds of rule: a column group over one row, a single column over all rows, and a
  // column group over all rows.
  const TableMetrics* m = c.m;
  const size_t a = static_cast<size_t>(first), z = static_cast<size_t>(last);
  Sunken(c,
         Box{int64_t{m->x} + m->columnX[a] - c.e, int64_t{m->rowY[static_cast<size_t>(r0)]} - c.e,
             int64_t{m->x} + m->columnX[z] + m->columnWidth[z] + c.p,
             int64_t{m->rowY[static_cast<size_t>(r1)]} + m->rowHeight[static_cast<size_t>(r1)] + c.p},
         pass);
}

template <typename F>
void ForEachGroup(const TableMetrics* m, F&& f) {
  // Without column groups the whole width counts as one group.
  if (m->groupCount <= 0) {
    f(0, m->columns - 1);
    return;
  }
  int32_t first = 0;
  // The last group is cut to the column count: spans 2 and 3 over 4 columns give (0, 1) and (2,
  // 3). Columns beyond the last group get no call.
  for (int32_t g = 0; g < m->groupCount && first < m->columns; g++) {
    const int32_t last = std::min<int32_t>(first + m->groupSpan[static_cast<size_t>(g)], m->columns) - 1;
    f(first, last);
    first = last + 1;
  }
}

void DrawBorders(const Ctx& c, int64_t top, int64_t bottom) {
  TableMetrics* m = c.m;
  // TableDraw comes here without a real border only when the view shows the borders of every
  // table, and those are drawn dotted.
  const bool dotted = !(m->flags & kTableHasBorder) || m->border == 0;
  XvtDrawTools tools;
  xvt_dwin_get_draw_ctools(c.win, &tools);
  // Work is done on a copy, so tools.pen still holds the caller's pen for the restore at the end.
  XvtCPen pen = tools.pen;
  for (int pass = 0; pass < 2; pass++) {
    pen.color = static_cast<XvtColor>(PassColour(c.vp, pass));
    if (dotted) pen.style = XVT_PEN_DOT;
    // Set without comparing, so that the window's pen and the local copy agree at the start of
    // each pass. SetPenColour depends on that.
    xvt_dwin_set_cpen(c.win, &pen);
    DrawFrame(c, pass);
    const int f = m->frameRules;
    if (((f & kRulesRows) && (f & kRulesColumns)) || c.showAll) {
      DrawCellBorders(c, top, bottom, &pen, pass);
    } else if (f & kRulesRows) {
      SetPenColour(c, &pen, PassColour(c.vp, pass));
      for (int32_t r = FirstRowNear(m, top - c.e - 1); r < m->rows; r++) {
        if (int64_t{m->rowY[static_cast<size_t>(r)]} - c.e >= bottom) break;
        ForEachGroup(m, [&](int32_t a, int32_t z) { GroupBox(c, a, z, r, r, pass); });
      }
    } else if (f & kRulesColumns) {
      SetPenColour(c, &pen, PassColour(c.vp, pass));
      // These boxes run the full height of the table, so the band is not consulted, and LineCoord
      // pulls in ends that lie far outside the window.
      for (int32_t j = 0; j < m->columns; j++) GroupBox(c, j, j, 0, m->rows - 1, pass);
    } else if (f & kRulesGroups) {
      SetPenColour(c, &pen, PassColour(c.vp, pass));
      ForEachGroup(m, [&](int32_t a, int32_t z) { GroupBox(c, a, z, 0, m->rows - 1, pass); });
    }
  }
  // A border of 1 would make the diagonals single points, and a single border colour leaves no two
  // shades to separate.
  if (m->border > 1 && (m->frameRules & kFrameTop) && (m->frameRules & kFrameLeft) && c.vp->rare().borderColour == -1)
    DrawMitres(c, &pen);
  xvt_dwin_set_cpen(c.win, &tools.pen);
}

// The TR vparas of the table, counted through the row groups in order.
void RowVparas(vpara* table, std::vector<vpara*>* rows) {
  for (vpara* g = table->firstChild; g; g = g->next) {
    const int code = CodeOf(g);
    // Skips what ForEachRow skips in the layout, so index r in the list is the TR of grid row r.
    if (code != TAG_THEAD && code != TAG_TBODY && code != TAG_TFOOT) continue;
    for (vpara* tr = g->firstChild; tr; tr = tr->next)
      if (CodeOf(tr) == TAG_TR) rows->push_back(tr);
  }
}

// The TR vpara of row r as the parent of a cell starting there; null
// when no cell starts in the row.
vpara* RowOfCells(const TableMetrics* m, int32_t r) {
  for (int32_t j = 0; j < m->columns; j++) {
    vpara* cell = TableSlot(m, r, j);
    const TableCellPlace* place = cell ? TablePlaceOf(m, cell) : nullptr;
    // A cell that spans in from above has an earlier TR as its parent, so only a cell starting in
    // this row can answer.
    if (place && place->row == r && cell->parent && CodeOf(cell->parent) == TAG_TR) return cell->parent;
  }
  return nullptr;
}

void DrawEmptySlot(const Ctx& c, int32_t r, int32_t j, vpara* tr) {
  const TableMetrics* m = c.m;
  // The column's background comes first, then the row's if it differs from the table's. With
  // neither, nothing is painted and the table's own background shows through.
  int32_t colour = j < m->specCount ? m->specBackground[static_cast<size_t>(j)] : -1;
  if (colour == -1 && tr && tr->rare().background != c.vp->rare().background) colour = tr->rare().background;
  if (colour == -1) return;
  const int64_t top = int64_t{m->rowY[static_cast<size_t>(r)]} - c.p;
  const int64_t left = int64_t{m->x} + m->columnX[static_cast<size_t>(j)] - c.p;
  // left and top already include one padding, hence two here. With m->x 0, columnX 5, width 40 and
  // padding 1 the fill runs from 4 up to, but not including, 46.
  Fill(c.view, left, top, left + m->columnWidth[static_cast<size_t>(j)] + 2 * c.p,
       top + m->rowHeight[static_cast<size_t>(r)] + 2 * c.p, colour, false);
}

void DrawCell(const Ctx& c, vpara* cell, int64_t bandTop, int64_t bandBottom) {
  View* view = c.view;
  const TableMetrics* m = c.m;
  const TableCellPlace* place = TablePlaceOf(m, cell);
  if (!place) return;
  const int64_t top = int64_t{m->rowY[static_cast<size_t>(place->row)]} - c.p;
  const int64_t left = int64_t{m->x} + m->columnX[static_cast<size_t>(place->column)] - c.p;
  const int64_t bottom = top + TableCellSpanHeight(m, cell) + 2 * c.p;
  const int64_t right = left + TableCellSpanWidth(m, cell) + 2 * c.p;
  XvtRect r = WindowRect(view, left, top, right, bottom);
  if (Outside(view, r)) return;
  XvtRect clip{}, box{};
  xvt_dwin_get_clip(view->drawWindow, &clip);
  if (!Intersect(r, clip, &box)) return;
  // Keeps overflowing content inside the cell. Every early return lies above this line, so the
  // clip is restored on each path that changes it.
  xvt_dwin_set_clip(view->drawWindow, &box);
  const int f = m->frameRules;
  char buf[8];
  // Only the presence of the attribute counts and its value is not read, so a tiny buffer will do.
  const bool rowspan = cell->para && cell->para->Attrs() && html_attr(cell->para->Attrs(), cell->para->code, buf, sizeof buf, "ROWSPAN");
  const bool colspan = cell->para && cell->para->Attrs() && html_attr(cell->para->Attrs(), cell->para->code, buf, sizeof buf, "COLSPAN");
  // Row or group boxes run straight through a cell that spans several rows, and column or group
  // boxes through one that spans columns. Such a cell is repainted to hide the lines inside it,
  // even when its background equals the table's.
  const bool cover = (rowspan && (f & (kRulesGroups | kRulesRows)) && !(f & kRulesColumns)) ||
                     (colspan && (f & (kRulesGroups | kRulesColumns)) && !(f & kRulesRows));
  if (cell->rare().background != c.vp->rare().background || cover) {
    if (cell->rare().background == -1) ViewDrawBackground(view);
    else xvt_dwin_clear(view->drawWindow, static_cast<XvtColor>(cell->rare().background));
  }
  // A BACKGROUND picture over the colour, its tiles starting at the cell's top left.
  if (place->tile) ViewDrawTiles(view, place->tile, left, top);
  // The depths are noted before anything is pushed, so ViewRestoreNesting can undo whatever the
  // heading style and the content add.
  const int fontDepth = view->fontDepth, styleDepth = view->styleDepth;
  if (CodeOf(cell) == TAG_TH) {
    const StyleSheet* sheet = view->styleSheet ? view->styleSheet : BuiltinStyleSheet();
    const ParagraphStyle& st = sheet->paraStyles[kParaTableHeading];
    // A font entry is pushed in either case, so the style pushed next has one to go with it.
    if (st.font) ViewPushFont(view, st.font);
    else ViewPushFontSame(view);
    ViewPushStyle(view, xvt_dwin_get_font_style(view->drawWindow), st.colour, 0, 1);
  }
  // Half the 32-bit range leaves room to add offsets to the band's edges without overflow.
  const int32_t t32 = static_cast<int32_t>(std::clamp<int64_t>(bandTop, INT32_MIN / 2, INT32_MAX / 2));
  const int32_t b32 = static_cast<int32_t>(std::clamp<int64_t>(bandBottom, INT32_MIN / 2, INT32_MAX / 2));
  // A cell with child vparas has its content in them, otherwise its lines are its own.
  if (cell->firstChild) ViewDrawVparas(view, cell->firstChild, t32, b32);
  else ViewDrawVparaLines(view, cell, t32, b32, 0, view->windowWidth);
  ViewRestoreNesting(view, fontDepth, styleDepth, false);
  // Drawn after the nesting is restored but still under the cell's clip.
  ViewDrawFloats(view, cell->rare().leftFloats, cell->rare().rightFloats, t32, b32);
  xvt_dwin_set_clip(view->drawWindow, &clip);
}

}  // namespace

// Tells whether a table in these trees shows the picture e, as its own background or as a cell's.
// Pictures are compared by pointer. The walk keeps its own stack, so deep nesting costs no call
// depth, and it covers the siblings after root too.
bool TableTilesUse(const vpara* root, const ImageEntry* e) {
  if (!e) return false;
  std::vector<const vpara*> stack;
  for (const vpara* v = root; v; v = v->next) stack.push_back(v);
  while (!stack.empty()) {
    const vpara* v = stack.back();
    stack.pop_back();
    if (const TableMetrics* m = v->Table()) {
      if (m->tile == e) return true;
      for (const TableCellPlace& c : m->cells)
        if (c.tile == e) return true;
    }
    for (const vpara* c = v->firstChild; c; c = c->next) stack.push_back(c);
  }
  return false;
}

// Returns the table's bottom edge, even when there is no usable grid to draw, so the caller can go
// on below it. Only a null view or vpara gives back top.
int32_t TableDraw(View* view, vpara* vp, int32_t top, int32_t bottom) {
  if (!view || !vp) return top;
  const int32_t end = static_cast<int32_t>(std::min<int64_t>(int64_t{vp->y} + vp->height, INT32_MAX / 2));
  TableMetrics* m = vp->Table();
  // Outer and the row walks index the last row and column without checks of their own, so a table
  // with an empty or undersized grid is turned away here.
  if (!m || m->rows < 1 || m->columns < 1 || m->grid.size() < static_cast<size_t>(m->rows) * m->columns) return end;
  const int fontDepth = view->fontDepth, styleDepth = view->styleDepth;
  Ctx c{view, vp, m, view->drawWindow, m->cellPadding, m->cellSpacing, m->border, int64_t{m->cellPadding} + 1,
        (view->viewFlags & kViewFlagStructure) != 0};
  // A table that starts a list item shows the item's marker at its left margin.
  if (vp->parent) {
    int right = 0;
    const int left = ViewCellMargins(view, vp, &right);
    ViewDrawListMarker(view, vp, left, view->scrollY, left);
  }
  if (vp->rare().background != -1) {
    const Box o = Outer(c);
    // Outer gives inclusive edges and Fill takes exclusive ones, hence the +1.
    Fill(view, o.left, o.top, o.right + 1, o.bottom + 1, vp->rare().background, false);
  }
  if (m->tile) {
    const Box o = Outer(c);
    Fill(view, o.left, o.top, o.right + 1, o.bottom + 1, -1, false, m->tile);
  }
  // Borders come before the cells, because a spanning cell may have to paint over the lines that
  // cross it.
  if (((m->flags & kTableHasBorder) && m->border) || c.showAll) DrawBorders(c, top, bottom);
  if (vpara* cap = m->caption; cap && cap->y < bottom && int64_t{cap->y} + cap->height >= top) {
    if (cap->firstChild) ViewDrawVparas(view, cap->firstChild, top, bottom);
    else ViewDrawVparaLines(view, cap, top, bottom, 0, view->windowWidth);
    ViewDrawFloats(view, cap->rare().leftFloats, cap->rare().rightFloats, top, bottom);
  }
  const StyleSheet* sheet = view->styleSheet ? view->styleSheet : BuiltinStyleSheet();
  const ParagraphStyle& st = sheet->paraStyles[kParaTableEntry];
  if (st.font) ViewPushFont(view, st.font);
  else ViewPushFontSame(view);
  // Pushed once for all rows. A TH cell adds its own entries on top and DrawCell takes them off
  // again.
  ViewPushStyle(view, xvt_dwin_get_font_style(view->drawWindow), st.colour, 0, 1);
  // Rows wholly above the band are skipped by a search; the walk stops
  // after the first row below it.
  const int32_t r0 = FirstRowNear(m, int64_t{top} - c.p - 1);
  std::vector<vpara*> rows;
  bool rowsFound = false;
  for (int32_t r = r0; r < m->rows; r++) {
    const size_t ri = static_cast<size_t>(r);
    if (int64_t{m->rowY[ri]} - c.p >= bottom) break;
    for (int32_t j = 0; j < m->columns;) {
      vpara* cell = TableSlot(m, r, j);
      if (!cell) {
        // The row's TR is the parent of any cell that starts in the row;
        // only a row without one needs the TR counted out of the table.
        vpara* tr = RowOfCells(m, r);
        if (!tr) {
          if (!rowsFound) RowVparas(vp, &rows), rowsFound = true;
          // A grid row may have no TR at all, such as the single row given to an empty table, and
          // then only a column background can apply.
          tr = ri < rows.size() ? rows[ri] : nullptr;
        }
        if (int64_t{m->rowY[ri]} - c.p < bottom && int64_t{m->rowY[ri]} + m->rowHeight[ri] + c.p >= top)
          DrawEmptySlot(c, r, j, tr);
        ++j;
        continue;
      }
      const TableCellPlace* place = TablePlaceOf(m, cell);
      const int32_t next = place ? place->columnEnd : j + 1;
      if (place && place->row == r) {
        const int64_t cellTop = int64_t{m->rowY[ri]};
        // Tests the full spanned height, so a cell that starts above the band but reaches into it
        // is still drawn.
        if (cellTop - c.p < bottom && cellTop + TableCellSpanHeight(m, cell) + c.p >= top)
          DrawCell(c, cell, top, bottom);
      }
      j = std::max(next, j + 1);
    }
  }
  ViewRestoreNesting(view, fontDepth, styleDepth, false);
  return end;
}
