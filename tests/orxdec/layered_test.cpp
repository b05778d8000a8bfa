// The layered codec's planes: hand-made records pin the formats, the test
// encoder's planes must come back bit for bit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "orx_layered_encoder.h"
#include "orxdec/layered.h"

using namespace orxdec;
using orxtest::BitWriter;
using orxtest::Bytes;

namespace {

// Shared state for the plane tests. A test calls Init, then Tables, then Data once or more; rows
// gathers the rows of successive Data calls, so an index into it counts from the start of the
// plane and not from the latest record.
struct PlaneFixture : ::testing::Test {
  Pool pool;
  LayerPlane plane{};
  std::vector<Bytes> rows;
  void SetUp() override { PoolInit(&pool, std::malloc, std::free); }
  void TearDown() override {
    // The plane is released through the pool, so this comes before the pool itself is emptied.
    LayerPlaneFree(&pool, &plane);
    PoolFreeAll(&pool);
  }
  // Static so that it can be passed as a plain function pointer; ctx carries the vector. The bytes
  // are copied, so the test does not depend on how long the decoder keeps its row.
  static void Collect(void *ctx, const uint8_t *row, uint32_t w) {
    static_cast<std::vector<Bytes> *>(ctx)->push_back(Bytes(row, row + w));
  }
  // A header that fails to parse returns its code at once and leaves plane as it was; otherwise
  // the result is that of the plane's own set-up.
  uint32_t Init(const Bytes &header, uint32_t literals = 256) {
    LayerHeader h;
    if (uint32_t rc = LayerHeaderParse(header.data(), static_cast<uint32_t>(header.size()), &h)) return rc;
    return LayerPlaneInit(&pool, &plane, h, literals);
  }
  uint32_t Tables(const Bytes &b) { return LayerCodeTablesRead(&plane, b.data(), static_cast<uint32_t>(b.size())); }
  uint32_t Data(const Bytes &b) {
    return LayerDataDecode(&plane, b.data(), static_cast<uint32_t>(b.size()), Collect, &rows);
  }
  // A code-table record giving the listed symbols of an alphabet of n length 1 or as given.
  static Bytes TwoSymbolTables(uint32_t n, uint32_t a, uint32_t b) {
    // Two codes of length 1 use up the whole code space. Canonical order gives the lower symbol
    // "0" and the higher one "1", so for 0x10 and 0x7F a set bit means 0x7F. The data bytes in the
    // tests below rely on this.
    std::vector<uint8_t> lengths(n, 0);
    lengths[a] = lengths[b] = 1;
    BitWriter w;
    // These 25 zero bits put the start of the code lengths at the second bit of the fourth byte.
    w.Put(0, 24);
    w.Put(0, 1);
    orxtest::PutCodeLengths(w, lengths);
    return w.bytes();
  }
};

// header: flags (model in bits 8-11), height, width, then bytes 6 to 11.
Bytes Header(uint32_t model, uint32_t h, uint32_t w, uint8_t b6, uint8_t b8, uint8_t b9, uint8_t b10,
             uint32_t flags = 0) {
  // Shifting the model by 8 puts it in the low nibble of the second byte: model 4 gives the bytes
  // 0x00, 0x04.
  uint32_t f = flags | (model << 8);
  // Height and width are stored low byte first with a high byte of zero, so this helper can
  // describe planes of up to 255 by 255.
  return {static_cast<uint8_t>(f), static_cast<uint8_t>(f >> 8), static_cast<uint8_t>(h), 0,
          static_cast<uint8_t>(w), 0, b6, 0, b8, b9, b10, 0};
}

TEST(LayerHeader, FieldsAndRefusals) {
  LayerHeader h;
  const Bytes good = {0x00, 0x04, 3, 0, 9, 0, 1, 0, 0x93, 0x72, 1, 0};
  ASSERT_EQ(LayerHeaderParse(good.data(), 12, &h), 0u);
  EXPECT_EQ(h.model, 4u);
  EXPECT_EQ(h.height, 3u);
  EXPECT_EQ(h.width, 9u);
  EXPECT_EQ(h.prediction, 1u);
  // The low nibble of 0x93 is added to 2, giving 2 + 3 = 5. The high nibble selects the allowance
  // of 20 that the longest copy has above that.
  EXPECT_EQ(h.min_length, 5u);
  EXPECT_EQ(h.max_length, 5u + 20);
  EXPECT_EQ(h.limit, (8u << 2) | 1);  // nibble 7
  EXPECT_EQ(h.limit_short, 3u);
  EXPECT_TRUE(h.matches);

  struct Case {
    Bytes bytes;
    uint32_t rc;
  } cases[] = {
      {{0x00, 0x06, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}, kLayerBadHeader},     // model 6
      {{0x00, 0x00, 1, 0, 1, 0, 0, 0x10, 0, 0, 0, 0}, kLayerBadHeader},  // prediction word above 12 bits
      {{0x00, 0x00, 1, 0, 1, 0, 0, 0, 0, 0x12, 0, 0}, kLayerBadHeader},  // general limit below the short one
      {{0x10, 0x02, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}, kLayerBadHeader},     // grey with a colour-space nibble
      {{0x00, 0x00, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, kLayerBadHeader},     // no rows
      {{0x00, 0x05, 1, 0, 4, 0, 0, 0, 0, 0, 0, 0}, kLayerBadHeader},     // model 5, not whole pixels
      {{0x00, 0x04, 1, 0, 1, 0, 5, 0, 0, 0, 0, 0}, kLayerBadHeader},     // prediction mode 5
      {{0x00, 0x00, 1, 0, 1, 0, 0, 0, 0, 0}, kLayerBadHeader},           // short
      {{0x00, 0x00, 1, 0, 1, 0, 0, 0, 0xA0, 0x00, 0, 0}, 0},           // allowance 37460
  };
  // All the cases parse into the same h. The accepted case has to stay last, because the check
  // after the loop reads the fields it left there.
  for (const auto &c : cases)
    EXPECT_EQ(LayerHeaderParse(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), &h), c.rc);
  EXPECT_EQ(h.max_length, 2u + 37460);
}

TEST(ColourTable, RawAndCodedComponents) {
  ColourTable t;
  // Two entries, all three components raw at depth 8.
  const Bytes raw = {0x01, 0x07, 10, 11, 20, 21, 30, 31};
  ASSERT_EQ(ColourTableRead(raw.data(), 8, &t), 0u);
  EXPECT_EQ(t.count, 2u);
  EXPECT_EQ(t.entries[0][0], 10);
  EXPECT_EQ(t.entries[1][0], 11);
  EXPECT_EQ(t.entries[0][2], 30);
  EXPECT_EQ(t.entries[1][1], 21);
  Bytes longer = raw;
  // The size has to match exactly; one byte beyond the last component is refused.
  longer.push_back(0);
  EXPECT_EQ(ColourTableRead(longer.data(), 9, &t), kLayerBadHeader);

  // Three entries; component 0 coded with symbols 0 ("0") and 15 ("1", the escape).
  BitWriter w;
  // A 16-bit map of the symbols in use, symbol 0 at the top bit and symbol 15 at the bottom one. A
  // 4-bit length less one follows for each symbol present.
  w.Put(0x8001, 16);
  w.Put(0, 4), w.Put(0, 4);  // both of length 1
  w.Put(200, 8);             // first value
  w.Put(0, 1);               // - 0: 200
  w.Put(1, 1), w.Put(0, 1);  // -15, then - 0: 185
  // Components 1 and 2 stay raw: 0, 40, 80 and then 120, 160, 200.
  for (int i = 0; i < 6; ++i) w.Put(static_cast<uint32_t>(i * 40), 8);
  // Compared with the 0x07 of the raw table, bit 2 is clear, and that makes component 0 the coded
  // one.
  Bytes coded = {0x02, 0x03};
  coded.insert(coded.end(), w.bytes().begin(), w.bytes().end());
  ASSERT_EQ(ColourTableRead(coded.data(), static_cast<uint32_t>(coded.size()), &t), 0u);
  EXPECT_EQ(t.entries[0][0], 200);
  EXPECT_EQ(t.entries[1][0], 200);
  EXPECT_EQ(t.entries[2][0], 185);
  EXPECT_EQ(t.entries[1][1], 40);
  EXPECT_EQ(t.entries[2][2], 200);

  // Explicit depths 3, 0, 1 (D = 3*81 + 1 = 244): one entry, raw.
  BitWriter d;
  // The three depths are the base-9 digits of one 10-bit number, 3 * 81 + 0 * 9 + 1. Bit 3 of the
  // second byte (0x0F against 0x07) says that they are present.
  d.Put(244, 10);
  d.Put(5, 3);  // component 0: 5 << 5 | 128 >> 3
  d.Put(1, 1);  // component 2: 1 << 7 | 64
  Bytes depths = {0x00, 0x0F};
  depths.insert(depths.end(), d.bytes().begin(), d.bytes().end());
  ASSERT_EQ(ColourTableRead(depths.data(), static_cast<uint32_t>(depths.size()), &t), 0u);
  // The missing low bits are filled with half a step: three bits leave steps of 32, so 160 + 16 =
  // 176. A depth of zero reads no bits and gives the middle value 128.
  EXPECT_EQ(t.entries[0][0], (5 << 5) | 16);
  EXPECT_EQ(t.entries[0][1], 128);
  EXPECT_EQ(t.entries[0][2], 128 | 64);

  BitWriter bad;
  bad.Put(9 * 81, 10);  // a depth of 9
  Bytes deep = {0x00, 0x0F};
  deep.insert(deep.end(), bad.bytes().begin(), bad.bytes().end());
  EXPECT_EQ(ColourTableRead(deep.data(), static_cast<uint32_t>(deep.size()), &t), kLayerBadHeader);
}

TEST(DistanceTable, FirstRowsRingsAndFarMap) {
  DistanceTable t;
  DistanceTableBuild(10, 0, 0, &t);
  const uint32_t first[] = {1, 3, 2, 4, 5, 6, 7, 8};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(t.entry[i], first[i]) << i;
  // Index 64 is still looked up in the table; from 65 on DistanceOf computes the distance from
  // far_base.
  EXPECT_EQ(t.entry[64], 65u);
  EXPECT_EQ(DistanceOf(t, 65), 66u);

  DistanceTableBuild(100, 5, 0, &t);
  EXPECT_EQ(t.entry[0], 100u);  // one row up
  EXPECT_EQ(t.entry[1], 1u);
  EXPECT_EQ(t.entry[2], 200u);
  EXPECT_EQ(t.entry[3], 101u);
  // Near entries whose mask bit is set come first.
  DistanceTableBuild(100, 5, (1u << 22) | (1u << 20), &t);
  EXPECT_EQ(t.entry[0], 1u);
  EXPECT_EQ(t.entry[1], 101u);
  EXPECT_EQ(t.entry[2], 100u);

  // One row back in a wide plane: the fill stops before the row's window and
  // far distances jump over it.
  DistanceTableBuild(1000, 1, 0, &t);
  EXPECT_EQ(t.far_base + 1, DistanceOf(t, 65));
  // The window covers 995 to 1005, five either side of the row distance 1000. The last distance
  // before it is 994, and the next index must land on 1006.
  uint32_t lo = 1000 - 6;
  uint32_t before = lo - t.far_base + 64;  // the index that reaches lo
  EXPECT_EQ(DistanceOf(t, before), lo);
  EXPECT_EQ(DistanceOf(t, before + 1), 1000u + 5 + 1);
}

TEST_F(PlaneFixture, GreyPixelFromOneLiteral) {
  ASSERT_EQ(Init(Header(2, 1, 1, 0, 0, 0, 0)), 0u);
  ASSERT_EQ(Tables(TwoSymbolTables(256, 0x10, 0x7F)), 0u);
  // The first byte describes one coded row, and the code bits start at the top of the second byte.
  ASSERT_EQ(Data({0x00, 0x80}), 0u);  // "1": the second symbol
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], Bytes{0x7F});
  EXPECT_EQ(Data({0x00, 0x80}), kLayerOutOfData);  // the plane has no more rows
}

