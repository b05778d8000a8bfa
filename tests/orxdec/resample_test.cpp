// The resampler on hand-worked rows (averages, 8.8 interpolation, the copies
// at both ends), against a plain block mean for reductions, and resized
// pictures through the exported interface.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "decode_whole.h"
#include "orxdec/orxdec.h"
#include "orxdec/resample.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Ties a resampler to the memory it works in. Later calls receive just r, so cells must stay alive
// and in place for as long as r is used.
struct Sampler {
  orxdec::Resampler r;
  Bytes cells;
  bool ok;
  Sampler(int src_rows, int src_w, int out_rows, int out_w, int step, uint32_t flags)
      : cells(orxdec::ResamplerBytes(src_w, step)) {
    // The result is kept rather than asserted, because one test expects refusals. Tests that feed
    // rows check ok first.
    ok = orxdec::ResamplerInit(&r, src_rows, src_w, out_rows, out_w, step, flags, cells.data());
  }
  // Feeds the rows one by one, taking every ready row before the next.
  std::vector<Bytes> All(const std::vector<Bytes> &rows) {
    std::vector<Bytes> out;
    // One buffer serves each Take; push_back copies it, so stored rows don't change when the next
    // one overwrites it.
    Bytes o(static_cast<size_t>(r.out_w) * r.step);
    for (const Bytes &row : rows) {
      orxdec::ResamplerFeed(&r, row.data());
      while (orxdec::ResamplerTake(&r, o.data())) out.push_back(o);
    }
    return out;
  }
};

// Reduces each row to its first byte, which is the whole row when the width and the step are both
// 1.
std::vector<int> Column(const std::vector<Bytes> &rows) {
  std::vector<int> c;
  for (const Bytes &r : rows) c.push_back(r[0]);
  return c;
}

TEST(OrxdecResample, VerticalRowsByHand) {
  struct Case {
    const char *name;
    std::vector<int> src;
    int out;
    uint32_t flags;
    std::vector<int> want;
  } cases[] = {
      {"three rows averaged with rounding", {10, 11, 11}, 1, 0, {11}},
      {"six onto two", {0, 1, 2, 10, 20, 40}, 2, 0, {1, 23}},
      {"equal sizes copy", {7, 9}, 2, 0, {7, 9}},
      // n = 4: three copies first under 0x10, then 0 + (100 * 128 / 4) * 2 steps in 8.8, the last row once.
      {"twice four, end rows", {0, 100}, 8, orxdec::kResampleEndRows, {0, 0, 0, 0, 25, 50, 75, 100}},
      {"twice four, centred", {0, 100}, 8, 0, {0, 0, 0, 25, 50, 75, 100, 100}},
      {"falling", {200, 100, 0}, 6, orxdec::kResampleEndRows, {200, 200, 150, 100, 50, 0}},
      {"one row onto many", {42}, 5, 0, {42, 42, 42, 42, 42}},
      // Filtered rows 6, 0, 125, 94 (ends repeated), then the gaps as above.
      {"sharpened", {0, 0, 100, 100}, 8, orxdec::kResampleSharpenRows | orxdec::kResampleEndRows,
       {6, 6, 3, 0, 63, 125, 110, 94}},
      {"sharpening leaves reduction alone", {0, 0, 100, 100}, 2, orxdec::kResampleSharpenRows, {0, 100}},
  };
  // Sources are one byte wide, so each value in src is a row and only the vertical pass has work
  // to do. For "six onto two", 0, 1, 2 average to 1, and 10, 20, 40 give 70 / 3, rounded to 23.
  for (const Case &c : cases) {
    Sampler run(static_cast<int>(c.src.size()), 1, c.out, 1, 1, c.flags);
    ASSERT_TRUE(run.ok) << c.name;
    std::vector<Bytes> rows;
    for (int v : c.src) rows.push_back({uint8_t(v)});
    EXPECT_EQ(Column(run.All(rows)), c.want) << c.name;
  }
}

