// The subband codec: hand-made records read by the component decoder, and
// pictures from the test encoder decoded through the exports, whole, byte
// by byte and in pieces, with the codes of malformed streams.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "decode_params.h"
#include "dib_rgb.h"
#include "orx_subband_encoder.h"
#include "orxdec/orxdec.h"
#include "orxdec/subband.h"
#include "orxdec/wavelet.h"

using namespace orxtest;

namespace {

// ---- hand-made records ----------------------------------------------------------

struct Component {
  orxdec::SubbandComponent c;
  Component(int w, int h) { orxdec::SubbandComponentInit(&c, w, h); }
  ~Component() { orxdec::SubbandComponentFree(&c); }
  uint32_t Feed(const Bytes &b, int *rows = nullptr) {
    int r = 0;
    uint32_t rc = orxdec::SubbandComponentRecord(&c, b.data(), static_cast<uint32_t>(b.size()), &r);
    if (rows) *rows = r;
    return rc;
  }
};

TEST(SubbandComponent, LoneBaseSampleInterpolatedToTheImage) {
  // 16 x 16: a 1 x 1 base band, its record the sample alone (100 x 64);
  // four levels without detail data.
  Component k(16, 16);
  int rows = 0;
  ASSERT_EQ(k.Feed({1, 0x00, 0x19, 1}, &rows), 0u);
  EXPECT_EQ(rows, 1);
  for (int level = 2; level <= 5; ++level) ASSERT_EQ(k.Feed({0}, &rows), 0u) << level;
  EXPECT_EQ(rows, 16);
  EXPECT_TRUE(orxdec::SubbandLevelDone(&k.c));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_NEAR(orxdec::SubbandComponentByte(&k.c, x, y), 100, 1);
  EXPECT_EQ(k.Feed({0}), orxdec::kSbRows);  // nothing after the last level
}

TEST(SubbandComponent, BaseDifferencesAndRuns) {
  // A 2 x 1 base band (image 32 x 16), step 10, from 6400; the stream in a
  // stored block whose header is its length.
  struct Case {
    Bytes stream;
    int16_t second;
  } cases[] = {
      {{139}, 6400}, {{27}, 6400 - 1120}, {{254, 5}, 6450}, {{252, 5}, 6350},
      {{253, 0x10, 0x01}, 6400 - 2720}, {{255, 0x10, 0x01}, 6400 + 2720}, {{2}, 6400},  // a run of 1 zero
      {{0, 1}, 6400}, {{1, 1, 0}, 6400},
  };
  for (const Case &c : cases) {
    Component k(32, 16);
    Bytes rec = {1, 0x00, 0x19, 10, static_cast<uint8_t>(c.stream.size())};
    rec.insert(rec.end(), c.stream.begin(), c.stream.end());
    ASSERT_EQ(k.Feed(rec), 0u) << int(c.stream[0]);
    EXPECT_EQ(k.c.cur[0], 6400);
    EXPECT_EQ(k.c.cur[1], c.second) << int(c.stream[0]);
  }
  // Predictors: the first column from above, the first row from the left,
  // the rest from left + above - above-left (a 2 x 2 base band).
  Component k(32, 32);
  ASSERT_EQ(k.Feed({2, 0x00, 0x19, 1, 3, 149, 129, 144}), 0u);  // +10 down, -10 right, +5
  EXPECT_EQ(k.c.cur[2], 6410);
  EXPECT_EQ(k.c.cur[1], 6390);
  EXPECT_EQ(k.c.cur[3], 6390 + 6410 - 6400 + 5);
}

// The rows of a 4 x 4 level from a 2 x 2 base band and band-1 values, by
// the synthesis taps, for checking the value coding.
std::vector<int32_t> LevelTwo(const int16_t base[4], const int32_t band1[2][2]) {
  int32_t low[2][4], high[4] = {0, 0, 0, 0};
  for (int j = 0; j < 2; ++j) {
    int32_t l[2] = {base[j * 2], base[j * 2 + 1]};
    orxdec::Synthesis1D(l, band1[j], 4, low[j]);
  }
  std::vector<int32_t> out(16);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      int64_t s = 0;
      for (int t = -4; t <= 4; ++t) {
        int q = orxdec::SynthesisMirror(y - t, 4), a = std::abs(t);
        if (q % 2 == 0 && a <= 3) s += int64_t(orxdec::kSynthesisLow[a]) * low[q / 2][x];
        if (q % 2) s += int64_t(orxdec::kSynthesisHigh[a]) * high[x];
      }
      out[y * 4 + x] = static_cast<int16_t>((s + 32768) >> 16);
    }
  return out;
}

