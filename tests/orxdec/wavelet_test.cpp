// The CDF 9/7 synthesis against python3-pywt's bior4.4 reconstruction,
// and its mirrored edges from hand-worked values.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "orxdec/wavelet.h"

namespace {

TEST(Wavelet, MirroredLeftEdge) {
  // Low band only: the even output 0 is 51674 L(0) - 5334 L(1), rounded.
  const int32_t low[4] = {1000, -300, 50, 7}, high[4] = {0, 0, 0, 0};
  int32_t out[8];
  orxdec::Synthesis1D(low, high, 8, out);
  EXPECT_EQ(out[0], (51674 * 1000 - 5334 * -300 + 32768) >> 16);
  // One sample mirrors into a constant signal, which the low-pass
  // synthesis scales by 46340 / 65536 (51674 - 2 x 2667).
  const int32_t one = 65536;
  int32_t y;
  orxdec::Synthesis1D(&one, nullptr, 1, &y);
  EXPECT_EQ(y, 46340);
}

// pywt's detail band has the opposite sign; with periodic edges the
// interior samples must agree with ours, whose edges mirror.
TEST(Wavelet, InteriorMatchesPywtBior44) {
  const int half = 48, n = 2 * half;
  std::mt19937 rng(97);
  std::vector<int32_t> low(half), high(half);
  for (auto &v : low) v = static_cast<int32_t>(rng() % 20001) - 10000;
  for (auto &v : high) v = static_cast<int32_t>(rng() % 4001) - 2000;
  std::string in = std::string(BRELVO_BINARY_DIR) + "/orxdec_wavelet_in.txt", out = in + ".out";
  {
    std::ofstream f(in);
    for (int32_t v : low) f << v << ' ';
    f << '\n';
    for (int32_t v : high) f << v << ' ';
    f << '\n';
  }
  std::string cmd = "/usr/bin/python3 -c \"import sys, pywt, numpy as np; "
                    "a, d = [np.array(l.split(), dtype=float) for l in open(sys.argv[1])]; "
                    "open(sys.argv[2], 'w').write(' '.join('%.4f' % v for v in "
                    "pywt.idwt(a, -d, 'bior4.4', mode='periodization')))\" " + in + " " + out;
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "python3-pywt is needed";
  std::vector<double> want;
  {
    std::ifstream f(out);
    double v;
    while (f >> v) want.push_back(v);
  }
  ASSERT_EQ(want.size(), static_cast<size_t>(n));
  std::vector<int32_t> got(n);
  orxdec::Synthesis1D(low.data(), high.data(), n, got.data());
  double worst = 0;
  for (int m = 8; m < n - 8; ++m) worst = std::max(worst, std::abs(got[m] - want[m]));
  EXPECT_LE(worst, 2.0);  // 16-bit taps and the truncated detail part
  std::remove(in.c_str());
  std::remove(out.c_str());
}

}  // namespace
