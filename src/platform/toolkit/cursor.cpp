// Cursors of windows, the busy cursor, and the beep.
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QPixmap>

#include <map>

#include "platform/toolkit/win_widgets.h"

namespace {

std::map<int, QCursor> custom;
bool busy = false;
int beeps = 0;

QCursor CursorFor(int id) {
  switch (id) {
    case CURSOR_IBEAM: return QCursor(Qt::IBeamCursor);
    case CURSOR_CROSS: return QCursor(Qt::CrossCursor);
    case CURSOR_WAIT: return QCursor(Qt::WaitCursor);
    case CURSOR_PLUS: return QCursor(Qt::CrossCursor);
    default: break;
  }
  auto it = custom.find(id);
  return it != custom.end() ? it->second : QCursor(Qt::ArrowCursor);
}

}  // namespace

void xvt_win_set_cursor(XvtWindow win, int cursor) {
  XvtWinExt* x = window_ext(win);
  if (!x || !x->canvas) return;
  x->cursor = cursor;
  x->canvas->setCursor(CursorFor(cursor));
}

int xvt_win_get_cursor(XvtWindow win) {
  XvtWinExt* x = window_ext(win);
  return x ? x->cursor : CURSOR_ARROW;
}

bool xvt_cursor_register(int id, const uint32_t* argb, int width, int height, XvtPoint hotspot) {
  if (id < 100 || !argb || width <= 0 || height <= 0 || width > 256 || height > 256) return false;
  if (hotspot.h < 0 || hotspot.v < 0 || hotspot.h >= width || hotspot.v >= height) return false;
  if (!app_ensure_qt()) return false;
  QImage img(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) img.setPixel(x, y, argb[static_cast<size_t>(y) * width + x]);
  custom[id] = QCursor(QPixmap::fromImage(img), hotspot.h, hotspot.v);
  // Windows already showing it take the new shape.
  for (XvtWindowRec* w : window_all_live())
    if (XvtWinExt* x = window_ext(w); x && x->cursor == id && x->canvas) x->canvas->setCursor(custom[id]);
  return true;
}

void xvt_scr_set_busy_cursor() {
  if (!app_ensure_qt()) return;
  if (!busy) {
    busy = true;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
  app_post_busy_end();
}

void app_busy_cursor_restore() {
  if (!busy) return;
  busy = false;
  QApplication::restoreOverrideCursor();
}

bool cursor_busy_shown() { return busy; }

void xvt_scr_beep() {
  ++beeps;
  if (qApp) QApplication::beep();
}

int cursor_beep_count() { return beeps; }
