// Standalone decoders over an Orx sound stream (PCM out, or only the walk of
// its blocks for length and break points) and the decode-speed self test.
#include <chrono>
#include <cstring>
#include <vector>

#include "orxaudio/engine.h"

// Splits a sound stream, fed in pieces of any size, into records and blocks, and either decodes
// the blocks to PCM or only adds up their times. NextInputBlock does the splitting for both
// KxAPCMDecode and KxAAuxDecode, and keeps all its progress in KxaPcmDecoder so that a later call
// can resume in the middle of a header or record. A block it returns stays current until the
// caller advances blockOff. SelfTest stands apart: it times the raw decode calls on a small
// built-in sound.
struct KxaPcmDecoder {
  KxAPCMSettings set;
  // Set for handles from KxAPCMOpen; KxAPCMDecode refuses one without it.
  bool pcm;
  uint8_t* rec;  // the type-55 record being gathered
  uint8_t head[8];
  int headHave;
  uint8_t rh[3];
  int rhHave;
  // recTotal is the payload size of the record being gathered, and skip counts the bytes still to
  // pass over in a record of another type.
  int recTotal, recHave, skip;
  // Never both true: gathering ends in the step that makes the record ready.
  bool gathering, recReady;
  // Offset in rec of the current block's length byte. The decode functions advance it, not
  // NextInputBlock.
  int blockOff;
  // headerSeen is set before the header is processed, created only once the decoder exists, which
  // tells KxAPCMClose whether to destroy it.
  bool headerSeen, created;
  KxaDecoder* dec;
  uint8_t* work;
  int workBytes;
  KxaDecodeParams prm;
  // least is the output room required before a block is decoded; timeMs is the total duration of
  // the blocks passed since opening.
  int bps, least, timeMs;
};

namespace kxa {
namespace {

// Both the size of the rec buffer and the largest payload accepted into it.
constexpr int kRecordBytes = 32800;

// The next sound block from the gathered record or the caller's bytes.
// 1: a block, 0: more input needed, else a status.
int NextInputBlock(KxaPcmDecoder* d, const uint8_t* data, int len, int* pos, const uint8_t** block, int* blen) {
  // Each turn does one step: hand out a block of the ready record, or take in part of the stream
  // header, a skipped record, a payload or a record header.
  while (true) {
    if (d->recReady) {
      if (d->blockOff < d->recTotal) {
        // A length byte comes before each block. With n = 4 at offset 0 the block starts at 1 and
        // the next length byte is at 5. A zero length or one that runs past the record is an
        // error.
        int n = d->rec[d->blockOff];
        if (n == 0 || d->blockOff + 1 + n > d->recTotal) return KXA_BadStream;
        *block = d->rec + d->blockOff + 1;
        *blen = n;
        return 1;
      }
      d->recReady = false;
    }
    // Checked after the ready record, so blocks already gathered come out even when the caller
    // brings no new input.
    if (*pos >= len) return 0;
    if (d->headHave < 8) {
      while (d->headHave < 8 && *pos < len) d->head[d->headHave++] = data[(*pos)++];
      if (d->headHave == 8 && (d->head[0] != 'K' || d->head[1] != 'X' || (d->head[2] != 3 && d->head[2] != 4)))
        return KXA_BadData;
      continue;
    }
    if (d->skip > 0) {
      // Takes what is there, as a record may span several calls.
      int n = len - *pos < d->skip ? len - *pos : d->skip;
      d->skip -= n;
      *pos += n;
      continue;
    }
    if (d->gathering) {
      int n = len - *pos < d->recTotal - d->recHave ? len - *pos : d->recTotal - d->recHave;
      std::memcpy(d->rec + d->recHave, data + *pos, size_t(n));
      d->recHave += n;
      *pos += n;
      if (d->recHave == d->recTotal) {
        d->gathering = false;
        d->recReady = true;
        d->blockOff = 0;
      }
      continue;
    }
    // Fed one byte at a time, because ReadRecordHeader answers 0 until the header is complete.
    d->rh[d->rhHave++] = data[(*pos)++];
    int hl = 0, type = 0, pl = 0;
    int r = ReadRecordHeader(d->rh, d->rhHave, &hl, &type, &pl);
    if (r < 0) return KXA_BadStream;
    if (r == 0) continue;
    d->rhHave = 0;
    if (type == 55 && pl > 0) {
      // Keeps the copy above within rec.
      if (pl > kRecordBytes) return KXA_BadStream;
      d->gathering = true;
      d->recTotal = pl;
      d->recHave = 0;
    } else {
      d->skip = pl;
    }
  }
}

// Zeroed memory is the start state of the parser. The out pointer is set only on success.
int NewDecoder(KxaPcmDecoder** out, bool pcm) {
  auto* d = static_cast<KxaPcmDecoder*>(Alloc(sizeof(KxaPcmDecoder)));
  if (!d) return KXA_MemErr;
  std::memset(d, 0, sizeof *d);
  d->rec = static_cast<uint8_t*>(Alloc(kRecordBytes));
  if (!d->rec) {
    Free(d);
    return KXA_MemErr;
  }
  d->pcm = pcm;
  *out = d;
  return 0;
}

}  // namespace

uint32_t SteadyClock() {
  // Computed from the total time since the first reading, so no remainder is lost.
  static const auto first = std::chrono::steady_clock::now();
  auto t = std::chrono::steady_clock::now() - first;
  // Starts at 1, not 0. The value wraps, but SelfTest subtracts two readings as unsigned numbers,
  // which stays right across a wrap.
  return 1 + uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(t).count());
}
// A pointer, so that another clock can take the place of the steady one.
uint32_t (*g_testClock)() = SteadyClock;

