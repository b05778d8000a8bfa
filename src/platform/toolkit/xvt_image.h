// Toolkit images: pictures held in memory by the layer, in one of three
// formats, drawn into any drawable with xvt_dwin_draw_image.
//
// Rows are stored top to bottom, each in its own buffer of row bytes:
//  - XVT_IMAGE_CL8: one byte per pixel, an index into the image's colour
//    table of ncolors entries (2 to 256);
//  - XVT_IMAGE_RGB: one 32-bit word 0x00RRGGBB per pixel (native order);
//  - XVT_IMAGE_MONO: one bit per pixel, (width + 7) / 8 bytes a row, the
//    leftmost pixel in the most significant bit; 0 and 1 index a two-entry
//    colour table (black and white unless set).
// Pixel colours are 0x00RRGGBB. Setting a colour into an indexed image
// stores the nearest entry of its colour table.
#pragma once
#include <cstdint>

#include "platform/toolkit/xvt_types.h"

constexpr int XVT_IMAGE_NONE = 0;
constexpr int XVT_IMAGE_CL8 = 1;
constexpr int XVT_IMAGE_RGB = 2;
constexpr int XVT_IMAGE_MONO = 3;

// Largest width or height of an image.
constexpr int XVT_IMAGE_MAX_SIDE = 32767;

// A new image, every pixel 0 (index 0, or black). CL8 images start with
// 256 colours of a grey ramp, MONO with black and white. Returns null for an
// unknown format or a width or height outside 1..XVT_IMAGE_MAX_SIDE, or
// when the memory cannot be had.
XvtImage xvt_image_create(int format, short width, short height, long reserved);
void xvt_image_destroy(XvtImage image);

// Memory of decoded pictures: every live image's pixel bytes are counted,
// and readers ask before they decode whether a picture of that many more
// bytes still fits the budget (a setting). Creating an image never fails
// for the budget: the program's own icons and working copies always get
// theirs; the readers of outside bytes refuse instead. When a picture does
// not fit, the relief callback (dropping pictures nobody shows) is tried
// once before the answer is no.
int64_t xvt_image_bytes_in_use();
int64_t xvt_image_budget();
void xvt_image_set_budget(int64_t bytes);
void xvt_image_set_budget_relief(bool (*relief)());
bool xvt_image_budget_fits(int64_t bytes);
// The bytes a picture of that format and size takes.
int64_t xvt_image_bytes_for(int format, int64_t width, int64_t height);
// How many times the budget said no (readers that decode several pictures
// into one, such as animations, tell a refusal from a bad file by it).
uint32_t xvt_image_budget_refusals();

void xvt_image_get_dimensions(XvtImage image, short* width, short* height);
int xvt_image_get_format(XvtImage image);

// The colour table (indexed formats; 0 colours for RGB).
int xvt_image_get_ncolors(XvtImage image);
// Sets the number of colours: 2..256 for CL8, 2 for MONO; others ignored.
void xvt_image_set_ncolors(XvtImage image, int ncolors);
// Copies out up to `max` entries; returns how many.
int xvt_image_get_clut(XvtImage image, XvtColor* colors, int max);
// Sets entries 0..n-1 (n cut to the colour count).
void xvt_image_set_clut(XvtImage image, const XvtColor* colors, int n);
XvtColor xvt_image_get_clut_entry(XvtImage image, int index);
void xvt_image_set_clut_entry(XvtImage image, int index, XvtColor color);

// One pixel's colour (0x00RRGGBB; 0 outside the image).
XvtColor xvt_image_get_pixel(XvtImage image, short x, short y);
void xvt_image_set_pixel(XvtImage image, short x, short y, XvtColor color);
// The raw value of one pixel: the index for indexed formats, the word for
// RGB; -1 outside the image.
long xvt_image_get_index(XvtImage image, short x, short y);
void xvt_image_set_index(XvtImage image, short x, short y, long value);

