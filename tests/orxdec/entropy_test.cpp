// The shared entropy blocks: prefix codes from lengths, the compact
// code-length coding, varints, the small structured records, size classes
// and the decoder pool. Hand-made bytes pin the formats; the test encoder
// covers the rest.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "orx_bits.h"
#include "orxdec/entropy.h"
#include "orxdec/pool.h"

using namespace orxdec;
using orxtest::BitWriter;

namespace {

// Checks the decoding blocks from two sides: fixed bytes whose bits can be worked out by hand, and
// random data that the test encoder writes and the decoder must read back. Code lengths have to be
// turned into tables before CodeDecode can use them, and CodeLengthsRead gets such lengths from a
// bit stream. Several tests also look at where the reader stands, since the next item starts
// there. The pool test counts live blocks through its own allocator.
TEST(PrefixCode, BuildsCanonicalCodesAndRefusesBadLengths) {
  const uint8_t good[] = {1, 2, 3, 3};
  PrefixCode code;
  ASSERT_EQ(CodeFromLengths(good, 4, 4, &code), 0u);
  // 0 10 110 111 then 10 again: symbols 0, 1, 2, 3, 1.
  const uint8_t bits[] = {0x5B, 0xC0};
  BitReader r(bits, sizeof bits);
  for (int want : {0, 1, 2, 3, 1}) EXPECT_EQ(CodeDecode(r, code), want);
  EXPECT_FALSE(r.overrun);
  // The codes take 1 + 2 + 3 + 3 + 2 = 11 bits, with symbol 3 crossing the byte boundary, so two
  // bytes count as used.
  EXPECT_EQ(r.Used(bits), 2u);

  // A complete code's shares 1/2^length add up to 1. Lengths 1, 2, 3 give 7/8 and leave bit
  // patterns without a symbol; 1, 1, 2 give 5/4; a single code of length 1 fills half.
  struct Case {
    std::vector<uint8_t> lengths;
    uint32_t rc;
  } cases[] = {
      {{1, 2, 3}, kCodeIncomplete},
      {{1, 1, 2}, kCodeOversub},
      {{1, 17, 1}, kCodeTooLong},
      {{0, 0, 0}, kCodeIncomplete},
      {{1}, kCodeIncomplete},
  };
  CodeShape shape;
  for (const auto &c : cases)
    EXPECT_EQ(CodeBuild(c.lengths.data(), static_cast<uint32_t>(c.lengths.size()), &shape), c.rc);
}

// A random complete code of n symbols with lengths up to 16: split leaves.
std::vector<uint8_t> RandomCompleteLengths(std::mt19937 &rng, size_t n) {
  // The one leaf of depth 0 has share 1, and a split swaps a leaf for two of half its share, so
  // the code stays complete. Leaves at 16 are passed over, which bounds n at 65536.
  std::vector<uint8_t> leaves = {0};
  while (leaves.size() < n) {
    size_t i = rng() % leaves.size();
    if (leaves[i] >= 16) continue;
    uint8_t d = static_cast<uint8_t>(leaves[i] + 1);
    leaves[i] = d;
    leaves.push_back(d);
  }
  std::shuffle(leaves.begin(), leaves.end(), rng);
  return leaves;
}

TEST(PrefixCode, DecodesShortAndLongCodesFromTheEncoder) {
  std::mt19937 rng(19);
  std::vector<std::vector<uint8_t>> sets = {
      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 16},
      {16, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
  };
  for (size_t n : {2, 9, 40, 256, 433}) sets.push_back(RandomCompleteLengths(rng, n));
  for (const auto &lengths : sets) {
    PrefixCode code;
    ASSERT_EQ(CodeFromLengths(lengths.data(), static_cast<uint32_t>(lengths.size()), 4, &code), 0u);
    auto codes = orxtest::CanonicalCodes(lengths);
    std::vector<size_t> message;
    for (int i = 0; i < 2000; ++i) message.push_back(rng() % lengths.size());
    BitWriter w;
    for (size_t s : message) orxtest::PutCode(w, codes, s);
    BitReader r(w.bytes().data(), w.bytes().size());
    for (size_t s : message) ASSERT_EQ(CodeDecode(r, code), static_cast<int32_t>(s)) << lengths.size();
    EXPECT_FALSE(r.overrun);
  }
}

TEST(PrefixCode, PayloadShiftAndSymbolLimit) {
  const uint8_t lengths[] = {1, 2, 2};
  CodeShape shape;
  ASSERT_EQ(CodeBuild(lengths, 3, &shape), 0u);
  PrefixCode code;
  ASSERT_EQ(CodeTables(shape, 8, 3, &code), 0u);
  // An entry keeps the code length in its low bits and the symbol above the shift: 2 * 256 + 2 =
  // 514. The index is the next eight bits, here "11" and six zeros.
  EXPECT_EQ(code.lookup[0xC0], (2u << 8) + 2);  // "11" is symbol 2
  EXPECT_EQ(CodeTables(shape, 4, 2, &code), kCodePayload);
}

TEST(CodeLengths, HandMadeBytes) {
  // Ranks 00 00: symbols 0 and 1 get length 1, the rest no code. Then
  // "0" (8), "1 0" (+1: 9), "1 1" (-1: 8), "0" (8).
  const uint8_t bits[] = {0x05, 0x80};
  BitReader r(bits, sizeof bits);
  uint8_t out[4];
  ASSERT_EQ(CodeLengthsRead(r, 4, out), 0u);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{8, 9, 8, 8}));
  EXPECT_EQ(r.Used(bits), 2u);
  EXPECT_EQ(r.bit, 5);  // the reader stands where the code ended

  // Cut after the first byte, the sign bit of the second length is missing.
  BitReader cut(bits, 1);
  EXPECT_EQ(CodeLengthsRead(cut, 4, out), kCodeLengths);
}

