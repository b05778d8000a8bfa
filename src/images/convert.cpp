// Blank images, transparency, copies, the standard palette and conversions.
#include "images/convert.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "images/image.h"

namespace {

// Builds, copies and recolours toolkit images, in 8-bit indexed or 32-bit true colour form.
// Transparency comes in two forms, a one-bit mask or a single key value, and where a mask exists
// it decides alone. ImageCreate is the common source of new images: the keyed copy's true-colour
// route, the import from an ImageObject and the standard-palette conversion start from its blank
// canvas and then fill the scanlines. Most functions leave their input as it was and return a new
// image the caller owns, but ImageMergePalettes rewrites both of its arguments in place.
constexpr uint8_t kExtra[8][3] = {{128, 128, 128}, {128, 0, 0}, {128, 128, 0}, {0, 0, 128},
                                  {128, 0, 128},   {0, 128, 0}, {0, 128, 128}, {255, 0, 128}};

int Sq(int v) { return v * v; }

}  // namespace

XvtImage ImageCreateDecoded(int depth, int width, int height, bool grey, int ncolours, const XvtColor* colours) {
  if (!ImageSizeAcceptable(width, height)) return nullptr;
  // The size test comes first, so the byte count is worked out only for acceptable dimensions. The
  // budget is asked before anything is allocated.
  if (!xvt_image_budget_fits(xvt_image_bytes_for(depth == 8 ? XVT_IMAGE_CL8 : XVT_IMAGE_RGB, width, height)))
    return nullptr;
  return ImageCreate(depth, width, height, grey, ncolours, colours);
}

XvtImage ImageCreate(int depth, int width, int height, bool grey, int ncolours, const XvtColor* colours) {
  if (!ImageSizeAcceptable(width, height)) return nullptr;
  const bool indexed = depth == 8;
  XvtImage im = xvt_image_create(indexed ? XVT_IMAGE_CL8 : XVT_IMAGE_RGB, static_cast<short>(width),
                                 static_cast<short>(height), 0);
  if (!im) return nullptr;
  // At least 2 entries keeps the ramp's divisor, ncolours - 1, above zero. The clamped count is
  // also how many entries are read from `colours`, so a caller passing 0 or 1 still needs two
  // readable entries there.
  ncolours = std::clamp(ncolours, 2, 256);
  if (indexed) {
    xvt_image_set_ncolors(im, ncolours);
    XvtColor table[256];
    // A grey ramp of 4 entries gives 0, 85, 170 and 255; multiplying by 0x010101 copies that level
    // into red, green and blue.
    for (int i = 0; i < ncolours; ++i)
      table[i] = grey ? static_cast<XvtColor>(i * 255 / (ncolours - 1)) * 0x010101u
                      : (colours ? colours[i] & 0xFFFFFF : 0);
    xvt_image_set_clut(im, table, ncolours);
  }
  ImageSetTransparent(im, -1);
  return im;
}

// The transparent value lives in the image's horizontal resolution, with the vertical one as a
// "value present" flag. A vertical 0 reads as no transparent colour, so real resolutions can't be
// kept in these fields.
int32_t ImageGetTransparent(XvtImage image) {
  long h = 0, v = 0;
  xvt_image_get_resolution(image, &h, &v);
  return v ? static_cast<int32_t>(h) : -1;
}

void ImageSetTransparent(XvtImage image, int32_t value) { xvt_image_set_resolution(image, value, 1); }

// Copies row by row, using the byte length the source reports for each scanline. The caller owns
// the result; a failure after creation destroys the half-made copy.
XvtImage ImageDuplicate(XvtImage image) {
  short w = 0, h = 0;
  xvt_image_get_dimensions(image, &w, &h);
  const int format = xvt_image_get_format(image);
  if (w < 1 || h < 1 || format == XVT_IMAGE_NONE) return nullptr;
  XvtImage copy = xvt_image_create(format, w, h, 0);
  if (!copy) return nullptr;
  if (format != XVT_IMAGE_RGB) {
    XvtColor clut[256];
    const int n = xvt_image_get_clut(image, clut, 256);
    xvt_image_set_ncolors(copy, n);
    xvt_image_set_clut(copy, clut, n);
  }
  // Copying the resolution pair is what carries the transparent value over, including the state
  // where none was ever set.
  long hr = 0, vr = 0;
  xvt_image_get_resolution(image, &hr, &vr);
  xvt_image_set_resolution(copy, hr, vr);
  long bytes = 0;
  for (short y = 0; y < h; ++y) {
    const unsigned char* from = xvt_image_get_scanline(image, y, &bytes);
    std::memcpy(xvt_image_get_scanline(copy, y), from, static_cast<size_t>(bytes));
  }
  if (xvtk_image_is_masked(image)) {
    if (!xvtk_image_set_masked(copy, true)) {
      xvt_image_destroy(copy);
      return nullptr;
    }
    const size_t maskBytes = static_cast<size_t>(xvtk_image_get_mask_rowbytes(image));
    for (short y = 0; y < h; ++y)
      std::memcpy(xvtk_image_get_mask_bits(copy, y), xvtk_image_get_mask_bits(image, y), maskBytes);
  }
  return copy;
}

