#include "shell/pagewin.h"
#include "shell/source_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/encoding.h"
#include "base/mem.h"
#include "base/url.h"
#include "crud/queries.h"
#include "crud/request.h"
#include "crud/store.h"
#include "crud/task.h"
#include "document/page.h"
#include "forms/forms.h"
#include "view/inline_object.h"
#include "images/view_hooks.h"
#include "view/embed.h"
#include "document/urls.h"
#include "document/undo.h"
#include "frames/frames.h"
#include "miniweb/page_parts.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dm_choose.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_menu.h"
#include "platform/toolkit/xvt_wdef.h"
#include "platform/toolkit/xvt_win.h"
#include "resources/res.h"
#include "shell/alert.h"
#include "shell/busy.h"
#include "shell/location_chooser.h"
#include "shell/miniweb_cmds.h"
#include "shell/miniweb_window.h"
#include "shell/dialog_table.h"
#include "shell/cmdline.h"
#include "shell/dispatch.h"
#include "shell/dock.h"
#include "shell/edit_permission.h"
#include "shell/element_dialogs.h"
#include "shell/page_attrs.h"
#include "shell/focus.h"
#include "shell/form_dialogs.h"
#include "shell/frame_dialogs.h"
#include "shell/find_dialog.h"
#include "shell/autolinks.h"
#include "shell/link_check.h"
#include "shell/spell_dialog.h"
#include "shell/frame_windows.h"
#include "shell/menu_state.h"
#include "shell/messages.h"
#include "shell/pane.h"
#include "shell/glyph_bar.h"
#include "shell/prefs.h"
#include "shell/refresh.h"
#include "shell/quit.h"
#include "shell/splash.h"
#include "shell/state_icon.h"
#include "shell/state_drag.h"
#include "shell/task_window.h"
#include "shell/toolbar.h"
#include "transfer/fetch.h"
#include "transfer/probes.h"
#include "view/caret.h"
#include "view/draw.h"
#include "view/history.h"
#include "view/image_renames.h"
#include "view/layout.h"
#include "view/scroll.h"
#include "view/top_state.h"
#include "view/view.h"

namespace {

std::vector<PageWindow*> registry;
PageWindow* current = nullptr;
constexpr XvtColor kBarGrey = 0xCCCCCC;
constexpr XvtColor kEtchDark = 0x666666;
constexpr XvtColor kWhite = 0xFFFFFF;
// A bar field without the focus sits grey in the grey bar; the field that
// takes the keys turns white, so the user sees where typing goes.
constexpr XvtColor kFieldGrey = 0xC0C0C0;
constexpr XvtColor kFieldInk = 0x000000;
// New windows step down and right from the last one.
constexpr long kPageWindowResource = 101;

int BarRowHeight() {
  static int row = 0;
  if (!row) row = std::max<int>(static_cast<int>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_HEIGHT)), 24) + 4;
  return row;
}

int BarHeight() { return kBarToolRow + 2 * BarRowHeight(); }

int ScrollBarWidth() {
  static int w = 0;
  if (!w) w = std::max<int>(static_cast<int>(xvt_vobj_get_attr(NULL_WIN, ATTR_SBAR_WIDTH)), 1);
  return w;
}

// The label column of the bar: the wider label plus 40.
int LabelColumn(XvtWindow bar) {
  const int a = xvt_dwin_get_text_width(bar, "Location:", -1);
  const int b = xvt_dwin_get_text_width(bar, "Title:", -1);
  return std::max(a, b) + 40;
}

void Unregister(PageWindow* pw) {
  registry.erase(std::remove(registry.begin(), registry.end(), pw), registry.end());
  if (current == pw) current = registry.empty() ? nullptr : registry.back();
}

// ---- Status line

void StatusLineDrawFrom(PageWindow* pw, size_t from, const char* text) {
  XvtWindow w = pw->status;
  XvtRect r{};
  xvt_vobj_get_client_rect(w, &r);
  int leading = 0, ascent = 0, descent = 0;
  xvt_dwin_get_font_metrics(w, &leading, &ascent, &descent);
  const int x = 9 + (from ? xvt_dwin_get_text_width(w, text, static_cast<int>(from)) : 0);
  XvtRect clip{static_cast<short>(3), static_cast<short>(x), static_cast<short>(r.bottom - 3),
               static_cast<short>(r.right - 4)};
  if (clip.right <= clip.left) return;
  xvt_dwin_set_clip(w, &clip);
  XvtCBrush brush;
  brush.color = kBarGrey;
  brush.pattern = XVT_PAT_SOLID;
  XvtCPen pen;
  pen.pattern = XVT_PAT_HOLLOW;
  xvt_dwin_set_cbrush(w, &brush);
  xvt_dwin_set_cpen(w, &pen);
  xvt_dwin_draw_rect(w, &clip);
  const int base = (kStatusLineHeight + ascent - descent) / 2;
  xvt_dwin_set_fore_color(w, 0x000000);
  xvt_dwin_set_back_color(w, kBarGrey);
  const int len = static_cast<int>(std::strlen(text)) - static_cast<int>(from);
  if (len > 0) {
    xvt_dwin_draw_text(w, x, base, text + from, len);
    ++pw->statusDraws;
  }
  xvt_dwin_set_clip(w, nullptr);
}

void StatusLineDrawFrame(XvtWindow w) {
  XvtRect r{};
  xvt_vobj_get_client_rect(w, &r);
  xvt_dwin_clear(w, kBarGrey);
  XvtCPen pen;
  pen.width = 1;
  pen.pattern = XVT_PAT_SOLID;
  pen.color = kWhite;
  xvt_dwin_set_cpen(w, &pen);
  xvt_dwin_draw_set_pos(w, XvtPoint{0, 0});
  xvt_dwin_draw_line(w, XvtPoint{0, r.right});
  xvt_dwin_draw_set_pos(w, XvtPoint{static_cast<short>(r.bottom - 2), 4});
  xvt_dwin_draw_line(w, XvtPoint{static_cast<short>(r.bottom - 2), static_cast<short>(r.right - 4)});
  xvt_dwin_draw_line(w, XvtPoint{2, static_cast<short>(r.right - 4)});
  pen.color = kEtchDark;
  xvt_dwin_set_cpen(w, &pen);
  xvt_dwin_draw_line(w, XvtPoint{2, 4});
  xvt_dwin_draw_line(w, XvtPoint{static_cast<short>(r.bottom - 2), 4});
}