TEST_F(PlaneFixture, RawRowsAndTheirChecks) {
  ASSERT_EQ(Init(Header(4, 4, 3, 2, 0, 0, 0)), 0u);
  // 0x81 means raw, with the row count less one in the low bits: two rows of three bytes, so six
  // bytes have to follow.
  EXPECT_EQ(Data({0x81, 1, 2, 3, 4, 5}), kLayerOutOfData);  // one byte short
  ASSERT_EQ(Data({0x81, 1, 2, 3, 4, 5, 6}), 0u);
  // Exactly two rows also shows that the short record before this one delivered nothing.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1], (Bytes{4, 5, 6}));
  EXPECT_EQ(Data({0x00, 0x00}), kLayerOutOfData);  // coded rows before any code
}

TEST_F(PlaneFixture, AverageModeRoundsUp) {
  // Fixed mode 4; a raw row 4 4, then residuals 255 (3 = 4 - 1) and 0: left 3, above 4 give 4.
  ASSERT_EQ(Init(Header(4, 2, 2, 4, 0, 0, 0)), 0u);
  ASSERT_EQ(Data({0x80, 4, 4}), 0u);
  ASSERT_EQ(Tables(TwoSymbolTables(256, 0, 255)), 0u);
  // The average of left 3 and above 4 is 3.5; rounding down would give 3 for the second sample
  // instead of 4.
  ASSERT_EQ(Data({0x00, 0x80}), 0u);  // "1" "0"
  EXPECT_EQ(rows[1], (Bytes{3, 4}));
}

