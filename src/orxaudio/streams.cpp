// The stream engine: up to 128 streams of stored sound segments, one of them
// playing at a time, decoded 240 ms at a time under the backlog rules.
#include <cstring>

#include "orxaudio/engine.h"

namespace kxa {

// An id of 0 marks a free slot, so it is refused up front; otherwise the search would answer with
// the first free slot as if it were a stream.
Slot* FindSlot(uint32_t id) {
  if (!g_engine || !g_engine->slots || id == 0) return nullptr;
  for (int i = 0; i < kSlots; ++i)
    if (g_engine->slots[i].id == id) return &g_engine->slots[i];
  return nullptr;
}

// Record header forms: one byte (0xC0-0xFF, no payload), two bytes (0x80-0xBF),
// three bytes (0x00-0x7F; the length counts the type byte), and the 2-byte
// filler 0x00 0x00 (type 999). Answers 1 when complete, 0 when more bytes are
// needed, -1 for a malformed header.
int ReadRecordHeader(const uint8_t* p, int avail, int* headerLen, int* type, int* payloadLen) {
  if (avail < 1) return 0;
  uint8_t b0 = p[0];
  // 0xC5 is a complete record of type 5.
  if (b0 >= 0xC0) {
    *headerLen = 1;
    *type = b0 & 0x3F;
    *payloadLen = 0;
    return 1;
  }
  if (avail < 2) return 0;
  uint8_t b1 = p[1];
  // The length has nine bits: six from the first byte and the top three of the second, moved up by
  // the doubling. 0x85 0x37 gives type 23 and 5 + 64 = 69 bytes. Types end at 31 here, so sound
  // segments with a payload need the three-byte form.
  if (b0 >= 0x80) {
    *headerLen = 2;
    *type = b1 & 0x1F;
    *payloadLen = (b0 & 0x3F) + (b1 & 0xE0) * 2;
    return 1;
  }
  // Must come before the three-byte form, which would wait for a third byte and then read a length
  // of 0.
  if (b0 == 0 && b1 == 0) {
    *headerLen = 2;
    *type = 999;
    *payloadLen = 0;
    return 1;
  }
  if (avail < 3) return 0;
  // 0x10 0x02 gives 16 + 256 = 272; taking off the counted type byte leaves a payload of 271.
  int l = b0 + b1 * 128;
  if (l < 1) return -1;
  *headerLen = 3;
  *type = p[2];
  *payloadLen = l - 1;
  return 1;
}

namespace {

// Examines a type-55 payload: every block must fit; sums the durations and
// notes an end-of-sound block.
int ExamineSegment(const uint8_t* p, int len, int* ms, bool* end) {
  *ms = 0;
  *end = false;
  // A payload is a run of blocks, each behind one length byte. With len 12 and two blocks of 5
  // bytes, off goes 0, 6, 12 and the walk ends exactly at the end.
  for (int off = 0; off < len;) {
    int n = p[off];
    // NextBlock later walks stored payloads without checking them, so a zero length or a block
    // that runs over the end has to be refused before storing.
    if (n == 0 || off + 1 + n > len) return KXA_BadStream;
    uint32_t flags = 0;
    int32_t dur = 0;
    if (g_engine->sd.Query(p + off + 1, n, &flags, &dur) != 0) return KXA_BadStream;
    *ms += dur;
    if (flags & KXA_BLOCK_END) *end = true;
    off += 1 + n;
  }
  return 0;
}

// Appends one entry to the stream's last chunk, or to a new one. Nothing in the slot changes until
// the segment has been examined and room is found, so a failed call leaves the stream as it was.
int StoreSegment(Slot* s, int type, const uint8_t* data, int len) {
  if (len > kChunkBytes - 4) return KXA_CheckSeg;
  int ms = 0;
  bool end = false;
  // Only type 55 carries timed blocks. Other types are stored with 0 ms and NextBlock passes over
  // them.
  if (type == 55) {
    int st = ExamineSegment(data, len, &ms, &end);
    if (st) return st;
  }
  Chunk* c = s->chunkCount ? &s->chunks[s->chunkCount - 1] : nullptr;
  // Entries never span chunks. With 30000 bytes used, a payload of 9996 still fits, while 9997
  // gives 40001 and opens a new chunk, leaving the old tail empty.
  if (!c || c->used + len + 4 > c->cap) {
    // Chunks are never moved or enlarged, so cursors and the held block pointer stay valid while
    // more input is appended.
    if (s->chunkCount >= s->chunkCap) return KXA_CellMemErr;
    auto* d = static_cast<uint8_t*>(Alloc(kChunkBytes));
    if (!d) return KXA_MemErr;
    c = &s->chunks[s->chunkCount++];
    *c = {d, 0, kChunkBytes, 0};
  }
  uint8_t* e = c->data + c->used;
  // The length is stored high byte first, as NextBlock reads it: 300 becomes 0x01 0x2C.
  e[0] = uint8_t(len >> 8);
  e[1] = uint8_t(len);
  e[2] = uint8_t(type);
  std::memcpy(e + 3, data, size_t(len));
  c->used += len + 3;
  c->duration += ms;
  s->buffered += ms;
  s->storedBytes += len + 3;
  // An end block closes the stream just as KxASetEOFMark does, so later input is no longer
  // accepted.
  if (end) s->endMarked = true;
  return 0;
}

}  // namespace

// Reads the complete records of data (the 8-byte stream header is skipped
// first when the stream has not started). sumOnly: only sum the type-55
// durations into *sumMs.
int StoreRecords(Slot* s, const uint8_t* data, int length, int* used, bool sumOnly, int* sumMs) {
  // Only whole records are consumed. The caller must pass the bytes after *used again, together
  // with what follows them. A null slot is allowed with sumOnly and counts as not started.
  int off = 0;
  *used = 0;
  bool started = s ? s->inputStarted : false;
  if (!started) {
    // Too little for the stream header is not an error: nothing is consumed and the caller retries
    // with more.
    if (length < 8) return 0;
    if (data[0] != 'K' || data[1] != 'X') return KXA_BadData;
    off = 8;
    // Remembered in the slot, so the next call begins directly with a record.
    if (s) s->inputStarted = true;
    *used = 8;
  }
  while (off < length) {
    int hl = 0, type = 0, pl = 0;
    int r = ReadRecordHeader(data + off, length - off, &hl, &type, &pl);
    if (r < 0) return KXA_BadStream;
    // A record cut off by the end of data is left for the next call. If 60 of its 103 bytes are
    // present, *used stays at its first byte.
    if (r == 0 || off + hl + pl > length) break;
    const uint8_t* payload = data + off + hl;
    // Records of other types, the filler among them, are consumed and dropped.
    if (type >= 55 && type <= 62) {
      if (pl > kChunkBytes) return KXA_CheckSeg;
      if (sumOnly) {
        if (type == 55) {
          int ms = 0;
          bool end = false;
          if (ExamineSegment(payload, pl, &ms, &end)) return KXA_BadStream;
          *sumMs += ms;
        }
      } else if (pl > 0) {
        std::memcpy(g_engine->segWork, payload, size_t(pl));
        int st = StoreSegment(s, type, g_engine->segWork, pl);
        // *used still points at the failing record, and the records before it stay stored.
        if (st) return st;
      }
    }
    off += hl + pl;
    *used = off;
  }
  return 0;
}

// The next stored block at the cursor, moving past it; false when the stored
// blocks run out (the cursor then stays to resume there).
bool NextBlock(const Slot& s, Cursor& c, const uint8_t** block, int* len) {
  // The walk has three levels: chunk, entry, block. A cursor is plain data, so a copy of it can
  // look ahead or step back without disturbing the original.
  while (c.chunk < s.chunkCount) {
    const Chunk& ch = s.chunks[c.chunk];
    if (c.entry >= ch.used) {
      // The cursor stays at the end of the last chunk. Later input lands either right there or in
      // a following chunk, and the next call finds it in both cases.
      if (c.chunk + 1 >= s.chunkCount) return false;
      c.chunk += 1;
      c.entry = 0;
      c.block = -1;
      continue;
    }
    const uint8_t* e = ch.data + c.entry;
    int elen = e[0] << 8 | e[1];
    if (e[2] != 55) {
      c.entry += elen + 3;
      c.block = -1;
      continue;
    }
    if (c.block < 0) c.block = 0;
    // The payload is used up, so step over it and its 3-byte entry header.
    if (c.block >= elen) {
      c.entry += elen + 3;
      c.block = -1;
      continue;
    }
    const uint8_t* p = e + 3 + c.block;
    *block = p + 1;
    *len = p[0];
    c.block += 1 + p[0];
    return true;
  }
  return false;
}

namespace {

PlayState& P() { return g_engine->play; }

// 8-bit samples are unsigned with their middle at 0x80; 16-bit samples are signed and rest at 0.
void Silence(uint8_t* out, int bytes) {
  std::memset(out, g_engine->device && g_engine->device->bps == 1 ? 0x80 : 0, size_t(bytes));
}

// 1: the end of the sound is within reach, 2: a break point after more than
// 0 ms, 0: neither within the max backlog.
int LookAhead() {
  // Works on a copy of the play cursor, so nothing is consumed. With maxB 1000 and blocks of 240
  // ms it examines five blocks, at sums 0 to 960, and stops at 1200.
  PlayState& p = P();
  Cursor c = p.cursor;
  const uint8_t* b;
  int len, sum = 0;
  while (sum <= p.maxB && NextBlock(*p.slot, c, &b, &len)) {
    uint32_t flags = 0;
    int32_t dur = 0;
    g_engine->sd.Query(b, len, &flags, &dur);
    if (flags & KXA_BLOCK_END) return 1;
    if ((flags & KXA_BLOCK_BREAK) && sum > 0) return 2;
    sum += dur;
  }
  return 0;
}

// Decodes one stored block into one output block. Both a successful decode and KXA_EOF leave the
// whole output block filled.
int Decode(const uint8_t* b, int len, uint8_t* out, int blockBytes, bool pause) {
  PlayState& p = P();
  uint32_t flags = 0;
  int32_t dur = 0;
  g_engine->sd.Query(b, len, &flags, &dur);
  int32_t produced = 0;
  uint32_t status = 0;
  int st = g_engine->sd.Block(p.decoder, b, len, out, &produced, &status,
                              pause ? 1 : 0);
  if (st) return st;
  // An end block, empty output or an unexpected decoder status all end the sound, with silence in
  // place of whatever was decoded.
  if (produced <= 0 || (flags & KXA_BLOCK_END) || (status != KXA_DEC_TIME && status != KXA_DEC_NOTIME)) {
    Silence(out, blockBytes);
    return KXA_EOF;
  }
  if (produced > blockBytes) produced = blockBytes;
  // The tail is padded: 1920 bytes produced for a 2000-byte block leave 80 bytes of silence.
  Silence(out + produced, blockBytes - produced);
  // Output without time does not count, so buffered minus decoded remains the true backlog during
  // a pause.
  if (status == KXA_DEC_TIME) p.decoded += 240;
  return 0;
}

// Leaves the waiting state and plays on, first with the held block if there is one, since the
// cursor has already moved past it.
int Resume(uint8_t* out, int blockBytes) {
  PlayState& p = P();
  const uint8_t* b = p.held;
  int len = p.heldLen;
  p.held = nullptr;
  p.waiting = p.silentWaiting = false;
  if (!b && !NextBlock(*p.slot, p.cursor, &b, &len)) {
    // A marked end with nothing left is the end of the sound.
    if (p.slot->endMarked) {
      Silence(out, blockBytes);
      return KXA_EOF;
    }
    // Still dry: wait again.
    p.waiting = p.silentWaiting = true;
    // Each stall raises the backlog needed to go on, which is breakB times stall. With breakB 6000
    // a stall going from 2 to 3 lifts it from 12000 to 18000 ms.
    p.stall += 1;
    Silence(out, blockBytes);
    return 0;
  }
  return Decode(b, len, out, blockBytes, false);
}

// Chooses between three situations: filling up before the first sound, waiting after a stall, and
// normal running. Silence while waiting is answered with 0, so the output keeps going; KXA_EOF is
// kept for the end of the sound.
int Produce(uint8_t* out, int blockBytes) {
  PlayState& p = P();
  Slot& s = *p.slot;
  int ahead = s.buffered - p.decoded;
  if (p.decoded == 0 && !p.held && (p.waiting || p.stall == 1)) {
    p.waiting = p.silentWaiting = true;
    bool go = s.endMarked;
    // With origB 4500 and maxB 1000, reaching 4500 ms is enough. LookAhead decides only when origB
    // is low: 700 ms buffered against origB 500 and maxB 1000 starts only if an end or a break
    // point is near.
    if (!go && s.buffered >= p.origB) go = s.buffered > p.maxB || LookAhead() != 0;
    if (!go) {
      Silence(out, blockBytes);
      return 0;
    }
    return Resume(out, blockBytes);
  }
  if (p.waiting) {
    // A marked end releases the wait at once, because no further input could raise the backlog.
    if (s.endMarked || ahead > p.breakB * p.stall) return Resume(out, blockBytes);
    if (p.silentWaiting || !p.held) {
      Silence(out, blockBytes);
      return 0;
    }
    // The held block is decoded again in pause mode on each call until the backlog suffices, and
    // then once more normally by Resume.
    return Decode(p.held, p.heldLen, out, blockBytes, true);
  }
  const uint8_t* b;
  int len;
  if (!NextBlock(s, p.cursor, &b, &len)) {
    if (s.endMarked) {
      Silence(out, blockBytes);
      return KXA_EOF;
    }
    // Input ran dry away from a break point. No block is held, so the wait is filled with silence.
    p.waiting = p.silentWaiting = true;
    p.stall += 1;
    Silence(out, blockBytes);
    return 0;
  }
  uint32_t flags = 0;
  int32_t dur = 0;
  g_engine->sd.Query(b, len, &flags, &dur);
  // Stalls early, at a break point, rather than running dry in mid-sound. With maxB 1000 and 720
  // ms ahead it pauses here unless the end or another break point can be reached with what is
  // stored.
  if ((flags & KXA_BLOCK_BREAK) && !s.endMarked && ahead < p.maxB && LookAhead() == 0) {
    p.held = b;
    p.heldLen = len;
    p.waiting = true;
    p.silentWaiting = false;
    p.stall += 1;
    return Decode(b, len, out, blockBytes, true);
  }
  return Decode(b, len, out, blockBytes, false);
}

}  // namespace

// Produces one block for the wave output and refreshes the slot's report on the way, so the report
// moves on between heartbeats too.
int ProduceBlock(uint8_t* out, int blockBytes) {
  PlayState& p = P();
  if (!p.playing || !p.slot) {
    Silence(out, blockBytes);
    return KXA_EOF;
  }
  int st = Produce(out, blockBytes);
  Slot& s = *p.slot;
  if (g_engine->device && g_engine->device->open) {
    int pos = 0;
    PlayClock(&pos);
    s.state = KXA_STATE_PLAYING;
    s.position = p.base + pos;
  } else {
    s.state = KXA_STATE_STOPPED;
    s.reason = KXA_STOP_END;
    s.position = 0;
  }
  return st;
}

// Ends the current play, if there is one, and is harmless to call when idle. The position is read
// first, because the clock belongs to the device that is reset or closed next.
void StopPlay(int reason) {
  Engine* e = g_engine;
  if (!e) return;
  PlayState& p = e->play;
  if (p.playing && p.slot) {
    int pos = 0;
    if (p.deviceActive) PlayClock(&pos);
    p.slot->state = KXA_STATE_STOPPED;
    p.slot->reason = reason;
    p.slot->position = p.base + pos;
  }
  if (p.deviceActive && e->device && e->device->open) {
    // A stream that holds the device keeps it open between plays, so it is only reset.
    if (e->holder) ResetDevice();
    else CloseDevice();
  }
  if (p.decoderCreated) e->sd.Destroy(p.decoder);
  // The work space stays for the next play.
  uint8_t* work = p.work;
  int workBytes = p.workBytes;
  // Clears the cursor, the held block and the slot pointer together, so nothing points into the
  // stream's chunks after this and the stream may be freed.
  p = PlayState{};
  p.work = work;
  p.workBytes = workBytes;
}

// Needs StopPlay to have run, since it frees both the chunks and the work space that a running
// decoder uses.
void FreeSlots() {
  Engine* e = g_engine;
  if (!e->slots) return;
  for (int i = 0; i < kSlots; ++i) {
    Slot& s = e->slots[i];
    if (!s.id) continue;
    for (int c = 0; c < s.chunkCount; ++c) Free(s.chunks[c].data);
    Free(s.chunks);
    s = Slot{};
  }
  Free(e->play.work);
  e->play.work = nullptr;
  Free(e->slots);
  e->slots = nullptr;
}

namespace {

// The play is stopped before the chunks are freed. Clearing the holder beforehand lets StopPlay
// close the device rather than keep it for a stream that is going away.
void CloseSlot(Slot* s) {
  Engine* e = g_engine;
  if (e->play.playing && e->play.slot == s) {
    if (e->holder == s->id) {
      e->holder = 0;
      StopPlay(KXA_STOP_TERMINATED);
      CloseDevice();
    } else {
      StopPlay(KXA_STOP_TERMINATED);
    }
  } else if (e->holder == s->id) {
    e->holder = 0;
    CloseDevice();
  }
  for (int c = 0; c < s->chunkCount; ++c) Free(s->chunks[c].data);
  Free(s->chunks);
  *s = Slot{};
}

// Decoder parameters of a format code.
KxaDecodeParams ParamsFor(int code) {
  // 11025 Hz at 8 bits gives {5, 8192}; 8000 Hz at 16 bits gives {0, 0}.
  int rate = FormatRate(code);
  return {rate == 11025 ? 5 : rate == 22050 ? 4 : 0, FormatBits(code) == 8 ? 8192 : 0};
}

// The header block at the cursor's start, unpacked.
int StartCursor(const Slot& s, Cursor& c, KxaSoundHeader* h) {
  // The header block is consumed, so decoding begins with the block after it. A stream without a
  // stored type-55 block answers KXA_OutOfData.
  c = Cursor{};
  const uint8_t* b;
  int len;
  if (!NextBlock(s, c, &b, &len)) return KXA_OutOfData;
  return g_engine->sd.HeaderUnpack(b, len, h);
}

int StepTo(const Slot& s, Cursor& c, int startMs) {
  // Moves by whole blocks and answers the time really skipped: startMs 500 over blocks of 240 ms
  // gives 720. It answers less than startMs when the blocks run out first.
  int sum = 0;
  while (sum < startMs) {
    Cursor before = c;
    const uint8_t* b;
    int len;
    if (!NextBlock(s, c, &b, &len)) break;
    uint32_t flags = 0;
    int32_t dur = 0;
    g_engine->sd.Query(b, len, &flags, &dur);
    if (flags & KXA_BLOCK_END) {
      // The end block is put back, so the next decode meets it and ends the sound normally.
      c = before;
      break;
    }
    sum += dur;
  }
  return sum;
}

// A decoder over the given work space, growing it when too small.
int MakeDecoder(const KxaDecodeParams& prm, uint8_t** work, int* workBytes, KxaDecoder** dec) {
  // The work space belongs to the caller and is replaced only when it is too small, so plays in a
  // row can share it. Any decoder still using it must be destroyed first.
  int32_t need = 0;
  int st = g_engine->sd.WorkSpaceNeeded(&need, &prm);
  if (st) return st;
  if (!*work || *workBytes < need) {
    Free(*work);
    *work = static_cast<uint8_t*>(Alloc(size_t(need)));
    *workBytes = *work ? need : 0;
    if (!*work) return KXA_MemErr;
  }
  return g_engine->sd.Create(dec, &prm, *work);
}

}  // namespace

}  // namespace kxa

