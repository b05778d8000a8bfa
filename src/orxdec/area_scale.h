// The area scaler: a plane of H x W byte samples, arriving a batch of rows
// at a time, reduced (or enlarged) to h x w by averaging each destination
// cell over the source samples it covers, with 7-bit weights of each
// source row and column's share in it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orxdec {

constexpr uint32_t kAreaRowsReady = 0x144C;  // complete rows are waiting
constexpr uint32_t kAreaNeedInput = 0x144D;  // no complete row: more source rows needed
constexpr uint32_t kAreaBadSize = 0x444E;
constexpr uint32_t kAreaTooLarge = 0x244F;   // the accumulation would take more than 43007 bytes

constexpr uint32_t kAreaMostDest = 256;     // destination rows and columns at most
constexpr uint32_t kAreaMostSource = 4096;  // source rows and columns at most

// Where source row (or column) i goes: destination first .. last with
// weights (128 = the whole of one destination cell).
struct AreaSpan {
  uint16_t first, last;
  uint8_t weight_first, weight_last;
};

struct AreaScaler {
  uint32_t src_rows, src_width, rows_per_batch;
  uint32_t dst_rows, dst_width;
  AreaSpan row[kAreaMostSource], col[kAreaMostSource];
  uint32_t fed;       // source rows accumulated
  uint32_t complete;  // destination rows no later source row adds to
  uint32_t emitted;   // destination rows taken
  uint16_t acc[kAreaMostDest + 1][kAreaMostDest];
};

// 0, kAreaBadSize or kAreaTooLarge.
uint32_t AreaScalerInit(AreaScaler *s, uint32_t src_rows, uint32_t src_width, uint32_t dst_rows, uint32_t dst_width,
                        uint32_t rows_per_batch);
// One batch of rows_per_batch source rows, `stride` bytes apart. Returns
// kAreaRowsReady with the number of complete rows not yet taken in *ready,
// or kAreaNeedInput.
uint32_t AreaScalerAccumulate(AreaScaler *s, const uint8_t *rows, size_t stride, uint32_t *ready);
// Takes `count` complete rows into out (rows `stride` apart, samples `step`
// bytes apart). kAreaBadSize for more rows than are complete; then
// kAreaRowsReady while complete rows remain, else kAreaNeedInput.
uint32_t AreaScalerEmit(AreaScaler *s, uint32_t count, uint8_t *out, size_t stride, size_t step);

}  // namespace orxdec
