// Stream bytes through every reader of orxaudio: stream input and play-length
// query, raw decoding, the PCM and auxiliary decoders.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "orxaudio/orxaudio.h"
#include "platform/sound/xvt_wave.h"

// Ends any start-up already open, then starts the engine without a sound device. The device choice
// has to come before the start-up to take effect.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  int32_t st[8];
  while (KxAStatus(st, sizeof st) != KXA_InitErr) KxAShutDown();
  xvt_wave_use_none();
  return KxAStartUp();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int32_t ms = 0;
  KxAGetStreamInfo(data, int32_t(size), &ms);
  uint32_t id = 0;
  if (KxAOpen(&id) == 0) {
    // Offers the input in about two halves so that records get split. For 10 bytes the first piece
    // is 6; if none of it is taken, half becomes all 10 and the next call offers everything.
    size_t at = 0, half = size / 2 + 1;
    for (int i = 0; i < 4 && at < size; ++i) {
      int32_t used = 0;
      size_t n = std::min(half, size - at);
      if (KxAInputStream(id, data + at, int32_t(n), &used) != 0) break;
      at += size_t(used);
      if (used == 0) half = size - at;
    }
    KxaRawDecode* raw = nullptr;
    int32_t block = 0, skipped = 0;
    if (KxARawDecodeInit(id, 32, 0, &block, &skipped, &raw) == 0) {
      std::vector<uint8_t> buf(static_cast<size_t>(block));
      int32_t n = 0;
      // The limit of 200 calls keeps one input from running on without end.
      for (int i = 0; i < 200 && KxARawDecodeGetData(raw, block, buf.data(), &n) == 0; ++i) {
      }
      KxARawDecodeDone(raw);
    }
    // The stream table has 128 places, so a stream left open by each run would soon make KxAOpen
    // fail and stop this part from being tested.
    KxAClose(id);
  }
  KxaPcmDecoder* d = nullptr;
  if (KxAPCMOpen(&d, nullptr) == 0) {
    std::vector<uint8_t> out(8000);
    size_t at = 0;
    for (int i = 0; i < 1000 && at < size; ++i) {
      int32_t produced = 0, taken = 0;
      if (KxAPCMDecode(d, data + at, int32_t(size - at), out.data(), int32_t(out.size()), &produced, &taken))
        break;
      at += size_t(taken);
      // With neither input taken nor output produced, another call would only repeat itself.
      if (taken == 0 && produced == 0) break;
    }
    KxAPCMClose(d);
  }
  // The auxiliary decoder uses the same handle type, so the variable is used again after its first
  // decoder is closed.
  if (KxAAuxOpen(&d) == 0) {
    int32_t t = 0, breaks[4], count = 0, taken = 0;
    KxAAuxDecode(d, data, int32_t(size), 4, &t, breaks, &count, &taken);
    KxAAuxClose(d);
  }
  return 0;
}
