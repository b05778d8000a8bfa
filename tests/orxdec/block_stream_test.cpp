// The block codec through orxdec's exports: pictures written by the test
// encoder decode within a stated bound of the source, the same whole, byte
// by byte and in pieces; the DCT path against libjpeg's inverse DCT; the
// progressive preview; patches, refinement passes and library codebooks;
// and the status codes of malformed streams.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "libjpeg_samples.h"
#include "orx_block_encoder.h"
#include "orxdec/area_scale.h"
#include "orxdec_feed.h"

using namespace orxtest;

namespace {

Picture Smooth(int w, int h, double phase) {
  Picture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t *o = &p.rgb[(static_cast<size_t>(y) * w + x) * 3];
      o[0] = ByteOf(128 + 60 * std::sin(x / 29.0 + phase) * std::cos(y / 41.0));
      o[1] = ByteOf(120 + 50 * std::cos((x + y) / 37.0 + phase));
      o[2] = ByteOf(110 + 55 * std::sin(y / 31.0 - phase) + 10 * std::cos(x / 17.0));
    }
  return p;
}

struct Decoded {
  uint32_t rc = 0;
  Bytes rgb;
  int width = 0, height = 0, updates = 0;
};

Decoded Decode(const Bytes &s, size_t chunk = 0, uint32_t depth = 24, uint32_t flags = 0) {
  KxDecompressorHandle d = nullptr;
  KxDecompressParams p = Params(depth, flags);
  Decoded out;
  if (KxInitDecompress(&d, &p) != 0) return out;
  Fed r = Feed(d, s, chunk);
  out.rc = r.last_rc;
  out.updates = r.updates;
  if (r.image) {
    out.rgb = DibRgb(r.image, &out.width, &out.height);
    KxDestroyDecompressor(d);
    KxGlobalFree(r.image);
  } else {
    KxDestroyDecompressor(d);
  }
  return out;
}

struct Error {
  double mean;
  int most;
};

// Over the whole picture, or from column and row `from` on.
Error Compare(const Bytes &a, const Bytes &b, int width = 0, int from = 0) {
  Error e{0, 0};
  size_t n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (width && (static_cast<int>(i / 3 % width) < from || static_cast<int>(i / 3 / width) < from)) continue;
    const int d = std::abs(a[i] - b[i]);
    e.mean += d, e.most = std::max(e.most, d), ++n;
  }
  e.mean /= n ? static_cast<double>(n) : 1;
  return e;
}

struct PictureCase {
  const char *name;
  int w, h;
  BlockEncodeOptions o;
};

std::vector<PictureCase> PictureCases() {
  std::vector<PictureCase> v;
  auto add = [&](const char *name, int w, int h, auto tweak) {
    BlockEncodeOptions o;
    tweak(o);
    v.push_back({name, w, h, o});
  };
  add("full quality, 16-row bands", 64, 48, [](BlockEncodeOptions &) {});
  add("unpadded size, half last band", 100, 75, [](BlockEncodeOptions &o) { o.band_rows = 2, o.half_last = true; });
  add("unpadded size, padded last band", 100, 75, [](BlockEncodeOptions &o) { o.band_rows = 2; });
  add("quality 75, 20 coefficients", 80, 64, [](BlockEncodeOptions &o) { o.quality = 75, o.ac_count = 20; });
  add("quality 30", 48, 48, [](BlockEncodeOptions &o) { o.quality = 30; });
  add("DC step 6", 64, 32, [](BlockEncodeOptions &o) { o.dc_step = 6; });
  add("three wide extra coefficients", 64, 48, [](BlockEncodeOptions &o) { o.extra = 3; });
  add("six byte extra coefficients", 64, 48, [](BlockEncodeOptions &o) { o.extra = 6, o.wide_extra = false, o.quality = 50; });
  add("luma VQ", 96, 64, [](BlockEncodeOptions &o) { o.luma_vq = true, o.quality = 40; });
  add("chroma VQ", 96, 64, [](BlockEncodeOptions &o) { o.chroma_vq = true, o.quality = 40; });
  add("luma and chroma VQ", 96, 64, [](BlockEncodeOptions &o) { o.luma_vq = o.chroma_vq = true, o.quality = 40; });
  add("DC symbols in the bands", 32, 32, [](BlockEncodeOptions &o) { o.dc_in_band = true; });
  add("level tables", 64, 48, [](BlockEncodeOptions &o) { o.levels = true, o.quality = 50, o.level_adjust = {0, 120, 110, 1, 0, 130, 2}; });
  add("level tables at quality 0", 48, 32, [](BlockEncodeOptions &o) { o.levels = true, o.quality = 0, o.level_adjust = {1, 1, 0, 200}; });
  add("wide picture", 400, 24, [](BlockEncodeOptions &o) { o.quality = 60; });
  return v;
}

TEST(BlockStream, PicturesDecodeWithinBoundWholeByteByByteAndInPieces) {
  for (const PictureCase &c : PictureCases()) {
    const Picture pic = Smooth(c.w, c.h, 0.3);
    BlockEncoder enc(pic, c.o);
    const Bytes s = enc.Stream();
    ASSERT_TRUE(enc.ok()) << c.name;
    const Decoded whole = Decode(s);
    ASSERT_EQ(whole.rc, 0u) << c.name;
    ASSERT_EQ(whole.width, c.w) << c.name;
    ASSERT_EQ(whole.height, c.h) << c.name;
    // Luma at half resolution and chroma at one value a macroblock lose a
    // little even without quantisation. The first macroblock's chroma holds
    // flat up to its value's place (pixel 15), so the first 16 rows and
    // columns follow the picture less: the bounds are stated apart.
    const Error all = Compare(whole.rgb, pic.rgb), inner = Compare(whole.rgb, pic.rgb, c.w, 16);
    EXPECT_LE(all.mean, 8.0) << c.name;
    EXPECT_LE(all.most, 40) << c.name;
    EXPECT_LE(inner.mean, 2.5) << c.name;
    EXPECT_LE(inner.most, 16) << c.name;
    for (size_t chunk : {size_t{1}, size_t{37}}) {
      const Decoded part = Decode(s, chunk);
      EXPECT_EQ(part.rc, 0u) << c.name << " " << chunk;
      EXPECT_TRUE(part.rgb == whole.rgb) << c.name << " " << chunk;
    }
  }
}

