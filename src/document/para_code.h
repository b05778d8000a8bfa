// Changing a paragraph's own tag (its code and attribute text) with an
// undo record of the previous ones, so that headings and alignment undo.
#pragma once

struct DocInfo;
struct Para;

// Sets the code and attribute text (null or "" for none) and records the
// old ones (kind kUndoParaCode, on the redo list with `redo`). The views
// are the caller's to lay out again.
void ParaSetCodeRecorded(DocInfo* doc, Para* para, int code, const char* attrs, bool redo);
// Replays such a record: the inverse goes on the other list.
void ParaCodeReplay(DocInfo* doc, int paraId, const char* saved, bool redo);

// Puts a new container of `code` (attribute text `attrs`) in the place of
// `para`, with para as its only child; the container, or null. Recorded so
// that undo takes the container away again.
Para* ParaWrapRecorded(DocInfo* doc, Para* para, int code, const char* attrs, bool redo);
// Takes a container with exactly one child away, the child in its place;
// the child, or null. Recorded so that undo puts the container back.
Para* ParaUnwrapRecorded(DocInfo* doc, Para* container, bool redo);
// The same over a run of siblings, first to last, and the unwrap of a
// container with any number of children (the first child returned).
Para* ParaWrapRunRecorded(DocInfo* doc, Para* first, Para* last, int code, const char* attrs, bool redo);
Para* ParaUnwrapAllRecorded(DocInfo* doc, Para* container, bool redo);
// The wrap numbering only the new container's subtree (from the first
// child's id on) and leaving the rest of the page's ids waiting: for
// wrapping many runs, from the last in document order to the first, with
// the page numbered once at the end. The ids up to `first` must be right.
Para* ParaWrapRunRecordedLocal(DocInfo* doc, Para* first, Para* last, int code, const char* attrs, bool redo);
// The same, numbering only the children's subtrees and leaving the rest of
// the page's ids waiting (DocRenumberDeferred): for taking many containers
// away, from the last in document order to the first, with the page
// numbered once at the end. The container's own subtree need not be
// numbered right; the ids before it must be.
Para* ParaUnwrapAllRecordedLocal(DocInfo* doc, Para* container, bool redo);
// Replays a record of either (kind kUndoParaLevel); lastId is the record's
// end id (the last child of an unwrapped run), -1 for the first alone.
void ParaLevelReplay(DocInfo* doc, int paraId, const char* saved, bool redo, int lastId = -1);
