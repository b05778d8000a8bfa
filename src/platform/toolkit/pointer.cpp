// The pointer's screen position (see xvt_pointer.h).
#include <QCursor>
#include <QGuiApplication>

#include "platform/toolkit/xvt_pointer.h"

namespace {

XvtPoint last{};

bool Offscreen() {
  static const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
  return offscreen;
}

}  // namespace

void xvtk_pointer_note(XvtPoint screen) { last = screen; }

XvtPoint xvtk_pointer_get_pos() {
  // Events injected by tests never move the system's cursor.
  if (!qGuiApp || Offscreen()) return last;
  const QPoint p = QCursor::pos();
  return XvtPoint{static_cast<short>(p.y()), static_cast<short>(p.x())};
}
