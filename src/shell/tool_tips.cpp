/*
 * Shows a caption window beside a button after the pointer has rested on it. TipHover records the
 * button and starts a timer on the button's window; that window passes its timer events to
 * TipTimer, which hands the record to ShowTip if the focused top window is still the same. From
 * then on TipEvent serves the tip window, polls the pointer and passes presses and keys on to the
 * button. One record for the waiting button and one for the shown tip hold the whole state, and
 * each is cleared before or together with its timer or window.
 */
#include "shell/tool_tips.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_pointer.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/prefs.h"

namespace {

// The button waiting for its tip.
struct Pending {
  XvtWindow win = NULL_WIN;
  XvtRect rect{};
  std::string caption;
  TipKeyHook key = nullptr;
  // 0 while no button waits.
  long timer = 0;
  XvtWindow focusTop = NULL_WIN;  // the focused top window when it was armed
  XvtPoint pointer{};             // the pointer (screen) then
};

// The tip shown and the button it belongs to.
struct Shown {
  XvtWindow tip = NULL_WIN;
  XvtWindow owner = NULL_WIN;
  XvtRect rect{};
  TipKeyHook key = nullptr;
  std::vector<std::string> lines;
  // Font metrics taken when the tip is measured, so that painting uses the same line height.
  int ascent = 0, descent = 0;
  XvtWindow focus = NULL_WIN;  // what had the keyboard focus when it showed
};

Pending pending;
Shown shown;

bool SameRect(const XvtRect& a, const XvtRect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// The timer belongs to the button's window and would still fire there if only the record were
// cleared.
void ForgetPending() {
  if (pending.timer) xvt_timer_destroy(pending.timer);
  pending = Pending{};
}

void DestroyTip() {
  XvtWindow tip = shown.tip;
  // Cleared before the window is destroyed, so that events sent during the destruction no longer
  // match the shown tip and TipEvent ignores them.
  shown = Shown{};
  if (tip && xvt_vobj_is_valid(tip)) xvt_vobj_destroy(tip);
}


// An empty text gives one empty line, and a newline at the end gives an empty last line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  for (;;) {
    const size_t nl = text.find('\n', at);
    out.push_back(text.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  return out;
}

// Whether the pointer is over the button's rectangle now.
bool PointerOver(XvtWindow win, const XvtRect& r) {
  if (!xvt_vobj_is_valid(win)) return false;
  XvtPoint p = xvtk_pointer_get_pos();
  // The pointer comes in screen coordinates and the rectangle is in those of the window. Right and
  // bottom edges are outside.
  xvt_vobj_translate_points(xvt_app_get_screen_win(), win, &p, 1);
  return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

// True for the outer window itself and for everything below it; the walk ends before the screen
// window.
bool Inside(XvtWindow win, XvtWindow outer) {
  for (XvtWindow w = win; w && w != xvt_app_get_screen_win(); w = xvt_vobj_get_parent(w))
    if (w == outer) return true;
  return false;
}

void GiveFocusBack() {
  if (shown.focus && xvt_vobj_is_valid(shown.focus) && xvt_scr_get_focus_vobj() != shown.focus)
    xvt_scr_set_focus_vobj(shown.focus);
}

// True only during xvt_win_create, whose E_CREATE arrives before the call has returned the handle.
bool creating = false;

long TipEvent(XvtWindow win, XvtEvent* ev) {
  // Lets the creation event pass the test that follows.
  if (ev->type == E_CREATE && creating) shown.tip = win;
  if (win != shown.tip) return 0;
  switch (ev->type) {
    case E_CREATE:
      GiveFocusBack();
      // Watches whether the pointer stays on the button.
      xvt_timer_create(win, kTipWatch);
      break;
    case E_UPDATE: {
      xvt_dwin_clear(win, kTipColour);
      xvt_dwin_set_font(win, TipFont());
      xvt_dwin_set_fore_color(win, 0x000000);
      xvt_dwin_set_back_color(win, kTipColour);
      // Three pixels are left above and beside the text; ShowTip adds 6 to the width and height
      // for both sides together.
      int y = shown.ascent + 3;
      for (const std::string& line : shown.lines) {
        xvt_dwin_draw_text(win, 3, y, line.c_str(), static_cast<int>(line.size()));
        y += shown.ascent + shown.descent;
      }
      break;
    }
    case E_MOUSE_DOWN:
    case E_MOUSE_DBL: {
      // A press over the button goes on to the button.
      XvtWindow owner = shown.owner;
      // Owner, rectangle and translated point are all taken before DestroyTip, which clears the
      // record and removes the window the point is relative to.
      const XvtRect rect = shown.rect;
      XvtEvent down = *ev;
      XvtPoint p = ev->v.mouse.where;
      xvt_vobj_translate_points(win, owner, &p, 1);
      DestroyTip();
      if (xvt_vobj_is_valid(owner) && p.h >= rect.left && p.h < rect.right && p.v >= rect.top && p.v < rect.bottom) {
        down.v.mouse.where = p;
        xvt_win_dispatch_event(owner, &down);
      }
      break;
    }
    case E_MOUSE_UP:
    case E_MOUSE_MOVE: DestroyTip(); break;
    case E_CHAR: {
      // Copied first, as DestroyTip clears the hook and the owner.
      TipKeyHook key = shown.key;
      XvtWindow owner = shown.owner;
      XvtEvent copy = *ev;
      DestroyTip();
      if (key && xvt_vobj_is_valid(owner)) key(owner, &copy);
      break;
    }
    case E_TIMER:
      if (!PointerOver(shown.owner, shown.rect)) DestroyTip();
      break;
    case E_FOCUS:
      if (ev->v.focus.active) GiveFocusBack();
      break;
    case E_DESTROY:
      // Reached when something other than DestroyTip destroys the window, since DestroyTip clears
      // the record beforehand.
      if (shown.tip == win) shown = Shown{};
      break;
    default: break;
  }
  return 0;
}

// The tip of the waiting button, placed beside it in its parent's client
// area; a window of its own on the screen, so that no sibling hides it and
// the bar it stands in does not cut it off.
void ShowTip(const Pending& p) {
  XvtWindow parent = xvt_vobj_get_parent(p.win);
  if (!parent) return;
  XvtWindow grand = xvt_vobj_get_parent(parent);
  XvtWindow focus = xvt_scr_get_focus_vobj();
  // A floating palette on the screen takes no focus: its tips show
  // whatever window of the program has it.
  const bool floating = parent == xvt_app_get_screen_win();
  // The focus must lie inside the button's parent or grandparent; the screen does not count as a
  // grandparent, or every window would pass.
  if (!floating && !Inside(focus, parent) && !(grand && grand != xvt_app_get_screen_win() && Inside(focus, grand)))
    return;
  // Moved since the tip was armed and off the button: no tip.
  const XvtPoint now = xvtk_pointer_get_pos();
  if ((now.h != p.pointer.h || now.v != p.pointer.v) && !PointerOver(p.win, p.rect)) return;
  shown = Shown{};
  shown.owner = p.win;
  shown.rect = p.rect;
  shown.key = p.key;
  shown.focus = focus;
  shown.lines = SplitLines(p.caption);
  int leading = 0;
  xvt_font_get_metrics(TipFont(), &leading, &shown.ascent, &shown.descent);
  int width = 0;
  for (const std::string& line : shown.lines)
    width = std::max(width, xvt_font_get_text_width(TipFont(), line.c_str(), static_cast<int>(line.size())));
  // Height of the text alone; the margin of 6 is added when the rectangle is built.
  const int height = static_cast<int>(shown.lines.size()) * (shown.ascent + shown.descent);
  // The button in the parent's coordinates.
  XvtPoint corners[2] = {{p.rect.top, p.rect.left}, {p.rect.bottom, p.rect.right}};
  xvt_vobj_translate_points(p.win, parent, corners, 2);
  XvtRect client{};
  xvt_vobj_get_client_rect(parent, &client);
  const int top = corners[0].v, left = corners[0].h, bottom = corners[1].v, right = corners[1].h;
  int x = 0, y = 0;
  // 11 is the gap of 5 plus the margin of 6. With the button's right edge at 100 and a text width
  // of 80, the tip spans 105 to 191, so the client area must reach 191.
  const bool toRight = right + width + 11 <= client.right;
  x = toRight ? right + 5 : std::max(0, left - width - 11);
  // Below the button if there is room. Otherwise a tip on the right is centred on the button's
  // height, and one on the left goes above, or is centred as well if that would start above the
  // client area.
  if (bottom + height + 11 <= client.bottom) y = bottom + 5;
  else if (toRight) y = top + (bottom - top - height - 6) / 2;
  else {
    y = top - height - 11;
    if (y < 0) y = top + (bottom - top - height - 6) / 2;
  }
  XvtPoint at{static_cast<short>(y), static_cast<short>(x)};
  xvt_vobj_translate_points(parent, xvt_app_get_screen_win(), &at, 1);
  const XvtRect r{at.v, at.h, static_cast<short>(at.v + height + 6), static_cast<short>(at.h + width + 6)};
  // Titled with the caption, so the window system can name it.
  creating = true;
  // Created invisible and then shown inactive, so that showing it does not make it the active
  // window.
  XvtWindow tip = xvt_win_create(W_PLAIN, &r, p.caption.c_str(), 0, xvt_app_get_screen_win(),
                                 WSF_NO_MENUBAR | WSF_INVISIBLE, TipEvent, 0);
  creating = false;
  if (!tip) {
    shown = Shown{};
    return;
  }
  shown.tip = tip;
  xvt_vobj_show_inactive(tip);
}

}  // namespace

void TipHover(XvtWindow win, const XvtRect& rect, const char* caption, TipKeyHook key) {
  const bool isOwner = shown.tip && shown.owner == win && SameRect(shown.rect, rect);
  const bool isPending = pending.win == win && SameRect(pending.rect, rect);
  // Pointer moves over the same button must not restart the delay or rebuild the tip.
  if (isOwner || isPending) return;
  DestroyTip();
  ForgetPending();
  // Tested only after the old tip and wait are gone, so moving to a button without a caption still
  // removes them.
  if (!caption || !*caption || !PrefsGet().toolTips) return;
  pending.win = win;
  pending.rect = rect;
  pending.caption = caption;
  pending.key = key;
  pending.focusTop = xvt_scr_get_focus_topwin();
  pending.pointer = xvtk_pointer_get_pos();
  pending.timer = xvt_timer_create(win, kTipDelay);
}

void TipLeave(XvtWindow win) {
  if (pending.win == win) ForgetPending();
  if (shown.tip && shown.owner == win) DestroyTip();
}

bool TipTimer(XvtWindow win, long timerId) {
  if (!pending.timer || timerId != pending.timer || pending.win != win) return false;
  // Copied and cleared before the tip is made, so the wait is over whether or not ShowTip decides
  // to show anything.
  const Pending p = pending;
  xvt_timer_destroy(pending.timer);
  pending = Pending{};
  if (!p.focusTop || xvt_scr_get_focus_topwin() == p.focusTop) ShowTip(p);
  return true;
}

void TipButtonGone(XvtWindow win) {
  if (pending.win == win) ForgetPending();
  if (shown.owner == win) DestroyTip();
}

void TipCancel() {
  ForgetPending();
  DestroyTip();
}

// One font, made at the first call and kept for the run; callers share it and must not destroy it.
XvtFont TipFont() {
  static XvtFont font = [] {
    XvtFont f = xvt_font_create();
    xvt_font_set_family(f, "Arial");
    xvt_font_set_size(f, 10);
    return f;
  }();
  return font;
}

bool TipShown() { return shown.tip && xvt_vobj_is_valid(shown.tip); }

bool TipIsWindow(XvtWindow win) {
  if (!TipShown() || !win) return false;
  for (XvtWindow w = shown.tip; w && w != xvt_app_get_screen_win(); w = xvt_vobj_get_parent(w))
    if (w == win) return true;
  return false;
}

XvtWindow TipWindow() { return TipShown() ? shown.tip : NULL_WIN; }

// Without this, GiveFocusBack would find the old window invalid and leave the focus where it is.
void TipReplaceWindow(XvtWindow oldWin, XvtWindow newWin) {
  if (shown.focus == oldWin) shown.focus = newWin;
}
