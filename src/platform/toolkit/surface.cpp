// Backing images and drawing state of every drawable, the draw tools, and
// the compositing of coverage masks into backing images (copy and
// exclusive-or).
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>

#include "platform/toolkit/draw_internal.h"

namespace {
// The top byte is 0xFF because the RGB32 format expects it so. The drawing code below keeps to
// that: plain writes set the byte, and exclusive-or changes only the low 24 bits.
constexpr uint32_t kWhitePixel = 0xFFFFFFFFu;

// A width or height of zero or less gives a null image, so callers must be ready for one. New area
// starts out white.
QImage NewBackingImage(int width, int height) {
  if (width <= 0 || height <= 0) return QImage();
  QImage img(width, height, QImage::Format_RGB32);
  if (!img.isNull()) img.fill(kWhitePixel);
  return img;
}
}  // namespace

// Any earlier state is deleted here, so `s.state` must be null or owned by this surface. Clip and
// tools go back to their defaults.
void surface_init(XvtSurface& s, int width, int height) {
  DrawTextRelease(s);
  s.image = NewBackingImage(width, height);
  // A negative pending width means that no resize is waiting; the other functions test the width
  // alone.
  s.pendingWidth = s.pendingHeight = -1;
  delete s.state;
  s.state = new XvtDrawState;
}

// With the state gone, DrawState returns null for the window, and the tool, clip and drawing calls
// that go through it do nothing.
void surface_free(XvtSurface& s) {
  DrawTextRelease(s);
  delete s.state;
  s.state = nullptr;
  s.image = QImage();
  s.pendingWidth = s.pendingHeight = -1;
}

// Only notes the new size; surface_image makes the new image when somebody needs the pixels, so a
// run of resizes costs one allocation. The keep size is the smallest extent seen during the run.
// An image 100 wide that goes to 60 and then 120 keeps 60 columns, and the other 60 come out
// white, just as if each step had been carried out.
void surface_resize(XvtSurface& s, int width, int height) {
  if (!s.state) s.state = new XvtDrawState;
  // First resize since the image was last made: what can be kept starts as the whole image.
  if (s.pendingWidth < 0) {
    if (s.image.width() == width && s.image.height() == height) return;
    s.keepWidth = s.image.width();
    s.keepHeight = s.image.height();
  }
  s.keepWidth = std::min(s.keepWidth, width);
  s.keepHeight = std::min(s.keepHeight, height);
  s.pendingWidth = width;
  s.pendingHeight = height;
  // Back at the image's own size with nothing lost on the way: nothing to make.
  if (width == s.image.width() && height == s.image.height() && s.keepWidth == width && s.keepHeight == height)
    s.pendingWidth = s.pendingHeight = -1;
}

// Carries out a waiting resize before handing out the image. Code that reads or writes pixels must
// come through here, or it works on the old size.
QImage& surface_image(XvtSurface& s) {
  if (s.pendingWidth < 0) return s.image;
  const int width = s.pendingWidth, height = s.pendingHeight;
  s.pendingWidth = s.pendingHeight = -1;
  DrawTextRelease(s);
  QImage img = NewBackingImage(width, height);
  if (!img.isNull() && !s.image.isNull()) {
    // Both images are RGB32 with four bytes to a pixel, so the surviving part is copied row by
    // row; the rest stays white.
    const int w = std::min({s.keepWidth, width, s.image.width()});
    const int h = std::min({s.keepHeight, height, s.image.height()});
    for (int y = 0; y < h; ++y)
      std::memcpy(img.scanLine(y), s.image.constScanLine(y), static_cast<size_t>(std::max(w, 0)) * 4);
  }
  s.image = img;
  return s.image;
}

// Gives the waiting size without making the image, so asking for the size stays cheap.
QSize surface_size(const XvtSurface& s) {
  return s.pendingWidth < 0 ? s.image.size() : QSize(s.pendingWidth, s.pendingHeight);
}

// For calls that need only the tools or the clip: a waiting resize is left waiting. Null for a
// dead window or one without drawing state.
XvtSurface* DrawState(XvtWindow win) {
  if (!win || !window_is_live(win)) return nullptr;
  if (!win->surface.state) return nullptr;
  return &win->surface;
}

// For calls that draw: like DrawState, but the image is brought up to its present size first.
XvtSurface* DrawSurface(XvtWindow win) {
  XvtSurface* s = DrawState(win);
  if (s) surface_image(*s);
  return s;
}

// Measured against the image as it stands, not a waiting size, so the surface should come from
// DrawSurface.
QRect DrawClipRect(const XvtSurface& s) {
  QRect all = s.image.rect();
  if (s.state && s.state->has_clip) return all & s.state->clip;
  return all;
}

