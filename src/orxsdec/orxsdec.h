// orxsdec: the sound block decoder that orxaudio loads at start-up.
//
// The sound block format is this system's own definition, kept here and only
// here. A sound segment (stream record type 55) is a run of blocks, each a
// length byte n and n bytes. Every block begins with a kind byte:
//
//   'H' sound header (the first block of a stream, 4 bytes):
//       'H', version (1), codec, rate / 100
//   'D' sound data (at most 240 ms):
//       'D', flags, duration in ms (1-240), codec, rate / 100, then the codec's
//       bytes for n = duration x rate / 1000 samples (a whole number):
//         codec 0: n unsigned 8-bit samples (0x80 is silence);
//         codec 1: IMA ADPCM, predictor (16-bit signed, big-endian), step
//                  index (0-88), then (n + 1) / 2 bytes of 4-bit codes, the
//                  low nibble first.
//   'E' end of the sound (1 byte): no samples.
//
// Data flags: bit 0 a break point (a natural place to pause). The rate is
// 500-4000 Hz; the decoder resamples to its output rate by linear
// interpolation. A data block longer than 255 bytes cannot be written, which
// is why the codecs work at these low source rates.
#pragma once
#include <cstdint>

extern "C" {

// Block query flags.
enum : uint32_t { KXA_BLOCK_BREAK = 0x8, KXA_BLOCK_END = 0x8000 };
// Decode status words.
enum : uint32_t { KXA_DEC_TIME = 0, KXA_DEC_NOTIME = 1, KXA_DEC_END = 0x8000 };
// orxsdec's own failure codes (non-zero answers are passed on by its callers).
enum : int32_t { KXA_SD_BADBLOCK = 41001, KXA_SD_BADPARAM = 41002, KXA_SD_NOTHOOKED = 41003 };
// Block kinds and codecs of the format above.
enum : uint8_t { KXA_KIND_HEADER = 'H', KXA_KIND_DATA = 'D', KXA_KIND_END = 'E' };
enum : uint8_t { KXA_CODEC_PCM8 = 0, KXA_CODEC_IMA4 = 1 };

struct KxaDecodeParams {
  int32_t mode;   // 0: 8000 Hz, 5: 11025 Hz, 4: 22050 Hz
  int32_t flags;  // 8192: 8-bit unsigned output, else 16-bit signed
};

struct KxaSoundHeader {
  int32_t version;
  int32_t codec;
  int32_t rate;  // source rate in Hz
};

struct KxaDecoder;

int32_t KxaDecodeHook();
int32_t KxaDecodeUnhook();
int32_t KxaSpeechHeaderUnpack(const uint8_t* block, int32_t length, KxaSoundHeader* header);
int32_t KxaDecodeWorkSpaceNeeded(int32_t* bytes, const KxaDecodeParams* params);
int32_t KxaDecodeCreate(KxaDecoder** decoder, const KxaDecodeParams* params, void* work);
int32_t KxaDecodeDestroy(KxaDecoder* decoder);
int32_t KxaDecodeBlock(KxaDecoder* decoder, const uint8_t* block, int32_t length, void* output,
                       int32_t* produced, uint32_t* status, int32_t pause);
int32_t KxaDBlockQuery(const uint8_t* block, int32_t length, uint32_t* flags, int32_t* duration);

}  // extern "C"

// Output rate of a decoder mode, 0 for an unknown mode.
inline int KxaModeRate(int mode) { return mode == 0 ? 8000 : mode == 5 ? 11025 : mode == 4 ? 22050 : 0; }
