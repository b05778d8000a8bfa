// The gamma tone curve: 256 bytes that map a channel value to a channel
// value, built from a pair of gamma values in hundredths.
#pragma once

#include <cstdint>

namespace orxdec {

// Curve approximating 255 * (i / 255) to the power min(a, b) / max(a, b),
// inverted when b < a (the power wanted is then above 1). False when either
// value lies outside 100 to 250.
bool ToneCurveBuild(uint32_t a, uint32_t b, uint8_t curve[256]);

// Replaces the three channel bytes of every pixel of each row by their curve values.
void ToneCurveApply(uint8_t *rows, int count, int stride, int width, int step, const uint8_t curve[256]);

}  // namespace orxdec
