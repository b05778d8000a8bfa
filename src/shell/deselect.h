// The question a click in the page asks before it takes the selection away
// from an element whose dialog is still open: "Did you intend to deselect
// the link?" With No the element is selected again.
#pragma once
#include <cstdint>

struct View;

// The element an open element dialog holds: its paragraph's id (-1 for
// none) and its start and end in that paragraph's tagged text.
struct HeldElement {
  int32_t paraId = -1;
  int32_t start = 0, end = 0;
};

// An element dialog's kind: each answers for the element it holds itself
// (ElemDialogHeld, FormDialogHeld, AppletDialogHeld).
struct ElementDialogRow {
  const char* kind;  // the element's name in the question
  int slot;          // the dialog's slot in TopWindowState::elementDialogs
};
const ElementDialogRow* ElementDialogTable();
int ElementDialogRows();

// 1 when the click may go on, 0 when the element was selected again
// instead. Asks only when exactly one element dialog holds an element that
// still stands where it held it.
int ViewConfirmDeselect(View* view);
