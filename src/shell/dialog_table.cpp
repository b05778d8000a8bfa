#include "shell/dialog_table.h"

#include <cstdio>

#include "base/internal_error.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_place.h"
#include "platform/toolkit/xvt_wdef.h"
#include "resources/res.h"
#include "shell/auth_dialog.h"
#include "shell/font_prefs.h"
#include "shell/general_prefs.h"
#include "shell/messages.h"

namespace {

// Rows in their fixed order. A row without a handler belongs to a part of
// the program this version lacks: opening it says so.
const DialogEntry kTable[] = {
    {116, nullptr, "filefrmt.htm", "File Format"},
    {127, nullptr, nullptr, "MiniWeb Save Options"},
    {130, nullptr, "webize.htm", "Webize Options"},
    {110, nullptr, "imprtopt.htm", "Options"},
    {151, nullptr, "imageopt.htm", "Image Options"},
    {107, nullptr, "chooser.htm", "Open"},
    {108, nullptr, nullptr, "Destination"},
    {129, nullptr, "creatabl.htm", "Table"},
    {146, nullptr, "link.htm", "Email Link"},
    {115, nullptr, "link.htm", "Link"},
    {113, nullptr, "inspict.htm", "Image"},
    {124, nullptr, "findrpl.htm", "Find / Replace"},
    {117, nullptr, "linkchck.htm", "Check Links"},
    {114, nullptr, "radio.htm", "Radio Button"},
    {121, nullptr, "sellist.htm", "Selection List"},
    {119, nullptr, "textfld.htm", "Text Field"},
    {105, nullptr, "imgfield.htm", "Image Field"},
    {109, AuthDlgEvent, "auth.htm", "Authentication"},
    {133, nullptr, "bodyattr.htm", "Page Attributes"},
    {131, nullptr, "hide.htm", "Display Control"},
    {111, nullptr, "form.htm", "Form"},
    {137, nullptr, "applet.htm", "Applet"},
    {136, nullptr, "refer.htm", "Image Map Save"},
    {141, nullptr, "refer.htm", "SafeSurf"},
    {142, FontPrefsDlgEvent, "prefs.htm", "Font Preferences"},
    {145, nullptr, "frames.htm", "Frame Size"},
    {144, nullptr, "frames.htm", "Frame Info"},
    {135, GeneralPrefsDlgEvent, "prefs.htm", "General Preferences"},
    {125, nullptr, "prefs.htm", "Extensions / Mime"},
    {132, nullptr, "prefs.htm", "Configure Toolbar"},
    {134, nullptr, "prefs.htm", "Network Preferences"},
    {147, nullptr, nullptr, "Bulletin"},
    {0, nullptr, nullptr, nullptr},
};

// Placement slots, chosen by the handler of the dialog or window. Slots
// whose handler this version lacks stay unbound.
constexpr int kSlots = 21;
struct SlotBinding {
  int slot;
  XvtEventHandler handler;
};
const SlotBinding kSlotHandlers[] = {
    {5, AuthDlgEvent},
};

struct Slot {
  short frameTop = -1, frameLeft = -1;  // the outer top-left corner; -1: nothing remembered
  XvtRect normal{};
};
Slot slots[kSlots];

int SlotFor(XvtEventHandler handler) {
  if (!handler) return -1;
  for (const SlotBinding& b : kSlotHandlers)
    if (b.handler == handler) return b.slot;
  return -1;
}

const DialogEntry* RowFor(long resource) {
  for (const DialogEntry* e = kTable; e->resource; ++e)
    if (e->resource == resource) return e;
  return nullptr;
}

void SayNotAvailable(const DialogEntry* row) {
  MsgErrorFormat("The %s dialog is not available in this version", row->title);
}

XvtFont dialogFont = nullptr;

}  // namespace

const DialogEntry* DialogTable() { return kTable; }

XvtEventHandler DialogHandlerFor(long resource) {
  const DialogEntry* row = RowFor(resource);
  return row ? row->handler : nullptr;
}

const char* DialogHelpPage(XvtEventHandler handler) {
  if (!handler) return nullptr;
  for (const DialogEntry* e = kTable; e->resource; ++e)
    if (e->handler == handler) return e->helpPage;
  return nullptr;
}

