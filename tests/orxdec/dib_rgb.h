// Test helpers over decoded pictures: a packed DIB (locked bytes: header,
// colour table, bottom-up rows of 4, 8, 16, 24 or 32 bits) as top-down RGB,
// and the largest difference between two byte strings.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// Turns one locked DIB into three bytes a pixel, so that pictures of different depths can be
// compared by MaxDiff, which yields one number for a test to hold against its tolerance.
inline std::vector<uint8_t> DibBytesRgb(const uint8_t *p, int *w = nullptr, int *hh = nullptr) {
  int32_t width, height;
  uint16_t bits;
  std::memcpy(&width, p + 4, 4);
  std::memcpy(&height, p + 8, 4);
  std::memcpy(&bits, p + 14, 2);
  if (w) *w = width;
  if (hh) *hh = height;
  const uint8_t *table = p + 40;
  // Up to 8 bits the pixels follow a full table of four-byte entries: 64 bytes at depth 4, 1024 at
  // depth 8.
  const uint8_t *rows = table + (bits <= 8 ? (4u << bits) : 0);
  // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, giving 16 bytes.
  const int stride = (width * bits + 31) / 32 * 4;
  std::vector<uint8_t> rgb;
  for (int y = 0; y < height; ++y) {
    const uint8_t *row = rows + static_cast<size_t>(height - 1 - y) * stride;
    for (int x = 0; x < width; ++x) {
      uint8_t r, g, b;
      if (bits == 4 || bits == 8) {
        const uint8_t index = bits == 8 ? row[x] : (x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4);
        const uint8_t *e = table + index * 4;
        b = e[0], g = e[1], r = e[2];
      } else if (bits == 16) {
        uint32_t v = row[x * 2] | (row[x * 2 + 1] << 8);
        // Five bits widen by a shift alone, so full intensity 31 becomes 248.
        r = static_cast<uint8_t>(((v >> 10) & 31) << 3), g = static_cast<uint8_t>(((v >> 5) & 31) << 3),
        b = static_cast<uint8_t>((v & 31) << 3);
      } else {
        const uint8_t *q = row + x * (bits / 8);
        b = q[0], g = q[1], r = q[2];
      }
      rgb.insert(rgb.end(), {r, g, b});
    }
  }
  return rgb;
}

inline int MaxDiff(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
  // A size mismatch scores 256, above the largest byte difference of 255.
  if (a.size() != b.size()) return 256;
  int m = 0;
  for (size_t i = 0; i < a.size(); ++i) m = std::max(m, std::abs(int(a[i]) - int(b[i])));
  return m;
}
