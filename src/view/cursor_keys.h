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