long StatusLineEvent(XvtWindow win, XvtEvent* ev) {
  auto* pw = PointerOf<PageWindow>(xvt_vobj_get_data(win));
  if (!pw) return 0;
  switch (ev->type) {
    case E_SIZE:
    case E_UPDATE:
      StatusLineDrawFrame(win);
      StatusLineDrawFrom(pw, 0, pw->statusText);
      break;
    default:
      break;
  }
  return 0;
}

// ---- Bar

void BarLayout(PageWindow* pw) {
  XvtWindow bar = pw->bar;
  XvtRect r{};
  xvt_vobj_get_client_rect(bar, &r);
  const int row = BarRowHeight();
  const int col = LabelColumn(bar);
  const int ctl = static_cast<int>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_HEIGHT));
  const int right = std::max<int>(r.right - 5, col + 104);
  const int locRight = std::max<int>(r.right - 5 - pw->animSlot, col + 104);
  if (XvtWindow loc = xvt_win_get_ctl(bar, kBarLocationList)) {
    const int top = kBarToolRow + (row - ctl) / 2;
    // The toolkit's drop-down list opens by itself: the control is one line high.
    XvtRect lr{static_cast<short>(top), static_cast<short>(col), static_cast<short>(top + ctl),
               static_cast<short>(locRight)};
    xvt_vobj_move(loc, &lr);
  }
  if (XvtWindow title = xvt_win_get_ctl(bar, kBarTitleField)) {
    const int top = kBarToolRow + row + (row - ctl) / 2;
    XvtRect tr{static_cast<short>(top), static_cast<short>(col), static_cast<short>(top + ctl),
               static_cast<short>(right)};
    xvt_vobj_move(title, &tr);
  }
  xvt_dwin_invalidate_rect(bar, nullptr);
}

void BarDrawEtchedLine(XvtWindow w, int y, int right) {
  XvtCPen pen;
  pen.width = 1;
  pen.pattern = XVT_PAT_SOLID;
  pen.color = kEtchDark;
  xvt_dwin_set_cpen(w, &pen);
  xvt_dwin_draw_set_pos(w, XvtPoint{static_cast<short>(y - 1), 0});
  xvt_dwin_draw_line(w, XvtPoint{static_cast<short>(y - 1), static_cast<short>(right)});
  pen.color = kWhite;
  xvt_dwin_set_cpen(w, &pen);
  xvt_dwin_draw_set_pos(w, XvtPoint{static_cast<short>(y), 0});
  xvt_dwin_draw_line(w, XvtPoint{static_cast<short>(y), static_cast<short>(right)});
}

void BarDraw(PageWindow* pw, XvtWindow bar) {
  XvtRect r{};
  xvt_vobj_get_client_rect(bar, &r);
  xvt_dwin_clear(bar, kBarGrey);
  const int row = BarRowHeight();
  const int col = LabelColumn(bar);
  int leading = 0, ascent = 0, descent = 0;
  xvt_dwin_get_font_metrics(bar, &leading, &ascent, &descent);
  const int adjust = xvt_vobj_get_attr(NULL_WIN, ATTR_LINE_HEIGHT) == 23 ? -2 : -1;
  const int base = 24 + row - (row - ascent - descent) / 2 + adjust;
  xvt_dwin_set_fore_color(bar, 0x000000);
  xvt_dwin_set_back_color(bar, kBarGrey);
  for (int i = 0; i < 2; ++i) {
    const char* label = i == 0 ? "Location:" : "Title:";
    const int w = xvt_dwin_get_text_width(bar, label, -1);
    xvt_dwin_draw_text(bar, col - 8 - w, base + i * row, label, -1);
  }
  BarDrawEtchedLine(bar, 1, r.right);
  BarDrawEtchedLine(bar, kBarToolRow + row, pw->animSlot ? r.right - pw->animSlot + 4 : r.right);
  BarDrawEtchedLine(bar, kBarToolRow + 2 * row - 1, r.right);
  if (pw->view) ViewDrawStateIcon(pw->view);
  BusyAnimDraw(pw, false);
}

std::string HistoryLine(const View* v);
void CtlQuietTitle(PageWindow* pw, XvtWindow ctl, const char* text);
void BarFieldSetColors(XvtWindow ctl, bool focused);

std::string TitleFieldText(PageWindow* pw) {
  char text[400] = {};
  if (XvtWindow title = xvt_win_get_ctl(pw->bar, kBarTitleField)) xvt_vobj_get_title(title, text, sizeof text);
  return text;
}

// A change typed in the Title field: the page shows as changed until the
// title is committed (or the field is set back).
void BarTitleCheck(PageWindow* pw) {
  DocInfo* doc = pw->view ? pw->view->doc : nullptr;
  if (!doc) return;
  const std::string typed = TitleFieldText(pw);
  if (typed != (doc->title ? doc->title : "")) PageSetPendingModified(doc, true);
}

// The location list's text changed: a chosen history line shows its view.
void BarLocationEntered(PageWindow* pw) {
  XvtWindow loc = xvt_win_get_ctl(pw->bar, kBarLocationList);
  char text[512] = {};
  xvt_vobj_get_title(loc, text, sizeof text);
  // A typed location holds no blank; Enter opens it.
  if (!std::strchr(text, ' ') || !pw->view) return;
  View* front = pw->view;
  while (front->forward) front = front->forward;
  int n = 0;
  View* match = nullptr;
  for (View* v = front; v && n < 100 && !match; v = v->back, ++n) {
    std::string line = HistoryLine(v);
    line.append(static_cast<size_t>(n), ' ');
    if (line == text) match = v;
  }
  if (!match) return;
  if (match == pw->view) {
    std::string bare = text;
    size_t cut = bare.find(" (");
    if (cut == std::string::npos) cut = bare.find(' ');
    bare.resize(cut);
    CtlQuietTitle(pw, loc, bare.c_str());
    return;
  }
  ViewReplace(match, pw->view);
}

