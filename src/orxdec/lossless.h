// The lossless decompressor inside orxdec, as the subband codec drives it;
// the KxLossless* exports forward to the same calls.
#pragma once

#include <cstdint>

#include "orxdec/orxdec.h"

namespace orxdec {

uint32_t LosslessQuery(const uint8_t *data, uint32_t n, KxLosslessStatus *st);
uint32_t LosslessCreate(LosslessDecompressor **out);
uint32_t LosslessReset(LosslessDecompressor *d);
uint32_t LosslessPartitionReset(LosslessDecompressor *d);
uint32_t LosslessDecode(LosslessDecompressor *d, const uint8_t *in, uint32_t n, uint8_t *out, uint32_t space,
                        KxLosslessStatus *status);
uint32_t LosslessDestroy(LosslessDecompressor *d);

}  // namespace orxdec
