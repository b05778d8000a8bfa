// Outside bytes: damaged and truncated pictures of every format decode to
// what came before the damage or to nothing, never crash; declared sizes
// beyond the limit are refused before anything is allocated; the hand-made
// cases of each format's rules.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "image_test_util.h"

using namespace imgtest;

namespace {

// The result is thrown away, since callers only need the decoder to return. GIF has its own branch
// because it yields a list of frames.
void DecodeAny(const std::string& reader, const std::vector<unsigned char>& b) {
  if (reader == "gif") {
    for (XvtImage im : GifFrames(b)) xvt_image_destroy(im);
  } else {
    xvt_image_destroy(Decode(reader, b));
  }
}

}  // namespace

TEST(ImageRobustness, DamagedAndTruncatedFixturesNeverCrash) {
  const std::string& dir = OracleDir();
  if (dir.empty()) return;
  std::ifstream manifest(dir + "/manifest.txt");
  std::string line, last;
  // The fixed seed makes every run damage the same bytes in the same way, so a crash can be
  // repeated.
  uint32_t seed = 7;
  while (std::getline(manifest, line)) {
    std::istringstream in(line);
    std::string file, reader;
    in >> file >> reader;
    // Only neighbouring lines for the same file are skipped; a file listed again further down
    // would be run again.
    if (file == last) continue;
    last = file;
    SCOPED_TRACE(file);
    const std::vector<unsigned char> whole = ReadBytes(dir + "/" + file);
    for (int k = 1; k < 10; ++k) {
      // Keeps k tenths of the file: 1000 bytes are cut to 100, 200 and so on up to 900.
      std::vector<unsigned char> cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() * k / 10));
      DecodeAny(reader, cut);
    }
    for (int k = 0; k < 12; ++k) {
      // Each round starts from a fresh copy, so damage does not pile up. The loop below then
      // overwrites one to four bytes.
      std::vector<unsigned char> bad = whole;
      for (int j = 0; j < 1 + k % 4; ++j) {
        seed = seed * 1103515245 + 12345;
        // The position comes from the seed's bits 8 and up, the new value from its top byte.
        bad[(seed >> 8) % bad.size()] = static_cast<unsigned char>(seed >> 24);
      }
      DecodeAny(reader, bad);
    }
  }
}

TEST(ImageRobustness, SizesBeyondTheLimitAreRefused) {
  // GIF: a 20000 x 10 screen.
  const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 0x20, 0x4E, 10, 0, 0, 0, 0,
                               ',', 0, 0, 0, 0, 0x20, 0x4E, 10, 0, 0, 2, 2, 0x4C, 0x01, 0, ';'};
  // The size bytes 0x20 0x4E are read low byte first as 0x4E20, which is 20000. Screen and frame
  // both declare it.
  EXPECT_TRUE(GifFrames(std::vector<unsigned char>(gif, gif + sizeof gif)).empty());
  // An LZW code size of 12 would overrun the tables.
  const unsigned char lzw[] = {'G', 'I', 'F', '8', '7', 'a', 2, 0, 2, 0, 0, 0, 0, ',', 0, 0, 0, 0, 2, 0, 2, 0, 0, 12, 1, 0, 0, ';'};
  // GIF codes are at most 12 bits wide, while a minimum size of 12 would make the first codes 13
  // bits.
  EXPECT_TRUE(GifFrames(std::vector<unsigned char>(lzw, lzw + sizeof lzw)).empty());
  const std::string pnm = "P5\n20000 20000\n255\n";
  EXPECT_EQ(PnmReadMemory(reinterpret_cast<const unsigned char*>(pnm.data()), pnm.size()), nullptr);
  // All four pixel bytes are present, so the maximum of 0 is the only thing wrong here.
  const std::string zero = "P5\n2 2\n0\nabcd";
  EXPECT_EQ(PnmReadMemory(reinterpret_cast<const unsigned char*>(zero.data()), zero.size()), nullptr);
  unsigned char bmp[64] = {'B', 'M'};
  // The pixel data starts after the 14-byte file header and the 40-byte info header.
  bmp[10] = 54;
  bmp[14] = 40;
  bmp[18] = 0xA0, bmp[19] = 0x86, bmp[20] = 0x01;  // width 100000
  bmp[22] = 1;
  bmp[26] = 1;
  bmp[28] = 24;
  EXPECT_EQ(BmpReadMemory(bmp, sizeof bmp), nullptr);
  const std::string xbm = "#define a_width 99999\n#define a_height 2\nstatic char a_bits[] = {0x01};\n";
  EXPECT_EQ(XbmReadMemory(reinterpret_cast<const unsigned char*>(xbm.data()), xbm.size()), nullptr);
}

