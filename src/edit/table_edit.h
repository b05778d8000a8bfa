// Table editing: rows, columns and cells added and removed, cells split and
// merged, header and normal cells, vertical alignment and colours, tables
// centred, dissolved, made and resized. Each command works from the cell
// (or table) around the caret or the selection start, changes the page's
// tree once, is one undo step and lays every view of the page out again.
// A refused command tells why and changes nothing.
#pragma once
#include <string>

struct View;
struct vpara;

// Rows and columns: a new empty row above (or below) the caret's row with
// a cell in every column; a new column left (or right) of the caret's
// column with a cell in every row. The Table menu's entries insert above
// and to the left.
void ViewInsertRow(View* view, bool below = false);
void ViewInsertColumn(View* view, bool right = false);
void ViewDeleteRow(View* view);
void ViewDeleteColumn(View* view);
// A cell spanning several slots becomes 1 x 1, with a new cell of its kind
// in every other slot it covered.
void ViewSplitCell(View* view);
// TH (0x40) or TD (0x41).
void ViewSetCellKind(View* view, int code);
// Rows: 0 Top, 1 Middle, 2 Bottom, other Baseline. Cells: 0 Top, 1 Middle,
// other Bottom.
void ViewSetRowVAlign(View* view, int which);
void ViewSetCellVAlign(View* view, int which);
// Centre Table: 0 outside a table, 1 not centred, 2 centred by itself (a
// CENTER holding only it, or its own ALIGN=center), 3 centred by what is
// around it (nothing to take away).
int TableCenterState(vpara* vp);
void ViewCenterTable(View* view);
void ViewUncenterTable(View* view);
// The Center Table command: centres or uncentres as the state says.
void CmdCenterTable(View* view);
// Remove Format on a table: the table goes, its captions become
// paragraphs and its cells' paragraphs stay in document order.
void ViewRemoveTable(View* view);
// BGCOLOR for scope 0 the cell, 1 its column, 2 its row, 3 the whole table
// (whose cells lose their own); an empty colour takes the colour away.
void TableApplyColor(View* view, const char* colour, int scope);

// A click at document point (x, y) on an empty slot of a table's row (a
// row with fewer cells than columns) fills the row with cells up to that
// slot, as one undo step. False when the point is on no such slot.
bool ViewFillRowAtPoint(View* view, int32_t x, int32_t y);

// ---- What the table dialogs apply --------------------------------------------
// A failure the dialog shows, keeping itself open; field is the dialog
// control that gets the focus (0 none).
struct TableDlgError {
  std::string text;
  int field = 0;
};

// The cell around the selection's spans: false outside a table.
bool TableCellSpans(View* view, int* rows, int* columns, bool* hasRowspan, bool* hasColspan);
// Merge Cell: the cell around the selection spans rows x columns.
bool TableMergeCell(View* view, int rows, int columns, TableDlgError* error);
// The Table dialog's settings.
struct TableSettings {
  int rows = 2;
  int columns = 2;
  bool borders = true;
  int border = 1;
  int spacing = 2;
  int padding = 2;
  std::string caption;
  bool captionBelow = false;
  bool captionFormatted = false;  // the caption holds formatting (alter mode)
};
// The table around the selection as the Table dialog shows it; false
// outside a table.
bool TableReadSettings(View* view, TableSettings* s);
// The size limits of the Table dialog's OK: "" when rows x columns may be made.
std::string TableSizeRefusal(long rows, long columns);
// The paragraphs a range covers as a table made from it counts them (one
// per cell; a heading counts once); 0 for a caret.
int SelParaCount(View* view);
// The size the Table dialog proposes for a new table: 2 x 2 at a caret;
// for n selected paragraphs 3 columns when n is odd and divisible by 3,
// else 2, and as many rows as hold one cell per paragraph.
void TableProposedSize(View* view, int* rows, int* columns);
// A new table at the caret; over a range, a table of the selected
// paragraphs, one in each cell (asking first when there are more
// paragraphs than cells; false, nothing changed, when the user cancels).
bool ViewCreateTable(View* view, const TableSettings& s, TableDlgError* error);
// The table around the selection takes the settings (size, borders,
// margins, caption). captionTyped: the caption field was edited.
bool ViewAlterTable(View* view, const TableSettings& s, bool captionTyped, TableDlgError* error);
// The colour of the cell around the selection ("" none); false outside a table.
bool TableCellColour(View* view, std::string* colour);
