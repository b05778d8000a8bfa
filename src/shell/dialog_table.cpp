/*
 * Creates dialogs and windows from resource definitions and decides where they appear. The two
 * Open functions find a row of kTable by its resource number and pass its handler to DlgCreateRes;
 * WinCreateRes goes through WinCreateResNear. A place comes from a nearby window, a remembered
 * slot, the cascade or the screen's centre. WinRememberPlace fills a slot while the window still
 * exists, and the next creation with the same handler reads it. Message functions that take their
 * text from the string table, and helpers for fonts, radio buttons and the bar, complete it.
 */
#include "shell/dialog_table.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/internal_error.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_place.h"
#include "platform/toolkit/xvt_wdef.h"
#include "resources/res.h"
#include "shell/alert.h"
#include "shell/applet_dialog.h"
#include "shell/auth_dialog.h"
#include "shell/autolinks.h"
#include "shell/bulletin_dialog.h"
#include "shell/element_dialogs.h"
#include "shell/find_dialog.h"
#include "shell/font_prefs.h"
#include "shell/form_dialogs.h"
#include "shell/frame_dialogs.h"
#include "shell/general_prefs.h"
#include "shell/history_list.h"
#include "shell/hotlist.h"
#include "shell/link_check.h"
#include "shell/map_editor.h"
#include "shell/location_chooser.h"
#include "shell/location_options.h"
#include "shell/miniweb_window.h"
#include "shell/messages.h"
#include "shell/network_prefs.h"
#include "shell/page_attrs.h"
#include "shell/pagewin.h"
#include "shell/pair_prefs.h"
#include "shell/server_cmds.h"
#include "shell/source_window.h"
#include "shell/table_dialogs.h"
#include "shell/toolbar_prefs.h"

namespace {

// Rows in their fixed order. A row without a handler belongs to a part of
// the program this version lacks: opening it says so.
const DialogEntry kTable[] = {
    {116, FileFormatDlgEvent, "filefrmt.htm", "File Format"},
    {127, MiniWebSaveOptionsDlgEvent, nullptr, "MiniWeb Save Options"},
    {130, WebizeOptionsDlgEvent, "webize.htm", "Webize Options"},
    {110, SaveOptionsDlgEvent, "imprtopt.htm", "Options"},
    {151, ImageOptionsDlgEvent, "imageopt.htm", "Image Options"},
    {107, ChooserDlgEvent, "chooser.htm", "Open"},
    {108, DestinationDlgEvent, nullptr, "Destination"},
    {129, TableDlgEvent, "creatabl.htm", "Table"},
    {146, MailLinkDlgEvent, "link.htm", "Email Link"},
    {115, LinkDlgEvent, "link.htm", "Link"},
    {113, ImageDlgEvent, "inspict.htm", "Image"},
    {124, FindDlgEvent, "findrpl.htm", "Find / Replace"},
    {117, LinkCheckDlgEvent, "linkchck.htm", "Check Links"},
    {118, AutoLinksDlgEvent, "autolink.htm", "AutoLinks"},
    {114, RadioDlgEvent, "radio.htm", "Radio Button"},
    {121, SelectListDlgEvent, "sellist.htm", "Selection List"},
    {119, TextFieldDlgEvent, "textfld.htm", "Text Field"},
    {105, ImageFieldDlgEvent, "imgfield.htm", "Image Field"},
    {109, AuthDlgEvent, "auth.htm", "Authentication"},
    {133, BodyAttrDlgEvent, "bodyattr.htm", "Page Attributes"},
    {131, DisplayControlEvent, "hide.htm", "Display Control"},
    {111, FormDlgEvent, "form.htm", "Form"},
    {137, AppletDlgEvent, "applet.htm", "Applet"},
    {136, MapSaveDlgEvent, "refer.htm", "Image Map Save"},
    {141, SafeSurfDlgEvent, "refer.htm", "SafeSurf"},
    {142, FontPrefsDlgEvent, "prefs.htm", "Font Preferences"},
    {145, FrameSizeDlgEvent, "frames.htm", "Frame Size"},
    {144, FrameInfoDlgEvent, "frames.htm", "Frame Info"},
    {135, GeneralPrefsDlgEvent, "prefs.htm", "General Preferences"},
    {125, MimePrefsDlgEvent, "prefs.htm", "Extensions / Mime"},
    {132, ToolbarDlgEvent, "prefs.htm", "Configure Toolbar"},
    {134, NetworkPrefsDlgEvent, "prefs.htm", "Network Preferences"},
    {147, BulletinDlgEvent, nullptr, "Bulletin"},
    {0, nullptr, nullptr, nullptr},
};

// Placement slots, chosen by the handler of the dialog or window. Slots
// whose handler this version lacks stay unbound.
constexpr int kSlots = 21;
struct SlotBinding {
  int slot;
  XvtEventHandler handler;
};
// Each number here indexes slots and so must stay below kSlots. A handler that is not listed gets
// no remembered place.
const SlotBinding kSlotHandlers[] = {
    {0, HistoryDlgEvent}, {1, HotlistWinEvent},
    {2, SourceWinEvent},
    {5, AuthDlgEvent},
    // The form authoring windows.
    {6, FormDlgEvent}, {9, ImageFieldDlgEvent}, {10, RadioDlgEvent}, {14, TextFieldDlgEvent},
    {15, SelectListDlgEvent}, {16, SubmitDlgEvent}, {17, TextAreaWinEvent},
};

struct Slot {
  short frameTop = -1, frameLeft = -1;  // the outer top-left corner; -1: nothing remembered
  XvtRect normal{};                     // the outer rectangle as the placement call gave it
  // The frame around the client area of the window that was closed: the
  // client's offset from the outer corner and what the frame adds in size.
  short clientDx = 0, clientDy = 0, frameW = 0, frameH = 0;
};
// Filled by WinRememberPlace, read by DlgCreateRes and WinCreateResNear, and emptied by
// DialogPlacesForget.
Slot slots[kSlots];

// Counts the DlgCreateRes calls now running a modal dialog, so one opened from another makes it 2.
int modalDepth = 0;
DialogPlaceHooks placeHooks;
long screenW = -1, screenH = -1;  // read once

// A size of zero or less is not kept as an answer: the next call asks the toolkit again.
void ScreenSize(long* w, long* h) {
  if (screenW <= 0 || screenH <= 0) {
    screenW = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH);
    screenH = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT);
  }
  *w = screenW;
  *h = screenH;
}

