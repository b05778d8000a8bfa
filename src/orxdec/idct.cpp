// Rows first, then columns; the row pass keeps two extra bits of precision,
// which the column pass keeps as well, giving x4 units. The passes work in
// 64 bits: a stream's coefficients are outside input, and the largest ones
// overflow 32-bit sums (the results are cut to 16 bits as before).
#include "orxdec/idct.h"

namespace orxdec {

namespace {

// Turns one 8x8 block of coefficients into 8x8, 4x4 or 2x2 results, keeping nothing between calls.
// The two larger forms run a one-dimensional pass over the rows into a local work array, then the
// same pass over its columns; the 2x2 form computes its four results directly. A block whose only
// coefficient is in[0] = 80 gives 40 everywhere in all three forms, which is a sample value of 10.
constexpr int kConstBits = 13;
constexpr int64_t kF0298 = 2446, kF0390 = 3196, kF0541 = 4433, kF0765 = 6270, kF0899 = 7373, kF1175 = 9633,
                  kF1501 = 12299, kF1847 = 15137, kF1961 = 16069, kF2053 = 16819, kF2562 = 20995, kF3072 = 25172;

// One 8-point pass over in[0], in[step], ...; results before descaling.
void Pass(const int64_t *in, int step, int64_t out[8]) {
  int64_t z2 = in[2 * step], z3 = in[6 * step];
  int64_t z1 = (z2 + z3) * kF0541;
  int64_t tmp2 = z1 - z3 * kF1847;
  int64_t tmp3 = z1 + z2 * kF0765;
  z2 = in[0], z3 = in[4 * step];
  int64_t tmp0 = (z2 + z3) * (1 << kConstBits);
  int64_t tmp1 = (z2 - z3) * (1 << kConstBits);
  const int64_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3, tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;

  // The even half is now held in tmp10 to tmp13, so tmp0 to tmp3 are reused for the odd
  // coefficients. The sums z1 to z4 must be taken before the next lines scale tmp0 to tmp3.
  tmp0 = in[7 * step], tmp1 = in[5 * step], tmp2 = in[3 * step], tmp3 = in[step];
  z1 = tmp0 + tmp3, z2 = tmp1 + tmp2, z3 = tmp0 + tmp2;
  int64_t z4 = tmp1 + tmp3;
  const int64_t z5 = (z3 + z4) * kF1175;
  tmp0 *= kF0298, tmp1 *= kF2053, tmp2 *= kF3072, tmp3 *= kF1501;
  z1 *= -kF0899, z2 *= -kF2562, z3 *= -kF1961, z4 *= -kF0390;
  z3 += z5, z4 += z5;
  tmp0 += z1 + z3, tmp1 += z2 + z4, tmp2 += z2 + z3, tmp3 += z1 + z4;

  // Odd terms change sign at the mirrored position, so each pair of outputs shares one sum and one
  // difference.
  out[0] = tmp10 + tmp3, out[7] = tmp10 - tmp3;
  out[1] = tmp11 + tmp2, out[6] = tmp11 - tmp2;
  out[2] = tmp12 + tmp1, out[5] = tmp12 - tmp1;
  out[3] = tmp13 + tmp0, out[4] = tmp13 - tmp0;
}

// Adds half the divisor before shifting, so halves round up: 3 by one bit gives 2, -3 gives -1.
int64_t Descale(int64_t v, int bits) { return (v + (1 << (bits - 1))) >> bits; }

}  // namespace

void InverseDct(const int16_t in[64], int16_t out[64]) {
  int64_t work[64];
  for (int y = 0; y < 8; ++y) {
    const int16_t *r = in + y * 8;
    int64_t *w = work + y * 8;
    // With only r[0] set, Pass would give r[0] * 8192 in each place, and descaling by 11 bits
    // makes that exactly r[0] * 4.
    if (!(r[1] | r[2] | r[3] | r[4] | r[5] | r[6] | r[7])) {
      for (int x = 0; x < 8; ++x) w[x] = r[0] * 4;
      continue;
    }
    int64_t row[8], res[8];
    for (int x = 0; x < 8; ++x) row[x] = r[x];
    Pass(row, 1, res);
    for (int x = 0; x < 8; ++x) w[x] = Descale(res[x], 11);
  }
  for (int x = 0; x < 8; ++x) {
    int64_t res[8];
    Pass(work + x, 8, res);
    for (int y = 0; y < 8; ++y) out[y * 8 + x] = static_cast<int16_t>(Descale(res[y], 16));
  }
}

namespace {

// One 4-point pass: coefficients c0 to c3, results before descaling.
void Pass4(int64_t c0, int64_t c1, int64_t c2, int64_t c3, int64_t out[4]) {
  // The scale is 2^14 here, one bit more than in Pass, so InverseDct4 shifts by 12 and 17 where
  // InverseDct shifts by 11 and 16.
  const int64_t e = c0 * 16384, d = 15137 * c2;
  out[0] = d + 7373 * c3 + 20995 * c1 + e;
  out[1] = 8697 * c1 + e - 17799 * c3 - d;
  out[2] = 17799 * c3 + e - d - 8697 * c1;
  out[3] = d + e - 7373 * c3 - 20995 * c1;
}

}  // namespace

void InverseDct4(const int16_t in[64], int16_t out[16]) {
  int64_t work[16];
  for (int y = 0; y < 4; ++y) {
    const int16_t *r = in + y * 8;
    int64_t *w = work + y * 4;
    if (!(r[1] | r[2] | r[3])) {
      for (int x = 0; x < 4; ++x) w[x] = r[0] * 4;
      continue;
    }
    int64_t res[4];
    Pass4(r[0], r[1], r[2], r[3], res);
    for (int x = 0; x < 4; ++x) w[x] = (res[x] + 2048) >> 12;
  }
  for (int x = 0; x < 4; ++x) {
    const int64_t c0 = work[x], c1 = work[4 + x], c2 = work[8 + x], c3 = work[12 + x];
    if (!(c1 | c2 | c3)) {
      // The same value as the full pass: (c0 * 16384 + 65536) >> 17 reduces to this.
      for (int y = 0; y < 4; ++y) out[y * 4 + x] = static_cast<int16_t>((c0 + 4) >> 3);
      continue;
    }
    int64_t res[4];
    Pass4(c0, c1, c2, c3, res);
    for (int y = 0; y < 4; ++y) out[y * 4 + x] = static_cast<int16_t>((res[y] + 65536) >> 17);
  }
}

void InverseDct2(const int16_t in[64], int16_t out[4]) {
  // 32 bits are enough: even with extreme coefficients the sums stay below 2^30. With in[1] = 10
  // alone, the left results are 5 and the right ones -5.
  const int32_t a = in[8], b = in[1], d = 6726 * in[9], e = in[0] * 8192, s = 7423 * (a + b);
  out[0] = static_cast<int16_t>((s + d + e + 8192) >> 14);
  out[1] = static_cast<int16_t>((7423 * (a - b) + e - d + 8192) >> 14);
  out[2] = static_cast<int16_t>((7423 * (b - a) + e - d + 8192) >> 14);
  out[3] = static_cast<int16_t>((d + e - s + 8192) >> 14);
}

}  // namespace orxdec
