// Moving and copying pixels: scroll_rect, off-screen pixmaps drawn into
// windows, and toolkit images drawn scaled.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "draw_test_util.h"

using namespace drawtest;

namespace {

// Moves blocks of pixels by scrolling, by copying pixmaps and by drawing images, and checks where
// each pixel ends up. PaintPositions fills a drawable with PosColour values, so a test can compare
// a destination pixel with the colour of the place it should have come from. Windows made by Make
// record their update rectangles in the list behind UpdatesSeen, which the scrolling test reads
// after forcing an update. The later tests cover image masks and the memory counted for them,
// colour tables and palettes.
class SurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xvt_test_app();
    // The list is a static that outlives each test, so rectangles left by an earlier one have to
    // be dropped here.
    UpdatesSeen().clear();
  }
};

// A colour that names its position, so moved pixels can be traced.
uint32_t PosColour(int x, int y) { return static_cast<uint32_t>((x << 12) | (y << 2) | 0x800000); }

// Colours are distinct for x below 2048 and y below 1024; (1,3) gives 0x80100C. The high bit keeps
// them from being black and the two low zero bits from being white, so a white pixel can be told
// from a copied one.
void PaintPositions(XvtWindow w, int width, int height) {
  XvtImage im = xvt_image_create(XVT_IMAGE_RGB, static_cast<short>(width), static_cast<short>(height), 0);
  ASSERT_NE(im, nullptr);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      xvt_image_set_pixel(im, static_cast<short>(x), static_cast<short>(y), PosColour(x, y));
  // Without rectangles the image is drawn whole and unscaled from the top left corner, which makes
  // image and drawable coordinates the same.
  xvt_dwin_draw_image(w, im, nullptr, nullptr);
  xvt_image_destroy(im);
}

// Right and bottom are outside, as in the drawing calls, so strips that merely touch share no
// pixel.
bool InRect(const XvtRect& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

TEST_F(SurfaceTest, ScrollRectMovesPixelsAndReportsTheUncoveredStrip) {
  constexpr int W = 40, H = 30;
  struct Case {
    int dh, dv;
    int strips;
  };
  // One direction uncovers one strip, and a diagonal move uncovers two. The last two distances
  // exceed the 24 by 20 area, so nothing moves into it and the whole area comes back as one strip.
  const Case cases[] = {{5, 0, 1}, {-5, 0, 1}, {0, 3, 1}, {0, -3, 1}, {4, -2, 2}, {-3, 6, 2}, {25, 0, 1}, {0, -40, 1}};
  const XvtRect area = Rect(4, 6, 24, 30);  // 24 wide, 20 high
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dh " << c.dh << " dv " << c.dv);
    Drawable d = Make(Kind::Pixmap, W, H);
    PaintPositions(d, W, H);
    XvtRect strips[2];
    const int n = xvt_dwin_scroll_rect(d, &area, c.dh, c.dv, strips);
    // This has to stop the test on a mismatch, because n is used below as an index limit for the
    // two-element array.
    ASSERT_EQ(n, c.strips);
    std::set<std::pair<int, int>> uncovered;
    for (int i = 0; i < n; ++i)
      for (int y = strips[i].top; y < strips[i].bottom; ++y)
        for (int x = strips[i].left; x < strips[i].right; ++x) {
          EXPECT_TRUE(InRect(area, x, y)) << x << "," << y;
          // Inserting a position a second time reports false, which is how an overlap shows. On a
          // diagonal move the corner must belong to one strip alone.
          EXPECT_TRUE(uncovered.insert({x, y}).second) << "strips overlap at " << x << "," << y;
        }
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const uint32_t got = xvt_dwin_get_pixel(d, x, y);
        // Pixels around the area must neither move nor be overwritten by what is pushed over its
        // edge.
        if (!InRect(area, x, y)) {
          EXPECT_EQ(got, PosColour(x, y)) << "outside the rect at " << x << "," << y;
          continue;
        }
        // Works back from a pixel to where its content came from. With dh 5, column 11 takes
        // column 6, the first of the area, while column 10 would need column 5; that is outside,
        // so it counts as uncovered although the pixmap has a pixel there.
        const int sx = x - c.dh, sy = y - c.dv;
        const bool fromInside = InRect(area, sx, sy);
        // Exactly the pixels that nothing moved into are uncovered.
        EXPECT_EQ(uncovered.count({x, y}) == 1, !fromInside) << x << "," << y;
        // Only moved pixels have a known colour. What an uncovered pixel holds after the scroll is
        // not checked.
        if (fromInside) {
          EXPECT_EQ(got, PosColour(sx, sy)) << x << "," << y;
        }
      }
  }
}