TEST(BlockStream, OtherDepthsFollowTheTrueColourPixels) {
  const Picture pic = Smooth(48, 40, 1.1);
  BlockEncodeOptions o;
  o.quality = 80;
  const Bytes s = BlockEncoder(pic, o).Stream();
  const Decoded base = Decode(s);
  ASSERT_EQ(base.rc, 0u);
  EXPECT_TRUE(Decode(s, 0, 32).rgb == base.rgb);
  EXPECT_LE(Compare(Decode(s, 0, 16).rgb, base.rgb).most, 7);
  const Decoded eight = Decode(s, 0, 8);  // onto the built-in palette
  ASSERT_EQ(eight.rc, 0u);
  EXPECT_LE(Compare(eight.rgb, base.rgb).mean, 24);
}

// The luma path of a grey picture against libjpeg's inverse DCT of the same
// coefficients, widened the way the codec widens its half-resolution luma:
// place 2k + 1 holds sample k and place 2k the mean of samples k - 1 and k.
TEST(BlockStream, DctPathWithinOneLevelOfLibjpeg) {
  Picture pic{96, 64, std::vector<uint8_t>(96 * 64 * 3)};
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96; ++x) {
      const uint8_t v = ByteOf(128 + 50 * std::sin(x * 0.45) * std::cos(y * 0.3) + 20 * std::sin(y * 1.3));
      for (int c = 0; c < 3; ++c) pic.rgb[(static_cast<size_t>(y) * 96 + x) * 3 + c] = v;
    }
  std::vector<BlockEncodeOptions> variants(4);
  variants[0].quality = 100;
  variants[1].quality = 60;
  variants[2].quality = 40, variants[2].levels = true;  // level tables, with adjustments of levels in use
  variants[2].level_adjust = {0, 117, 113, 118, 112, 117, 113, 1, 0, 113, 117, 113, 117, 1, 0, 118, 112, 116, 2, 150};
  variants[3].quality = 70, variants[3].extra = 4;        // extra coefficients from the DC stream
  for (const BlockEncodeOptions &o : variants) {
    const uint32_t quality = o.quality;
    BlockEncoder enc(pic, o);
    const Bytes s = enc.Stream();
    const Decoded got = Decode(s);
    ASSERT_EQ(got.rc, 0u);
    const int bw = enc.MacroblocksWide(), bh = enc.MacroblocksHigh(), lw = 8 * bw;
    const std::vector<uint8_t> half = LibjpegGreySamples(enc.DequantisedBlocks(), bw, bh);
    auto at = [&](int x, int y) { return static_cast<double>(half[static_cast<size_t>(y) * lw + x]); };
    auto widened = [&](int x, int ly) { return x % 2 ? at(x / 2, ly) : (at(std::max(x / 2 - 1, 0), ly) + at(x / 2, ly)) / 2; };
    int worst = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 96; ++x) {
        const double ref = y % 2 ? widened(x, y / 2) : (widened(x, std::max(y / 2 - 1, 0)) + widened(x, y / 2)) / 2;
        const int green = got.rgb[(static_cast<size_t>(y) * 96 + x) * 3 + 1];
        worst = std::max(worst, static_cast<int>(std::lround(std::fabs(green - ref))));
      }
    EXPECT_LE(worst, 1) << quality;
  }
}

// Offset just past the first record of `type` in a stream.
size_t After(const Bytes &s, uint32_t type) {
  size_t p = 8;
  while (p < s.size()) {
    uint32_t b0 = s[p], b1 = p + 1 < s.size() ? s[p + 1] : 0, h, t, len;
    if (b0 >= 0xC0) h = 1, t = b0 & 0x3F, len = 0;
    else if (b0 >= 0x80) h = 2, t = b1 & 0x1F, len = (b0 & 0x3F) | ((b1 & 0xE0) << 1);
    else h = 3, t = s[p + 2], len = b0 + b1 * 128 - 1;
    p += h + len;
    if (t == type) return p;
  }
  return s.size();
}

TEST(BlockStream, ProgressivePreviewThenBandsEqualsWhole) {
  // A tall picture shows one sample a macroblock widened eightfold.
  struct Case {
    int w, h;
    uint32_t extra;
  } cases[] = {{80, 64, 0}, {80, 64, 2}, {80, 64, 5}, {80, 64, 9}, {16, 3000, 0}, {320, 272, 6}};
  for (const Case &c : cases) {
    const uint32_t extra = c.extra;
    const Picture pic = Smooth(c.w, c.h, 2.0);
    BlockEncodeOptions o;
    o.extra = extra, o.quality = 70, o.band_rows = 2;
    const Bytes s = BlockEncoder(pic, o).Stream();
    const Decoded whole = Decode(s);
    ASSERT_EQ(whole.rc, 0u);
    // Up to the end of the DC stream: the preview covers the picture.
    const Bytes head(s.begin(), s.begin() + static_cast<long>(After(s, 12)));
    const Decoded preview = Decode(head, 1, 24, KX_F_INCREMENTAL);
    ASSERT_EQ(preview.rc, 0u) << extra;
    ASSERT_EQ(preview.rgb.size(), pic.rgb.size()) << extra;
    EXPECT_LE(Compare(preview.rgb, pic.rgb).mean, extra ? 12 : 16) << extra;
    // Then the bands replace it.
    const Decoded full = Decode(s, 1, 24, KX_F_INCREMENTAL);
    EXPECT_EQ(full.rc, 0u);
    EXPECT_GT(full.updates, 4);
    EXPECT_TRUE(full.rgb == whole.rgb) << extra;
  }
}

