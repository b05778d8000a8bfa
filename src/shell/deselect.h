// The question a click in the page asks before it takes the selection away
// from an element whose dialog is still open: "Did you intend to deselect
// the link?" With No the element is selected again.
#pragma once

struct View;

// Controls of an element dialog whose data words hold the element: its
// start and end in its paragraph's tagged text and the paragraph's id.
struct ElementDialogRow {
  const char* kind;  // the element's name in the question
  int slot;          // the dialog's slot in TopWindowState::elementDialogs
  short startCtl, endCtl, paraCtl;
};
const ElementDialogRow* ElementDialogTable();
int ElementDialogRows();

// 1 when the click may go on, 0 when the element was selected again
// instead. Asks only when exactly one element dialog holds an element that
// still stands where it held it.
int ViewConfirmDeselect(View* view);
