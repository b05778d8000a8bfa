// The structural changes of a table in a page's paragraph tree, each with
// its undo record: cells and rows put in or taken out, and a first child of
// a container (a caption of a table). Records name places by the table's id
// and indices (row, child index), never by the ids inside the table, so a
// command that makes many of them renumbers the page once, at its end
// (TableTreeRenumber), and a table of thousands of cells edits in linear
// time. A removed subtree is kept in its record as text (TableTreeEncode),
// so undo puts back exactly what went: codes, attributes, texts and items.
#pragma once
#include <cstdint>
#include <string>

struct DocInfo;
struct Para;
struct UndoRecord;

// The table kinds of undo records.
enum : int32_t {
  kUndoTableAddCell = 14,      // table id, row, cell's child index in its row
  kUndoTableRemoveCell = 15,   // the same, saved = the cell
  kUndoTableGridSize = 16,     // not recorded: the grid follows from the tree
  kUndoContainerAddFirst = 17,   // container id
  kUndoContainerRemoveFirst = 18,  // container id, saved = the removed first child
  kUndoTableDissolved = 19,    // first node the table became, start offset = how many, saved = the table
  kUndoTableRebuilt = 20,      // the table put back: dissolved again
  kUndoTableDeleteRow = 22,    // table id, group's child index, row's index in the group, saved = the row
  kUndoTableInsertRow = 23,    // table id, group's child index, row's index in the group
};
bool UndoKindIsTable(int32_t kind);

// Rows are the TR children of THEAD, TBODY and TFOOT in document order.
Para* TableTreeRow(Para* table, int32_t row);
int32_t TableTreeRowIndex(const Para* table, const Para* tr);
int32_t TableTreeRowCount(const Para* table);
// The child at index, or null; the child index of a node among its siblings.
Para* TableTreeChildAt(Para* parent, int32_t index);
int32_t TableTreeChildIndex(const Para* child);
// The TABLE of a cell, row or group (the nearest TABLE ancestor), or null.
Para* TableTreeTableOf(Para* p);

// A new cell of code (TD or TH) with attribute text (or none) holding one
// empty P; unlinked.
Para* TableTreeNewCell(int code, const char* attrs);

// Each links or unlinks and records (on the redo list with `redo`). The
// unlinked nodes go to the deferred free list (views may still point at
// them until laid out again). Ids are left for TableTreeRenumber.
bool TableTreeInsertCell(DocInfo* doc, bool redo, Para* tr, int32_t index, Para* cell);
bool TableTreeRemoveCell(DocInfo* doc, bool redo, Para* cell);
bool TableTreeInsertRow(DocInfo* doc, bool redo, Para* group, int32_t index, Para* tr);
bool TableTreeRemoveRow(DocInfo* doc, bool redo, Para* tr);
bool TableTreeInsertFirst(DocInfo* doc, bool redo, Para* container, Para* node);
bool TableTreeRemoveFirst(DocInfo* doc, bool redo, Para* container);

// A table taken apart into the nodes it holds, in its place and in their
// order: its row groups, rows, cells and column groups go, its caption and
// COLs become P, an empty part leaves an empty P. One record keeps the
// table whole, so undo puts it back in one step (the page numbered once
// each way). The first node the table became.
Para* TableTreeDissolve(DocInfo* doc, bool redo, Para* table);

// Numbers the page again after such changes (nothing when none waits).
void TableTreeRenumber(DocInfo* doc);
bool TableTreeIdsStale(const DocInfo* doc);
// Numbers node's subtree on from the node before it in document order and
// leaves the rest of the page's ids waiting (a row put in alone: the page
// is numbered when an id past it is next needed, not by the command).
void TableTreeNumberNew(DocInfo* doc, Para* node);

// Replays one record of a table kind; the inverse goes on the other list.
// False when the record's place is not in the tree (nothing changed).
// A row record reports the table and the row put in or taken out (else
// both stay null) and whether it was put in.
bool TableTreeReplay(DocInfo* doc, const UndoRecord* record, bool redo, Para** table = nullptr, Para** row = nullptr,
                     bool* added = nullptr);

// A subtree (the node and its children, not its siblings) as text and back.
std::string TableTreeEncode(const Para* node);
Para* TableTreeDecode(const char* text);
