// Feeds arbitrary bytes to the lossless decompressor in pieces, with small
// output room and partition resets whenever a part is complete.
#include <cstdint>
#include <vector>

#include "orxdec/orxdec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const uint32_t piece = 1u + (data[0] & 15u) * 37u, room = 1u + (data[0] >> 4) * 211u;
  ++data, --size;
  LosslessDecompressor *d = nullptr;
  if (KxLosslessDecompressCreate(&d) != 0) return 0;
  std::vector<uint8_t> out(room);
  size_t pos = 0;
  for (int calls = 0; calls < 20000; ++calls) {
    KxLosslessStatus s{};
    s.size = sizeof s;
    uint32_t n = static_cast<uint32_t>(size - pos < piece ? size - pos : piece);
    if (KxLosslessDecompressBlock(d, data + pos, n, out.data(), room, &s) != 0) break;
    pos += s.call_consumed;
    if (s.output_done == s.output_length) {
      if (KxLosslessDecompressPartitionReset(d) != 0) break;
    } else if (s.call_consumed == 0 && s.call_produced == 0) {
      break;
    }
  }
  KxLosslessDecompressDestroy(d);
  return 0;
}