TEST(SubbandComponent, DetailValuesRunsAndSteps) {
  // Band 1 only, step 10, starting with a value run of 4: bytes 0, 126,
  // 127 0x10 0x00 and 255 are 1, 127, 16 and -1, dequantised to 12, 1272,
  // 162 and -12.
  Component k(32, 32);
  ASSERT_EQ(k.Feed({2, 0x00, 0x19, 1, 3, 139, 139, 139}), 0u);
  Bytes values = {6, 0, 126, 127, 0x10, 0x00, 255}, runs = {1, 3};
  Bytes rec = {4, static_cast<uint8_t>(values.size()), static_cast<uint8_t>(runs.size()), 0x9, 10};
  rec.insert(rec.end(), values.begin(), values.end());
  rec.insert(rec.end(), runs.begin(), runs.end());
  int rows = 0;
  ASSERT_EQ(k.Feed(rec, &rows), 0u);
  EXPECT_EQ(rows, 4);
  const int16_t base[4] = {6400, 6400, 6400, 6400};
  const int32_t band1[2][2] = {{12, 1272}, {162, -12}};
  std::vector<int32_t> want = LevelTwo(base, band1);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(k.c.cur[i], want[i]) << i;
  // The same values after a zero run of 2 that crosses into the next row
  // pair: zeros come from the zero-run stream, which starts the sequence.
  Component z(32, 32);
  ASSERT_EQ(z.Feed({2, 0x00, 0x19, 1, 3, 139, 139, 139}), 0u);
  Bytes zv = {2, 0, 126}, zr = {1, 1}, zz = {1, 1};  // zero run 2, value run 2
  Bytes zrec = {4, static_cast<uint8_t>(zv.size()), static_cast<uint8_t>(zr.size()), 0x1, 10};
  for (const Bytes *b : {&zv, &zr, &zz}) zrec.insert(zrec.end(), b->begin(), b->end());
  ASSERT_EQ(z.Feed(zrec), 0u);
  const int32_t band1z[2][2] = {{0, 0}, {12, 1272}};
  want = LevelTwo(base, band1z);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(z.c.cur[i], want[i]) << i;
}

TEST(SubbandComponent, RefusesWhatTheRecordsDoNotHold) {
  const Bytes base = {2, 0x00, 0x19, 1, 3, 139, 139, 139};
  struct Case {
    const char *name;
    std::vector<Bytes> records;
    uint32_t code;
  } cases[] = {
      {"R above the base band", {{3, 0x00, 0x19, 1, 3, 139, 139, 139}}, orxdec::kSbBaseRows},
      {"base record without its sample", {{1, 0x00}}, orxdec::kSbShortRecord},
      {"base stream ends early", {{2, 0x00, 0x19, 1, 2, 139, 139}}, orxdec::kSbRows},
      {"R above the level", {base, {5, 0, 0, 0}}, orxdec::kSbRows},
      {"parts longer than the record", {base, {4, 9, 0, 0x1, 10, 0}}, orxdec::kSbShortRecord},
      {"no flags byte", {base, {4, 0, 0}}, orxdec::kSbShortRecord},
      {"detail stream ends early", {base, {4, 0, 0, 0x1, 10, 1, 0}}, orxdec::kSbRows},
      {"bad lossless block", {base, {4, 0, 0, 0x1, 10, 0xE5, 0x10, 0x00, 0xFF, 0xFF}}, orxdec::kSbRows},
  };
  for (const Case &c : cases) {
    Component k(32, 32);
    uint32_t rc = 0;
    for (const Bytes &r : c.records)
      if ((rc = k.Feed(r))) break;
    EXPECT_EQ(rc, c.code) << c.name;
  }
  int r = 0;
  EXPECT_EQ(orxdec::SubbandComponentRecord(nullptr, base.data(), 8, &r), orxdec::kSbNotComponent);
}

