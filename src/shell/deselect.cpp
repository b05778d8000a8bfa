/*
 * Decides whether a click may take the selection away while an element's dialog is open.
 * ViewConfirmDeselect goes through the dialog slots of the view's top state, asks each live dialog
 * which element it holds, and compares that place with the paragraph as it is now. A failed check
 * lets the click go on without a question; the table supplies the slots and the element names for
 * the wording.
 */
#include "shell/deselect.h"

#include <cstdint>

#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/alert.h"
#include "shell/applet_dialog.h"
#include "shell/element_dialogs.h"
#include "shell/form_dialogs.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/top_state.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

const ElementDialogRow kRows[] = {
    {"radio button", kDlgRadioButton}, {"checkbox", kDlgCheckbox},       {"reset button", kDlgResetButton},
    {"submit button", kDlgSubmitButton}, {"textfield", kDlgTextField},   {"textarea", kDlgTextArea},
    {"selection list", kDlgSelectionList}, {"image field", kDlgImageField}, {"image", kDlgImage},
    {"link", kDlgLink},                  {"applet", kDlgApplet},
};

// The element an open element dialog holds, asked of the dialog itself;
// false for a window that is no element dialog.
bool HeldBy(XvtWindow dialog, HeldElement* held) {
  return ElemDialogHeld(dialog, held) || FormDialogHeld(dialog, held) || AppletDialogHeld(dialog, held);
}

}  // namespace

const ElementDialogRow* ElementDialogTable() { return kRows; }
int ElementDialogRows() { return static_cast<int>(sizeof kRows / sizeof kRows[0]); }

int ViewConfirmDeselect(View* view) {
  if (!view || !view->topState) return 1;
  const ElementDialogRow* found = nullptr;
  HeldElement held;
  for (const ElementDialogRow& row : kRows) {
    XvtWindow d = view->topState->elementDialogs[row.slot];
    HeldElement h;
    // An empty slot, a destroyed window and a dialog that holds no element are passed over and do
    // not count as a second one.
    if (!d || !xvt_vobj_is_valid(d) || !HeldBy(d, &h)) continue;
    if (found) return 1;  // more than one: no question
    found = &row;
    held = h;
  }
  if (!found) return 1;
  const int32_t id = held.paraId, start = held.start, end = held.end;
  if (id < 0) return 1;
  vpara* vp = ViewFindVpara(view, nullptr, id);
  if (!vp || !vp->para || !vp->para->text) return 1;
  const long length = vp->para->length;
  // The page may have changed since the dialog took its range, so the range must still fit the
  // paragraph and start at an item; otherwise other text would be selected.
  if (start < 0 || end < start || end > length) return 1;
  if (static_cast<unsigned char>(vp->para->text[start]) != kTagByte) return 1;
  // A click that left the element selected (a press on it) took nothing.
  if (!SelectionIsCaret(view->selection)) {
    ViewPosition a, b;
    SelectionOrdered(view->selection, &a, &b);
    if (a.vp == vp && b.vp == vp && a.offset == start && b.offset == end) return 1;
  }
  // Only the first button, Yes, gives 1; another answer selects the element again.
  if (AlertBox("Deselect?", "Yes", "No", nullptr, nullptr, nullptr, "Did you intend to deselect the %s?",
               found->kind) == 1)
    return 1;
  ViewSelectRange(view, id, start, id, end);
  return 0;
}
