// Feeds arbitrary bytes to orxdec in pieces: Orx framing and the foreign
// path, with palette maps, dithering, gamma and resizing.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "orxdec/orxdec.h"

namespace {
void *LimitedAllocate(size_t n) { return n > (64u << 20) ? nullptr : std::malloc(n); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool once = [] { return KxSetMemCallbacks(LimitedAllocate, std::free) == 0; }();
  (void)once;
  if (size < 1) return 0;
  const uint32_t depths[] = {8, 16, 24, 4};
  KxDecompressParams p{};
  p.size = sizeof p;
  p.depth = depths[data[0] & 3];
  p.flags = ((data[0] & 4) ? KX_F_INCREMENTAL : 0) | ((data[0] & 8) ? KX_F_MASK : 0) |
            ((data[0] & 16) ? KX_F_MULTI : 0) | ((data[0] & 32) ? KX_F_FIXED_PAL : 0);
  // Both of the last two: block-codec pictures give their miniature.
  if ((data[0] & 0x30) == 0x30) p.flags |= KX_F_MINIATURE;
  uint32_t piece = 1u + (data[0] >> 6) * 500u;
  // The output stage's options come from the input's length, so that the
  // bytes of a stream stay where its seed has them.
  const uint32_t opts = (static_cast<uint32_t>(size) * 2654435761u) >> 28;
  if (opts & 1) p.flags |= KX_F_DITHER;
  if (opts & 2) p.flags |= KX_F_GAMMA, p.gamma_source = 100, p.gamma_display = 220;
  if (opts & 4) p.resize_flags = 2, p.target_width = 8 + static_cast<uint32_t>(size % 61);
  uint8_t palette[16 * 4];
  for (int i = 0; i < 64; ++i) palette[i] = static_cast<uint8_t>(i * 37);
  if ((opts & 8) && p.depth <= 8) p.palette = palette, p.palette_count = 16;
  ++data, --size;
  KxDecompressorHandle d = nullptr;
  DecompressContext *context = nullptr;
  if (opts & 8) {
    if (KxCreateDecompressContext(&context, &p) != 0) return 0;
    if (KxCreateDecompressor(&d, context, nullptr) != 0) {
      KxDestroyDecompressContext(context);
      return 0;
    }
  } else if (KxInitDecompress(&d, &p) != 0) {
    return 0;
  }
  std::vector<KxHandle> taken;  // the caller's to free once the decompressor is gone
  size_t pos = 0;
  for (int calls = 0; calls < 100000 && pos < size; ++calls) {
    uint32_t n = static_cast<uint32_t>(size - pos < piece ? size - pos : piece);
    int32_t updated = 0;
    if (KxDecompressImageBlock(d, data + pos, n, &updated) != 0) break;
    KxDecompressInfo info{};
    info.size = sizeof info;
    KxGetDecompressInfo(d, &info);
    if (info.end) break;
    if (updated || info.next_image) {
      KxHandle img = nullptr, mask = nullptr;
      KxGetImage(d, &img);
      KxGetMask(d, &mask);
      if (img && taken.size() < 64) taken.push_back(img);
      if (mask && taken.size() < 64) taken.push_back(mask);
    }
    if (info.consumed == 0 && !info.next_image) break;
    pos += static_cast<size_t>(info.consumed);
  }
  KxDestroyDecompressor(d);
  if (context) KxDestroyDecompressContext(context);
  std::sort(taken.begin(), taken.end());
  taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
  for (KxHandle h : taken) KxGlobalFree(h);
  return 0;
}
