// Feeds arbitrary bytes to orxread: the first byte picks the reader, the
// option and the piece size, the rest is the file.
#include <cstdint>
#include <cstdlib>

#include "orxread/orxread.h"

namespace {
// Refuses blocks a fuzzed header could ask for in the gigabytes.
void *LimitedAllocate(size_t n) { return n > (64u << 20) ? nullptr : std::malloc(n); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool once = [] {
    KxEnvironment env = {sizeof env, LimitedAllocate, std::free};
    KxSetEnvironment(&env);
    return true;
  }();
  (void)once;
  if (size < 1) return 0;
  const uint32_t tags[] = {KX_TAG_AUTO, KX_TAG_BMP, KX_TAG_GIF, KX_TAG_JPEG};
  KxfirOpenRecord open = {sizeof open, (data[0] >> 2) & 1u, tags[data[0] & 3]};
  uint32_t piece = 1u + (data[0] >> 3) * 37u;
  ++data;
  --size;
  KxfirFrame f{};
  f.size = KXFIR_FRAME_FULL_SIZE;
  KxfirReader *r = nullptr;
  uint32_t used = 0;
  if (KxfirCreate(&r, &open, &f, data, static_cast<uint32_t>(size), &used) != 0) return 0;
  size_t pos = used;
  for (int calls = 0; calls < 200000; ++calls) {
    uint32_t n = static_cast<uint32_t>(size - pos < piece ? size - pos : piece);
    f.size = KXFIR_FRAME_FULL_SIZE;
    uint32_t rc = KxfirInput(r, &f, data + pos, n);
    pos += static_cast<uint32_t>(f.consumed);
    if (f.row_present) {
      volatile uint8_t sink = 0;
      size_t bytes = (static_cast<size_t>(f.width) * f.depth + 7) / 8;
      for (size_t i = 0; i < bytes; i += 61) sink = sink + f.row[i];
      continue;
    }
    if (rc == KXFIR_FRAME_DONE) continue;
    if (rc != 0 && rc != KXFIR_NEED_DATA) break;
    if (pos >= size || (rc == KXFIR_NEED_DATA && n == size - pos)) break;
  }
  KxfirDestroy(r);
  return 0;
}