TEST_F(SurfaceTest, ScrollRectInvalidatesTheStripOfAWindow) {
  Drawable w = Make(Kind::Window, 40, 30);
  // Delivers an update still pending from the window's creation, and the clear then forgets it, so
  // that the list can later hold just the one caused by scrolling.
  xvt_dwin_update(w);
  UpdatesSeen().clear();
  const XvtRect area = Rect(0, 0, 30, 40);
  XvtRect strips[2];
  // Moving 30 rows up by 7 leaves rows 23 to 29 uncovered, hence top 23 and bottom 30.
  ASSERT_EQ(xvt_dwin_scroll_rect(w, &area, 0, -7, strips), 1);
  EXPECT_EQ(strips[0].top, 23);
  EXPECT_EQ(strips[0].bottom, 30);
  xvt_dwin_update(w);
  // The uncovered strip must arrive as a single update; this also guards the element access that
  // follows.
  ASSERT_EQ(UpdatesSeen().size(), 1u);
  const XvtRect& u = UpdatesSeen()[0];
  EXPECT_EQ(u.top, 23);
  EXPECT_EQ(u.left, 0);
  EXPECT_EQ(u.bottom, 30);
  EXPECT_EQ(u.right, 40);
}

TEST_F(SurfaceTest, ScrollByNothingChangesNothing) {
  Drawable d = Make(Kind::Pixmap, 10, 10);
  PaintPositions(d, 10, 10);
  const Pixels before = Snapshot(d, 10, 10);
  XvtRect r = Rect(0, 0, 10, 10);
  // With no distance there is no strip to report, and the call may leave out the strip array.
  EXPECT_EQ(xvt_dwin_scroll_rect(d, &r, 0, 0), 0);
  EXPECT_EQ(Snapshot(d, 10, 10), before);
}

TEST_F(SurfaceTest, PixmapDrawnToWindowCopiesPixels) {
  Drawable pm = Make(Kind::Pixmap, 30, 20);
  PaintPositions(pm, 30, 20);
  Drawable w = Make(Kind::Window, 50, 40);
  // A white ground makes any pixel the copies did not reach recognisable.
  xvt_dwin_clear(w, XVT_COLOR_WHITE);
  // The same place, and a part of it elsewhere.
  XvtRect all = Rect(0, 0, 20, 30);
  xvt_dwin_draw_pmap(w, pm, &all, &all);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(xvt_dwin_get_pixel(w, x, y), PosColour(x, y)) << x << "," << y;
  // Rows 5 to 8 and columns 10 to 15 go to rows 30 to 33 and columns 40 to 45. The checks take the
  // first and last pixel copied and, at columns 39 and 46, the neighbours just outside.
  XvtRect src = Rect(5, 10, 9, 16), dst = Rect(30, 40, 34, 46);
  xvt_dwin_draw_pmap(w, pm, &dst, &src);
  EXPECT_EQ(xvt_dwin_get_pixel(w, 40, 30), PosColour(10, 5));
  EXPECT_EQ(xvt_dwin_get_pixel(w, 45, 33), PosColour(15, 8));
  EXPECT_EQ(xvt_dwin_get_pixel(w, 46, 33), 0xFFFFFFu);
  EXPECT_EQ(xvt_dwin_get_pixel(w, 39, 30), 0xFFFFFFu);
}

