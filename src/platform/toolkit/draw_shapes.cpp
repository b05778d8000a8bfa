// Lines, rectangles, ovals, arcs, polylines and polygons. Each shape is
// rasterised into pen and brush coverage masks (no anti-aliasing, exact
// integer rules of xvt_draw.h), which DrawComposite writes in copy or
// exclusive-or mode so that every pixel changes at most once per call.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

#include "platform/toolkit/draw_internal.h"

namespace {

bool PatternDraws(int pattern) { return pattern != XVT_PAT_NONE && pattern != XVT_PAT_HOLLOW; }

int PenWidth(const XvtCPen& pen) { return std::max<int>(1, pen.width); }

// Walks one-pixel lines with the pen's dash pattern, stamping the pen's
// width at every pixel that is "on". The dash phase runs on across the
// segments of one call.
class PenWalker {
 public:
  PenWalker(DrawMask& mask, const XvtCPen& pen) : mask_(mask), width_(PenWidth(pen)), style_(pen.style) {}

  // From (x0, y0) towards (x1, y1), the end pixel omitted.
  void line(int x0, int y0, int x1, int y1) {
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    int x = x0, y = y0;
    while (x != x1 || y != y1) {
      plot(x, y);
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y += sy;
      }
    }
  }

 private:
  void plot(int x, int y) {
    bool on = true;
    if (style_ == XVT_PEN_DOT)
      on = (phase_ % 2) == 0;
    else if (style_ == XVT_PEN_DASH)
      on = (phase_ % 8) < 6;
    ++phase_;
    if (!on) return;
    if (width_ == 1) {
      mask_.set(x, y);
    } else {
      const int lo = -(width_ - 1) / 2;
      mask_.fillRect(QRect(x + lo, y + lo, width_, width_));
    }
  }

  DrawMask& mask_;
  int width_;
  int style_;
  unsigned phase_ = 0;
};

// The box a set of points (with a pen of width w around them) may touch,
// within the clip.
QRect PointsBox(const XvtPoint* pts, int n, int w, const QRect& clip) {
  int l = pts[0].h, r = pts[0].h, t = pts[0].v, b = pts[0].v;
  for (int i = 1; i < n; ++i) {
    l = std::min<int>(l, pts[i].h);
    r = std::max<int>(r, pts[i].h);
    t = std::min<int>(t, pts[i].v);
    b = std::max<int>(b, pts[i].v);
  }
  return QRect(QPoint(l - w, t - w), QPoint(r + w, b + w)) & clip;
}

// The ellipse inscribed in a box of pixels; a pixel belongs to it when its
// centre lies inside.
struct Ellipse {
  double cx, cy, rx, ry;
  bool valid() const { return rx > 0 && ry > 0; }
  bool inside(int x, int y) const {
    if (!valid()) return false;
    const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
    return u * u + v * v <= 1.0;
  }
};

Ellipse EllipseOf(const QRect& r, int inset) {
  Ellipse e;
  e.cx = r.left() + r.width() / 2.0;
  e.cy = r.top() + r.height() / 2.0;
  e.rx = r.width() / 2.0 - inset;
  e.ry = r.height() / 2.0 - inset;
  return e;
}

void FillEllipse(DrawMask& m, const Ellipse& e) {
  if (!e.valid() || m.empty()) return;
  for (int y = m.box.top(); y <= m.box.bottom(); ++y) {
    uint8_t* row = m.row(y);
    for (int x = m.box.left(); x <= m.box.right(); ++x)
      if (e.inside(x, y)) row[x - m.box.left()] = 255;
  }
}

// The pen's ring of an oval: inside the outer ellipse and outside the one
// inset by the pen width. `keep` (when given) limits it to an angle range.
template <typename Keep>
void RingEllipse(DrawMask& m, const QRect& box, int width, Keep keep) {
  const Ellipse outer = EllipseOf(box, 0);
  const Ellipse inner = EllipseOf(box, width);
  if (!outer.valid() || m.empty()) return;
  for (int y = m.box.top(); y <= m.box.bottom(); ++y) {
    uint8_t* row = m.row(y);
    for (int x = m.box.left(); x <= m.box.right(); ++x)
      if (outer.inside(x, y) && !inner.inside(x, y) && keep(x, y)) row[x - m.box.left()] = 255;
  }
}