// A hook that was never set counts as no such dialog open, here and in the two functions below.
int LocationDialogsOpen() { return placeHooks.locationDialogsOpen ? placeHooks.locationDialogsOpen() : 0; }
bool LocationModalOpen() { return placeHooks.locationModalOpen && placeHooks.locationModalOpen(); }
bool MapSaveOpen() { return placeHooks.mapSaveOpen && placeHooks.mapSaveOpen(); }

int SlotFor(XvtEventHandler handler) {
  if (!handler) return -1;
  for (const SlotBinding& b : kSlotHandlers)
    if (b.handler == handler) return b.slot;
  return -1;
}

const DialogEntry* RowFor(long resource) {
  // The row with resource 0 ends the table, so 0 cannot be used as a dialog's number.
  for (const DialogEntry* e = kTable; e->resource; ++e)
    if (e->resource == resource) return e;
  return nullptr;
}

void SayNotAvailable(const DialogEntry* row) {
  MsgErrorFormat("The %s dialog is not available in this version", row->title);
}

// Made by the first DlgSetControlFont call and shared by the dialogs after it.
XvtFont dialogFont = nullptr;

}  // namespace

const DialogEntry* DialogTable() { return kTable; }

XvtEventHandler DialogHandlerFor(long resource) {
  const DialogEntry* row = RowFor(resource);
  return row ? row->handler : nullptr;
}

const char* DialogHelpPage(XvtEventHandler handler) {
  // Without this test a null handler could match a row that has no handler and return its help
  // page.
  if (!handler) return nullptr;
  // The Network Preferences body has no row of its own.
  if (handler == NetworkPrefsDlgBody) return "prefs.htm";
  for (const DialogEntry* e = kTable; e->resource; ++e)
    if (e->handler == handler) return e->helpPage;
  return nullptr;
}

