// Test-side bit writing and prefix-code encoding for the Orx codecs'
// streams: canonical codes from lengths and the compact code-length coding.
// Tests only; written apart from the decoder so the two check each other.
#pragma once

#include <cstdint>
#include <vector>

namespace orxtest {

class BitWriter {
 public:
  // `n` bits of `v`, most significant first.
  void Put(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) {
      if (bits_ % 8 == 0) bytes_.push_back(0);
      if ((v >> i) & 1u) bytes_.back() |= static_cast<uint8_t>(0x80u >> (bits_ % 8));
      ++bits_;
    }
  }
  void Align() { bits_ = (bits_ + 7) / 8 * 8; }
  size_t bits() const { return bits_; }
  const std::vector<uint8_t> &bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t bits_ = 0;
};

struct Code {
  uint32_t value;
  int length;
};

// Canonical codes: by length, then by symbol, each length's first code
// following the previous length's last one shifted left.
inline std::vector<Code> CanonicalCodes(const std::vector<uint8_t> &lengths) {
  std::vector<Code> codes(lengths.size(), Code{0, 0});
  uint32_t value = 0;
  for (int len = 1; len <= 16; ++len) {
    for (size_t s = 0; s < lengths.size(); ++s)
      if (lengths[s] == len) codes[s] = {value++, len};
    value <<= 1;
  }
  return codes;
}

inline void PutCode(BitWriter &w, const std::vector<Code> &codes, size_t symbol) {
  w.Put(codes[symbol].value, codes[symbol].length);
}

// The lengths this encoder gives the nine code-length symbols (complete).
inline const std::vector<uint8_t> &LengthSymbolLengths() {
  static const std::vector<uint8_t> k = {2, 3, 3, 3, 3, 4, 4, 4, 4};
  return k;
}

// Writes the ranks that announce LengthSymbolLengths().
inline void PutLengthSymbolRanks(BitWriter &w) {
  int free_at[9];
  for (int k = 1; k <= 8; ++k) free_at[k] = 1 << k;
  const auto &want = LengthSymbolLengths();
  for (int j = 0; j < 9; ++j) {
    int k = want[j];
    int rank = 0;
    for (int m = 1; m < k; ++m) rank += free_at[m] != 0;
    if (free_at[8] != 0 && j < 8) {
      static const uint32_t kRankCode[9][2] = {{0, 2}, {1, 2}, {4, 3}, {10, 4}, {11, 4},
                                               {12, 4}, {13, 4}, {14, 4}, {15, 4}};
      w.Put(kRankCode[rank][0], static_cast<int>(kRankCode[rank][1]));
    }
    for (int m = k; m >= 1; --m)
      if (free_at[m]-- % 2 != 0) break;
    for (int m = k + 1; m <= 8; ++m) free_at[m] -= 1 << (m - k);
  }
}

// The compact code-length coding of `lengths` (each 0 to 16).
inline void PutCodeLengths(BitWriter &w, const std::vector<uint8_t> &lengths) {
  PutLengthSymbolRanks(w);
  const auto codes = CanonicalCodes(LengthSymbolLengths());
  static const uint32_t kRunBase[9] = {3, 4, 6, 10, 18, 34, 66, 130, 258};
  uint32_t prev = 8, repeats = 0;
  for (size_t i = 0; i < lengths.size();) {
    uint32_t v = lengths[i];
    size_t same = 0;
    while (i + same < lengths.size() && lengths[i + same] == v) ++same;
    if (v == 0) {
      if (same >= 2) {
        uint32_t run = same > 512 ? 512 : static_cast<uint32_t>(same);
        int j = 0;
        while ((2u << j) <= run - 1 && j < 8) ++j;
        PutCode(w, codes, 8);
        for (int b = 0; b < j; ++b) w.Put(1, 1);
        if (j < 8) w.Put(0, 1);
        w.Put(run - 1 - (1u << j), j);
        i += run;
      } else {
        PutCode(w, codes, 7);
        ++i;
      }
      repeats = 0;
    } else if (v == prev) {
      if (repeats <= 8 && same >= kRunBase[repeats]) {
        uint32_t most = kRunBase[repeats] + (repeats ? (1u << repeats) - 1 : 0);
        uint32_t run = same < most ? static_cast<uint32_t>(same) : most;
        PutCode(w, codes, 6);
        if (repeats) w.Put(run - kRunBase[repeats], static_cast<int>(repeats));
        i += run;
        repeats = 0;
      } else {
        PutCode(w, codes, 0);
        ++repeats, ++i;
      }
    } else {
      uint32_t diff = (v - prev) & 15u;
      bool minus = diff > 8;
      uint32_t d = minus ? 16 - diff : diff;
      if (d <= 4) {
        PutCode(w, codes, d);
      } else {
        PutCode(w, codes, 5);
        w.Put(d - 5, 2);
      }
      w.Put(minus ? 1 : 0, 1);
      prev = v, repeats = 0, ++i;
    }
  }
}

}  // namespace orxtest