TEST_F(SurfaceTest, PixmapCopyRespectsTheDestinationClipAndScales) {
  Drawable pm = Make(Kind::Pixmap, 4, 4);
  PaintPositions(pm, 4, 4);
  Drawable w = Make(Kind::Window, 20, 20);
  xvt_dwin_clear(w, XVT_COLOR_WHITE);
  XvtRect clip = Rect(0, 0, 20, 5);
  xvt_dwin_set_clip(w, &clip);
  // Doubling 4 by 4 to 8 by 8 gives each source pixel a 2 by 2 block: (1,1) still shows source
  // (0,0), and (2,7) shows source (1,3). The clip ends after column 4, so column 5 stays white
  // although the destination reaches column 7.
  XvtRect src = Rect(0, 0, 4, 4), dst = Rect(0, 0, 8, 8);
  xvt_dwin_draw_pmap(w, pm, &dst, &src);
  EXPECT_EQ(xvt_dwin_get_pixel(w, 0, 0), PosColour(0, 0));
  EXPECT_EQ(xvt_dwin_get_pixel(w, 1, 1), PosColour(0, 0));
  EXPECT_EQ(xvt_dwin_get_pixel(w, 2, 7), PosColour(1, 3));
  EXPECT_EQ(xvt_dwin_get_pixel(w, 5, 2), 0xFFFFFFu);  // clipped
}

TEST_F(SurfaceTest, UnscaledPixmapCopyKeepsToClipAndSource) {
  Drawable pm = Make(Kind::Pixmap, 10, 10);
  PaintPositions(pm, 10, 10);
  Drawable w = Make(Kind::Window, 30, 30);
  xvt_dwin_clear(w, XVT_COLOR_WHITE);
  XvtRect clip = Rect(0, 0, 12, 30);  // rows 0..11
  xvt_dwin_set_clip(w, &clip);
  // Source reaches 5 pixels past the pixmap's right and bottom edges.
  XvtRect src = Rect(5, 5, 15, 15), dst = Rect(8, 8, 18, 18);
  // Source and destination differ by 3, so source pixels 5 to 9 land on 8 to 12, and the clip then
  // cuts the rows at 11. Pixel (12,11) is the last to be written and comes from (9,8).
  xvt_dwin_draw_pmap(w, pm, &dst, &src);
  EXPECT_EQ(xvt_dwin_get_pixel(w, 8, 8), PosColour(5, 5));
  EXPECT_EQ(xvt_dwin_get_pixel(w, 12, 11), PosColour(9, 8));
  EXPECT_EQ(xvt_dwin_get_pixel(w, 12, 12), 0xFFFFFFu);  // below the clip
  EXPECT_EQ(xvt_dwin_get_pixel(w, 13, 9), 0xFFFFFFu);   // beyond the source pixmap
  EXPECT_EQ(xvt_dwin_get_pixel(w, 7, 8), 0xFFFFFFu);
}

TEST_F(SurfaceTest, PixmapDrawnIntoItselfReadsTheOldPixels) {
  Drawable pm = Make(Kind::Pixmap, 10, 4);
  PaintPositions(pm, 10, 4);
  // Source columns 0 to 5 and destination columns 2 to 7 overlap. Copying in place from left to
  // right would go wrong at column 4: it reads column 2, which by then holds column 0.
  XvtRect src = Rect(0, 0, 4, 6), dst = Rect(0, 2, 4, 8);
  xvt_dwin_draw_pmap(pm, pm, &dst, &src);
  for (int x = 2; x < 8; ++x) EXPECT_EQ(xvt_dwin_get_pixel(pm, x, 1), PosColour(x - 2, 1)) << x;
}

TEST_F(SurfaceTest, PixmapsCarryDataAndDefaultToolsAndGoAway) {
  Drawable pm = Make(Kind::Pixmap, 8, 8);
  ASSERT_NE(pm.get(), NULL_WIN);
  xvt_vobj_set_data(pm, 6657);
  EXPECT_EQ(xvt_vobj_get_data(pm), 6657);
  XvtRect r;
  xvt_vobj_get_client_rect(pm, &r);
  EXPECT_EQ(r.right, 8);
  EXPECT_EQ(r.bottom, 8);
  // A new pixmap is white with the default tools and font.
  EXPECT_EQ(xvt_dwin_get_pixel(pm, 3, 3), 0xFFFFFFu);
  XvtDrawTools t;
  xvt_dwin_get_draw_ctools(pm, &t);
  EXPECT_EQ(t.mode, XVT_DRAW_COPY);
  // The size stands for the whole font in this comparison with a newly created one. The test
  // destroys both fonts itself.
  XvtFont f = xvt_dwin_get_font(pm);
  XvtFont def = xvt_font_create();
  EXPECT_EQ(xvt_font_get_size(f), xvt_font_get_size(def));
  xvt_font_destroy(f);
  xvt_font_destroy(def);
}

