#include "shell/deselect.h"

#include <cstdint>

#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/alert.h"
#include "shell/element_dialogs.h"
#include "shell/form_dialogs.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/top_state.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

const ElementDialogRow kRows[] = {
    {"radio button", kDlgRadioButton, 5, 3, 1},   {"checkbox", kDlgCheckbox, 5, 3, 1},
    {"reset button", kDlgResetButton, 2, 5, 1},   {"submit button", kDlgSubmitButton, 2, 5, 1},
    {"textfield", kDlgTextField, 5, 4, 1},        {"textarea", kDlgTextArea, 6, 9, 10},
    {"selection list", kDlgSelectionList, 6, 5, 3}, {"image field", kDlgImageField, 5, 12, 1},
    {"image", kDlgImage, 4, 25, 1},               {"link", kDlgLink, 6, 5, 1},
    {"applet", kDlgApplet, 6, 4, 1},
};

long Word(XvtWindow dialog, short ctl) {
  XvtWindow c = xvt_win_get_ctl(dialog, ctl);
  return c ? static_cast<long>(xvt_vobj_get_data(c)) : -1;
}

// The element the dialog holds: from its own record where it keeps one,
// else from the row's data words.
HeldElement HeldBy(XvtWindow dialog, const ElementDialogRow& row) {
  HeldElement held;
  if (ElemDialogHeld(dialog, &held) || FormDialogHeld(dialog, &held)) return held;
  const long id = Word(dialog, row.paraCtl), start = Word(dialog, row.startCtl), end = Word(dialog, row.endCtl);
  if (id < 0 || start < 0 || end < start || end > INT32_MAX) return held;
  held.paraId = static_cast<int32_t>(id);
  held.start = static_cast<int32_t>(start);
  held.end = static_cast<int32_t>(end);
  return held;
}

}  // namespace

const ElementDialogRow* ElementDialogTable() { return kRows; }
int ElementDialogRows() { return static_cast<int>(sizeof kRows / sizeof kRows[0]); }

int ViewConfirmDeselect(View* view) {
  if (!view || !view->topState) return 1;
  const ElementDialogRow* found = nullptr;
  XvtWindow dialog = NULL_WIN;
  for (const ElementDialogRow& row : kRows) {
    XvtWindow d = view->topState->elementDialogs[row.slot];
    if (!d || !xvt_vobj_is_valid(d) || !xvt_win_get_ctl(d, row.startCtl)) continue;
    if (found) return 1;  // more than one: no question
    found = &row;
    dialog = d;
  }
  if (!found) return 1;
  const HeldElement held = HeldBy(dialog, *found);
  const int32_t id = held.paraId, start = held.start, end = held.end;
  if (id < 0) return 1;
  vpara* vp = ViewFindVpara(view, nullptr, id);
  if (!vp || !vp->para || !vp->para->text) return 1;
  const long length = vp->para->length;
  if (start < 0 || end < start || end > length) return 1;
  if (static_cast<unsigned char>(vp->para->text[start]) != kTagByte) return 1;
  // A click that left the element selected (a press on it) took nothing.
  if (!SelectionIsCaret(view->selection)) {
    ViewPosition a, b;
    SelectionOrdered(view->selection, &a, &b);
    if (a.vp == vp && b.vp == vp && a.offset == start && b.offset == end) return 1;
  }
  if (AlertBox("Deselect?", "Yes", "No", nullptr, nullptr, nullptr, "Did you intend to deselect the %s?",
               found->kind) == 1)
    return 1;
  ViewSelectRange(view, id, start, id, end);
  return 0;
}