// Bits for the zero-run symbol with the encoder's nine-symbol alphabet.
BitWriter ZeroRun(const std::vector<int> &run_bits) {
  BitWriter w;
  orxtest::PutLengthSymbolRanks(w);
  orxtest::PutCode(w, orxtest::CanonicalCodes(orxtest::LengthSymbolLengths()), 8);
  for (int b : run_bits) w.Put(static_cast<uint32_t>(b), 1);
  return w;
}

TEST(CodeLengths, ZeroRunsAndRefusedRuns) {
  // With j leading ones the run is 2^j + 1 plus the value of j further bits. A zero ends the ones,
  // except after eight: 1 0 1 gives 2 + 1 + 1 = 4, and sixteen ones give 256 + 1 + 255 = 512.
  struct Case {
    std::vector<int> bits;
    uint32_t n;  // lengths asked for
    uint32_t rc;
  } cases[] = {
      {{0}, 2, 0},                    // j = 0: 2 zeros
      {{1, 0, 0}, 3, 0},              // 3 zeros
      {{1, 0, 1}, 4, 0},              // 4 zeros
      {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 512, 0},  // eight ones, 8 bits: 512
      {{1, 0, 1}, 3, kCodeLengths},   // 4 zeros where 3 remain
  };
  for (const auto &c : cases) {
    BitWriter w = ZeroRun(c.bits);
    BitReader r(w.bytes().data(), w.bytes().size());
    std::vector<uint8_t> out(c.n, 99);
    EXPECT_EQ(CodeLengthsRead(r, c.n, out.data()), c.rc) << c.n;
    if (c.rc == 0) {
      EXPECT_EQ(out, std::vector<uint8_t>(c.n, 0));
    }
  }

  // Nine repeats of the previous length, then a run: refused.
  BitWriter w;
  orxtest::PutLengthSymbolRanks(w);
  auto codes = orxtest::CanonicalCodes(orxtest::LengthSymbolLengths());
  for (int i = 0; i < 9; ++i) orxtest::PutCode(w, codes, 0);
  orxtest::PutCode(w, codes, 6);
  // Spare zero bits keep the input from running out, which would give the same status for another
  // reason.
  w.Put(0, 16);
  BitReader r(w.bytes().data(), w.bytes().size());
  std::vector<uint8_t> out(400);
  EXPECT_EQ(CodeLengthsRead(r, 400, out.data()), kCodeLengths);
}

