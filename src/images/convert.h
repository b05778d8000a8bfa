// Image utilities shared by the readers, the writers and the editors: blank
// images, the transparent colour, copies, the fixed standard palette with
// conversion to it (optionally with error diffusion) and palette merging.
#pragma once
#include <cstdint>

#include "platform/toolkit/xvt_image.h"

struct ImageObject;

// A new image, 8-bit indexed for depth 8 and true colour otherwise, all
// black, with no transparent colour. The colour count is kept within
// 2..256; with `grey` the table is a grey ramp of that many entries. Null
// when the size is not acceptable or memory runs out.
XvtImage ImageCreate(int depth, int width, int height, bool grey, int ncolours, const XvtColor* colours);
// The same for a picture decoded from outside bytes: null when it would
// not fit the memory budget of decoded pictures.
XvtImage ImageCreateDecoded(int depth, int width, int height, bool grey, int ncolours, const XvtColor* colours);
int32_t ImageGetTransparent(XvtImage image);
void ImageSetTransparent(XvtImage image, int32_t value);
// A copy with the same palette, transparent colour, pixels and mask.
XvtImage ImageDuplicate(XvtImage image);
// Whether some pixels are transparent: a transparent colour or a mask.
bool ImageHasTransparency(XvtImage image);
// Whether one pixel is transparent: hidden by the mask when the image has
// one, else of the transparent colour (or index).
bool ImagePixelHidden(XvtImage image, int x, int y);
// A copy of a masked image whose transparent colour (or index) alone says
// which pixels are transparent: a value no shown pixel has, given to every
// hidden one. For writers of formats that key transparency. Null without a
// mask or when memory runs out.
XvtImage ImageKeyedCopy(XvtImage image);
// A new toolkit image made through the object's operations (no transparency).
XvtImage ImageToXvt(ImageObject* image);

constexpr int kStandardColours = 224;
constexpr int kStandardTransparent = 224;
// Entry i of the standard palette (0..223).
XvtColor StandardPaletteColour(int index);
// The nearest standard colour of (r, g, b), each clamped to 0..255.
int StandardNearest(int r, int g, int b);
int ImageIsStandardPalette(XvtImage image);
XvtImage ImageToStandardPalette(XvtImage image, bool dither);
int ImageMergePalettes(XvtImage a, XvtImage b);
