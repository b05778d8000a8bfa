// Attribute texts of a page's paragraphs and of its BODY, and the page's
// head lists (head items and LINK items), replaced as undoable steps.
#pragma once

struct View;
struct vpara;
struct DocInfo;
struct UndoRecord;

// The paragraph's (or, with no vpara, the BODY's) attribute text becomes a
// copy of `attrs` (null or "" for none); a kind-2 record keeps the old one
// (on the redo list with `redo`). The page's colours are applied again and
// its views laid out and redrawn; the page is modified.
void ViewSetParaAttrs(View* view, vpara* vp, const char* attrs, bool redo);

// The page's head items and LINK items become the given lists (owned from
// then on: NULL-terminated arrays of myalloc'd strings, or null); one
// record keeps the old pair. The head-changed hook is told.
void DocSetHeadLists(DocInfo* doc, char** headItems, char** links, bool redo);
// The replay of such a record: the lists it keeps come back, the present
// ones go into the inverse record.
void DocHeadListsReplay(DocInfo* doc, const UndoRecord* r, bool redo);
// What the shell does when a page's LINK items changed (its window's glyph
// bar is built again).
void DocSetHeadChangedHook(void (*hook)(DocInfo* doc));
