// Palette modes of 4-bit and 8-bit output: the image's table, a caller's
// palette through the inverse colour map, and the built-in 3-3-2 palette.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "decode_whole.h"
#include "orxdec/orxdec.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
std::string Fixture(const std::string &name) { return std::string(BRELVO_FIXTURES) + "/orxread/" + name; }

using Out = Decoded;

Out Decode(const char *file, uint32_t depth, uint32_t flags, const Bytes &palette_rgb0 = {}) {
  KxDecompressParams p{};
  p.size = sizeof p;
  p.depth = depth;
  p.flags = flags;
  if (!palette_rgb0.empty()) {
    p.palette = palette_rgb0.data();
    p.palette_count = static_cast<uint32_t>(palette_rgb0.size() / 4);
  }
  KxDecompressorHandle d = nullptr;
  Out o;
  if ((o.rc = KxInitDecompress(&d, &p))) return o;
  return DecodeWhole(d, ReadFile(Fixture(file)));
}

// Index of pixel (x, y) from the top of an 8-bit DIB.
int Index8(const Out &o, int x, int y) {
  int32_t w, h;
  std::memcpy(&w, o.dib.data() + 4, 4);
  std::memcpy(&h, o.dib.data() + 8, 4);
  int stride = (w + 3) / 4 * 4;
  return o.dib[40 + 1024 + static_cast<size_t>(h - 1 - y) * stride + x];
}

int Level3(int v) { return v <= 18 ? 0 : v <= 54 ? 1 : v <= 90 ? 2 : v <= 127 ? 3 : v <= 163 ? 4 : v <= 200 ? 5 : v <= 236 ? 6 : 7; }
int Level2(int v) { return v <= 42 ? 0 : v <= 127 ? 1 : v <= 212 ? 2 : 3; }

TEST(OrxdecPalette, TrueColourOntoBuiltInPalette) {
  Out o = Decode("baseline.jpg", 8, 0);
  ASSERT_EQ(o.rc, 0u);
  EXPECT_EQ(o.info.palette_mode, 3);
  EXPECT_EQ(o.info.palette_count, 256);
  Bytes ref = ReadFile(Fixture("baseline.jpg.0.rgb"));
  for (int y = 0; y < 37; ++y)
    for (int x = 0; x < 61; ++x) {
      const uint8_t *p = &ref[(y * 61 + x) * 3];
      ASSERT_EQ(Index8(o, x, y), (Level3(p[0]) << 5) | (Level3(p[1]) << 2) | Level2(p[2])) << x << "," << y;
    }
  // Colour table entry 0x6E = levels 3, 3, 2: 109, 109, 170 (stored blue, green, red).
  EXPECT_EQ(o.dib[40 + 0x6E * 4], 170);
  EXPECT_EQ(o.dib[40 + 0x6E * 4 + 2], 109);
}

TEST(OrxdecPalette, CallerPaletteNearestColour) {
  Bytes bw = {0, 0, 0, 0, 255, 255, 255, 0};
  Out o = Decode("grey.jpg", 8, KX_F_FIXED_PAL, bw);
  ASSERT_EQ(o.rc, 0u);
  EXPECT_EQ(o.info.palette_mode, 2);
  EXPECT_EQ(o.info.palette_count, 2);
  Bytes ref = ReadFile(Fixture("grey.jpg.0.rgb"));
  for (int y = 0; y < 37; ++y)
    for (int x = 0; x < 61; ++x) ASSERT_EQ(Index8(o, x, y), ref[(y * 61 + x) * 3] >= 128 ? 1 : 0);
}

TEST(OrxdecPalette, EqualEntriesChooseTheLowerAndIndex255IsNeverUsed) {
  Bytes dup = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0};
  Out o = Decode("baseline.jpg", 8, KX_F_FIXED_PAL, dup);
  ASSERT_EQ(o.rc, 0u);
  Bytes ramp;
  for (int i = 0; i < 256; ++i) ramp.insert(ramp.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
  Out g = Decode("grey.jpg", 8, KX_F_FIXED_PAL, ramp);
  ASSERT_EQ(g.rc, 0u);
  for (int y = 0; y < 37; ++y)
    for (int x = 0; x < 61; ++x) {
      EXPECT_NE(Index8(o, x, y), 1);
      EXPECT_NE(Index8(g, x, y), 255);
    }
}

TEST(OrxdecPalette, FourBitOutput) {
  // 60 colours do not fit 4 bits without a caller's palette.
  EXPECT_EQ(Decode("plain.gif", 4, 0).rc, uint32_t(KX_ERR_PARAM));
  Bytes pal;
  for (int i = 0; i < 16; ++i) pal.insert(pal.end(), {uint8_t(i * 17), uint8_t(i * 17), uint8_t(255 - i * 17), 0});
  Out o = Decode("plain.gif", 4, 0, pal);
  ASSERT_EQ(o.rc, 0u);
  EXPECT_EQ(o.info.palette_mode, 2);
  EXPECT_EQ(o.dib[14], 4);
  EXPECT_EQ(o.dib.size(), 40u + 16 * 4 + 37u * 32);  // 61 pixels: 31 bytes, padded to 32
  // Width 61: the last pixel fills a high nibble, the low one stays 0.
  for (int y = 0; y < 37; ++y) EXPECT_EQ(o.dib[40 + 64 + y * 32 + 30] & 0x0F, 0);
  // A 16-colour source keeps its own indices.
  Out own = Decode("bits4.bmp", 4, 0);
  ASSERT_EQ(own.rc, 0u);
  EXPECT_EQ(own.info.palette_mode, 1);
  Bytes bmp = ReadFile(Fixture("bits4.bmp"));
  EXPECT_EQ(std::memcmp(own.dib.data() + 40 + 64, bmp.data() + 14 + 40 + 64, 37 * 32), 0);
}

}  // namespace