TEST(CodeLengths, RoundTripsTheEncodersLengths) {
  std::mt19937 rng(7);
  // Reading lengths back doesn't ask whether they form a code: the shares of 433 eights add up to
  // well over 1, and they must still pass.
  std::vector<std::vector<uint8_t>> sets = {
      std::vector<uint8_t>(433, 8),
      std::vector<uint8_t>(433, 0),
      {16, 1, 16, 1, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9},
  };
  for (int t = 0; t < 20; ++t) {
    std::vector<uint8_t> v;
    size_t n = 1 + rng() % 433;
    while (v.size() < n) {
      uint8_t len = static_cast<uint8_t>(rng() % 3 == 0 ? 0 : 1 + rng() % 16);
      size_t run = 1 + (rng() % 4 == 0 ? rng() % 300 : rng() % 3);
      for (size_t k = 0; k < run && v.size() < n; ++k) v.push_back(len);
    }
    sets.push_back(v);
  }
  for (const auto &lengths : sets) {
    BitWriter w;
    orxtest::PutCodeLengths(w, lengths);
    size_t end_bits = w.bits();
    w.Put(0x5, 3);  // whatever follows is not read
    BitReader r(w.bytes().data(), w.bytes().size());
    std::vector<uint8_t> out(lengths.size());
    ASSERT_EQ(CodeLengthsRead(r, static_cast<uint32_t>(lengths.size()), out.data()), 0u);
    EXPECT_EQ(out, lengths);
    // The field bit counts down from 7, so 7 - bit is what has been taken from the current byte;
    // the sum must match the encoder's bit count from before the three extra bits.
    EXPECT_EQ((r.p - w.bytes().data()) * 8 + (7 - r.bit), static_cast<ptrdiff_t>(end_bits));
  }
}

TEST(Varint, FormsAndRefusals) {
  // Up to 0xEF a byte is its own value. Above that its low four bits come first, then groups of
  // seven, low group first, with the top bit set while more follow: F3 81 02 is 3 + (1 << 4) + (2
  // << 11) = 4115.
  struct Case {
    std::vector<uint8_t> bytes;
    uint32_t rc, value, used;
  } cases[] = {
      {{0xEF}, 0, 239, 1},
      {{0x00, 0x55}, 0, 0, 1},
      {{0xF3, 0x81, 0x02}, 0, 4115, 3},
      {{0xF0, 0x05}, 0, 5u << 4, 2},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 0, 0xFFFFFFFFu, 5},
      {{0xF0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}, kVarintTooLong, 0, 0},
      {{0xF0, 0x81}, kShortInput, 0, 0},
      {{}, kShortInput, 0, 0},
  };
  for (const auto &c : cases) {
    Cursor cur{c.bytes.data(), static_cast<uint32_t>(c.bytes.size())};
    uint32_t v = 0;
    EXPECT_EQ(VarintRead(cur, &v), c.rc);
    if (c.rc == 0) {
      EXPECT_EQ(v, c.value);
      EXPECT_EQ(cur.p - c.bytes.data(), static_cast<ptrdiff_t>(c.used));
    }
  }
}

