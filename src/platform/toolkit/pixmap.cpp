// Off-screen pixmaps, copying between drawables, and palettes (kept for
// their callers only: the display is always true colour).
#include <QImage>

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "platform/toolkit/draw_internal.h"
#include "platform/toolkit/xvt_win.h"

namespace {
// Largest pixmap area: 64 M pixels (256 MB of backing image).
constexpr int64_t kMaxPixmapArea = int64_t{1} << 26;
constexpr int kMaxPixmapSide = 32767;
}  // namespace

void DrawInvalidate(XvtWindow win, const XvtRect& r) {
  if (!win || win->kind == XvtWinKind::Pixmap || win->kind == XvtWinKind::Measure) return;
  xvt_dwin_invalidate_rect(win, &r);
}

XvtWindow xvtk_pmap_create(XvtWindow parent, int /*type*/, int width, int height, long /*reserved*/) {
  if (width <= 0 || height <= 0 || width > kMaxPixmapSide || height > kMaxPixmapSide) return NULL_WIN;
  if (int64_t{width} * height > kMaxPixmapArea) return NULL_WIN;
  if (parent && !window_is_live(parent)) parent = nullptr;
  XvtWindowRec* w = window_create_bare(XvtWinKind::Pixmap, parent, width, height);
  if (!w) return NULL_WIN;
  if (!w->surface.state) surface_init(w->surface, width, height);
  if (w->surface.image.isNull()) {  // no memory for the backing image
    window_destroy_bare(w);
    return NULL_WIN;
  }
  return w;
}

void xvt_dwin_draw_pmap(XvtWindow dest, XvtWindow pixmap, const XvtRect* dest_rect,
                        const XvtRect* src_rect) {
  XvtSurface* d = DrawSurface(dest);
  if (!d || !pixmap || !window_is_live(pixmap) || !dest_rect || !src_rect) return;
  const QImage& from = surface_image(pixmap->surface);
  if (from.isNull()) return;
  QRect src = RectToQRect(*src_rect);
  QRect dst = RectToQRect(*dest_rect);
  if (src.isEmpty() || dst.isEmpty()) return;
  // Parts of the source outside the pixmap are not drawn; shrink the
  // destination in step when the copy is not scaled.
  const QRect inside = src & from.rect();
  if (inside.isEmpty()) return;
  if (src.size() == dst.size()) {
    dst = QRect(dst.topLeft() + (inside.topLeft() - src.topLeft()), inside.size());
    src = inside;
  }
  // Drawing a pixmap into itself reads from a copy.
  const QImage copy = (pixmap == dest) ? from.copy() : QImage();
  const QImage& img = (pixmap == dest) ? copy : from;
  if (src.size() == dst.size()) {
    // Unscaled: whole rows, the hot path of composing redraws off screen.
    const QRect area = dst & DrawClipRect(*d);
    if (area.isEmpty()) return;
    const int dx = src.left() - dst.left(), dy = src.top() - dst.top();
    const int n = area.width();
    // Pixels of a backing image already carry an opaque alpha: whole rows
    // are copied as they are.
    const bool opaque = img.format() == QImage::Format_RGB32;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      const uint32_t* in = reinterpret_cast<const uint32_t*>(img.constScanLine(y + dy)) + area.left() + dx;
      uint32_t* out = reinterpret_cast<uint32_t*>(d->image.scanLine(y)) + area.left();
      if (opaque) std::memcpy(out, in, static_cast<size_t>(n) * sizeof(uint32_t));
      else
        for (int i = 0; i < n; ++i) out[i] = 0xFF000000u | (in[i] & 0xFFFFFFu);
    }
    DrawTouched(dest, area);
    return;
  }
  const QRect valid = img.rect();
  DrawBlitScaled(dest, *d, dst, src, [&](int x, int y) -> uint32_t {
    if (!valid.contains(x, y)) return 0xFFFFFF;
    return reinterpret_cast<const uint32_t*>(img.constScanLine(y))[x];
  });
}

// ---- palettes -------------------------------------------------------------------

struct XvtPaletteRec {
  std::vector<XvtColor> colors;
};

namespace {
constexpr int kMaxPaletteColors = 256;
std::unordered_set<const XvtPaletteRec*>& LivePalettes() {
  static std::unordered_set<const XvtPaletteRec*> live;
  return live;
}
bool PaletteIsLive(const XvtPaletteRec* p) { return p && LivePalettes().count(p) != 0; }
}  // namespace

XvtPalette xvtv_palet_create(int /*type*/, long /*reserved*/) {
  auto* p = new XvtPaletteRec;
  LivePalettes().insert(p);
  return p;
}

void xvtv_palet_destroy(XvtPalette palette) {
  if (!PaletteIsLive(palette)) return;
  LivePalettes().erase(palette);
  delete palette;
}

int xvtv_palet_add_colors(XvtPalette palette, const XvtColor* colors, int ncolors) {
  if (!PaletteIsLive(palette) || !colors || ncolors <= 0) return 0;
  const int room = kMaxPaletteColors - static_cast<int>(palette->colors.size());
  const int n = std::min(ncolors, std::max(room, 0));
  for (int i = 0; i < n; ++i) palette->colors.push_back(xvt_color_get_rgb(colors[i]));
  return n;
}

int xvtv_palet_get_ncolors(XvtPalette palette) {
  return PaletteIsLive(palette) ? static_cast<int>(palette->colors.size()) : 0;
}

void xvt_vobj_set_palet(XvtWindow, XvtPalette) {
  // True colour: a window's pixels never depend on a palette.
}
