// Start-up work on the display side that need not hold up the program.
//
// Reading the font configuration (dozens of XML files) is the largest single
// step before the first window can show text; it does not depend on anything
// the program does, so a thread of this layer does it while the toolkit
// connects to the display and the first windows are built. The toolkit's own
// font set-up then finds the configuration loaded (the library keeps one
// current configuration and takes whichever load finishes first).
//
// Requests to the display are sent when the event loop next waits; a window
// shown in the middle of a long step (the first page read and parsed) would
// reach the screen only after it. Flushing them at once lets the display map
// the window meanwhile.
#include <fontconfig/fontconfig.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <thread>

#include "platform/toolkit/win_internal.h"
#include "platform/toolkit/xvt_win.h"

void app_warm_fonts() {
  static bool started = false;
  if (started) return;
  started = true;
  std::thread([] { FcInit(); }).detach();
}

void xvtk_app_flush_display() {
  if (!qGuiApp) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 && x11->connection()) xcb_flush(x11->connection());
}