// Even-odd fill of a polygon: pixels whose centres lie inside.
void FillPolygon(DrawMask& m, const XvtPoint* pts, int n) {
  if (m.empty() || n < 3) return;
  std::vector<double> xs;
  for (int y = m.box.top(); y <= m.box.bottom(); ++y) {
    const double yc = y + 0.5;
    xs.clear();
    for (int i = 0; i < n; ++i) {
      const XvtPoint& a = pts[i];
      const XvtPoint& b = pts[(i + 1) % n];
      if (a.v == b.v) continue;
      const double y0 = std::min(a.v, b.v), y1 = std::max(a.v, b.v);
      if (yc < y0 || yc >= y1) continue;
      xs.push_back(a.h + (yc - a.v) * (b.h - a.h) / static_cast<double>(b.v - a.v));
    }
    std::sort(xs.begin(), xs.end());
    uint8_t* row = m.row(y);
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      // Pixels with centre x + 0.5 in [xa, xb).
      int from = static_cast<int>(std::ceil(xs[i] - 0.5));
      int to = static_cast<int>(std::ceil(xs[i + 1] - 0.5));
      from = std::max(from, m.box.left());
      to = std::min(to, m.box.right() + 1);
      for (int x = from; x < to; ++x) row[x - m.box.left()] = 255;
    }
  }
}

void Outline(DrawMask& m, const XvtCPen& pen, const XvtPoint* pts, int n, bool closed) {
  PenWalker walk(m, pen);
  for (int i = 0; i + 1 < n; ++i) walk.line(pts[i].h, pts[i].v, pts[i + 1].h, pts[i + 1].v);
  if (closed && n > 1) walk.line(pts[n - 1].h, pts[n - 1].v, pts[0].h, pts[0].v);
}

double AngleOf(double x, double y, double cx, double cy) {
  return std::atan2(cy - y, x - cx);  // y grows downwards on the screen
}


// Copy-mode fill of a rectangle, straight into the backing image.
void FillDirect(XvtWindow win, XvtSurface& s, const QRect& r, XvtColor color) {
  const QRect a = r & DrawClipRect(s);
  if (a.isEmpty()) return;
  const uint32_t px = DrawPixelOf(color);
  // One row is filled pixel by pixel, the others are copies of it: a
  // window-sized clear is one of the costs of every full redraw.
  const size_t bytes = static_cast<size_t>(a.width()) * sizeof(uint32_t);
  uint32_t* first = reinterpret_cast<uint32_t*>(s.image.scanLine(a.top())) + a.left();
  std::fill_n(first, a.width(), px);
  for (int y = a.top() + 1; y <= a.bottom(); ++y)
    std::memcpy(reinterpret_cast<uint32_t*>(s.image.scanLine(y)) + a.left(), first, bytes);
  DrawTouched(win, a);
}

}  // namespace

void xvt_dwin_clear(XvtWindow win, XvtColor color) {
  XvtSurface* s = DrawSurface(win);
  if (!s) return;
  FillDirect(win, *s, s->image.rect(), color);
}