long BarWinEvent(XvtWindow win, XvtEvent* ev) {
  auto* pw = PointerOf<PageWindow>(xvt_vobj_get_data(win));
  if (!pw) return 0;
  switch (ev->type) {
    case E_SIZE: BarLayout(pw); break;
    case E_UPDATE: BarDraw(pw, win); break;
    case E_CHAR: PageWinEvent(pw->win, ev); break;
    case E_MOUSE_DOWN:
      PageWinMakeCurrent(pw);
      PageWinStateIconDown(pw, ev);
      break;
    case E_MOUSE_MOVE: PageWinStateIconMove(pw, ev); break;
    case E_MOUSE_UP: PageWinMouseUp(pw, ev); break;
    case E_MOUSE_DBL:
      PageWinMakeCurrent(pw);
      PageWinDoubleClick(pw, ev);
      break;
    case E_CONTROL:
      if (ev->v.ctl.ci.focus_change) {
        if (ev->v.ctl.id == kBarTitleField || ev->v.ctl.id == kBarLocationList)
          BarFieldSetColors(ev->v.ctl.ci.win, ev->v.ctl.ci.active);
        if (ev->v.ctl.ci.active) {
          WinGotFocus(pw);
        } else if (ev->v.ctl.id == kBarTitleField && pw->view) {
          // Leaving the Title field commits what was typed there.
          ViewCommitTitle(pw->view);
        }
        break;
      }
      if (ev->v.ctl.id == kBarLocationList && !pw->filling) BarLocationEntered(pw);
      if (ev->v.ctl.id == kBarTitleField && !pw->filling) BarTitleCheck(pw);
      break;
    default: break;
  }
  return 0;
}

void BarFieldSetColors(XvtWindow ctl, bool focused) {
  if (ctl) xvt_ctl_set_colors(ctl, kFieldInk, focused ? kWhite : kFieldGrey);
}

// Sets a field's text without taking the change as the user's.
void CtlQuietTitle(PageWindow* pw, XvtWindow ctl, const char* text) {
  pw->filling = true;
  xvt_vobj_set_title(ctl, text);
  pw->filling = false;
}

// "%.125s (%.80s)" with the title, or the URL alone when long.
std::string HistoryLine(const View* v) {
  const DocInfo* d = v->doc;
  const char* url = d && d->url ? url_unescape(d->url) : "";
  std::string u = url ? url : "";
  char buf[300];
  if (u.size() < 126) {
    std::snprintf(buf, sizeof buf, "%.125s (%.80s)", u.c_str(), d && d->title ? d->title : "");
  } else {
    std::snprintf(buf, sizeof buf, "%.205s ", u.c_str());
  }
  return buf;
}

void ViewFillHistoryList(PageWindow* pw) {
  XvtWindow loc = xvt_win_get_ctl(pw->bar, kBarLocationList);
  if (!loc || !pw->view) return;
  pw->filling = true;
  xvt_list_clear(loc);
  View* front = pw->view;
  while (front->forward) front = front->forward;
  int n = 0;
  for (View* v = front; v && n < 100; v = v->back, ++n) {
    std::string line = HistoryLine(v);
    line.append(static_cast<size_t>(n), ' ');
    xvt_list_add(loc, -1, line.c_str());
  }
  const char* url = pw->view->doc && pw->view->doc->url ? url_unescape(pw->view->doc->url) : "";
  xvt_vobj_set_title(loc, url ? url : "");
  pw->filling = false;
}

void ViewUpdateHistoryItems(PageWindow* pw) {
  // In a frameset the active frame's history counts first.
  View* back = FramesHistoryFrom(pw, false);
  View* forward = FramesHistoryFrom(pw, true);
  xvt_menu_set_item_enabled(pw->win, kCmdBackward, back && back->back);
  xvt_menu_set_item_enabled(pw->win, kCmdForward, forward && forward->forward);
  ToolbarSync(pw);
}

void SetWindowTitle(PageWindow* pw) {
  const DocInfo* d = pw->view ? pw->view->doc : nullptr;
  const char* t = d && d->title && *d->title ? d->title : d && d->url ? url_unescape(d->url) : "Untitled";
  xvt_vobj_set_title(pw->win, t ? t : "");
  if (XvtWindow title = xvt_win_get_ctl(pw->bar, kBarTitleField)) xvt_vobj_set_title(title, d && d->title ? d->title : "");
}

void PageWinSize(PageWindow* pw) {
  XvtRect r{};
  xvt_vobj_get_client_rect(pw->win, &r);
  if (r.right < 250 || r.bottom < 150) {
    XvtRect o{};
    xvt_vobj_get_outer_rect(pw->win, &o);
    XvtRect grown = r;
    grown.right = std::max<short>(r.right, 250);
    grown.bottom = std::max<short>(r.bottom, 150);
    // Client rectangles move windows: keep the present place.
    XvtPoint at{0, 0};
    xvt_vobj_translate_points(pw->win, xvt_vobj_get_parent(pw->win), &at, 1);
    XvtRect moved{at.v, at.h, static_cast<short>(at.v + grown.bottom), static_cast<short>(at.h + grown.right)};
    xvt_vobj_move(pw->win, &moved);
    return;
  }
  const int barH = BarHeight();
  const int sb = ScrollBarWidth();
  XvtRect br{0, 0, static_cast<short>(barH), r.right};
  if (pw->bar) xvt_vobj_move(pw->bar, &br);
  XvtRect sr{static_cast<short>(r.bottom - kStatusLineHeight), 0, r.bottom, r.right};
  if (pw->status) xvt_vobj_move(pw->status, &sr);
  // The pane's bars lie outside its client area, while it shows them.
  const int sbH = pw->pane && !xvtk_sbar_is_shown(pw->pane, HSCROLL) ? 0 : sb;
  const int sbV = pw->pane && !xvtk_sbar_is_shown(pw->pane, VSCROLL) ? 0 : sb;
  XvtRect pr{static_cast<short>(barH), 0, static_cast<short>(std::max(barH + 1, r.bottom - kStatusLineHeight - sbH)),
             static_cast<short>(std::max(1, r.right - sbV))};
  if (pw->pane) xvt_vobj_move(pw->pane, &pr);
}

