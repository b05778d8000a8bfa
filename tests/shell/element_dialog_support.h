// Working the element dialogs of a page window as a user does: open one
// from the menu, fill its fields, click its buttons.
#pragma once
#include <string>

#include "platform/testing/xvt_test.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/element_dialogs.h"
#include "shell/pagewin.h"

inline void DlgSetText(XvtWindow dlg, short id, const std::string& text) {
  xvt_vobj_set_title(xvt_win_get_ctl(dlg, id), text.c_str());
  xvt_test_step();
}
inline std::string DlgText(XvtWindow dlg, short id) {
  char buf[1024] = {};
  xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), buf, sizeof buf);
  return buf;
}
inline bool DlgChecked(XvtWindow dlg, short id) { return xvt_ctl_is_checked(xvt_win_get_ctl(dlg, id)); }
inline bool DlgEnabled(XvtWindow dlg, short id) { return xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, id)); }
inline void DlgClick(XvtWindow dlg, short id) {
  xvt_test_ctl_click(xvt_win_get_ctl(dlg, id));
  xvt_test_step();
}

// Element > Image... with the location set; `copy` 0 or 1 sets the Import
// Image box, -1 leaves it as the dialog proposes. OK is clicked unless
// `ok` is false; the dialog (still open, or gone) comes back.
inline XvtWindow ImageDialogPlace(PageWindow* pw, const std::string& src, int copy = -1, bool ok = true) {
  XvtEvent ev{};
  ev.type = E_COMMAND;
  ev.v.cmd.tag = 1110;
  xvt_win_dispatch_event(pw->win, &ev);
  xvt_test_step();
  XvtWindow dlg = ElemDialogOf(pw, kImageDialog);
  if (dlg == NULL_WIN) return dlg;
  DlgSetText(dlg, 4, src);
  if (copy >= 0 && DlgChecked(dlg, 13) != (copy == 1)) DlgClick(dlg, 13);
  if (ok) DlgClick(dlg, 1);
  return dlg;
}