// True says that the dialog was created, not how the user answered it. An unknown number is
// reported as an internal error, while a row without a handler gives the user a message.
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

// The caller's variable stands for the single instance: a live window is raised instead of being
// made twice, and a handle that is no longer valid counts as none.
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
    XvtWindow made = DlgCreateRes(kDlgModeless, resource, 0, row->handler, data);
    // Run modal instead (another modal dialog holds the input): it has come
    // and gone, and its handler has cleared the variable already.
    if (made != NULL_WIN && !xvt_vobj_is_valid(made)) return;
    *var = made;
  }
  if (*var != NULL_WIN) xvt_vobj_raise(*var);
  else xvt_dm_post_error("Can't open dialog");
}

int DialogModalDepth() { return modalDepth; }

// Asks the toolkit for its depth, because modalDepth counts only the dialogs made through
// DlgCreateRes.
bool DialogModelessRunsModal() { return LocationModalOpen() || MapSaveOpen() || xvt_dlg_modal_depth() > 0; }

void DialogSetPlaceHooks(const DialogPlaceHooks& hooks) { placeHooks = hooks; }

// The mode is settled before the place: a modeless dialog that has to run modal is centred and
// does not use its remembered place. The definition belongs to this function until it is freed
// after the creation.
XvtWindow DlgCreateRes(int mode, long resource, unsigned long eventMask, XvtEventHandler handler,
                       XvtData data) {
  XvtWinDef* defs = xvt_res_get_win_def(resource);
  if (!defs) return NULL_WIN;
  const int slot = SlotFor(handler);
  // A modeless dialog cannot take the input while a modal one holds it: a
  // modal location dialog, the image-map save dialog, or any other.
  if (mode == kDlgModeless && DialogModelessRunsModal()) mode = kDlgModal;
  defs[0].kind = mode == kDlgModal ? WD_MODAL : WD_MODELESS;
  // A reference into the definition, so the placement below changes what the creation call reads.
  XvtRect& r = defs[0].rect;
  const long w = r.right - r.left, h = r.bottom - r.top;
  // Resource 107 is kept out, so that its stacking further down starts from the centred place.
  if (mode == kDlgModeless && resource != 107 && slot >= 0 && slots[slot].frameTop != -1) {
    // Where the user left it: the remembered outer rectangle less the
    // frame is the client area, so the frame comes back to the same place.
    const Slot& s = slots[slot];
    const XvtRect& n = s.normal;
    // A remembered outer width of 408 with a frame of 8 gives a client width of 400. If nothing is
    // left after the subtraction, the size in the resource is used.
    const long cw = n.right - n.left - s.frameW, ch = n.bottom - n.top - s.frameH;
    r.left = static_cast<short>(n.left + s.clientDx);
    r.top = static_cast<short>(n.top + s.clientDy);
    r.right = static_cast<short>(r.left + (cw > 0 ? cw : w));
    r.bottom = static_cast<short>(r.top + (ch > 0 ? ch : h));
  } else {
    // Centred across the screen with a third of the free height above it.
    long sw = 0, sh = 0;
    ScreenSize(&sw, &sh);
    // On a screen of 1024 by 768, a dialog of 400 by 300 gets left (1024 - 400) / 2 = 312 and top
    // (768 - 300) / 3 = 156. One larger than the screen starts at 0.
    const long left = sw > w ? (sw - w) / 2 : 0;
    const long top = sh > h ? (sh - h) / 3 : 0;
    r.left = static_cast<short>(left);
    r.top = static_cast<short>(top);
    r.right = static_cast<short>(left + w);
    r.bottom = static_cast<short>(top + h);
  }
  // A window that still held the pointer would keep the mouse from the new dialog.
  xvt_win_release_pointer();
  // Stacked Open choosers step down, so that each shows its title.
  if (resource == 107) {
    const int open = LocationDialogsOpen();
    if (open > 0) {
      // The count is taken before this one exists: with two open, the third stands 60 lower. Both
      // edges move, so the height stays.
      r.top = static_cast<short>(r.top + 30 * open);
      r.bottom = static_cast<short>(r.bottom + 30 * open);
    }
  }
  // The count surrounds the creation because a modal dialog runs inside that call, and code called
  // from it can then see the depth.
  if (mode == kDlgModal) ++modalDepth;
  XvtWindow made = xvt_dlg_create_def(defs, eventMask, handler, data);
  if (mode == kDlgModal) --modalDepth;
  xvt_res_free_win_def(defs);
  // A modal dialog is already gone here, so only a modeless one still has controls to change.
  if (made != NULL_WIN && mode == kDlgModeless) DlgSetControlFont(made);
  return made;
}