TEST(SmallRecords, ScreenAndFramePosition) {
  // flags 1 (colour, then the optional value), width 640, height 480.
  const std::vector<uint8_t> screen = {0x01, 0xF0, 0x28, 0xF0, 0x1E, 0x11, 0x22, 0x33, 0x07};
  // F0 28 is 0x28 << 4 = 640 and F0 1E is 480; the colour's three bytes go low byte first.
  Cursor c{screen.data(), static_cast<uint32_t>(screen.size())};
  ScreenRecord s{};
  s.size = 24;
  ASSERT_EQ(ScreenRecordRead(c, &s), 0u);
  EXPECT_EQ(s.width, 640u);
  EXPECT_EQ(s.height, 480u);
  EXPECT_EQ(s.colour, 0x332211u);
  EXPECT_EQ(s.optional, 7u);
  EXPECT_EQ(c.remaining, 0u);

  // flags 2: no colour, no optional value.
  const std::vector<uint8_t> bare = {0x02, 0x05, 0x06};
  Cursor b{bare.data(), 3};
  ASSERT_EQ(ScreenRecordRead(b, &s), 0u);
  // s still held 7 from the first record, so the reader must clear the field itself.
  EXPECT_EQ(s.optional, 0u);

  // Short input leaves the cursor where it was; a wrong size word is refused.
  Cursor shortc{screen.data(), 6};
  EXPECT_EQ(ScreenRecordRead(shortc, &s), kShortInput);
  EXPECT_EQ(shortc.p, screen.data());
  s.size = 20;
  // c is already empty, yet the answer is about the size: that check comes before the input is
  // looked at.
  EXPECT_EQ(ScreenRecordRead(c, &s), kRecordSize);

  const std::vector<uint8_t> pos = {0x00, 0x0A, 0xF1, 0x01, 0xEF};
  Cursor p{pos.data(), static_cast<uint32_t>(pos.size())};
  FramePosition f{};
  f.size = 20;
  ASSERT_EQ(FramePositionRead(p, &f), 0u);
  EXPECT_EQ(f.first, 10u);
  EXPECT_EQ(f.second, 1u + (1u << 4));
  EXPECT_EQ(f.fourth, 239u);
  Cursor p2{pos.data(), 4};
  EXPECT_EQ(FramePositionRead(p2, &f), kShortInput);
  EXPECT_EQ(p2.remaining, 4u);
  f.size = 24;
  EXPECT_EQ(FramePositionRead(p, &f), kRecordSize);
}

TEST(SizeClass, Table) {
  // A class takes values up to its limit: 17 and 18, 65 and 66, 4097 and 4098 lie on two sides of
  // one. The last class is open, since 100000 lands in 7 although its limit is 8192.
  struct Case {
    int32_t v;
    uint32_t c;
  } cases[] = {{-5, 0}, {-1, 0}, {0, 1}, {1, 2}, {17, 2}, {18, 3}, {65, 3}, {66, 4},
               {1025, 5}, {4097, 6}, {4098, 7}, {8192, 7}, {100000, 7}};
  for (const auto &c : cases) EXPECT_EQ(SizeClass(c.v), c.c) << c.v;
  EXPECT_EQ(SizeClassLimit(0), -1);
  EXPECT_EQ(SizeClassLimit(3), 65);
  EXPECT_EQ(SizeClassLimit(7), 8192);
}

// g_live rises with each granted block and falls with each release, so zero means the two balance.
// g_fail plays an allocator out of memory.
int g_live = 0;
bool g_fail = false;
void *CountingAllocate(size_t n) {
  if (g_fail) return nullptr;
  ++g_live;
  return std::malloc(n);
}
void CountingRelease(void *p) {
  --g_live;
  std::free(p);
}

TEST(Pool, SlotsRunOutAndEverythingIsFreed) {
  Pool pool;
  PoolInit(&pool, CountingAllocate, CountingRelease);
  std::vector<void *> blocks;
  for (int i = 0; i < kPoolShortSlots; ++i) {
    void *b = PoolAllocShort(&pool, 1);
    ASSERT_NE(b, nullptr);
    blocks.push_back(b);
  }
  EXPECT_EQ(PoolAllocShort(&pool, 16), nullptr);  // memory is there, slots are not
  PoolFree(&pool, blocks[17]);
  void *again = PoolAllocShort(&pool, 16);
  EXPECT_NE(again, nullptr);
  // Long slots are counted apart from the short ones, which are full at this point.
  for (int i = 0; i < kPoolLongSlots; ++i) ASSERT_NE(PoolAllocLong(&pool, 8), nullptr);
  EXPECT_EQ(PoolAllocLong(&pool, 8), nullptr);
  EXPECT_EQ(g_live, kPoolShortSlots + kPoolLongSlots);
  PoolFreeAll(&pool);
  EXPECT_EQ(g_live, 0);

  // PoolFreeAll has emptied the slots, so a null now comes from the allocator.
  g_fail = true;
  EXPECT_EQ(PoolAllocShort(&pool, 8), nullptr);
  EXPECT_EQ(PoolAllocLong(&pool, 8), nullptr);
  g_fail = false;
  void *l = PoolAllocLong(&pool, 32);
  PoolFreeLong(&pool, l);
  EXPECT_EQ(g_live, 0);
}

}  // namespace
