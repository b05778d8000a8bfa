// The lossless decompressor: stored and dictionary-coded blocks, resumable
// over input and output given in pieces of any size, with its exports.
#include <cstring>

#include "orxdec/decoder.h"
#include "orxdec/entropy.h"
#include "orxdec/lossless.h"

namespace orxdec {

namespace {

// Decodes one block, stored or dictionary-coded, and then optional partitions that go on with its
// tables and history. LosslessDecode runs a state machine: Fill moves input into a look-ahead
// buffer, a header picks the state, and output passes through Emit, which also records it in the
// history that copies read from. All progress sits in the LosslessDecompressor, so the next call
// resumes where the last ran out of input or space. A finished block keeps its state until
// LosslessPartitionReset asks for a partition header or LosslessReset starts afresh. Bad data
// leaves an error that lasts until LosslessReset.
constexpr uint32_t kTag = 0x4850;
constexpr uint32_t kBadObject = 0x436A, kBadStatus = 0x4356, kShort = 0x6362, kBadData = 0x635A,
                   kNoMemory = 0x2352, kWrongTime = 0x8366;
constexpr uint32_t kHistory = 8196;
// A block's code tables are read in one go from the look-ahead, so they must fit in this many
// bytes.
constexpr uint32_t kLookAhead = 2048;
constexpr uint32_t kRecent = 65;
constexpr uint32_t kClasses = 11;
// Symbols below 256 are literal bytes; a copy is 256 + 16 * length class + distance code, whatever
// the window, which gives 433 entries here.
constexpr uint32_t kAlphabet = 256 + 16 * kClasses + 1;

// Coded blocks. This decoder's own definition of the parts the format
// leaves open, chosen to keep the layered codec's symbol layout:
// - the distance class c (2, 3 or 4, from the window code p) is the
//   shortest copy: a copy's length is its length class's value plus c;
// - a distance index i up to 64 names the i-th most recent distance (the
//   table starts as 1 to 65 and moves each distance used to its front);
//   a larger index is the direct distance i - 64, at most p, which then
//   enters the table at the front;
// - every one of the eleven length classes has the same size: the number
//   of distance codes (0 to 15) whose lowest index is at most 64 + p.
// Length classes and distance codes read their extra bits as in the
// layered codec; a block's symbols end on a byte boundary.
uint32_t DistanceClass(int32_t p) { return p > 8191 ? 2 : p < 4096 ? 4 : 3; }

// Each range starts where the one before ends: code 5 has 2 extra bits and covers 5 to 8, code 6
// has 3 and covers 9 to 16.
uint32_t LowestIndex(uint32_t j) {
  static const uint32_t kBase[11] = {5, 9, 17, 33, 65, 129, 257, 513, 1025, 2049, 4097};
  return j <= 4 ? j : kBase[j - 5];
}

uint32_t ClassSize(int32_t p) {
  uint32_t n = 0;
  // The lowest indices rise with j, so the codes counted are the first n. A window of 1024 gives
  // the limit 1088, which code 13 (1025) meets and code 14 (2049) does not, so n is 14.
  for (uint32_t j = 0; j < 16; ++j) n += LowestIndex(j) <= 64u + static_cast<uint32_t>(p);
  return n;
}

uint32_t CopyLength(BitReader &r, uint32_t k) {
  static const uint32_t kBase[4] = {21, 85, 597, 4693};
  static const int kExtra[4] = {6, 9, 12, 15};
  if (k <= 6) return k;
  if (k == 7) return 7 + r.Bit();
  if (k == 8) return 9 + r.Bits(2);
  if (k == 9) return 13 + r.Bits(3);
  // Class 10 first reads which of four ranges applies. They join without gaps: 21 to 84, 85 to
  // 596, 597 to 4692, then 4693 upwards.
  uint32_t v = r.Bits(2);
  return kBase[v] + r.Bits(kExtra[v]);
}

enum State : uint32_t { kHeader, kStored, kTables, kDictionary, kPartition };

// Block header: 0 or kShort.
uint32_t BlockHeader(const uint8_t *p, uint32_t n, int32_t *window, uint32_t *length, uint32_t *header) {
  if (n < 1) return kShort;
  // Up to 100 the byte is a stored block's length; 101 to 223 is a coded block of 7 to 129 bytes;
  // from 224 on, the length follows in bytes of its own.
  uint32_t a = p[0];
  if (a <= 100) {
    *window = -1, *length = a, *header = 1;
  } else if (a <= 223) {
    *window = SizeClassLimit(SizeClass(static_cast<int32_t>(a) - 95));
    *length = a - 94, *header = 1;
  } else {
    // The low two bits give the number of length bytes, low byte first, and the next three the
    // window class. E5 10 02 means two bytes, class 1 and length 0x210 = 528.
    uint32_t k = (a & 3u) + 1;
    if (n < 1 + k) return kShort;
    uint32_t v = 0;
    for (uint32_t i = 0; i < k; ++i) v |= static_cast<uint32_t>(p[1 + i]) << (8 * i);
    *window = SizeClassLimit((a >> 2) & 7u), *length = v, *header = 1 + k;
  }
  return 0;
}

uint32_t PartitionHeader(const uint8_t *p, uint32_t n, uint32_t *length, uint32_t *header) {
  if (n < 1) return kShort;
  // One byte covers lengths below 192. Two bytes carry 14 bits: C1 05 gives 0x100 | 5 = 261. From
  // 253 on, 2 to 4 length bytes follow, low byte first.
  uint32_t c = p[0];
  if (c < 192) {
    *length = c, *header = 1;
  } else if (c <= 252) {
    if (n < 2) return kShort;
    *length = ((c * 256) & 0x3FFFu) | p[1], *header = 2;
  } else {
    uint32_t k = c - 251;
    if (n < 1 + k) return kShort;
    uint32_t v = 0;
    for (uint32_t i = 0; i < k; ++i) v |= static_cast<uint32_t>(p[1 + i]) << (8 * i);
    *length = v, *header = 1 + k;
  }
  return 0;
}

}  // namespace

}  // namespace orxdec

