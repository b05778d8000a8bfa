// Toolkit images: formats, pixels, rows, colour tables, the resolution
// pair, and reading Windows bitmap files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "draw_test_util.h"
#include "platform/testing/xvt_test_fifo.h"

using namespace drawtest;

namespace {

// Writes to images through one call and reads them back through another, so the pixel, row, index
// and colour table views must agree on the same storage. Images come from three places here:
// created blank, decoded from fixture files, or saved as PNG from a pixmap and read again. Most
// tests hold their image in an owner that frees it when the scope ends, also when a failed
// assertion returns early. Refused input is expected to give a null image or a neutral value, not
// a crash or a wait.
std::string Fixture(const char* name) { return std::string(BRELVO_FIXTURES) + "/platform/draw/" + name; }

// Frees the image on scope exit; a null image may be held too, since destroying null is among the
// accepted calls. The conversion lets the owner stand wherever a call takes an image. Keep one
// owner per image, as a copy would free it again.
struct ImageOwner {
  XvtImage im;
  explicit ImageOwner(XvtImage i) : im(i) {}
  ~ImageOwner() { xvt_image_destroy(im); }
  operator XvtImage() const { return im; }
};

TEST(ImageTest, CreateGivesEachFormatItsLayout) {
  struct Case {
    int format;
    short w, h;
    long rowbytes;
    int ncolors;
  };
  // Rows are packed to whole bytes with no further padding: 5 indexed pixels take 5 bytes, 5 true
  // colour pixels take 5 * 4 = 20, and 9 mono pixels need a second byte where 8 fit in one.
  const Case cases[] = {{XVT_IMAGE_CL8, 5, 3, 5, 256}, {XVT_IMAGE_RGB, 5, 3, 20, 0}, {XVT_IMAGE_MONO, 9, 2, 2, 2},
                        {XVT_IMAGE_MONO, 8, 1, 1, 2},  {XVT_IMAGE_RGB, 1, 1, 4, 0}};
  for (const Case& c : cases) {
    ImageOwner im(xvt_image_create(c.format, c.w, c.h, 0));
    ASSERT_NE(im.im, nullptr) << c.format;
    short w, h;
    xvt_image_get_dimensions(im, &w, &h);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(xvt_image_get_format(im), c.format);
    EXPECT_EQ(xvt_image_get_ncolors(im), c.ncolors);
    EXPECT_EQ(xvt_image_get_rowbytes(im), c.rowbytes);
    long rb = 0;
    unsigned char* row0 = xvt_image_get_scanline(im, 0, &rb);
    ASSERT_NE(row0, nullptr);
    EXPECT_EQ(rb, c.rowbytes);
    for (long i = 0; i < rb; ++i) EXPECT_EQ(row0[i], 0) << "new images start at 0";
    EXPECT_EQ(xvt_image_get_scanline(im, c.h), nullptr);
    EXPECT_EQ(xvt_image_get_scanline(im, -1), nullptr);
    // Starting from 7 shows that the call itself stores the zeros.
    long hr = 7, vr = 7;
    xvt_image_get_resolution(im, &hr, &vr);
    EXPECT_EQ(hr, 0);
    EXPECT_EQ(vr, 0);
  }
}

TEST(ImageTest, UnusableArgumentsGiveNoImage) {
  EXPECT_EQ(xvt_image_create(XVT_IMAGE_NONE, 4, 4, 0), nullptr);
  EXPECT_EQ(xvt_image_create(7, 4, 4, 0), nullptr);
  EXPECT_EQ(xvt_image_create(XVT_IMAGE_RGB, 0, 4, 0), nullptr);
  EXPECT_EQ(xvt_image_create(XVT_IMAGE_RGB, 4, -2, 0), nullptr);
  // Each side fits a short, but 32767 * 32767 pixels of 4 bytes come to 4,294,705,156 bytes, so
  // the product has to be checked as well as the sides.
  EXPECT_EQ(xvt_image_create(XVT_IMAGE_RGB, 32767, 32767, 0), nullptr);  // past the area limit
  // Calls on no image are harmless.
  short w = 9, h = 9;
  xvt_image_get_dimensions(nullptr, &w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(xvt_image_get_pixel(nullptr, 0, 0), 0u);
  xvt_image_set_pixel(nullptr, 0, 0, 1);
  xvt_image_destroy(nullptr);
}

TEST(ImageTest, TrueColourPixelsAndRowsAreWords0x00RRGGBB) {
  ImageOwner im(xvt_image_create(XVT_IMAGE_RGB, 4, 3, 0));
  xvt_image_set_pixel(im, 2, 1, 0x00A1B2C3);
  xvt_image_set_pixel(im, 3, 2, XVT_COLOR_LTGRAY);
  EXPECT_EQ(xvt_image_get_pixel(im, 2, 1), 0xA1B2C3u);
  EXPECT_EQ(xvt_image_get_pixel(im, 3, 2), 0xC0C0C0u);
  // Reading the row as 32-bit words keeps the check independent of the machine's byte order.
  const auto* row1 = reinterpret_cast<const uint32_t*>(xvt_image_get_scanline(im, 1));
  EXPECT_EQ(row1[2], 0x00A1B2C3u);
  auto* row0 = reinterpret_cast<uint32_t*>(xvt_image_get_scanline(im, 0));
  row0[1] = 0x00010203;
  EXPECT_EQ(xvt_image_get_pixel(im, 1, 0), 0x010203u);
  EXPECT_EQ(xvt_image_get_index(im, 1, 0), 0x010203);
  EXPECT_EQ(xvt_image_get_pixel(im, 4, 0), 0u);  // outside
  // Row 3 is one past the last. The index call answers -1 there, while the pixel call answers 0,
  // which cannot be told from black.
  EXPECT_EQ(xvt_image_get_index(im, 0, 3), -1);
  xvt_image_set_pixel(im, -1, 0, 0xFFFFFF);      // ignored
}

TEST(ImageTest, IndexedPixelsGoThroughTheColourTable) {
  ImageOwner im(xvt_image_create(XVT_IMAGE_CL8, 3, 2, 0));
  // The starting table is a grey ramp of 256 entries.
  EXPECT_EQ(xvt_image_get_clut_entry(im, 0), 0x000000u);
  EXPECT_EQ(xvt_image_get_clut_entry(im, 255), 0xFFFFFFu);
  // With the table cut to 4 entries, the nearest-colour checks below choose among these four and
  // not the rest of the grey ramp.
  xvt_image_set_ncolors(im, 4);
  EXPECT_EQ(xvt_image_get_ncolors(im), 4);
  const XvtColor table[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, XVT_COLOR_WHITE};
  xvt_image_set_clut(im, table, 4);
  XvtColor back[8] = {};
  // The result is the number of entries in use, not the room for 8 that the caller offers.
  EXPECT_EQ(xvt_image_get_clut(im, back, 8), 4);
  EXPECT_EQ(back[3], 0xFFFFFFu);
  EXPECT_EQ(back[1], 0x00FF00u);
  // Row bytes are the indices.
  unsigned char* row = xvt_image_get_scanline(im, 1);
  row[0] = 2;
  EXPECT_EQ(xvt_image_get_pixel(im, 0, 1), 0x0000FFu);
  EXPECT_EQ(xvt_image_get_index(im, 0, 1), 2);
  // A colour is stored as its nearest entry.
  xvt_image_set_pixel(im, 1, 0, 0x00F01010);
  // F01010 is off entry 0 (FF0000) by just 15, 16 and 16 in its channels, far closer than to
  // green, blue or white.
  EXPECT_EQ(xvt_image_get_index(im, 1, 0), 0);
  xvt_image_set_pixel(im, 2, 0, 0x00E0E0F0);
  EXPECT_EQ(xvt_image_get_index(im, 2, 0), 3);
  // The pixel stored index 3, not a colour, so changing that entry recolours it without another
  // write.
  xvt_image_set_clut_entry(im, 3, 0x00123456);
  EXPECT_EQ(xvt_image_get_pixel(im, 2, 0), 0x123456u);
  // The count stays within 2..256; entries past it are refused.
  xvt_image_set_ncolors(im, 1);
  EXPECT_EQ(xvt_image_get_ncolors(im), 2);
  xvt_image_set_ncolors(im, 300);
  EXPECT_EQ(xvt_image_get_ncolors(im), 256);
  EXPECT_EQ(xvt_image_get_clut_entry(im, 256), 0u);
}

TEST(ImageTest, MonoRowsAreBitsMostSignificantFirst) {
  ImageOwner im(xvt_image_create(XVT_IMAGE_MONO, 10, 2, 0));
  xvt_image_set_pixel(im, 0, 0, XVT_COLOR_WHITE);
  xvt_image_set_pixel(im, 9, 0, XVT_COLOR_WHITE);
  xvt_image_set_pixel(im, 3, 1, 0x00E0E0E0);  // nearer white
  xvt_image_set_pixel(im, 4, 1, 0x00202020);  // nearer black
  const unsigned char* r0 = xvt_image_get_scanline(im, 0);
  // Pixel 0 is the top bit of byte 0, 0x80. Pixel 9 is the second bit of byte 1, 0x80 >> 1 = 0x40.
  EXPECT_EQ(r0[0], 0x80);
  EXPECT_EQ(r0[1], 0x40);
  const unsigned char* r1 = xvt_image_get_scanline(im, 1);
  // Pixel 3 gives 0x80 >> 3 = 0x10; had the dark pixel 4 been set too, the byte would be 0x18.
  EXPECT_EQ(r1[0], 0x10);
  EXPECT_EQ(xvt_image_get_pixel(im, 9, 0), 0xFFFFFFu);
  EXPECT_EQ(xvt_image_get_pixel(im, 8, 0), 0x000000u);
  // Its two colours can be set, so fore and back colours survive.
  const XvtColor two[2] = {0x00C0C0C0, 0x00000080};
  xvt_image_set_clut(im, two, 2);
  // The bit written as white is still 1 and now shows entry 1, the dark blue.
  EXPECT_EQ(xvt_image_get_pixel(im, 0, 0), 0x000080u);
  xvt_image_set_pixel(im, 5, 1, 0x00000080);
  // Index 1 is chosen by distance to the table's colours, not by brightness: this colour is dark,
  // yet it equals entry 1.
  EXPECT_EQ(xvt_image_get_index(im, 5, 1), 1);
  // A mono image keeps two colours whatever count is asked for.
  xvt_image_set_ncolors(im, 16);
  EXPECT_EQ(xvt_image_get_ncolors(im), 2);
}

TEST(ImageTest, ResolutionPairRoundTrips) {
  ImageOwner im(xvt_image_create(XVT_IMAGE_CL8, 2, 2, 0));
  // Two different values reveal a swapped pair.
  xvt_image_set_resolution(im, 5, 1);
  long h = 0, v = 0;
  xvt_image_get_resolution(im, &h, &v);
  EXPECT_EQ(h, 5);
  EXPECT_EQ(v, 1);
  // A negative value comes back as given, not clamped to 0.
  xvt_image_set_resolution(im, -1, 1);
  xvt_image_get_resolution(im, &h, &v);
  EXPECT_EQ(h, -1);
}

TEST(ImageTest, ReadsIndexedAndTrueColourBitmaps) {
  xvt_test_app();
  {
    // 4 x 3, 8 bits, palette of 4: row y holds indices (x + y) % 4.
    ImageOwner im(xvt_image_read(Fixture("indexed8.bmp").c_str()));
    ASSERT_NE(im.im, nullptr);
    EXPECT_EQ(xvt_image_get_format(im), XVT_IMAGE_CL8);
    short w, h;
    xvt_image_get_dimensions(im, &w, &h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 3);
    // Pixel (3, 2) has index (3 + 2) % 4 = 1, green. Each row starts at another index, so rows
    // read upside down would fail: (0, 0) would be blue instead of red.
    const uint32_t pal[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0x808080};
    for (short y = 0; y < 3; ++y)
      for (short x = 0; x < 4; ++x) EXPECT_EQ(xvt_image_get_pixel(im, x, y), pal[(x + y) % 4]) << x << "," << y;
  }
  {
    // 3 x 2, 24 bits: pixel (x, y) = 0x10 * (x + 1), 0x20 * (y + 1), 0x33.
    ImageOwner im(xvt_image_read(Fixture("rgb24.bmp").c_str()));
    ASSERT_NE(im.im, nullptr);
    EXPECT_EQ(xvt_image_get_format(im), XVT_IMAGE_RGB);
    // Pixel (2, 1) must be 0x304033. The three channels differ there, which exposes swapped red
    // and blue; bitmap files store blue first.
    for (short y = 0; y < 2; ++y)
      for (short x = 0; x < 3; ++x)
        EXPECT_EQ(xvt_image_get_pixel(im, x, y),
                  static_cast<uint32_t>((0x10 * (x + 1)) << 16 | (0x20 * (y + 1)) << 8 | 0x33))
            << x << "," << y;
  }
}

TEST(ImageTest, UnreadableFilesGiveNoImage) {
  xvt_test_app();
  for (const char* name : {"truncated.bmp", "huge-header.bmp", "not-a-bitmap.bmp", "missing.bmp", "overflow-size.bmp"})
    EXPECT_EQ(xvt_image_read(Fixture(name).c_str()), nullptr) << name;
  EXPECT_EQ(xvt_image_read(nullptr), nullptr);
  EXPECT_EQ(xvt_image_read(""), nullptr);
  // This device never reaches an end, so a reader that collected bytes up to the end of the file
  // would not return.
  EXPECT_EQ(xvtk_image_read_png("/dev/zero"), nullptr);
}

TEST(ImageTest, AFifoNamedAsPictureIsRefusedWithoutWaiting) {
  xvt_test_app();
  TestFifo fifo("pic.bmp");
  ASSERT_FALSE(fifo.path().empty());
  // Opening a FIFO for reading normally blocks until a writer comes. One clock covers both
  // readers, so together they must finish within two seconds.
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(xvt_image_read(fifo.path().c_str()), nullptr);
  EXPECT_EQ(xvtk_image_read_png(fifo.path().c_str()), nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(ImageTest, PngSavesGoThroughLinksAndFitLongNames) {
  char tmpl[] = "/tmp/brelvo-png-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  Drawable pic = Make(Kind::Pixmap, 8, 6);
  ASSERT_TRUE(pic.get());
  const std::string real = dir + "/real.png", alias = dir + "/alias.png";
  ASSERT_TRUE(xvtk_dwin_write_png(pic, real.c_str()));
  // The mode is narrowed between the two saves, so the second one must carry it over to the file
  // it replaces.
  chmod(real.c_str(), 0600);
  ASSERT_EQ(symlink("real.png", alias.c_str()), 0);
  ASSERT_TRUE(xvtk_dwin_write_png(pic, alias.c_str()));
  struct stat st;
  // lstat looks at the link itself; a save that renamed its result over the alias would have left
  // a regular file here.
  ASSERT_EQ(lstat(alias.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ImageOwner back(xvtk_image_read_png(real.c_str()));
  ASSERT_TRUE(back.im);
  short w = 0, h = 0;
  xvt_image_get_dimensions(back, &w, &h);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 6);
  // 251 + 4 = 255 bytes, the usual limit for one file name on Linux, so a temporary name made by
  // adding a suffix to it would be too long.
  EXPECT_TRUE(xvtk_dwin_write_png(pic, (dir + "/" + std::string(251, 'p') + ".png").c_str()));
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
