// The block codec's integer inverse DCT (the slow-accurate factorisation
// with 13-bit constants). Results are in x4 units: four times the sample
// value, without the level offset.
#pragma once

#include <cstdint>

namespace orxdec {

// `in`: dequantised coefficients in natural (row-major) order.
void InverseDct(const int16_t in[64], int16_t out[64]);

}  // namespace orxdec
