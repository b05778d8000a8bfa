// One sound block through orxsdec's query, header reader and decoder.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "orxsdec/orxsdec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // A static initializer runs once, so the hook is set up only on the first input.
  static bool hooked = KxaDecodeHook() == 0;
  (void)hooked;
  // The low bits of the first byte choose the decoder's options and the rest is the block. A first
  // byte of 5 gives 4 and 0 here and also sets the flag passed to KxaDecodeBlock.
  KxaDecodeParams p{(data[0] & 1) ? 4 : 0, (data[0] & 2) ? 8192 : 0};
  const uint8_t* b = data + 1;
  int32_t len = int32_t(size - 1 > 255 ? 255 : size - 1);
  uint32_t flags = 0;
  int32_t dur = 0;
  KxaDBlockQuery(b, len, &flags, &dur);
  KxaSoundHeader h{};
  KxaSpeechHeaderUnpack(b, len, &h);
  int32_t need = 0;
  if (KxaDecodeWorkSpaceNeeded(&need, &p) != 0) return 0;
  std::vector<uint8_t> work(size_t(need) + 16);
  KxaDecoder* d = nullptr;
  if (KxaDecodeCreate(&d, &p, work.data()) != 0) return 0;
  // Room for 240 ms of 16-bit sound at 22050 Hz: 10584 bytes.
  std::vector<uint8_t> out(22050 * 2 * 240 / 1000);
  int32_t produced = 0;
  uint32_t status = 0;
  if (len > 0) KxaDecodeBlock(d, b, len, out.data(), &produced, &status, data[0] & 4);
  // A reported length beyond the buffer stops the program, so the fuzzer records it even if no bad
  // write was noticed.
  if (size_t(produced) > out.size()) __builtin_trap();
  KxaDecodeDestroy(d);
  return 0;
}
