// The subband codec's CDF 9/7 synthesis, one dimension and one level, in
// 16-bit fixed point (taps x 65536) with whole-sample symmetric edges.
#pragma once

#include <cstdint>

namespace orxdec {

// `low` holds (n + 1) / 2 samples (even positions), `high` n / 2 (odd
// positions); `out` gets n samples. The low band's part is rounded, the
// detail part truncated, each by 16 bits.
void Synthesis1D(const int32_t *low, const int32_t *high, int n, int32_t *out);

// The same taps for the vertical pass: kSynthesisLow[a] and kSynthesisHigh[a]
// at a distance a from the centre, and the mirrored position of p in a
// signal of n samples.
extern const int32_t kSynthesisLow[4];
extern const int32_t kSynthesisHigh[5];
int SynthesisMirror(int p, int n);

}  // namespace orxdec