// Tries the right side of the window, then the left, then below or above it. The dialog is
// modeless whatever else is open, and no remembered slot is used.
XvtWindow DlgCreateBeside(XvtWindow win, long resource, unsigned long eventMask, XvtEventHandler handler,
                          XvtData data) {
  XvtWinDef* defs = xvt_res_get_win_def(resource);
  if (!defs) return NULL_WIN;
  defs[0].kind = WD_MODELESS;
  XvtRect& r = defs[0].rect;
  const int w = r.right - r.left, h = r.bottom - r.top;
  // Everything in screen coordinates: the window, and the main window's
  // client area the dialog must stay in.
  XvtRect area{};
  XvtWindow task = xvt_app_get_task_win();
  xvt_vobj_get_client_rect(task, &area);
  // A point holds v before h, so the pairs read top, left and bottom, right.
  XvtPoint ac[2] = {{area.top, area.left}, {area.bottom, area.right}};
  xvt_vobj_translate_points(task, xvt_app_get_screen_win(), ac, 2);
  XvtRect wr{};
  xvt_vobj_get_client_rect(win, &wr);
  XvtPoint wc[2] = {{wr.top, wr.left}, {wr.bottom, wr.right}};
  xvt_vobj_translate_points(win, xvt_app_get_screen_win(), wc, 2);
  const int aL = ac[0].h, aT = ac[0].v, aR = ac[1].h, aB = ac[1].v;
  const int wL = wc[0].h, wT = wc[0].v, wR = wc[1].h, wB = wc[1].v;
  int x, y;
  // For a window from 100 to 500 and a dialog 200 wide, the right side needs 500 + 200 + 5 = 705
  // inside the area. If the area runs from 0 to 700 that fails, and so does the left at 100 - 200
  // - 5 = -105, so x becomes the window's middle, 300.
  if (wR + w + 5 <= aR) {
    x = wR;
    y = wT;
  } else if (wL - w - 5 >= aL) {
    x = wL - w - 5;
    y = wT;
  } else {
    x = (wL + wR) / 2;
    y = wB + 25 + h <= aB ? wB + 25 : wT - 25 - h;
  }
  // Applies to all the places above: at the side the dialog starts 25 under the window's top,
  // below it the gap becomes 50, and above it the dialog ends at the window's top edge.
  y += 25;
  // The lower limit is applied last, so a dialog too large for the area keeps its left and top
  // edges inside and runs over at the right and bottom.
  x = std::max(aL + 4, std::min(x, aR - 4 - w));
  y = std::max(aT + 4, std::min(y, aB - 4 - h));
  r = XvtRect{static_cast<short>(y), static_cast<short>(x), static_cast<short>(y + h), static_cast<short>(x + w)};
  xvt_win_release_pointer();
  XvtWindow made = xvt_dlg_create_def(defs, eventMask, handler, data);
  xvt_res_free_win_def(defs);
  if (made != NULL_WIN) DlgSetControlFont(made);
  return made;
}

namespace {

// The string-table entry as a format, cut to 200 characters.
std::string FormatRes(long id, va_list args) {
  char fmt[201] = {};
  // A missing entry gives an empty text, and the callers still show their box with it.
  if (!xvt_res_get_str(id, fmt, sizeof fmt)) return {};
  char out[1024];
  // The format is known only at run time, so the compiler cannot check it: the arguments must
  // match the conversions in the string table. The result is cut to 1023 characters.
  std::vsnprintf(out, sizeof out, fmt, args);
  return out;
}

}  // namespace

