/*
 * Shows a delayed text pop-up for one dialog control at a time, with its whole state in the single
 * hint record. HintShow stores the request with a deadline and registers HintIdle, which waits for
 * that time, unregisters itself and has HintOpen measure, place and show the window. TakeDown
 * undoes whichever stage was reached, a waiting callback or an open pop-up, and runs before a
 * different request is stored.
 */
#include "shell/hint.h"

#include <algorithm>
#include <string>

#include "crud/task.h"
#include "platform/sys/xvt_clock.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_font.h"

namespace {

constexpr uint32_t kFirstDelay = 3000;
constexpr uint32_t kNextDelay = 250;
const XvtColor kHintBack = 0xFFFFCC;  // light yellow

XvtFont HintFont() {
  static XvtFont font = nullptr;
  if (!font) {
    font = xvt_font_create();
    xvt_font_set_family(font, "arial");
    xvt_font_set_size(font, 9);
  }
  return font;
}

int LineHeight() {
  int leading = 0, ascent = 0, descent = 0;
  xvt_font_get_metrics(HintFont(), &leading, &ascent, &descent);
  return leading + ascent + descent;
}

struct HintState {
  XvtWindow win = NULL_WIN;   // the dialog the hint belongs to
  short ctl = 0;
  std::string text;
  uint32_t deadline = 0;
  bool pending = false;       // the idle callback is registered
  XvtWindow popup = NULL_WIN;
  uint32_t delay = kFirstDelay;
};
HintState hint;

long HintPopupEvent(XvtWindow win, XvtEvent* ev) {
  switch (ev->type) {
    case E_UPDATE: {
      xvt_dwin_clear(win, kHintBack);
      xvt_dwin_set_back_color(win, kHintBack);
      xvt_dwin_set_fore_color(win, XVT_COLOR_BLACK);
      xvt_dwin_set_font(win, HintFont());
      // One line after another, as the hint's text breaks them.
      int leading = 0, ascent = 0, descent = 0;
      xvt_font_get_metrics(HintFont(), &leading, &ascent, &descent);
      const int line = leading + ascent + descent;
      int y = 2 + ascent;
      const std::string& t = hint.text;
      // The <= makes text ending in a line break, and empty text, yield one last empty line.
      // HintOpen counts lines with the same loop, so the height fits what is drawn here.
      for (size_t at = 0; at <= t.size();) {
        size_t end = t.find('\n', at);
        if (end == std::string::npos) end = t.size();
        xvt_dwin_draw_text(win, 4, y, t.c_str() + at, static_cast<int>(end - at));
        y += line;
        at = end + 1;
      }
      break;
    }
    case E_MOUSE_DOWN:
    case E_MOUSE_MOVE:
    case E_CHAR:
      // Any touch of the pop-up takes it down.
      xvt_vobj_destroy(win);
      break;
    case E_DESTROY:
      if (hint.popup == win) hint.popup = NULL_WIN;
      break;
    default:
      break;
  }
  return 0;
}

void HintOpen() {
  // The dialog may have been destroyed during the delay.
  if (!xvt_vobj_is_valid(hint.win)) return;
  XvtRect outer{};
  xvt_vobj_get_outer_rect(hint.win, &outer);
  XvtRect r{0, 0, 1, 1};
  // Made invisible and 1 by 1 at first, because measuring the text and the border needs an
  // existing window.
  hint.popup = xvt_win_create(W_PLAIN, &r, "", 0, xvt_app_get_screen_win(), WSF_INVISIBLE, HintPopupEvent, 0);
  if (hint.popup == NULL_WIN) return;
  // The pop-up's size follows its lines.
  xvt_dwin_set_font(hint.popup, HintFont());
  int lines = 0, width = 0;
  for (size_t at = 0; at <= hint.text.size();) {
    size_t end = hint.text.find('\n', at);
    if (end == std::string::npos) end = hint.text.size();
    width = std::max(width, xvt_dwin_get_text_width(hint.popup, hint.text.c_str() + at, static_cast<int>(end - at)));
    ++lines;
    at = end + 1;
  }
  // Room for the margins used in E_UPDATE: 4 pixels at each side, 2 above and 2 below.
  const int w = width + 8, h = lines * LineHeight() + 4;
  const long screenH = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT);
  int top = outer.bottom + 2;
  // Near the bottom of the screen it goes above the dialog instead.
  if (outer.bottom > screenH - 50) top = outer.top - 32;
  // The pop-up's own border: its outer corner goes where the hint belongs.
  XvtRect po{};
  xvt_vobj_get_outer_rect(hint.popup, &po);
  XvtPoint origin{0, 0};
  xvt_vobj_translate_points(hint.popup, xvt_app_get_screen_win(), &origin, 1);
  const int left = outer.left + 2 + (origin.h - po.left);
  top += origin.v - po.top;
  r = XvtRect{static_cast<short>(top), static_cast<short>(left), static_cast<short>(top + h),
              static_cast<short>(left + w)};
  xvt_vobj_move(hint.popup, &r);
  xvt_vobj_show_inactive(hint.popup);
}

void HintIdle(void*) {
  // The signed difference stays right when the tick counter wraps: at 0xFFFFFFFE with a deadline
  // of 5 it is -7, so the wait goes on.
  if (static_cast<int32_t>(xvt_time_get_ticks() - hint.deadline) < 0) return;
  IdleTaskRemove(HintIdle, nullptr);
  hint.pending = false;
  HintOpen();
  // The next hint follows quickly.
  hint.delay = kNextDelay;
}

void TakeDown() {
  if (hint.popup != NULL_WIN) {
    XvtWindow p = hint.popup;
    // Cleared before the destroy, so the record no longer names the window when its E_DESTROY
    // arrives.
    hint.popup = NULL_WIN;
    if (xvt_vobj_is_valid(p)) xvt_vobj_destroy(p);
  }
  if (hint.pending) {
    IdleTaskRemove(HintIdle, nullptr);
    hint.pending = false;
  }
}

}  // namespace

void HintShow(XvtWindow win, short ctl, const char* text) {
  // Repeating a request neither restarts its delay nor makes the pop-up flicker. Once the user has
  // dismissed the pop-up, the same control can ask again.
  if (hint.win == win && hint.ctl == ctl && (hint.pending || hint.popup != NULL_WIN)) return;
  // Another dialog starts over with the long delay; this must come before the deadline is worked
  // out.
  if (hint.win != win) hint.delay = kFirstDelay;
  TakeDown();
  hint.win = win;
  hint.ctl = ctl;
  hint.text = text ? text : "";
  hint.deadline = xvt_time_get_ticks() + hint.delay;
  IdleTaskAdd(HintIdle, nullptr);
  hint.pending = true;
}

void HintHide() {
  TakeDown();
  // The window is kept, so the next hint in the same dialog still comes after the short delay.
  hint.ctl = 0;
}

// Lasts until a hint comes due, which sets 250, or a different window asks, which sets 3000.
void HintSetDelay(uint32_t ms) { hint.delay = ms; }
uint32_t HintDelay() { return hint.delay; }
XvtWindow HintWindow() { return hint.popup; }