TEST(ImageRobustness, DamagedGifKeepsTheRowsDecodedBeforeTheDamage) {
  const std::string& dir = OracleDir();
  if (dir.empty()) return;
  std::vector<unsigned char> b = ReadBytes(dir + "/rose.gif");
  std::vector<XvtImage> good = GifFrames(b);
  ASSERT_EQ(good.size(), 1u);
  // Garbage codes from the middle of the data on.
  for (size_t i = b.size() * 3 / 4; i + 1 < b.size(); ++i) b[i] = 0xFF;
  // The damage starts at three quarters of the file and stops before the last byte, so the header,
  // the palette and the closing byte stay intact.
  std::vector<XvtImage> bad = GifFrames(b);
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_TRUE(SameRows(good[0], bad[0], 0, 10));
  xvt_image_destroy(good[0]);
  xvt_image_destroy(bad[0]);
  EXPECT_TRUE(GifFrames({'G', 'I', 'F', '8', '8', 'a'}).empty());
}

TEST(ImageFormats, BmpBitFieldsAndRunLengths) {
  // A 2 x 1 16-bit picture with 565 masks: 0xFFFF and 0x0821.
  std::vector<unsigned char> b(14 + 40 + 12 + 4, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<unsigned char>(v >> (8 * k));
  };
  b[0] = 'B', b[1] = 'M';
  // 66 is 14 + 40 + 12: the three masks stand between the info header and the pixels.
  put32(10, 66);
  put32(14, 40);
  put32(18, 2);
  put32(22, 1);
  b[26] = 1, b[28] = 16;
  // Compression 3 announces bit masks, stored below in the order red, green, blue.
  put32(30, 3);
  put32(54, 0xF800), put32(58, 0x07E0), put32(62, 0x001F);
  b[66] = 0xFF, b[67] = 0xFF, b[68] = 0x21, b[69] = 0x08;
  XvtImage im = BmpReadMemory(b.data(), b.size());
  ASSERT_NE(im, nullptr);
  // Fields are shifted up without filling the low bits: five set bits give 0xF8 and six give 0xFC,
  // so white does not reach 0xFF.
  EXPECT_EQ(xvt_image_get_pixel(im, 0, 0), 0xF8FCF8u);
  // 0x0821 has the lowest bit of each field set, which gives 1 << 3, 1 << 2 and 1 << 3.
  EXPECT_EQ(xvt_image_get_pixel(im, 1, 0), 0x080408u);
  xvt_image_destroy(im);

  // RLE4 (width 7, one row): a run of 3, a literal of 3 with its pad byte,
  // and a run that would pass the row's end.
  std::vector<unsigned char> r(14 + 40 + 16 * 4, 0);
  r[0] = 'B', r[1] = 'M';
  auto rput32 = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) r[at + k] = static_cast<unsigned char>(v >> (8 * k));
  };
  rput32(10, 14 + 40 + 64);
  rput32(14, 40);
  rput32(18, 7);
  rput32(22, 1);
  r[26] = 1, r[28] = 4;
  rput32(30, 2);
  for (int i = 0; i < 16; ++i) r[54 + 4 * i] = static_cast<unsigned char>(i * 16);  // blue = 16 i
  // 3, 0x12 alternates the two nibbles into 1 2 1. 0, 3 copies the nibbles 4 5 6 and ignores the
  // last one. The run of 200 sevens has only column 6 left and must stop there. 0, 1 ends the
  // picture.
  const unsigned char data[] = {3, 0x12, 0, 3, 0x45, 0x60, 200, 0x77, 0, 1};
  r.insert(r.end(), data, data + sizeof data);
  im = BmpReadMemory(r.data(), r.size());
  ASSERT_NE(im, nullptr);
  const long want[7] = {1, 2, 1, 4, 5, 6, 7};
  for (short x = 0; x < 7; ++x) EXPECT_EQ(xvt_image_get_index(im, x, 0), want[x]) << x;
  xvt_image_destroy(im);
}

