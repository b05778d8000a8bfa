// Fonts and text measuring.
//
// Sizes are points at a fixed 96 dpi: a font of s points has an em of
// (s * 96 + 36) / 72 pixels. Metrics and widths come from the font files
// alone, so they are the same on a window, a pixmap, the measuring window
// and a print band. Widths are integers and additive: each byte has one
// integer advance per (family, size, style), the width of a text is the sum
// of its bytes' advances (no kerning, no ligatures), and glyphs are drawn
// exactly there. Text bytes are Windows-1252.
//
// Families: a requested family is mapped to one of the families the layer
// ships with (Liberation Serif, Liberation Sans, Liberation Mono, DejaVu
// Serif, DejaVu Sans, DejaVu Sans Mono); the answer is the same on every
// machine set up by scripts/setup:
//   "Times New Roman", "times"                     -> Liberation Serif
//   "Arial", "helvetica"                           -> Liberation Sans
//   "Courier New", "courier"                       -> Liberation Mono
//   "MS Sans Serif", "system"                      -> DejaVu Sans
//   one of the shipped families by name            -> itself
//   anything else                                  -> Liberation Serif
// (names compared without regard to ASCII case or surrounding blanks).
//
// The test family "XvtTest" has hand-checkable figures at s points
// (integer division): every byte advances s*2/3 pixels except the blank
// (0x20), which advances s/3; ascent s*5/6, descent s/4, leading s/6. At 12
// points: 8, 4, 10, 3, 2. Its glyph for a byte of advance a at x is a filled
// box [x, x + a - 1) x [y - ascent, y); the blank draws nothing. Bold and
// italic do not change it.
#pragma once
#include <cstdint>

#include "platform/toolkit/xvt_types.h"

// Style bits: only these two change glyphs; every other bit is kept and
// returned unchanged.
constexpr uint32_t XVT_FS_BOLD = 0x1;
constexpr uint32_t XVT_FS_ITALIC = 0x2;

// Attribute masks of xvt_font_copy.
constexpr unsigned long XVT_FA_FAMILY = 0x1;
constexpr unsigned long XVT_FA_SIZE = 0x2;
constexpr unsigned long XVT_FA_STYLE = 0x4;
constexpr unsigned long XVT_FA_ALL = 0x7;

// A new font: family "system", 10 points, no style bits.
XvtFont xvt_font_create();
void xvt_font_destroy(XvtFont font);
// Copies the attributes named by `mask` from `src` into `dst`.
void xvt_font_copy(XvtFont dst, XvtFont src, unsigned long mask = XVT_FA_ALL);

// The requested family as given (NUL-terminated copy into buf, cut to
// max - 1 bytes). Returns false for a null font or buffer.
void xvt_font_set_family(XvtFont font, const char* family);
bool xvt_font_get_family(XvtFont font, char* buf, long max);
// The shipped family that actually draws the font (see above); a Windows or
// generic name ("Times New Roman", "times", "Arial", "helvetica", "Courier
// New", "courier") drawn by its metric-compatible Liberation family is
// reported as the requested name itself.
bool xvt_font_get_family_mapped(XvtFont font, char* buf, long max);
void xvt_font_set_size(XvtFont font, long points);
long xvt_font_get_size(XvtFont font);
void xvt_font_set_style(XvtFont font, uint32_t style);
uint32_t xvt_font_get_style(XvtFont font);

// Binds the font to its installed face (the window is where it will be
// used; every drawable gives the same answer). Returns false for a null
// font. Fonts are also bound on first use.
bool xvt_font_map(XvtFont font, XvtWindow win);
bool xvt_font_is_mapped(XvtFont font);

// Fills `families` with up to `max` names of the families fonts can map
// to, sorted; returns how many. The strings belong to the toolkit and live
// for the run.
long xvt_fmap_get_families(XvtWindow win, const char** families, long max);

// Leading (external), ascent and descent in pixels.
void xvt_font_get_metrics(XvtFont font, int* leading, int* ascent, int* descent);
// Width in pixels of `len` bytes of text (len < 0: NUL-terminated).
int xvt_font_get_text_width(XvtFont font, const char* text, int len);

// The font of a drawable. Setting keeps a copy; getting returns a new copy
// that the caller destroys with xvt_font_destroy.
void xvt_dwin_set_font(XvtWindow win, XvtFont font);
XvtFont xvt_dwin_get_font(XvtWindow win);
void xvt_dwin_set_font_style(XvtWindow win, uint32_t style);
uint32_t xvt_dwin_get_font_style(XvtWindow win);
void xvt_dwin_set_font_size(XvtWindow win, long points);
long xvt_dwin_get_font_size(XvtWindow win);
void xvt_dwin_get_font_metrics(XvtWindow win, int* leading, int* ascent, int* descent);
int xvt_dwin_get_text_width(XvtWindow win, const char* text, int len);

// For tests: while on, every font measures and draws as "XvtTest" whatever
// its family (requested and mapped family names are reported as usual), so
// layout figures can be worked out by hand without changing any style.
void xvtk_font_set_test_override(bool on);
bool xvtk_font_get_test_override();
// For tests: a font's 256 byte advances as its loaded glyphs report them
// (the widths above come from the face's metrics table without loading
// glyphs); false for the test face or no real face.
bool xvtk_font_loaded_advances(XvtFont font, int advance[256]);
