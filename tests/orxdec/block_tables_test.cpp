// The block codec's coding blocks: code-table descriptions (hand-made bits
// and the test encoder's), symbol runs, DCT coefficients, the sign fold and
// the quantisation and level tables.
#include <gtest/gtest.h>

#include <vector>

#include "orx_block_encoder.h"
#include "orxdec/block_tables.h"

using namespace orxtest;
using orxdec::BitReader;
using orxdec::BlockCode;
using orxdec::BlockSlot;

namespace {

BitReader Reader(const std::vector<uint8_t> &b) { return BitReader(b.data(), b.size()); }

TEST(BlockCodeTable, HandMadeDescriptions) {
  struct Case {
    const char *name;
    std::vector<uint8_t> bytes;
    uint32_t rc;
    std::vector<uint16_t> counts;  // lengths 1, 2, ...
    std::vector<uint8_t> symbols;
    size_t bits;                   // bits taken
  } cases[] = {
      // seven zero bits: an empty table
      {"empty", {0x00, 0xFF}, 0, {}, {}, 7},
      // i = 0, d = 2: two 1-bit codes; plain symbols 5 and 9
      {"two one-bit codes", {0b00000101, 0b00000101, 0b00001001, 0}, 0, {2}, {5, 9}, 3 + 4 + 1 + 16},
      // i = 0, d = 1, then d = 2 at length 2; symbols against the previous: 1 + 8 bits 7, "01" (8), "00" + 2 (10)
      {"delta symbols", {0x02, 0x48, 0x3A, 0x00}, 0, {1, 2}, {7, 8, 10}, 3 + 4 + 4 + 1 + 9 + 2 + 4},
      // a first count of 3 where length 1 has room for 2
      {"count above the free codes", {0b00000110, 0}, orxdec::kBlockBadTable, {}, {}, 0},
      // the escape 15 then 8 bits: 255 + more symbols than a table holds at length 8
      {"too many symbols", {0b11111111, 0b11111111, 0b11111111}, orxdec::kBlockBadTable, {}, {}, 0},
  };
  for (const Case &c : cases) {
    BitReader r = Reader(c.bytes);
    BlockSlot s;
    EXPECT_EQ(orxdec::BlockCodeTableRead(r, &s), c.rc) << c.name;
    if (c.rc) continue;
    for (size_t l = 0; l < c.counts.size(); ++l) EXPECT_EQ(s.count[l + 1], c.counts[l]) << c.name;
    ASSERT_EQ(s.total, c.symbols.size()) << c.name;
    for (size_t k = 0; k < c.symbols.size(); ++k) EXPECT_EQ(s.symbols[k], c.symbols[k]) << c.name;
    EXPECT_EQ((r.p - c.bytes.data()) * 8 + (7 - r.bit), static_cast<long>(c.bits)) << c.name;
  }
}

TEST(BlockCodeTable, EncoderDescriptionsReadBackAndDecode) {
  struct Case {
    std::vector<uint32_t> freq;
    bool plain;
  } cases[] = {
      {{0, 50, 1, 1, 3, 9, 0, 0, 200, 4}, false},
      {[] { std::vector<uint32_t> f(256, 1); f[0] = 0; return f; }(), true},
      {[] { std::vector<uint32_t> f(256, 0); for (int i = 1; i < 256; i += 7) f[i] = 1 + i * i; return f; }(), false},
      {[] { std::vector<uint32_t> f(256, 0); f[240] = 1; return f; }(), false},  // one symbol: a partner is added
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> len = BlockCodeLengths(c.freq, 1);
    len[0] = 0;
    BitWriter w;
    PutDescription(w, len, c.plain);
    const auto codes = DescriptionCodes(len);
    std::vector<uint32_t> sent;
    for (size_t s = 1; s < len.size(); ++s)
      if (len[s]) sent.push_back(static_cast<uint32_t>(s)), PutCode(w, codes, s);
    std::vector<uint8_t> bytes = w.bytes();
    BitReader r = Reader(bytes);
    BlockSlot slot;
    ASSERT_EQ(orxdec::BlockCodeTableRead(r, &slot), 0u);
    BlockCode code;
    ASSERT_EQ(orxdec::BlockCodeBuild(slot, orxdec::BlockRule::kGeneral, false, &code), 0u);
    for (uint32_t want : sent) EXPECT_EQ(orxdec::CodeDecode(r, code.code), static_cast<int32_t>(want));
    EXPECT_FALSE(r.overrun);
  }
}

TEST(BlockCodeTable, SymbolRules) {
  // Symbols 0 and 240: the DC rule refuses 240, the general rule 0, the AC
  // rule takes both (end of block, sixteen zeros) but not 16 (a run of size 0).
  BlockSlot s{};
  s.count[1] = 2, s.total = 2, s.symbols[0] = 0, s.symbols[1] = 240;
  BlockCode c;
  EXPECT_NE(orxdec::BlockCodeBuild(s, orxdec::BlockRule::kDc, true, &c), 0u);
  EXPECT_NE(orxdec::BlockCodeBuild(s, orxdec::BlockRule::kGeneral, false, &c), 0u);
  EXPECT_EQ(orxdec::BlockCodeBuild(s, orxdec::BlockRule::kAc, true, &c), 0u);
  s.symbols[1] = 16;
  EXPECT_NE(orxdec::BlockCodeBuild(s, orxdec::BlockRule::kAc, true, &c), 0u);
  // An incomplete code: only the DCT pair keeps it.
  BlockSlot half{};
  half.count[2] = 1, half.total = 1, half.symbols[0] = 3;
  EXPECT_EQ(orxdec::BlockCodeBuild(half, orxdec::BlockRule::kDc, true, &c), 0u);
  EXPECT_NE(orxdec::BlockCodeBuild(half, orxdec::BlockRule::kGeneral, false, &c), 0u);
}

// The decoder of a code with these lengths, through its description.
BlockCode DecoderOf(const std::vector<uint8_t> &len, orxdec::BlockRule rule) {
  BitWriter w;
  PutDescription(w, len, true);
  std::vector<uint8_t> b = w.bytes();
  BitReader r(b.data(), b.size());
  BlockSlot slot;
  EXPECT_EQ(orxdec::BlockCodeTableRead(r, &slot), 0u);
  BlockCode code;
  EXPECT_EQ(orxdec::BlockCodeBuild(slot, rule, rule != orxdec::BlockRule::kGeneral, &code), 0u);
  return code;
}

// A code over the literals 1 to 255.
BlockCode EightBitCode(std::vector<uint8_t> &lengths_out) {
  std::vector<uint32_t> freq(256, 1);
  freq[0] = 0;
  lengths_out = BlockCodeLengths(freq, 1);
  return DecoderOf(lengths_out, orxdec::BlockRule::kGeneral);
}

TEST(BlockSymbols, RunsCarryOverAndWideLiterals) {
  std::vector<uint8_t> len;
  BlockCode code = EightBitCode(len);
  const auto codes = DescriptionCodes(len);
  BitWriter w;
  PutCode(w, codes, 245);  // six zeros
  PutCode(w, codes, 9);
  PutCode(w, codes, 240);  // one zero
  PutCode(w, codes, 12);   // wide: 8 x 5 + 3 = 43
  w.Put(3, 3);
  PutCode(w, codes, 7);
  std::vector<uint8_t> b = w.bytes();
  BitReader r(b.data(), b.size());
  uint16_t out[8] = {};
  ASSERT_EQ(orxdec::BlockSymbolsDecode(r, code, out, false, 2), 0u);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(code.zeros, 4u);
  ASSERT_EQ(orxdec::BlockSymbolsDecode(r, code, out, false, 6), 0u);
  const uint16_t want[6] = {0, 0, 0, 0, 9, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], want[i]) << i;
  ASSERT_EQ(orxdec::BlockSymbolsDecode(r, code, out, true, 2), 0u);
  EXPECT_EQ(out[0], 43);
  EXPECT_EQ(out[1], 7);
  EXPECT_FALSE(r.overrun);
}

