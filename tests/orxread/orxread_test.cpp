// orxread against reference decodes of files made by independent tools, and
// its status codes, frame records and readers' edge cases.
#include <gtest/gtest.h>

#include <cstdlib>

#include "decode_helpers.h"

using namespace orxtest;

namespace {

std::vector<uint8_t> Expected(const std::string &name, int frame) {
  return ReadFile(Fixture(name + "." + std::to_string(frame) + ".rgb"));
}

// ---- against reference decodes ------------------------------------------------

struct OracleCase {
  const char *file;
  int frames;
  int tolerance;  // JPEG against djpeg: one level; GIF and BMP exact
};

class Oracle : public ::testing::TestWithParam<OracleCase> {};

// Six decodes per file: fed whole (chunk 0), one byte and seven bytes at a time, each with the
// display option off and on. All are held to the same reference, so neither the cut of the input
// nor the order in which rows are delivered may change the final picture.
TEST_P(Oracle, WholeAndByteByByteMatchReference) {
  const OracleCase &c = GetParam();
  std::vector<uint8_t> data = ReadFile(Fixture(c.file));
  ASSERT_FALSE(data.empty());
  for (size_t chunk : {size_t(0), size_t(1), size_t(7)}) {
    for (uint32_t option : {0u, 1u}) {
      SCOPED_TRACE(::testing::Message() << c.file << " chunk " << chunk << " option " << option);
      Decoded d = Decode(data, option, chunk);
      ASSERT_EQ(d.create_rc, 0u);
      EXPECT_EQ(d.last_rc, uint32_t(KXFIR_IMAGE_DONE));
      ASSERT_EQ(d.frames, c.frames);
      for (int f = 0; f < c.frames; ++f) {
        std::vector<uint8_t> want = Expected(c.file, f);
        EXPECT_LE(MaxDiff(FrameRgb(d, f), want), c.tolerance) << "frame " << f;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, Oracle,
                         ::testing::Values(OracleCase{"baseline.jpg", 1, 1}, OracleCase{"progressive.jpg", 1, 1},
                                           OracleCase{"grey.jpg", 1, 1}, OracleCase{"plain.gif", 1, 0},
                                           OracleCase{"interlaced.gif", 1, 0}, OracleCase{"interlaced3.gif", 1, 0},
                                           OracleCase{"transparent.gif", 1, 0}, OracleCase{"animated.gif", 3, 0},
                                           OracleCase{"bits1.bmp", 1, 0}, OracleCase{"bits4.bmp", 1, 0},
                                           OracleCase{"bits8.bmp", 1, 0}, OracleCase{"bits24.bmp", 1, 0},
                                           OracleCase{"bits32.bmp", 1, 0}, OracleCase{"rle8.bmp", 1, 0}),
                         [](const ::testing::TestParamInfo<OracleCase> &i) {
                           // Test names may hold only letters, digits and underscores, so rle8.bmp
                           // becomes rle8_bmp.
                           std::string n = i.param.file;
                           for (char &ch : n)
                             if (ch == '.') ch = '_';
                           return n;
                         });

// ---- status codes of creation -------------------------------------------------

struct ProbeCase {
  const char *name;
  std::vector<uint8_t> data;
  uint32_t status;
  uint32_t tag;  // frame.tag after the call
};

std::vector<uint8_t> Prefix(const char *file, size_t n) {
  std::vector<uint8_t> d = ReadFile(Fixture(file));
  // The smaller size wins, because resize with a larger n would pad the data with zero bytes
  // instead of leaving the file as it is.
  d.resize(std::min(n, d.size()));
  return d;
}

std::vector<uint8_t> WithVersion(const char *version) {
  std::vector<uint8_t> d = ReadFile(Fixture("plain.gif"));
  std::memcpy(d.data() + 3, version, 3);
  return d;
}

TEST(OrxreadProbe, StatusTable) {
  std::vector<uint8_t> lower = WithVersion("89A");
  lower[0] = 'g', lower[1] = 'i', lower[2] = 'f';
  // The tag is part of the expected result even when creation fails: cut at 200 bytes, the file
  // still needs data but is already known as a GIF, while at 100 bytes, under the 128 named in the
  // case, the tag stays 0.
  const ProbeCase cases[] = {
      {"gif cut in colour table below 128 bytes", Prefix("plain.gif", 100), KXFIR_NEED_DATA, 0},
      {"gif cut in colour table after 128 bytes", Prefix("plain.gif", 200), KXFIR_NEED_DATA, KX_TAG_GIF},
      {"not an image", std::vector<uint8_t>(300, 'x'), KXFIR_UNKNOWN_FORMAT, 0},
      {"gif version 88a", WithVersion("88a"), KXFIR_UNSUPPORTED, 0},
      {"lower-case signature, 89A", lower, 0, KX_TAG_GIF},
      {"arithmetic-coded jpeg", ReadFile(Fixture("arithmetic.jpg")), KXFIR_UNSUPPORTED, 0},
      {"cmyk jpeg", ReadFile(Fixture("cmyk.jpg")), KXFIR_UNKNOWN_FORMAT, 0},
      {"jpeg header", ReadFile(Fixture("baseline.jpg")), 0, KX_TAG_JPEG},
      {"bmp", ReadFile(Fixture("bits8.bmp")), 0, KX_TAG_BMP},
  };
  for (const ProbeCase &c : cases) {
    KxfirFrame f{};
    f.size = KXFIR_FRAME_FULL_SIZE;
    EXPECT_EQ(KxfirGetInfo(&f, c.data.data(), static_cast<uint32_t>(c.data.size())), c.status) << c.name;
    EXPECT_EQ(f.tag, c.tag) << c.name;
  }
}

TEST(OrxreadProbe, GetInfoFillsHeader) {
  for (auto [file, depth] : {std::pair{"baseline.jpg", 24}, std::pair{"grey.jpg", 8}}) {
    std::vector<uint8_t> d = ReadFile(Fixture(file));
    KxfirFrame f{};
    f.size = KXFIR_FRAME_FULL_SIZE;
    ASSERT_EQ(KxfirGetInfo(&f, d.data(), static_cast<uint32_t>(d.size())), 0u) << file;
    EXPECT_EQ(f.width, 61);
    EXPECT_EQ(f.height, 37);
    EXPECT_EQ(f.depth, depth);
    EXPECT_EQ(f.row_present, 0);
    EXPECT_EQ(f.size, KXFIR_FRAME_FULL_SIZE);
  }
}

TEST(OrxreadProbe, SmallFrameBlockRefused) {
  std::vector<uint8_t> d = ReadFile(Fixture("bits8.bmp"));
  KxfirOpenRecord open = {sizeof open, 0, KX_TAG_AUTO};
  KxfirFrame f{};
  f.size = KXFIR_FRAME_SHORT_SIZE - 1;
  // A non-null start value, never dereferenced, so the null seen after the refusal proves that
  // KxfirCreate cleared the pointer itself.
  KxfirReader *r = reinterpret_cast<KxfirReader *>(1);
  uint32_t used = 0;
  EXPECT_EQ(KxfirCreate(&r, &open, &f, d.data(), static_cast<uint32_t>(d.size()), &used), uint32_t(KXFIR_ERR_PARAM));
  EXPECT_EQ(r, nullptr);
  // The short size itself is accepted, which puts the limit exactly there.
  f.size = KXFIR_FRAME_SHORT_SIZE;
  ASSERT_EQ(KxfirCreate(&r, &open, &f, d.data(), static_cast<uint32_t>(d.size()), &used), 0u);
  // Shrinking the block after creation shows that the size is checked again when input arrives,
  // not just once at the start.
  f.size = KXFIR_FRAME_SHORT_SIZE - 1;
  EXPECT_EQ(KxfirInput(r, &f, d.data() + used, 10), uint32_t(KXFIR_ERR_PARAM));
  KxfirDestroy(r);
}

TEST(OrxreadProbe, CapsListsFormatsInOrder) {
  const ReaderCaps *caps = nullptr;
  ASSERT_EQ(KxfirGetReaderCaps(&caps), 0u);
  const uint32_t tags[] = {KX_TAG_ORX, KX_TAG_JPEG, KX_TAG_GIF, KX_TAG_BMP};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(caps[i].size, sizeof(ReaderCaps));
    EXPECT_EQ(caps[i].tag, tags[i]);
  }
  EXPECT_STREQ(caps[2].extension, ".gif");
  EXPECT_STREQ(caps[3].description, "Windows Bitmap");
  // An entry of size 0 ends the list, so a caller can walk it without a count.
  EXPECT_EQ(caps[4].size, 0u);
}

// ---- frames and the row queue --------------------------------------------------

TEST(OrxreadFrames, AnimatedGifFramesByBlockSize) {
  std::vector<uint8_t> d = ReadFile(Fixture("animated.gif"));
  Decoded full = Decode(d);
  EXPECT_EQ(full.ends, (std::vector<uint32_t>{KXFIR_FRAME_DONE, KXFIR_FRAME_DONE, KXFIR_FRAME_DONE,
                                               KXFIR_IMAGE_DONE}));
  // A separate flag is needed because a loop count of 0 is a valid value, used by GIF for endless
  // looping.
  EXPECT_EQ(full.first.loop_present, 1);
  EXPECT_EQ(full.first.loop_count, 0);
  EXPECT_EQ(full.first.control_present, 1);
  // GIF stores delays in hundredths of a second and the frame gives milliseconds: 7 becomes 70.
  EXPECT_EQ(full.first.delay, 70);
  EXPECT_EQ(full.first.screen_width, 61);

  // With the short block only the first frame is delivered, and the decode then ends as a normal
  // finished image: 37 rows, the height of one frame.
  Decoded shrt = Decode(d, 0, 0, KXFIR_FRAME_SHORT_SIZE);
  EXPECT_EQ(shrt.frames, 1);
  EXPECT_EQ(shrt.last_rc, uint32_t(KXFIR_IMAGE_DONE));
  EXPECT_EQ(shrt.rows.size(), 37u);
  EXPECT_EQ(shrt.rows[0].header.size, KXFIR_FRAME_SHORT_SIZE);
}

TEST(OrxreadFrames, WholeBmpQueuesRowsBottomUp) {
  std::vector<uint8_t> d = ReadFile(Fixture("bits24.bmp"));
  Decoded dec = Decode(d);
  ASSERT_EQ(dec.rows.size(), 37u);
  for (size_t i = 0; i < dec.rows.size(); ++i) {
    EXPECT_EQ(dec.rows[i].header.row_index, 36 - int(i));
    EXPECT_EQ(dec.rows[i].header.bottom_up, 1);
    EXPECT_EQ(dec.rows[i].header.tag, KX_TAG_BMP);
  }
  EXPECT_EQ(dec.last_rc, uint32_t(KXFIR_IMAGE_DONE));
}

TEST(OrxreadFrames, TransparentGifReportsIndex) {
  Decoded d = Decode(ReadFile(Fixture("transparent.gif")));
  ASSERT_FALSE(d.rows.empty());
  EXPECT_EQ(d.first.transparent, 1);
  EXPECT_EQ(d.first.transparent_index, 3);
}

TEST(OrxreadFrames, InterlacedProgressiveDisplayGoesPassByPass) {
  Decoded d = Decode(ReadFile(Fixture("interlaced.gif")), 1);
  ASSERT_FALSE(d.rows.empty());
  EXPECT_EQ(d.first.passes, 4);
  std::vector<int> steps;
  // Repeated steps are folded into one entry, so the list shows the order of the passes; a step
  // that came back later would appear twice and fail.
  for (const Row &r : d.rows)
    if (steps.empty() || steps.back() != r.header.row_step) steps.push_back(r.header.row_step);
  // Spacing of the known rows after each pass: 8, then 4, 2 and 1, as the four GIF passes fill the
  // gaps.
  EXPECT_EQ(steps, (std::vector<int>{8, 4, 2, 1}));
  EXPECT_EQ(d.rows.back().header.pass, 4);
  EXPECT_EQ(d.rows.back().header.pass_height, 37);
}

TEST(OrxreadFrames, ProgressiveJpegPasses) {
  std::vector<uint8_t> data = ReadFile(Fixture("progressive.jpg"));
  Decoded plain = Decode(data, 0, 1);
  for (const Row &r : plain.rows) EXPECT_EQ(r.header.pass, 1);
  EXPECT_GE(plain.first_row_at, data.size() - 2);  // nothing before the end of the image data
  // One set of 37 rows means that no earlier, coarser pass was delivered.
  EXPECT_EQ(plain.rows.size(), 37u);

  Decoded shown = Decode(data, 1, 1);
  int passes = 0, last = 0;
  for (const Row &r : shown.rows) {
    EXPECT_GE(r.header.pass, last);
    // Starting from last = 0, each change of number counts as a pass: rows numbered 1, 1, 2, 3
    // give three.
    if (r.header.pass != last) ++passes;
    last = r.header.pass;
  }
  EXPECT_GE(passes, 3);
  EXPECT_EQ(MaxDiff(FrameRgb(shown, 0), Expected("progressive.jpg", 0)), 0);
}

TEST(OrxreadFrames, BaselineJpegRowsArriveEarly) {
  std::vector<uint8_t> data = ReadFile(Fixture("baseline.jpg"));
  Decoded d = Decode(data, 0, 1);
  ASSERT_EQ(d.rows.size(), 37u);
  EXPECT_LT(d.first_row_at, data.size() * 3 / 4);  // the tables take the first 600 bytes
  for (size_t i = 0; i < d.rows.size(); ++i) EXPECT_EQ(d.rows[i].header.row_index, int(i));
}

TEST(OrxreadFrames, GreyJpegHasRamp) {
  Decoded d = Decode(ReadFile(Fixture("grey.jpg")));
  ASSERT_FALSE(d.rows.empty());
  EXPECT_EQ(d.first.depth, 8);
  EXPECT_EQ(d.first.palette_count, 256);
  // Palette entries take four bytes, so entry 200 starts at byte 800 and its fourth byte is zero
  // padding.
  EXPECT_EQ(d.rows[0].palette[200 * 4], 200);
  EXPECT_EQ(d.rows[0].palette[200 * 4 + 3], 0);
}

TEST(OrxreadFrames, CorruptJpegDataIsBadData) {
  std::vector<uint8_t> d = ReadFile(Fixture("baseline.jpg"));
  // Garbage after the header: a marker where entropy data should be.
  for (size_t i = d.size() / 2; i < d.size() - 2; ++i) d[i] = (i % 2) ? 0xFF : 0xC0;
  Decoded dec = Decode(d);
  EXPECT_EQ(dec.create_rc, 0u);
  // Any final status but a request for more data passes here: the reader must not go on waiting
  // for input that cannot help.
  EXPECT_NE(dec.last_rc, uint32_t(KXFIR_NEED_DATA));
}

// ---- allocation ---------------------------------------------------------------

int g_allocs = 0;
// Negative means no limit; otherwise the number of blocks that may be held at once, not of calls,
// because a release lowers g_allocs again.
int g_fail_after = -1;
// Limit 2 grants two blocks, then returns null until one of them is released; refused calls are
// not counted, so the balance stays right.
void *CountingAllocate(size_t n) {
  if (g_fail_after >= 0 && g_allocs >= g_fail_after) return nullptr;
  ++g_allocs;
  return std::malloc(n);
}
void CountingRelease(void *p) {
  --g_allocs;
  std::free(p);
}

// Every fixture is decoded once without a limit and then with room for 0 to 5 live blocks, which
// moves the point where memory runs out. Whatever happens, the balance must return to zero.
TEST(OrxreadEnvironment, AllocationsGoThroughCallbacksAndFailCleanly) {
  KxEnvironment env = {sizeof env, CountingAllocate, CountingRelease};
  EXPECT_EQ(KxSetEnvironment(&env), sizeof env);
  for (const char *file : {"plain.gif", "bits8.bmp", "baseline.jpg", "progressive.jpg"}) {
    std::vector<uint8_t> d = ReadFile(Fixture(file));
    g_allocs = 0;
    g_fail_after = -1;
    Decoded ok = Decode(d);
    EXPECT_EQ(ok.last_rc, uint32_t(KXFIR_IMAGE_DONE)) << file;
    EXPECT_EQ(g_allocs, 0) << file << ": every block released";
    for (int limit = 0; limit < 6; ++limit) {
      g_allocs = 0;
      g_fail_after = limit;
      Decoded bad = Decode(d);
      // A finished image is also right, since a decode that never needs more blocks than the limit
      // is not disturbed.
      EXPECT_TRUE(bad.create_rc == KXFIR_ERR_MEMORY || bad.last_rc == KXFIR_ERR_MEMORY ||
                  bad.last_rc == KXFIR_IMAGE_DONE)
          << file << " limit " << limit;
      g_fail_after = -1;
      EXPECT_EQ(g_allocs, 0) << file << " limit " << limit;
    }
  }
  // The environment is shared by the whole program, so the heap functions go back in for later
  // tests. No check above leaves the test early, so this line is reached after a failed check too.
  KxEnvironment heap = {sizeof heap, std::malloc, std::free};
  KxSetEnvironment(&heap);
}

}  // namespace
