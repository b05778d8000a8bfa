// Drawing text: glyphs land where the measured widths put them, for every
// byte of Windows-1252; opaque and transparent text; clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "draw_test_util.h"

using namespace drawtest;

namespace {

// Brings the toolkit application up before each test, as drawing and measuring need it.
class TextTest : public ::testing::Test {
 protected:
  void SetUp() override { xvt_test_app(); }
};

// Returns a pixmap cleared to white with the font already set, so any pixel that is not white
// comes from the text drawn later.
Drawable WhiteWithFont(int w, int h, const char* family, int size, uint32_t style = 0) {
  Drawable d = Make(Kind::Pixmap, w, h);
  xvt_dwin_clear(d, XVT_COLOR_WHITE);
  SetFont(d, family, size, style);
  return d;
}

TEST_F(TextTest, TestFontGlyphsAreBoxesAtTheSummedWidths) {
  // At 12 points the test font draws boxes 7 wide in an advance of 8 and has an ascent of 10. With
  // the baseline at 13 the boxes fill rows 13 - 10 = 3 to 12.
  Drawable d = WhiteWithFont(34, 16, "XvtTest", 12);
  xvt_dwin_draw_text(d, 3, 13, "AB C", -1);
  // A at 3..9, B at 11..17, the blank 19..22 empty, C at 23..29; rows 3..12.
  const std::string row = "...#######.#######.....#######....\n";
  // 35 dots with the last one replaced by a line break make one empty row of 34. Three of these
  // stand above the ten glyph rows and three below, 16 rows in all.
  std::string want = std::string(35, '.').replace(34, 1, "\n");
  want = want + want + want;
  for (int i = 0; i < 10; ++i) want += row;
  const std::string blank = std::string(34, '.') + "\n";
  want += blank + blank + blank;
  EXPECT_EQ(Picture(d, 0, 0, 34, 16), want);
}

TEST_F(TextTest, OpaqueTextFillsItsCellWithTheBackColour) {
  Drawable d = WhiteWithFont(30, 20, "XvtTest", 12);
  XvtDrawTools t;
  xvt_dwin_get_draw_ctools(d, &t);
  t.opaque_text = true;
  t.back_color = 0x00C0C0C0;
  t.fore_color = 0x00800000;
  xvt_dwin_set_draw_ctools(d, &t);
  // The rows follow from the baseline: 14 - 10 = 4 is the first and 14 + 3 = 17 the first below.
  // The leading of 2 is no part of the filled cell, so rows 3 and 17 stay white.
  xvt_dwin_draw_text(d, 2, 14, "x y", 3);  // 8 + 4 + 8 wide: cell [2, 22) x [4, 17)
  EXPECT_EQ(xvt_dwin_get_pixel(d, 2, 4), 0x800000u);    // glyph
  EXPECT_EQ(xvt_dwin_get_pixel(d, 9, 4), 0xC0C0C0u);    // gap after the glyph
  EXPECT_EQ(xvt_dwin_get_pixel(d, 12, 8), 0xC0C0C0u);   // the blank
  EXPECT_EQ(xvt_dwin_get_pixel(d, 2, 16), 0xC0C0C0u);   // descent
  EXPECT_EQ(xvt_dwin_get_pixel(d, 21, 16), 0xC0C0C0u);
  EXPECT_EQ(xvt_dwin_get_pixel(d, 22, 10), 0xFFFFFFu);  // past the width
  EXPECT_EQ(xvt_dwin_get_pixel(d, 2, 17), 0xFFFFFFu);   // below the descent
  EXPECT_EQ(xvt_dwin_get_pixel(d, 2, 3), 0xFFFFFFu);    // above the ascent
  // Transparent text leaves what lies beneath.
  t.opaque_text = false;
  xvt_dwin_set_draw_ctools(d, &t);
  // A background different from both text colours shows that the gap pixel at 9,4 was really left
  // alone.
  xvt_dwin_clear(d, 0x00336699);
  xvt_dwin_draw_text(d, 2, 14, "x y", 3);
  EXPECT_EQ(xvt_dwin_get_pixel(d, 9, 4), 0x336699u);
  EXPECT_EQ(xvt_dwin_get_pixel(d, 3, 5), 0x800000u);
}

TEST_F(TextTest, TextIsClippedAndStopsAtTheGivenLength) {
  Drawable d = WhiteWithFont(40, 16, "XvtTest", 12);
  // The order is top, left, bottom, right, so columns 5 to 11 are open.
  XvtRect clip = Rect(0, 5, 16, 12);
  xvt_dwin_set_clip(d, &clip);
  xvt_dwin_draw_text(d, 0, 12, "WWWW", -1);
  // The first W covers columns 0 to 6 and the second 8 to 14. Inside the clip that leaves 5, 6 and
  // 8 to 11 black, with the gap at 7 white.
  for (int x = 0; x < 40; ++x) EXPECT_EQ(xvt_dwin_get_pixel(d, x, 8) == 0, x >= 5 && x < 12 && x != 7) << x;
  xvt_dwin_set_clip(d, nullptr);
  Drawable a = WhiteWithFont(40, 16, "XvtTest", 12), b = WhiteWithFont(40, 16, "XvtTest", 12);
  // With -1 the drawing ends at the NUL inside the literal, so it must match the first two letters
  // of "MNOP" drawn by length.
  xvt_dwin_draw_text(a, 1, 12, "MN\0OP", -1);
  xvt_dwin_draw_text(b, 1, 12, "MNOP", 2);
  EXPECT_EQ(Snapshot(a, 40, 16), Snapshot(b, 40, 16));
  EXPECT_EQ(xvt_dwin_get_text_width(a, "MN\0OP", -1), 16);
}

// Ink of one drawable: 255 - the darkest channel, per pixel.
std::vector<int> Ink(XvtWindow d, int w, int h) {
  // One value per pixel, row after row: the pixel x, y is at y * w + x.
  std::vector<int> ink(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t p = xvt_dwin_get_pixel(d, x, y);
      // Taking the darkest channel counts tinted edge pixels as ink too: white gives 0, and both
      // black and a pure red give 255.
      const int m = std::min({static_cast<int>(p >> 16) & 255, static_cast<int>(p >> 8) & 255,
                              static_cast<int>(p) & 255});
      ink[static_cast<size_t>(y) * w + x] = 255 - m;
    }
  return ink;
}

// The five codes to which Windows-1252 assigns no character.
bool IsHole(int b) { return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D; }

// For every printable byte: (1) drawing "HbH" in one call gives the same
// pixels as drawing H, b and H separately at the summed widths; (2) the
// glyph's ink is centred inside its advance; (3) moving x moves the ink by
// exactly as much; (4) the bytes 0x80-0x9F show their own glyphs, not the
// missing-glyph box of the unassigned codes.
void CheckPlacement(const char* family, int size, uint32_t style) {
  SCOPED_TRACE(testing::Message() << family << " " << size << " style " << style);
  const int em = (size * 96 + 36) / 72;
  // For 12 points em is 16, so the canvas is 80 by 32 with x0 at 16 and the baseline at 24. That
  // leaves room around the glyphs, so overhanging ink is not cut off at x0.
  const int W = 5 * em, H = 2 * em, x0 = em, base = em * 3 / 2;
  Drawable one = WhiteWithFont(W, H, family, size, style);
  Drawable parts = WhiteWithFont(W, H, family, size, style);
  Drawable alone = WhiteWithFont(W, H, family, size, style);
  Drawable moved = WhiteWithFont(W, H, family, size, style);
  Drawable missing = WhiteWithFont(W, H, family, size, style);
  const char hole = static_cast<char>(0x81);
  // Drawn at the same place as the single glyph in alone, so that the two can be compared pixel by
  // pixel. It is drawn once and not cleared in the loop.
  xvt_dwin_draw_text(missing, x0, base, &hole, 1);
  const std::vector<int> missingInk = Ink(missing, W, H);
  const int wH = xvt_dwin_get_text_width(one, "H", 1);
  for (int b = 0x21; b <= 0xFF; ++b) {
    // Left out are the DEL control code, the no-break space, the soft hyphen and the unassigned
    // codes, for which visible ink of their own cannot be expected.
    if (b == 0x7F || b == 0xA0 || b == 0xAD || IsHole(b)) continue;
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << b);
    const char c = static_cast<char>(b);
    const int wb = xvt_dwin_get_text_width(one, &c, 1);
    ASSERT_GT(wb, 0);
    for (XvtWindow d : {one.get(), parts.get(), alone.get(), moved.get()}) xvt_dwin_clear(d, XVT_COLOR_WHITE);
    const char run[3] = {'H', c, 'H'};
    xvt_dwin_draw_text(one, x0, base, run, 3);
    xvt_dwin_draw_text(parts, x0, base, "H", 1);
    // Each piece starts at the sum of the widths measured before it. A run that kerned its letters
    // or kept fractional positions would differ from this.
    xvt_dwin_draw_text(parts, x0 + wH, base, &c, 1);
    xvt_dwin_draw_text(parts, x0 + wH + wb, base, "H", 1);
    const std::vector<int> a = Ink(one, W, H), p = Ink(parts, W, H);
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - p[i]));
    // A difference of 2 levels out of 255 is let through, so a slight change in edge blending does
    // not fail the test but a shifted glyph does.
    EXPECT_LE(worst, 2) << "one run differs from glyphs drawn at the summed widths";

    xvt_dwin_draw_text(alone, x0, base, &c, 1);
    xvt_dwin_draw_text(moved, x0 + 3, base, &c, 1);
    const std::vector<int> g = Ink(alone, W, H), m = Ink(moved, W, H);
    long total = 0, weighted = 0;
    bool same = true, likeMissing = true;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const int v = g[static_cast<size_t>(y) * W + x];
        total += v;
        weighted += static_cast<long>(v) * x;
        // Column x here belongs to column x + 3 in moved. For the last three columns there is no
        // such partner, so they count as blank and any ink there fails the check.
        const int shifted = x + 3 < W ? m[static_cast<size_t>(y) * W + x + 3] : 0;
        if (v != shifted) same = false;
        if (v != missingInk[static_cast<size_t>(y) * W + x]) likeMissing = false;
      }
    // Must come before the division by total below.
    ASSERT_GT(total, 0) << "no ink";
    // The half is added because pixel x covers x to x + 1: ink in column 20 alone is centred at
    // 20.5.
    const double centre = static_cast<double>(weighted) / total + 0.5;
    // The centre is tested and not the edges, since a slanted glyph may reach beyond its advance
    // on either side.
    EXPECT_GE(centre, x0) << "ink centred before the glyph's x";
    EXPECT_LE(centre, x0 + wb) << "ink centred after the glyph's advance";
    EXPECT_TRUE(same) << "moving x by 3 does not move the ink by 3";
    // Other bytes are not held to this, but these must differ from the box in at least one pixel.
    if (b >= 0x80 && b <= 0x9F) {
      EXPECT_FALSE(likeMissing) << "drawn as a missing glyph";
    }
  }
}

TEST_F(TextTest, EveryByteLandsWhereTheWidthsSayInTheSerifFace) { CheckPlacement("Times New Roman", 12, 0); }
TEST_F(TextTest, EveryByteLandsWhereTheWidthsSayInTheSansFace) { CheckPlacement("Arial", 12, 0); }
TEST_F(TextTest, EveryByteLandsWhereTheWidthsSayInTheMonoFace) { CheckPlacement("Courier New", 12, 0); }
TEST_F(TextTest, EveryByteLandsWhereTheWidthsSayInBoldItalic) {
  // At 18 points em is 24, so this checks slanted, heavier glyphs on a canvas of 120 by 48.
  CheckPlacement("times", 18, XVT_FS_BOLD | XVT_FS_ITALIC);
}
TEST_F(TextTest, EveryByteLandsWhereTheWidthsSayInTheSystemFace) { CheckPlacement("system", 9, XVT_FS_BOLD); }

}  // namespace
