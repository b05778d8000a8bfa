// Tables in the page view: the layout record of a TABLE vpara, the two-phase
// layout (measuring the columns, then placing the cells), drawing, and the
// re-layout of one table after an edit in a cell.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "view/page_y.h"

struct View;
struct vpara;
struct Para;
struct ImageEntry;

enum class VAlign : uint8_t { None = 0, Top, Middle, Bottom, Baseline };

// Where one cell stands in the grid: its first row and column and one past
// its last, spans already clamped and cut at the grid's edges.
struct TableCellPlace {
  vpara* cell = nullptr;
  int32_t row = 0;
  int32_t column = 0;
  int32_t rowEnd = 0;
  int32_t columnEnd = 0;
  // The cell's attributes, read once per full layout. Widths are clamped
  // to kTableMaxPixels, so 16 bits hold them: a page holds thousands of
  // cells, and the record stays at 40 bytes.
  int16_t widthRelative = 0;  // WIDTH with percentages as weights
  int16_t widthPixels = 0;    // WIDTH with percentages ignored
  bool hasWidth = false;
  VAlign valign = VAlign::None;
  ImageEntry* tile = nullptr;  // BACKGROUND picture, tiled from the cell's top left
};
static_assert(sizeof(void*) != 8 || sizeof(TableCellPlace) <= 40);

// The layout record of one TABLE vpara (owned by it). Column widths are
// 16-bit through a clamp; positions and row heights are 32-bit.
struct TableMetrics {
  int32_t rows = 0;
  int32_t columns = 0;
  vpara* caption = nullptr;         // borrowed
  std::vector<vpara*> grid;         // rows x columns, row-major; null an empty slot
  std::vector<TableCellPlace> cells;  // every cell in the grid, in row-major order of first slots
  std::vector<int16_t> columnWidth;
  std::vector<int16_t> columnMin;
  std::vector<int16_t> columnMax;
  std::vector<int32_t> columnX;     // relative to x
  std::vector<PageY> rowY;          // document y of each row's content top
  std::vector<int32_t> rowHeight;
  std::vector<int16_t> prevColumnWidth;
  std::vector<int32_t> prevRowHeight;
  std::vector<VAlign> rowVAlign;    // each TR's VALIGN
  int32_t colsAttr = 0;
  int32_t specCount = 0;
  std::vector<int32_t> specWidth;   // > 0 pixels, < 0 relative weight, 0 none
  std::vector<int32_t> specAlign;   // -1 none
  std::vector<VAlign> specVAlign;
  std::vector<int32_t> specBackground;  // -1 none
  int32_t groupCount = 0;
  std::vector<int32_t> groupSpan;
  int32_t requestedWidth = 0;
  int32_t border = 0;
  int32_t cellSpacing = 0;
  int32_t cellPadding = 0;
  int32_t groupGap = 0;
  int32_t flags = 0;                // kTable* bits
  int32_t overhead = 0;
  int32_t x = 0;
  int32_t width = 0;
  int32_t align = 0;                // 0 left, 1 centre, 2 right
  int32_t frameRules = 0;           // kFrame* bits
  // The border colours the table's parts take (its own, as its layout set
  // them), -1 none.
  int32_t partBorderColour = -1;
  int32_t partBorderLight = -1;
  int32_t partBorderDark = -1;
  int32_t savedHeight = 0;
  int16_t savedWidth = 0;
  int16_t availableWidth = 0;
  VAlign valign = VAlign::None;
  // The table's narrowest and widest widths, unclamped (the vpara holds
  // them through a 16-bit clamp).
  int64_t minWidth = 0;
  int64_t maxWidth = 0;
  int32_t units = 0;                // 0 pixels, 1 relative, 2 en
  ImageEntry* tile = nullptr;       // the table's BACKGROUND picture
  // Set by an incremental re-flow in which only the cells starting in
  // rows [changedFrom, changedTo] may have changed (-1: any may have):
  // rows above keep their places, and so do the rows below once the
  // re-flow finds them where they were.
  int32_t changedFrom = -1;
  int32_t changedTo = -1;
  // What an edit in one of its cells asks of the table's parts (kParts*
  // bits), worked out when first asked after the table's parts were built;
  // 0 while not known.
  int32_t parts = 0;
};

// parts bits.
constexpr int32_t kPartsKnown = 1 << 0;
constexpr int32_t kPartsTableOrFloat = 1 << 1;       // a table or a floating picture below it
constexpr int32_t kPartsStray = 1 << 2;              // a child its row pass does not place
constexpr int32_t kPartsStrayPastFirstRow = 1 << 3;  // such a child past its first row
constexpr int32_t kPartsNestedStray = 1 << 4;        // such a child in a table below it
constexpr int32_t kPartsWideCell = 1 << 5;           // a cell spanning columns or with a WIDTH

