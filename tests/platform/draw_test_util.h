// Helpers shared by the drawing, font and image tests: drawables to draw
// on, backdrops, and snapshots of backing images.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/testing/xvt_test.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_image.h"
#include "platform/toolkit/xvt_win.h"

namespace drawtest {

inline XvtRect Rect(int top, int left, int bottom, int right) {
  XvtRect r;
  r.top = static_cast<short>(top);
  r.left = static_cast<short>(left);
  r.bottom = static_cast<short>(bottom);
  r.right = static_cast<short>(right);
  return r;
}

inline XvtPoint Pt(int v, int h) {
  XvtPoint p;
  p.v = static_cast<short>(v);
  p.h = static_cast<short>(h);
  return p;
}

// Update rectangles a test window received, newest last.
inline std::vector<XvtRect>& UpdatesSeen() {
  static std::vector<XvtRect> seen;
  return seen;
}

inline long RecordingHandler(XvtWindow, XvtEvent* ev) {
  if (ev->type == E_UPDATE) UpdatesSeen().push_back(ev->v.update.rct);
  return 0;
}

// Owns a drawable and destroys it at the end of the test.
class Drawable {
 public:
  Drawable() = default;
  explicit Drawable(XvtWindow w) : win_(w) {}
  Drawable(const Drawable&) = delete;
  Drawable& operator=(const Drawable&) = delete;
  Drawable(Drawable&& o) noexcept : win_(o.win_) { o.win_ = NULL_WIN; }
  ~Drawable() {
    if (win_) xvt_vobj_destroy(win_);
  }
  XvtWindow get() const { return win_; }
  operator XvtWindow() const { return win_; }

 private:
  XvtWindow win_ = NULL_WIN;
};

enum class Kind { Window, Pixmap, Measure };
// Test names show the kind by name, not its bytes.
inline void PrintTo(Kind k, std::ostream* os) {
  *os << (k == Kind::Window ? "Window" : k == Kind::Pixmap ? "Pixmap" : "Measure");
}

inline const char* KindName(Kind k) {
  switch (k) {
    case Kind::Window: return "window";
    case Kind::Pixmap: return "pixmap";
    case Kind::Measure: return "measuring window";
  }
  return "?";
}

// A document window of the given client size (visible), a pixmap, or a
// hidden window made as the page view makes its measuring window.
inline Drawable Make(Kind kind, int width = 64, int height = 48) {
  XvtWindow task = xvt_test_app();
  switch (kind) {
    case Kind::Window: {
      XvtRect r = Rect(10, 10, 10 + height, 10 + width);
      return Drawable(xvt_win_create(W_DOC, &r, "draw test", 0, task, WSF_NONE, RecordingHandler, 0));
    }
    case Kind::Pixmap:
      return Drawable(xvtk_pmap_create(task, 1, width, height, 0));
    case Kind::Measure: {
      XvtRect r = Rect(-2, -2, 1, 1);
      return Drawable(xvt_win_create(W_DOC, &r, "Junk", 0, task, 0x810, RecordingHandler, 0));
    }
  }
  return Drawable();
}

using Pixels = std::vector<uint32_t>;

inline Pixels Snapshot(XvtWindow w, int width, int height) {
  Pixels p(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p[static_cast<size_t>(y) * width + x] = xvt_dwin_get_pixel(w, x, y);
  return p;
}

// A backdrop where every pixel differs from its neighbours, so a misplaced
// or doubled inversion shows.
inline void PaintBackdrop(XvtWindow w, int width, int height) {
  XvtImage im = xvt_image_create(XVT_IMAGE_RGB, static_cast<short>(width), static_cast<short>(height), 0);
  ASSERT_NE(im, nullptr);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      xvt_image_set_pixel(im, static_cast<short>(x), static_cast<short>(y),
                          static_cast<XvtColor>((x * 37 + y * 101) * 2654435761u) & 0xFFFFFFu);
  xvt_dwin_set_clip(w, nullptr);
  xvt_dwin_draw_image(w, im, nullptr, nullptr);
  xvt_image_destroy(im);
}

// Solid-black XOR tools: pen and brush black, so every touched pixel is
// inverted.
inline XvtDrawTools XorTools(int penPattern = XVT_PAT_SOLID, int brushPattern = XVT_PAT_SOLID) {
  XvtDrawTools t = xvt_dwin_default_ctools();
  t.mode = XVT_DRAW_XOR;
  t.pen.pattern = penPattern;
  t.pen.color = XVT_COLOR_BLACK;
  t.brush.pattern = brushPattern;
  t.brush.color = XVT_COLOR_BLACK;
  t.fore_color = XVT_COLOR_BLACK;
  return t;
}

// The pixels that are black (after drawing black on white), as a string
// picture: '#' black, '.' anything else, one line per row.
inline std::string Picture(XvtWindow w, int left, int top, int right, int bottom) {
  std::string s;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) s += xvt_dwin_get_pixel(w, x, y) == 0 ? '#' : '.';
    s += '\n';
  }
  return s;
}

inline XvtFont MakeFont(const char* family, long size, uint32_t style = 0) {
  XvtFont f = xvt_font_create();
  xvt_font_set_family(f, family);
  xvt_font_set_size(f, size);
  xvt_font_set_style(f, style);
  return f;
}

inline void SetFont(XvtWindow w, const char* family, long size, uint32_t style = 0) {
  XvtFont f = MakeFont(family, size, style);
  xvt_dwin_set_font(w, f);
  xvt_font_destroy(f);
}

}  // namespace drawtest
