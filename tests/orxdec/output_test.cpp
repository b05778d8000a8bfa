// The output stage: tone curves against the power they stand for, the order
// of error diffusion on hand-worked rows, palette maps against a plain
// nearest-colour search, and gamma through the exported interface.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "decode_whole.h"
#include "orxdec/colour.h"
#include "orxdec/dither.h"
#include "orxdec/orxdec.h"
#include "orxdec/tone_curve.h"

namespace {

using Bytes = std::vector<uint8_t>;

KxDecompressParams Params(uint32_t depth, uint32_t flags, const Bytes &palette = {}) {
  KxDecompressParams p{};
  p.size = sizeof p;
  p.depth = depth;
  p.flags = flags;
  if (!palette.empty()) p.palette = palette.data(), p.palette_count = static_cast<uint32_t>(palette.size() / 4);
  return p;
}

// Through a context, as the player decodes.
Decoded ViaContext(const KxDecompressParams &p, const Bytes &file, uint32_t *context_rc = nullptr) {
  DecompressContext *c = nullptr;
  uint32_t rc = KxCreateDecompressContext(&c, &p);
  if (context_rc) *context_rc = rc;
  Decoded o;
  if (rc) return o.rc = rc, o;
  KxDecompressorHandle d = nullptr;
  o.rc = KxCreateDecompressor(&d, c, nullptr);
  if (!o.rc) o = DecodeWhole(d, file);
  KxDestroyDecompressContext(c);
  return o;
}

Decoded Direct(const KxDecompressParams &p, const Bytes &file) {
  KxDecompressorHandle d = nullptr;
  Decoded o;
  o.rc = KxInitDecompress(&d, &p);
  if (!o.rc) o = DecodeWhole(d, file);
  return o;
}

// Pixel (x, y) from the top of an 8-bit or 24-bit DIB: its index, or its first byte.
const uint8_t *Pixel(const Decoded &o, int x, int y) {
  int32_t w, h;
  uint16_t bits;
  std::memcpy(&w, o.dib.data() + 4, 4);
  std::memcpy(&h, o.dib.data() + 8, 4);
  std::memcpy(&bits, o.dib.data() + 14, 2);
  const int stride = (w * bits + 31) / 32 * 4;
  const size_t table = bits <= 8 ? 4u << bits : 0;
  return o.dib.data() + 40 + table + static_cast<size_t>(h - 1 - y) * stride + x * (bits / 8);
}

int PowLevel(int v, double r) { return static_cast<int>(std::lround(255 * std::pow(v / 255.0, r))); }

TEST(OrxdecToneCurve, WithinOneLevelOfThePower) {
  const uint32_t values[] = {100, 130, 175, 220, 250};
  for (uint32_t a : values)
    for (uint32_t b : values) {
      uint8_t t[256];
      ASSERT_TRUE(orxdec::ToneCurveBuild(a, b, t));
      double r = static_cast<double>(std::min(a, b)) / std::max(a, b);
      if (b < a) r = 1 / r;
      for (int i = 0; i < 256; ++i) ASSERT_LE(std::abs(t[i] - PowLevel(i, r)), 1) << a << "/" << b << " at " << i;
      EXPECT_EQ(t[0], 0);
      EXPECT_EQ(t[255], 255);
    }
  uint8_t t[256];
  ASSERT_TRUE(orxdec::ToneCurveBuild(100, 250, t));
  EXPECT_NEAR(t[128], 194, 1);
  for (uint32_t bad : {0u, 99u, 251u, 1000u}) {
    EXPECT_FALSE(orxdec::ToneCurveBuild(bad, 100, t)) << bad;
    EXPECT_FALSE(orxdec::ToneCurveBuild(100, bad, t)) << bad;
  }
}

struct BlackWhite {
  orxdec::InverseMap map;
  orxdec::PaletteTarget target;
  BlackWhite() {
    const uint8_t bw[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    orxdec::InverseMapInit(&map, bw, 2);
    target = {&map, map.rgb};
  }
};

Bytes Grey(const std::vector<int> &values) {
  Bytes rgb;
  for (int v : values) rgb.insert(rgb.end(), {uint8_t(v), uint8_t(v), uint8_t(v)});
  return rgb;
}

TEST(OrxdecDither, HandWorkedRowsAlternateDirection) {
  // Worked by hand with doubled channels and sixteenths rounded down:
  // row 1 (left to right) 256 -> white, error -254, 7/16 = -112 carried; 144 -> black.
  // Its errors below: x0 = -80 + 27 = -53, x1 = -16 + 45 = 29.
  // Row 2 (right to left) of 160s: x1 = 320 + 29 -> white, carry -71; x0 = 320 - 71 - 53 -> black.
  // Run left to right, row 2 would give white then black instead.
  BlackWhite bw;
  std::vector<uint8_t> cells(orxdec::DitherBytes(2));
  orxdec::Ditherer d;
  orxdec::DitherInit(&d, 2, cells.data());
  uint8_t ix[2];
  orxdec::DitherRow(&d, bw.target, Grey({128, 128}).data(), ix);
  EXPECT_EQ(ix[0], 1);
  EXPECT_EQ(ix[1], 0);
  EXPECT_EQ(d.dir, -1);
  orxdec::DitherRow(&d, bw.target, Grey({160, 160}).data(), ix);
  EXPECT_EQ(ix[0], 0);
  EXPECT_EQ(ix[1], 1);
  EXPECT_EQ(d.dir, 1);
}

TEST(OrxdecDither, MidGreyIsHalfWhiteAndExtremesStay) {
  BlackWhite bw;
  const int w = 64;
  std::vector<uint8_t> cells(orxdec::DitherBytes(w));
  orxdec::Ditherer d;
  orxdec::DitherInit(&d, w, cells.data());
  struct Case {
    int grey, low, high;  // white pixels expected in 32 rows
  } cases[] = {{128, 32 * w * 45 / 100, 32 * w * 55 / 100}, {0, 0, 0}, {255, 32 * w, 32 * w}, {64, 32 * w / 5, 32 * w * 3 / 10}};
  for (const Case &c : cases) {
    orxdec::DitherInit(&d, w, cells.data());
    Bytes row = Grey(std::vector<int>(w, c.grey));
    int white = 0;
    uint8_t ix[w];
    for (int y = 0; y < 32; ++y) {
      orxdec::DitherRow(&d, bw.target, row.data(), ix);
      for (uint8_t i : ix) white += i;
    }
    EXPECT_GE(white, c.low) << c.grey;
    EXPECT_LE(white, c.high) << c.grey;
  }
}

// Every 5-5-5 colour at its sample point (8v + 4), as a 256 x 128 picture.
Bytes SamplePoints() {
  Bytes rgb;
  for (int k = 0; k < 32768; ++k)
    rgb.insert(rgb.end(), {uint8_t((k >> 10) * 8 + 4), uint8_t(((k >> 5) & 31) * 8 + 4), uint8_t((k & 31) * 8 + 4)});
  return Bmp24(256, 128, rgb);
}

// Nearest entry by squared distance, the lower index on ties.
int Nearest(const Bytes &pal, int count, int r, int g, int b) {
  int best = 0, dist = 1 << 30;
  for (int i = 0; i < count; ++i) {
    int dr = pal[i * 4] - r, dg = pal[i * 4 + 1] - g, db = pal[i * 4 + 2] - b;
    if (dr * dr + dg * dg + db * db < dist) dist = dr * dr + dg * dg + db * db, best = i;
  }
  return best;
}

TEST(OrxdecPaletteMap, ContextMapIsTheNearestColourOfEveryCell) {
  Bytes pal;
  uint32_t seed = 7;
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 4; ++c) {
      seed = seed * 1103515245u + 12345u;
      pal.push_back(c == 3 ? 0 : static_cast<uint8_t>(seed >> 16));
    }
  const Bytes file = SamplePoints();
  Decoded o = ViaContext(Params(8, KX_F_FIXED_PAL, pal), file);
  ASSERT_EQ(o.rc, 0u);
  EXPECT_EQ(o.info.palette_mode, 2);
  EXPECT_EQ(o.info.palette_count, 256);
  bool used255 = false;
  for (int k = 0; k < 32768; ++k) {
    int r = (k >> 10) * 8 + 4, g = ((k >> 5) & 31) * 8 + 4, b = (k & 31) * 8 + 4;
    int got = *Pixel(o, k % 256, k / 256);
    ASSERT_EQ(got, Nearest(pal, 256, r, g, b)) << r << "," << g << "," << b;
    used255 |= got == 255;
  }
  EXPECT_TRUE(used255);  // a complete map can choose every entry
  // Without a context the map is filled lazily and 255 marks a cell not filled yet.
  Decoded lazy = Direct(Params(8, KX_F_FIXED_PAL, pal), file);
  ASSERT_EQ(lazy.rc, 0u);
  for (int k = 0; k < 32768; ++k) ASSERT_NE(*Pixel(lazy, k % 256, k / 256), 255);
}

TEST(OrxdecPaletteMap, BlackAndWhiteAndBuiltInMaps) {
  const Bytes file = SamplePoints();
  Decoded o = ViaContext(Params(8, KX_F_FIXED_PAL, {0, 0, 0, 0, 255, 255, 255, 0}), file);
  ASSERT_EQ(o.rc, 0u);
  for (int k = 0; k < 32768; ++k) {
    if ((k >> 10) >= 16 || ((k >> 5) & 31) >= 16 || (k & 31) >= 16) continue;
    ASSERT_EQ(*Pixel(o, k % 256, k / 256), 0) << k;
  }
  // No palette: the map is built on the built-in 3-3-2 palette.
  Decoded b = ViaContext(Params(8, KX_F_FIXED_PAL), file);
  ASSERT_EQ(b.rc, 0u);
  EXPECT_EQ(b.info.palette_mode, 3);
  Bytes builtin;
  const int l3[8] = {0, 36, 72, 109, 145, 182, 218, 255}, l2[4] = {0, 85, 170, 255};
  for (int i = 0; i < 256; ++i) builtin.insert(builtin.end(), {uint8_t(l3[i >> 5]), uint8_t(l3[(i >> 2) & 7]), uint8_t(l2[i & 3]), 0});
  for (int k = 0; k < 32768; k += 7) {
    int r = (k >> 10) * 8 + 4, g = ((k >> 5) & 31) * 8 + 4, bl = (k & 31) * 8 + 4;
    ASSERT_EQ(*Pixel(b, k % 256, k / 256), Nearest(builtin, 256, r, g, bl)) << k;
  }
  // 4-bit output cannot take the built-in palette.
  EXPECT_EQ(ViaContext(Params(4, KX_F_FIXED_PAL), file).rc, uint32_t(KX_ERR_PARAM));
}

TEST(OrxdecPaletteMap, GammaAdjustsTheEntriesTheMapIsBuiltFrom) {
  Bytes greys;
  for (int i = 0; i < 256; ++i) greys.insert(greys.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
  Bytes rgb;
  for (int v = 0; v < 256; ++v) rgb.insert(rgb.end(), {uint8_t(v), uint8_t(v), uint8_t(v)});
  const Bytes file = Bmp24(256, 1, rgb);
  KxDecompressParams p = Params(8, KX_F_FIXED_PAL | KX_F_GAMMA, greys);
  p.gamma_source = 100, p.gamma_display = 250;
  Decoded o = ViaContext(p, file);
  ASSERT_EQ(o.rc, 0u);
  // The entries became about 255 (i / 255)^2.5, so a grey v (looked up at its
  // cell's sample point) finds the entry near 255 (v / 255)^0.4.
  for (int v = 64; v < 256; ++v) {
    int sample = (v >> 3) * 8 + 4;
    EXPECT_LE(std::abs(*Pixel(o, v, 0) - PowLevel(sample, 0.4)), 3) << v;
  }
  // The colour table holds the caller's entries unadjusted.
  EXPECT_EQ(o.dib[40 + 200 * 4], 200);
  p.gamma_source = 99;
  uint32_t context_rc = 0;
  ViaContext(p, file, &context_rc);
  EXPECT_EQ(context_rc, uint32_t(KX_ERR_PARAM));
}

TEST(OrxdecGamma, TrueColourFollowsTheCurve) {
  Bytes rgb;
  for (int y = 0; y < 2; ++y)
    for (int v = 0; v < 256; ++v) rgb.insert(rgb.end(), {uint8_t(v), uint8_t(255 - v), uint8_t(v / 2)});
  const Bytes file = Bmp24(256, 2, rgb);
  KxDecompressParams p = Params(24, KX_F_GAMMA);
  p.gamma_source = 100, p.gamma_display = 250;
  for (bool context : {false, true}) {
    Decoded o = context ? ViaContext(p, file) : Direct(p, file);
    ASSERT_EQ(o.rc, 0u);
    for (int v = 0; v < 256; ++v) {
      const uint8_t *q = Pixel(o, v, 1);  // blue, green, red
      ASSERT_LE(std::abs(q[2] - PowLevel(v, 0.4)), 1) << v;
      ASSERT_LE(std::abs(q[1] - PowLevel(255 - v, 0.4)), 1) << v;
      ASSERT_LE(std::abs(q[0] - PowLevel(v / 2, 0.4)), 1) << v;
    }
  }
  // The other way round the curve is the inverse power.
  p.gamma_source = 250, p.gamma_display = 100;
  Decoded dark = Direct(p, file);
  ASSERT_EQ(dark.rc, 0u);
  EXPECT_LE(std::abs(Pixel(dark, 128, 0)[2] - PowLevel(128, 2.5)), 1);
  // Values outside 100 to 250 cannot make a curve; equal values need none.
  p.gamma_source = 90;
  EXPECT_EQ(Direct(p, file).rc, uint32_t(KX_ERR_GAMMA));
  p.gamma_source = p.gamma_display = 90;
  EXPECT_EQ(Direct(p, file).rc, 0u);
}

TEST(OrxdecExpand, SixteenBitSourceChannelsAreTimesEight) {
  // A 16-bit BMP of 2 x 1: white 0x7FFF, and 0x8421 whose top bit is not a channel.
  Bytes b = {'B', 'M'};
  PutLe(b, 54 + 4, 4), PutLe(b, 0, 4), PutLe(b, 54, 4);
  PutLe(b, 40, 4), PutLe(b, 2, 4), PutLe(b, 1, 4), PutLe(b, 1, 2), PutLe(b, 16, 2);
  for (int i = 0; i < 6; ++i) PutLe(b, 0, 4);
  PutLe(b, 0x7FFF, 2), PutLe(b, 0x8421, 2);
  for (uint32_t depth : {24u, 16u}) {
    Decoded o = Direct(Params(depth, 0), b);
    ASSERT_EQ(o.rc, 0u);
    if (depth == 24) {
      EXPECT_EQ(Bytes(Pixel(o, 0, 0), Pixel(o, 0, 0) + 6), (Bytes{248, 248, 248, 8, 8, 8}));
    } else {
      // And back to 16 bits unchanged, apart from the top bit.
      EXPECT_EQ(Bytes(Pixel(o, 0, 0), Pixel(o, 0, 0) + 4), (Bytes{0xFF, 0x7F, 0x21, 0x04}));
    }
  }
}

TEST(OrxdecDither, DitheredOutputThroughTheInterface) {
  const int w = 64, h = 16;
  const Bytes file = Bmp24(w, h, Grey(std::vector<int>(w * h, 128)));
  const Bytes bw = {0, 0, 0, 0, 255, 255, 255, 0};
  for (bool context : {false, true}) {
    KxDecompressParams p = Params(8, KX_F_FIXED_PAL | KX_F_DITHER, bw);
    Decoded o = context ? ViaContext(p, file) : Direct(p, file);
    ASSERT_EQ(o.rc, 0u);
    int white = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) white += *Pixel(o, x, y);
    EXPECT_NEAR(white, w * h / 2, w * h / 20) << context;
    // The first row (a BMP's bottom row) runs left to right: white, black, white, ...
    EXPECT_EQ(*Pixel(o, 0, h - 1), 1);
    EXPECT_EQ(*Pixel(o, 1, h - 1), 0);
  }
  // Without dithering mid-grey is all white.
  Decoded plain = Direct(Params(8, KX_F_FIXED_PAL, bw), file);
  ASSERT_EQ(plain.rc, 0u);
  for (int x = 0; x < w; ++x) EXPECT_EQ(*Pixel(plain, x, 5), 1);
  // 4-bit output dithers too and packs two pixels a byte.
  Decoded four = Direct(Params(4, KX_F_FIXED_PAL | KX_F_DITHER, bw), file);
  ASSERT_EQ(four.rc, 0u);
  EXPECT_EQ(four.dib[40 + 64], 0x10);  // the bottom row is stored first
}

TEST(OrxdecHold, HeldImageAppearsWhenItsLastRowIsIn) {
  // A BMP arrives bottom row first, so its top row is the last one in.
  Bytes rgb;
  for (int i = 0; i < 16 * 12; ++i) rgb.insert(rgb.end(), {uint8_t(i), uint8_t(i * 3), uint8_t(i * 7)});
  const Bytes file = Bmp24(16, 12, rgb);
  KxDecompressParams p = Params(24, KX_F_INCREMENTAL | KX_F_HOLD);
  p.hold = 1;
  KxDecompressorHandle d = nullptr;
  ASSERT_EQ(KxInitDecompress(&d, &p), 0u);
  const size_t header = 54, row = 48;
  int shown = 0;
  KxHandle taken = nullptr;
  for (size_t pos = 0; pos < file.size(); pos += row) {
    const size_t n = pos == 0 ? header + row : row;
    int32_t updated = 0;
    ASSERT_EQ(KxDecompressImageBlock(d, file.data() + pos, static_cast<uint32_t>(n), &updated), 0u);
    if (pos == 0) pos = header;
    KxHandle img = nullptr;
    ASSERT_EQ(KxGetImage(d, &img), 0u);
    const bool last = pos + row >= file.size();
    EXPECT_EQ(img != nullptr, last) << pos;
    if (img) taken = img;
    shown += updated;
  }
  EXPECT_EQ(shown, 1);
  KxDestroyDecompressor(d);
  if (taken) KxGlobalFree(taken);
}

}  // namespace
