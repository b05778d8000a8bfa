// Text drawing: each byte's glyph at the sum of the advances before it, so
// that drawing agrees with measuring to the pixel. Glyphs are rendered into
// a coverage mask and then written like any other shape (blended in copy
// mode, thresholded and inverted in exclusive-or mode).
#include <QGlyphRun>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/toolkit/draw_internal.h"

namespace {

// Horizontal and vertical room that glyph ink may take beyond the cell of
// advances and ascent/descent (italic overhangs, accents).
int InkPadH(const FontFace& face) { return face.test ? 0 : face.ppem / 2 + 2; }
int InkPadV(const FontFace& face) { return face.test ? 0 : face.ppem / 4 + 2; }

// The glyph run of the bytes whose ink can reach `area`, placed at the
// summed advances from x (positions relative to `origin`, baseline 0).
QGlyphRun GlyphRunFor(const FontFace& face, int x, const unsigned char* text, long len, const QRect& area,
                      QPoint origin) {
  const int pad = InkPadH(face);
  QList<quint32> glyphs;
  QList<QPointF> positions;
  long off = x;
  for (long i = 0; i < len; ++i) {
    const int a = face.advance[text[i]];
    if (off + a + pad >= area.left() && off - pad <= area.right()) {
      glyphs.push_back(face.glyph[text[i]]);
      positions.push_back(QPointF(static_cast<double>(off - origin.x()), 0.0));
    }
    off += a;
    if (off - pad > area.right()) break;
  }
  QGlyphRun run;
  run.setRawFont(face.raw);
  run.setGlyphIndexes(glyphs);
  run.setPositions(positions);
  return run;
}

// Draws the glyph coverage of a byte run into `m` (values 0..255).
void RenderGlyphs(DrawMask& m, const FontFace& face, int x, int y, const unsigned char* text,
                  long len, bool antialias) {
  if (m.empty()) return;
  if (face.test) {
    long off = x;
    for (long i = 0; i < len; ++i) {
      const int a = face.advance[text[i]];
      if (text[i] != 0x20 && a > 1) m.fillRect(QRect(static_cast<int>(off), y - face.ascent, a - 1, face.ascent));
      off += a;
      if (off > m.box.right()) break;
    }
    return;
  }
  const QGlyphRun run = GlyphRunFor(face, x, text, len, m.box, m.box.topLeft());
  if (run.glyphIndexes().isEmpty()) return;
  // Qt's glyph cache serves premultiplied ARGB targets; the mask takes the
  // alpha of each pixel.
  QImage cover(m.box.width(), m.box.height(), QImage::Format_ARGB32_Premultiplied);
  if (cover.isNull()) return;
  cover.fill(0);
  {
    QPainter p(&cover);
    p.setRenderHint(QPainter::TextAntialiasing, antialias);
    p.setRenderHint(QPainter::Antialiasing, antialias);
    p.setPen(QColor(0, 0, 0, 255));
    p.drawGlyphRun(QPointF(0.0, static_cast<double>(y - m.box.top())), run);
  }
  for (int r = 0; r < m.box.height(); ++r) {
    const auto* from = reinterpret_cast<const uint32_t*>(cover.constScanLine(r));
    uint8_t* to = m.row(m.box.top() + r);
    for (int c = 0; c < m.box.width(); ++c) to[c] = static_cast<uint8_t>(from[c] >> 24);
  }
}

// The painter of the last image text went into, kept open from one run to
// the next: a window's redraw draws hundreds of runs, and opening a painter
// for each cost more than drawing their glyphs. Direct pixel writes in
// between are fine (the raster painter works on the image's own bits); a
// change of bits (the image replaced or detached) opens a new one.
struct GlyphPainter {
  QImage* image = nullptr;
  const uchar* bits = nullptr;
  QPainter painter;
  QRect clip;
  uint32_t rgb = 0xFFFFFFFFu;
};

GlyphPainter& Kept() {
  static GlyphPainter* kept = new GlyphPainter;  // never destroyed: it may outlive the images
  return *kept;
}

QPainter& PainterFor(XvtSurface& s, const QRect& clip, uint32_t rgb) {
  GlyphPainter& g = Kept();
  if (g.image != &s.image || g.bits != s.image.constBits() || !g.painter.isActive()) {
    if (g.painter.isActive()) g.painter.end();
    g.painter.begin(&s.image);
    g.painter.setRenderHint(QPainter::TextAntialiasing, true);
    g.image = &s.image;
    g.bits = s.image.constBits();
    g.clip = QRect();
    g.rgb = 0xFFFFFFFFu;
  }
  if (clip != g.clip) {
    g.painter.setClipRect(clip);
    g.clip = clip;
  }
  if (rgb != g.rgb) {
    g.painter.setPen(QColor(static_cast<int>(rgb >> 16) & 0xFF, static_cast<int>(rgb >> 8) & 0xFF,
                            static_cast<int>(rgb) & 0xFF));
    g.rgb = rgb;
  }
  return g.painter;
}

// Copy mode with an installed face: Qt blends the glyphs straight into the
// backing image, each at its summed position. The glyphs' ink stays within
// `box` but for the clip, so the painter clips to the surface's clip.
void PaintGlyphs(XvtSurface& s, const FontFace& face, int x, int y, const unsigned char* text, long len,
                 const QRect& box, XvtColor color) {
  const QGlyphRun run = GlyphRunFor(face, x, text, len, box, QPoint(0, 0));
  if (run.glyphIndexes().isEmpty()) return;
  QPainter& p = PainterFor(s, DrawClipRect(s), xvt_color_get_rgb(color));
  p.drawGlyphRun(QPointF(0.0, static_cast<double>(y)), run);
}

}  // namespace