// flags bits.
constexpr int32_t kTableHasBorder = 1 << 0;
constexpr int32_t kTableWidest = 1 << 1;
constexpr int32_t kTableTooNarrow = 1 << 2;
constexpr int32_t kTableCaptionBelow = 1 << 3;
// frameRules bits.
constexpr int32_t kFrameTop = 1 << 0;
constexpr int32_t kFrameBottom = 1 << 1;
constexpr int32_t kFrameLeft = 1 << 2;
constexpr int32_t kFrameRight = 1 << 3;
constexpr int32_t kFrameSides = kFrameTop | kFrameBottom | kFrameLeft | kFrameRight;
constexpr int32_t kRulesGroups = 1 << 4;
constexpr int32_t kRulesRows = 1 << 5;
constexpr int32_t kRulesColumns = 1 << 6;
constexpr int32_t kRulesAll = kRulesGroups | kRulesRows | kRulesColumns;
constexpr int32_t kTableRelayoutPending = 1 << 7;
constexpr int32_t kTableDotted = 1 << 8;

// Limits on what a page can ask of a table: spans, column counts and the
// number of grid slots are cut to these before any array is sized.
constexpr int32_t kTableMaxColspan = 1000;
constexpr int32_t kTableMaxRowspan = 65534;
constexpr int32_t kTableMaxColumns = 10000;
// The grid holds at most this many slots, or 8 per cell and row when more.
constexpr int64_t kTableMinGridSlots = int64_t{1} << 20;
// Largest WIDTH, CELLPADDING, CELLSPACING and BORDER in pixels.
constexpr int32_t kTableMaxPixels = 10000;
static_assert(kTableMaxPixels <= INT16_MAX);  // a cell's widths are 16-bit

// Lays the TABLE vpara `vp` of paragraph `para` out at y (both phases, as
// the layout flags allow). Always true: the table is laid out.
bool TableLayout(View* view, vpara* vp, Para* para, int32_t y, int mode);
// Lays one cell or caption out again at y at its current width.
void metricTableCell(View* view, vpara* cell, int32_t y, int mode);
// A length in pixels; negative results are relative weights. base: -100
// turns percentages into weights, 0 ignores them, else their base.
int32_t TableParseLength(View* view, const char* value, int32_t base);
// "left" 0, "center" 1, "right" and "char" 2, "justify" 3, else dflt.
int TableParseAlign(const char* value, int dflt);
VAlign ParseVAlign(const char* value);
VAlign VparaVAlign(const vpara* vp, VAlign dflt);
// The image cache entry of a TABLE, TD or TH BACKGROUND attribute (resolved
// against the page's address), or null.
ImageEntry* TableTileOf(View* view, const Para* p);
// Resizes the grid (new slots null) and the per-row and per-column arrays.
void TableGrowGrid(TableMetrics* m, int columns, int rows);
void TableGrowArrays(TableMetrics* m, int columns, int rows);
// The grid slot (row, column), or null outside the grid.
vpara* TableSlot(const TableMetrics* m, int row, int column);
// A cell's ROWSPAN as the grid reads it (1 to kTableMaxRowspan).
int32_t TableCellRowspan(const vpara* cell);
// The grid place of a cell, or null when it is not in the grid.
const TableCellPlace* TablePlaceOf(const TableMetrics* m, const vpara* cell);
int32_t TableCellSpanWidth(const TableMetrics* m, const vpara* cell);
int32_t TableCellSpanHeight(const TableMetrics* m, const vpara* cell);
// Moves every descendant of vp (and what is attached to them) down by dy.
void VparaShiftTree(View* view, vpara* vp, int32_t dy);
// The nearest TABLE vpara strictly above vp, or null.
vpara* VparaEnclosingTable(vpara* vp);
// The table of a cell (three levels up) or caption (one level up), or null.
vpara* TableOfCell(vpara* cell);

// Steps of the layout that the re-layout after edits runs again.
// measureCells false: the cells' float extents are known already (only
// the cell just laid out changed, and it was measured).
void TableColumnLimits(View* view, vpara* vp, bool measureCells = true);
void TableColumnWidths(View* view, vpara* vp);
void TableRows(View* view, vpara* vp, int32_t y);
void TableCellMeasureFloats(View* view, vpara* cell);
// Lays out row r of table vp (TR vpara tr), whose cells all start and end
// in it and stand in the cell list from index `first`, with its content top
// at y, at the columns' widths; its height.
int32_t TableLayOneRow(View* view, vpara* vp, vpara* tr, int32_t r, size_t first, int32_t y);
// Forgets the parts of the tables at and above vp (their children were
// built again, or a floating picture came into a cell).
void TablePartsForget(vpara* vp);

// Whether a table or cell of the laid-out tree under root tiles picture e
// (its arrival then asks for a redraw).
bool TableTilesUse(const vpara* root, const ImageEntry* e);
// Draws the table for the band [top, bottom) of document y; returns the
// table's bottom.
int32_t TableDraw(View* view, vpara* vp, int32_t top, int32_t bottom);