namespace {

// The built-in test sound: a stream header, one type-55 record holding the
// sound header, five 240 ms blocks of 8-bit samples at 1000 Hz and the end.
const std::vector<uint8_t>& TestSound() {
  static const std::vector<uint8_t> sound = [] {
    std::vector<uint8_t> payload = {4, KXA_KIND_HEADER, 1, KXA_CODEC_PCM8, 10};
    for (int b = 0; b < 5; ++b) {
      // The length byte 245 covers the 5 bytes after it and the 240 samples. Only the third block
      // has its flag byte set to 1.
      payload.insert(payload.end(), {245, KXA_KIND_DATA, uint8_t(b == 2 ? 1 : 0), 240, KXA_CODEC_PCM8, 10});
      // A square wave that alternates four samples of 68 with four of 188.
      for (int i = 0; i < 240; ++i) payload.push_back(uint8_t(128 + ((i / 4) % 2 ? 60 : -60)));
    }
    payload.insert(payload.end(), {1, KXA_KIND_END});
    std::vector<uint8_t> s = {'K', 'X', 3, 0, 0, 0, 0, 0};
    // The length counts the type byte as well: the payload is 5 + 5 * 246 + 2 = 1237 bytes, so l
    // is 1238, stored as 86 and 9.
    int l = int(payload.size()) + 1;
    s.insert(s.end(), {uint8_t(l % 128), uint8_t(l / 128), 55});
    s.insert(s.end(), payload.begin(), payload.end());
    return s;
  }();
  return sound;
}

}  // namespace