void RecentMenuFill(XvtWindow win) {
  static const char kLabels[] = "123456789ABC";
  const auto& recent = PrefsGet().recent;
  const bool task = win == xvt_app_get_task_win();
  for (int i = 0; i < kRecentMax; ++i) {
    const long tag = task ? TaskRecentItem(i) : kCmdRecentFirst + i;
    std::string title = std::string("&") + kLabels[i] + " ";
    if (static_cast<size_t>(i) < recent.size()) {
      const RecentEntry& e = recent[static_cast<size_t>(i)];
      const char* shown = e.title.empty() ? url_unescape(e.url.c_str()) : e.title.c_str();
      title += std::string(shown ? shown : "").substr(0, 60);
    } else {
      title += "(empty)";
    }
    xvt_menu_set_item_title(win, tag, title.c_str());
    xvt_menu_set_item_enabled(win, tag, static_cast<size_t>(i) < recent.size());
  }
}

void PageWinCreate(XvtWindow win, View* view) {
  auto* pw = new PageWindow;
  pw->win = win;
  pw->view = view;
  pw->top = new TopWindowState();
  registry.push_back(pw);
  current = pw;
  XvtRect r{};
  xvt_vobj_get_client_rect(win, &r);
  const int barH = BarHeight();
  const int sb = ScrollBarWidth();
  XvtRect br{0, 0, static_cast<short>(barH), r.right};
  pw->bar = xvt_win_create(W_NO_BORDER, &br, "", 0, win, WSF_NONE, BarWinEvent, DataOf(pw));
  XvtWinDef loc;
  loc.kind = WC_LISTEDIT;
  loc.id = kBarLocationList;
  loc.rect = XvtRect{static_cast<short>(kBarToolRow + 2), 80, static_cast<short>(kBarToolRow + 26), 400};
  xvt_ctl_create_def(&loc, pw->bar, 0);
  XvtWinDef title;
  title.kind = WC_EDIT;
  title.id = kBarTitleField;
  title.rect = XvtRect{static_cast<short>(kBarToolRow + BarRowHeight() + 2), 80,
                       static_cast<short>(kBarToolRow + BarRowHeight() + 26), 400};
  xvt_ctl_create_def(&title, pw->bar, 0);
  BarFieldSetColors(xvt_win_get_ctl(pw->bar, kBarLocationList), false);
  BarFieldSetColors(xvt_win_get_ctl(pw->bar, kBarTitleField), false);
  ToolbarCreateForWindow(pw);
  MiniWebButtonCreate(pw);
  BusyAnimFitBar(pw);
  BarLayout(pw);
  XvtRect sr{static_cast<short>(r.bottom - kStatusLineHeight), 0, r.bottom, r.right};
  pw->status = xvt_win_create(W_NO_BORDER, &sr, "", 0, win, WSF_NONE, StatusLineEvent, DataOf(pw));
  // The pane's bars lie outside its client area, while it shows them.
  const int sbH = pw->pane && !xvtk_sbar_is_shown(pw->pane, HSCROLL) ? 0 : sb;
  const int sbV = pw->pane && !xvtk_sbar_is_shown(pw->pane, VSCROLL) ? 0 : sb;
  XvtRect pr{static_cast<short>(barH), 0, static_cast<short>(std::max(barH + 1, r.bottom - kStatusLineHeight - sbH)),
             static_cast<short>(std::max(1, r.right - sbV))};
  pw->pane = xvt_win_create(W_NO_BORDER, &pr, "", 0, win, WSF_HSCROLL | WSF_VSCROLL, PagePaneEvent, DataOf(view));
  PaneAcceptDrops(pw->pane);
  view->window = win;
  view->topState = pw->top;
  RecentMenuFill(win);
  xvt_menu_set_item_title(win, kCmdAboutPage, (std::string("~About ") + AppName() + "...").c_str());
  PrefsTickToggles(win);
  ViewActivate(view, nullptr);
  BarsDockActive();
}

void DestroyViews(PageWindow* pw) {
  View* v = pw->view;
  if (!v) return;
  while (v->back) v = v->back;
  std::vector<DocInfo*> docs;
  while (v) {
    View* next = v->forward;
    AbortWindowRequests(v, 1, nullptr);
    IdleTaskRemoveArg(v);  // nothing waits to run for a view that goes
    if (v->doc) docs.push_back(v->doc);
    FramesViewGoes(v);
    ViewFreeLayout(v);
    ViewFree(v);
    v = next;
  }
  pw->view = nullptr;
  // Pages that no window shows any more leave the page list.
  for (DocInfo* d : docs) {
    bool listed = false;
    for (DocInfo* p = PageListHead(); p; p = p->next) listed |= p == d;
    if (listed && !d->views && (!(d->flags & kDocModified) || (d->flags & kDocClosing))) PageClose(d);
  }
}

void PageWinDestroyed(XvtWindow win) {
  PageWindow* pw = PageWindowOf(win);
  if (!pw) return;
  Unregister(pw);
  FrameDialogsForget(pw);  // its Frame Info and Frame Size dialogs go with it
  FormDialogsForget(pw);   // and its form authoring windows
  ElemDialogsForget(pw);   // and its Image and Link dialogs
  PageAttrDialogsForget(pw);
  FindWindowForget(pw);    // and its Find / Replace dialog
  SpellDialogForget(pw);   // and its Spell Check dialog
  SrcWinForget(pw);        // and its HTML source window
  LinkCheckForget(pw);     // and its Check Links dialog
  AutoLinksForget(pw);     // and its AutoLinks dialog, leaving the page alone
  BarsForget(pw->toolbar);
  xvt_vobj_destroy(pw->toolbar);  // a docked one is not the window's child
  BarsDockActive();
  DestroyViews(pw);
  if (pw->top) {
    if (pw->top->offscreen) xvt_vobj_destroy(pw->top->offscreen);
    if (pw->top->tilePixmap) xvt_vobj_destroy(pw->top->tilePixmap);
    delete pw->top;
  }
  delete pw;
}