// The end copies differ from the vertical ones. With n = 4, kResampleStartCols puts no copies in
// front and leaves 100 four times at the end; centred, one extra 0 goes in front, where the
// centred rows have two.
TEST(OrxdecResample, HorizontalSamplesByHand) {
  struct Case {
    const char *name;
    Bytes src;
    int out;
    uint32_t flags;
    Bytes want;
  } cases[] = {
      {"five onto two", {0, 10, 20, 21, 22}, 2, 0, {5, 21}},
      {"start columns", {0, 100}, 8, orxdec::kResampleStartCols, {0, 25, 50, 75, 100, 100, 100, 100}},
      {"centred", {0, 100}, 8, 0, {0, 0, 25, 50, 75, 100, 100, 100}},
      {"repeated", {1, 2}, 5, orxdec::kResampleRepeat, {1, 1, 1, 2, 2}},
      {"sharpened", {0, 0, 100, 100}, 8, orxdec::kResampleSharpenCols | orxdec::kResampleStartCols,
       {6, 3, 0, 63, 125, 110, 94, 94}},
  };
  for (const Case &c : cases) {
    Sampler run(1, static_cast<int>(c.src.size()), 1, c.out, 1, c.flags);
    ASSERT_TRUE(run.ok) << c.name;
    auto rows = run.All({c.src});
    // Must stop here on failure, as rows[0] is read next.
    ASSERT_EQ(rows.size(), 1u) << c.name;
    EXPECT_EQ(rows[0], c.want) << c.name;
  }
}

TEST(OrxdecResample, SharpenedRowsEqualFilteringFirst) {
  // Whatever the ratio, the filtered rows come out as if filtered beforehand.
  const int S = 11, w = 3;
  std::vector<Bytes> rows, filtered;
  // Three kinds of column: one that climbs and wraps (y = 7 gives 259 - 256 = 3), one that falls
  // steadily from 255 to 55, and one that jumps between 0 and 200.
  for (int y = 0; y < S; ++y) rows.push_back({uint8_t(y * 37 % 256), uint8_t(255 - y * 20), uint8_t((y & 1) * 200)});
  // Rows outside the picture repeat the nearest end row: at(-2) is row 0 and at(12) is row 10.
  auto at = [&](int y) { return rows[y < 0 ? 0 : y >= S ? S - 1 : y]; };
  for (int y = 0; y < S; ++y) {
    Bytes f;
    for (int x = 0; x < w; ++x) {
      // Weights 1, -5, 24, -5, 1 add up to 16, so flat areas keep their value; the 8 rounds the
      // shift. For 0, 0, 100, 100 the third value is (0 + 100 - 500 + 2400 + 8) >> 4 = 125, while
      // the second goes negative and is clamped to 0.
      int v = (at(y - 2)[x] + at(y + 2)[x] - 5 * (at(y - 1)[x] + at(y + 1)[x]) + 24 * at(y)[x] + 8) >> 4;
      f.push_back(uint8_t(v < 0 ? 0 : v > 255 ? 255 : v));
    }
    filtered.push_back(f);
  }
  // None of these is a multiple of 11, so source rows can't all get the same number of output
  // rows: 23 is 2 x 11 + 1.
  for (int out : {12, 23, 47, 130}) {
    Sampler sharp(S, w, out, w, 1, orxdec::kResampleSharpenRows | orxdec::kResampleEndRows);
    Sampler plain(S, w, out, w, 1, orxdec::kResampleEndRows);
    auto a = sharp.All(rows), b = plain.All(filtered);
    // Without this, two empty results would pass as equal.
    EXPECT_EQ(a.size(), size_t(out));
    EXPECT_EQ(a, b) << out;
  }
}

// The limit holds for each direction separately: 1 row to 200 and 1 column to 129 fail, exactly
// 128 both ways passes, and a source without rows is refused too.
TEST(OrxdecResample, RefusesMoreThan128Times) {
  EXPECT_FALSE(Sampler(1, 4, 200, 4, 3, 0).ok);
  EXPECT_FALSE(Sampler(4, 1, 4, 129, 3, 0).ok);
  EXPECT_TRUE(Sampler(1, 1, 128, 128, 3, 0).ok);
  EXPECT_FALSE(Sampler(0, 4, 4, 4, 3, 0).ok);
}

TEST(OrxdecResample, ReductionIsTheBlockMeanWithinOne) {
  const int w = 24, h = 18, f = 3;
  std::vector<Bytes> rows;
  uint32_t seed = 99;
  for (int y = 0; y < h; ++y) {
    Bytes row;
    for (int i = 0; i < w * 3; ++i) {
      // A fixed seed gives the same picture on each run. The unsigned product wraps by design, and
      // the shift skips the low bits, which repeat quickly in this kind of generator.
      seed = seed * 1103515245u + 12345u;
      row.push_back(static_cast<uint8_t>(seed >> 20));
    }
    rows.push_back(row);
  }
  Sampler run(h, w, h / f, w / f, 3, 0);
  ASSERT_TRUE(run.ok);
  auto out = run.All(rows);
  ASSERT_EQ(out.size(), size_t(h / f));
  for (int y = 0; y < h / f; ++y)
    for (int x = 0; x < w / f; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        // Sums the 3 x 3 source block of one colour. For y = 1, x = 2, c = 0 it starts at row 3,
        // byte 18.
        for (int dy = 0; dy < f; ++dy)
          for (int dx = 0; dx < f; ++dx) sum += rows[y * f + dy][(x * f + dx) * 3 + c];
        EXPECT_NEAR(out[y][x * 3 + c], sum / double(f * f), 1.0) << x << "," << y;
      }
}