// Gives the decoding time as a percentage of the playing time. The load stays at 100 when the test
// fails.
int SelfTest(int code, int* load) {
  *load = 100;
  const auto& snd = TestSound();
  int32_t lengthMs = 0;
  int st = KxAGetStreamInfo(snd.data(), int32_t(snd.size()), &lengthMs);
  if (st) return st;
  // The length is the divisor of the load below.
  if (lengthMs == 0) return KXA_CodeCheck;
  uint32_t t0 = g_testClock();
  uint32_t id = 0;
  if ((st = KxAOpen(&id)) != 0) return st;
  int fed = 0;
  // Input may be accepted in part, so fed moves on by what was used, and the loop below offers the
  // rest.
  auto feed = [&] {
    int32_t used = 0;
    int r = KxAInputStream(id, snd.data() + fed, int32_t(snd.size()) - fed, &used);
    fed += used;
    return r;
  };
  KxaRawDecode* raw = nullptr;
  uint8_t* buf = nullptr;
  st = feed();
  int32_t blockSize = 0, skipped = 0;
  if (st == 0) st = KxARawDecodeInit(id, code, 0, &blockSize, &skipped, &raw);
  if (st == 0) {
    buf = static_cast<uint8_t*>(Alloc(size_t(blockSize)));
    if (!buf) st = KXA_MemErr;
  }
  while (st == 0) {
    int32_t n = 0;
    int r = KxARawDecodeGetData(raw, blockSize, buf, &n);
    if (r == KXA_EOF) break;
    // More input is offered only when the decoder asks. The loop ends when all is fed or a feed
    // takes nothing, or it would spin forever.
    if (r == KXA_OutOfData) {
      if (fed >= int(snd.size())) break;
      int before = fed;
      st = feed();
      if (st == 0 && fed == before) break;
      continue;
    }
    st = r;
  }
  if (st == 0) {
    uint32_t took = g_testClock() - t0;
    // Decoding the 1200 ms sound in 60 ms gives 5. Values above 1000 are cut to 1000.
    uint64_t l = uint64_t(took) * 100 / uint64_t(lengthMs);
    *load = l > 1000 ? 1000 : int(l);
  }
  // Every outcome after a successful KxAOpen comes through here.
  if (raw) KxARawDecodeDone(raw);
  Free(buf);
  KxAClose(id);
  return st;
}

}  // namespace kxa

using namespace kxa;