bool OpenModalDialog(long resource, XvtData data) {
  const DialogEntry* row = RowFor(resource);
  if (!row) {
    ReportInternalError("invalid modal dialog");
    return false;
  }
  if (!row->handler) {
    SayNotAvailable(row);
    return false;
  }
  if (DlgCreateRes(kDlgModal, resource, 0, row->handler, data) == NULL_WIN) {
    xvt_dm_post_error("Can't open dialog");
    return false;
  }
  return true;
}

void OpenModelessDialog(XvtWindow* var, long resource, XvtData data) {
  if (*var == NULL_WIN || !xvt_vobj_is_valid(*var)) {
    *var = NULL_WIN;
    const DialogEntry* row = RowFor(resource);
    if (!row) {
      ReportInternalError("invalid modeless dialog");
      return;
    }
    if (!row->handler) {
      SayNotAvailable(row);
      return;
    }
    *var = DlgCreateRes(kDlgModeless, resource, 0, row->handler, data);
  }
  if (*var != NULL_WIN) xvt_vobj_raise(*var);
  else xvt_dm_post_error("Can't open dialog");
}

XvtWindow DlgCreateRes(int mode, long resource, unsigned long eventMask, XvtEventHandler handler,
                       XvtData data) {
  XvtWinDef* defs = xvt_res_get_win_def(resource);
  if (!defs) return NULL_WIN;
  const int slot = SlotFor(handler);
  // A modeless dialog cannot take the input while a modal one holds it.
  if (mode == kDlgModeless && xvt_dlg_modal_depth() > 0) mode = kDlgModal;
  defs[0].kind = mode == kDlgModal ? WD_MODAL : WD_MODELESS;
  XvtRect& r = defs[0].rect;
  const long w = r.right - r.left, h = r.bottom - r.top;
  if (mode == kDlgModeless && resource != 107 && slot >= 0 && slots[slot].frameTop != -1) {
    // Where the user left it: the remembered frame, less the frame's title
    // bar and borders, is the client area.
    const XvtRect& n = slots[slot].normal;
    const long tw = n.right - n.left, th = n.bottom - n.top;
    r.left = n.left;
    r.top = n.top;
    r.right = static_cast<short>(n.left + (tw > 0 ? tw : w));
    r.bottom = static_cast<short>(n.top + (th > 0 ? th : h));
  } else {
    // Centred across the screen with a third of the free height above it.
    const long sw = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH);
    const long sh = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT);
    const long left = sw > w ? (sw - w) / 2 : 0;
    const long top = sh > h ? (sh - h) / 3 : 0;
    r.left = static_cast<short>(left);
    r.top = static_cast<short>(top);
    r.right = static_cast<short>(left + w);
    r.bottom = static_cast<short>(top + h);
  }
  XvtWindow made = xvt_dlg_create_def(defs, eventMask, handler, data);
  xvt_res_free_win_def(defs);
  if (made != NULL_WIN && mode == kDlgModeless) DlgSetControlFont(made);
  return made;
}

void WinRememberPlace(XvtWindow win) {
  if (win == NULL_WIN || !xvt_vobj_is_valid(win)) return;
  const int slot = SlotFor(xvt_win_get_handler(win));
  if (slot < 0) return;
  XvtPlacement p;
  if (!xvt_win_get_placement(win, &p) || p.state != XvtShowState::Normal) return;
  slots[slot].normal = p.normal;
  slots[slot].frameTop = p.normal.top;
  slots[slot].frameLeft = p.normal.left;
}

void WinDestroyKeepPlace(XvtWindow win) {
  WinRememberPlace(win);
  if (win != NULL_WIN && xvt_vobj_is_valid(win)) xvt_vobj_destroy(win);
}

void DialogPlacesForget() {
  for (Slot& s : slots) s = Slot{};
}

void DlgSetControlFont(XvtWindow dlg) {
  if (!dialogFont) {
    dialogFont = xvt_font_create();
    xvt_font_set_family(dialogFont, "arial");
    xvt_font_set_size(dialogFont, 10);
  }
  XvtWindow kids[512];
  const int n = xvt_win_get_children(dlg, kids, 512);
  for (int i = 0; i < n; ++i) xvt_ctl_set_font(kids[i], dialogFont);
}

void DlgCheckRadio(XvtWindow dlg, short id, short first, short last) {
  XvtWindow group[64];
  int n = 0;
  for (short c = first; c <= last && n < 64; ++c)
    if (XvtWindow ctl = xvt_win_get_ctl(dlg, c)) group[n++] = ctl;
  if (XvtWindow ctl = xvt_win_get_ctl(dlg, id)) xvt_ctl_check_radio_button(ctl, group, n);
}
