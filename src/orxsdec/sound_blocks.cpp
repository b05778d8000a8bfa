// Decoding of the sound block format described in orxsdec.h.
#include "orxsdec/orxsdec.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Turns sound blocks into mono PCM at the rate the decoder's mode selects. A caller sets the hook,
// asks for the workspace size, creates a decoder in memory it supplies, then feeds it one block at
// a time. ReadDataBlock unpacks a data block into the decoder's sample buffer, and KxaDecodeBlock
// resamples that buffer into the caller's output. No predictor or sample carries over between
// blocks, so each block decodes on its own.
const int kImaSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
const int kImaIndex[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// Only KxaDecodeCreate looks at this; a decoder that already exists keeps working after the
// unhook.
bool g_hooked = false;

}  // namespace

struct KxaDecoder {
  KxaDecodeParams params;
  int16_t samples[4000];  // one block's source samples
};

namespace {

// The source samples of a data block, or -1 when the block is malformed.
int ReadDataBlock(const uint8_t* b, int32_t len, int16_t* out, int cap, int* rate) {
  if (len < 5 || b[0] != KXA_KIND_DATA) return -1;
  int dur = b[2], codec = b[3], r100 = b[4];
  // The product must divide by 10 so that the sample count is whole: 25 ms at 500 Hz would be 12.5
  // samples and is rejected.
  if (dur < 1 || dur > 240 || r100 < 5 || r100 > 40 || (dur * r100) % 10 != 0) return -1;
  int n = dur * r100 / 10;
  if (n > cap) return -1;
  *rate = r100 * 100;
  const uint8_t* p = b + 5;
  int rest = len - 5;
  if (codec == KXA_CODEC_PCM8) {
    if (rest != n) return -1;
    // Centres the unsigned byte and widens it: 0 becomes -32768, 128 becomes 0, 255 becomes 32512.
    for (int i = 0; i < n; ++i) out[i] = int16_t((p[i] - 128) * 256);
    return n;
  }
  // An odd sample count leaves the last high nibble unused: 5 samples need 3 code bytes, so rest
  // must be 6.
  if (codec != KXA_CODEC_IMA4 || rest != 3 + (n + 1) / 2 || p[2] > 88) return -1;
  int pred = int16_t(uint16_t(p[0] << 8 | p[1]));
  int index = p[2];
  for (int i = 0; i < n; ++i) {
    int code = (p[3 + i / 2] >> ((i & 1) * 4)) & 0xF;
    int step = kImaSteps[index];
    // Each share of the step is truncated separately. With step 7 and code 7, diff is 0 + 1 + 3 +
    // 7 = 11, and the index then rises by 8.
    int diff = step >> 3;
    if (code & 1) diff += step >> 2;
    if (code & 2) diff += step >> 1;
    if (code & 4) diff += step;
    pred += (code & 8) ? -diff : diff;
    pred = std::clamp(pred, -32768, 32767);
    // Keeps the next lookup inside the 89-entry step table.
    index = std::clamp(index + kImaIndex[code], 0, 88);
    out[i] = int16_t(pred);
  }
  return n;
}

void PutSample(void* out, int i, int v, bool eight) {
  if (eight)
    static_cast<uint8_t*>(out)[i] = uint8_t((v >> 8) + 128);
  else
    static_cast<int16_t*>(out)[i] = int16_t(v);
}

}  // namespace

extern "C" {

int32_t KxaDecodeHook() {
  g_hooked = true;
  return 0;
}

int32_t KxaDecodeUnhook() {
  g_hooked = false;
  return 0;
}

int32_t KxaSpeechHeaderUnpack(const uint8_t* b, int32_t len, KxaSoundHeader* h) {
  if (!b || !h || len != 4 || b[0] != KXA_KIND_HEADER || b[1] != 1 || b[2] > KXA_CODEC_IMA4 || b[3] < 5 ||
      b[3] > 40)
    return KXA_SD_BADBLOCK;
  h->version = b[1];
  h->codec = b[2];
  h->rate = b[3] * 100;
  return 0;
}

int32_t KxaDecodeWorkSpaceNeeded(int32_t* bytes, const KxaDecodeParams* p) {
  if (!bytes || !p || KxaModeRate(p->mode) == 0) return KXA_SD_BADPARAM;
  *bytes = int32_t(sizeof(KxaDecoder));
  return 0;
}

int32_t KxaDecodeCreate(KxaDecoder** d, const KxaDecodeParams* p, void* work) {
  if (!g_hooked) return KXA_SD_NOTHOOKED;
  if (!d || !p || !work || KxaModeRate(p->mode) == 0) return KXA_SD_BADPARAM;
  *d = new (work) KxaDecoder{*p, {}};
  return 0;
}

// Nothing to release: the caller still owns the work memory.
int32_t KxaDecodeDestroy(KxaDecoder*) { return 0; }

int32_t KxaDBlockQuery(const uint8_t* b, int32_t len, uint32_t* flags, int32_t* duration) {
  if (!b || len < 1 || !flags || !duration) return KXA_SD_BADBLOCK;
  *flags = 0;
  *duration = 0;
  if (b[0] == KXA_KIND_END) {
    *flags = KXA_BLOCK_END;
  } else if (b[0] == KXA_KIND_DATA) {
    if (len < 5) return KXA_SD_BADBLOCK;
    if (b[1] & 1) *flags |= KXA_BLOCK_BREAK;
    *duration = b[2];
  } else if (b[0] != KXA_KIND_HEADER) {
    return KXA_SD_BADBLOCK;
  }
  return 0;
}

// Output: at most 240 ms of mono PCM at the decoder's rate. Held blocks (pause
// set) and stray headers give 240 ms of silence that does not advance time.
int32_t KxaDecodeBlock(KxaDecoder* d, const uint8_t* b, int32_t len, void* out, int32_t* produced,
                       uint32_t* status, int32_t pause) {
  if (!d || !b || len < 1 || !out || !produced || !status) return KXA_SD_BADPARAM;
  *produced = 0;
  *status = KXA_DEC_END;
  const int outRate = KxaModeRate(d->params.mode);
  const bool eight = (d->params.flags & 8192) != 0;
  const int bps = eight ? 1 : 2;
  // Tested before pause, so an end block reports the end even while held.
  if (b[0] == KXA_KIND_END) return 0;
  if (pause || b[0] == KXA_KIND_HEADER) {
    int n = outRate * 240 / 1000;
    for (int i = 0; i < n; ++i) PutSample(out, i, 0, eight);
    *produced = n * bps;
    *status = KXA_DEC_NOTIME;
    return 0;
  }
  int rate = 0;
  int n = ReadDataBlock(b, len, d->samples, 4000, &rate);
  if (n <= 0) return KXA_SD_BADBLOCK;
  // 960 samples at 4000 Hz become 5292 at 22050 Hz. Rounding down keeps every source index below
  // n.
  int m = int(int64_t(n) * outRate / rate);
  for (int j = 0; j < m; ++j) {
    int64_t num = int64_t(j) * rate;  // source position j * rate / outRate
    int i = int(num / outRate);
    int f = int(num % outRate);
    int a = d->samples[i];
    // The last source sample has no successor, so it is held instead of interpolated.
    int c = i + 1 < n ? d->samples[i + 1] : a;
    // From 1000 to 8000 Hz, output 3 has i = 0 and f = 3000; between samples 0 and 800 it gives
    // 300.
    PutSample(out, j, a + int((int64_t(c - a) * f) / outRate), eight);
  }
  *produced = m * bps;
  *status = KXA_DEC_TIME;
  return 0;
}

}  // extern "C"
