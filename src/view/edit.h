// Editing the shown page: the refresh every edit brackets its change with
// (note, re-lay out, redraw) and chunky mode for bursts of edits; keeping
// selections across rebuilds; inserting tagged text at the selection; the
// undo and redo replay; typing; and a checker of a view against its tree.
#pragma once
#include <cstdint>
#include <string>

#include "view/view.h"

struct DocInfo;
struct UndoRecord;

// ---- The edit refresh ---------------------------------------------------------
// The range names the first and last paragraphs touched (vparas of the view
// the edit was made in) with the start and end offsets.
void ViewsNoteEdit(DocInfo* doc, ViewSelection* range);
void ViewsRelayoutEdit(DocInfo* doc, ViewSelection* range);
void ViewsRedrawEdit(DocInfo* doc, ViewSelection* range, int mode);

// Chunky mode: many updates of one document before an idle pass turn the
// three steps into no-ops and leave one full layout per view for the idle pass.
int ChunkyCheck(DocInfo* doc);
int ChunkyEnter(DocInfo* doc);
void ChunkyLeave(DocInfo* doc);
void ChunkyIdleReset();
bool ChunkyIsOn();
// Held around one command that refreshes a known set of paragraphs of doc
// one by one (a format over a range, a long paste in runs): its refreshes
// are not counted as a burst, so each stays incremental, and the views'
// selections are drawn again once, when the outermost hold ends.
class ChunkyHold {
 public:
  explicit ChunkyHold(DocInfo* doc);
  ~ChunkyHold();
  ChunkyHold(const ChunkyHold&) = delete;
  ChunkyHold& operator=(const ChunkyHold&) = delete;

 private:
  DocInfo* doc_;
};
// Lays out and redraws every view of the document marked as needing it
// (what the page windows' idle pass does).
void DocFormatPendingViews(DocInfo* doc);

// The text of paragraph paraId between start and end replaced `removed`:
// inline objects anchored after it move with their text.
void ViewsShiftObjectOffsets(DocInfo* doc, int32_t paraId, int32_t start, int32_t end, const char* removed);

// ---- Selections across rebuilds ----------------------------------------------
void DocSaveSelections(DocInfo* doc);
void ViewRestoreSelection(View* view);

// ---- Inserting tagged text -----------------------------------------------------
// Replaces the view's selection by `len` bytes of tagged text, records one
// undo step (on the redo list with `redo`) and refreshes every view.
View* ViewInsertText(View* view, const char* text, int len, bool redo, bool typing);
uint32_t ViewInsertTextCore(View* view, const char* text, int len, bool redo, bool typing, bool refresh,
                            bool record);
// The selection as self-contained tagged text (in the shared export buffer).
const char* SelectionCopyTagged(View* view, const ViewSelection* sel, bool reopen);
// The offset just after `ch` when it is the next visible character after the
// caret, else -1.
int32_t ParaCharAfter(View* view, int ch);
// The typing entry point: inserts one typed character at the selection.
void ViewTypeChar(View* view, int ch);
// Whether the page may not be edited (tells the user why); unset hook: editable.
bool ViewEditRefused(View* view);
using ViewEditRefusedHook = bool (*)(View* view);
void ViewSetEditRefusedHook(ViewEditRefusedHook hook);
// The permission Undo and Redo ask of the frameset page for a frameset
// edit (a window showing frames refuses edits of its own text); unset:
// the view's.
using FramesetEditRefusedHook = bool (*)(DocInfo* page, View* view);
void ViewSetFramesetEditRefusedHook(FramesetEditRefusedHook hook);
// The forms rules of text about to replace the selection (fields only in
// a form, no form in a form, distinct field names): false refuses the
// insertion after telling the user; it may rename fields in the text
// (keeping its length). Installed by the editing commands' layer; unset,
// text goes in unchecked.
using ViewFormsCheckHook = bool (*)(View* view, char* text, int length);
void ViewSetFormsCheckHook(ViewFormsCheckHook hook);

// ---- Undo and redo ----------------------------------------------------------------
void ViewUndo(View* view);
void ViewRedo(View* view);
void ViewUndoRedo(View* view, bool undo);
// Replays one record; the inverse goes to the redo list with `redo`.
vpara* UndoIt(View* view, UndoRecord* record, bool redo);
// The undo of an insertion that made a new first top-level paragraph: that
// paragraph goes again and every view is laid out anew.
void RemoveFirstTopLevelPara(DocInfo* doc, bool redo);

// ---- Checking -----------------------------------------------------------------------
// "" when every vpara mirrors its node (same tree shape, paragraph pointers
// and order), every position of the selection and caret names a live vpara
// and an offset inside its text, and every line table lies within its
// paragraph's text; else what is wrong first.
std::string ViewCheck(View* view);