TEST(ImageFormats, NetpbmSunAndSgiRules) {
  auto pnm = [](const std::string& s) {
    return PnmReadMemory(reinterpret_cast<const unsigned char*>(s.data()), s.size());
  };
  // Line ends "\r\n", comments, a plain grey map of maximum 15.
  XvtImage g = pnm("P2\r\n# a comment\r\n2 1\r\n15\r\n15 0\r\n");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(xvt_image_get_pixel(g, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(xvt_image_get_pixel(g, 1, 0), 0u);
  xvt_image_destroy(g);
  // 0xE0 is 11100000: the three pixels are the top bits and the other five are padding.
  XvtImage bits = pnm(std::string("P4\n3 1\n") + '\xE0');
  ASSERT_NE(bits, nullptr);
  for (short x = 0; x < 3; ++x) EXPECT_EQ(xvt_image_get_pixel(bits, x, 0), 0u) << "set bits are black";
  xvt_image_destroy(bits);
  XvtImage plain = pnm("P3\n1 1\n1023\n1023 0 512\n");
  ASSERT_NE(plain, nullptr);
  // 512 * 255 / 1023 is 127.6 and is cut to 0x7F; rounding would give 0x80.
  EXPECT_EQ(xvt_image_get_pixel(plain, 0, 0), 0xFF007Fu);
  xvt_image_destroy(plain);
  // Four RGB pixels need 12 bytes and only 3 follow the header.
  EXPECT_EQ(pnm("P6\n2 2\n255\nabc"), nullptr) << "short pixel area";

  // Sun raster, byte-encoded depth 8, width 4: 0x80 2 0x41 gives three
  // 0x41, 0x80 0 one 0x80.
  std::vector<unsigned char> sun = {0x59, 0xA6, 0x6A, 0x95, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 8,
                                    0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 2, 0x41, 0x80, 0};
  XvtImage s = SunRasterReadMemory(sun.data(), sun.size());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(xvt_image_get_index(s, 0, 0), 0x41);
  EXPECT_EQ(xvt_image_get_index(s, 2, 0), 0x41);
  EXPECT_EQ(xvt_image_get_index(s, 3, 0), 0x80);
  // The header declares no colour map, so index 0x80 is shown as the grey of that value.
  EXPECT_EQ(xvt_image_get_pixel(s, 3, 0), 0x808080u);
  xvt_image_destroy(s);

  // SGI verbatim RGB 2 x 2: four reds, four greens, four blues, bottom row
  // first.
  std::vector<unsigned char> sgi(512, 0);
  // Numbers are stored high byte first. Byte 2 stays 0 for verbatim storage; the rest give one
  // byte a sample, three dimensions, 2 x 2 x 3 and a maximum of 255.
  sgi[0] = 0x01, sgi[1] = 0xDA, sgi[3] = 1, sgi[5] = 3, sgi[7] = 2, sgi[9] = 2, sgi[11] = 3, sgi[15] = 0, sgi[19] = 255;
  const unsigned char planes[12] = {1, 2, 3, 4, 10, 20, 30, 40, 100, 110, 120, 130};
  sgi.insert(sgi.end(), planes, planes + 12);
  XvtImage rgb = SgiReadMemory(sgi.data(), sgi.size());
  ASSERT_NE(rgb, nullptr);
  // The bottom left pixel takes the first value of each plane, 1, 10 and 100; the top right one
  // below takes the last, 4, 40 and 130.
  EXPECT_EQ(xvt_image_get_pixel(rgb, 0, 1), 0x010A64u);
  EXPECT_EQ(xvt_image_get_pixel(rgb, 1, 0), 0x042882u);
  xvt_image_destroy(rgb);
  sgi[19] = 0;  // maximum 0
  EXPECT_EQ(SgiReadMemory(sgi.data(), sgi.size()), nullptr);
}

TEST(ImageFormats, XbmOfWidthTenReadsTwoBytesARow) {
  const std::string x = "#define t_width 10\n#define t_height 2\nstatic unsigned char t_bits[] = {\n"
                        "0x01, 0xFE, 0x00, 0x02};\n";
  // Clear bits take the background colour, so it is set before decoding. It is put back before the
  // first assertion, so that a failure cannot leave it changed for other tests.
  ImageSetBackgroundColour(0xFFFFFF);
  XvtImage im = XbmReadMemory(reinterpret_cast<const unsigned char*>(x.data()), x.size());
  ImageSetBackgroundColour(0xC0C0C0);
  ASSERT_NE(im, nullptr);
  EXPECT_EQ(xvt_image_get_index(im, 0, 0), 1);
  // Bits are read from the lowest up. In 0xFE bit 0 is clear, which is pixel 8, and bit 1 is set,
  // which is pixel 9; the upper six bits lie beyond the width.
  EXPECT_EQ(xvt_image_get_index(im, 8, 0), 0);
  EXPECT_EQ(xvt_image_get_index(im, 9, 0), 1);
  EXPECT_EQ(xvt_image_get_index(im, 9, 1), 1);
  EXPECT_EQ(xvt_image_get_pixel(im, 1, 0), 0xFFFFFFu);
  xvt_image_destroy(im);
}
