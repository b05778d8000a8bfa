// Code-table descriptions, symbol and coefficient decoding, and the
// quantisation and level tables of the block codec.
#include "orxdec/block_tables.h"

#include <cstring>

namespace orxdec {

// Reads the block codec's code tables, turns them into decoders, and decodes symbols and
// coefficients with them. BlockCodeTableRead fills a BlockSlot from the bits, BlockCodeBuild
// checks its symbols against a rule and makes a BlockCode, and the two decode functions read with
// that. Separately, the image quality gives the quantisation steps and the AC reconstruction
// levels, both derived from kBlockBaseQuant.
const uint8_t kBlockZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                  35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                  58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

const uint16_t kBlockBaseQuant[64] = {16, 11, 12, 14, 12, 18, 20, 18,  14,  16, 24, 16,  11,  23,  21,  40,
                                      22, 12, 12, 16, 40, 30, 15, 15,  20,  18, 18, 30,  33,  29,  26,  24,
                                      29, 30, 31, 40, 55, 45, 40, 43,  48,  43, 39, 40,  80,  109, 81,  87,
                                      95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 150};

// Reads the number of codes for each length, then the symbols. free_codes is the room left at the
// current length, and the list ends when a count fills it. Starting at length 2 with 4 free, a
// count of 3 leaves 1, which becomes 2 at length 3; a count of 2 then completes the code.
uint32_t BlockCodeTableRead(BitReader &r, BlockSlot *s) {
  std::memset(s, 0, sizeof *s);
  uint32_t i = r.Bits(3), d = r.Bits(4);
  if (i == 0 && d == 0) return 0;
  uint32_t len = i + 1, free_codes = 2u << i;
  for (;;) {
    // 15 is an escape: the real count follows in 8 bits.
    if (d == 15) d = r.Bits(8);
    s->count[len] = static_cast<uint16_t>(d);
    s->total += d;
    if (s->total > 255 || d > free_codes || (len == 16 && d != free_codes)) return kBlockBadTable;
    if (d == free_codes) break;
    free_codes = 2 * (free_codes - d);
    ++len;
    d = r.Bits(4);
    if (r.overrun) return 0;  // the caller sees the overrun
  }
  const bool plain = r.Bit() != 0;
  uint32_t prev = 0;
  for (uint32_t k = 0; k < s->total; ++k) {
    uint32_t v;
    if (plain || r.Bit()) v = r.Bits(8);
    else if (r.Bit()) v = prev + 1;
    else v = prev + r.Bits(2) + 2;
    prev = v & 0xFFu;
    s->symbols[k] = static_cast<uint8_t>(prev);
  }
  return 0;
}

uint32_t BlockCodeBuild(const BlockSlot &slot, BlockRule rule, bool tolerate_incomplete, BlockCode *code) {
  std::memset(code, 0, sizeof *code);
  CodeShape shape;
  std::memset(&shape, 0, sizeof shape);
  for (uint32_t k = 0; k < slot.total; ++k) {
    uint32_t v = slot.symbols[k];
    // A DC symbol is a bit count up to 15. An AC symbol needs a non-zero size in its low four
    // bits, except for 0 and 240. The general rule bars 0, because zeros are written through 240
    // and the runs above it.
    bool ok = rule == BlockRule::kDc ? v <= 15 : rule == BlockRule::kAc ? ((v & 15u) != 0 || v == 240 || v == 0) : v >= 1;
    if (!ok) return kCodePayload;
    shape.symbols[k] = static_cast<uint16_t>(v);
  }
  std::memcpy(shape.count, slot.count, sizeof shape.count);
  shape.total = slot.total;
  uint32_t rc = CodeTables(shape, 4, 256, &code->code);
  if (rc == kCodeUnused && tolerate_incomplete) rc = 0;
  code->built = rc == 0;
  return rc;
}

uint32_t BlockSymbolsDecode(BitReader &r, BlockCode &c, uint16_t *out, bool wide, uint32_t count) {
  uint32_t k = 0;
  while (k < count) {
    // A run can outlast the request: with 3 places left, a run of 16 writes 3 zeros and keeps 13
    // in c.zeros for the next call.
    if (c.zeros) {
      uint32_t n = c.zeros < count - k ? c.zeros : count - k;
      std::memset(out + k, 0, n * sizeof *out);
      k += n, c.zeros -= n;
      continue;
    }
    int32_t s = CodeDecode(r, c.code);
    if (s < 0 || r.overrun) return kBlockBadCode;
    if (s == 240) {
      out[k++] = 0;
    } else if (s > 240) {
      c.zeros = static_cast<uint32_t>(s) - 239;
    } else if (wide && s >= 8) {
      // Symbol 8 covers 8 to 15 and symbol 9 covers 16 to 23, so the values go on without a gap.
      out[k++] = static_cast<uint16_t>(8 * (s - 7) + static_cast<int32_t>(r.Bits(3)));
    } else {
      out[k++] = static_cast<uint16_t>(s);
    }
  }
  return 0;
}

namespace {
// A leading 1 bit means a positive value. With 3 bits, 5 stays 5 and 2 becomes 2 - 8 + 1 = -5.
// Size 0 returns early, as the shift would otherwise be out of range.
int16_t Extend(uint32_t v, uint32_t s) {
  if (s == 0) return 0;
  if (v >> (s - 1)) return static_cast<int16_t>(v);
  return static_cast<int16_t>(static_cast<int32_t>(v) - (1 << s) + 1);
}
}  // namespace

uint32_t BlockCoefficientsDecode(BitReader &r, const BlockCode *dc, const BlockCode &ac, uint32_t blocks, uint32_t a,
                                 int16_t *out) {
  for (uint32_t b = 0; b < blocks; ++b) {
    int16_t *blk = out + 64 * b;
    std::memset(blk, 0, 64 * sizeof *blk);
    if (dc) {
      int32_t s = CodeDecode(r, dc->code);
      if (s < 0) return kBlockBadCode;
      blk[0] = Extend(r.Bits(s), static_cast<uint32_t>(s));
    }
    uint32_t k = 1;
    while (k <= a) {
      int32_t sym = CodeDecode(r, ac.code);
      if (sym < 0 || r.overrun) return kBlockBadCode;
      if (sym == 0) break;
      if (sym == 240) {
        // The 16 zeros may end exactly at position a, which finishes the block, but may not pass
        // it.
        if (k + 15 > a) return kBlockBadCode;
        k += 16;
        continue;
      }
      // Symbol 0x23 at k = 1 skips two places, reads 3 bits into position 3 and goes on at 4.
      uint32_t run = static_cast<uint32_t>(sym) >> 4, size = static_cast<uint32_t>(sym) & 15u;
      if (k + run > a) return kBlockBadCode;
      k += run;
      blk[k++] = Extend(r.Bits(static_cast<int>(size)), size);
    }
    if (r.overrun) return kBlockBadCode;
  }
  return 0;
}

void BlockQuantTable(uint32_t q, uint16_t out[64]) {
  for (int k = 0; k < 64; ++k) {
    uint32_t base = kBlockBaseQuant[k];
    if (q == 0 || q >= 100) out[k] = 1;
    else if (q <= 50) out[k] = static_cast<uint16_t>((base * 50 + q / 2) / q);
    else out[k] = static_cast<uint16_t>((base * (100 - q) * 2 + 50) / 100);
  }
}

namespace {
const uint8_t kLevelCounts[12] = {35, 35, 30, 30, 30, 30, 25, 25, 20, 20, 20, 20};
const int8_t kLevelFix[4][5] = {{0, -4, -3, -1, -2}, {0, -3, -2, -1, -3}, {0, -5, -4, -1, -4}, {0, -4, -4, 0, -6}};

// Quality 0 means no quantisation: every level is its own number.
int32_t LevelFormula(uint32_t q, uint32_t j, uint32_t k) {
  if (q == 0) return static_cast<int32_t>(k);
  return static_cast<int32_t>((q / 2 + k * kBlockBaseQuant[j + 1] * 50) / q);
}
}  // namespace

void BlockLevelsBuild(uint32_t q, BlockLevels *t) {
  std::memset(t, 0, sizeof *t);
  for (uint32_t j = 0; j < 63; ++j) {
    t->count[j] = j < 12 ? kLevelCounts[j] : j < 32 ? 15 : j < 48 ? 10 : 5;
    for (uint32_t k = 0; k < t->count[j]; ++k) t->level[j][k] = static_cast<int16_t>(LevelFormula(q, j, k));
  }
  // Only the first five levels of the first four positions are adjusted, and level 0 stays 0.
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < 5; ++k) t->level[j][k] = static_cast<int16_t>(t->level[j][k] + kLevelFix[j][k]);
}

// Corrections made in the table do not carry over to levels beyond it, which come from the plain
// formula.
int32_t BlockLevelOf(const BlockLevels &t, uint32_t q, uint32_t j, uint32_t v) {
  if (v < t.count[j]) return t.level[j][v];
  return LevelFormula(q, j, v);
}

}  // namespace orxdec