TEST(OrxdecResample, RowsWaitForTheirSources) {
  Sampler run(2, 1, 8, 1, 1, orxdec::kResampleEndRows);
  ASSERT_TRUE(run.ok);
  uint8_t o;
  EXPECT_FALSE(orxdec::ResamplerTake(&run.r, &o));
  const uint8_t a = 0, b = 100;
  orxdec::ResamplerFeed(&run.r, &a);
  // Counts across both loops: 3 rows after the first feed, then 5 more, making 8.
  int taken = 0;
  while (orxdec::ResamplerTake(&run.r, &o)) ++taken;
  EXPECT_EQ(taken, 3);  // the copies of the first row; the gap needs the second
  orxdec::ResamplerFeed(&run.r, &b);
  orxdec::ResamplerFeed(&run.r, &b);  // beyond the source's rows: ignored
  while (orxdec::ResamplerTake(&run.r, &o)) ++taken;
  EXPECT_EQ(taken, 8);
  // Expects o to still hold the eighth row after the Take that returned false.
  EXPECT_EQ(o, 100);
}

// Resized pictures through the interface.
struct Out {
  uint32_t rc = 0;
  int w = 0, h = 0;
  KxDecompressInfo info{};
  Bytes rgb;  // top-down red, green, blue of a 24-bit DIB
};

// Decodes file in pieces of chunk bytes (0 means in one go) and returns the first non-zero code.
// Pixels are unpacked just for depth 24; other depths give sizes alone.
Out Resized(const Bytes &file, uint32_t depth, uint32_t resize, uint32_t a, uint32_t b, size_t chunk = 0) {
  KxDecompressParams p{};
  p.size = sizeof p;
  p.depth = depth;
  p.resize_flags = resize;
  // a fills two fields, since resize decides which of them counts.
  p.longest_side = a;
  p.target_width = a;
  p.target_height = b;
  Out o;
  KxDecompressorHandle d = nullptr;
  if ((o.rc = KxInitDecompress(&d, &p))) return o;
  int32_t updated = 0;
  if (!chunk) chunk = file.size();
  for (size_t pos = 0; pos < file.size() && !o.rc; pos += chunk) {
    size_t n = std::min(chunk, file.size() - pos);
    o.rc = KxDecompressImageBlock(d, file.data() + pos, static_cast<uint32_t>(n), &updated);
  }
  o.info.size = sizeof o.info;
  KxGetDecompressInfo(d, &o.info);
  KxHandle img = nullptr;
  // The image is fetched before the decompressor is destroyed, and from then on is the caller's to
  // free.
  KxGetImage(d, &img);
  KxDestroyDecompressor(d);
  if (!img) return o;
  auto *q = static_cast<const uint8_t *>(KxGlobalLock(img));
  std::memcpy(&o.w, q + 4, 4);
  std::memcpy(&o.h, q + 8, 4);
  if (depth == 24) {
    // DIB rows are padded to 4 bytes: a width of 21 takes 63 bytes, stored as 64.
    const int stride = (o.w * 3 + 3) / 4 * 4;
    for (int y = 0; y < o.h; ++y)
      for (int x = 0; x < o.w; ++x) {
        // Skips the 40-byte header and counts rows from the bottom, where a DIB starts; its pixels
        // are blue, green, red.
        const uint8_t *px = q + 40 + static_cast<size_t>(o.h - 1 - y) * stride + x * 3;
        o.rgb.insert(o.rgb.end(), {px[2], px[1], px[0]});
      }
  }
  KxGlobalFree(img);
  return o;
}

// At 64 x 16 red and green rise without wrapping, to 252 and 120, while blue wraps and adds
// texture.
Bytes Picture(int w, int h) {
  Bytes rgb;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) rgb.insert(rgb.end(), {uint8_t(x * 4), uint8_t(y * 8), uint8_t((x * y) & 255)});
  return rgb;
}