void xvt_dwin_draw_rect(XvtWindow win, const XvtRect* rect) {
  XvtSurface* s = DrawSurface(win);
  if (!s || !rect) return;
  const XvtDrawTools& t = s->state->tools;
  const QRect r = RectToQRect(*rect);
  const bool pen = PatternDraws(t.pen.pattern);
  bool brush = PatternDraws(t.brush.pattern);
  if (r.isEmpty() || (!pen && !brush)) return;
  const QRect box = r & DrawClipRect(*s);
  if (box.isEmpty()) return;
  if (t.mode != XVT_DRAW_XOR && brush) {
    // Copy mode: the fill goes in directly and the pen then covers its own
    // pixels, which is what the masks would give.
    FillDirect(win, *s, r, t.brush.color);
    brush = false;
    if (!pen) return;
  }
  DrawMask pm(box), bm(brush ? box : QRect());
  if (brush) bm.fillRect(r);
  if (pen) {
    const int w = PenWidth(t.pen);
    if (w == 1 || t.pen.style != XVT_PEN_SOLID) {
      auto pt = [](int v, int h) {
        XvtPoint p;
        p.v = static_cast<short>(v);
        p.h = static_cast<short>(h);
        return p;
      };
      const XvtPoint c[4] = {pt(r.top(), r.left()), pt(r.top(), r.right()),
                             pt(r.bottom(), r.right()), pt(r.bottom(), r.left())};
      XvtCPen one = t.pen;
      one.width = 1;
      Outline(pm, one, c, 4, true);
    } else {
      pm.fillRect(r);
      if (r.width() > 2 * w && r.height() > 2 * w) pm.fillRect(r.adjusted(w, w, -w, -w), 0);
    }
  }
  DrawComposite(win, *s, pen ? &pm : nullptr, t.pen.color, brush ? &bm : nullptr, t.brush.color,
                t.mode);
}

void xvt_dwin_draw_oval(XvtWindow win, const XvtRect* rect) {
  XvtSurface* s = DrawSurface(win);
  if (!s || !rect) return;
  const XvtDrawTools& t = s->state->tools;
  const QRect r = RectToQRect(*rect);
  const bool pen = PatternDraws(t.pen.pattern), brush = PatternDraws(t.brush.pattern);
  if (r.isEmpty() || (!pen && !brush)) return;
  const QRect box = r & DrawClipRect(*s);
  if (box.isEmpty()) return;
  DrawMask pm(box), bm(box);
  if (brush) FillEllipse(bm, EllipseOf(r, 0));
  if (pen) RingEllipse(pm, r, PenWidth(t.pen), [](int, int) { return true; });
  DrawComposite(win, *s, pen ? &pm : nullptr, t.pen.color, brush ? &bm : nullptr, t.brush.color,
                t.mode);
}

void xvt_dwin_draw_arc(XvtWindow win, const XvtRect* rect, XvtPoint start, XvtPoint stop) {
  XvtSurface* s = DrawSurface(win);
  if (!s || !rect) return;
  const XvtDrawTools& t = s->state->tools;
  const QRect r = RectToQRect(*rect);
  if (r.isEmpty() || !PatternDraws(t.pen.pattern)) return;
  const QRect box = r & DrawClipRect(*s);
  if (box.isEmpty()) return;
  const double cx = r.left() + r.width() / 2.0, cy = r.top() + r.height() / 2.0;
  constexpr double kTwoPi = 2 * std::numbers::pi;
  const double a0 = AngleOf(start.h, start.v, cx, cy);
  double span = std::fmod(AngleOf(stop.h, stop.v, cx, cy) - a0 + 2 * kTwoPi, kTwoPi);
  if (span == 0) span = kTwoPi;  // the same ray twice: the whole oval
  DrawMask pm(box);
  RingEllipse(pm, r, PenWidth(t.pen), [&](int x, int y) {
    const double d = std::fmod(AngleOf(x + 0.5, y + 0.5, cx, cy) - a0 + 2 * kTwoPi, kTwoPi);
    return d <= span;
  });
  DrawComposite(win, *s, &pm, t.pen.color, nullptr, 0, t.mode);
}

void xvt_dwin_draw_polyline(XvtWindow win, const XvtPoint* points, int npoints) {
  XvtSurface* s = DrawSurface(win);
  if (!s || !points || npoints < 2) return;
  const XvtDrawTools& t = s->state->tools;
  if (!PatternDraws(t.pen.pattern)) return;
  DrawMask pm(PointsBox(points, npoints, PenWidth(t.pen), DrawClipRect(*s)));
  if (pm.empty()) return;
  Outline(pm, t.pen, points, npoints, false);
  DrawComposite(win, *s, &pm, t.pen.color, nullptr, 0, t.mode);
}

