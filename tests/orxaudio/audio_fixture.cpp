/*
 * Runs sox through the shell to get reference sound that does not depend on the engine under test.
 * Sound comes back through a pipe as raw 16-bit little-endian bytes, which are turned into samples
 * and can then be compared by their root mean square difference. A command that fails gives an
 * empty result and no error, so callers check for sox and for the sample count.
 */
#include "audio_fixture.h"

#include <cmath>
#include <cstdio>

namespace kxatest {

std::string Capture(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

bool HaveSox() { return system("command -v sox >/dev/null 2>&1") == 0; }

// Puts each byte pair together low byte first, whatever the host's byte order. An odd last byte is
// dropped.
static std::vector<int16_t> AsSamples(const std::string& raw) {
  std::vector<int16_t> v(raw.size() / 2);
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = int16_t(uint16_t(uint8_t(raw[2 * i]) | uint8_t(raw[2 * i + 1]) << 8));
  return v;
}

std::vector<int16_t> SoxReadWav(const std::string& path, int* rate) {
  *rate = std::atoi(Capture("sox --i -r '" + path + "' 2>/dev/null").c_str());
  return AsSamples(Capture("sox '" + path + "' -t raw -e signed -b 16 -L - 2>/dev/null"));
}

std::vector<int16_t> SoxResample(const std::vector<int16_t>& src, int srcRate, int outRate,
                                 const std::string& scratch) {
  // sox reads the source from this scratch file, which must be closed before the command runs. It
  // is written low byte first to match the -L option.
  FILE* f = fopen(scratch.c_str(), "wb");
  for (int16_t s : src) {
    uint8_t b[2] = {uint8_t(s), uint8_t(uint16_t(s) >> 8)};
    fwrite(b, 1, 2, f);
  }
  fclose(f);
  return AsSamples(Capture("sox -t raw -r " + std::to_string(srcRate) + " -e signed -b 16 -L -c 1 '" + scratch +
                           "' -t raw -e signed -b 16 -L - rate " + std::to_string(outRate) + " 2>/dev/null"));
}

// Leaves out skip samples at both ends of the shorter input: 19200 samples with a skip of 200
// compare 18800. If nothing is left the result is 1e9, so an upper-bound check fails instead of
// passing on empty sound.
double RmsDiff(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t skip) {
  size_t n = std::min(a.size(), b.size());
  double sum = 0;
  size_t k = 0;
  for (size_t i = skip; i + skip < n; ++i, ++k) {
    double d = double(a[i]) - double(b[i]);
    sum += d * d;
  }
  return k ? std::sqrt(sum / double(k)) : 1e9;
}

}  // namespace kxatest