TEST_F(PlaneFixture, FirstRowOfFixedUpModeUsesLeft) {
  ASSERT_EQ(Init(Header(4, 1, 3, 2, 0, 0, 0)), 0u);
  ASSERT_EQ(Tables(TwoSymbolTables(256, 0, 10)), 0u);
  // Three set bits pick residual 10 three times. With no row above, each adds to its left
  // neighbour: 10, 20, 30.
  ASSERT_EQ(Data({0x00, 0xE0}), 0u);  // 10 10 10
  EXPECT_EQ(rows[0], (Bytes{10, 20, 30}));
}

TEST_F(PlaneFixture, CopyAtDistanceOneRepeats) {
  // Lengths 2 to 4, one distance code; literal 9 and "length 4, index 0".
  ASSERT_EQ(Init(Header(2, 1, 5, 0, 0x20, 0x00, 1)), 0u);
  // The alphabet is 256 literals plus one symbol for each length 2, 3 and 4, so 258 is length 4.
  ASSERT_EQ(Tables(TwoSymbolTables(259, 9, 258)), 0u);  // the third class's only symbol
  // The copy reads bytes that it has itself just written: one literal and four repeats fill the
  // row of five, which requires copying byte by byte in order.
  ASSERT_EQ(Data({0x00, 0x40}), 0u);                   // "0" "1"
  EXPECT_EQ(rows[0], (Bytes{9, 9, 9, 9, 9}));
}

