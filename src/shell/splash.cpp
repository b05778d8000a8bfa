/*
 * Shows one banner window, used at start-up and as the About box, and takes it down on input, on
 * request or after a delay. SplashOpen creates the window, and its E_CREATE event stores the
 * handle in the shared static that the other functions test. SplashCloseAfter then sets a deadline
 * that an idle task polls, so it has an effect only once the window is open.
 */
#include "shell/splash.h"

#include <string>

#include "crud/task.h"
#include "platform/sys/xvt_clock.h"
#include "platform/toolkit/xvt_dlg.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_image.h"
#include "platform/toolkit/xvt_wdef.h"
#include "platform/toolkit/xvt_win.h"
#include "resources/res.h"
#include "shell/alert.h"
#include "shell/messages.h"

namespace {

constexpr long kSplashWindow = 126;
constexpr long kBannerBrelvo = 9000;
constexpr long kBannerPrevious = 9001;
XvtWindow splash = NULL_WIN;
time_t deadline = 0;

void SplashCloseIdle(void*) {
  if (!xvt_vobj_is_valid(splash)) {
    splash = NULL_WIN;
    IdleTaskRemove(SplashCloseIdle, nullptr);
    return;
  }
  if (deadline < xvt_time_now()) SplashClose();
}

}  // namespace

bool SplashShown() { return splash && xvt_vobj_is_valid(splash); }
// The null test matters: with no splash open, NULL_WIN would otherwise match.
bool IsSplashWindow(XvtWindow win) { return win && win == splash; }

void AboutSetTitle(XvtWindow win) { xvt_vobj_set_title(win, (std::string("About ") + AppName()).c_str()); }

void AboutDraw(XvtWindow win) {
  XvtImage image = xvt_res_get_image(std::string(AppName()) == "Tessmor" ? kBannerPrevious : kBannerBrelvo);
  if (!image) return;
  XvtRect r{};
  xvt_vobj_get_client_rect(win, &r);
  short w = 0, h = 0;
  xvt_image_get_dimensions(image, &w, &h);
  // XvtRect runs top, left, bottom, right, so height comes before width.
  XvtRect src{0, 0, h, w};
  xvt_dwin_draw_image(win, image, &r, &src);
  xvt_image_destroy(image);
}

long SplashWinEvent(XvtWindow win, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE:
      splash = win;
      AboutSetTitle(win);
      break;
    case E_DESTROY:
      if (win == splash) splash = NULL_WIN;
      IdleTaskRemove(SplashCloseIdle, nullptr);
      break;
    case E_UPDATE:
      // Leaves a plain white window when the banner resource can't be loaded.
      xvt_dwin_clear(win, 0xFFFFFF);
      AboutDraw(win);
      break;
    case E_CLOSE:
    case E_MOUSE_DOWN:
    case E_CHAR:
    case E_CONTROL:
      xvt_vobj_destroy(win);
      break;
    default:
      break;
  }
  return 0;
}

XvtWindow SplashOpen(XvtWindow parent, bool activate) {
  // One handle and one deadline serve every splash, so an open one goes first and takes its
  // pending timeout with it.
  if (SplashShown()) SplashClose();
  XvtWinDef* defs = xvt_res_get_win_def(kSplashWindow);
  if (!defs) return NULL_WIN;
  XvtRect outer{};
  xvt_vobj_get_outer_rect(parent, &outer);
  const int w = defs[0].rect.right - defs[0].rect.left;
  const int h = defs[0].rect.bottom - defs[0].rect.top;
  const int left = outer.left / 4 + outer.right / 4 - w / 2;
  const int top = outer.top / 4 + outer.bottom / 4 - h / 2;
  defs[0].rect = XvtRect{static_cast<short>(top), static_cast<short>(left), static_cast<short>(top + h),
                         static_cast<short>(left + w)};
  XvtWindow win = xvt_win_create_def(defs, parent, 0, SplashWinEvent, 0);
  // Freed before the result is tested, so the failure path doesn't leak the definition.
  xvt_res_free_win_def(defs);
  if (!win) {
    MsgError("Can't open window");
    return NULL_WIN;
  }
  if (activate) {
    xvt_vobj_set_visible(win, true);
    xvt_vobj_raise(win);
  } else {
    xvt_vobj_show_inactive(win);
  }
  return win;
}

void SplashCloseAfter(int seconds) {
  if (!SplashShown()) return;
  // At clock 1000, 3 seconds gives 1003, and the strict comparison in SplashCloseIdle first passes
  // at 1004. A negative value gives 0, already past at the next idle call.
  deadline = seconds < 0 ? 0 : xvt_time_now() + seconds;
  IdleTaskAdd(SplashCloseIdle, nullptr);
}

void SplashClose() {
  if (SplashShown()) xvt_vobj_destroy(splash);
  splash = NULL_WIN;
  IdleTaskRemove(SplashCloseIdle, nullptr);
}
