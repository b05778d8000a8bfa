// Test helpers: a 24-bit BMP made in memory, and one decompressor fed a
// whole file, its information block and a copy of its image DIB.
#pragma once
#include <cstdint>
#include <vector>

#include "orxdec/orxdec.h"

inline void PutLe(std::vector<uint8_t> &b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A bottom-up BMP of top-down red, green, blue pixels.
inline std::vector<uint8_t> Bmp24(int w, int h, const std::vector<uint8_t> &rgb) {
  const int stride = (w * 3 + 3) / 4 * 4;
  std::vector<uint8_t> b = {'B', 'M'};
  PutLe(b, 54 + stride * h, 4), PutLe(b, 0, 4), PutLe(b, 54, 4);
  PutLe(b, 40, 4), PutLe(b, w, 4), PutLe(b, h, 4), PutLe(b, 1, 2), PutLe(b, 24, 2);
  for (int i = 0; i < 6; ++i) PutLe(b, 0, 4);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t *p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      b.insert(b.end(), {p[2], p[1], p[0]});
    }
    b.resize(b.size() + (stride - w * 3));
  }
  return b;
}

struct Decoded {
  uint32_t rc = 0;
  KxDecompressInfo info{};
  std::vector<uint8_t> dib;  // a copy of the packed DIB
};

// Feeds the whole file in one call, then destroys the decompressor.
inline Decoded DecodeWhole(KxDecompressorHandle d, const std::vector<uint8_t> &file) {
  Decoded o;
  int32_t updated = 0;
  o.rc = KxDecompressImageBlock(d, file.data(), static_cast<uint32_t>(file.size()), &updated);
  o.info.size = sizeof o.info;
  KxGetDecompressInfo(d, &o.info);
  KxHandle img = nullptr;
  KxGetImage(d, &img);
  KxDestroyDecompressor(d);
  if (img) {
    auto *p = static_cast<const uint8_t *>(KxGlobalLock(img));
    o.dib.assign(p, p + KxGlobalSize(img));
    KxGlobalFree(img);
  }
  return o;
}