TEST_F(PlaneFixture, RefusesCopiesOutOfBoundsAndLeftoverBytes) {
  ASSERT_EQ(Init(Header(2, 2, 3, 0, 0x20, 0x00, 1)), 0u);
  ASSERT_EQ(Tables(TwoSymbolTables(259, 9, 258)), 0u);
  EXPECT_EQ(Data({0x00, 0x40}), kLayerBadCopy);  // length 4 in a row of 3
  // Init overwrites plane, so the first one is released here; TearDown releases the second.
  LayerPlaneFree(&pool, &plane);
  ASSERT_EQ(Init(Header(2, 2, 5, 0, 0x20, 0x00, 1)), 0u);
  ASSERT_EQ(Tables(TwoSymbolTables(259, 9, 258)), 0u);
  EXPECT_EQ(Data({0x00, 0x80}), kLayerBadCopy);   // a copy before the plane's first byte
  // Four bytes leave seven bits after the 25 leading ones, too few for the code lengths.
  EXPECT_EQ(Tables({0, 0, 0, 0x00}), kLayerBadHeader);  // code lengths cut short
}

TEST_F(PlaneFixture, DataRecordWithTrailingBytesIsRefused) {
  ASSERT_EQ(Init(Header(2, 1, 1, 0, 0, 0, 0)), 0u);
  ASSERT_EQ(Tables(TwoSymbolTables(256, 0x10, 0x7F)), 0u);
  // The unused bits of the last code byte are accepted as padding, but a whole further byte is
  // not.
  EXPECT_EQ(Data({0x00, 0x80, 0x00}), kLayerOutOfData);
}

