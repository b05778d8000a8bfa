// Feeds subband data records to orxdec behind a header of a small picture:
// byte 0 the width (1 to 64), byte 1 the height, byte 2 the header flags and
// whether the stream comes whole; then records, each a 2-byte length and
// its payload.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "orxdec/orxdec.h"

namespace {
void Record(std::vector<uint8_t> &s, uint32_t type, const uint8_t *p, uint32_t n) {
  uint32_t v = n + 1;
  s.push_back(static_cast<uint8_t>(v % 128));
  s.push_back(static_cast<uint8_t>(v / 128));
  s.push_back(static_cast<uint8_t>(type));
  s.insert(s.end(), p, p + n);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) return 0;
  const uint8_t w = static_cast<uint8_t>(1 + data[0] % 64), h = static_cast<uint8_t>(1 + data[1] % 64);
  const bool whole = (data[2] & 0x80) != 0;
  std::vector<uint8_t> s = {'K', 'X', 4, 12, 0, 0, 0, 0};
  const uint8_t head[6] = {21, static_cast<uint8_t>(data[2] & 3), w, 0, h, 0};
  Record(s, 64, head, 6);
  size_t pos = 3;
  while (pos + 2 <= size) {
    uint32_t n = data[pos] | (data[pos + 1] << 8);
    pos += 2;
    if (n > size - pos) n = static_cast<uint32_t>(size - pos);
    if (n > 32000) n = 32000;
    Record(s, 65, data + pos, n);
    pos += n;
  }
  s.push_back(0xC0 | 11);
  KxDecompressParams p{};
  p.size = sizeof p;
  p.depth = 24;
  p.flags = whole ? KX_F_WHOLE : KX_F_INCREMENTAL;
  KxDecompressorHandle d = nullptr;
  if (KxInitDecompress(&d, &p) != 0) return 0;
  size_t at = 0;
  const size_t piece = whole ? s.size() : 97;
  for (int calls = 0; calls < 100000 && at < s.size(); ++calls) {
    uint32_t n = static_cast<uint32_t>(s.size() - at < piece ? s.size() - at : piece);
    int32_t updated = 0;
    if (KxDecompressImageBlock(d, s.data() + at, n, &updated) != 0) break;
    KxDecompressInfo info{};
    info.size = sizeof info;
    KxGetDecompressInfo(d, &info);
    if (info.end || info.consumed == 0) break;
    at += static_cast<size_t>(info.consumed);
  }
  KxDestroyDecompressor(d);
  return 0;
}