void NoteMsgRes(long id, ...) {
  va_list ap;
  va_start(ap, id);
  const std::string text = FormatRes(id, ap);
  va_end(ap);
  xvt_win_release_pointer();
  // The finished text is passed as an argument of %s, so a percent sign in it is not read as a
  // conversion a second time.
  MessageBoxHidingProgress([&] { xvt_dm_post_note("%s", text.c_str()); });
}

void ErrorMsgRes(long id, ...) {
  va_list ap;
  va_start(ap, id);
  const std::string text = FormatRes(id, ap);
  va_end(ap);
  xvt_win_release_pointer();
  MessageBoxHidingProgress([&] { xvt_dm_post_error("%s", text.c_str()); });
}

void WarningMsgRes(long id, ...) {
  va_list ap;
  va_start(ap, id);
  const std::string text = FormatRes(id, ap);
  va_end(ap);
  xvt_win_release_pointer();
  MessageBoxHidingProgress([&] { xvt_dm_post_warning("%s", text.c_str()); });
}

namespace {

XvtPoint cascade{0, 0};  // v, h of the next cascaded frame

long TitleHeight() { return xvt_vobj_get_attr(NULL_WIN, ATTR_TITLE_HEIGHT); }
long BorderWidth() { return xvt_vobj_get_attr(NULL_WIN, ATTR_FRAME_WIDTH); }
// The 24 keeps the step above zero when the toolkit reports no title height; otherwise the windows
// would cover each other.
long CascadeStep() {
  const long t = TitleHeight();
  return t > 0 ? t : 24;
}

}  // namespace

// Closing the last page window starts the cascade over at the corner. Reading the point does not
// move it on; WinCascade does that.
XvtPoint WinCascadePoint() {
  if (PageWindows().empty()) cascade = XvtPoint{0, 0};
  return cascade;
}

// Pulls a window just made at the cascade point back into the area, then moves the point on for
// the next. It needs the outer rectangle, so the window must exist already. A window that is not
// in its normal state changes neither its place nor the point.
void WinCascade(XvtWindow win) {
  XvtPlacement p;
  if (!xvt_win_get_placement(win, &p) || p.state != XvtShowState::Normal) return;
  XvtRect area{};
  xvtk_child_area_get_rect(&area);
  const int areaW = area.right - area.left, areaH = area.bottom - area.top;
  const int step = static_cast<int>(CascadeStep()), title = static_cast<int>(TitleHeight()),
            border = static_cast<int>(BorderWidth());
  XvtRect n = p.normal;
  const int w = n.right - n.left, h = n.bottom - n.top;
  int nextH = cascade.h + step, nextV = cascade.v + step;
  // In an area 1000 wide with a step of 24, a window 700 wide at 312 would end at 1012. It goes to
  // 0 instead, and the next one starts at 24.
  if (n.right > areaW) {
    n.left = 0;
    n.right = static_cast<short>(w);
    nextH = step;
  }
  if (n.bottom > areaH) {
    n.top = 0;
    n.bottom = static_cast<short>(h);
    nextV = step;
  }
  // Only a window already moved to 0 can still run over here, so this trims its size.
  n.right = static_cast<short>(std::min<int>(n.right, areaW));
  n.bottom = static_cast<short>(std::min<int>(n.bottom, areaH));
  if (n.top != p.normal.top || n.left != p.normal.left || n.bottom != p.normal.bottom || n.right != p.normal.right) {
    p.normal = n;
    xvt_win_set_placement(win, &p);
  }
  // The two directions restart separately: a window that reaches the bottom returns to the top
  // while the cascade goes on to the right.
  cascade.h = static_cast<short>(std::max(nextH, border));
  cascade.v = static_cast<short>(nextV < title ? title + border : nextV);
}

XvtWindow WinCreateRes(long resource, XvtWindow parent, unsigned long eventMask, XvtEventHandler handler,
                       XvtData data) {
  return WinCreateResNear(resource, NULL_WIN, parent, eventMask, handler, data);
}

