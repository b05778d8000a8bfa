// Test helpers over the exported decompressor: parameters (decode_params.h),
// feeding a stream in pieces, and a DIB's pixels as top-down RGB.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "decode_params.h"
#include "dib_rgb.h"
#include "orxdec/orxdec.h"

namespace orxtest {

using Bytes = std::vector<uint8_t>;

struct Fed {
  uint32_t last_rc = 0;
  int updates = 0;
  KxDecompressInfo info{};
  KxHandle image = nullptr, mask = nullptr;
  size_t fed = 0;
};

// Feeds the bytes in pieces of `chunk` (0 = whole), re-offering what was not consumed.
inline Fed Feed(KxDecompressorHandle d, const Bytes &data, size_t chunk = 0) {
  Fed r;
  if (chunk == 0) chunk = data.size() ? data.size() : 1;
  size_t pos = 0;
  for (int guard = 0; guard < 1000000; ++guard) {
    uint32_t n = static_cast<uint32_t>(std::min(chunk, data.size() - pos));
    int32_t updated = 0;
    r.last_rc = KxDecompressImageBlock(d, data.data() + pos, n, &updated);
    r.info.size = sizeof r.info;
    KxGetDecompressInfo(d, &r.info);
    pos += static_cast<size_t>(r.info.consumed);
    r.updates += updated;
    if (r.last_rc || r.info.end || r.info.next_image || pos >= data.size()) break;
  }
  r.fed = pos;
  KxGetImage(d, &r.image);
  KxGetMask(d, &r.mask);
  return r;
}

// A DIB's pixels as top-down RGB.
inline Bytes DibRgb(KxHandle h, int *w = nullptr, int *hh = nullptr) {
  Bytes rgb = DibBytesRgb(static_cast<const uint8_t *>(KxGlobalLock(h)), w, hh);
  KxGlobalUnlock(h);
  return rgb;
}

}  // namespace orxtest