// A writable pointer to the pixels of one row (null outside the image); its
// byte count goes to *rowbytes when given.
unsigned char* xvt_image_get_scanline(XvtImage image, short row, long* rowbytes = nullptr);
long xvt_image_get_rowbytes(XvtImage image);

// A pair of numbers kept with the image for its owner; (0, 0) at first.
void xvt_image_get_resolution(XvtImage image, long* hres, long* vres);
void xvt_image_set_resolution(XvtImage image, long hres, long vres);

// An image may carry a mask saying which pixels are shown: drawing leaves
// the pixels it hides untouched, so whatever lies under the picture shows
// through (transparent GIF pixels, the parts of an animation's canvas that
// no frame covers). Without a mask every pixel is shown. The mask is a bit
// a pixel, laid out as MONO rows are ((width + 7) / 8 bytes a row, the
// leftmost pixel in the most significant bit), 1 shown and 0 hidden, and
// its bytes count with the image's in the budget.
// Gives the image a mask with every pixel shown (on), or drops it (off);
// false when the memory cannot be had.
bool xvtk_image_set_masked(XvtImage image, bool on);
bool xvtk_image_is_masked(XvtImage image);
// A writable row of the mask's bits. Null without a mask or outside the
// image.
unsigned char* xvtk_image_get_mask_bits(XvtImage image, short row);
// The bytes of one row of the mask: (width + 7) / 8.
long xvtk_image_get_mask_rowbytes(XvtImage image);
// Whether a pixel is shown (true without a mask; false outside the image).
bool xvtk_image_pixel_shown(XvtImage image, short x, short y);

// Reading and writing the bits of one mask row.
inline bool xvtk_mask_bit(const unsigned char* bits, int x) { return (bits[x >> 3] >> (7 - (x & 7))) & 1; }
inline void xvtk_mask_set_bit(unsigned char* bits, int x, bool shown) {
  const auto bit = static_cast<unsigned char>(0x80u >> (x & 7));
  if (shown) bits[x >> 3] |= bit;
  else bits[x >> 3] &= static_cast<unsigned char>(~bit);
}
// Pixels from..to-1 of a row shown or hidden.
void xvtk_mask_set_span(unsigned char* bits, int from, int to, bool shown);
// Copies the bits of pixels from..to-1 from one row into another.
void xvtk_mask_copy_span(unsigned char* dest, const unsigned char* src, int from, int to);
// Whether every pixel from..to-1 of a row is shown.
bool xvtk_mask_span_shown(const unsigned char* bits, int from, int to);

// Reads a Windows bitmap file: an indexed picture of up to 256 colours
// becomes CL8, anything else RGB. Null when the file cannot be read or is
// not a bitmap the reader accepts.
XvtImage xvt_image_read(const char* path);

// Draws `src_rect` of the image into `dest_rect` of a drawable, scaled
// (nearest pixel) when the sizes differ, inside the clip; null rectangles
// mean the whole image and, for the destination, the source size at 0,0.
// Pixels the image's mask hides are not drawn; every other pixel is drawn
// opaque; the mode is ignored.
void xvt_dwin_draw_image(XvtWindow win, XvtImage image, const XvtRect* dest_rect,
                         const XvtRect* src_rect);
// The source pixel that scaled drawing takes for destination pixel i of
// `dest` (counted from the destination's edge) out of `src` pixels: the one
// under the destination pixel's centre.
inline int xvtk_image_scaled_source(int64_t i, int64_t dest, int64_t src) {
  return static_cast<int>(((2 * i + 1) * src) / (2 * dest));
}

// Writes the backing image of a window or off-screen pixmap as a PNG file.
// The file is written under a temporary name beside `path` and renamed, so
// it appears whole or not at all. False when the drawable is not there or
// the file cannot be written (errno then holds the system's reason).
bool xvtk_dwin_write_png(XvtWindow win, const char* path);
// Reads a PNG file into a new RGB image. Null when the file cannot be read,
// is not a PNG, or is larger than an image may be.
XvtImage xvtk_image_read_png(const char* path);