// Takes the place near a given window first, then a remembered slot, then the cascade. The
// rectangle handed to the toolkit is the client area, which is why title and border are added to
// outer positions.
XvtWindow WinCreateResNear(long resource, XvtWindow near, XvtWindow parent, unsigned long eventMask,
                           XvtEventHandler handler, XvtData data, const WinCreateExtra* extra) {
  (void)eventMask;  // every event goes to the handler on this platform
  XvtWinDef* defs = xvt_res_get_win_def(resource);
  if (!defs) return NULL_WIN;
  XvtRect& r = defs[0].rect;
  long w = r.right - r.left, h = r.bottom - r.top;
  // Zero or less leaves the resource's size. A remembered slot, when used below, replaces both
  // values again.
  if (extra && extra->width > 0) w = extra->width;
  if (extra && extra->height > 0) h = extra->height;
  if (extra && extra->title) defs[0].text = extra->title;
  const long title = TitleHeight(), border = BorderWidth();
  const int slot = SlotFor(handler);
  bool cascaded = false;
  long top = 0, left = 0;
  if (near != NULL_WIN && xvt_vobj_is_valid(near)) {
    // In the reference window's place, a title bar lower.
    XvtPlacement np;
    XvtRect o{};
    if (xvt_win_get_placement(near, &np)) o = np.normal;
    else xvt_vobj_get_outer_rect(near, &o);
    // With a title height of 20 and the other window's top at 40, the client starts at 80: one
    // title for the step down and one for the new window's own bar. A window far above the area
    // counts as 0, which gives 20.
    top = std::max<long>(0, o.top + title) + title;
    left = o.left + border;
  } else if (slot >= 0 && slots[slot].frameTop != -1) {
    const Slot& sl = slots[slot];
    // Never less than a title height, so that the title bar does not slip above the area.
    top = std::max<long>(sl.normal.top + sl.clientDy, title);
    left = sl.normal.left + sl.clientDx;
    const long cw = sl.normal.right - sl.normal.left - sl.frameW, ch = sl.normal.bottom - sl.normal.top - sl.frameH;
    if (cw > 0) w = cw;
    if (ch > 0) h = ch;
  } else {
    const XvtPoint at = WinCascadePoint();
    top = at.v + title;
    left = at.h + border;
    cascaded = true;
  }
  r = XvtRect{static_cast<short>(top), static_cast<short>(left), static_cast<short>(top + h),
              static_cast<short>(left + w)};
  // Keeps what the resource asked for, because the window is made invisible in every case. It can
  // then be given its maximised state before it is first seen.
  const bool visible = !(defs[0].flags & WSF_INVISIBLE);
  const unsigned long flags = (extra ? extra->flags : 0) | WSF_INVISIBLE;
  // A maximised window takes no step in the cascade, so the next one gets the point it left
  // unused.
  if (flags & WSF_MAXIMIZED) cascaded = false;
  XvtWindow win = xvt_win_create_def(defs, parent, flags, handler, data);
  xvt_res_free_win_def(defs);
  if (win == NULL_WIN) {
    xvt_dm_post_error("Can't open window");
    return NULL_WIN;
  }
  if (visible) {
    XvtPlacement p;
    if ((flags & WSF_MAXIMIZED) && xvt_win_get_placement(win, &p)) {
      // Shown maximised, its normal place kept for when it is restored.
      p.state = XvtShowState::Maximized;
      xvt_win_set_placement(win, &p);
    } else {
      xvt_vobj_set_visible(win, true);
    }
  }
  // Placed once the toolkit has its frame.
  if (cascaded) WinCascade(win);
  xvt_vobj_raise(win);
  return win;
}

