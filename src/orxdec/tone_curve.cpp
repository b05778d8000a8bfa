// The tone curve in Q15 fixed point: x to the power r is expanded as a cubic
// around x = 0.5 over the middle half of the range, and the lower quarters
// come from the same samples at half the argument (x^r at x/2 is 2^-r x^r).
#include "orxdec/tone_curve.h"

namespace orxdec {
namespace {

constexpr int64_t kOne = 32768;

int64_t Mul(int64_t a, int64_t b) { return (a * b + 0x4000) >> 15; }

}  // namespace

bool ToneCurveBuild(uint32_t a, uint32_t b, uint8_t curve[256]) {
  if (a < 100 || a > 250 || b < 100 || b > 250) return false;
  const int64_t lo = a < b ? a : b, hi = a < b ? b : a;
  const int64_t r = lo * kOne / hi;
  // 2^-r as a polynomial in r.
  int64_t t = 315 - Mul(44, r);
  t = -1819 + Mul(r, t);
  t = 7872 + Mul(r, t);
  t = -22713 + Mul(r, t);
  const int64_t c0 = kOne + Mul(r, t);
  int64_t pw[7];
  pw[1] = c0;
  for (int k = 2; k <= 6; ++k) pw[k] = Mul(pw[k - 1], c0);
  const int64_t c1 = 2 * Mul(r, c0);
  const int64_t c2 = Mul(kOne - r, c1);
  const int64_t c3 = Mul(Mul(2 * kOne - r, 21785), c2);
  int64_t s[128];
  for (int k = 0; k < 128; ++k) {
    const int64_t d = k == 0 ? -8192 : static_cast<int64_t>(k) * 32897 / 256 - 8192;
    s[k] = Mul(Mul(Mul(c3, d) - c2, d) + c1, d) + c0;
  }
  int64_t q[256];
  for (int k = 0; k < 128; ++k) q[64 + k] = s[k];
  for (int k = 0; k < 32; ++k) q[32 + k] = Mul(pw[1], s[2 * k]);
  for (int k = 0; k < 16; ++k) q[16 + k] = Mul(pw[2], s[4 * k]);
  for (int k = 0; k < 8; ++k) q[8 + k] = Mul(pw[3], s[8 * k]);
  for (int k = 0; k < 4; ++k) q[4 + k] = Mul(pw[4], s[16 * k]);
  q[3] = Mul(pw[5], q[96]);
  q[2] = Mul(pw[5], s[0]);
  q[1] = Mul(pw[6], s[0]);
  q[0] = 0;
  for (int k = 0; k < 64; ++k) q[192 + k] = q[191] + (k + 1) * (kOne - q[191]) / 64;
  int T[256];
  for (int i = 0; i < 256; ++i) {
    int64_t v = (q[i] * 255 + 0x4000) >> 15;
    T[i] = static_cast<int>(v < 0 ? 0 : v > 255 ? 255 : v);
  }
  if (b < a) {
    // The inverse: each output value v covers the inputs that T sends nearest to it.
    int D[255];
    for (int i = 0; i < 255; ++i) D[i] = T[i + 1] - T[i] < 0 ? 0 : T[i + 1] - T[i];
    int inv[256];
    int pos = 0;
    for (int m = D[0] / 2; pos <= m && pos < 255; ++pos) inv[pos] = 0;
    for (int v = 1; v <= 254 && pos < 255; ++v)
      for (int n = D[v - 1] + D[v] / 2 - D[v - 1] / 2; n > 0 && pos < 255; --n) inv[pos++] = v;
    for (; pos < 255; ++pos) inv[pos] = 254;  // a short curve ends at its last step
    inv[255] = 255;
    for (int i = 0; i < 256; ++i) T[i] = inv[i];
  }
  for (int i = 0; i < 256; ++i) curve[i] = static_cast<uint8_t>(T[i]);
  return true;
}

void ToneCurveApply(uint8_t *rows, int count, int stride, int width, int step, const uint8_t curve[256]) {
  for (int y = 0; y < count; ++y) {
    uint8_t *p = rows + static_cast<long>(y) * stride;
    for (int x = 0; x < width; ++x, p += step) {
      p[0] = curve[p[0]];
      p[1] = curve[p[1]];
      p[2] = curve[p[2]];
    }
  }
}

}  // namespace orxdec