void DrawTouched(XvtWindow win, const QRect& r) {
  if (!r.isEmpty()) window_surface_touched(win, r);
}

// The part of `r` outside the mask's box is dropped. A row starts at the box's left edge, so with
// a box from x = 10, a fill from x = 12 starts at offset 2.
void DrawMask::fillRect(const QRect& r, uint8_t v) {
  const QRect a = r & box;
  if (a.isEmpty()) return;
  for (int y = a.top(); y <= a.bottom(); ++y)
    std::memset(row(y) + (a.left() - box.left()), v, static_cast<size_t>(a.width()));
}

namespace {
// Exclusive-or with the inverted colour: red 0xFF0000 gives the mask 0x00FFFF, which turns white
// into red, and drawing it again brings the white back.
inline void PutPixel(uint32_t& px, uint32_t rgb, int mode) {
  if (mode == XVT_DRAW_XOR)
    px ^= (~rgb) & 0x00FFFFFFu;  // black inverts, white keeps
  else
    px = 0xFF000000u | rgb;
}
}  // namespace

// Paints outline and interior in one pass; either mask may be null. Only the image bounds limit
// the writing here, the state's clip is not consulted.
void DrawComposite(XvtWindow win, XvtSurface& s, const DrawMask* pen, XvtColor penColor,
                   const DrawMask* brush, XvtColor brushColor, int mode) {
  // The pen's box rules when there are two masks, so the brush mask must cover that box as well:
  // its rows are read over the same range.
  const DrawMask* any = pen ? pen : brush;
  if (!any || any->empty()) return;
  const QRect box = any->box & s.image.rect();
  if (box.isEmpty()) return;
  const uint32_t penRgb = xvt_color_get_rgb(penColor);
  const uint32_t brushRgb = xvt_color_get_rgb(brushColor);
  for (int y = box.top(); y <= box.bottom(); ++y) {
    auto* line = reinterpret_cast<uint32_t*>(s.image.scanLine(y));
    const uint8_t* pr = pen ? pen->row(y) : nullptr;
    const uint8_t* br = brush ? brush->row(y) : nullptr;
    const int pl = pen ? pen->box.left() : 0, bl = brush ? brush->box.left() : 0;
    for (int x = box.left(); x <= box.right(); ++x) {
      // The pen wins where both masks cover a pixel. Each pixel changes at most once, which
      // matters for exclusive-or, where a second change would mix both colours.
      if (pr && pr[x - pl])
        PutPixel(line[x], penRgb, mode);
      else if (br && br[x - bl])
        PutPixel(line[x], brushRgb, mode);
    }
  }
  DrawTouched(win, box);
}

