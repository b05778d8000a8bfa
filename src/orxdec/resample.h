// Resampling rows of interleaved 8-bit samples to another size: a vertical
// pass over whole rows, then a horizontal pass within each output row.
// Reduction averages the samples an output sample covers; enlargement
// interpolates linearly in 8.8 fixed point between neighbours, with a few
// copies of the first and last samples at the ends.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orxdec {

constexpr uint32_t kResampleRepeat = 0x2;      // enlarge horizontally by repetition
constexpr uint32_t kResampleSharpenRows = 0x4;  // enlarging, rows pass the five-tap filter first
constexpr uint32_t kResampleSharpenCols = 0x8;  // enlarging, samples pass the five-tap filter first
constexpr uint32_t kResampleEndRows = 0x10;    // the first row alone yields n - 1 rows (else n / 2)
constexpr uint32_t kResampleStartCols = 0x20;  // the last sample is repeated d - 1 times (else d / 2)

struct Resampler {
  int src_rows, src_w, out_rows, out_w, step;  // step: samples a pixel
  uint32_t flags;
  int fed, produced;
  uint32_t *sum;        // reduction: the sums of the rows fed so far
  uint8_t *prev, *cur;  // enlargement: the last two rows fed
  uint8_t *row;         // the vertical result, src_w samples
  uint8_t *ring;        // sharpened rows: the last six rows fed
  uint8_t *sharp[2];    // the two filtered rows of the current gap
  uint8_t *wide;        // sharpened columns: one filtered row
};

size_t ResamplerBytes(int src_w, int step);
// False when the output asks for more than 128 times the source in either direction.
bool ResamplerInit(Resampler *r, int src_rows, int src_w, int out_rows, int out_w, int step, uint32_t flags,
                   void *cells);
// Takes the next source row (rows beyond the source's count are ignored).
void ResamplerFeed(Resampler *r, const uint8_t *row);
// Writes the next output row when the rows fed so far make it; take every
// ready row before feeding the next.
bool ResamplerTake(Resampler *r, uint8_t *out);

}  // namespace orxdec