struct RoundTrip {
  const char *name;
  orxtest::LayerShape shape;
  int pattern;  // 0 smooth, 1 repeats, 2 noise
};

class LayerRoundTrip : public PlaneFixture, public ::testing::WithParamInterface<RoundTrip> {};

std::vector<Bytes> MakeRows(const orxtest::LayerShape &s, int pattern, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<Bytes> rows(s.height, Bytes(s.width));
  for (uint32_t y = 0; y < s.height; ++y)
    for (uint32_t x = 0; x < s.width; ++x) {
      // Pattern 1 makes tiles four samples wide and three rows high with five values: x = 8, y = 3
      // gives (2 + 1) % 5 * 40 = 120. The remainder by literals keeps the values inside a
      // palette's alphabet.
      uint32_t v = pattern == 0 ? (x * 3 + y * 5 + rng() % 3) : pattern == 1 ? ((x / 4 + y / 3) % 5) * 40 : rng();
      rows[y][x] = static_cast<uint8_t>(v % s.literals);
    }
  return rows;
}

TEST_P(LayerRoundTrip, DecodesTheEncodersPlane) {
  const auto &p = GetParam();
  auto want = MakeRows(p.shape, p.pattern, 5);
  auto stream = orxtest::EncodePlane(p.shape, want);
  ASSERT_EQ(Init(stream.header, p.shape.literals), 0u);
  ASSERT_EQ(Tables(stream.tables), 0u);
  for (const auto &d : stream.data) ASSERT_EQ(Data(d), 0u);
  // The row count is asserted first because the loop indexes rows by the size of want.
  ASSERT_EQ(rows.size(), want.size());
  for (size_t y = 0; y < want.size(); ++y) ASSERT_EQ(rows[y], want[y]) << "row " << y;
}

orxtest::LayerShape Shape(uint32_t model, uint32_t w, uint32_t h, uint8_t pred, uint8_t lengths, uint8_t limits,
                        uint16_t sw, uint32_t literals = 256, uint32_t per = 4) {
  orxtest::LayerShape s;
  s.model = model, s.width = w, s.height = h, s.prediction = pred, s.lengths = lengths, s.limits = limits;
  s.match_switch = sw, s.literals = literals, s.rows_per_record = per;
  return s;
}

// The shapes cover models 0, 2, 4 and 5 and prediction values 0 to 4. grey_literals is the one
// with copies switched off, and interleaved has a width of 60 because model 5 needs whole
// three-byte pixels. The first member of each entry becomes the test's name, so the names must
// differ.
INSTANTIATE_TEST_SUITE_P(
    Planes, LayerRoundTrip,
    ::testing::Values(RoundTrip{"grey_literals", Shape(2, 7, 5, 0, 0x20, 0x00, 0), 2},
                      RoundTrip{"grey_repeats", Shape(2, 40, 12, 0, 0x70, 0xF4, 1), 1},
                      RoundTrip{"long_copies", Shape(2, 300, 9, 0, 0xA0, 0xF4, 1, 256, 9), 1},
                      RoundTrip{"palette_20", Shape(0, 33, 10, 0, 0x91, 0x93, 1, 20), 1},
                      RoundTrip{"true_colour_coded_modes", Shape(4, 50, 20, 1, 0x80, 0xC3, 1, 256, 16), 0},
                      RoundTrip{"true_colour_up", Shape(4, 17, 6, 2, 0x20, 0x52, 1), 0},
                      RoundTrip{"true_colour_average", Shape(4, 17, 6, 4, 0x20, 0x52, 1), 0},
                      RoundTrip{"interleaved", Shape(5, 60, 8, 1, 0x30, 0x84, 1, 256, 3), 0},
                      RoundTrip{"one_byte_rows", Shape(2, 1, 30, 0, 0x50, 0xF0, 1, 256, 7), 1},
                      RoundTrip{"noise_with_matches", Shape(4, 64, 8, 3, 0x20, 0xA5, 1), 2},
                      RoundTrip{"window_moves", Shape(2, 200, 40, 0, 0x90, 0xB2, 1, 256, 16), 1}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
