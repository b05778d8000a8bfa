/*
 * Keeps one page window's tool bar at the bottom of the main window and sizes the area above it.
 * Three variables hold the state: the page window docked for, its bar, and the bar it replaced.
 * BarsDockActive changes them when another window comes to the front, and BarsLayout turns them
 * into positions, hiding the replaced bar. A bar must pass through BarsForget when it goes away,
 * so that its handle is not kept.
 */
#include "shell/dock.h"

#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/pagewin.h"
#include "shell/tool_tips.h"
#include "shell/prefs.h"
#include "shell/toolbar.h"

namespace {

PageWindow* dockedFor = nullptr;
XvtWindow bottomBar = NULL_WIN;
XvtWindow previousBottom = NULL_WIN;

}  // namespace

bool BarsDocked() { return PrefsGet().toolbarDocked != 0; }

// Both limits must hold: 650 x 500 is small, 651 x 400 is not.
bool FrameIsSmall(const XvtRect& r) { return r.right - r.left <= 650 && r.bottom - r.top <= 500; }

PageWindow* BarsDockedFor() { return dockedFor; }
XvtWindow BarsDockedBottom() { return bottomBar; }

void BarsForget(XvtWindow bar) {
  if (!bar) return;
  if (bar == bottomBar) {
    bottomBar = NULL_WIN;
    // With no window recorded, the next BarsDockActive docks again even for the same page window
    // instead of returning early.
    dockedFor = nullptr;
  }
  if (bar == previousBottom) previousBottom = NULL_WIN;
}

void BarsSetDocked(bool docked) {
  Prefs& p = PrefsGet();
  if ((p.toolbarDocked != 0) == docked) return;
  p.toolbarDocked = docked ? 1 : 0;
  PrefsChanged();
  // Cleared before the rebuild, since a remembered window would make BarsDockActive skip docking
  // its new bar.
  dockedFor = nullptr;
  bottomBar = previousBottom = NULL_WIN;
  ToolbarRebuildAll();  // docks the window in front again
  BarsLayout();
  PrefsWriteFile();
}

void BarsDockActive() {
  if (!BarsDocked()) {
    dockedFor = nullptr;
    bottomBar = NULL_WIN;
    BarsLayout();
    return;
  }
  PageWindow* pw = PageWindowCurrent();
  if (!pw || pw == dockedFor) return;
  if (dockedFor) previousBottom = bottomBar;
  dockedFor = pw;
  // A tip of the bar going away would stay behind.
  TipCancel();
  bottomBar = pw->toolbar;
  BarsLayout();
}

void BarsLayout() {
  XvtWindow task = xvt_app_get_task_win();
  if (!task) return;
  XvtRect client{};
  xvt_vobj_get_client_rect(task, &client);
  if (!BarsDocked()) {
    xvtk_child_area_set_rect(nullptr);  // the area fills the window and follows it
    return;
  }
  const int inset = FrameIsSmall(client) ? 0 : kDockInset;
  const bool bottom = bottomBar && xvt_vobj_is_valid(bottomBar);
  // With a bar docked, a client area of 800 x 600 from 0,0 gives top 4, left 4, bottom 600 - 4 -
  // 28 = 568 and right 796.
  XvtRect area{static_cast<short>(client.top + inset), static_cast<short>(client.left + inset),
               static_cast<short>(client.bottom - inset - (bottom ? kDockBottomHeight : 0)),
               static_cast<short>(client.right - inset)};
  if (area.bottom <= area.top) area.bottom = static_cast<short>(area.top + 1);
  xvtk_child_area_set_rect(&area);
  if (previousBottom && previousBottom != bottomBar && xvt_vobj_is_valid(previousBottom))
    xvt_vobj_set_visible(previousBottom, false);
  if (bottom) {
    XvtRect r{};
    xvt_vobj_get_client_rect(bottomBar, &r);
    const short top = static_cast<short>(client.bottom - kDockBottomHeight + kToolbarTop);
    XvtRect placed{top, 0, static_cast<short>(top + r.bottom), r.right};
    xvt_vobj_move(bottomBar, &placed);
    xvt_vobj_set_visible(bottomBar, true);
    xvt_dwin_invalidate_rect(bottomBar, nullptr);
  }
}

void BarsRelayoutLater() {
  if (BarsDocked()) BarsLayout();
}