bool ImageHasTransparency(XvtImage image) {
  return ImageGetTransparent(image) != -1 || xvtk_image_is_masked(image);
}

bool ImagePixelHidden(XvtImage image, int x, int y) {
  if (xvtk_image_is_masked(image)) return !xvtk_image_pixel_shown(image, static_cast<short>(x), static_cast<short>(y));
  const int32_t t = ImageGetTransparent(image);
  if (t == -1) return false;
  const long v = xvt_image_get_index(image, static_cast<short>(x), static_cast<short>(y));
  // True-colour pixels are compared on their low 24 bits, so whatever the top byte holds doesn't
  // stop a match. Indexed pixels compare the index itself, not its colour.
  return xvt_image_get_format(image) == XVT_IMAGE_RGB ? static_cast<int32_t>(v & 0xFFFFFF) == t : v == t;
}

// Works in three steps: collect the values of shown pixels, choose a key outside that set, then
// write the key over each hidden pixel of an unmasked copy. An indexed image stays indexed if an
// index can be found, otherwise the copy becomes true colour.
XvtImage ImageKeyedCopy(XvtImage image) {
  short w = 0, h = 0;
  xvt_image_get_dimensions(image, &w, &h);
  if (w < 1 || h < 1 || !xvtk_image_is_masked(image)) return nullptr;
  const bool indexed = xvt_image_get_format(image) == XVT_IMAGE_CL8;
  // The values the shown pixels use: the key must be none of them.
  std::vector<bool> usedIndex(256, false);
  std::vector<uint32_t> usedColours;
  for (short y = 0; y < h; ++y) {
    const unsigned char* r = xvt_image_get_scanline(image, y);
    const unsigned char* m = xvtk_image_get_mask_bits(image, y);
    for (short x = 0; x < w; ++x) {
      if (!xvtk_mask_bit(m, x)) continue;
      if (indexed) usedIndex[r[x]] = true;
      else usedColours.push_back(reinterpret_cast<const uint32_t*>(r)[x] & 0xFFFFFF);
    }
  }
  int32_t key = -1;
  XvtImage copy = nullptr;
  if (indexed) {
    const int n = xvt_image_get_ncolors(image);
    const int32_t t = ImageGetTransparent(image);
    // The present transparent index is preferred if no shown pixel uses it. Otherwise the lowest
    // unused index wins, and only then is the palette extended: with 16 entries all in use, the
    // key becomes 16.
    if (t >= 0 && t < n && !usedIndex[static_cast<size_t>(t)]) key = t;
    for (int i = 0; i < n && key < 0; ++i)
      if (!usedIndex[static_cast<size_t>(i)]) key = i;
    if (key < 0 && n < 256) key = n;  // a new entry of its own
    if (key >= 0) {
      copy = ImageDuplicate(image);
      if (copy && key >= n) {
        xvt_image_set_ncolors(copy, key + 1);
        xvt_image_set_clut_entry(copy, key, 0);
      }
    }
  }
  // A failed ImageDuplicate leaves key at 0 or above, so it skips this branch and ends in the null
  // return below.
  if (!copy && key < 0) {
    // True colour (or an indexed picture using all 256 entries): a colour
    // no shown pixel has.
    std::sort(usedColours.begin(), usedColours.end());
    // Reaching here with an indexed image means all 256 entries are used by shown pixels, so the
    // palette itself is the list of colours to avoid. It is sorted again because binary_search
    // needs order.
    if (indexed) {
      usedColours.clear();
      for (int i = 0; i < 256; ++i) usedColours.push_back(xvt_image_get_clut_entry(image, i) & 0xFFFFFF);
      std::sort(usedColours.begin(), usedColours.end());
    }
    // 0x010203 is odd: the walk meets every colour once.
    uint32_t c = 0xFF00FF;
    // If 0xFF00FF is taken, the next candidate is 0x000302, the sum cut to 24 bits. The key stays
    // -1 only if all 2^24 colours are in use; the fill loop below is then skipped.
    for (int32_t tries = 0; tries < (1 << 24) && std::binary_search(usedColours.begin(), usedColours.end(), c); ++tries)
      c = (c + 0x010203) & 0xFFFFFF;
    key = std::binary_search(usedColours.begin(), usedColours.end(), c) ? -1 : static_cast<int32_t>(c);
    copy = ImageCreate(32, w, h, false, 0, nullptr);
    if (copy)
      for (short y = 0; y < h; ++y) {
        auto* o = reinterpret_cast<uint32_t*>(xvt_image_get_scanline(copy, y));
        for (short x = 0; x < w; ++x) o[x] = xvt_image_get_pixel(image, x, y);
      }
  }
  if (!copy) return nullptr;
  // A duplicate brings the mask along; it is dropped so that the key alone decides. The fill loop
  // therefore reads the mask of the source image.
  xvtk_image_set_masked(copy, false);
  for (short y = 0; y < h && key >= 0; ++y) {
    unsigned char* r = xvt_image_get_scanline(copy, y);
    const unsigned char* m = xvtk_image_get_mask_bits(image, y);
    for (short x = 0; x < w; ++x)
      if (!xvtk_mask_bit(m, x)) {
        if (xvt_image_get_format(copy) == XVT_IMAGE_CL8) r[x] = static_cast<unsigned char>(key);
        else reinterpret_cast<uint32_t*>(r)[x] = static_cast<uint32_t>(key);
      }
  }
  ImageSetTransparent(copy, key);
  return copy;
}

