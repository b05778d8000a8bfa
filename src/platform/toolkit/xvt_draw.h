// Drawing into windows, off-screen pixmaps and the measuring window.
//
// Every drawable keeps a retained backing image; each call below draws into
// it at once (at any time, not only while an update event is handled) and
// the window's screen is refreshed from it.
//
// Pixel convention:
//  - a rectangle covers the pixels [left, right) x [top, bottom); a
//    rectangle whose right <= left or bottom <= top covers nothing;
//  - a line from A to B draws A and omits B, so lines joined end to start
//    never touch a pixel twice; a polyline omits only its last point;
//  - a pen of width 0 or 1 draws one-pixel lines, never anti-aliased;
//    a pen of width w > 1 stamps a w x w square centred on each pixel of the
//    one-pixel line; outlines of rectangles, ovals and arcs lie inside their
//    bounding rectangle (the pen's width counts inward);
//  - fills (polygon, oval) cover the pixels whose centres lie inside the
//    shape (polygons: even-odd rule).
// A pixel touched by both pen and brush of one call takes the pen colour;
// each pixel is changed at most once per call.
//
// Exclusive-or mode (XVT_DRAW_XOR) changes every pixel it touches to
// pixel XOR (NOT colour): a black pen or brush inverts what lies beneath,
// white leaves it, and drawing the same thing twice restores every pixel.
// Text in this mode touches exactly the pixels of its glyphs (no blending).
#pragma once
#include "platform/toolkit/xvt_types.h"

// Pattern numbers of pens and brushes.
constexpr int XVT_PAT_NONE = 0;    // nothing drawn
constexpr int XVT_PAT_HOLLOW = 1;  // nothing drawn (a pen of this pattern draws no outline)
constexpr int XVT_PAT_SOLID = 2;   // solid; other numbers also draw solid

// Pen styles.
constexpr int XVT_PEN_SOLID = 0;
constexpr int XVT_PEN_DOT = 1;   // one pixel on, one off
constexpr int XVT_PEN_DASH = 2;  // six pixels on, two off

// Draw modes. Any other number draws as copy.
constexpr int XVT_DRAW_COPY = 0;
constexpr int XVT_DRAW_XOR = 2;

struct XvtCPen {
  short width = 1;
  int pattern = XVT_PAT_SOLID;
  int style = XVT_PEN_SOLID;
  XvtColor color = XVT_COLOR_BLACK;
};

struct XvtCBrush {
  int pattern = XVT_PAT_SOLID;
  XvtColor color = XVT_COLOR_WHITE;
};

// The drawing tools of one drawable. Callers copy them, change a part, set
// them, and set the saved copy back afterwards.
struct XvtDrawTools {
  XvtCPen pen;
  XvtCBrush brush;
  int mode = XVT_DRAW_COPY;
  XvtColor fore_color = XVT_COLOR_BLACK;  // text
  XvtColor back_color = XVT_COLOR_WHITE;  // behind opaque text
  bool opaque_text = false;
};

// The 0x00RRGGBB value of a colour word (tagged toolkit colours decoded).
uint32_t xvt_color_get_rgb(XvtColor color);

// Tools. Calls on a handle that names no live drawable do nothing (getters
// then leave their result at the defaults).
void xvt_dwin_get_draw_ctools(XvtWindow win, XvtDrawTools* tools);
void xvt_dwin_set_draw_ctools(XvtWindow win, const XvtDrawTools* tools);
void xvt_dwin_set_cpen(XvtWindow win, const XvtCPen* pen);
void xvt_dwin_set_cbrush(XvtWindow win, const XvtCBrush* brush);
void xvt_dwin_set_fore_color(XvtWindow win, XvtColor color);
void xvt_dwin_set_back_color(XvtWindow win, XvtColor color);
void xvt_dwin_set_draw_mode(XvtWindow win, int mode);
// The default tools every new drawable starts with.
XvtDrawTools xvt_dwin_default_ctools();