TEST_F(SurfaceTest, PixmapsOfUnusableSizesAreRefused) {
  XvtWindow task = xvt_test_app();
  // The list covers zero and negative sides, a side too large for a 16-bit short, and two sides
  // that each fit but together make 900 million pixels. Naming std::pair once gives the list its
  // element type.
  for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {-5, 10}, {40000, 10}, {30000, 30000}})
    EXPECT_EQ(xvtk_pmap_create(task, 1, w, h, 0), NULL_WIN) << w << "x" << h;
}

TEST_F(SurfaceTest, ImagesDrawScaledIntoTheDestination) {
  XvtImage im = xvt_image_create(XVT_IMAGE_RGB, 2, 2, 0);
  ASSERT_NE(im, nullptr);
  // Indexed by row and then column. The four colours differ, so swapped axes or a flipped picture
  // would show.
  const uint32_t c[2][2] = {{0x110000, 0x002200}, {0x000033, 0x444444}};
  for (short y = 0; y < 2; ++y)
    for (short x = 0; x < 2; ++x) xvt_image_set_pixel(im, x, y, c[y][x]);
  Drawable d = Make(Kind::Pixmap, 10, 10);
  xvt_dwin_clear(d, XVT_COLOR_WHITE);
  // The destination is 4 by 4 from (1,1), so each source pixel covers 2 by 2. Pixel (3,2) has
  // offsets 2 and 1, which halve to column 1 and row 0, and shows 0x002200.
  XvtRect dst = Rect(1, 1, 5, 5);
  xvt_dwin_draw_image(d, im, &dst, nullptr);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool in = x >= 1 && x < 5 && y >= 1 && y < 5;
      EXPECT_EQ(xvt_dwin_get_pixel(d, x, y), in ? c[(y - 1) / 2][(x - 1) / 2] : 0xFFFFFFu) << x << "," << y;
    }
  // A source part, shrunk: one pixel of the source per destination pixel.
  XvtRect src = Rect(0, 1, 2, 2), one = Rect(8, 8, 9, 9);
  xvt_dwin_draw_image(d, im, &one, &src);
  // The source part is the right column, two pixels high, squeezed into one. Either of its pixels
  // is accepted, but a colour from the left column or a blend of the two is not.
  EXPECT_TRUE(xvt_dwin_get_pixel(d, 8, 8) == c[0][1] || xvt_dwin_get_pixel(d, 8, 8) == c[1][1]);
  xvt_image_destroy(im);
}

TEST_F(SurfaceTest, PixelsAnImageMaskHidesLeaveWhatLiesUnder) {
  // The mask has to work alike for indexed and for direct colour pixels.
  for (int format : {XVT_IMAGE_CL8, XVT_IMAGE_RGB}) {
    SCOPED_TRACE(format);
    XvtImage im = xvt_image_create(format, 2, 2, 0);
    ASSERT_NE(im, nullptr);
    for (short y = 0; y < 2; ++y)
      for (short x = 0; x < 2; ++x) xvt_image_set_pixel(im, x, y, 0x000000);
    // An image starts without a mask, and its mask row pointer is then null; rows can be fetched
    // once masking is switched on.
    EXPECT_FALSE(xvtk_image_is_masked(im));
    EXPECT_EQ(xvtk_image_get_mask_bits(im, 0), nullptr);
    ASSERT_TRUE(xvtk_image_set_masked(im, true));
    ASSERT_NE(xvtk_image_get_mask_bits(im, 1), nullptr);
    // The row comes from the pointer and the column from the bit number; false hides the pixel.
    // Bits not touched here stay shown, as the check of (0,0) confirms.
    xvtk_mask_set_bit(xvtk_image_get_mask_bits(im, 0), 1, false);  // top right hidden
    xvtk_mask_set_bit(xvtk_image_get_mask_bits(im, 1), 0, false);  // bottom left hidden
    EXPECT_FALSE(xvtk_image_pixel_shown(im, 1, 0));
    EXPECT_TRUE(xvtk_image_pixel_shown(im, 0, 0));
    Drawable d = Make(Kind::Pixmap, 8, 8);
    xvt_dwin_clear(d, 0x3366CC);
    XvtRect dst = Rect(0, 0, 4, 4);  // scaled: each source pixel covers 2x2
    xvt_dwin_draw_image(d, im, &dst, nullptr);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        // At twice the size, the hidden source pixels become the top right and bottom left
        // quarters, where the blue ground must remain.
        const bool hidden = (x >= 2 && y < 2) || (x < 2 && y >= 2);
        EXPECT_EQ(xvt_dwin_get_pixel(d, x, y), hidden ? 0x3366CCu : 0x000000u) << x << "," << y;
      }
    // Without the mask the whole picture covers what was there.
    ASSERT_TRUE(xvtk_image_set_masked(im, false));
    xvt_dwin_draw_image(d, im, &dst, nullptr);
    // This pixel lies in the top right quarter, which the mask hid in the first drawing.
    EXPECT_EQ(xvt_dwin_get_pixel(d, 3, 0), 0x000000u);
    xvt_image_destroy(im);
  }
}