// Patches raise the pixels of their macroblocks by the patch entry's levels
// and leave the rest alone, painted by the bands or by refinement passes.
TEST(BlockStream, PatchesAndRefinementPasses) {
  const Picture pic = Smooth(64, 64, 0.7);
  BlockEncodeOptions plain;
  plain.quality = 70;
  const Decoded base = Decode(BlockEncoder(pic, plain).Stream());
  ASSERT_EQ(base.rc, 0u);
  BlockEncodeOptions patched = plain;
  patched.patches = {{1, 1}, {1, 3}, {3, 0}};
  const Decoded inline_patches = Decode(BlockEncoder(pic, patched).Stream());
  ASSERT_EQ(inline_patches.rc, 0u);
  int changed = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const int mb = (y / 16) * 4 + x / 16;
      const bool in = mb == 1 || mb == 3 || mb == 8;
      for (int c = 0; c < 3; ++c) {
        const size_t i = (static_cast<size_t>(y) * 64 + x) * 3 + c;
        const int want = in ? std::min(base.rgb[i] + 10, 255) : base.rgb[i];
        if (inline_patches.rgb[i] != want) ++changed;
      }
    }
  EXPECT_EQ(changed, 0);

  BlockEncodeOptions refined = patched;
  refined.refine = true, refined.keep_bands = true;
  const Bytes rs = BlockEncoder(pic, refined).Stream();
  for (size_t chunk : {size_t{0}, size_t{1}}) {
    const Decoded r = Decode(rs, chunk);
    EXPECT_EQ(r.rc, 0u);
    EXPECT_TRUE(r.rgb == inline_patches.rgb) << chunk;
  }
  // Given whole, the bands wait for the refinement passes; a final pass
  // draws the bands after the last one with patches.
  refined.final_pass = true;
  const Decoded whole = Decode(BlockEncoder(pic, refined).Stream(), 0, 24, KX_F_WHOLE);
  EXPECT_EQ(whole.rc, 0u);
  EXPECT_TRUE(whole.rgb == inline_patches.rgb);
  // Without kept bands nothing can be drawn again: the bands show as they
  // come, without the refinements' patches.
  refined.keep_bands = false;
  const Decoded unkept = Decode(BlockEncoder(pic, refined).Stream(), 0, 24, KX_F_WHOLE);
  EXPECT_EQ(unkept.rc, 0u);
  EXPECT_TRUE(unkept.rgb == base.rgb);
}

Bytes Le16(uint32_t v) { return {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)}; }

// Library records: entries of one key spread over two entry records.
TEST(BlockStream, LibraryCodebooksLoadByKey) {
  const Picture pic = Smooth(64, 48, 0.2);
  BlockEncodeOptions patched;
  patched.quality = 70;
  patched.patches = {{1, 2}, {2, 0}};
  BlockEncoder enc(pic, patched);
  const Decoded want = Decode(enc.Stream());
  ASSERT_EQ(want.rc, 0u);
  // The same stream with codebook 1 taken from the library instead.
  auto entries = [](uint32_t first, std::vector<uint8_t> levels) {
    Bytes p{0, static_cast<uint8_t>(levels.size() - 1)};
    Bytes f = Le16(first);
    p.insert(p.end(), f.begin(), f.end());
    for (uint8_t l : levels) p.insert(p.end(), 16, l);
    return p;
  };
  Bytes key{0};
  Bytes k = Le16(77);
  key.insert(key.end(), k.begin(), k.end());
  key.push_back(1);  // two ids
  for (uint32_t id : {302u, 301u}) {
    Bytes i = Le16(id);
    key.insert(key.end(), i.begin(), i.end());
  }
  Bytes s = OrxHeader();
  for (auto &r : enc.Records()) {
    if (r.first == 9 && (r.second[0] & 15) == 1) {
      OrxRecord(s, 18, entries(300, {128, 133}));  // ids 300, 301
      OrxRecord(s, 18, entries(302, {138}));       // id 302: 10 levels up
      OrxRecord(s, 17, key);
      OrxRecord(s, 19, {0xC5, 0x40 | 1, 0x40 | 13});  // class 3 ignored; key 1 x 64 + 13 for codebook 1
      continue;
    }
    OrxRecord(s, r.first, r.second);
  }
  OrxRecord(s, 11, {});
  const Decoded got = Decode(s);
  EXPECT_EQ(got.rc, 0u);
  EXPECT_TRUE(got.rgb == want.rgb);
}

TEST(BlockStream, ImageInfoFromTheHeader) {
  BlockEncodeOptions o;
  Bytes s = BlockEncoder(Smooth(40, 30, 0), o).Stream();
  s[8 + 2] |= 1;  // the header's transparency option
  KxImageInfo info{};
  info.size = sizeof info;
  ASSERT_EQ(KxGetImageInfo(s.data(), static_cast<uint32_t>(s.size()), &info), 0u);
  EXPECT_EQ(info.has_image, 1);
  EXPECT_EQ(info.height, 30);
  EXPECT_EQ(info.width, 40);
  EXPECT_EQ(info.transparent, 1);
  EXPECT_EQ(info.bits, 24);
  EXPECT_EQ(info.format_tag, uint32_t(KX_TAG_ORX));
}

Bytes Header(uint32_t height, uint32_t width, uint32_t rows = 1, uint32_t ac = 10, uint32_t features = 3) {
  Bytes h = Le16(0);
  for (uint32_t v : {height, width, 50u, 2u}) {
    Bytes b = Le16(v);
    h.insert(h.end(), b.begin(), b.end());
  }
  h.push_back(static_cast<uint8_t>(features));
  h.push_back(static_cast<uint8_t>(rows));
  h.push_back(static_cast<uint8_t>(ac));
  h.push_back(0);
  return h;
}

Bytes StreamOf(const std::vector<std::pair<uint32_t, Bytes>> &records, bool end = true) {
  Bytes s = OrxHeader();
  for (auto &r : records) OrxRecord(s, r.first, r.second);
  if (end) OrxRecord(s, 11, {});
  return s;
}