// ---- pictures through the exports ---------------------------------------------

struct Decoded {
  uint32_t rc = 0;
  int updates = 0, end = 0;
  Bytes rgb;
};

// Feeds the stream in pieces of `chunk` (0 = whole) and reads the picture.
Decoded Decode(const Bytes &s, size_t chunk, uint32_t flags, uint32_t depth = 24, uint32_t target_width = 0) {
  Decoded out;
  KxDecompressorHandle d = nullptr;
  KxDecompressParams p = Params(depth, flags);
  if (target_width) p.resize_flags = 2, p.target_width = target_width;
  EXPECT_EQ(KxInitDecompress(&d, &p), 0u);
  if (!chunk) chunk = s.size();
  size_t pos = 0;
  for (int guard = 0; guard < 10000000 && pos < s.size(); ++guard) {
    uint32_t n = static_cast<uint32_t>(std::min(chunk, s.size() - pos));
    int32_t updated = 0;
    out.rc = KxDecompressImageBlock(d, s.data() + pos, n, &updated);
    KxDecompressInfo info{};
    info.size = sizeof info;
    KxGetDecompressInfo(d, &info);
    out.updates += updated;
    out.end = info.end;
    pos += static_cast<size_t>(info.consumed);
    if (out.rc || info.end) break;
  }
  KxHandle img = nullptr;
  KxGetImage(d, &img);
  if (img) {
    out.rgb = DibBytesRgb(static_cast<const uint8_t *>(KxGlobalLock(img)));
    KxGlobalUnlock(img);
  }
  KxDestroyDecompressor(d);
  if (img) KxGlobalFree(img);
  return out;
}

// A picture with smooth parts, edges and some texture.
Bytes Picture(int w, int h, int seed) {
  Bytes b(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double v = 128 + 70 * std::sin((x + seed) / 6.0) * std::cos((y + 2 * seed) / 9.0);
      if ((x / 11 + y / 7 + seed) % 3 == 0) v += 40;
      v += ((x * 7 + y * 13 + seed * 5) % 9) - 4;
      b[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
    }
  return b;
}

// The RGB a decoder should show for components given as blue, green, red
// (or grey).
Bytes Expected(int w, int h, const std::vector<Bytes> &comps, bool ycbcr) {
  Bytes rgb;
  for (int i = 0; i < w * h; ++i) {
    if (comps.size() == 1) {
      rgb.insert(rgb.end(), {comps[0][i], comps[0][i], comps[0][i]});
    } else if (!ycbcr) {
      rgb.insert(rgb.end(), {comps[2][i], comps[1][i], comps[0][i]});
    } else {
      auto c = [](double v) { long r = std::lround(v); return static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r); };
      double y = comps[0][i], cb = comps[1][i] - 128.0, cr = comps[2][i] - 128.0;
      rgb.insert(rgb.end(), {c(y + 1.402 * cr), c(y - 0.344136 * cb - 0.714136 * cr), c(y + 1.772 * cb)});
    }
  }
  return rgb;
}

struct PictureCase {
  const char *name;
  int w, h, comps;
  uint8_t flags;
  SubbandOptions options;
  int bound;  // largest difference from the picture encoded (step 1: rounding only)
};