void PageWinChar(PageWindow* pw, XvtEvent* ev) {
  XvtWindow focus = xvt_scr_get_focus_vobj();
  XvtWindow loc = xvt_win_get_ctl(pw->bar, kBarLocationList);
  XvtWindow title = xvt_win_get_ctl(pw->bar, kBarTitleField);
  const int ch = ev->v.chr.ch;
  if (focus && focus == loc) {
    if (ch == 13) BarOpenRequest(pw);
    else if (ch == 9) xvt_scr_set_focus_vobj(title);
    return;
  }
  if (focus && focus == title) {
    if (ch == 13 || ch == 9) {
      if (pw->view) ViewCommitTitle(pw->view);
      xvt_scr_set_focus_vobj(pw->pane);
    }
    return;
  }
  // While the splash shows, a key only closes it.
  if (SplashShown()) {
    SplashClose();
    return;
  }
  if (pw->view) ViewKeyChar(pw->view, ev);
}

// The command's name as its menu item shows it, without mnemonic and hint.
std::string CommandName(XvtWindow win, long command) {
  char title[128] = {};
  xvt_menu_get_item_title(win, command, title, sizeof title);
  std::string out;
  for (const char* p = title; *p && *p != '\t'; ++p)
    if (*p != '&' && *p != '~') out += *p;
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  if (out.empty()) out = "Command " + std::to_string(command);
  return out;
}

}  // namespace

const std::vector<PageWindow*>& PageWindows() { return registry; }

PageWindow* PageWindowOf(XvtWindow win) {
  for (PageWindow* pw : registry)
    if (pw->win == win) return pw;
  return nullptr;
}

PageWindow* PageWindowOfView(const View* view) {
  if (!view) return nullptr;
  for (PageWindow* pw : registry)
    if (pw->view == view || pw->win == view->window) return pw;
  return nullptr;
}

PageWindow* PageWindowCurrent() { return current; }

bool ViewIsLive(View* view) {
  if (!view) return false;
  for (PageWindow* pw : registry)
    if (pw->view == view) return xvt_vobj_is_valid(pw->pane) && xvt_vobj_get_data(pw->pane) == DataOf(view);
  return false;
}

View* PageWinOpen(DocInfo* doc) {
  View* view = ViewNew(doc);
  if (!view) return nullptr;
  const Prefs& p = PrefsGet();
  XvtRect area{};
  xvtk_child_area_get_rect(&area);
  int w = p.right - p.left, h = p.bottom - p.top;
  if (w < 250) w = 640;
  if (h < 150) h = 480;
  w = std::min(w, std::max(250, area.right - area.left - 20));
  h = std::min(h, std::max(150, area.bottom - area.top - 40));
  const char* title = doc && doc->title ? doc->title : doc && doc->url ? doc->url : "Untitled";
  // The first page window opens maximised when the main window's last run
  // ended with its page window maximised (and by default).
  WinCreateExtra extra;
  extra.width = static_cast<short>(w);
  extra.height = static_cast<short>(h);
  extra.title = title;
  if (registry.empty() && p.startMaximised) extra.flags |= WSF_MAXIMIZED;
  XvtWindow win = WinCreateResNear(kPageWindowResource, NULL_WIN, xvt_app_get_task_win(), 0, PageWinEvent,
                                   DataOf(view), &extra);
  if (!win) {
    ViewFree(view);  // the window said it could not be made
    return nullptr;
  }
  return view;
}

long PageWinEvent(XvtWindow win, XvtEvent* ev) {
  // While the program ends only the windows' own clean-up runs.
  if (AppQuitting() && ev->type != E_DESTROY) return 0;
  if (ev->type == E_CREATE) {
    if (View* v = ViewFromData(PointerOf<void>(xvt_vobj_get_data(win)))) PageWinCreate(win, v);
    return 0;
  }
  PageWindow* pw = PageWindowOf(win);
  if (!pw) return 0;
  switch (ev->type) {
    case E_DESTROY: PageWinDestroyed(win); break;
    case E_SIZE: PageWinSize(pw); break;
    case E_FOCUS:
      if (ev->v.focus.active) {
        current = pw;
        BarsDockActive();
        if (pw->view) ViewFocusSchedule(pw->view);
      }
      break;
    case E_CLOSE: PageWinClose(pw); break;
    case E_CHAR: PageWinChar(pw, ev); break;
    case E_COMMAND:
      PageWinMakeCurrent(pw, false);
      PageWinDispatch(pw, ev->v.cmd.tag, ev->v.cmd.shift);
      break;
    default: break;
  }
  return 0;
}

void PageWinMakeCurrent(PageWindow* pw, bool refresh) {
  static const View* lastHandled = nullptr;
  if (!pw) return;
  current = pw;
  if (refresh && pw->view && pw->view != lastHandled) {
    lastHandled = pw->view;
    ViewUpdateWindowItems(pw->view);
    ViewShowPageState(pw->view);
  }
}