// The mask is a bit a pixel, counted with the picture's bytes; spans of
// bits set, copied and tested match a pixel-by-pixel reference across byte
// edges.
TEST_F(SurfaceTest, AnImageMaskIsABitAPixelCountedWithThePicture) {
  // The widths lie below, at and above a multiple of eight, so rows end inside a byte as well as
  // on its edge.
  for (int w : {1, 7, 8, 9, 23, 33}) {
    SCOPED_TRACE(w);
    const int64_t before = xvt_image_bytes_in_use();
    XvtImage im = xvt_image_create(XVT_IMAGE_CL8, static_cast<short>(w), 3, 0);
    ASSERT_NE(im, nullptr);
    ASSERT_TRUE(xvtk_image_set_masked(im, true));
    // Bits are rounded up to whole bytes: 8 pixels need 1 byte, 9 need 2 and 33 need 5.
    const long rowBytes = (w + 7) / 8;
    EXPECT_EQ(xvtk_image_get_mask_rowbytes(im), rowBytes);
    // The picture takes one byte a pixel here and the mask adds its three rows. At width 9 that is
    // 27 plus 6, or 33 bytes.
    EXPECT_EQ(xvt_image_bytes_in_use() - before, int64_t{w} * 3 + rowBytes * 3);
    // The reference starts all true because a newly added mask shows each pixel.
    std::vector<std::vector<bool>> ref(3, std::vector<bool>(static_cast<size_t>(w), true));
    // Makes one change in both the mask and the reference so that they stay comparable; the clamp
    // keeps the reference index within the row.
    auto span = [&](int y, int from, int to, bool shown) {
      xvtk_mask_set_span(xvtk_image_get_mask_bits(im, static_cast<short>(y)), from, to, shown);
      for (int x = std::max(from, 0); x < std::min(to, w); ++x) ref[y][x] = shown;
    };
    // Hiding the whole row and showing its inside again leaves the first and last pixel hidden; at
    // width 9 these are bits 0 and 8, in different bytes. At width 1 the second span is empty.
    span(0, 0, w, false);
    span(0, 1, w - 1, true);
    span(1, w / 3, w / 3 + 9, false);
    span(2, 0, w, false);
    // The copy starts at bit 1, so pixel 0 of row 2 must keep its own hidden state whatever row 1
    // has there.
    xvtk_mask_copy_span(xvtk_image_get_mask_bits(im, 2), xvtk_image_get_mask_bits(im, 1), 1, w);
    for (int x = 1; x < w; ++x) ref[2][x] = ref[1][x];
    for (short y = 0; y < 3; ++y) {
      const unsigned char* bits = xvtk_image_get_mask_bits(im, y);
      bool all = true;
      for (short x = 0; x < w; ++x) {
        EXPECT_EQ(xvtk_image_pixel_shown(im, x, y), ref[y][x]) << x << "," << y;
        all = all && ref[y][x];
      }
      EXPECT_EQ(xvtk_mask_span_shown(bits, 0, w), all) << y;
    }
    ASSERT_TRUE(xvtk_image_set_masked(im, false));
    EXPECT_EQ(xvt_image_bytes_in_use() - before, int64_t{w} * 3) << "the mask's bytes go back with it";
    // Masked again before the destroy, so that giving the image back has to release the mask's
    // bytes along with the picture's for the total to match.
    ASSERT_TRUE(xvtk_image_set_masked(im, true));
    xvt_image_destroy(im);
    EXPECT_EQ(xvt_image_bytes_in_use(), before);
  }
}