std::vector<PictureCase> PictureCases() {
  SubbandOptions split3;
  split3.splits = {3};
  SubbandOptions split52;
  split52.splits = {5, 2};
  SubbandOptions coded;
  coded.coded = true;
  SubbandOptions lossy;
  lossy.base_step = 4;
  lossy.steps[0] = lossy.steps[1] = 12, lossy.steps[2] = 20;
  lossy.splits = {4};
  SubbandOptions sparse;  // band 3 left out, level 3 without detail data
  sparse.steps[2] = 0;
  sparse.empty_levels = {3};
  sparse.splits = {1};
  return {
      {"grey 16 x 16", 16, 16, 1, 0, {}, 1},
      {"grey 61 x 37 in 3-row records", 61, 37, 1, 0, split3, 1},
      {"blue green red 40 x 24", 40, 24, 3, 1, split52, 1},
      {"YCbCr 33 x 17", 33, 17, 3, 3, {}, 3},
      {"coded blocks 48 x 40", 48, 40, 1, 0, coded, 1},
      {"coarse steps 64 x 48", 64, 48, 1, 0, lossy, 10},
      {"sparse levels 30 x 22", 30, 22, 1, 0, sparse, 70},
      {"one column 1 x 20", 1, 20, 1, 0, split3, 1},
  };
}

TEST(SubbandStream, PicturesDecodeWithinTheirBounds) {
  for (const PictureCase &c : PictureCases()) {
    SCOPED_TRACE(c.name);
    std::vector<Bytes> comps;
    for (int k = 0; k < c.comps; ++k) comps.push_back(Picture(c.w, c.h, k * 3 + 1));
    Bytes s = SubbandStream(c.w, c.h, comps, c.flags, c.options);
    Bytes want = Expected(c.w, c.h, comps, c.flags & 2);
    Decoded whole = Decode(s, 0, KX_F_WHOLE);
    ASSERT_EQ(whole.rc, 0u);
    EXPECT_EQ(whole.end, 1);
    EXPECT_LE(MaxDiff(whole.rgb, want), c.bound);
    // Streamed, the last pass leaves the same picture, however it arrives.
    for (size_t chunk : {size_t(1), size_t(37), size_t(0)}) {
      Decoded d = Decode(s, chunk, chunk == 1 ? KX_F_INCREMENTAL : 0u);
      EXPECT_EQ(d.rc, 0u) << chunk;
      EXPECT_EQ(d.end, 1) << chunk;
      EXPECT_EQ(d.rgb, whole.rgb) << chunk;
    }
  }
}

TEST(SubbandStream, EarlierLevelsAreShownOnlyWhileStreaming) {
  // The stream up to (not including) the first record of the last level.
  const int w = 64, h = 48;
  Bytes pic = Picture(w, h, 2);
  Bytes s = SubbandStream(w, h, {pic}, 0);
  std::vector<size_t> starts;  // record offsets
  size_t p = 8;
  while (p < s.size()) {
    starts.push_back(p);
    uint32_t v = s[p] + s[p + 1] * 128u;  // these records use the 3-byte form or the 2-byte one
    if (s[p] >= 0xC0) p += 1;
    else if (s[p] >= 0x80) p += 2 + ((s[p] & 0x3F) | ((s[p + 1] & 0xE0) << 1));
    else p += 3 + v - 1;
  }
  // Records: header, levels 1 to 5 (one each), end.
  ASSERT_EQ(starts.size(), 7u);
  Bytes cut(s.begin(), s.begin() + static_cast<long>(starts[5]));
  Decoded streamed = Decode(cut, 100, KX_F_INCREMENTAL);
  EXPECT_EQ(streamed.rc, 0u);
  EXPECT_GT(streamed.updates, 0);
  // Level 4 enlarged twice: near the picture, though not as near as level 5.
  ASSERT_EQ(streamed.rgb.size(), static_cast<size_t>(w * h * 3));
  EXPECT_LE(MaxDiff(streamed.rgb, Expected(w, h, {pic}, false)), 64);
  Decoded whole = Decode(cut, 0, KX_F_WHOLE);
  EXPECT_EQ(whole.rc, 0u);
  EXPECT_TRUE(whole.rgb.empty());  // nothing before the last level
}