void ViewActivate(View* view, View* previous) {
  PageWindow* pw = PageWindowOfView(previous ? previous : view);
  if (!pw) return;
  pw->view = view;
  view->window = pw->win;
  view->topState = pw->top;
  view->win = view->drawWindow = view->screenWindow = view->scrolledPane = pw->pane;
  xvt_vobj_set_data(pw->win, DataOf(view));
  xvt_vobj_set_data(pw->pane, DataOf(view));
  XvtRect r{};
  xvt_vobj_get_client_rect(pw->pane, &r);
  if (r.right != view->windowWidth) view->needsFormat = true;
  view->windowWidth = r.right;
  view->windowHeight = r.bottom;
  view->paneWidth = r.right;
  view->paneHeight = r.bottom;
  if (view->doc && view->doc->styleSheet) view->styleSheet = view->doc->styleSheet;
  else if (!view->styleSheet) view->styleSheet = docDefaultStyleSheet;
  if (previous && previous != view) {
    // The values of the form last touched are kept for when the page is
    // shown again; its controls go out of sight with it.
    FormStashValues(previous);
    ViewParkControls(previous);
    // Typing must not go on into a field that is out of sight now.
    if (FormObjectOfControl(previous, xvt_scr_get_focus_vobj(), nullptr)) xvt_scr_set_focus_vobj(pw->pane);
    // The window's composing pixmap stays; the old view no longer draws.
    previous->win = previous->drawWindow = previous->screenWindow = previous->scrolledPane = NULL_WIN;
  }
  // The frames of the view shown come back; those of the one left hide.
  FramesWindowViewChanged(view, previous);
  SetWindowTitle(pw);
  ViewDrawStateIcon(view);
  PageWinUpdateUndoItems(pw);
  ViewFillHistoryList(pw);
  ViewUpdateHistoryItems(pw);
  ViewUpdateScrollbars(view);
  ViewBuildGlyphs(view);
  // The pane's focus goes to the view now shown, on the next idle pass.
  pw->focusMemory = NULL_WIN;
  if (previous && previous != view) {
    ViewDropFocus(previous);
    ViewFocusForget(previous);
  }
  ViewFocusSchedule(view);
  ViewPlaceControls(view);
  FormViewActivated(view);
  xvt_dwin_invalidate_rect(pw->pane, nullptr);
  // Shown again from the history: what the purge took while it was hidden
  // comes back (with its frames).
  for (DocInfo* d = PageListHead(); d; d = d->next)
    for (View* v = d->views; v; v = v->nextView) {
      View* root = v;
      while (root->frameParent) root = root->frameParent;
      if (root == view) ImagesViewReloadPurged(v);
    }
}

void ViewUpdateWindowItems(View* view) {
  PageWindow* pw = PageWindowOfView(view);
  // A frame's history counts as its window's (Backward steps there first).
  if (!pw || (pw->view != view && (!view->frameParent || FrameTopView(view) != pw->view))) return;
  ViewFillHistoryList(pw);
  ViewUpdateHistoryItems(pw);
  FrameMenusUpdate(pw);
}

View* PageWindowShowDoc(View* view, DocInfo* doc, bool final) {
  (void)final;
  PageWindow* pw = PageWindowOfView(view);
  if (!pw) return nullptr;
  View* cur = pw->view;
  // The source window showed the page the window leaves: its changes are
  // applied or given up, and it closes.
  SrcWinPageChanging(pw);
  View* added = ViewNew(doc);
  if (!added) return cur;
  added->needsFormat = true;
  AdjustBackFore(added, cur);
  ViewReplace(added, cur);
  return added;
}

void WinRegistryReleaseDoc(DocInfo* doc) {
  if (!doc) return;
  for (View* v = doc->views; v; v = v->nextView) {
    v->needsFormat = true;
    if (PageWindow* pw = PageWindowOfView(v); pw && pw->view == v) {
      SetWindowTitle(pw);
      ViewFillHistoryList(pw);
      xvt_dwin_invalidate_rect(pw->pane, nullptr);
      ViewDrawStateIcon(v);
    }
  }
  // Links to the page in other windows are drawn again as loaded ones.
  for (PageWindow* pw : PageWindows())
    if (pw->view && pw->view->doc != doc) ViewRepaintLinksTo(pw->view, doc);
}

void DocRetitleViews(DocInfo* doc) {
  if (!doc) return;
  for (View* v = doc->views; v; v = v->nextView)
    if (PageWindow* pw = PageWindowOfView(v); pw && pw->view == v) {
      SetWindowTitle(pw);
      ViewFillHistoryList(pw);
    }
}

void DocRetitle(DocInfo* doc, View* typedIn) {
  if (!doc) return;
  for (View* v = doc->views; v; v = v->nextView) {
    PageWindow* pw = PageWindowOfView(v);
    if (!pw || pw->view != v) continue;
    const char* t = doc->title && *doc->title ? doc->title : doc->url ? url_unescape(doc->url) : "Untitled";
    xvt_vobj_set_title(pw->win, t ? t : "");
    // The field typed in keeps its text and caret.
    if (v != typedIn)
      if (XvtWindow title = xvt_win_get_ctl(pw->bar, kBarTitleField))
        CtlQuietTitle(pw, title, doc->title ? doc->title : "");
    ViewFillHistoryList(pw);
    PageWinUpdateMenus(pw);  // Undo now takes the title back
  }
}

void DocSetTitle(DocInfo* doc, View* view, const char* text) {
  if (!doc) return;
  // The old title goes on the undo list (in the undo records' own strings).
  char* old = nullptr;
  if (doc->title) {
    const size_t n = std::strlen(doc->title);
    old = new char[n + 1];
    std::memcpy(old, doc->title, n + 1);
  }
  UndoRecordHeader(doc, false, kUndoTitle, old);
  myfree(doc->title);
  doc->title = text && *text ? mystrdup(text) : nullptr;
  PageSetModified(doc, true);
  DocRetitle(doc, view);
}

void ViewCommitTitle(View* view) {
  PageWindow* pw = PageWindowOfView(view);
  DocInfo* doc = view ? view->doc : nullptr;
  if (!pw || !doc || !(doc->flags & kDocPendingModified)) return;
  doc->flags &= ~kDocPendingModified;
  XvtWindow field = xvt_win_get_ctl(pw->bar, kBarTitleField);
  if (DocEditRefused(doc, view)) {
    // The page keeps its title: the field shows it again.
    doc->flags |= kDocPendingModified;
    PageSetPendingModified(doc, false);
    CtlQuietTitle(pw, field, doc->title ? doc->title : "");
    xvt_ctl_set_text_sel(field, 0, 0);
    return;
  }
  const std::string typed = TitleFieldText(pw);
  if (typed == (doc->title ? doc->title : "")) {
    // Nothing changed after all: the page's state shows as before.
    doc->flags |= kDocPendingModified;
    PageSetPendingModified(doc, false);
    return;
  }
  DocSetTitle(doc, view, typed.c_str());
  PageTitleChanged(doc);
}

void PagePaneRefresh(PageWindow* pw) {
  if (!pw || !pw->view) return;
  xvt_dwin_update(pw->pane);
}