void DrawTextRelease(XvtSurface& s) {
  GlyphPainter& g = Kept();
  if (g.image != &s.image) return;
  if (g.painter.isActive()) g.painter.end();
  g.image = nullptr;
  g.bits = nullptr;
}

void xvt_dwin_draw_text(XvtWindow win, int x, int y, const char* text, int len) {
  XvtSurface* s = DrawSurface(win);
  if (!s || !text) return;
  const long n = len < 0 ? static_cast<long>(std::strlen(text)) : len;
  if (n == 0) return;
  const XvtDrawTools& t = s->state->tools;
  const FontFace& face = FontFaceFor(s->state->font);
  const int width = FaceTextWidth(face, text, n);
  const QRect clip = DrawClipRect(*s);
  const QRect cell(QPoint(x, y - face.ascent), QPoint(x + width - 1, y + face.descent - 1));
  const QRect ink = cell.adjusted(-InkPadH(face), -InkPadV(face), InkPadH(face), InkPadV(face));
  const QRect box = (t.opaque_text ? (ink | cell) : ink) & clip;
  if (box.isEmpty()) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  PrintNoteText(win, face, x, y, bytes, n, clip);
  if (t.mode == XVT_DRAW_XOR) {
    DrawMask glyphs(box);
    RenderGlyphs(glyphs, face, x, y, bytes, n, false);
    for (uint8_t& v : glyphs.bits) v = v >= 128 ? 255 : 0;
    DrawMask back(box);
    if (t.opaque_text) back.fillRect(cell);
    DrawComposite(win, *s, &glyphs, t.fore_color, t.opaque_text ? &back : nullptr, t.back_color,
                  XVT_DRAW_XOR);
    return;
  }
  if (t.opaque_text) {
    DrawMask back(cell & clip);
    back.fillRect(cell);
    DrawComposite(win, *s, nullptr, 0, &back, t.back_color, XVT_DRAW_COPY);
  }
  if (face.test) {
    DrawMask glyphs(box);
    RenderGlyphs(glyphs, face, x, y, bytes, n, true);
    DrawCompositeCoverage(win, *s, glyphs, t.fore_color, XVT_DRAW_COPY);
    return;
  }
  PaintGlyphs(*s, face, x, y, bytes, n, box, t.fore_color);
  DrawTouched(win, box);
}
