// YCbCr to RGB: the fixed-point tables and the row conversion against the
// JFIF formulas in floating point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "orxdec/ycbcr.h"

namespace {

TEST(YCbCr, TableEntries) {
  const orxdec::YuvTables &t = orxdec::Yuv();
  EXPECT_EQ(t.cr_red[512], 0);
  EXPECT_EQ(t.cr_green[512], 0);
  EXPECT_EQ(t.cb_blue[512], 0);
  EXPECT_EQ(t.cb_green[512], 0);
  // Index 512 is zero chroma, so an entry is the factor times its distance from 512: 1.402 * 508 =
  // 712.2 gives 712, and -0.344136 * 511 = -175.9 gives -176.
  EXPECT_EQ(t.cr_red[1020], 712);
  EXPECT_EQ(t.cb_blue[0], -907);  // floor((14516 * -512 + 4096) / 8192) = floor(-906.75)
  EXPECT_EQ(t.cb_green[1023], -176);
}

// Rounds before it limits, so saturated colours match too: y 255 with cr 252 gives 428.8, which
// becomes 255.
int Clamp(double v) {
  long r = std::lround(v);
  return r < 0 ? 0 : r > 255 ? 255 : static_cast<int>(r);
}

TEST(YCbCr, RowsWithinOneLevelOfTheFormula) {
  int worst = 0;
  for (int y = 0; y < 256; y += 5)
    for (int cb = 0; cb < 256; cb += 3)
      for (int cr = 0; cr < 256; cr += 7) {
        // The conversion works in place: Y, Cb, Cr go in and B, G, R come out, hence px[0] against
        // b.
        uint8_t px[3] = {static_cast<uint8_t>(y), static_cast<uint8_t>(cb), static_cast<uint8_t>(cr)};
        orxdec::YuvRowsToRgb(px, 1, 1, 0, 3);
        int r = Clamp(y + 1.402 * (cr - 128));
        int g = Clamp(y - 0.344136 * (cb - 128) - 0.714136 * (cr - 128));
        int b = Clamp(y + 1.772 * (cb - 128));
        worst = std::max({worst, std::abs(px[0] - b), std::abs(px[1] - g), std::abs(px[2] - r)});
      }
  EXPECT_LE(worst, 1);
}

}  // namespace