TEST(BlockStream, MalformedStreamsEndWithTheirCodes) {
  BlockEncodeOptions o;
  o.quality = 60;
  const Picture pic = Smooth(32, 32, 0);
  auto records = [&](BlockEncodeOptions opt = {}) { return BlockEncoder(pic, opt).Records(); };
  auto edited = [&](auto edit, BlockEncodeOptions opt = {}) {
    auto r = records(opt);
    edit(r);
    return StreamOf(r);
  };
  auto index_of = [](const std::vector<std::pair<uint32_t, Bytes>> &r, uint32_t type) {
    for (size_t i = 0; i < r.size(); ++i)
      if (r[i].first == type) return i;
    return r.size();
  };
  BlockEncodeOptions no_patches_refined;
  no_patches_refined.keep_bands = true;
  struct Case {
    const char *name;
    Bytes stream;
    uint32_t code;
  } cases[] = {
      {"header too short", StreamOf({{2, Bytes(13, 0)}}), 0x7131},
      {"height 4097", StreamOf({{2, Header(4097, 16)}}), KX_ERR_DATA},
      {"width 1281", StreamOf({{2, Header(16, 1281)}}), KX_ERR_DATA},
      {"band rows 3", StreamOf({{2, Header(16, 16, 3)}}), KX_ERR_DATA},
      {"64 AC coefficients", StreamOf({{2, Header(16, 16, 1, 64)}}), KX_ERR_DATA},
      {"tables before the header", StreamOf({{4, Bytes(6, 0)}}), 0x6136},
      {"tables too short", StreamOf({{2, Header(16, 16)}, {4, {1, 0, 0}}}), 0x6137},
      {"tables with bits left over", StreamOf({{2, Header(16, 16)}, {4, {1, 0, 0, 0, 0}}}), KX_ERR_DATA},
      {"band before the tables", StreamOf({{2, Header(16, 16)}, {10, {1, 2, 3}}}), 0x6136},
      {"band with a byte too many", edited([&](auto &r) { r[index_of(r, 10)].second.push_back(0); }), 0x112E},
      {"band beyond the last", edited([&](auto &r) { r.push_back(r[index_of(r, 10)]); }), 0x7131},
      {"inline codebook 3", edited([&](auto &r) { r.insert(r.begin() + 2, {9, {3, 1, 0, 0, 0}}); }), KX_ERR_DATA},
      {"inline codebook overfull", edited([&](auto &r) { r.insert(r.begin() + 2, {9, {1, 200, 0, 0, 0}}); }), KX_ERR_DATA},
      {"image palette shorter than its entries", StreamOf({{2, Header(16, 16)}, {3, {5, 1, 2, 3}}}), KX_ERR_DATA},
      {"image palette before the header", StreamOf({{3, {0, 1, 2, 3}}}), KX_ERR_DATA},
      {"library key unknown", StreamOf({{2, Header(16, 16)}, {19, {5}}}), 0x113C},
      {"library entries missing", StreamOf({{2, Header(16, 16)}, {17, {0, 9, 0, 0, 0xE7, 0x03}}, {19, {9}}}), 0x1141},
      {"library record short", StreamOf({{2, Header(16, 16)}, {17, {0, 9, 0, 5}}, {19, {9}}}), 0x613D},
      {"library store full", [] {
         std::vector<std::pair<uint32_t, Bytes>> r{{2, Header(16, 16)}};
         for (int i = 0; i < 5; ++i) r.push_back({18, Bytes(16000, 128)});
         return StreamOf(r);
       }(), 0x112E},
      {"refinement without patch tables", edited([&](auto &r) { r.push_back({14, {}}); }), 0x6136},
      {"refinement past the last band", edited([&](auto &r) {
         r.insert(r.begin() + 2, {13, {1, 0, 0, 0x05, 0x01, 0x02, 0x05, 0x01, 0x02}});
         r.push_back({14, {}});
       }, no_patches_refined), 0x112E},
      {"DC stream ending inside a row", edited([&](auto &r) { r[index_of(r, 12)].second.resize(r[index_of(r, 12)].second.size() - 1); }), KX_ERR_DATA},
      {"DC stream with a byte too many", edited([&](auto &r) { r[index_of(r, 12)].second.push_back(0); }), KX_ERR_DATA},
      {"DC stream without DC or chroma", StreamOf({{2, Header(16, 16, 1, 10, 4)}, {12, {1}}}), KX_ERR_DATA},
      {"DC stream before the header", StreamOf({{12, {1}}}), 0x6136},
  };
  for (const Case &c : cases)
    for (size_t chunk : {size_t{0}, size_t{1}}) {
      const Decoded d = Decode(c.stream, chunk);
      EXPECT_EQ(d.rc, c.code) << c.name << " " << chunk;
    }
}

}  // namespace

