// The subband codec's component decoder: a base band coded as predicted
// differences and four detail levels of runs and values, each byte stream
// behind its own lossless decompressor, put together by CDF 9/7 synthesis
// a row at a time through a ring of five horizontally synthesised rows.
#pragma once

#include <cstdint>

#include "orxdec/orxdec.h"

namespace orxdec {

// Codes of the component layer; the record handlers translate them.
constexpr uint32_t kSbHeaderShort = 0x47D3;
constexpr uint32_t kSbNoMemory = 0x27D5;
constexpr uint32_t kSbNotComponent = 0x47D6;
constexpr uint32_t kSbBaseRows = 0x47D7;    // R above the base band's height
constexpr uint32_t kSbShortRecord = 0x47D8;  // fewer bytes than the record announces
constexpr uint32_t kSbRows = 0x87DA;        // R above the level's height, or a stream ended early
constexpr uint32_t kSbBadKind = 0x47DB;
constexpr uint32_t kSbUndelivered = 0x47DC;

constexpr int kSubbandLevels = 5;
constexpr int kSubbandRing = 5;

// The size of a level (1 base band to 5 the image) along one side.
inline int SubbandLevelSize(int size, int level) {
  const int shift = kSubbandLevels - level;
  return (size + (1 << shift) - 1) >> shift;
}

// One lossless stream fed from the parts of successive records and read a
// byte at a time.
struct SubbandStream {
  LosslessDecompressor *ll;
  uint8_t *in;
  uint32_t len, pos, cap;
  uint8_t out[256];
  uint32_t out_len, out_pos;
};

struct SubbandComponent {
  uint32_t tag;
  int image_width, image_height;
  int level;        // 0 before the first record
  int width, height;  // of the current level
  int rows_done;    // rows the records so far completed
  int16_t *prev;    // the previous level's rows
  int16_t *cur;     // the current level's rows (levels 1 to 4)
  uint8_t *bytes;   // the last level's rows
  // base band
  int32_t base_step;
  uint32_t base_run, base_pos;
  // detail levels
  SubbandStream zero, runs, values;
  uint32_t bands;  // bit 0 to 2: bands 1 to 3 present
  int32_t step[3];
  bool value_run, need_length;
  uint32_t run_left;
  int synthesised;  // ring rows made so far in this level
  int32_t *ring_low[kSubbandRing], *ring_high[kSubbandRing];
  int32_t *band[4];  // the low band row and the three detail rows
};

uint32_t SubbandComponentInit(SubbandComponent *c, int width, int height);
// Feeds one record; *rows gets the rows it completes. Rows are made as the
// record's data arrive.
uint32_t SubbandComponentRecord(SubbandComponent *c, const uint8_t *p, uint32_t n, int *rows);
// Row y of the current level, sample x, as a byte.
uint8_t SubbandComponentByte(const SubbandComponent *c, int x, int y);
// True when every row of the current level was completed.
inline bool SubbandLevelDone(const SubbandComponent *c) { return c->level > 0 && c->rows_done == c->height; }
void SubbandComponentFree(SubbandComponent *c);

}  // namespace orxdec