// Here the mask holds degrees of coverage, from 0 (untouched) to 255 (full colour), so edges can
// be blended.
void DrawCompositeCoverage(XvtWindow win, XvtSurface& s, const DrawMask& cover, XvtColor color,
                           int mode) {
  if (cover.empty()) return;
  const QRect box = cover.box & s.image.rect();
  if (box.isEmpty()) return;
  const uint32_t rgb = xvt_color_get_rgb(color);
  const uint32_t cr = (rgb >> 16) & 0xFF, cg = (rgb >> 8) & 0xFF, cb = rgb & 0xFF;
  for (int y = box.top(); y <= box.bottom(); ++y) {
    auto* line = reinterpret_cast<uint32_t*>(s.image.scanLine(y));
    const uint8_t* m = cover.row(y);
    const int ml = cover.box.left();
    for (int x = box.left(); x <= box.right(); ++x) {
      const uint32_t a = m[x - ml];
      if (!a) continue;
      if (mode == XVT_DRAW_XOR) {
        // Exclusive-or cannot be applied in part, so coverage is cut at the middle: 127 leaves the
        // pixel, 128 changes it.
        if (a >= 128) line[x] ^= (~rgb) & 0x00FFFFFFu;
      } else if (a == 255) {
        line[x] = 0xFF000000u | rgb;
      } else {
        const uint32_t d = line[x];
        const uint32_t ia = 255 - a;
        // Weighted mean of old and new; the 127 rounds to the nearest value. Black at coverage 128
        // over white gives (255 * 127 + 0 + 127) / 255 = 127.
        const uint32_t r = (((d >> 16) & 0xFF) * ia + cr * a + 127) / 255;
        const uint32_t g = (((d >> 8) & 0xFF) * ia + cg * a + 127) / 255;
        const uint32_t b = ((d & 0xFF) * ia + cb * a + 127) / 255;
        line[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
      }
    }
  }
  DrawTouched(win, box);
}

// ---- colours and tools ----------------------------------------------------

uint32_t xvt_color_get_rgb(XvtColor color) {
  // Tagged toolkit colours name a standard colour in their top byte.
  switch (color >> 24) {
    case 0x07: return 0x000000;  // black
    case 0x09: return 0x808080;  // grey
    case 0x0A: return 0xC0C0C0;  // light grey
    case 0x0B: return 0xFFFFFF;  // white
    // Any other top byte is dropped, and the low 24 bits are the colour.
    default: return color & 0x00FFFFFFu;
  }
}

XvtDrawTools xvt_dwin_default_ctools() { return XvtDrawTools{}; }

// A window without drawing state yields the default tools, so `tools` is filled whenever it is not
// null.
void xvt_dwin_get_draw_ctools(XvtWindow win, XvtDrawTools* tools) {
  if (!tools) return;
  XvtSurface* s = DrawState(win);
  *tools = s ? s->state->tools : XvtDrawTools{};
}

void xvt_dwin_set_draw_ctools(XvtWindow win, const XvtDrawTools* tools) {
  XvtSurface* s = DrawState(win);
  if (s && tools) s->state->tools = *tools;
}

void xvt_dwin_set_cpen(XvtWindow win, const XvtCPen* pen) {
  XvtSurface* s = DrawState(win);
  if (s && pen) s->state->tools.pen = *pen;
}

void xvt_dwin_set_cbrush(XvtWindow win, const XvtCBrush* brush) {
  XvtSurface* s = DrawState(win);
  if (s && brush) s->state->tools.brush = *brush;
}

void xvt_dwin_set_fore_color(XvtWindow win, XvtColor color) {
  if (XvtSurface* s = DrawState(win)) s->state->tools.fore_color = color;
}

void xvt_dwin_set_back_color(XvtWindow win, XvtColor color) {
  if (XvtSurface* s = DrawState(win)) s->state->tools.back_color = color;
}

void xvt_dwin_set_draw_mode(XvtWindow win, int mode) {
  if (XvtSurface* s = DrawState(win)) s->state->tools.mode = mode;
}

// ---- clipping ---------------------------------------------------------------

void xvt_dwin_get_clip(XvtWindow win, XvtRect* rect) {
  if (!rect) return;
  *rect = XvtRect{};
  XvtSurface* s = DrawState(win);
  if (!s) return;
  // Without a clip the whole surface is reported, at its waiting size if a resize is pending.
  QRect r = s->state->has_clip ? s->state->clip : QRect(QPoint(0, 0), surface_size(*s));
  // An empty clip comes back with no extent but at its own position, so setting it again still
  // shuts out all drawing.
  if (r.isEmpty()) {
    rect->top = rect->bottom = static_cast<short>(std::clamp(r.top(), -32768, 32767));
    rect->left = rect->right = static_cast<short>(std::clamp(r.left(), -32768, 32767));
    return;
  }
  rect->top = static_cast<short>(r.top());
  rect->left = static_cast<short>(r.left());
  // QRect's bottom and right are the last pixels inside, XvtRect's lie one past them: rows 0 to 99
  // give bottom 100.
  rect->bottom = static_cast<short>(std::min(r.bottom() + 1, 32767));
  rect->right = static_cast<short>(std::min(r.right() + 1, 32767));
}

void xvt_dwin_set_clip(XvtWindow win, const XvtRect* rect) {
  XvtSurface* s = DrawState(win);
  if (!s) return;
  if (!rect) {
    s->state->has_clip = false;
    return;
  }
  QRect r = RectToQRect(*rect);
  // A clip that holds the whole surface is the same as none; keeping it as
  // none lets a saved-and-restored clip follow the window when it grows.
  const QSize size = surface_size(*s);
  if (!size.isEmpty() && r.contains(QRect(QPoint(0, 0), size))) {
    s->state->has_clip = false;
    return;
  }
  // An empty or inverted rectangle stays a clip, of no size at its top left corner. Dropping it
  // would open the whole surface to drawing instead of none.
  if (r.isEmpty()) r = QRect(rect->left, rect->top, 0, 0);
  s->state->has_clip = true;
  s->state->clip = r;
}

// A waiting resize is carried out first, so the answer fits the present size. Points outside the
// image and dead windows give 0, the same value as a black pixel.
uint32_t xvt_dwin_get_pixel(XvtWindow win, int x, int y) {
  if (!win || !window_is_live(win)) return 0;
  const QImage& img = surface_image(win->surface);
  if (!img.valid(x, y)) return 0;
  return reinterpret_cast<const uint32_t*>(img.constScanLine(y))[x] & 0x00FFFFFFu;
}