TEST_F(SurfaceTest, IndexedAndMonoImagesDrawThroughTheirColourTables) {
  XvtImage cl8 = xvt_image_create(XVT_IMAGE_CL8, 3, 1, 0);
  XvtImage mono = xvt_image_create(XVT_IMAGE_MONO, 9, 1, 0);
  ASSERT_TRUE(cl8 && mono);
  xvt_image_set_ncolors(cl8, 3);
  const XvtColor table[3] = {0x00FF0000, 0x0000FF00, XVT_COLOR_LTGRAY};
  xvt_image_set_clut(cl8, table, 3);
  // The indices run backwards, 2, 1, 0, so the colours appear in the reverse of table order. The
  // first pixel shows entry 2, a named colour that must be decoded to 0xC0C0C0.
  for (short x = 0; x < 3; ++x) xvt_image_set_index(cl8, x, 0, 2 - x);
  const XvtColor two[2] = {0x00C0C0C0, 0x00000080};
  xvt_image_set_clut(mono, two, 2);
  // Sets just the ninth pixel to entry 1. Its neighbour at column 7 was not set and has to show
  // entry 0.
  xvt_image_set_index(mono, 8, 0, 1);
  Drawable d = Make(Kind::Pixmap, 12, 2);
  xvt_dwin_draw_image(d, cl8, nullptr, nullptr);
  EXPECT_EQ(xvt_dwin_get_pixel(d, 0, 0), 0xC0C0C0u);
  EXPECT_EQ(xvt_dwin_get_pixel(d, 1, 0), 0x00FF00u);
  EXPECT_EQ(xvt_dwin_get_pixel(d, 2, 0), 0xFF0000u);
  // Row 1 keeps this image clear of the one drawn in row 0, and nine columns for nine pixels means
  // no scaling.
  XvtRect dst = Rect(1, 0, 2, 9);
  xvt_dwin_draw_image(d, mono, &dst, nullptr);
  EXPECT_EQ(xvt_dwin_get_pixel(d, 7, 1), 0xC0C0C0u);
  EXPECT_EQ(xvt_dwin_get_pixel(d, 8, 1), 0x000080u);
  xvt_image_destroy(cl8);
  xvt_image_destroy(mono);
}

TEST_F(SurfaceTest, PalettesKeepColoursAndChangeNothingOnScreen) {
  XvtPalette p = xvtv_palet_create(0, 0);
  ASSERT_NE(p, nullptr);
  std::vector<XvtColor> cube;
  // Six levels for each of three channels, 51 apart from 0 to 255, give 6 * 6 * 6 = 216 colours.
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) cube.push_back(static_cast<XvtColor>((r * 51 << 16) | (g * 51 << 8) | b * 51));
  EXPECT_EQ(xvtv_palet_add_colors(p, cube.data(), 216), 216);
  // The return value is the number added and not the number offered: 256 - 216 leaves room for 40.
  // Adding the same colours again uses up entries, so duplicates are not merged.
  EXPECT_EQ(xvtv_palet_add_colors(p, cube.data(), 216), 40);  // at most 256 colours
  EXPECT_EQ(xvtv_palet_get_ncolors(p), 256);
  Drawable w = Make(Kind::Window, 8, 8);
  xvt_vobj_set_palet(w, p);
  // The colour is not one of the cube's, whose channels are multiples of 51, yet it must appear
  // unchanged and not as the nearest palette entry.
  xvt_dwin_clear(w, 0x00123457);
  EXPECT_EQ(xvt_dwin_get_pixel(w, 2, 2), 0x123457u);
  // The window still exists here and is destroyed after the palette, at the end of the scope.
  xvtv_palet_destroy(p);
  xvtv_palet_destroy(p);  // a second destroy is ignored
}

}  // namespace
