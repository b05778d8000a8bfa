// Hand-made BMP and GIF byte vectors for the readers' edge cases.
#include <gtest/gtest.h>

#include "decode_helpers.h"

using namespace orxtest;

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes &b, uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void Put32(Bytes &b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// A bitmap with a 40-byte information header; `palette` holds blue, green, red, 0 entries.
Bytes Bmp(int32_t w, int32_t h, uint16_t bits, uint32_t compression, uint32_t colours, const Bytes &palette,
          const Bytes &pixels, bool file_header = true) {
  Bytes b;
  if (file_header) {
    b.push_back('B'), b.push_back('M');
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 14 + 40 + static_cast<uint32_t>(palette.size()));
  }
  Put32(b, 40);
  Put32(b, static_cast<uint32_t>(w));
  // A negative height marks rows stored from the top; the cast keeps its bit pattern, so -2 is
  // written as FE FF FF FF.
  Put32(b, static_cast<uint32_t>(h));
  Put16(b, 1);
  Put16(b, bits);
  Put32(b, compression);
  Put32(b, static_cast<uint32_t>(pixels.size()));
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, colours);
  Put32(b, 0);
  b.insert(b.end(), palette.begin(), palette.end());
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

Bytes GreyPalette(int n) {
  Bytes p;
  for (int i = 0; i < n; ++i) p.insert(p.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
  return p;
}

TEST(BmpVectors, Rle8TwoByTwo) {
  // Pairs of count and value: 02 07 is two pixels of 7, 00 00 ends the line, 02 09 fills the next
  // one and 00 01 ends the bitmap. The lower row is stored first, hence row_index 1 before 0.
  Bytes d = Bmp(2, 2, 8, 1, 16, GreyPalette(16), {0x02, 0x07, 0x00, 0x00, 0x02, 0x09, 0x00, 0x01});
  Decoded dec = Decode(d);
  ASSERT_EQ(dec.rows.size(), 2u);
  EXPECT_EQ(dec.rows[0].header.row_index, 1);
  EXPECT_EQ(dec.rows[0].pixels, (Bytes{7, 7}));
  EXPECT_EQ(dec.rows[1].header.row_index, 0);
  EXPECT_EQ(dec.rows[1].pixels, (Bytes{9, 9}));
  EXPECT_EQ(dec.last_rc, uint32_t(KXFIR_IMAGE_DONE));
}

TEST(BmpVectors, Rle4AbsoluteRunsAndPadding) {
  // Row 1: absolute run of 5 (3 bytes + pad), then 3 more by a run of value 0x9A.
  // Row 0: absolute run of 3 (2 bytes, no pad), then a run of 5 of 0x12.
  Bytes data = {0x00, 0x05, 0x12, 0x34, 0x50, 0x00, 0x03, 0x9A, 0x00, 0x00,
                0x00, 0x03, 0xAB, 0xC0, 0x05, 0x12, 0x00, 0x01};
  Bytes d = Bmp(8, 2, 4, 2, 16, GreyPalette(16), data);
  Decoded dec = Decode(d);
  ASSERT_EQ(dec.rows.size(), 2u);
  EXPECT_EQ(dec.rows[0].pixels, (Bytes{0x12, 0x34, 0x59, 0xA9}));
  // Two pixels stay packed in each byte. A B C is followed by 1 2 1 2 1, and the odd start of the
  // run shifts its pattern, which is why 0x12 shows up as 21.
  EXPECT_EQ(dec.rows[1].pixels, (Bytes{0xAB, 0xC1, 0x21, 0x21}));
  EXPECT_EQ(dec.last_rc, uint32_t(KXFIR_IMAGE_DONE));
  // The same, byte by byte.
  Decoded slow = Decode(d, 0, 1);
  ASSERT_EQ(slow.rows.size(), 2u);
  EXPECT_EQ(slow.rows[1].pixels, dec.rows[1].pixels);
}

TEST(BmpVectors, HeaderCases) {
  Bytes px24(2 * 3 + 2, 0x40);  // one padded row of 2 pixels
  Bytes bgr = {1, 2, 3, 4, 5, 6, 0, 0};
  // Unusable headers count as an unknown format, whereas a palette of 100 entries where 256 are
  // due is only short of data. Zero colours used means the full table for the depth, so the 1-bit
  // case reports 2. The last case starts at the information header.
  struct Case {
    const char *name;
    Bytes data;
    uint32_t status;
    int palette_count;
  } cases[] = {
      {"1-bit, colours used 0", Bmp(3, 1, 1, 0, 0, GreyPalette(2), {0xA0, 0, 0, 0}), 0, 2},
      {"colours used 300", Bmp(3, 1, 8, 0, 300, GreyPalette(256), Bytes(4)), KXFIR_UNKNOWN_FORMAT, 0},
      {"bit fields", Bmp(2, 1, 32, 3, 0, Bytes(12), Bytes(8)), KXFIR_UNKNOWN_FORMAT, 0},
      {"RLE with 24 bits", Bmp(2, 1, 24, 1, 0, {}, px24), KXFIR_UNKNOWN_FORMAT, 0},
      {"zero width", Bmp(0, 1, 24, 0, 0, {}, px24), KXFIR_UNKNOWN_FORMAT, 0},
      {"huge width", Bmp(0x7FFFFFFF, 1, 24, 0, 0, {}, px24), KXFIR_UNKNOWN_FORMAT, 0},
      {"bit count 7", Bmp(2, 1, 7, 0, 0, {}, px24), KXFIR_UNKNOWN_FORMAT, 0},
      {"palette cut short", Bmp(2, 1, 8, 0, 0, GreyPalette(100), {}), KXFIR_NEED_DATA, 0},
      {"24-bit without file header", Bmp(2, 1, 24, 0, 0, {}, bgr, false), 0, 0},
  };
  for (const Case &c : cases) {
    KxfirFrame f{};
    f.size = KXFIR_FRAME_FULL_SIZE;
    EXPECT_EQ(KxfirGetInfo(&f, c.data.data(), static_cast<uint32_t>(c.data.size())), c.status) << c.name;
    if (c.status == 0) {
      EXPECT_EQ(f.palette_count, c.palette_count) << c.name;
    }
  }
  Decoded with = Decode(Bmp(2, 1, 24, 0, 0, {}, bgr));
  Decoded without = Decode(Bmp(2, 1, 24, 0, 0, {}, bgr, false));
  ASSERT_EQ(with.rows.size(), 1u);
  ASSERT_EQ(without.rows.size(), 1u);
  EXPECT_EQ(with.rows[0].pixels, (Bytes{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(without.rows[0].pixels, with.rows[0].pixels);
}

TEST(BmpVectors, Os2PaletteOfThreeByteEntries) {
  Bytes b = {'B', 'M'};
  Put32(b, 0), Put32(b, 0), Put32(b, 14 + 12 + 768);
  // This 12-byte header has 16-bit width and height and no colour count, so the palette has all
  // 256 entries of three bytes, 768 in all.
  Put32(b, 12), Put16(b, 2), Put16(b, 1), Put16(b, 1), Put16(b, 8);
  for (int i = 0; i < 256; ++i) b.insert(b.end(), {uint8_t(i), uint8_t(i / 2), uint8_t(255 - i)});
  b.insert(b.end(), {5, 6, 0, 0});
  Decoded d = Decode(b);
  ASSERT_EQ(d.rows.size(), 1u);
  EXPECT_EQ(d.first.palette_count, 256);
  const Bytes &p = d.rows[0].palette;
  // Entry 10 is stored as blue 10, green 5, red 245 and comes out as red, green, blue, 0: the
  // reader swaps the order and widens entries to four bytes.
  EXPECT_EQ((Bytes{p[10 * 4], p[10 * 4 + 1], p[10 * 4 + 2], p[10 * 4 + 3]}), (Bytes{245, 5, 10, 0}));
  EXPECT_EQ(d.rows[0].pixels, (Bytes{5, 6}));
}

TEST(BmpVectors, TopDownBitmapRowsFromTheTop) {
  Bytes px = {1, 2, 3, 0, 4, 5, 6, 0};
  Decoded d = Decode(Bmp(1, -2, 24, 0, 0, {}, px));
  ASSERT_EQ(d.rows.size(), 2u);
  EXPECT_EQ(d.rows[0].header.row_index, 0);
  EXPECT_EQ(d.rows[0].header.bottom_up, 0);
  EXPECT_EQ(d.rows[1].pixels, (Bytes{4, 5, 6}));
}

// ---- GIF ------------------------------------------------------------------------

// LZW data of literal codes only, as every decoder must read it.
Bytes Lzw(int min_size, const Bytes &pixels, bool end_code = true) {
  Bytes out;
  uint32_t acc = 0;
  int nbits = 0;
  // With min_size 2 the clear code is 4, the end code 5 and the first free code 6, and codes start
  // 3 bits wide. next follows the table a decoder would build from these codes.
  int clear = 1 << min_size, size = min_size + 1, next = clear + 2;
  auto put = [&](int code) {
    // Codes are packed from the low bit up. At most 7 bits are left over and a code has at most
    // 12, so acc cannot overflow.
    acc |= static_cast<uint32_t>(code) << nbits;
    nbits += size;
    while (nbits >= 8) {
      out.push_back(acc & 0xFF);
      acc >>= 8;
      nbits -= 8;
    }
  };
  put(clear);
  bool first = true;
  for (uint8_t p : pixels) {
    if (next >= 4094) {
      // The clear code goes out at the old width before the width is reset, because the decoder
      // changes width only after reading it. Clearing before code 4094 keeps the table from
      // filling up.
      put(clear);
      size = min_size + 1, next = clear + 2, first = true;
    }
    put(p);
    if (!first) {
      ++next;
      // A decoder widens its codes at the same moment. The first pixel after a clear adds no
      // entry, so with min_size 2 next goes 6, 7, 8 and the fourth pixel is the first written with
      // 4 bits.
      if (next == (1 << size) && size < 12) ++size;
    }
    first = false;
  }
  if (end_code) put(clear + 1);
  if (nbits) out.push_back(acc & 0xFF);
  return out;
}

Bytes SubBlocks(const Bytes &data) {
  Bytes b;
  // A length byte, then at most 255 bytes: 300 bytes become blocks of 255 and 45, then the 0 that
  // ends the chain. Empty data gives the 0 alone.
  for (size_t i = 0; i < data.size(); i += 255) {
    size_t n = std::min<size_t>(255, data.size() - i);
    b.push_back(static_cast<uint8_t>(n));
    b.insert(b.end(), data.begin() + i, data.begin() + i + n);
  }
  b.push_back(0);
  return b;
}

struct GifSpec {
  int w = 4, h = 2;
  int table_bits = 1;  // 2^(n+1) entries in the global table
  Bytes extensions;    // between the screen and the image
  Bytes pixels;
  bool interlaced = false;
  bool trailer = true;
  // Must already be cut into sub-blocks, as Gif copies it unchanged.
  Bytes lzw;  // overrides the encoder when set
};

Bytes Gif(const GifSpec &g) {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(b, g.w), Put16(b, g.h);
  b.push_back(0x80 | g.table_bits);
  b.push_back(0), b.push_back(0);
  for (int i = 0; i < (2 << g.table_bits); ++i) b.insert(b.end(), {uint8_t(i * 10), uint8_t(i), uint8_t(255 - i)});
  b.insert(b.end(), g.extensions.begin(), g.extensions.end());
  b.push_back(0x2C);
  Put16(b, 0), Put16(b, 0), Put16(b, g.w), Put16(b, g.h);
  b.push_back(g.interlaced ? 0x40 : 0);
  // GIF allows no code size below 2, so a two-colour table also uses 2, while table_bits 7 gives
  // 8.
  int min = std::max(2, g.table_bits + 1);
  b.push_back(static_cast<uint8_t>(min));
  Bytes data = g.lzw.empty() ? SubBlocks(Lzw(min, g.pixels)) : g.lzw;
  b.insert(b.end(), data.begin(), data.end());
  if (g.trailer) b.push_back(0x3B);
  return b;
}

Bytes Gce(int transparent_index, int delay) {
  // The flag byte joins the transparency bit with disposal method 2; the delay is in hundredths of
  // a second, so 3 is reported as 30.
  return {0x21, 0xF9, 4, 0x01 | (2 << 2), uint8_t(delay), uint8_t(delay >> 8), uint8_t(transparent_index), 0};
}

TEST(GifVectors, TwoColourTableAndPixels) {
  GifSpec g;
  g.table_bits = 0;
  g.pixels = {0, 1, 1, 0, 1, 0, 0, 1};
  Decoded d = Decode(Gif(g));
  ASSERT_EQ(d.rows.size(), 2u);
  EXPECT_EQ(d.first.depth, 8);
  EXPECT_EQ(d.first.palette_count, 2);
  EXPECT_EQ(d.rows[0].palette[2 * 4], 0);  // entries beyond the table are zero
  EXPECT_EQ(d.rows[0].pixels, (Bytes{0, 1, 1, 0}));
  EXPECT_EQ(d.rows[1].pixels, (Bytes{1, 0, 0, 1}));
  EXPECT_EQ(d.last_rc, uint32_t(KXFIR_IMAGE_DONE));
}

TEST(GifVectors, TransparencyOutsideTableDropped) {
  GifSpec g;
  g.pixels = Bytes(8, 1);
  // The default table has four entries: index 5 lies outside it and only the transparency is
  // dropped, while delay and disposal stay. Index 2, tried next, is kept.
  g.extensions = Gce(5, 3);
  Decoded d = Decode(Gif(g));
  EXPECT_EQ(d.first.control_present, 1);
  EXPECT_EQ(d.first.delay, 30);
  EXPECT_EQ(d.first.disposal, 2);
  EXPECT_EQ(d.first.transparent, 0);
  g.extensions = Gce(2, 3);
  d = Decode(Gif(g));
  EXPECT_EQ(d.first.transparent, 1);
  EXPECT_EQ(d.first.transparent_index, 2);
}

TEST(GifVectors, ExtensionsReadAndSkipped) {
  GifSpec g;
  g.pixels = {3, 2, 1, 0, 0, 1, 2, 3};
  Bytes ext = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
  Bytes unknown = {0x21, 0x99, 2, 'a', 'b', 3, 'c', 'd', 'e', 0};
  Bytes comment = {0x21, 0xFE, 5, 'h', 'e', 'l', 'l', 'o', 0};
  ext.insert(ext.end(), unknown.begin(), unknown.end());
  ext.insert(ext.end(), comment.begin(), comment.end());
  g.extensions = ext;
  for (size_t chunk : {size_t(0), size_t(1)}) {
    Decoded d = Decode(Gif(g), 0, chunk);
    EXPECT_EQ(d.first.loop_present, 1);
    EXPECT_EQ(d.first.loop_count, 0);
    ASSERT_EQ(d.rows.size(), 2u);
    EXPECT_EQ(d.rows[1].pixels, (Bytes{0, 1, 2, 3}));
  }
}

TEST(GifVectors, DataEndingEarlyDeliversDecodedRows) {
  GifSpec g;
  g.h = 4;
  g.pixels = Bytes(10, 2);  // two rows and a half of four
  Decoded d = Decode(Gif(g));
  ASSERT_EQ(d.rows.size(), 3u);
  // The half row is filled up with 0 and delivered; the fourth row, of which nothing was decoded,
  // is not, and the frame still ends normally.
  EXPECT_EQ(d.rows[2].pixels, (Bytes{2, 2, 0, 0}));
  EXPECT_EQ(d.ends, (std::vector<uint32_t>{KXFIR_FRAME_DONE, KXFIR_IMAGE_DONE}));
}

TEST(GifVectors, InterlacedHeightThree) {
  GifSpec g;
  g.w = 2, g.h = 3;
  g.interlaced = true;
  g.pixels = {1, 1, 3, 3, 2, 2};  // GIF order: rows 0, 2, then 1
  Decoded d = Decode(Gif(g));
  ASSERT_EQ(d.rows.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    // Without progressive display the rows are put back in order, so row 1 holds the pixels stored
    // last.
    EXPECT_EQ(d.rows[i].header.row_index, i);
    EXPECT_EQ(d.rows[i].pixels, Bytes(2, uint8_t(i + 1)));
  }
}

// After a clear the next free code is 6. Code 7 lies beyond it; code 6 means the previous string
// plus its first pixel, and there is no previous string yet. The headers are in order, so the
// error shows only while decoding.
TEST(GifVectors, BadCodesAreBadData) {
  struct Case {
    const char *name;
    Bytes lzw;
  } cases[] = {
      {"code beyond the table", SubBlocks({0x04 | (0x07 << 3), 0xFF, 0xFF})},
      {"repeat code right after clear", SubBlocks({0x04 | (0x06 << 3), 0})},
  };
  for (const Case &c : cases) {
    GifSpec g;
    g.lzw = c.lzw;
    Decoded d = Decode(Gif(g));
    EXPECT_EQ(d.create_rc, 0u) << c.name;
    EXPECT_EQ(d.last_rc, uint32_t(KXFIR_ERR_DATA)) << c.name;
  }
}

TEST(GifVectors, LongImageThroughFullTable) {
  GifSpec g;
  g.w = 300, g.h = 40;
  g.table_bits = 7;
  // With 8-bit pixels next starts at 258, so the encoder clears after 3837 pixels; the 12000
  // pixels pass through three such clears and all code widths from 9 to 12.
  for (int i = 0; i < g.w * g.h; ++i) g.pixels.push_back(static_cast<uint8_t>((i * 7) % 256));
  Decoded d = Decode(Gif(g), 0, 13);
  ASSERT_EQ(d.rows.size(), 40u);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 300; x += 37) ASSERT_EQ(d.rows[y].pixels[x], g.pixels[y * 300 + x]);
}

// Pictures whose pixel count no caller could convert in bounded time are
// refused before any row is made: a few bytes of RLE or LZW declare them.
TEST(ReaderVectors, PicturesBeyondThePixelBoundAreUnsupported) {
  GifSpec wide;
  wide.w = 65535, wide.h = 65535;
  wide.lzw = SubBlocks({0x04 | (0x05 << 3)});
  GifSpec fits;
  fits.w = 8192, fits.h = 8192;
  fits.lzw = SubBlocks({0x04 | (0x05 << 3)});
  // The bound is on the product: 8192 x 8192 = 67108864 pixels still pass and one row more is
  // refused, although neither side is large by itself.
  struct Case {
    const char *name;
    Bytes data;
    uint32_t status;
  } cases[] = {
      {"RLE8 BMP 16777277 x 37", Bmp(16777277, 37, 8, 1, 16, GreyPalette(16), {0x00, 0x01}), KXFIR_UNSUPPORTED},
      {"BMP 8192 x 8193", Bmp(8192, 8193, 8, 1, 16, GreyPalette(16), {0x00, 0x01}), KXFIR_UNSUPPORTED},
      {"BMP 8192 x 8192", Bmp(8192, 8192, 8, 1, 16, GreyPalette(16), {0x00, 0x01}), 0},
      {"GIF 65535 x 65535", Gif(wide), KXFIR_UNSUPPORTED},
      {"GIF 8192 x 8192", Gif(fits), 0},
  };
  for (const Case &c : cases) {
    KxfirFrame f{};
    f.size = KXFIR_FRAME_FULL_SIZE;
    EXPECT_EQ(KxfirGetInfo(&f, c.data.data(), static_cast<uint32_t>(c.data.size())), c.status) << c.name;
  }
}

}  // namespace