extern "C" {

int32_t KxAPCMOpen(KxaPcmDecoder** out, const KxAPCMSettings* settings) {
  if (out) *out = nullptr;
  if (!g_engine) return KXA_InitErr;
  if (!out) return KXA_BadData;
  KxAPCMSettings s{16, 0, 0, 0};
  // The caller's size field says how much of the structure it filled in. Fields beyond it keep the
  // defaults, and more than 16 bytes are not read.
  if (settings && settings->size > 0)
    std::memcpy(&s, settings, size_t(settings->size < 16 ? settings->size : 16));
  if (s.sampleBits == 0) s.sampleBits = 16;
  if (s.rate == 0) s.rate = 8000;
  if ((s.sampleBits != 8 && s.sampleBits != 16) || (s.rate != 8000 && s.rate != 11025 && s.rate != 22050))
    return KXA_BadData;
  KxaPcmDecoder* d = nullptr;
  int st = NewDecoder(&d, true);
  if (st) return st;
  d->set = s;
  d->bps = s.sampleBits / 8;
  // A quarter of a second plus 100 bytes: 8000 Hz at 16 bits gives 16000 / 4 + 100 = 4100.
  d->least = s.rate * d->bps / 4 + 100;
  d->prm = {s.rate == 11025 ? 5 : s.rate == 22050 ? 4 : 0, s.sampleBits == 8 ? 8192 : 0};
  *out = d;
  return 0;
}

// Runs until the input is used up or the room left falls below least. Progress is reported on
// errors too, and the caller continues with the input after *taken.
int32_t KxAPCMDecode(KxaPcmDecoder* d, const void* data, int32_t length, void* output, int32_t outputSize,
                     int32_t* produced, int32_t* taken) {
  if (produced) *produced = 0;
  if (taken) *taken = 0;
  if (!g_engine) return KXA_InitErr;
  if (!d || !d->pcm) return KXA_BadHandle;
  if (!output || outputSize < d->least) return KXA_BadData;
  if (!data || length < 0) length = 0;
  auto* in = static_cast<const uint8_t*>(data);
  auto* out = static_cast<uint8_t*>(output);
  int pos = 0, done = 0, st = 0;
  // Checked before each block, since blocks are decoded straight into the output.
  while (outputSize - done >= d->least) {
    const uint8_t* b;
    int blen;
    int r = NextInputBlock(d, in, length, &pos, &b, &blen);
    if (r == 0) break;
    if (r < 0 || r > 1) {
      st = r;
      break;
    }
    // Stepped over before decoding, so a block that fails is not handed out again. The pointer b
    // stays valid, as rec is not refilled before the next NextInputBlock.
    d->blockOff += 1 + blen;
    // The first block must be the sound header. The decoder is created at this point, in work
    // memory that the handle owns.
    if (!d->headerSeen) {
      d->headerSeen = true;
      KxaSoundHeader h{};
      if ((st = g_engine->sd.HeaderUnpack(b, blen, &h)) != 0) break;
      int32_t need = 0;
      if ((st = g_engine->sd.WorkSpaceNeeded(&need, &d->prm)) != 0) break;
      d->work = static_cast<uint8_t*>(Alloc(size_t(need)));
      if (!d->work) {
        st = KXA_MemErr;
        break;
      }
      if ((st = g_engine->sd.Create(&d->dec, &d->prm, d->work)) != 0) break;
      d->created = true;
      continue;
    }
    uint32_t flags = 0;
    int32_t dur = 0;
    if ((st = g_engine->sd.Query(b, blen, &flags, &dur)) != 0) break;
    int before = d->timeMs;
    d->timeMs += dur;
    // Blocks that start before startMs only count time. With startMs 500 and 240 ms blocks, those
    // at 0, 240 and 480 are passed over and output begins at 720.
    if (before < d->set.startMs || (flags & KXA_BLOCK_END)) continue;
    int32_t n = 0;
    uint32_t status = 0;
    if ((st = g_engine->sd.Block(d->dec, b, blen, out + done, &n, &status, 0)) != 0) break;
    done += n;
  }
  if (produced) *produced = done;
  if (taken) *taken = pos;
  return st;
}

int32_t KxAPCMClose(KxaPcmDecoder* d) {
  if (!d || !g_engine) return 0;
  // Destroyed before its work memory is freed.
  if (d->created) g_engine->sd.Destroy(d->dec);
  Free(d->work);
  Free(d->rec);
  Free(d);
  return 0;
}

int32_t KxAAuxOpen(KxaPcmDecoder** out) {
  if (out) *out = nullptr;
  if (!g_engine) return KXA_InitErr;
  if (!out) return KXA_BadData;
  return NewDecoder(out, false);
}

// Decodes nothing, so the time comes from Query alone. The time runs on from call to call, while
// the count of breaks starts again at zero.
int32_t KxAAuxDecode(KxaPcmDecoder* d, const void* data, int32_t length, int32_t capacity, int32_t* timeMs,
                     int32_t* breaks, int32_t* count, int32_t* taken) {
  if (count) *count = 0;
  if (taken) *taken = 0;
  if (!g_engine) return KXA_InitErr;
  if (!d) return KXA_BadHandle;
  if (!data || length < 0) length = 0;
  int pos = 0, n = 0, st = 0;
  while (true) {
    const uint8_t* b;
    int blen;
    int r = NextInputBlock(d, static_cast<const uint8_t*>(data), length, &pos, &b, &blen);
    if (r == 0) break;
    if (r != 1) {
      st = r;
      break;
    }
    uint32_t flags = 0;
    int32_t dur = 0;
    if ((st = g_engine->sd.Query(b, blen, &flags, &dur)) != 0) break;
    if (breaks && (flags & KXA_BLOCK_BREAK)) {
      // Leaves before blockOff moves, so with a full array the same block comes back on the next
      // call and its break is not lost.
      if (n >= capacity) break;
      // Recorded before the duration is added, so a break carries the start time of its block.
      breaks[n++] = d->timeMs;
    }
    d->blockOff += 1 + blen;
    d->timeMs += dur;
  }
  if (timeMs) *timeMs = d->timeMs;
  if (count) *count = n;
  if (taken) *taken = pos;
  return st;
}

int32_t KxAAuxClose(KxaPcmDecoder* d) { return KxAPCMClose(d); }

}  // extern "C"