void StatusLineSetText(PageWindow* pw, const char* text) {
  if (!pw) return;
  char clean[256];
  std::snprintf(clean, sizeof clean, "%s", text ? text : "");
  for (char* c = clean; *c; ++c)
    if (*c == '\n' || *c == '\r') *c = ' ';
  size_t from = 0;
  while (clean[from] && clean[from] == pw->statusText[from]) ++from;
  if (!clean[from] && !pw->statusText[from]) return;
  std::memcpy(pw->statusText, clean, sizeof clean);
  if (xvt_vobj_is_valid(pw->status)) StatusLineDrawFrom(pw, from, pw->statusText);
}

void ViewSetStatus(View* view, const char* text) {
  if (PageWindow* pw = PageWindowOfView(view)) {
    StatusLineSetText(pw, text);
    pw->statusFrom = pw->pane;
    pw->hintShown = false;  // the icon's hint, if it showed, is written over
  }
}

void WinShowBusy(View* view, bool busy) {
  PageWindow* pw = PageWindowOfView(view);
  if (!pw) return;
  xvt_menu_set_item_enabled(pw->win, kCmdStop, busy);
  ToolbarSync(pw);
  // The idle work steps the animation while requests run; at their end it
  // rests on its first frame and the status line keeps what it says.
  if (!busy && pw->busy != -1) {
    pw->busy = -1;
    BusyAnimDraw(pw, false);
  }
}

int PageBarRowHeight() { return BarRowHeight(); }
void PageBarRelayout(PageWindow* pw) {
  if (pw && xvt_vobj_is_valid(pw->bar)) BarLayout(pw);
}

void BarOpenRequest(PageWindow* pw) {
  XvtWindow loc = xvt_win_get_ctl(pw->bar, kBarLocationList);
  char text[1024] = {};
  xvt_vobj_get_title(loc, text, sizeof text);
  if (char* nl = std::strpbrk(text, "\r\n")) *nl = 0;
  std::string typed = text;
  // A bare host name gets its root folder, before any query or fragment.
  if (skip_prefix("http://", typed.c_str())) {
    const size_t hostEnd = typed.find_first_of("/?#", 7);
    if (hostEnd == std::string::npos) typed += "/";
    else if (typed[hostEnd] != '/') typed.insert(hostEnd, "/");
  }
  if (typed.find_first_not_of(" \t") == std::string::npos) {
    xvt_scr_beep();
    return;
  }
  View* view = pw->view;
  AbortWindowRequestsExcept(view, 1, typed.c_str());
  std::string frag;
  std::string resolved = UrlResolveString(CommandLineNameToUrl(typed).c_str(), "", nullptr, &frag);
  const char* escaped = url_escape_8bit(resolved.c_str());
  std::string target = escaped ? escaped : resolved;
  // A typed fragment is kept: the page scrolls to it once shown.
  if (!frag.empty()) target += "#" + frag;
  FollowURL(target.c_str(), view, "Brelvo: Open Request");
}

namespace {
// Shows the neighbour of the current view, or beeps when there is none.
void ShowNeighbour(PageWindow* pw, bool forward) {
  // A frame with an earlier (later) page steps alone; the frameset stays.
  if (View* f = FramesHistoryFrom(pw, forward); f && f != pw->view) {
    if (!FramesShowNeighbour(f, forward)) {
      xvt_scr_beep();
      ViewShowPageState(f);
    }
    return;
  }
  View* v = pw->view;
  View* to = v ? (forward ? v->forward : v->back) : nullptr;
  // A page held while it arrives or is saved stays where it is.
  if (!to || (v->doc && (v->doc->flags & kDocLoading))) {
    xvt_scr_beep();
    if (v) ViewShowPageState(v);
    return;
  }
  // What the page left was still fetching ends with it: it never takes the
  // window later.
  AbortWindowRequests(v, 2, nullptr);
  ViewReplace(to, v);
  // What the status line said belonged to the page left (a failed fetch,
  // a link's URL); the link the pointer was over when this page was left
  // is found again on the next move.
  if (pw->view == to) {
    to->hoveredLink = -1;
    ViewShowPageState(to);
    ViewHoverRecheck(to);
  }
}
}  // namespace

void CmdBackward(PageWindow* pw) { ShowNeighbour(pw, false); }
void CmdForward(PageWindow* pw) { ShowNeighbour(pw, true); }

void WinStop(PageWindow* pw) {
  View* v = pw->view;
  // A modal probe waiting (a link being checked) ends as stopped.
  if (int32_t* stop = URLProbeStopFlag()) *stop = 1;
  for (View* w = v; w; w = w->back) AbortWindowRequests(w, 1, nullptr);
  for (View* w = v ? v->forward : nullptr; w; w = w->forward) AbortWindowRequests(w, 1, nullptr);
  // A long local page shown from its first part is all here: it is made
  // whole now rather than left cut.
  if (v && PageRestPending()) PageRestFinishNow(v);
  // Animation files still being read for the window's pages end too.
  for (DocInfo* d = PageListHead(); d; d = d->next)
    for (View* w = d->views; w; w = w->nextView)
      if (PageWindowOfView(w) == pw) EmbedStopReads(w);
  StatusLineSetText(pw, "Aborted");
}

namespace {
// A close that came while the request scheduler ran (among the events a
// nested wait pumps) is done here on a later idle pass, where asking and
// destroying the window cannot pull requests from under the scheduler.
void WinCloseLater(void*) {
  bool pending = false;
  std::vector<PageWindow*> all = registry;
  for (PageWindow* pw : all) {
    if (std::find(registry.begin(), registry.end(), pw) == registry.end() || !pw->closePending) continue;
    if (InRunTasks()) {
      pending = true;
      continue;
    }
    pw->closePending = false;
    PageWinClose(pw);
  }
  if (!pending) IdleTaskRemove(WinCloseLater, nullptr);
}
}  // namespace