// Resized output: every pass goes through fresh resamplers, rows come out
// at the output size, and the streamed result ends equal to the whole one.
TEST(SubbandStream, ResizedPicturesComeOutAtTheirSize) {
  const int w = 64, h = 48;
  Bytes pic = Picture(w, h, 3);
  Bytes s = SubbandStream(w, h, {pic}, 0);
  Decoded full = Decode(s, 0, KX_F_WHOLE);
  ASSERT_EQ(full.rgb.size(), static_cast<size_t>(w * h * 3));
  // The whole decode reduced by rounded 2 x 2 averages.
  Bytes half(static_cast<size_t>(w / 2 * h / 2 * 3));
  for (int y = 0; y < h / 2; ++y)
    for (int x = 0; x < w / 2; ++x)
      for (int c = 0; c < 3; ++c) {
        auto at = [&](int yy, int xx) { return full.rgb[static_cast<size_t>((yy * w + xx) * 3 + c)]; };
        const int sum = at(2 * y, 2 * x) + at(2 * y, 2 * x + 1) + at(2 * y + 1, 2 * x) + at(2 * y + 1, 2 * x + 1);
        half[static_cast<size_t>((y * (w / 2) + x) * 3 + c)] = static_cast<uint8_t>((sum + 2) / 4);
      }
  Decoded whole = Decode(s, 0, KX_F_WHOLE, 24, w / 2);
  ASSERT_EQ(whole.rc, 0u);
  ASSERT_EQ(whole.rgb.size(), half.size());
  EXPECT_LE(MaxDiff(whole.rgb, half), 2);
  Decoded streamed = Decode(s, 100, KX_F_INCREMENTAL, 24, w / 2);
  EXPECT_EQ(streamed.rc, 0u);
  EXPECT_EQ(streamed.rgb, whole.rgb);
}

TEST(SubbandStream, DepthsOfTheOutput) {
  const int w = 20, h = 12;
  std::vector<Bytes> comps = {Picture(w, h, 1), Picture(w, h, 4), Picture(w, h, 7)};
  Bytes s = SubbandStream(w, h, comps, 1);
  Decoded ref = Decode(s, 0, KX_F_WHOLE, 24);
  ASSERT_EQ(ref.rc, 0u);
  EXPECT_EQ(Decode(s, 0, KX_F_WHOLE, 32).rgb, ref.rgb);
  Decoded d16 = Decode(s, 0, KX_F_WHOLE, 16);
  EXPECT_LE(MaxDiff(d16.rgb, ref.rgb), 7);
  Decoded d8 = Decode(s, 0, KX_F_WHOLE, 8);
  EXPECT_EQ(d8.rc, 0u);
  EXPECT_EQ(d8.rgb.size(), ref.rgb.size());
}

