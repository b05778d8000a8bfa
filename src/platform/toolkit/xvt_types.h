// Basic types of the toolkit layer: points, rectangles, colours, handles.
// Everything above src/platform/ sees only these plain records and opaque
// handles; the Qt objects behind them stay inside the layer.
#pragma once
#include <cstddef>
#include <cstdint>

// Points are (vertical, horizontal) and rectangles (top, left, bottom,
// right), all 16-bit, as the page view expects. A rectangle covers the
// pixels [left, right) x [top, bottom); a line omits its end pixel.
struct XvtPoint {
  short v = 0;
  short h = 0;
};

struct XvtRect {
  short top = 0;
  short left = 0;
  short bottom = 0;
  short right = 0;
};

// Colour words: 0x00RRGGBB, or one of the tagged toolkit colours whose top
// byte names a standard colour (the low 24 bits still hold its RGB value).
using XvtColor = uint32_t;
constexpr XvtColor XVT_COLOR_BLACK = 0x07000000;
constexpr XvtColor XVT_COLOR_GRAY = 0x09808080;
constexpr XvtColor XVT_COLOR_LTGRAY = 0x0AC0C0C0;
constexpr XvtColor XVT_COLOR_WHITE = 0x0BFFFFFF;

// Opaque handles. A window handle also names off-screen pixmaps and the
// hidden measuring window: every drawing call takes one.
struct XvtWindowRec;
using XvtWindow = XvtWindowRec*;
constexpr XvtWindow NULL_WIN = nullptr;

struct XvtFontRec;
using XvtFont = XvtFontRec*;

struct XvtImageRec;
using XvtImage = XvtImageRec*;

struct XvtPaletteRec;
using XvtPalette = XvtPaletteRec*;

// A window's or dialog's user data word.
using XvtData = intptr_t;