TEST(OrxdecResize, SizesFollowTheResizeWords) {
  // The source is 4 to 1, so a width of 32 implies a height of 8; a box of 100 x 20 scales by 20 /
  // 16 to 80 x 20.
  const Bytes file = Bmp24(64, 16, Picture(64, 16));
  struct Case {
    const char *name;
    uint32_t depth, flags, a, b;
    int w, h;
  } cases[] = {
      {"target width", 24, 2, 32, 0, 32, 8},
      {"target height", 24, 4, 0, 32, 128, 32},
      {"both", 24, 6, 20, 10, 20, 10},
      {"longest side, then at least 8", 24, 1, 16, 0, 16, 8},
      {"fit the box, width decides", 24, 8, 100, 100, 100, 25},
      {"fit the box, height decides", 24, 8, 100, 20, 80, 20},
      {"odd width made even at 8 bits", 8, 6, 21, 9, 20, 9},
      {"odd width below 4 goes up, then 8", 8, 6, 3, 9, 8, 9},
  };
  for (const Case &c : cases) {
    Out o = Resized(file, c.depth, c.flags, c.a, c.b);
    ASSERT_EQ(o.rc, 0u) << c.name;
    EXPECT_EQ(o.w, c.w) << c.name;
    EXPECT_EQ(o.h, c.h) << c.name;
    EXPECT_EQ(o.info.screen_width, c.w) << c.name;
  }
}

TEST(OrxdecResize, HalvedPictureIsTheBlockMean) {
  const Bytes pic = Picture(64, 16);
  const Bytes file = Bmp24(64, 16, pic);
  // A row has 192 bytes, so pieces of 97 end in the middle of rows and pixels.
  for (size_t chunk : {size_t(0), size_t(1), size_t(97)}) {
    Out o = Resized(file, 24, 2, 32, 0, chunk);
    ASSERT_EQ(o.rc, 0u);
    ASSERT_EQ(o.rgb.size(), size_t(32 * 8 * 3));
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 32; ++x)
        for (int c = 0; c < 3; ++c) {
          int sum = 0;
          // d walks the 2 x 2 block: d / 2 picks the row, d % 2 the column.
          for (int d = 0; d < 4; ++d) sum += pic[((y * 2 + d / 2) * 64 + x * 2 + d % 2) * 3 + c];
          ASSERT_NEAR(o.rgb[(y * 32 + x) * 3 + c], sum / 4.0, 1.0) << x << "," << y << " chunk " << chunk;
        }
  }
}

TEST(OrxdecResize, QuarterSizeAgreesWithImageMagick) {
  // ImageMagick's -scale averages each 4 x 4 block; rounding apart (this
  // decoder rounds each pass), the two agree within 1 level.
  auto read = [](const std::string &name) {
    std::ifstream f(std::string(BRELVO_FIXTURES) + "/orxread/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  };
  const Bytes want = read("rose64.bmp.16x12.rgb");
  // A fixture that can't be opened reads as empty and stops the test here.
  ASSERT_EQ(want.size(), size_t(16 * 12 * 3));
  Out o = Resized(read("rose64.bmp"), 24, 6, 16, 12);
  ASSERT_EQ(o.rc, 0u);
  ASSERT_EQ(o.rgb.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) ASSERT_LE(std::abs(o.rgb[i] - want[i]), 1) << i;
}

TEST(OrxdecResize, EnlargedRowsKeepTheirOrderAndRange) {
  // A BMP arrives bottom row first; enlarged rows still land top-down.
  Bytes pic;
  // Red depends on the row and green on the column, so each direction can be checked alone.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) pic.insert(pic.end(), {uint8_t(y * 30), uint8_t(x * 30), 0});
  Out o = Resized(Bmp24(8, 8, pic), 24, 6, 32, 32);
  ASSERT_EQ(o.rc, 0u);
  ASSERT_EQ(o.rgb.size(), size_t(32 * 32 * 3));
  for (int y = 1; y < 32; ++y) EXPECT_GE(o.rgb[(y * 32) * 3], o.rgb[((y - 1) * 32) * 3]) << y;
  for (int x = 1; x < 32; ++x) EXPECT_GE(o.rgb[(5 * 32 + x) * 3 + 1], o.rgb[(5 * 32 + x - 1) * 3 + 1]) << x;
  EXPECT_EQ(o.rgb[0], 0);
  // 210 is 7 x 30, the last source row. Together with the 0 at the top, it would expose a flipped
  // picture.
  EXPECT_EQ(o.rgb[(31 * 32) * 3], 210);
}

TEST(OrxdecResize, MoreThan128TimesIsRefused) {
  // Only the height breaks the limit, 1 row to 200; the width stays 8.
  Out o = Resized(Bmp24(8, 1, Picture(8, 1)), 24, 6, 8, 200);
  EXPECT_EQ(o.rc, uint32_t(KX_ERR_PARAM));
}

}  // namespace
