// The area scaler of the block codec's miniature.
#include "orxdec/area_scale.h"

#include <cstring>

namespace orxdec {

namespace {

// The spans of n source steps over m destination cells: the step in 15-bit
// fixed point, each source step's first and last cell with the rounded
// parts of it they get; the last step ends in the last cell.
void Spans(uint32_t n, uint32_t m, AreaSpan *out) {
  // For 8 source steps over 3 cells the step is 12288. Steps 0 and 1 give cell 0 a weight of 48
  // each; step 2 crosses into cell 1 and splits into 32 and 16, so cell 0 gets 128 in all.
  const uint64_t step = uint64_t{m} * 32768 / n;
  const uint8_t whole = static_cast<uint8_t>(step >= 32768 ? 128 : (step + 128) >> 8);
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t a = i * step, b = (i + 1) * step;
    uint32_t first = static_cast<uint32_t>(a >> 15), last = static_cast<uint32_t>(b >> 15);
    AreaSpan &s = out[i];
    // When the division is exact, the final step ends at m, one past the last cell.
    if (last > m - 1) last = m - 1;
    if (first > m - 1) first = m - 1;
    s.first = static_cast<uint16_t>(first), s.last = static_cast<uint16_t>(last);
    if (first == last) {
      s.weight_first = s.weight_last = whole;
    } else {
      s.weight_first = static_cast<uint8_t>((32768 - (a & 32767) + 128) >> 8);
      // That final end has a zero fraction, which would otherwise give the last cell no weight
      // when enlarging.
      s.weight_last = i + 1 == n ? 128 : static_cast<uint8_t>(((b & 32767) + 128) >> 8);
    }
  }
}

uint32_t WeightAt(const AreaSpan &s, uint32_t cell) {
  if (s.first == s.last) return s.weight_first;
  if (cell == s.first) return s.weight_first;
  if (cell == s.last) return s.weight_last;
  return 128;
}

}  // namespace

uint32_t AreaScalerInit(AreaScaler *s, uint32_t src_rows, uint32_t src_width, uint32_t dst_rows, uint32_t dst_width,
                        uint32_t rows_per_batch) {
  // Whole batches are required so that the last one ends exactly at the last source row.
  if (!rows_per_batch || !src_rows || !src_width || !dst_rows || !dst_width || src_rows % rows_per_batch ||
      src_rows > kAreaMostSource || src_width > kAreaMostSource || dst_rows > kAreaMostDest ||
      dst_width > kAreaMostDest)
    return kAreaBadSize;
  uint64_t acc_rows = 2ull * rows_per_batch * dst_rows / src_rows + 2;
  if (acc_rows > dst_rows + 1) acc_rows = dst_rows + 1;
  const uint64_t working = 2 * ((dst_width + 2) * acc_rows + 6ull * (src_width + src_rows));
  // The arrays have fixed sizes, so this figure only decides acceptance. A 4096 x 4096 source
  // passes the range check but is refused here, its spans alone counting 98304.
  if (working > 43007) return kAreaTooLarge;
  s->src_rows = src_rows, s->src_width = src_width, s->rows_per_batch = rows_per_batch;
  s->dst_rows = dst_rows, s->dst_width = dst_width;
  Spans(src_rows, dst_rows, s->row);
  Spans(src_width, dst_width, s->col);
  s->fed = s->complete = s->emitted = 0;
  // Accumulate adds to these cells and Emit does not clear them, so each new plane needs another
  // Init.
  std::memset(s->acc, 0, sizeof s->acc);
  return 0;
}

uint32_t AreaScalerAccumulate(AreaScaler *s, const uint8_t *rows, size_t stride, uint32_t *ready) {
  for (uint32_t r = 0; r < s->rows_per_batch && s->fed < s->src_rows; ++r, ++s->fed) {
    const AreaSpan &ry = s->row[s->fed];
    const uint8_t *src = rows + r * stride;
    for (uint32_t y = ry.first; y <= ry.last; ++y) {
      // A row ending exactly on a cell boundary has weight 0 in the next cell.
      const uint32_t wy = WeightAt(ry, y);
      if (!wy) continue;
      uint16_t *acc = s->acc[y];
      for (uint32_t x = 0; x < s->src_width; ++x) {
        // The two 7-bit weights multiply back to 7 bits: 64 and 48 give 24, so a sample of 200
        // adds 4800, which Emit turns into 37.
        const AreaSpan &cx = s->col[x];
        for (uint32_t d = cx.first; d <= cx.last; ++d)
          acc[d] = static_cast<uint16_t>(acc[d] + src[x] * ((wy * WeightAt(cx, d)) >> 7));
      }
    }
  }
  // A destination row is complete once no later source row reaches it.
  s->complete = s->fed >= s->src_rows ? s->dst_rows : s->row[s->fed].first;
  *ready = s->complete - s->emitted;
  return *ready ? kAreaRowsReady : kAreaNeedInput;
}

uint32_t AreaScalerEmit(AreaScaler *s, uint32_t count, uint8_t *out, size_t stride, size_t step) {
  if (count > s->complete - s->emitted) return kAreaBadSize;
  for (uint32_t k = 0; k < count; ++k, ++s->emitted) {
    uint16_t *acc = s->acc[s->emitted];
    uint8_t *o = out + k * stride;
    // Rounded weights can add up to more than 128. At 129, white sums to 32895, and the shift
    // alone would give 256, which wraps to 0 in a byte.
    for (uint32_t x = 0; x < s->dst_width; ++x) o[x * step] = static_cast<uint8_t>(acc[x] >= 32768 ? 255 : acc[x] >> 7);
  }
  return s->complete > s->emitted ? kAreaRowsReady : kAreaNeedInput;
}

}  // namespace orxdec