TEST(SubbandStream, MalformedStreamsEndWithTheirCodes) {
  const int w = 32, h = 32;
  Bytes pic = Picture(w, h, 5);
  auto stream = [&](const std::vector<std::pair<uint32_t, Bytes>> &records) {
    Bytes s = OrxHeader(4, 12);
    for (auto &r : records) OrxRecord(s, r.first, r.second);
    OrxRecord(s, 11, {});
    return s;
  };
  const Bytes head = {21, 0, 32, 0, 32, 0};
  const Bytes base = {2, 0x00, 0x19, 1, 3, 139, 139, 139};
  Bytes good = SubbandStream(w, h, {pic}, 0);
  Bytes extra(good.begin(), good.end() - 1);  // without the end record
  OrxRecord(extra, 65, {0});
  OrxRecord(extra, 11, {});
  struct Case {
    const char *name;
    Bytes stream;
    uint32_t code;
  } cases[] = {
      {"header of 5 bytes", stream({{64, {21, 0, 32, 0, 32}}}), KX_ERR_DATA},
      {"kind other than 21", stream({{64, {20, 0, 32, 0, 32, 0}}}), KX_ERR_DATA},
      {"zero width", stream({{64, {21, 0, 0, 0, 32, 0}}}), KX_ERR_DATA},
      {"data before the header", stream({{65, base}}), KX_ERR_DATA},
      {"second header", stream({{64, head}, {64, head}}), KX_ERR_DATA},
      {"R above the base band", stream({{64, head}, {65, {3, 0x00, 0x19, 1, 3, 139, 139, 139}}}), KX_ERR_DATA},
      {"R above the level", stream({{64, head}, {65, base}, {65, {9, 0, 0, 0}}}), KX_ERR_DATA},
      {"parts past the record", stream({{64, head}, {65, base}, {65, {4, 9, 0, 0x1, 10, 0}}}), KX_ERR_DATA},
      {"stream ends early", stream({{64, head}, {65, {2, 0x00, 0x19, 1, 2, 139, 139}}}), KX_ERR_DATA},
      {"record after the last level", extra, KX_ERR_DATA},
      {"picture too large to hold", stream({{64, {21, 1, 0xFF, 0xFF, 0xFF, 0xFF}}}), KX_ERR_MEMORY},
  };
  for (const Case &c : cases)
    for (uint32_t flags : {0u, uint32_t(KX_F_WHOLE)}) {
      Decoded d = Decode(c.stream, 0, flags);
      EXPECT_EQ(d.rc, c.code) << c.name << " flags " << flags;
    }
}

TEST(SubbandStream, ImageInfoFromOrxHeaders) {
  auto info_of = [](uint32_t type, const Bytes &payload, KxImageInfo *info) {
    Bytes s = OrxHeader(4, 12);
    OrxRecord(s, 60, {1, 2});  // a note: not recognised, the walk goes on
    OrxRecord(s, type, payload);
    OrxRecord(s, 11, {});
    *info = {};
    info->size = sizeof *info;
    return KxGetImageInfo(s.data(), static_cast<uint32_t>(s.size()), info);
  };
  struct Case {
    uint32_t type;
    Bytes payload;
    int height, width, bits;
  } cases[] = {
      {64, {21, 1, 40, 1, 30, 0}, 30, 296, 24},
      {64, {21, 0, 7, 0, 9, 0}, 9, 7, 8},
      {32, {0, 0x10, 5, 0, 6, 1}, 5, 262, 24},
      {32, {0, 0x0F, 5, 0, 6, 1}, 5, 262, 8},
      {22, {0x00, 0x02, 12, 0, 34, 0, 0, 0, 0, 0, 0, 0}, 12, 34, 8},
  };
  for (const Case &c : cases) {
    KxImageInfo info;
    ASSERT_EQ(info_of(c.type, c.payload, &info), 0u) << c.type;
    EXPECT_EQ(info.has_image, 1) << c.type;
    EXPECT_EQ(info.height, c.height) << c.type;
    EXPECT_EQ(info.width, c.width) << c.type;
    EXPECT_EQ(info.bits, c.bits) << c.type;
    EXPECT_EQ(info.format_tag, KX_TAG_ORX);
    EXPECT_EQ(info.screen_width, c.width);
  }
  KxImageInfo info;
  // The screen record: flags 0 (the loop count follows), width 300 as a
  // two-byte varint, height 200, loop count 5.
  ASSERT_EQ(info_of(91, {0, 0xFC, 0x12, 200, 5}, &info), 0u);
  EXPECT_EQ(info.screen_width, 300);
  EXPECT_EQ(info.screen_height, 200);
  EXPECT_EQ(info.loop_present, 1);
  EXPECT_EQ(info.loop_count, 5);
  EXPECT_EQ(info_of(64, {20, 0, 7, 0, 9, 0}, &info), 0u);  // not recognised: no image
  EXPECT_EQ(info.has_image, 0);
  EXPECT_EQ(info_of(32, {0, 0, 5}, &info), uint32_t(KX_ERR_DATA));
}

}  // namespace
