#include "shell/dlg_controls.h"

#include <cstring>

#include "platform/toolkit/xvt_ctl.h"

bool CtlKeepDigits(XvtWindow dlg, short id) {
  XvtWindow ctl = xvt_win_get_ctl(dlg, id);
  if (ctl == NULL_WIN) return false;
  char text[100] = {};
  xvt_vobj_get_title(ctl, text, sizeof text);
  char kept[100] = {};
  size_t n = 0;
  for (const char* p = text; *p; ++p)
    if (*p >= '0' && *p <= '9') kept[n++] = *p;
  if (n == std::strlen(text)) return false;
  xvt_scr_beep();
  xvt_vobj_set_title(ctl, kept);
  return true;
}
