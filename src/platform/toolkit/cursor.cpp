// Cursors of windows, the busy cursor, and the beep.
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QPixmap>

#include <cstring>
#include <map>
#include <vector>

#include "platform/toolkit/win_widgets.h"

namespace {

// A registered shape becomes a cursor (a pixmap on the display) only when a
// window first shows it: the program registers all its shapes at start-up
// and most are never shown in a session.
struct Shape {
  // Rows from top to bottom without padding, width * height pixels in all.
  std::vector<uint32_t> argb;
  int width = 0, height = 0;
  XvtPoint hotspot{};
};
// Between calls an id is in at most one of these maps: in shapes until first shown, then in
// custom.
std::map<int, Shape> shapes;
std::map<int, QCursor> custom;
bool busy = false;
int beeps = 0;

// The pointer refers to a map entry and holds until the id is registered again. Null means no such
// shape.
const QCursor* Custom(int id) {
  if (auto it = custom.find(id); it != custom.end()) return &it->second;
  auto s = shapes.find(id);
  if (s == shapes.end()) return nullptr;
  const Shape& sh = s->second;
  QImage img(sh.width, sh.height, QImage::Format_ARGB32);
  for (int y = 0; y < sh.height; ++y)
    std::memcpy(img.scanLine(y), sh.argb.data() + static_cast<size_t>(y) * sh.width,
                static_cast<size_t>(sh.width) * sizeof(uint32_t));
  const QCursor& made =
      custom.emplace(id, QCursor(QPixmap::fromImage(img), sh.hotspot.h, sh.hotspot.v)).first->second;
  // Frees the pixels, which the cursor no longer needs. sh is dead after this, while made refers
  // to the other map.
  shapes.erase(s);
  return &made;
}

QCursor CursorFor(int id) {
  switch (id) {
    case CURSOR_IBEAM: return QCursor(Qt::IBeamCursor);
    case CURSOR_CROSS: return QCursor(Qt::CrossCursor);
    case CURSOR_WAIT: return QCursor(Qt::WaitCursor);
    case CURSOR_PLUS: return QCursor(Qt::CrossCursor);
    default: break;
  }
  const QCursor* c = Custom(id);
  // An id nobody has registered shows the arrow.
  return c ? *c : QCursor(Qt::ArrowCursor);
}

}  // namespace

void xvt_win_set_cursor(XvtWindow win, int cursor) {
  XvtWinExt* x = window_ext(win);
  if (!x || !x->canvas) return;
  // The id is kept even if no shape exists for it yet, so a later registration finds this window
  // and updates it.
  x->cursor = cursor;
  x->canvas->setCursor(CursorFor(cursor));
}

int xvt_win_get_cursor(XvtWindow win) {
  XvtWinExt* x = window_ext(win);
  return x ? x->cursor : CURSOR_ARROW;
}

// Registers or replaces a shape, copying the pixels. The hotspot must lie inside the image: a
// width of 16 allows 0 to 15.
bool xvt_cursor_register(int id, const uint32_t* argb, int width, int height, XvtPoint hotspot) {
  if (id < 100 || !argb || width <= 0 || height <= 0 || width > 256 || height > 256) return false;
  if (hotspot.h < 0 || hotspot.v < 0 || hotspot.h >= width || hotspot.v >= height) return false;
  if (!app_ensure_qt()) return false;
  // Custom looks here first, so a cursor left over from an earlier registration would hide the new
  // shape.
  custom.erase(id);
  Shape& sh = shapes[id];
  sh.argb.assign(argb, argb + static_cast<size_t>(width) * height);
  sh.width = width;
  sh.height = height;
  sh.hotspot = hotspot;
  // Windows already showing it take the new shape.
  for (XvtWindowRec* w : window_all_live())
    if (XvtWinExt* x = window_ext(w); x && x->cursor == id && x->canvas) x->canvas->setCursor(*Custom(id));
  return true;
}

void xvt_scr_set_busy_cursor() {
  if (!app_ensure_qt()) return;
  // Qt stacks override cursors; the flag keeps repeated calls down to one entry, which a single
  // restore removes.
  if (!busy) {
    busy = true;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
  // Runs on each call, also when the busy cursor is already up.
  app_post_busy_end();
}

void app_busy_cursor_restore() {
  // Without this test a call with no busy cursor could pop an override set elsewhere.
  if (!busy) return;
  busy = false;
  QApplication::restoreOverrideCursor();
}

bool cursor_busy_shown() { return busy; }

void xvt_scr_beep() {
  // Counted even when there is no application object to sound it.
  ++beeps;
  if (qApp) QApplication::beep();
}

int cursor_beep_count() { return beeps; }
