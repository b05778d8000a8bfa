// Masking must never crash or read past the line, whatever its bytes.
#include <cstddef>
#include <cstdint>

#include "platform/net/sock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string out = net_mask_line(reinterpret_cast<const char*>(data), size);
  (void)out;
  return 0;
}