using namespace kxa;

// A raw decode has its own cursor, decoder and work space, so it does not disturb a play of the
// same stream. It borrows the slot and does not keep the stream open.
struct KxaRawDecode {
  Slot* slot;
  // Compared with the slot on each read, because a closed slot can be reused under a new id.
  uint32_t id;
  Cursor cursor;
  KxaDecoder* decoder;
  uint8_t* work;
  int workBytes;
  // Output space required before each block is decoded, not the number of bytes the block yields.
  int blockSize;
  int format;
};

extern "C" {

int32_t KxAOpen(uint32_t* id) {
  Engine* e = g_engine;
  if (!e) return KXA_InitErr;
  if (!id) return KXA_BadData;
  *id = 0;
  Slot* s = nullptr;
  for (int i = 0; i < kSlots && !s; ++i)
    if (!e->slots[i].id) s = &e->slots[i];
  if (!s) return KXA_TooManySounds;
  *s = Slot{};
  s->chunkCap = kChunks;
  s->chunks = static_cast<Chunk*>(Alloc(sizeof(Chunk) * kChunks));
  if (!s->chunks) return KXA_MemErr;
  // The id is set last: if the chunk table cannot be allocated, the slot still counts as free.
  s->id = ++e->lastId;
  *id = s->id;
  return 0;
}

int32_t KxAClose(uint32_t id) {
  if (!g_engine) return KXA_InitErr;
  Slot* s = FindSlot(id);
  if (!s) return KXA_UnknownSound;
  CloseSlot(s);
  return 0;
}

int32_t KxASetPlayParameters(uint32_t id, const void* block, int32_t size) {
  if (!g_engine) return KXA_InitErr;
  Slot* s = FindSlot(id);
  if (!s) return KXA_UnknownSound;
  if (!block || size <= 0) return KXA_BadData;
  // A short block changes only the leading values. The backlogs are read when a play starts, and a
  // 0 there selects the engine's setting.
  std::memcpy(s->params, block, size_t(size < 20 ? size : 20));
  return 0;
}

int32_t KxAInputSegment(uint32_t id, int32_t type, const void* data, int32_t length) {
  if (!g_engine) return KXA_InitErr;
  Slot* s = FindSlot(id);
  if (!s) return KXA_UnknownSound;
  // Empty input is accepted without effect, even after the end has been marked.
  if (!data || length <= 0) return 0;
  if (s->endMarked) return KXA_BadAppend;
  if (type < 55 || type > 62) return 0;
  return StoreSegment(s, type, static_cast<const uint8_t*>(data), length);
}

int32_t KxAInputStream(uint32_t id, const void* data, int32_t length, int32_t* used) {
  if (used) *used = 0;
  if (!g_engine) return KXA_InitErr;
  Slot* s = FindSlot(id);
  if (!s) return KXA_UnknownSound;
  if (!data || length <= 0 || s->endMarked) return 0;
  int u = 0;
  int st = StoreRecords(s, static_cast<const uint8_t*>(data), length, &u, false, nullptr);
  // Written on failure as well, so the caller knows which records were already stored.
  if (used) *used = u;
  return st;
}

int32_t KxASetEOFMark(uint32_t id) {
  if (!g_engine) return KXA_InitErr;
  Slot* s = FindSlot(id);
  if (!s) return KXA_UnknownSound;
  // A play that is waiting for backlog goes on at its next block, and one that runs out of blocks
  // ends instead of stalling.
  s->endMarked = true;
  return 0;
}

int32_t KxAStartPlay(uint32_t id, int32_t startMs) {
  Engine* e = g_engine;
  if (!e) return KXA_InitErr;
  if (!e->deviceUsable) return KXA_HardwareFail;
  // The running play stops before the id is looked up, so even an unknown id ends it.
  StopPlay(KXA_STOP_TERMINATED);
  Slot* s = FindSlot(id);
  if (!s) return KXA_UnknownSound;
  PlayState& p = e->play;
  p.playing = true;
  p.id = id;
  p.slot = s;
  p.maxB = s->params[2] ? s->params[2] : e->maxBacklog;
  p.origB = s->params[3] ? s->params[3] : e->originalBacklog;
  p.breakB = s->params[4] ? s->params[4] : e->breakBacklog;
  p.stall = 1;
  // From here each step runs only while st is 0, and any failure falls through to the common
  // cleanup below.
  int st = StartCursor(*s, p.cursor, &p.header);
  int code = 0;
  if (st == 0) {
    code = ChooseFormat(s);
    if (code <= 0) st = KXA_BadCaps;
  }
  if (st == 0) {
    p.params = ParamsFor(code);
    st = MakeDecoder(p.params, &p.work, &p.workBytes, &p.decoder);
    p.decoderCreated = st == 0;
  }
  if (st == 0) {
    // The skip must come before StartOutput, so that output begins from the moved cursor.
    if (startMs > 0) p.base = StepTo(*s, p.cursor, startMs);
    st = StartOutput(code);
  }
  if (st == 0) {
    p.deviceActive = true;
    s->state = KXA_STATE_PLAYING;
    s->reason = 0;
    s->error = 0;
    s->position = p.base;
    return 0;
  }
  // Saved because clearing the play state would lose it, and the failed stream still reports where
  // it would have begun. deviceActive is not set yet, so the device is closed here, unless a
  // stream holds it.
  int base = p.base;
  if (e->device && e->device->open && !e->holder) CloseDevice();
  if (p.decoderCreated) e->sd.Destroy(p.decoder);
  uint8_t* work = p.work;
  int workBytes = p.workBytes;
  p = PlayState{};
  p.work = work;
  p.workBytes = workBytes;
  s->state = KXA_STATE_STOPPED;
  s->reason = KXA_STOP_ERROR;
  s->error = st;
  s->position = base;
  return st;
}

int32_t KxATerminatePlay(uint32_t id, int32_t* position) {
  if (!g_engine) return KXA_InitErr;
  Slot* s = FindSlot(id);
  if (!s) return KXA_UnknownSound;
  // Only the playing stream is stopped; for another one the call just answers its last position.
  if (g_engine->play.playing && g_engine->play.slot == s) StopPlay(KXA_STOP_TERMINATED);
  if (position) *position = s->position;
  return 0;
}

// Drives playback: the caller has to call it regularly, as it services the output and notices when
// the sound has finished.
int32_t KxAHeartbeat() {
  Engine* e = g_engine;
  if (!e) return 0;
  if (e->deviceUsable) ServiceOutput();
  PlayState& p = e->play;
  if (p.playing && p.deviceActive) {
    if (e->device->open && !e->device->drained) {
      int pos = 0;
      PlayClock(&pos);
      p.slot->state = KXA_STATE_PLAYING;
      p.slot->position = p.base + pos;
    } else {
      Slot* s = p.slot;
      // StopPlay computes a position of its own from the clock, so the last one reported is kept
      // and restored afterwards.
      int pos = s->position;
      StopPlay(KXA_STOP_END);
      s->reason = KXA_STOP_END;
      s->position = pos;
    }
  }
  return 0;
}

int32_t KxAGetReport(uint32_t id, void* block, int32_t size) {
  if (block && size > 0) std::memset(block, 0, size_t(size));
  Engine* e = g_engine;
  if (!e) return KXA_InitErr;
  Slot* s = FindSlot(id);
  if (!s) return KXA_UnknownSound;
  // For the stream now playing, the stored position is replaced by a fresh clock reading.
  int32_t pos = s->position;
  if (e->play.playing && e->play.slot == s && e->play.deviceActive && e->device->open) {
    int clock = 0;
    PlayClock(&clock);
    pos = e->play.base + clock;
  }
  int32_t w[6] = {s->state, pos, s->buffered, s->endMarked ? 1 : 0, s->reason, s->error};
  if (block && size > 0) std::memcpy(block, w, size_t(size < 24 ? size : 24));
  return 0;
}

int32_t KxAGetDevice(uint32_t id) {
  Engine* e = g_engine;
  if (!e) return KXA_InitErr;
  // An open device is refused whether it is playing or held, even when the same stream asks again.
  if (e->device && e->device->open) return KXA_DeviceActive;
  Slot* s = FindSlot(id);
  if (!s) return KXA_UnknownSound;
  if (!e->deviceUsable) return KXA_HardwareFail;
  int code = ChooseFormat(s);
  if (code <= 0) return KXA_BadCaps;
  int st = OpenDevice(code);
  if (st) return st;
  e->holder = id;
  return 0;
}

int32_t KxAReleaseDevice(uint32_t id) {
  Engine* e = g_engine;
  if (!e) return KXA_InitErr;
  if (!e->device || !e->device->open) return 0;
  if (e->holder && e->holder != id) return KXA_DeviceHeld;
  // With deviceActive cleared, StopPlay leaves the device alone and the CloseDevice below closes
  // it.
  if (e->play.playing) e->play.deviceActive = false, StopPlay(KXA_STOP_TERMINATED);
  e->holder = 0;
  return CloseDevice();
}

int32_t KxAGetStreamInfo(const void* data, int32_t length, int32_t* playMs) {
  if (playMs) *playMs = 0;
  if (!g_engine) return KXA_InitErr;
  if (!data || length <= 0 || !playMs) return KXA_BadData;
  int used = 0, ms = 0;
  // With no slot, the data must begin with the stream header. Durations are summed and nothing is
  // stored; an incomplete last record is left out of the sum.
  int st = StoreRecords(nullptr, static_cast<const uint8_t*>(data), length, &used, true, &ms);
  if (st == KXA_BadStream || st == KXA_CheckSeg) return KXA_BadStream;
  if (st) return st;
  *playMs = ms;
  return 0;
}

int32_t KxARawDecodeInit(uint32_t id, int32_t format, int32_t startMs, int32_t* blockSize, int32_t* skippedMs,
                         KxaRawDecode** handle) {
  if (handle) *handle = nullptr;
  if (!g_engine) return KXA_InitErr;
  Slot* s = FindSlot(id);
  if (!s) return KXA_UnknownSound;
  if (!handle || !blockSize || !skippedMs) return KXA_BadData;
  // Also refuses a stream with no timed sound yet, since 0 is not below 0.
  if (startMs >= s->buffered) return KXA_OutOfData;
  int size = 0;
  switch (format) {
    case 1: size = 3000; break;
    case 2: size = 6000; break;
    case 4: size = 6000; break;
    case 8: size = 12000; break;
    case 16: size = 2000; break;
    case 32: size = 4000; break;
    default: return KXA_BadData;
  }
  auto* r = static_cast<KxaRawDecode*>(Alloc(sizeof(KxaRawDecode)));
  if (!r) return KXA_MemErr;
  *r = KxaRawDecode{s, id, {}, nullptr, nullptr, 0, size, format};
  KxaSoundHeader h{};
  int st = StartCursor(*s, r->cursor, &h);
  if (st == 0) st = MakeDecoder(ParamsFor(format), &r->work, &r->workBytes, &r->decoder);
  if (st) {
    // MakeDecoder can fail after allocating the work space, so that is freed too; Free ignores it
    // while it is null.
    Free(r->work);
    Free(r);
    return st;
  }
  *skippedMs = StepTo(*s, r->cursor, startMs);
  *blockSize = size;
  *handle = r;
  return 0;
}

int32_t KxARawDecodeGetData(KxaRawDecode* r, int32_t bufferSize, void* buffer, int32_t* produced) {
  if (produced) *produced = 0;
  if (!g_engine) return KXA_InitErr;
  if (!r || !buffer || !produced) return KXA_BadHandle;
  if (FindSlot(r->id) != r->slot) return KXA_UnknownSound;
  auto* out = static_cast<uint8_t*>(buffer);
  int done = 0;
  // With blockSize 3000, a buffer of 7000 and 2646 bytes from each block, 4354 bytes remain and
  // then 1708, so the loop ends after two blocks with 5292 produced.
  while (bufferSize - done >= r->blockSize) {
    const uint8_t* b;
    int len;
    if (!NextBlock(*r->slot, r->cursor, &b, &len)) {
      *produced = done;
      return KXA_OutOfData;
    }
    uint32_t flags = 0;
    int32_t dur = 0;
    g_engine->sd.Query(b, len, &flags, &dur);
    int32_t n = 0;
    uint32_t status = 0;
    int st = g_engine->sd.Block(r->decoder, b, len, out + done, &n, &status, 0);
    if (st) {
      *produced = done;
      return st;
    }
    // The end block's own output is not counted; *produced covers only the blocks before it.
    if ((flags & KXA_BLOCK_END) || n <= 0 || status == KXA_DEC_END) {
      *produced = done;
      return KXA_EOF;
    }
    if (status != KXA_DEC_TIME) {
      *produced = done;
      return KXA_CodeCheck;
    }
    done += n;
  }
  *produced = done;
  return 0;
}

int32_t KxARawDecodeDone(KxaRawDecode* r) {
  if (!g_engine) return KXA_InitErr;
  if (!r) return KXA_BadHandle;
  // The decoder uses the work space, so it goes first. The slot is not touched, so a handle can be
  // released after its stream was closed.
  g_engine->sd.Destroy(r->decoder);
  Free(r->work);
  Free(r);
  return 0;
}

}  // extern "C"
