// The block codec's integer inverse DCT (the slow-accurate factorisation
// with 13-bit constants). Results are in x4 units: four times the sample
// value, without the level offset.
#pragma once

#include <cstdint>

namespace orxdec {

// `in`: dequantised coefficients in natural (row-major) order.
void InverseDct(const int16_t in[64], int16_t out[64]);

// Reduced forms for previews, also in x4 units: a 4x4 result from
// coefficients 0 to 3 of each row and column, and a 2x2 result from
// coefficients 0, 1, 8 and 9 (row-major `out`).
void InverseDct4(const int16_t in[64], int16_t out[16]);
void InverseDct2(const int16_t in[64], int16_t out[4]);

}  // namespace orxdec