// Clipping: a single rectangle, or none (null) for the whole surface. The
// clip a drawable reports is the one it was given (a drawable that has none
// reports its whole surface). A clip that holds the whole surface counts as
// none, so a saved and restored clip does not pin a window's old size.
void xvt_dwin_get_clip(XvtWindow win, XvtRect* rect);
void xvt_dwin_set_clip(XvtWindow win, const XvtRect* rect);

// Primitives: pen outline, brush fill, in the current mode, inside the clip.
// Fills the clip (or the whole surface when there is none) with a colour;
// always a plain copy whatever the mode.
void xvt_dwin_clear(XvtWindow win, XvtColor color);
void xvt_dwin_draw_rect(XvtWindow win, const XvtRect* rect);
void xvt_dwin_draw_oval(XvtWindow win, const XvtRect* rect);
// The part of the oval in `rect` from the ray towards `start` to the ray
// towards `stop`, counter-clockwise on the screen. Only the pen draws.
void xvt_dwin_draw_arc(XvtWindow win, const XvtRect* rect, XvtPoint start, XvtPoint stop);
void xvt_dwin_draw_polyline(XvtWindow win, const XvtPoint* points, int npoints);
// A closed polygon: brush fill (even-odd) and pen outline.
void xvt_dwin_draw_polygon(XvtWindow win, const XvtPoint* points, int npoints);
void xvt_dwin_draw_set_pos(XvtWindow win, XvtPoint pos);
XvtPoint xvt_dwin_get_pos(XvtWindow win);
// A line from the current position to `to` (end pixel omitted); `to`
// becomes the current position.
void xvt_dwin_draw_line(XvtWindow win, XvtPoint to);

// Text bytes (Windows-1252) at x with the baseline at y, in the window's
// font and fore colour; `len` < 0 means NUL-terminated. Each glyph is drawn
// at x plus the widths of the bytes before it (xvt_dwin_get_text_width).
// With opaque text the cell [x, x + width) x [y - ascent, y + descent) is
// first filled with the back colour.
void xvt_dwin_draw_text(XvtWindow win, int x, int y, const char* text, int len);

// Moves the pixels inside `rect` by (dh, dv) (pixels moved out of `rect`
// are lost) and invalidates the uncovered part of `rect`, which is also
// written to `uncovered` (room for two rectangles) when given. Returns the
// number of uncovered rectangles (0 to 2). Ignores the clip and the mode.
int xvt_dwin_scroll_rect(XvtWindow win, const XvtRect* rect, int dh, int dv,
                         XvtRect* uncovered = nullptr);

// The colour of one pixel of a drawable's backing image (0x00RRGGBB), or
// 0 outside it.
uint32_t xvt_dwin_get_pixel(XvtWindow win, int x, int y);

// Off-screen pixmaps: a drawable of kind pixmap with the default tools and
// font, destroyed with xvt_vobj_destroy. `type` is 1; `reserved` is 0.
// Returns NULL_WIN when the size is not positive or too large to hold.
XvtWindow xvtk_pmap_create(XvtWindow parent, int type, int width, int height, long reserved);
// Copies `src_rect` of a pixmap into `dest_rect` of a drawable (scaled
// when the sizes differ), inside the destination's clip; ignores the mode.
void xvt_dwin_draw_pmap(XvtWindow dest, XvtWindow pixmap, const XvtRect* dest_rect,
                        const XvtRect* src_rect);

// Palettes. The display is always true colour, so palettes only keep their
// colours; nothing is drawn differently.
XvtPalette xvtv_palet_create(int type, long reserved);
void xvtv_palet_destroy(XvtPalette palette);
// Adds colours (0x00RRGGBB or tagged); returns how many were added.
int xvtv_palet_add_colors(XvtPalette palette, const XvtColor* colors, int ncolors);
int xvtv_palet_get_ncolors(XvtPalette palette);
void xvt_vobj_set_palet(XvtWindow win, XvtPalette palette);