struct LosslessDecompressor {
  uint32_t tag;
  uint32_t state;
  uint8_t la[orxdec::kLookAhead];
  uint32_t la_count, la_pos;
  // Next bit to read in la[la_pos]; 7 means that byte is still untouched.
  int la_bit;
  // -1 for a stored block; the partition state tests the sign to choose how to go on.
  int32_t window;
  uint32_t min_length, class_size;
  orxdec::PrefixCode code;
  uint32_t recent[orxdec::kRecent];
  uint32_t copy_left, copy_dist;
  uint32_t left;  // output still owed by the block or partition
  bool ended;     // its end noted in the status
  // Twice the longest distance, so the bytes need sliding down only once per kHistory bytes of
  // output.
  uint8_t hist[2 * orxdec::kHistory];
  uint32_t hpos;
  // Once set, LosslessDecode returns it at once, without touching the status, until a reset wipes
  // the object.
  uint32_t error;
  KxLosslessStatus st;
};

namespace orxdec {

namespace {

// Drops everything but the tag: unread look-ahead, history, tables and any error.
void ResetObject(LosslessDecompressor *d) {
  uint32_t tag = d->tag;
  std::memset(d, 0, sizeof *d);
  d->tag = tag;
  d->la_bit = 7;
  d->state = kHeader;
  d->st.size = sizeof(KxLosslessStatus);
}

// Moves the unread look-ahead to the front and tops it up to `want` bytes.
void Fill(LosslessDecompressor *d, const uint8_t *&in, uint32_t &n, uint32_t want) {
  if (d->la_pos) {
    std::memmove(d->la, d->la + d->la_pos, d->la_count - d->la_pos);
    d->la_count -= d->la_pos;
    d->la_pos = 0;
  }
  // `want` is a total that includes the bytes already held, so a full look-ahead takes nothing
  // more.
  uint32_t k = want > d->la_count ? want - d->la_count : 0;
  if (k > n) k = n;
  if (k) std::memcpy(d->la + d->la_count, in, k);
  d->la_count += k, in += k, n -= k;
  // These count bytes moved into the look-ahead, which can run past the end of the block; NoteEnd
  // works out the true end.
  d->st.call_consumed += k, d->st.block_consumed += k;
}

void Emit(LosslessDecompressor *d, uint8_t b, uint8_t *&out) {
  // The latest kHistory bytes survive the slide, so every distance Dictionary accepts still points
  // at valid history afterwards.
  if (d->hpos == sizeof d->hist) {
    std::memmove(d->hist, d->hist + kHistory, kHistory);
    d->hpos = kHistory;
  }
  d->hist[d->hpos++] = b;
  // With a null output the bytes still enter the history and the counts.
  if (out) *out++ = b;
  --d->left;
  ++d->st.output_done, ++d->st.call_produced;
}

void NoteEnd(LosslessDecompressor *d) {
  if (d->left || d->ended) return;
  d->ended = true;
  // A partly read byte belongs to the block. Example: 10 input bytes with a stored block of 3
  // leave 6 unread, so the end is 10 - 6 = 4, header included.
  uint32_t unread = d->la_count - d->la_pos - (d->la_bit != 7 ? 1 : 0);
  d->st.block_end = d->st.block_consumed - unread;
}

// The reader works on a copy of the position. Nothing is consumed until Keep, so a symbol cut off
// by the end of input is simply read again later.
BitReader ReaderAt(const LosslessDecompressor *d) {
  BitReader r(d->la + d->la_pos, d->la_count - d->la_pos);
  r.bit = d->la_bit;
  return r;
}

void Keep(LosslessDecompressor *d, const BitReader &r) {
  d->la_pos = static_cast<uint32_t>(r.p - d->la);
  d->la_bit = r.bit;
}

// Produces coded output; false when the look-ahead ran dry (nothing taken).
enum Step { kDone, kWait, kFail };
Step Dictionary(LosslessDecompressor *d, uint8_t *&out, uint32_t &space) {
  while (d->left && space) {
    if (d->copy_left) {
      // One byte at a time, so a copy may overlap its own output (distance 1 repeats the last
      // byte) and may pause when space runs out.
      uint8_t b = d->hist[d->hpos - d->copy_dist];
      Emit(d, b, out);
      --d->copy_left, --space;
      continue;
    }
    BitReader r = ReaderAt(d);
    int32_t s = CodeDecode(r, d->code);
    // Tested before the sign of s, so that a code cut short by missing input counts as waiting and
    // not as bad data.
    if (r.overrun) return kWait;
    if (s < 0) return kFail;
    if (s < 256) {
      Keep(d, r);
      Emit(d, static_cast<uint8_t>(s), out);
      --space;
      continue;
    }
    // Undoes the symbol layout: 390 - 256 = 134 gives length class 8 and distance code 6.
    uint32_t k = static_cast<uint32_t>(s - 256) >> 4, j = static_cast<uint32_t>(s - 256) & 15u;
    uint32_t len = CopyLength(r, k) + d->min_length;
    // The length's extra bits come before those of the distance, so these two reads must stay in
    // this order.
    uint32_t index = LowestIndex(j) + (j > 4 ? r.Bits(static_cast<int>(j - 3)) : 0);
    if (r.overrun) return kWait;
    uint32_t dist;
    uint32_t from;
    if (index < kRecent) {
      dist = d->recent[index];
      from = index;
    } else {
      dist = index - 64;
      if (dist > static_cast<uint32_t>(d->window)) return kFail;
      // A direct distance pushes out the oldest entry of the table.
      from = kRecent - 1;
    }
    // A copy may not reach back before the first output byte or run past the end of its block or
    // partition.
    if (dist == 0 || dist > d->hpos || dist > kHistory || len > d->left) return kFail;
    // Index 2 in a table 1, 2, 3, 4 picks distance 3 and leaves 3, 1, 2, 4.
    std::memmove(d->recent + 1, d->recent, from * sizeof d->recent[0]);
    d->recent[0] = dist;
    // The symbol is consumed before its bytes are copied, so a paused copy resumes from copy_left
    // without decoding it again.
    Keep(d, r);
    d->copy_left = len, d->copy_dist = dist;
  }
  return kDone;
}

}  // namespace

uint32_t LosslessQuery(const uint8_t *data, uint32_t n, KxLosslessStatus *st) {
  if (!st || st->size != sizeof(KxLosslessStatus)) return kBadStatus;
  std::memset(st, 0, sizeof *st);
  st->size = sizeof(KxLosslessStatus);
  int32_t window;
  uint32_t length, header;
  // The longest header is 5 bytes. Null data counts as empty and gives kShort, with the status
  // already cleared.
  if (uint32_t rc = BlockHeader(data, data ? (n < 5 ? n : 5) : 0, &window, &length, &header)) return rc;
  st->window = static_cast<uint16_t>(window);
  st->block_consumed = st->call_consumed = header;
  st->output_length = length;
  return 0;
}

uint32_t LosslessCreate(LosslessDecompressor **out) {
  if (!out) return kBadObject;
  auto *d = static_cast<LosslessDecompressor *>(DxAlloc(sizeof(LosslessDecompressor)));
  *out = d;
  if (!d) return kNoMemory;
  // Set first, because ResetObject carries the tag over its wipe.
  d->tag = kTag;
  ResetObject(d);
  return 0;
}

uint32_t LosslessReset(LosslessDecompressor *d) {
  if (!d || d->tag != kTag) return kBadObject;
  ResetObject(d);
  return 0;
}

uint32_t LosslessPartitionReset(LosslessDecompressor *d) {
  if (!d || d->tag != kTag) return kBadObject;
  // Before any block there is nothing to reset, so this succeeds without a change as long as no
  // header bytes are waiting.
  if (d->state == kHeader) return d->la_count == d->la_pos ? 0 : kWrongTime;
  if (d->state == kPartition || d->left || d->copy_left) return kWrongTime;
  uint16_t window = d->st.window;
  std::memset(&d->st, 0, sizeof d->st);
  d->st.size = sizeof(KxLosslessStatus);
  d->st.window = window;
  d->st.block_consumed = 0;
  // Look-ahead, history, recent distances and code all stay: the next partition's header may
  // already be in the look-ahead.
  d->state = kPartition;
  return 0;
}

uint32_t LosslessDecode(LosslessDecompressor *d, const uint8_t *in, uint32_t n, uint8_t *out, uint32_t space,
                        KxLosslessStatus *status) {
  if (!d || d->tag != kTag) return kBadObject;
  if (!status || status->size != sizeof(KxLosslessStatus)) return kBadStatus;
  if (d->error) return d->error;
  if (!in) n = 0;
  d->st.call_consumed = d->st.call_produced = 0;
  auto fail = [&] {
    d->error = kBadData;
    return kBadData;
  };
  // Goes round until a pass changes no state, takes no input and makes no output. Running out of
  // input or space still returns 0; the caller reads the status to tell.
  for (bool progress = true; progress;) {
    progress = false;
    const uint32_t state = d->state;
    const uint32_t before_in = n, before_out = space;
    switch (state) {
      case kHeader: {
        Fill(d, in, n, 16);
        int32_t window;
        uint32_t length, header;
        if (BlockHeader(d->la + d->la_pos, d->la_count - d->la_pos, &window, &length, &header)) break;
        d->st.block_consumed = d->la_count - d->la_pos;  // the block begins with its header
        d->la_pos += header;
        d->window = window;
        d->st.window = static_cast<uint16_t>(window);
        d->st.output_length = length;
        d->left = length;
        d->ended = false;
        if (window < 0) {
          d->state = kStored;
        } else {
          d->min_length = DistanceClass(window);
          d->class_size = ClassSize(window);
          d->state = kTables;
        }
        break;
      }
      case kStored: {
        Fill(d, in, n, kLookAhead);
        while (d->left && space && d->la_pos < d->la_count) {
          Emit(d, d->la[d->la_pos++], out);
          --space;
        }
        NoteEnd(d);
        break;
      }
      case kTables: {
        Fill(d, in, n, kLookAhead);
        BitReader r = ReaderAt(d);
        const uint32_t count = 256 + kClasses * d->class_size;
        uint8_t got[kAlphabet];
        uint32_t rc = CodeLengthsRead(r, count, got);
        if (r.overrun) {
          // A full look-ahead that still runs dry can never hold the tables, so waiting would not
          // help.
          if (d->la_count == kLookAhead) return fail();
          break;  // wait for more input
        }
        if (rc) return fail();
        uint8_t lengths[kAlphabet] = {};
        std::memcpy(lengths, got, 256);
        // The stream packs the classes class_size apart; the decoder wants them 16 apart. With
        // size 14, class 2 code 3 moves from 287 to 291, and the unused codes keep length 0.
        for (uint32_t k = 0; k < kClasses; ++k)
          for (uint32_t j = 0; j < d->class_size; ++j) lengths[256 + 16 * k + j] = got[256 + k * d->class_size + j];
        if (CodeFromLengths(lengths, kAlphabet, 4, &d->code)) return fail();
        Keep(d, r);
        for (uint32_t i = 0; i < kRecent; ++i) d->recent[i] = i + 1;
        d->copy_left = 0;
        d->state = kDictionary;
        break;
      }
      case kDictionary: {
        Fill(d, in, n, kLookAhead);
        Step s = Dictionary(d, out, space);
        if (s == kFail) return fail();
        if (!d->left && !d->copy_left && d->la_bit != 7) ++d->la_pos, d->la_bit = 7;  // symbols end on a byte
        NoteEnd(d);
        break;
      }
      case kPartition: {
        if (d->la_bit != 7) ++d->la_pos, d->la_bit = 7;
        Fill(d, in, n, 16);
        uint32_t length, header;
        if (PartitionHeader(d->la + d->la_pos, d->la_count - d->la_pos, &length, &header)) break;
        d->st.block_consumed = d->la_count - d->la_pos;
        d->la_pos += header;
        d->st.output_length = length;
        d->st.output_done = 0;
        d->left = length;
        d->ended = false;
        // No tables are read here: a coded partition goes on with the code built for its block.
        d->state = d->window < 0 ? kStored : kDictionary;
        break;
      }
      default:
        return fail();
    }
    progress = d->state != state || n != before_in || space != before_out;
  }
  uint16_t size = status->size;
  *status = d->st;
  status->size = size;
  return 0;
}

uint32_t LosslessDestroy(LosslessDecompressor *d) {
  if (d && d->tag == kTag) {
    d->tag = 0;
    DxFree(d);
  }
  return 0;
}

namespace {
// Turns the internal codes into public ones; the zero row ends the table. Only LosslessQuery
// returns kShort, since LosslessDecode waits for the rest of a header instead.
uint32_t TranslateLossless(uint32_t code) {
  static const uint16_t kTable[][2] = {{0x2352, KX_ERR_MEMORY}, {0x4356, KX_ERR_PARAM}, {0x635A, KX_ERR_DATA},
                                       {0x6362, KX_ERR_INCOMPLETE}, {0x436A, KX_ERR_LL_PARAM}, {0x8366, KX_ERR_LL},
                                       {0, 0}};
  if (code == 0) return 0;
  for (int i = 0; kTable[i][0]; ++i)
    if (kTable[i][0] == code) return kTable[i][1];
  return KX_ERR_INTERNAL;
}
}  // namespace

}  // namespace orxdec

using namespace orxdec;

uint32_t KxLosslessDecompressQuery(const uint8_t *data, uint32_t length, KxLosslessStatus *status) {
  return TranslateLossless(LosslessQuery(data, length, status));
}
uint32_t KxLosslessDecompressCreate(LosslessDecompressor **out) { return TranslateLossless(LosslessCreate(out)); }
uint32_t KxLosslessDecompressReset(LosslessDecompressor *d) { return TranslateLossless(LosslessReset(d)); }
uint32_t KxLosslessDecompressBlock(LosslessDecompressor *d, const uint8_t *input, uint32_t length, uint8_t *output,
                                   uint32_t space, KxLosslessStatus *status) {
  return TranslateLossless(LosslessDecode(d, input, length, output, space, status));
}
uint32_t KxLosslessDecompressPartitionReset(LosslessDecompressor *d) {
  return TranslateLossless(LosslessPartitionReset(d));
}
// Needs no translation, as LosslessDestroy returns 0 in every case, even for null.
uint32_t KxLosslessDecompressDestroy(LosslessDecompressor *d) { return LosslessDestroy(d); }