void xvt_dwin_draw_polygon(XvtWindow win, const XvtPoint* points, int npoints) {
  XvtSurface* s = DrawSurface(win);
  if (!s || !points || npoints < 2) return;
  const XvtDrawTools& t = s->state->tools;
  const bool pen = PatternDraws(t.pen.pattern), brush = PatternDraws(t.brush.pattern);
  if (!pen && !brush) return;
  const QRect box = PointsBox(points, npoints, PenWidth(t.pen), DrawClipRect(*s));
  if (box.isEmpty()) return;
  DrawMask pm(box), bm(box);
  if (brush) FillPolygon(bm, points, npoints);
  if (pen) Outline(pm, t.pen, points, npoints, true);
  DrawComposite(win, *s, pen ? &pm : nullptr, t.pen.color, brush ? &bm : nullptr, t.brush.color,
                t.mode);
}

void xvt_dwin_draw_set_pos(XvtWindow win, XvtPoint pos) {
  if (XvtSurface* s = DrawState(win)) s->state->pos = pos;
}

XvtPoint xvt_dwin_get_pos(XvtWindow win) {
  XvtSurface* s = DrawState(win);
  return s ? s->state->pos : XvtPoint{};
}

void xvt_dwin_draw_line(XvtWindow win, XvtPoint to) {
  XvtSurface* s = DrawSurface(win);
  if (!s) return;
  const XvtPoint from = s->state->pos;
  s->state->pos = to;
  const XvtDrawTools& t = s->state->tools;
  if (!PatternDraws(t.pen.pattern)) return;
  const XvtPoint pts[2] = {from, to};
  DrawMask pm(PointsBox(pts, 2, PenWidth(t.pen), DrawClipRect(*s)));
  if (pm.empty()) return;
  Outline(pm, t.pen, pts, 2, false);
  DrawComposite(win, *s, &pm, t.pen.color, nullptr, 0, t.mode);
}

int xvt_dwin_scroll_rect(XvtWindow win, const XvtRect* rect, int dh, int dv, XvtRect* uncovered) {
  XvtSurface* s = DrawSurface(win);
  if (!s || !rect) return 0;
  const QRect r = RectToQRect(*rect) & s->image.rect();
  if (r.isEmpty()) return 0;
  std::vector<QRect> strips;
  if (std::abs(dh) >= r.width() || std::abs(dv) >= r.height()) {
    strips.push_back(r);  // everything moved out: all of it is uncovered
  } else if (dh != 0 || dv != 0) {
    // Move rows in an order that never reads a row already written.
    const QRect dst = r.translated(dh, dv) & r;
    const int w = dst.width();
    const size_t bytes = static_cast<size_t>(w) * 4;
    auto copyRow = [&](int y) {
      const uchar* from = s->image.constScanLine(y - dv) + static_cast<size_t>(dst.left() - dh) * 4;
      uchar* to = s->image.scanLine(y) + static_cast<size_t>(dst.left()) * 4;
      std::memmove(to, from, bytes);
    };
    if (dv > 0)
      for (int y = dst.bottom(); y >= dst.top(); --y) copyRow(y);
    else
      for (int y = dst.top(); y <= dst.bottom(); ++y) copyRow(y);
    // The uncovered part: a band of rows across the whole width, and a band
    // of columns beside the moved area.
    if (dv > 0) strips.push_back(QRect(r.left(), r.top(), r.width(), dv));
    if (dv < 0) strips.push_back(QRect(r.left(), r.bottom() + 1 + dv, r.width(), -dv));
    if (dh > 0) strips.push_back(QRect(r.left(), dst.top(), dh, dst.height()));
    if (dh < 0) strips.push_back(QRect(r.right() + 1 + dh, dst.top(), -dh, dst.height()));
    DrawTouched(win, r);
  }
  if (!strips.empty()) window_scroll_invalid(win, r, dh, dv);
  for (size_t i = 0; i < strips.size(); ++i) {
    const QRect& q = strips[i];
    XvtRect xr;
    xr.top = static_cast<short>(q.top());
    xr.left = static_cast<short>(q.left());
    xr.bottom = static_cast<short>(q.bottom() + 1);
    xr.right = static_cast<short>(q.right() + 1);
    if (uncovered) uncovered[i] = xr;
    DrawInvalidate(win, xr);
  }
  return static_cast<int>(strips.size());
}
