// The entropy-decoding blocks the Orx codecs share: a bounded bit reader,
// canonical prefix codes with an 8-bit lookup table and a long-code path,
// the compact coding of code lengths, variable-length integers and the two
// small structured records read with them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orxdec {

// Internal refusals of the code builders and readers; codec callers turn any
// of them into the bad-data code.
constexpr uint32_t kCodePayload = 3;     // a symbol the payload cannot hold
constexpr uint32_t kCodeOverfull = 4;    // lookup table overfilled
constexpr uint32_t kCodeUnused = 5;      // code space not used exactly
constexpr uint32_t kCodeOversub = 20;    // more codes than a length allows
constexpr uint32_t kCodeIncomplete = 21; // code space left over
constexpr uint32_t kCodeTooLong = 26;    // a length above 16
constexpr uint32_t kCodeLengths = 27;    // compact code lengths inconsistent

// The lossless layer's own family, translated where it crosses the interface.
constexpr uint32_t kVarintTooLong = 0x635A;
constexpr uint32_t kShortInput = 0x6362;
constexpr uint32_t kRecordSize = 0x4356;

constexpr int kMaxCodeLength = 16;

// Bits most significant first. Reading past the end yields zero bits and
// sets `overrun`, so a decoder checks once per unit instead of per bit.
struct BitReader {
  const uint8_t *p = nullptr;
  const uint8_t *end = nullptr;
  int bit = 7;  // next unread bit of *p
  bool overrun = false;

  BitReader() = default;
  BitReader(const uint8_t *data, size_t n) : p(data), end(data + n) {}

  uint32_t Bit() {
    if (p >= end) {
      overrun = true;
      return 0;
    }
    uint32_t b = (*p >> bit) & 1u;
    if (--bit < 0) bit = 7, ++p;
    return b;
  }
  uint32_t Bits(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 1) | Bit();
    return v;
  }
  // The next 8 bits without taking them; missing bits read as 0.
  uint32_t Peek8() const {
    if (p >= end) return 0;
    uint32_t w = static_cast<uint32_t>(*p) << 8;
    if (p + 1 < end) w |= p[1];
    return (w >> (bit + 1)) & 0xFFu;
  }
  void Skip(int n) {
    for (int i = 0; i < n; ++i) Bit();
  }
  // Moves to the next byte boundary (nothing when already on one).
  void Align() {
    if (bit != 7) bit = 7, ++p;
  }
  // Bytes taken so far, a partly read byte counting as taken.
  size_t Used(const uint8_t *start) const { return static_cast<size_t>(p - start) + (bit != 7 ? 1 : 0); }
};

// Counts per code length and symbols in canonical order.
struct CodeShape {
  uint16_t count[kMaxCodeLength + 1];
  uint16_t symbols[512];
  uint32_t total;
};

struct PrefixCode {
  uint16_t lookup[256];  // payload + length for codes of at most 8 bits, 0 otherwise
  uint32_t first_long;   // the first 8-bit prefix that starts a longer code
  uint16_t count[kMaxCodeLength + 1];
  uint16_t upto[kMaxCodeLength + 1];  // symbols with a code of that length or shorter
  uint16_t symbols[512];
  int shift;  // payload = symbol << shift
};

// Lengths of n symbols (0 = no code). 0, kCodeTooLong, kCodeOversub or kCodeIncomplete.
uint32_t CodeBuild(const uint8_t *lengths, uint32_t n, CodeShape *shape);
// Payload shift 4 for the layered codec's codes, 8 for colour-table deltas;
// symbols at or above `symbol_limit` are refused.
uint32_t CodeTables(const CodeShape &shape, int shift, uint32_t symbol_limit, PrefixCode *code);
// The next symbol, or -1 when the bits match no code.
int32_t CodeDecode(BitReader &r, const PrefixCode &code);
// Builds both in one step: 0 or one of the small codes.
uint32_t CodeFromLengths(const uint8_t *lengths, uint32_t n, int shift, PrefixCode *code);

// The compact code-length coding: n lengths into `out`; 0 or kCodeLengths.
uint32_t CodeLengthsRead(BitReader &r, uint32_t n, uint8_t *out);

// A cursor over a record's bytes.
struct Cursor {
  const uint8_t *p;
  uint32_t remaining;
};

uint32_t VarintRead(Cursor &c, uint32_t *value);
uint32_t ColourRead(Cursor &c, uint32_t *value);

struct ScreenRecord {
  uint32_t size;  // 24
  uint32_t flags, width, height, colour, optional;
};
struct FramePosition {
  uint32_t size;  // 20
  uint32_t flags, first, second, fourth;
};
// The cursor moves only on success.
uint32_t ScreenRecordRead(Cursor &c, ScreenRecord *out);
uint32_t FramePositionRead(Cursor &c, FramePosition *out);

// Size classes of the lossless block header.
uint32_t SizeClass(int32_t v);
int32_t SizeClassLimit(uint32_t c);

}  // namespace orxdec