bool PageWinClose(PageWindow* pw) {
  if (!pw) return true;
  if (InRunTasks()) {
    pw->closePending = true;
    IdleTaskAdd(WinCloseLater, nullptr);
    return false;
  }
  pw->closePending = false;
  if (pw->closing) {
    xvt_scr_beep();
    return false;
  }
  pw->closing = true;
  // A title still in the field goes into the page before it is asked about.
  if (pw->view) ViewCommitTitle(pw->view);
  // Changes in its HTML source window are applied or given up first.
  if (!SrcWinPageClosing(pw)) {
    pw->closing = false;
    return false;
  }
  // Pages of this window that no other window shows are asked about.
  View* v = pw->view;
  while (v && v->back) v = v->back;
  for (; v; v = v->forward) {
    DocInfo* d = v->doc;
    if (!d || !(d->flags & kDocModified)) continue;
    bool elsewhere = false;
    for (View* w = d->views; w; w = w->nextView) elsewhere |= w->window != pw->win;
    if (!elsewhere && !PageCloseAsk(d, v)) {
      pw->closing = false;
      return false;
    }
  }
  // And the modified pages in its frames.
  if (!FramesAskSaveOnClose(pw)) {
    pw->closing = false;
    return false;
  }
  // Open Recent keeps the page shown and the one the window started from
  // (oldest first, so the page shown is the newest entry).
  View* oldest = pw->view;
  while (oldest && oldest->back) oldest = oldest->back;
  for (View* v : {oldest, pw->view}) {
    const DocInfo* d = v ? v->doc : nullptr;
    if (d && d->url && !(d->flags & (kDocModified | kDocLoadFailed)) && !std::strchr(d->url, '?'))
      RecentAdd(d->url, d->title);
  }
  xvt_vobj_destroy(pw->win);
  RecentMenusRefill();
  return true;
}

namespace {

// The Open chooser's choice: the page or URL opens in a window of its own.
int OpenChosen(void*, const char* path, LocationRequest* r) {
  if (!path || !*path) return 1;
  // A folder opens as a MiniWeb (webized when it has no manifest).
  const bool listedManifest = r && (r->flags & kLocHasManifest) && url_compare(r->listed.c_str(), path) == 0;
  if (MiniWebOpenChosenFolder(path, listedManifest)) return 1;
  // A File Format other than Default fetches it as that kind (as HTML, as
  // text, through an input filter), into a window of its own.
  const int32_t kind = r ? r->format : 0;
  if (kind != kFetchBrowse && kind >= 0) {
    OpenURL(path, nullptr, kOpenNewWindow, kind, "Brelvo: Open Dialogue");
    return 1;
  }
  PageWinOpenURL(path);
  return 1;
}

}  // namespace

void CmdOpenFile() {
  if (LocationDlgBringToFront(kLocOpen)) return;
  char path[1024] = {};
  LocationDlgOpen(nullptr, 361, path, sizeof path, kLocOpen, OpenChosen, nullptr);
}

View* PageWinOpenURL(const char* url) {
  if (!url || !*url) return nullptr;
  // A page the program has already gets a window at once; any other is
  // fetched, and its window opens when it arrives.
  DocInfo* known = PageFind(url, "", nullptr);
  DocInfo* doc = PageFindOrFetch(url, "", nullptr, "");
  if (!doc || doc != known || (doc->flags & (kDocLoading | kDocLoadFailed | kDocClosing))) return nullptr;
  return PageWinOpen(doc);
}

void ViewDropLayout(View* view) {
  if (!view) return;
  ViewFreeLayout(view);
  // Nothing of the view may point into the layout that went; it is laid
  // out again when it is next shown.
  view->sparePos = ViewPosition();
  view->caretPos = ViewPosition();
  view->selection = ViewSelection();
  view->selection.anchor.flags |= kSelCaret;
  view->savedSel = ViewSavedSelection();
  view->linksStale = true;
  view->hoveredLink = -1;
  view->mapItem = nullptr;
  view->needsFormat = true;
}

void ViewSetDocument(View* view, DocInfo* doc) {
  if (!view || view->doc == doc) return;
  if (view->doc)
    for (View** p = &view->doc->views; *p; p = &(*p)->nextView)
      if (*p == view) {
        *p = view->nextView;
        break;
      }
  view->nextView = nullptr;
  view->doc = doc;
  if (doc) {
    view->nextView = doc->views;
    doc->views = view;
  }
  view->styleSheet = doc && doc->styleSheet ? doc->styleSheet : docDefaultStyleSheet ? docDefaultStyleSheet
                                                                                     : view->styleSheet;
  ViewDropLayout(view);
  if (PageWindow* pw = PageWindowOfView(view); pw && pw->view == view) {
    SetWindowTitle(pw);
    ViewDrawStateIcon(view);
    xvt_dwin_invalidate_rect(pw->pane, nullptr);
  }
  ViewUpdateWindowItems(view);
}

void RecentMenusRefill() {
  if (XvtWindow task = xvt_app_get_task_win()) RecentMenuFill(task);
  for (PageWindow* pw : registry) RecentMenuFill(pw->win);
}

void WinRegistryFlagAllNeedFormat() {
  for (PageWindow* pw : registry)
    if (pw->view) {
      pw->view->needsFormat = true;
      xvt_dwin_invalidate_rect(pw->pane, nullptr);
    }
}

void CmdNotAvailable(XvtWindow win, long command) {
  const std::string text = CommandName(win, command) + " is not available in this version";
  MsgError(text.c_str());
}

bool WinRegistryCloseAll() {
  std::vector<PageWindow*> all = registry;
  for (PageWindow* pw : all) {
    if (std::find(registry.begin(), registry.end(), pw) == registry.end()) continue;
    if (!PageWinClose(pw)) return false;
  }
  return true;
}

void WinRegistryDestroyAll() {
  std::vector<PageWindow*> all = registry;
  for (PageWindow* pw : all)
    if (std::find(registry.begin(), registry.end(), pw) != registry.end()) {
      xvt_vobj_destroy(pw->win);
      xvt_app_process_pending_events();
    }
  // Then the MiniWeb windows.
  while (!MiniWebWindows().empty()) {
    xvt_vobj_destroy(MiniWebWindows().front()->win);
    xvt_app_process_pending_events();
  }
}
