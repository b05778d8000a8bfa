// Taps fall onto the interleaved signal mirrored about its first and last
// sample; mirroring keeps a position's parity, so a tap on an even
// position always reads the low band and one on an odd position the high.
#include "orxdec/wavelet.h"

namespace orxdec {

const int32_t kSynthesisLow[4] = {51674, 27400, -2667, -4230};         // centre, 1, 2, 3 away
const int32_t kSynthesisHigh[5] = {55882, -24733, -7250, 1563, 2479};  // centre, 1 to 4 away

int SynthesisMirror(int p, int n) {
  if (n == 1) return 0;
  for (;;) {
    if (p < 0) p = -p;
    else if (p > n - 1) p = 2 * (n - 1) - p;
    else return p;
  }
}

void Synthesis1D(const int32_t *low, const int32_t *high, int n, int32_t *out) {
  for (int m = 0; m < n; ++m) {
    int64_t lo = 0, hi = 0;
    for (int t = -4; t <= 4; ++t) {
      int p = m - t, q = SynthesisMirror(p, n), a = t < 0 ? -t : t;
      if ((p & 1) == 0) {
        if (a <= 3) lo += static_cast<int64_t>(kSynthesisLow[a]) * low[q / 2];
      } else if (n > 1) {  // a lone sample has no high band
        hi += static_cast<int64_t>(kSynthesisHigh[a]) * high[(q - 1) / 2];
      }
    }
    out[m] = static_cast<int32_t>(((lo + 32768) >> 16) + (hi >> 16));
  }
}

}  // namespace orxdec