XvtImage ImageToXvt(ImageObject* obj) {
  if (ImageIsSampled(obj)) return nullptr;
  short w = 0, h = 0;
  ImageGetSize(obj, &w, &h);
  const bool indexed = ImageGetFormat(obj) == 1;
  // Zeroed because ImageCreate reads at least two entries even when the object reports fewer.
  XvtColor clut[256] = {};
  const int n = indexed ? ImageGetPalette(obj, clut) : 0;
  XvtImage out = ImageCreate(indexed ? 8 : 32, w, h, false, n, clut);
  if (!out) return nullptr;
  for (short y = 0; y < h; ++y) {
    const unsigned char* from = ImageGetScanline(obj, y);
    // A row the object can't supply is left as ImageCreate made it.
    if (from) std::memcpy(xvt_image_get_scanline(out, y), from, static_cast<size_t>(w) * (indexed ? 1 : 4));
  }
  return out;
}

// Entries 0..215 are a 6x6x6 cube with steps of 51, index 36r + 6g + b; 216..223 come from kExtra.
// Entry 100 has levels 2, 4, 4 and so is 0x66CCCC. An index out of range gives black.
XvtColor StandardPaletteColour(int i) {
  if (i < 0 || i >= kStandardColours) return 0;
  if (i < 216) return static_cast<XvtColor>((i / 36) * 51) << 16 | static_cast<XvtColor>((i / 6 % 6) * 51) << 8 |
                      static_cast<XvtColor>(i % 6 * 51);
  const uint8_t* e = kExtra[i - 216];
  return static_cast<XvtColor>(e[0]) << 16 | static_cast<XvtColor>(e[1]) << 8 | e[2];
}

// Rounds each channel to its nearest cube level, then checks whether an extra colour is closer; a
// tie goes to the cube. Adding 25 before dividing by 51 sends 25 to level 0 and 26 to level 1.
int StandardNearest(int r, int g, int b) {
  r = std::clamp(r, 0, 255);
  g = std::clamp(g, 0, 255);
  b = std::clamp(b, 0, 255);
  const int lr = (r + 25) / 51, lg = (g + 25) / 51, lb = (b + 25) / 51;
  const int cube = 36 * lr + 6 * lg + lb;
  for (int k = 0; k < 8; ++k) {
    const int d = Sq(r - kExtra[k][0]) + Sq(g - kExtra[k][1]) + Sq(b - kExtra[k][2]);
    // A cube colour is at most 25 away per channel, 3 * 25 * 25 = 1875 in all, so an extra at that
    // distance or more can't win. The extras lie at least 127 apart, so only one can pass this
    // test and returning at once is enough. For (128,128,128) the cube's distance is 1875 and the
    // grey extra's is 0, giving 216.
    if (d < 1875) {
      const int dc = Sq(r - 51 * lr) + Sq(g - 51 * lg) + Sq(b - 51 * lb);
      return d < dc ? 216 + k : cube;
    }
  }
  return cube;
}