TEST(BlockCoefficients, JpegStyleRunsAndErrors) {
  std::vector<uint32_t> freq(256, 0);
  for (uint32_t s : {0u, 0x01u, 0x02u, 0x23u, 0xF0u, 0x31u}) freq[s] = 1;
  std::vector<uint8_t> len = BlockCodeLengths(freq, 0);
  const BlockCode ac = DecoderOf(len, orxdec::BlockRule::kAc);
  const auto codes = DescriptionCodes(len);
  // Block 1: 1, -3 (size 2, bits 00), two zeros then 5 (size 3), EOB. Block 2: ZRL, then run 3 size 1 (-1).
  BitWriter w;
  PutCode(w, codes, 0x01), w.Put(1, 1);
  PutCode(w, codes, 0x02), w.Put(0, 2);
  PutCode(w, codes, 0x23), w.Put(5, 3);
  PutCode(w, codes, 0);
  PutCode(w, codes, 0xF0);
  PutCode(w, codes, 0x31), w.Put(0, 1);
  PutCode(w, codes, 0);
  std::vector<uint8_t> b = w.bytes();
  BitReader r(b.data(), b.size());
  std::vector<int16_t> out(128, 99);
  ASSERT_EQ(orxdec::BlockCoefficientsDecode(r, nullptr, ac, 2, 30, out.data()), 0u);
  std::vector<int16_t> want(128, 0);
  want[1] = 1, want[2] = -3, want[5] = 5;
  want[64 + 1 + 16 + 3] = -1;
  EXPECT_EQ(out, want);
  // With only 10 AC coefficients the run of block 2 reaches past the end.
  BitReader r2(b.data(), b.size());
  EXPECT_EQ(orxdec::BlockCoefficientsDecode(r2, nullptr, ac, 2, 10, out.data()), orxdec::kBlockBadCode);
}

