// Re-layout of a table after an edit inside it.
#pragma once
#include <cstdint>

struct DocInfo;
struct Para;
struct View;
struct vpara;

// After an edit in cell (or caption, or paragraph of a cell) e: re-measures
// it and re-flows its table's rows, or lays the tables around it out again
// in full when the column widths or the table's place may change; what
// follows the outermost table moves by its change of height. `edited` is
// the vpara the edit named. Returns the table re-laid out.
vpara* ViewRemetricTable(View* view, vpara* e, const vpara* edited);
vpara* RemetricTable(View* view, vpara* e, const vpara* edited);
// The cell, caption or stray paragraph of a table that an edit of leaf vp
// re-lays out: the nearest TD, TH or CAPTION of a table at or above vp, or
// vp itself when it sits directly in a TABLE; none outside tables.
vpara* VparaEditedCell(vpara* vp);
// The kParts* bits of table t (worked out once, then kept with its metrics).
int32_t TablePartsOf(const vpara* t);
// Whether an edit in cell e lays out the whole view rather than its tables
// (ViewRemetricTable then rebuilds the view's vparas).
bool TableEditLaysOutView(vpara* e);
// Lays out every table from s up to the root (after measuring `changed`
// again, when given); returns the outermost table met.
vpara* TableRelayoutUp(View* view, vpara* s, vpara* changed);
// A full layout of one table at its y; 1 when its x, width, y or height changed.
int TableRelayoutOne(View* view, vpara* t);
// Re-lays out a table's caption alone after an edit in it; the whole table
// when the caption's widths move a column or its height changes.
void TableRemetricCaption(View* view, vpara* caption, vpara* t);
// Lays the table out again (and every table around it) in every live view
// of the document, moving what follows; the caret or selection is shown again.
void TableRelayoutViews(View* view, vpara* t);
// TableRelayoutViews, then repaints in each view what changed: the vpara
// alone when no table changed size, else the outermost changed table and,
// when its height changed, the rest of the window below it.
void ViewsRelayoutTable(View* view, vpara* t);
// The enclosing table to repaint after a re-layout: from the nearest
// enclosing table up, the first not flagged as re-laid out, or the outermost.
vpara* TableOutermostChanged(vpara* v);
// A new row (TR paragraph tr, already in the page's tree) went into a
// table: in each live view of the document its vparas are made and its
// cells measured and, while the columns keep their limits, the table is
// re-flowed from that row (the rows below move, they are not laid out
// again) and what follows moves by the change of height. A view where that
// cannot hold (a nested table, floats, spans reaching the new row, cells
// wider than their columns) is marked to be laid out in full. True when
// every live view took the row in that way: nothing was laid out in full
// and each view's vparas outside the new row are the ones it had.
bool ViewsTableRowInserted(DocInfo* doc, Para* table, Para* tr);
// Row tr went out of a table (it is no longer in the page's tree; its
// nodes are still there): in each live view its vparas go and what follows
// moves up by the room it took, while no cell spans into it and the
// columns keep their limits; a view where that cannot hold is laid out in
// full. True when every live view took it in that way.
bool ViewsTableRowRemoved(DocInfo* doc, Para* table, Para* tr);