XvtWindow PaletteWinCreate(XvtWindow win, long resource, XvtWindow parent, unsigned long eventMask,
                           XvtEventHandler handler, XvtData data) {
  (void)eventMask;
  XvtWinDef* defs = xvt_res_get_win_def(resource);
  if (!defs) return NULL_WIN;
  // This fixed size replaces the one in the resource.
  constexpr int kW = 152, kH = 76;
  // That is 50 below the client's top and 79 to the left of its edge, in the window's own
  // coordinates until the next line turns them into the parent's.
  XvtPoint at{50, -79};
  xvt_vobj_translate_points(win, parent, &at, 1);
  XvtRect wr{};
  xvt_vobj_get_client_rect(win, &wr);
  // With the page's edge at 50 in the parent, h is -29, which is accepted and moved to 0 below.
  // With the edge at 30 it is -49, and the right side is tried.
  if (at.h < -37) {
    // No room on the left: at the page window's right edge, where the
    // screen has room for it.
    XvtPoint right{50, wr.right};
    xvt_vobj_translate_points(win, parent, &right, 1);
    XvtPoint screen = right;
    xvt_vobj_translate_points(parent, xvt_app_get_screen_win(), &screen, 1);
    // Only 79 of the palette's 152 have to fit on the screen. If they do not, the left place stays
    // and is moved to 0.
    if (screen.h + 79 <= xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH)) at = right;
  }
  at.h = std::max<short>(at.h, 0);
  at.v = std::max<short>(at.v, 0);
  defs[0].rect = XvtRect{at.v, at.h, static_cast<short>(at.v + kH), static_cast<short>(at.h + kW)};
  XvtWindow made = xvt_win_create_def(defs, parent, 0, handler, data);
  xvt_res_free_win_def(defs);
  if (made == NULL_WIN) xvt_dm_post_error("Can't open window");
  return made;
}

// Must run before the window is destroyed, since the handler, the placement and the client area
// are read from it. A window that is maximised or minimised leaves the slot's earlier contents as
// they were.
void WinRememberPlace(XvtWindow win) {
  if (win == NULL_WIN || !xvt_vobj_is_valid(win)) return;
  const int slot = SlotFor(xvt_win_get_handler(win));
  if (slot < 0) return;
  XvtPlacement p;
  if (!xvt_win_get_placement(win, &p) || p.state != XvtShowState::Normal) return;
  Slot& s = slots[slot];
  s.normal = p.normal;
  // A value other than -1 is what marks the slot as filled for the creation functions.
  s.frameTop = p.normal.top;
  s.frameLeft = p.normal.left;
  // The frame as this window has it: where its client area starts inside
  // the outer rectangle, and how much the frame adds.
  XvtRect client{};
  xvt_vobj_get_client_rect(win, &client);
  // The client's corner in the parent's coordinates less the outer corner is the frame's offset:
  // 104, 123 against 100, 100 gives 4 and 23.
  XvtPoint origin{0, 0};
  xvt_vobj_translate_points(win, xvt_vobj_get_parent(win), &origin, 1);
  s.clientDx = static_cast<short>(origin.h - p.normal.left);
  s.clientDy = static_cast<short>(origin.v - p.normal.top);
  s.frameW = static_cast<short>((p.normal.right - p.normal.left) - (client.right - client.left));
  s.frameH = static_cast<short>((p.normal.bottom - p.normal.top) - (client.bottom - client.top));
}

void WinDestroyKeepPlace(XvtWindow win) {
  // The order matters, because after the destruction no place could be read.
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
  // At most 512 children are asked for, which is the size of the array.
  const int n = xvt_win_get_children(dlg, kids, 512);
  for (int i = 0; i < n; ++i) xvt_ctl_set_font(kids[i], dialogFont);
}

void DlgCheckRadio(XvtWindow dlg, short id, short first, short last) {
  XvtWindow group[64];
  int n = 0;
  // Numbers in the range without a control are skipped, and the group stops at 64 buttons. If the
  // button to check does not exist, the group stays as it is.
  for (short c = first; c <= last && n < 64; ++c)
    if (XvtWindow ctl = xvt_win_get_ctl(dlg, c)) group[n++] = ctl;
  if (XvtWindow ctl = xvt_win_get_ctl(dlg, id)) xvt_ctl_check_radio_button(ctl, group, n);
}

void ViewOwnSelectionInBar(View* view) {
  PageWindow* pw = PageWindowOfView(view);
  if (!pw || !xvt_vobj_is_valid(pw->bar)) return;
  // An empty range at 0 takes the marking off both bar fields, so that none there competes with
  // the selection in the page.
  for (short id : {kBarLocationList, kBarTitleField})
    if (XvtWindow field = xvt_win_get_ctl(pw->bar, id)) xvt_ctl_set_text_sel(field, 0, 0);
}
