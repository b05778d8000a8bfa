// Cursor keys and mouse selection of the page view, and the deletion keys.
#pragma once
#include <cstdint>

#include "view/view.h"

struct XvtEvent;

// The moves; each changes the position in place and leaves its text
// location or its coordinates to be found again.
void MoveCharRight(View* view, ViewPosition* pos);
void MoveCharLeft(View* view, ViewPosition* pos);
void MoveWordRight(View* view, ViewPosition* pos);
void MoveWordLeft(View* view, ViewPosition* pos);
void MoveLineUp(View* view, ViewPosition* pos);
void MoveLineDown(View* view, ViewPosition* pos);
void MoveParaUp(View* view, ViewPosition* pos);
void MoveParaDown(View* view, ViewPosition* pos);
void MovePageUp(View* view, ViewPosition* pos);
void MovePageDown(View* view, ViewPosition* pos);
void MoveLineStart(View* view, ViewPosition* pos);
void MoveLineEnd(View* view, ViewPosition* pos);
void MoveDocStart(View* view, ViewPosition* pos);
void MoveDocEnd(View* view, ViewPosition* pos);
// The end of the run of characters of the class of text[at] (CharClass):
// invisible tag items inside it are passed, a visible one ends it.
int32_t CharClassRunEnd(const char* text, int32_t len, int32_t at);
// A cursor key (E_CHAR event): true when it was one and was handled.
bool ViewMoveKey(View* view, const XvtEvent* ev);

// Mouse selection; points of events are window coordinates, pointerX and
// pointerY the document point of the last mouse-down.
void ViewCaretAtClick(View* view);
void ViewAutoScroll(View* view, int x, int y);
void ViewDragSelectStep(View* view, const XvtEvent* ev);
void ViewDragSelectEnd(View* view, const XvtEvent* ev, bool announce);
void ViewShiftClick(View* view, const XvtEvent* ev);
void ViewSelectWord(View* view);
void ViewSelectLine(View* view);
void ViewSelectPara(View* view);
void ViewSelectAll(View* view);
bool ViewHitSelection(View* view, int x, int y);

// Ends of a selection on vparas with children moved to their leaves: the
// first end to offset 0 of the first leaf, the second to the end of the
// last leaf's text.
void SelectionToLeaves(ViewSelection* sel);
// The range over vp's subtree: offset 0 of its first leaf to the end of its
// last leaf's text (text locations valid, coordinates to be computed).
void SelectionOfVpara(ViewSelection* out, vpara* vp);
// Whether the selection covers vp's subtree up to white space at its edges.
bool SelectionSpansVpara(const ViewSelection& sel, vpara* vp);

// Dragging a range: its dashed outline follows the pointer. The outline is
// built from the selection (relative to its first end) with the pointer's
// offset from that end (window point); each move of the drag takes the old
// outline away, scrolls when the pointer is outside the pane and draws it
// again once the pointer is more than 6 pixels from the mouse-down point
// (document points for the draw). The end takes it away, clears the drag
// flags and lets go of the pointer.
void ViewSelectionOutline(View* view, int x, int y);
void ViewDragOutlineStart(View* view, const XvtEvent* ev);
void DragOutlineDraw(View* view, int32_t x, int32_t y);
void DragOutlineEnd(View* view);
// The page view under a window point of `view`, with the point in that
// view's pane (tx, ty); null over no page view. The shell installs the
// window lookup; without it only the view's own pane is found.
using ViewAtPointHook = View* (*)(View* view, int x, int y, int* tx, int* ty);
void ViewSetAtPointHook(ViewAtPointHook hook);
View* ViewAtPoint(View* view, int x, int y, int* tx, int* ty);

// Deletion keys.
bool SelectionCrossesCell(const ViewSelection& sel);
void ViewDeleteBackward(View* view);
void ViewDeleteForward(View* view);
void ViewKillWord(View* view);
void ViewKillLine(View* view);
// The editing key handler: Backspace, Delete (forward only when so
// configured), Control+D, W and U; true when the key was one of them.
bool ViewEditKey(View* view, const XvtEvent* ev);
// Whether Delete deletes forward (a preference; off: it deletes backward).
extern bool deleteKeyForward;
// The "Complex Lists" preference: 0 merges list items on Backspace keeping
// the rest of the second item; 1 deletes plainly.
extern int complexListsPref;
