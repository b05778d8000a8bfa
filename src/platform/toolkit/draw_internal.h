// Internal to the toolkit layer: what the drawing, font, pixmap and image
// files share. Not included above src/platform/.
#pragma once
#include <QRawFont>
#include <QRect>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolkit/window_rec.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_image.h"

// A font's attributes. Handles given out by xvt_font_create are registered
// (FontIsLive); a drawable keeps an unregistered value of its own.
struct XvtFontRec {
  std::string family = "system";
  long size = 10;
  uint32_t style = 0;
  bool mapped = false;
};

// The drawing state of one surface.
struct XvtDrawState {
  XvtDrawTools tools;
  bool has_clip = false;
  QRect clip;  // surface coordinates, only when has_clip
  XvtPoint pos;
  XvtFontRec font;
};

// One installed face at one pixel size: the per-byte advances and glyphs
// that every measure and draw call uses.
struct FontFace {
  bool test = false;          // the hand-checkable test face (no raw font)
  QRawFont raw;
  QString family;             // family that actually draws
  int ppem = 0;               // em in pixels
  int points = 0;             // size the face was made for (clamped)
  int ascent = 0, descent = 0, leading = 0;
  int advance[256] = {};
  uint32_t glyph[256] = {};
};

bool FontIsLive(const XvtFontRec* f);
// The face that draws a font (never null; cached for the run).
const FontFace& FontFaceFor(const XvtFontRec& f);
// The family a requested name maps to.
QString FontMapFamily(const std::string& requested);
// Width of a byte run in a face (saturates at INT_MAX).
int FaceTextWidth(const FontFace& face, const char* text, long len);

// The surface of a live drawable that has a drawing state, or null; its
// image is made at the size last given (what drawing and reading need).
XvtSurface* DrawSurface(XvtWindow win);
// The same surface for its drawing state only (tools, font, clip, pen
// position): a query or a setting makes no image.
XvtSurface* DrawState(XvtWindow win);
// The surface area drawing may touch: the clip within the image.
QRect DrawClipRect(const XvtSurface& s);
// Ends the painter that text drawing keeps open on the surface's image,
// before that image is replaced or freed.
void DrawTextRelease(XvtSurface& s);
// Text drawn into a print window is also kept as text for the printed
// document (so it can be searched and copied there); other windows ignore it.
void PrintNoteText(XvtWindow win, const FontFace& face, int x, int y, const unsigned char* text, long len,
                   const QRect& clip);
// 0xFFRRGGBB of a colour word as stored in backing images.
inline uint32_t DrawPixelOf(XvtColor c) { return 0xFF000000u | xvt_color_get_rgb(c); }

// A coverage mask over a box of surface pixels: 0 uncovered, else covered
// (text masks hold 0..255 coverage).
struct DrawMask {
  QRect box;
  int stride = 0;  // bytes a row: the width rounded up to 4, so Qt can paint into it
  std::vector<uint8_t> bits;
  explicit DrawMask(const QRect& b)
      : box(b),
        stride(b.isEmpty() ? 0 : (b.width() + 3) & ~3),
        bits(static_cast<size_t>(stride) * (b.isEmpty() ? 0 : b.height()), 0) {}
  bool empty() const { return box.isEmpty(); }
  uint8_t* row(int y) { return bits.data() + static_cast<size_t>(y - box.top()) * stride; }
  const uint8_t* row(int y) const { return bits.data() + static_cast<size_t>(y - box.top()) * stride; }
  bool covered(int x, int y) const { return row(y)[x - box.left()] != 0; }
  void set(int x, int y, uint8_t v = 255) {
    if (box.contains(x, y)) row(y)[x - box.left()] = v;
  }
  void fillRect(const QRect& r, uint8_t v = 255);
};

// Writes masks into a surface: every pixel covered by `pen` takes the pen
// colour, every other pixel covered by `brush` the brush colour, each at
// most once, in copy or exclusive-or mode; either mask may be null. Both
// masks must have the same box. Reports the box as touched.
void DrawComposite(XvtWindow win, XvtSurface& s, const DrawMask* pen, XvtColor penColor,
                   const DrawMask* brush, XvtColor brushColor, int mode);
// Blends a coverage mask (0..255) in `color` (copy mode: weighted by
// coverage; exclusive-or: pixels of coverage >= 128).
void DrawCompositeCoverage(XvtWindow win, XvtSurface& s, const DrawMask& cover, XvtColor color,
                           int mode);

// Copies `src_rect` of a source into `dest_rect` of a surface, scaled by
// the nearest pixel, inside the clip. `fetch(x, y)` gives 0x00RRGGBB of a
// source pixel known to lie inside `src_rect`.
template <typename Fetch>
void DrawBlitScaled(XvtWindow win, XvtSurface& s, const QRect& dest_rect, const QRect& src_rect,
                    Fetch fetch);
// The same, leaving the destination pixels whose source pixel `shown(x, y)`
// hides untouched.
template <typename Fetch, typename Shown>
void DrawBlitScaledMasked(XvtWindow win, XvtSurface& s, const QRect& dest_rect, const QRect& src_rect,
                          Fetch fetch, Shown shown);

void DrawTouched(XvtWindow win, const QRect& r);
// Asks the window layer to repaint part of a window (nothing for pixmaps
// and the measuring window).
void DrawInvalidate(XvtWindow win, const XvtRect& r);

inline QRect RectToQRect(const XvtRect& r) {
  return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

template <typename Fetch>
void DrawBlitScaled(XvtWindow win, XvtSurface& s, const QRect& dest_rect, const QRect& src_rect,
                    Fetch fetch) {
  DrawBlitScaledMasked(win, s, dest_rect, src_rect, fetch, [](int, int) { return true; });
}

template <typename Fetch, typename Shown>
void DrawBlitScaledMasked(XvtWindow win, XvtSurface& s, const QRect& dest_rect, const QRect& src_rect,
                          Fetch fetch, Shown shown) {
  if (dest_rect.isEmpty() || src_rect.isEmpty()) return;
  const QRect area = dest_rect & DrawClipRect(s);
  if (area.isEmpty()) return;
  const int64_t dw = dest_rect.width(), dh = dest_rect.height();
  const int64_t sw = src_rect.width(), sh = src_rect.height();
  std::vector<int> srcx(static_cast<size_t>(area.width()));
  for (int x = area.left(); x <= area.right(); ++x) {
    // Centre of the destination pixel, mapped back into the source.
    srcx[static_cast<size_t>(x - area.left())] =
        src_rect.left() + xvtk_image_scaled_source(x - dest_rect.left(), dw, sw);
  }
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const int sy = src_rect.top() + xvtk_image_scaled_source(y - dest_rect.top(), dh, sh);
    auto* line = reinterpret_cast<uint32_t*>(s.image.scanLine(y));
    for (int x = area.left(); x <= area.right(); ++x) {
      const int sx = srcx[static_cast<size_t>(x - area.left())];
      if (shown(sx, sy)) line[x] = 0xFF000000u | (fetch(sx, sy) & 0xFFFFFFu);
    }
  }
  DrawTouched(win, area);
}