namespace {

// Writes the fuzz target's block-codec seeds into $BLOCK_SEEDS: a control
// byte (depth, flags, piece size) and a stream from the encoder.
TEST(BlockStream, WriteFuzzSeeds) {
  const char *dir = std::getenv("BLOCK_SEEDS");
  if (!dir) GTEST_SKIP() << "set BLOCK_SEEDS to a folder to write the seeds";
  struct Seed {
    const char *name;
    uint8_t control;
    int w, h;
    BlockEncodeOptions o;
  };
  std::vector<Seed> seeds(6);
  seeds[0] = {"block_plain.orx", 0x02, 32, 32, {}};
  seeds[1] = {"block_preview.orx", 0x06, 48, 32, {}};
  seeds[1].o.extra = 3, seeds[1].o.band_rows = 2, seeds[1].o.half_last = true, seeds[1].o.quality = 60;
  seeds[2] = {"block_refine.orx", 0x42, 32, 48, {}};
  seeds[2].o.patches = {{1, 1}, {3, 0}}, seeds[2].o.refine = seeds[2].o.keep_bands = true, seeds[2].o.quality = 50;
  seeds[3] = {"block_vq.orx", 0x00, 32, 32, {}};
  seeds[3].o.luma_vq = seeds[3].o.chroma_vq = true, seeds[3].o.quality = 40, seeds[3].o.patches = {{1, 0}};
  // Control bytes with 0x30: the miniature, then with incremental display too.
  seeds[4] = {"block_miniature.orx", 0x32, 160, 96, {}};
  seeds[4].o.extra = 4, seeds[4].o.quality = 60;
  seeds[5] = {"block_miniature_dc.orx", 0x76, 48, 64, {}};
  seeds[5].o.band_rows = 2, seeds[5].o.half_last = true;
  for (const Seed &s : seeds) {
    const Picture pic = Smooth(s.w, s.h, 0.5);
    Bytes out{s.control};
    const Bytes stream = BlockEncoder(pic, s.o).Stream();
    out.insert(out.end(), stream.begin(), stream.end());
    FILE *f = std::fopen((std::string(dir) + "/" + s.name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
  }
}

}  // namespace

namespace {

// A stream written by hand from the record layouts: 32 x 16 pixels, two
// macroblocks, DC values only. The DC row [2, 4] folds to [1, 2] and
// predicts to [1, 3], times the DC step 8; the chroma pairs (10, 14) and
// (0, 0) fold and predict to (5, 7) twice, stored as 20 and 8.
TEST(BlockStream, HandMadeStream) {
  const Bytes header{0, 0, 16, 0, 32, 0, 100, 0, 16, 0, 0x3, 1, 1, 0};
  // slot 0 empty; slot 1: two 1-bit codes for 0 (end of block) and 1
  const Bytes tables{0x02, 0x00, 0x0A, 0x00, 0x02};
  // c = 0; DC code {2, 4}; chroma code {8, 241}; then 0, 1 | 0+010, 0+110, 1
  const Bytes dc_stream{0x00, 0x05, 0x02, 0x04, 0x05, 0x08, 0xF1, 0x49, 0xA0};
  const Bytes band{0x00};  // two blocks, each an end of block
  const Bytes s = StreamOf({{2, header}, {4, tables}, {12, dc_stream}, {10, band}});
  for (size_t chunk : {size_t{0}, size_t{1}}) {
    const Decoded d = Decode(s, chunk);
    ASSERT_EQ(d.rc, 0u) << chunk;
    ASSERT_EQ(d.width, 32);
    ASSERT_EQ(d.height, 16);
    // Luma 4 + 512 and 12 + 512 (x4 units); Cb 20 + 512, Cr 8 + 512.
    auto px = [&](int x, int y) { return std::vector<int>(d.rgb.begin() + (y * 32 + x) * 3, d.rgb.begin() + (y * 32 + x) * 3 + 3); };
    EXPECT_EQ(px(5, 5), (std::vector<int>{131, 125, 137})) << chunk;
    EXPECT_EQ(px(21, 5), (std::vector<int>{133, 127, 139})) << chunk;
  }
}

}  // namespace

namespace {

int g_allocations_left = -1;  // -1: no limit
void *CountedAllocate(size_t n) {
  if (g_allocations_left == 0) return nullptr;
  if (g_allocations_left > 0) --g_allocations_left;
  return std::malloc(n);
}

// Every allocation of a block-codec image failing in turn ends with the
// out-of-memory code (or, once enough succeed, the picture), never a crash
// or a leak.
TEST(BlockStream, FailedAllocationsEndCleanly) {
  BlockEncodeOptions o;
  o.extra = 2, o.keep_bands = true, o.refine = true, o.patches = {{2, 1}}, o.quality = 60;
  const Bytes s = BlockEncoder(Smooth(32, 48, 0.4), o).Stream();
  const Decoded want = Decode(s);
  ASSERT_EQ(want.rc, 0u);
  KxSetMemCallbacks(CountedAllocate, std::free);
  bool decoded = false;
  for (int budget = 0; budget < 400 && !decoded; ++budget) {
    g_allocations_left = budget;
    KxDecompressorHandle d = nullptr;
    KxDecompressParams p = Params(24);
    if (KxInitDecompress(&d, &p) != 0) continue;
    Fed r = Feed(d, s, 7);
    g_allocations_left = -1;
    if (r.last_rc == 0 && r.info.end) {
      decoded = true;
      ASSERT_NE(r.image, nullptr);
      EXPECT_TRUE(DibRgb(r.image) == want.rgb);
    } else {
      EXPECT_EQ(r.last_rc, uint32_t(KX_ERR_MEMORY)) << budget;
    }
    KxDestroyDecompressor(d);
    if (r.image) KxGlobalFree(r.image);
  }
  g_allocations_left = -1;
  KxSetMemCallbacks(std::malloc, std::free);
  EXPECT_TRUE(decoded);
}

}  // namespace

namespace {

// An image palette (Y, Cb, Cr triplets) maps the rows of 8-bit output onto
// its colours; true-colour output is not changed by it.
TEST(BlockStream, ImagePaletteMapsEightBitOutput) {
  const Picture pic = Smooth(48, 32, 0.9);
  BlockEncodeOptions o;
  o.quality = 70;
  auto records = BlockEncoder(pic, o).Records();
  Bytes palette{7};
  const uint8_t ycc[8][3] = {{40, 128, 128},  {200, 128, 128}, {120, 100, 150}, {120, 160, 110},
                             {90, 140, 140}, {150, 110, 120}, {130, 128, 128}, {110, 120, 135}};
  for (const auto &e : ycc) palette.insert(palette.end(), e, e + 3);
  records.insert(records.begin() + 1, {3, palette});
  const Bytes s = StreamOf(records);
  const Decoded plain = Decode(BlockEncoder(pic, o).Stream());
  EXPECT_TRUE(Decode(s).rgb == plain.rgb);
  KxDecompressorHandle d = nullptr;
  KxDecompressParams p = Params(8);
  ASSERT_EQ(KxInitDecompress(&d, &p), 0u);
  Fed r = Feed(d, s);
  ASSERT_EQ(r.last_rc, 0u);
  EXPECT_EQ(r.info.palette_count, 8);
  ASSERT_NE(r.image, nullptr);
  // Every pixel is one of the eight colours, the one nearest its true colour.
  const uint8_t *dib = static_cast<const uint8_t *>(KxGlobalLock(r.image));
  std::vector<std::vector<int>> colours;
  for (int i = 0; i < 8; ++i) colours.push_back({dib[40 + 4 * i + 2], dib[40 + 4 * i + 1], dib[40 + 4 * i]});
  KxGlobalUnlock(r.image);
  const Bytes mapped = DibRgb(r.image);
  int off = 0;
  for (size_t i = 0; i < mapped.size(); i += 3) {
    const std::vector<int> got{mapped[i], mapped[i + 1], mapped[i + 2]};
    int best = 0, best_d = 1 << 30, got_d = 1 << 30;
    for (int k = 0; k < 8; ++k) {
      int dist = 0;
      for (int c = 0; c < 3; ++c) dist += (colours[k][c] - plain.rgb[i + c]) * (colours[k][c] - plain.rgb[i + c]);
      if (dist < best_d) best_d = dist, best = k;
      if (colours[k] == got) got_d = std::min(got_d, dist);
    }
    ASSERT_LT(got_d, 1 << 30) << "a colour outside the palette at " << i / 3;
    off += colours[best] != got && got_d > best_d + 3 * 16 * 16;  // the 5-bit cells of the inverse map
  }
  EXPECT_EQ(off, 0);
  KxDestroyDecompressor(d);
  KxGlobalFree(r.image);
}

// The full decode made smaller or larger by nearest neighbour: output row j
// is source row j * H / h, output pixel x source pixel x * W / w.
Bytes Nearest(const Bytes &rgb, int w, int h, int ow, int oh) {
  Bytes out;
  for (int j = 0; j < oh; ++j)
    for (int x = 0; x < ow; ++x) {
      const size_t at = (static_cast<size_t>(j * h / oh) * w + static_cast<size_t>(x * w / ow)) * 3;
      out.insert(out.end(), rgb.begin() + static_cast<long>(at), rgb.begin() + static_cast<long>(at) + 3);
    }
  return out;
}

// Resized output of the codec: every band, preview row and refinement goes
// to the output rows it gives, at every output depth and through the
// palette mapping and error diffusion of the output stage.
TEST(BlockStream, ResizedOutputIsTheFullDecodeByNearestNeighbour) {
  struct Stream {
    const char *name;
    Bytes bytes;
    int w, h;
    uint32_t flags;
  };
  std::vector<Stream> streams;
  {
    BlockEncodeOptions o;
    o.band_rows = 2, o.half_last = true, o.quality = 80;
    streams.push_back({"half last band", BlockEncoder(Smooth(100, 75, 0.4), o).Stream(), 100, 75, 0});
  }
  {
    BlockEncodeOptions o;
    o.extra = 3, o.quality = 60;
    streams.push_back({"incremental preview", BlockEncoder(Smooth(64, 48, 1.2), o).Stream(), 64, 48,
                       uint32_t(KX_F_INCREMENTAL)});
  }
  {
    BlockEncodeOptions o;
    o.patches = {{1, 1}, {2, 0}, {3, 2}}, o.refine = o.keep_bands = true, o.quality = 50;
    streams.push_back({"refinement passes", BlockEncoder(Smooth(48, 48, 0.7), o).Stream(), 48, 48,
                       uint32_t(KX_F_INCREMENTAL)});
  }
  {
    BlockEncodeOptions o;
    o.quality = 70;
    auto records = BlockEncoder(Smooth(48, 32, 0.9), o).Records();
    Bytes palette{3, 40, 128, 128, 200, 128, 128, 120, 100, 150, 120, 160, 110};
    records.insert(records.begin() + 1, {3, palette});
    streams.push_back({"image palette", StreamOf(records), 48, 32, 0});
  }
  struct Output {
    uint32_t depth, flags;
  } outputs[] = {{24, 0}, {32, 0}, {16, 0}, {8, 0}, {8, uint32_t(KX_F_DITHER)}, {4, uint32_t(KX_F_FIXED_PAL)},
                 {4, uint32_t(KX_F_FIXED_PAL | KX_F_DITHER)}};
  // 4-bit output onto a caller's palette of 16 greys and colours.
  static uint8_t sixteen[16 * 4];
  for (int i = 0; i < 16; ++i)
    sixteen[i * 4] = uint8_t(i * 17), sixteen[i * 4 + 1] = uint8_t(255 - i * 13), sixteen[i * 4 + 2] = uint8_t(i * 9 + 60);
  auto decode = [&](const Bytes &s, uint32_t depth, uint32_t flags, int ow, int oh, size_t chunk) {
    KxDecompressorHandle d = nullptr;
    KxDecompressParams p = Params(depth, flags);
    if (depth == 4) p.palette = sixteen, p.palette_count = 16;
    if (ow) p.resize_flags = 6, p.target_width = uint32_t(ow), p.target_height = uint32_t(oh);
    Decoded out;
    EXPECT_EQ(KxInitDecompress(&d, &p), 0u);
    Fed r = Feed(d, s, chunk);
    out.rc = r.last_rc;
    if (r.image) out.rgb = DibRgb(r.image, &out.width, &out.height);
    KxDestroyDecompressor(d);
    if (r.image) KxGlobalFree(r.image);
    return out;
  };
  for (const Stream &st : streams)
    for (const Output &o : outputs) {
      const uint32_t flags = st.flags | o.flags;
      const Decoded full = decode(st.bytes, o.depth, flags, 0, 0, 0);
      const Decoded true_colour = decode(st.bytes, 24, st.flags, 0, 0, 0);
      ASSERT_EQ(full.rc, 0u) << st.name;
      const struct {
        int w, h;
      } sizes[] = {{st.w / 2, st.h / 2}, {st.w / 3, st.h / 3}, {st.w * 2, st.h * 2}, {st.w * 2 / 3 + 5, st.h + 7}};
      for (const auto &z : sizes)
        for (size_t chunk : {size_t(0), size_t(1), size_t(37)}) {
          SCOPED_TRACE(::testing::Message() << st.name << " depth " << o.depth << " flags " << o.flags << " "
                                            << z.w << "x" << z.h << " chunk " << chunk);
          const Decoded got = decode(st.bytes, o.depth, flags, z.w, z.h, chunk);
          ASSERT_EQ(got.rc, 0u);
          // The sizing rule may round the width of palette output.
          ASSERT_NEAR(got.width, z.w, o.depth <= 8 ? 3 : 0);
          ASSERT_EQ(got.height, z.h);
          if (o.flags & KX_F_DITHER) {
            // Error diffusion spreads each pixel's error over its new
            // neighbours: not equal to the full decode, but as near the true
            // colours as the full-size dithered picture is.
            const double full_error = Compare(full.rgb, true_colour.rgb).mean;
            EXPECT_LE(Compare(got.rgb, Nearest(true_colour.rgb, st.w, st.h, got.width, z.h)).mean, full_error + 3);
          } else {
            EXPECT_TRUE(got.rgb == Nearest(full.rgb, st.w, st.h, got.width, z.h));
          }
        }
    }
}

}  // namespace


namespace {

// The area scaler against hand-worked reductions.
TEST(AreaScaler, HandWorkedReductions) {
  using namespace orxdec;
  auto scaler = std::make_unique<AreaScaler>();
  uint32_t ready = 0;
  // 144 rows to 72: every destination row takes two source rows at weight 64 each.
  ASSERT_EQ(AreaScalerInit(scaler.get(), 144, 4, 72, 4, 2), 0u);
  for (int i = 0; i < 144; i += 2) {
    const uint8_t rows[8] = {uint8_t(i), uint8_t(i), uint8_t(i), uint8_t(i),
                             uint8_t(i + 1), uint8_t(i + 1), uint8_t(i + 1), uint8_t(i + 1)};
    EXPECT_EQ(scaler->row[i].weight_first, 64);
    EXPECT_EQ(AreaScalerAccumulate(scaler.get(), rows, 4, &ready), uint32_t(kAreaRowsReady)) << i;
    EXPECT_EQ(ready, 1u) << i;  // the pair completes its destination row
    uint8_t out[4];
    EXPECT_EQ(AreaScalerEmit(scaler.get(), 1, out, 4, 1), uint32_t(kAreaNeedInput));
    // 64 i + 64 (i + 1) = 128 i + 64, over 128: i (the half is dropped).
    EXPECT_EQ(out[0], i) << i;
    EXPECT_EQ(out[3], i) << i;
  }
  // 3 rows to 2: step 21845; rows 0 and 2 give one cell 85, row 1 gives 43
  // to each. Rows 10, 20, 40 give (850 + 860) >> 7 = 13 and (860 + 3400) >> 7 = 33.
  ASSERT_EQ(AreaScalerInit(scaler.get(), 3, 1, 2, 1, 1), 0u);
  const uint8_t column[3] = {10, 20, 40};
  EXPECT_EQ(AreaScalerAccumulate(scaler.get(), column, 1, &ready), uint32_t(kAreaNeedInput));
  EXPECT_EQ(AreaScalerAccumulate(scaler.get(), column + 1, 1, &ready), uint32_t(kAreaRowsReady));
  EXPECT_EQ(ready, 1u);
  EXPECT_EQ(AreaScalerAccumulate(scaler.get(), column + 2, 1, &ready), uint32_t(kAreaRowsReady));
  EXPECT_EQ(ready, 2u);
  uint8_t two[2];
  EXPECT_EQ(AreaScalerEmit(scaler.get(), 3, two, 1, 1), uint32_t(kAreaBadSize));  // only two are complete
  EXPECT_EQ(AreaScalerEmit(scaler.get(), 1, two, 1, 1), uint32_t(kAreaRowsReady));
  EXPECT_EQ(AreaScalerEmit(scaler.get(), 1, two + 1, 1, 1), uint32_t(kAreaNeedInput));
  EXPECT_EQ(two[0], 13);
  EXPECT_EQ(two[1], 33);
  // Columns 4 to 3 (step 24576): 96 | 32 + 64 | 64 + 32 | 96, of 128 each.
  ASSERT_EQ(AreaScalerInit(scaler.get(), 1, 4, 1, 3, 1), 0u);
  const uint8_t row[4] = {100, 200, 0, 50};
  EXPECT_EQ(AreaScalerAccumulate(scaler.get(), row, 4, &ready), uint32_t(kAreaRowsReady));
  uint8_t three[3];
  ASSERT_EQ(AreaScalerEmit(scaler.get(), 1, three, 3, 1), uint32_t(kAreaNeedInput));
  // One source row onto one destination row: the column weights alone.
  // (100 x 96 + 200 x 32) >> 7, (200 x 64 + 0 x 64) >> 7, (0 x 32 + 50 x 96) >> 7.
  EXPECT_EQ(three[0], 125);
  EXPECT_EQ(three[1], 100);
  EXPECT_EQ(three[2], 37);
  // Enlarging: one sample to 3 x 3 keeps its value in every cell.
  ASSERT_EQ(AreaScalerInit(scaler.get(), 1, 1, 3, 3, 1), 0u);
  const uint8_t one = 77;
  EXPECT_EQ(AreaScalerAccumulate(scaler.get(), &one, 1, &ready), uint32_t(kAreaRowsReady));
  EXPECT_EQ(ready, 3u);
  uint8_t nine[9];
  ASSERT_EQ(AreaScalerEmit(scaler.get(), 3, nine, 3, 1), uint32_t(kAreaNeedInput));
  for (uint8_t v : nine) EXPECT_EQ(v, 77);
  // Sizes refused.
  EXPECT_EQ(AreaScalerInit(scaler.get(), 10, 4, 0, 4, 1), uint32_t(kAreaBadSize));   // no destination rows
  EXPECT_EQ(AreaScalerInit(scaler.get(), 10, 4, 5, 4, 3), uint32_t(kAreaBadSize));   // not whole batches
  EXPECT_EQ(AreaScalerInit(scaler.get(), 2048, 2048, 200, 200, 8), uint32_t(kAreaTooLarge));
}

// The hand-made stream of HandMadeStream: the DC values 8 and 24 give
// preview luma 4 and 12 (x4 units), chroma 20 and 8 everywhere.
Bytes HandMadeProgressive(bool with_band) {
  const Bytes header{0, 0, 16, 0, 32, 0, 100, 0, 16, 0, 0x3, 1, 1, 0};
  const Bytes tables{0x02, 0x00, 0x0A, 0x00, 0x02};
  const Bytes dc_stream{0x00, 0x05, 0x02, 0x04, 0x05, 0x08, 0xF1, 0x49, 0xA0};
  std::vector<std::pair<uint32_t, Bytes>> records = {{2, header}, {4, tables}, {12, dc_stream}};
  if (with_band) records.push_back({10, {0x00}});
  return StreamOf(records);
}

using Rgb = std::vector<int>;
Rgb PixelAt(const Decoded &d, int x, int y) {
  const size_t at = (static_cast<size_t>(y) * d.width + x) * 3;
  return Rgb(d.rgb.begin() + static_cast<long>(at), d.rgb.begin() + static_cast<long>(at) + 3);
}

// The incremental preview of the hand-made stream, worked by hand: f = 8,
// n = 1, luma widened by 4 to 4 4 4 4 6 8 10 12, then by 2 (m = 8) to
// 4 x 8, 5 6 7 8 9 10 11 12; bytes (v >> 2) + 128 are 129 up to sample 10,
// 130 for 11 to 14 and 131 for 15; each sample covers two pixels. Chroma
// bytes 133 and 130 throughout. Y 129, 130, 131 with them give these colours.
TEST(BlockStream, PreviewOfAHandMadeStream) {
  const Rgb c129{131, 125, 137}, c130{132, 126, 138}, c131{133, 127, 139};
  for (size_t chunk : {size_t{0}, size_t{1}, size_t{3}}) {
    const Decoded d = Decode(HandMadeProgressive(false), chunk, 24, KX_F_INCREMENTAL);
    ASSERT_EQ(d.rc, 0u) << chunk;
    ASSERT_EQ(d.width, 32);
    ASSERT_EQ(d.height, 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x)
        ASSERT_EQ(PixelAt(d, x, y), x < 22 ? c129 : x < 30 ? c130 : c131) << x << "," << y << " chunk " << chunk;
  }
}

// The miniature of the hand-made stream (flag 0x4), worked by hand: 72 x 36
// (72 on the longer side). Luma widened by 4 only (f' = 4): 4 4 4 4 6 8 10
// 12, bytes 129 x 6, 130, 130, 131; the area scaler enlarges the 8 x 4
// samples to 72 x 36, nine cells each. The bands are passed over.
TEST(BlockStream, MiniatureOfAHandMadeStream) {
  const Rgb c129{131, 125, 137}, c130{132, 126, 138}, c131{133, 127, 139};
  const Bytes s = HandMadeProgressive(true);
  std::vector<size_t> chunks = {0, 1, 2, 5};
  for (size_t chunk : chunks) {
    const Decoded d = Decode(s, chunk, 24, KX_F_MINIATURE | (chunk == 2 ? uint32_t(KX_F_INCREMENTAL) : 0u));
    ASSERT_EQ(d.rc, 0u) << chunk;
    ASSERT_EQ(d.width, 72) << chunk;
    ASSERT_EQ(d.height, 36) << chunk;
    for (int y = 0; y < 36; ++y)
      for (int x = 0; x < 72; ++x)
        ASSERT_EQ(PixelAt(d, x, y), x < 45 ? c129 : x < 63 ? c130 : c131) << x << "," << y << " chunk " << chunk;
  }
}

// The miniature of encoder pictures: near the picture averaged over the
// cells, the same fed whole, byte by byte and in random pieces, at other
// depths and resized.
TEST(BlockStream, MiniatureOfEncodedPictures) {
  struct Case {
    int w, h;
    uint32_t extra;
    int mw, mh;
  } cases[] = {{288, 144, 0, 72, 36}, {160, 200, 3, 58, 72}, {100, 75, 6, 72, 54}};
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " extra " << c.extra);
    const Picture pic = Smooth(c.w, c.h, 0.6);
    BlockEncodeOptions o;
    o.extra = c.extra, o.quality = 70;
    const Bytes s = BlockEncoder(pic, o).Stream();
    const Decoded whole = Decode(s, 0, 24, KX_F_MINIATURE);
    ASSERT_EQ(whole.rc, 0u);
    ASSERT_EQ(whole.width, c.mw);
    ASSERT_EQ(whole.height, c.mh);
    // Against the picture averaged over each miniature pixel's cell.
    Bytes avg;
    for (int y = 0; y < c.mh; ++y)
      for (int x = 0; x < c.mw; ++x) {
        const int x0 = x * c.w / c.mw, x1 = std::max(x0 + 1, (x + 1) * c.w / c.mw);
        const int y0 = y * c.h / c.mh, y1 = std::max(y0 + 1, (y + 1) * c.h / c.mh);
        for (int k = 0; k < 3; ++k) {
          double sum = 0;
          for (int yy = y0; yy < y1; ++yy)
            for (int xx = x0; xx < x1; ++xx) sum += pic.rgb[(static_cast<size_t>(yy) * c.w + xx) * 3 + k];
          avg.push_back(ByteOf(sum / ((y1 - y0) * (x1 - x0))));
        }
      }
    // The miniature is made from DC values (and a few more coefficients):
    // it follows the averages loosely, as the preview follows the picture.
    const Error e = Compare(whole.rgb, avg);
    EXPECT_LE(e.mean, 10.0);
    EXPECT_LE(e.most, 48);
    for (size_t chunk : {size_t{1}, size_t{29}}) EXPECT_TRUE(Decode(s, chunk, 24, KX_F_MINIATURE).rgb == whole.rgb) << chunk;
    std::mt19937 rng(124);
    KxDecompressorHandle d = nullptr;
    KxDecompressParams p = Params(24, KX_F_MINIATURE | KX_F_INCREMENTAL);
    ASSERT_EQ(KxInitDecompress(&d, &p), 0u);
    size_t pos = 0;
    KxDecompressInfo info{};
    uint32_t rc = 0;
    while (pos < s.size() && !rc && !info.end) {
      const uint32_t n = static_cast<uint32_t>(std::min<size_t>(1 + rng() % 50, s.size() - pos));
      int32_t updated = 0;
      rc = KxDecompressImageBlock(d, s.data() + pos, n, &updated);
      info.size = sizeof info;
      KxGetDecompressInfo(d, &info);
      pos += static_cast<size_t>(info.consumed);
    }
    EXPECT_EQ(rc, 0u);
    KxHandle image = nullptr;
    KxGetImage(d, &image);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(DibRgb(image) == whole.rgb);
    KxDestroyDecompressor(d);
    KxGlobalFree(image);
    // 8-bit output maps the miniature onto the built-in palette; 16-bit keeps 5 bits.
    const Decoded sixteen = Decode(s, 0, 16, KX_F_MINIATURE);
    ASSERT_EQ(sixteen.rc, 0u);
    EXPECT_LE(Compare(sixteen.rgb, whole.rgb).most, 7);
    const Decoded eight = Decode(s, 0, 8, KX_F_MINIATURE);
    ASSERT_EQ(eight.rc, 0u);
    EXPECT_LE(Compare(eight.rgb, whole.rgb).mean, 24);
    // Resized, the miniature is what is resized.
    KxDecompressorHandle r = nullptr;
    KxDecompressParams rp = Params(24, KX_F_MINIATURE);
    rp.resize_flags = 6, rp.target_width = uint32_t(c.mw / 2), rp.target_height = uint32_t(c.mh / 2);
    ASSERT_EQ(KxInitDecompress(&r, &rp), 0u);
    Fed fr = Feed(r, s);
    EXPECT_EQ(fr.last_rc, 0u);
    ASSERT_NE(fr.image, nullptr);
    int rw = 0, rh = 0;
    EXPECT_TRUE(DibRgb(fr.image, &rw, &rh) == Nearest(whole.rgb, c.mw, c.mh, c.mw / 2, c.mh / 2));
    EXPECT_EQ(rw, c.mw / 2);
    KxDestroyDecompressor(r);
    KxGlobalFree(fr.image);
  }
}

}  // namespace
