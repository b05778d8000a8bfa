// Canonical prefix codes, compact code lengths, varints and the small
// structured records of the Orx streams.
#include <cstring>

#include "orxdec/entropy.h"

namespace orxdec {

// Decodes the building blocks of the Orx streams. CodeBuild counts and sorts code lengths,
// CodeTables turns that shape into a lookup table plus data for codes over 8 bits, and CodeDecode
// reads symbols with the result. CodeLengthsRead uses these steps itself: it first builds a small
// code of nine symbols, then decodes with it the lengths of a bigger one. The cursor readers at
// the end handle whole-byte fields and need no code tables.
uint32_t CodeBuild(const uint8_t *lengths, uint32_t n, CodeShape *shape) {
  std::memset(shape, 0, sizeof *shape);
  if (n > sizeof shape->symbols / sizeof shape->symbols[0]) return kCodeOversub;
  for (uint32_t i = 0; i < n; ++i) {
    if (lengths[i] > kMaxCodeLength) return kCodeTooLong;
    if (lengths[i]) ++shape->count[lengths[i]];
  }
  // Tracks the free codes at each length: double, then subtract those used. Lengths {1, 2, 2} give
  // 1, then 0, a complete code; {1, 2} still has 1 free after length 2 and is refused as
  // incomplete, as is a set without lengths.
  int64_t budget = 1;
  for (int len = 1; len <= kMaxCodeLength; ++len) {
    budget = budget * 2 - shape->count[len];
    if (budget < 0) return kCodeOversub;
  }
  if (budget > 0) return kCodeIncomplete;
  uint32_t k = 0;
  for (int len = 1; len <= kMaxCodeLength; ++len)
    for (uint32_t i = 0; i < n; ++i)
      if (lengths[i] == len) shape->symbols[k++] = static_cast<uint16_t>(i);
  shape->total = k;
  return 0;
}

uint32_t CodeTables(const CodeShape &shape, int shift, uint32_t symbol_limit, PrefixCode *code) {
  std::memset(code, 0, sizeof *code);
  code->shift = shift;
  uint32_t next = 0;  // the next code value at the current length
  uint32_t k = 0;
  for (int len = 1; len <= 8; ++len) {
    for (uint32_t i = 0; i < shape.count[len]; ++i, ++k) {
      uint32_t sym = shape.symbols[k];
      uint32_t payload = sym << shift;
      // The low four bits of an entry hold the length. With shift 8, symbol 255 is the last that
      // fits in 16 bits.
      if (sym >= symbol_limit || payload + 8 > 0xFFFF) return kCodePayload;
      // A 3-bit code of value 5 owns the 32 entries from 160 to 191, one for each ending of the
      // other 5 bits.
      uint32_t span = 1u << (8 - len), start = next << (8 - len);
      if (start + span > 256) return kCodeOverfull;
      for (uint32_t e = 0; e < span; ++e) code->lookup[start + e] = static_cast<uint16_t>(payload + len);
      ++next;
    }
    if (len < 8) next <<= 1;
  }
  code->first_long = next;
  for (int len = 9; len <= kMaxCodeLength; ++len) {
    next <<= 1;
    for (uint32_t i = 0; i < shape.count[len]; ++i, ++k)
      if (shape.symbols[k] >= symbol_limit) return kCodePayload;
    next += shape.count[len];
    if (next > (1u << len)) return kCodeOverfull;
  }
  uint32_t sum = 0;
  for (int len = 0; len <= kMaxCodeLength; ++len) {
    code->count[len] = shape.count[len];
    sum += shape.count[len];
    code->upto[len] = static_cast<uint16_t>(sum);
  }
  std::memcpy(code->symbols, shape.symbols, sizeof code->symbols);
  // The tables stay usable for a caller that accepts unused code space.
  return next != (1u << kMaxCodeLength) ? kCodeUnused : 0;
}

uint32_t CodeFromLengths(const uint8_t *lengths, uint32_t n, int shift, PrefixCode *code) {
  CodeShape shape;
  if (uint32_t rc = CodeBuild(lengths, n, &shape)) return rc;
  return CodeTables(shape, shift, n, code);
}

int32_t CodeDecode(BitReader &r, const PrefixCode &code) {
  // Peek8 pads with zero bits and leaves overrun alone; Skip counts just the bits of the code, so
  // a short code at the very end still decodes.
  uint32_t look = r.Peek8();
  uint32_t e = code.lookup[look];
  if (e) {
    r.Skip(static_cast<int>(e & 15u));
    return static_cast<int32_t>(e >> code.shift);
  }
  r.Skip(8);
  if (look < code.first_long) return -1;
  // v is the position among the prefixes that shorter codes leave over. Each further bit doubles
  // it; below count[len] it selects a symbol of that length, otherwise those codes are subtracted
  // and the search goes one bit deeper.
  uint32_t v = look - code.first_long;
  for (int len = 9; len <= kMaxCodeLength; ++len) {
    v = 2 * v + r.Bit();
    if (v < code.count[len]) return code.symbols[code.upto[len - 1] + v];
    v -= code.count[len];
  }
  return -1;
}

namespace {

// The rank of a code-length symbol's length among the lengths still free.
uint32_t RankRead(BitReader &r) {
  // Bits 00 and 01 give ranks 0 and 1, 100 gives 2, 1010 and 1011 give 3 and 4, 1100 to 1111 give
  // 5 to 8.
  if (r.Bit() == 0) return r.Bit();
  if (r.Bit() == 0) return r.Bit() == 0 ? 2 : 3 + r.Bit();
  return 5 + r.Bits(2);
}

}  // namespace

uint32_t CodeLengthsRead(BitReader &r, uint32_t n, uint8_t *out) {
  // The lengths of the 9-symbol code-length alphabet, each picked by rank
  // among the lengths that still have room.
  int32_t free_at[9];
  for (int k = 1; k <= 8; ++k) free_at[k] = 1 << k;
  uint8_t sym_len[9] = {};
  for (int j = 0; j < 9; ++j) {
    // The ninth symbol reads no bits and takes the shortest length still free. Once the code is
    // full, the remaining symbols get no length.
    uint32_t rank = (free_at[8] != 0 && j < 8) ? RankRead(r) : 0;
    int k = 0;
    for (int m = 1, seen = 0; m <= 8; ++m)
      if (free_at[m] != 0 && static_cast<uint32_t>(seen++) == rank) {
        k = m;
        break;
      }
    if (k == 0) continue;
    sym_len[j] = static_cast<uint8_t>(k);
    // Taking a code from an even count breaks up a pair, so the parent length loses one too. A
    // first pick of length 2 turns 4 into 3 and, at length 1, 2 into 1; a second turns 3 into 2
    // and stops.
    for (int m = k; m >= 1; --m) {
      int32_t before = free_at[m]--;
      if (before % 2 != 0) break;
    }
    for (int m = k + 1; m <= 8; ++m) free_at[m] -= 1 << (m - k);
  }
  PrefixCode lc;
  if (r.overrun || CodeFromLengths(sym_len, 9, 4, &lc)) return kCodeLengths;

  static const uint32_t kRunBase[9] = {3, 4, 6, 10, 18, 34, 66, 130, 258};
  uint32_t prev = 8, repeats = 0;
  for (uint32_t i = 0; i < n;) {
    int32_t s = CodeDecode(r, lc);
    if (s < 0 || r.overrun) return kCodeLengths;
    if (s == 0) {
      out[i++] = static_cast<uint8_t>(prev);
      ++repeats;
    } else if (s <= 5) {
      uint32_t d = s == 5 ? 5 + r.Bits(2) : static_cast<uint32_t>(s);
      int32_t v = r.Bit() ? static_cast<int32_t>(prev) - static_cast<int32_t>(d)
                          : static_cast<int32_t>(prev + d);
      // Wraps into 1 to 16: prev 15 plus 3 gives 2, prev 2 minus 5 gives 13.
      prev = (static_cast<uint32_t>(v - 1) & 15u) + 1;
      out[i++] = static_cast<uint8_t>(prev);
      repeats = 0;
    } else if (s == 6) {
      if (repeats > 8) return kCodeLengths;
      // The single repeats just before set the size: none gives 3, one gives 4 or 5, two give 6 to
      // 9.
      uint32_t run = kRunBase[repeats] + (repeats ? r.Bits(static_cast<int>(repeats)) : 0);
      if (run > n - i) return kCodeLengths;
      for (uint32_t k = 0; k < run; ++k) out[i++] = static_cast<uint8_t>(prev);
      repeats = 0;
    } else if (s == 7) {
      out[i++] = 0;
      repeats = 0;
    } else {
      int j = 0;
      while (j < 8 && r.Bit()) ++j;
      // With j = 0 the run is 2 zeros, with j = 1 it is 3 or 4. At j = 8 the unary part ends
      // without a closing 0 bit.
      uint32_t run = (1u << j) + r.Bits(j) + 1;
      if (run > n - i) return kCodeLengths;
      for (uint32_t k = 0; k < run; ++k) out[i++] = 0;
      repeats = 0;
    }
    if (r.overrun) return kCodeLengths;
  }
  return 0;
}

uint32_t VarintRead(Cursor &c, uint32_t *value) {
  if (c.remaining < 1) return kShortInput;
  uint32_t b = c.p[0];
  if (b < 240) {
    *value = b;
    ++c.p, --c.remaining;
    return 0;
  }
  uint32_t v = b & 15u;
  // Bytes F4 92 01 give 4 + 18 * 16 + 1 * 2048 = 2340. At most four bytes follow the first, for 32
  // bits in all.
  for (uint32_t i = 1;; ++i) {
    if (i >= 5) return kVarintTooLong;
    if (i >= c.remaining) return kShortInput;
    uint32_t x = c.p[i];
    v += (x & 0x7Fu) << (4 + 7 * (i - 1));
    if (!(x & 0x80u)) {
      *value = v;
      c.p += i + 1, c.remaining -= i + 1;
      return 0;
    }
  }
}

uint32_t ColourRead(Cursor &c, uint32_t *value) {
  if (c.remaining < 3) return kShortInput;
  *value = c.p[0] + 256u * c.p[1] + 65536u * c.p[2];
  c.p += 3, c.remaining -= 3;
  return 0;
}

uint32_t ScreenRecordRead(Cursor &c, ScreenRecord *out) {
  if (out->size != sizeof(ScreenRecord)) return kRecordSize;
  Cursor t = c;
  ScreenRecord s{};
  s.size = out->size;
  uint32_t rc = VarintRead(t, &s.flags);
  if (!rc) rc = VarintRead(t, &s.width);
  if (!rc) rc = VarintRead(t, &s.height);
  if (!rc && (s.flags & 1u)) rc = ColourRead(t, &s.colour);
  // Bit 1 set means the optional field is absent, the opposite sense of bit 0; absent fields stay
  // 0.
  if (!rc && !(s.flags & 2u)) rc = VarintRead(t, &s.optional);
  if (rc) return rc;
  *out = s;
  c = t;
  return 0;
}

uint32_t FramePositionRead(Cursor &c, FramePosition *out) {
  if (out->size != sizeof(FramePosition)) return kRecordSize;
  Cursor t = c;
  FramePosition f{};
  f.size = out->size;
  uint32_t rc = VarintRead(t, &f.flags);
  if (!rc) rc = VarintRead(t, &f.first);
  if (!rc) rc = VarintRead(t, &f.second);
  if (!rc) rc = VarintRead(t, &f.fourth);
  if (rc) return rc;
  *out = f;
  c = t;
  return 0;
}

namespace {
constexpr int32_t kSizeClassTable[8] = {-1, 0, 17, 65, 257, 1025, 4097, 8192};
}

uint32_t SizeClass(int32_t v) {
  uint32_t c = 0;
  while (c < 7 && kSizeClassTable[c] < v) ++c;
  return c;
}

int32_t SizeClassLimit(uint32_t c) { return c < 8 ? kSizeClassTable[c] : kSizeClassTable[7]; }

}  // namespace orxdec