int ImageIsStandardPalette(XvtImage image) {
  if (xvt_image_get_format(image) != XVT_IMAGE_CL8) return 0;
  const int n = xvt_image_get_ncolors(image);
  // With a transparent value, one entry more than the 224 colours is expected; the loop below
  // doesn't compare that last entry.
  const int want = ImageGetTransparent(image) != -1 ? 225 : 224;
  if (n != want) return 0;
  for (int i = 0; i < kStandardColours; ++i)
    if ((xvt_image_get_clut_entry(image, i) & 0xFFFFFF) != StandardPaletteColour(i)) return 0;
  return 1;
}

XvtImage ImageToStandardPalette(XvtImage src, bool dither) {
  short w = 0, h = 0;
  xvt_image_get_dimensions(src, &w, &h);
  if (w < 1 || h < 1) return nullptr;
  const bool indexed = xvt_image_get_format(src) != XVT_IMAGE_RGB;
  // A mask says which pixels are hidden; without one the transparent
  // colour (or index) does.
  const bool masked = xvtk_image_is_masked(src);
  // With a mask, t is forced to -1 so that a shown pixel that happens to have the key value isn't
  // hidden.
  const int32_t t = masked ? -1 : ImageGetTransparent(src);
  const bool anyHidden = masked || t != -1;
  XvtColor pal[225];
  for (int i = 0; i < kStandardColours; ++i) pal[i] = StandardPaletteColour(i);
  pal[224] = 0;
  XvtImage out = ImageCreate(8, w, h, false, anyHidden ? 225 : 224, pal);
  if (!out) return nullptr;
  XvtColor clut[256] = {};
  if (indexed) xvt_image_get_clut(src, clut, 256);
  if (dither) {
    // The running error is the sum of source colours minus the sum of chosen ones. It passes whole
    // to the next visible pixel and isn't reset between rows. A flat grey of 60 yields 51, 51,
    // 102, 51, with errors 9, 18, -24, -15.
    int er = 0, eg = 0, eb = 0;
    for (int y = 0; y < h; ++y) {
      const unsigned char* in = xvt_image_get_scanline(src, static_cast<short>(y));
      const unsigned char* shown = masked ? xvtk_image_get_mask_bits(src, static_cast<short>(y)) : nullptr;
      unsigned char* o = xvt_image_get_scanline(out, static_cast<short>(y));
      // Rows alternate direction, so the pixel that receives the error at a row's end is the one
      // directly below.
      const bool ltr = y % 2 == 0;
      for (int k = 0; k < w; ++k) {
        const int x = ltr ? k : w - 1 - k;
        XvtColor c;
        bool transparent;
        if (indexed) {
          transparent = t != -1 && in[x] == t;
          c = clut[in[x]];
        } else {
          c = reinterpret_cast<const uint32_t*>(in)[x] & 0xFFFFFF;
          transparent = t != -1 && c == static_cast<XvtColor>(t);
        }
        if (shown) transparent = !xvtk_mask_bit(shown, x);
        if (transparent) {
          o[x] = kStandardTransparent;
          // Hidden pixels neither add to the error nor use it up; it waits for the next visible
          // one.
          continue;
        }
        er += (c >> 16) & 0xFF;
        eg += (c >> 8) & 0xFF;
        eb += c & 0xFF;
        const int idx = StandardNearest(er, eg, eb);
        o[x] = static_cast<unsigned char>(idx);
        er -= (pal[idx] >> 16) & 0xFF;
        eg -= (pal[idx] >> 8) & 0xFF;
        eb -= pal[idx] & 0xFF;
      }
    }
  } else {
    // Each palette entry is matched once instead of once per pixel. All 256 slots are filled, so
    // any byte in a scanline has a mapping.
    unsigned char map[256];
    if (indexed)
      for (int i = 0; i < 256; ++i)
        map[i] = i == t ? kStandardTransparent
                        : static_cast<unsigned char>(StandardNearest((clut[i] >> 16) & 0xFF, (clut[i] >> 8) & 0xFF,
                                                                     clut[i] & 0xFF));
    for (int y = 0; y < h; ++y) {
      const unsigned char* in = xvt_image_get_scanline(src, static_cast<short>(y));
      const unsigned char* shown = masked ? xvtk_image_get_mask_bits(src, static_cast<short>(y)) : nullptr;
      unsigned char* o = xvt_image_get_scanline(out, static_cast<short>(y));
      for (int x = 0; x < w; ++x) {
        if (shown && !xvtk_mask_bit(shown, x)) {
          o[x] = kStandardTransparent;
        } else if (indexed) {
          o[x] = map[in[x]];
        } else {
          const XvtColor c = reinterpret_cast<const uint32_t*>(in)[x] & 0xFFFFFF;
          o[x] = t != -1 && c == static_cast<XvtColor>(t)
                     ? kStandardTransparent
                     : static_cast<unsigned char>(StandardNearest((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
        }
      }
    }
  }
  ImageSetTransparent(out, anyHidden ? kStandardTransparent : -1);
  return out;
}

// Gives both indexed images one shared palette, remapping pixels where needed. Returns 0, with
// both images unchanged, if either isn't indexed or the union exceeds 256 entries.
int ImageMergePalettes(XvtImage a, XvtImage b) {
  if (xvt_image_get_format(a) != XVT_IMAGE_CL8 || xvt_image_get_format(b) != XVT_IMAGE_CL8) return 0;
  // After the swap `a` has at least as many entries as `b`, which the prefix test below relies on.
  if (xvt_image_get_ncolors(b) > xvt_image_get_ncolors(a)) std::swap(a, b);
  const int na = xvt_image_get_ncolors(a), nb = xvt_image_get_ncolors(b);
  const int32_t ta = ImageGetTransparent(a), tb = ImageGetTransparent(b);
  XvtColor ca[256] = {}, cb[256] = {};
  xvt_image_get_clut(a, ca, 256);
  xvt_image_get_clut(b, cb, 256);
  // If b's entries equal the start of a's, apart from the transparent one, b only needs a's longer
  // palette and no pixel changes.
  if (ta == tb) {
    bool same = true;
    for (int i = 0; i < nb && same; ++i) same = i == ta || (ca[i] & 0xFFFFFF) == (cb[i] & 0xFFFFFF);
    if (same) {
      xvt_image_set_ncolors(b, na);
      xvt_image_set_clut(b, ca, na);
      return 1;
    }
  }
  std::vector<XvtColor> common;
  int mapA[256], mapB[256];
  int slot = -1;
  // The transparent slot is skipped: it holds 0, and a visible black mapped to it would vanish.
  auto find = [&](XvtColor c) {
    for (size_t i = 0; i < common.size(); ++i)
      if (static_cast<int>(i) != slot && common[i] == c) return static_cast<int>(i);
    return -1;
  };
  // Collects distinct colours in order. With a = {red, white} and b = {white, blue}, common is
  // {red, white, blue}, mapA is {0, 1} and mapB is {1, 2}.
  for (int i = 0; i < na; ++i) {
    const XvtColor c = ca[i] & 0xFFFFFF;
    if (i == ta) {
      slot = static_cast<int>(common.size());
      common.push_back(0);
      mapA[i] = slot;
      continue;
    }
    int at = find(c);
    if (at < 0) {
      at = static_cast<int>(common.size());
      common.push_back(c);
    }
    mapA[i] = at;
  }
  for (int i = 0; i < nb; ++i) {
    const XvtColor c = cb[i] & 0xFFFFFF;
    if (i == tb) {
      // Both images share one transparent slot; b adds it only if a had none.
      if (slot < 0) {
        slot = static_cast<int>(common.size());
        common.push_back(0);
      }
      mapB[i] = slot;
      continue;
    }
    if (i < static_cast<int>(common.size()) && i != slot && common[i] == c) {
      mapB[i] = i;
      continue;
    }
    int at = find(c);
    if (at < 0) {
      at = static_cast<int>(common.size());
      common.push_back(c);
    }
    mapB[i] = at;
  }
  if (common.size() > 256) return 0;
  if (slot >= 0) common[slot] = 0;
  // Pixels whose index lies past their palette go to entry 0, since the maps are otherwise unset
  // there.
  for (int i = na; i < 256; ++i) mapA[i] = 0;
  for (int i = nb; i < 256; ++i) mapB[i] = 0;
  auto remap = [&](XvtImage im, const int* map) {
    short w = 0, h = 0;
    xvt_image_get_dimensions(im, &w, &h);
    const int n = static_cast<int>(std::max<size_t>(common.size(), 2));
    xvt_image_set_ncolors(im, n);
    xvt_image_set_clut(im, common.data(), static_cast<int>(common.size()));
    for (short y = 0; y < h; ++y) {
      unsigned char* r = xvt_image_get_scanline(im, y);
      for (short x = 0; x < w; ++x) r[x] = static_cast<unsigned char>(map[r[x]]);
    }
    ImageSetTransparent(im, slot);
  };
  remap(a, mapA);
  remap(b, mapB);
  return 1;
}