TEST(BlockTables, QuantisationLevelsAndFold) {
  uint16_t q[64];
  for (uint32_t quality : {0u, 100u, 250u}) {
    orxdec::BlockQuantTable(quality, q);
    for (uint16_t v : q) EXPECT_EQ(v, 1) << quality;
  }
  orxdec::BlockQuantTable(50, q);
  for (int k = 0; k < 64; ++k) EXPECT_EQ(q[k], orxdec::kBlockBaseQuant[k]);
  orxdec::BlockQuantTable(75, q);
  for (int k = 0; k < 64; ++k) EXPECT_EQ(q[k], (orxdec::kBlockBaseQuant[k] * 50 + 50) / 100);
  orxdec::BlockQuantTable(10, q);
  EXPECT_EQ(q[0], (16 * 50 + 5) / 10);

  orxdec::BlockLevels t;
  orxdec::BlockLevelsBuild(50, &t);
  uint32_t total = 0;
  for (uint8_t n : t.count) total += n;
  EXPECT_EQ(total, 855u);
  EXPECT_EQ(t.level[0][1], (25 + 11 * 50) / 50 - 4);
  EXPECT_EQ(t.level[3][4], (25 + 4 * 12 * 50) / 50 - 6);
  EXPECT_EQ(t.level[62][4], (25 + 4 * 150 * 50) / 50);
  EXPECT_EQ(orxdec::BlockLevelOf(t, 50, 62, 9), (25 + 9 * 150 * 50) / 50);  // beyond the table
  orxdec::BlockLevelsBuild(0, &t);
  EXPECT_EQ(orxdec::BlockLevelOf(t, 0, 20, 7), 7);

  EXPECT_EQ(orxdec::BlockSignFold(0), 0);
  EXPECT_EQ(orxdec::BlockSignFold(4), 2);
  EXPECT_EQ(orxdec::BlockSignFold(1), -1);
  EXPECT_EQ(orxdec::BlockSignFold(7), -4);
  for (int32_t v = -500; v <= 500; ++v) EXPECT_EQ(orxdec::BlockSignFold(Fold(v)), v);
}

}  // namespace

namespace {
TEST(BlockSymbols, EncoderTokensRoundTrip) {
  std::vector<uint32_t> values;
  uint32_t x = 7;
  for (int i = 0; i < 3000; ++i) {
    x = x * 1103515245 + 12345;
    const uint32_t r = (x >> 16) % 100;
    values.push_back(r < 30 ? 24 : r < 40 ? 0 : r < 60 ? 23 + r % 3 : (x >> 8) % 49);
  }
  std::vector<Token> t;
  Tokens(values, false, t);
  const TokenCode code = TokenCodeFor(t);
  BitWriter w;
  PutDescription(w, code.len);
  PutTokens(w, code, t, false);
  std::vector<uint8_t> b = w.bytes();
  BitReader r(b.data(), b.size());
  BlockSlot slot;
  ASSERT_EQ(orxdec::BlockCodeTableRead(r, &slot), 0u);
  BlockCode c;
  ASSERT_EQ(orxdec::BlockCodeBuild(slot, orxdec::BlockRule::kGeneral, false, &c), 0u);
  std::vector<uint16_t> out(values.size());
  ASSERT_EQ(orxdec::BlockSymbolsDecode(r, c, out.data(), false, static_cast<uint32_t>(out.size())), 0u);
  for (size_t i = 0; i < values.size(); ++i) ASSERT_EQ(out[i], values[i]) << i;
}
}  // namespace
