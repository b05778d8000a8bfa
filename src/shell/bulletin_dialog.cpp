/*
 * Moves a text between an owner window's data word and an edit field. Creation fills the field,
 * control 1 stores the text back and closes the dialog, and control 2 or E_CLOSE drops the dialog
 * with the owner's text unchanged.
 */
#include "shell/bulletin_dialog.h"

#include "base/mem.h"
#include "platform/toolkit/xvt_ctl.h"
#include "shell/dialog_table.h"

namespace {

XvtWindow OwnerOf(XvtWindow dlg) { return reinterpret_cast<XvtWindow>(xvt_vobj_get_data(dlg)); }

}  // namespace

void BulletinDlgFill(XvtWindow dlg) {
  XvtWindow owner = OwnerOf(dlg);
  // The owner may be gone before its dialog, so it is checked before its data word is read.
  const char* text = owner && xvt_vobj_is_valid(owner) ? reinterpret_cast<const char*>(xvt_vobj_get_data(owner)) : nullptr;
  XvtWindow field = xvt_win_get_ctl(dlg, kBulletinText);
  xvt_vobj_set_title(field, text ? text : "");
  xvt_scr_set_focus_vobj(field);
  DlgInitDone(dlg);
}

void BulletinDlgApply(XvtWindow dlg) {
  char text[kBulletinMax + 1] = {};
  xvt_vobj_get_title(xvt_win_get_ctl(dlg, kBulletinText), text, sizeof text);
  XvtWindow owner = OwnerOf(dlg);
  if (owner && xvt_vobj_is_valid(owner)) {
    // The word owns a heap string: the old one is freed here and the pointer replaced at once.
    myfree(reinterpret_cast<char*>(xvt_vobj_get_data(owner)));
    xvt_vobj_set_data(owner, reinterpret_cast<XvtData>(text[0] ? mystrdup(text) : nullptr));
  }
  xvt_vobj_destroy(dlg);
}

long BulletinDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE:
      BulletinDlgFill(dlg);
      DlgSetControlFont(dlg);
      break;
    case E_CONTROL:
      if (ev->v.ctl.id == 1) BulletinDlgApply(dlg);
      else if (ev->v.ctl.id == 2) xvt_vobj_destroy(dlg);
      break;
    case E_CLOSE:
      xvt_vobj_destroy(dlg);
      break;
    default:
      break;
  }
  return 0;
}
