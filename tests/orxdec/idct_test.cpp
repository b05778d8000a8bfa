// The block codec's inverse DCT against libjpeg's slow-accurate one: the
// same coefficients written into a JPEG with jpeg_write_coefficients (all
// quantisation steps 1) and decoded with JDCT_ISLOW.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "libjpeg_samples.h"
#include "orxdec/idct.h"

namespace {

constexpr int kBlocks = 16;  // one row of blocks: 128 x 8 pixels

std::vector<uint8_t> LibjpegSamples(const std::vector<std::vector<int16_t>> &blocks, unsigned denom = 1) {
  return LibjpegGreySamples(blocks, kBlocks, 1, denom);
}

TEST(InverseDct, WithinOneLevelOfLibjpegIslow) {
  std::mt19937 rng(123);
  for (int round = 0; round < 6; ++round) {
    std::vector<std::vector<int16_t>> blocks(kBlocks, std::vector<int16_t>(64, 0));
    for (int b = 0; b < kBlocks; ++b) {
      blocks[b][0] = static_cast<int16_t>(static_cast<int>(rng() % 1201) - 600);
      int kept = b % 4 == 0 ? 0 : b % 4 == 1 ? 8 : 64;  // DC only, a few, all
      for (int k = 1; k < kept; ++k) {
        int span = 400 / (1 + k / 4);
        blocks[b][k] = static_cast<int16_t>(static_cast<int>(rng() % (2 * span + 1)) - span);
      }
      if (b == kBlocks - 1) blocks[b][8] = 300;  // one row with only its DC set below
    }
    std::vector<uint8_t> want = LibjpegSamples(blocks);
    int worst = 0;
    for (int b = 0; b < kBlocks; ++b) {
      int16_t out[64];
      orxdec::InverseDct(blocks[b].data(), out);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          int v = ((out[y * 8 + x] + 2) >> 2) + 128;
          v = v < 0 ? 0 : v > 255 ? 255 : v;
          int ref = want[y * 8 * kBlocks + b * 8 + x];
          worst = std::max(worst, std::abs(v - ref));
        }
    }
    EXPECT_LE(worst, 1) << "round " << round;
  }
}

// The 4x4 form is libjpeg's half-size inverse DCT on blocks whose
// coefficients lie in the first four rows and columns.
TEST(InverseDct, ReducedFourByFourWithinOneLevelOfLibjpeg) {
  std::mt19937 rng(321);
  for (int round = 0; round < 6; ++round) {
    std::vector<std::vector<int16_t>> blocks(kBlocks, std::vector<int16_t>(64, 0));
    for (int b = 0; b < kBlocks; ++b) {
      blocks[b][0] = static_cast<int16_t>(static_cast<int>(rng() % 1201) - 600);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
          if ((y || x) && (b % 3 != 0 || y == 0))
            blocks[b][y * 8 + x] = static_cast<int16_t>(static_cast<int>(rng() % 801) - 400);
    }
    std::vector<uint8_t> want = LibjpegSamples(blocks, 2);
    int worst = 0;
    for (int b = 0; b < kBlocks; ++b) {
      int16_t out[16];
      orxdec::InverseDct4(blocks[b].data(), out);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
          int v = ((out[y * 4 + x] + 2) >> 2) + 128;
          v = v < 0 ? 0 : v > 255 ? 255 : v;
          worst = std::max(worst, std::abs(v - want[y * 4 * kBlocks + b * 4 + x]));
        }
    }
    EXPECT_LE(worst, 1) << "round " << round;
  }
}

TEST(InverseDct, ReducedTwoByTwoFromItsFormulas) {
  int16_t in[64] = {};
  in[0] = 80, in[1] = 16, in[8] = -8, in[9] = 4;
  int16_t out[4];
  orxdec::InverseDct2(in, out);
  const int s = 7423 * (-8 + 16), d = 6726 * 4, e = 80 * 8192;
  EXPECT_EQ(out[0], (s + d + e + 8192) >> 14);
  EXPECT_EQ(out[1], (7423 * (-8 - 16) + e - d + 8192) >> 14);
  EXPECT_EQ(out[2], (7423 * (16 + 8) + e - d + 8192) >> 14);
  EXPECT_EQ(out[3], (d + e - s + 8192) >> 14);
  int16_t dc[64] = {};
  dc[0] = 80;
  orxdec::InverseDct2(dc, out);
  for (int16_t v : out) EXPECT_EQ(v, 40);  // the same quarter levels as the full form
}

TEST(InverseDct, DcOnlyIsFlatInQuarterLevels) {
  int16_t in[64] = {};
  in[0] = 80;  // a DC of 80 is 10 levels above the offset
  int16_t out[64];
  orxdec::InverseDct(in, out);
  for (int16_t v : out) EXPECT_EQ(v, 40);
  int16_t small[16];
  orxdec::InverseDct4(in, small);
  for (int16_t v : small) EXPECT_EQ(v, 40);
}

// A stream's coefficients are outside input: the largest of either sign,
// in every place of the block, are transformed without overflow (the
// sanitizer build stops at a signed overflow).
TEST(InverseDct, ExtremeCoefficientsDoNotOverflow) {
  for (int pattern = 0; pattern < 4; ++pattern) {
    int16_t in[64];
    for (int i = 0; i < 64; ++i) {
      const bool negative = pattern == 1 || (pattern == 2 && (i % 2)) || (pattern == 3 && ((i / 8 + i % 8) % 2));
      in[i] = negative ? -32768 : 32767;
    }
    int16_t out[64], small[16], tiny[4];
    orxdec::InverseDct(in, out);
    orxdec::InverseDct4(in, small);
    orxdec::InverseDct2(in, tiny);
  }
}

}  // namespace
