// The wave output: the device found at start-up, four buffers of four 240 ms
// blocks kept queued, the device's buffer-done callback and the play clock.
#include <cstring>

#include "orxaudio/engine.h"

namespace kxa {

// Codes are single bits so that ProbeDevice can join several into one set. An unknown code gives
// rate 0, and SetGeometry would then work out empty blocks.
int FormatRate(int code) {
  switch (code) {
    case 1: case 4: return 11025;
    case 2: case 8: return 22050;
    case 16: case 32: return 8000;
    default: return 0;
  }
}

int FormatBits(int code) { return (code == 1 || code == 2 || code == 16) ? 8 : 16; }

// Picks the first device that offers at least one usable format and stores its formats as a set of
// code bits. All sample buffers are allocated before the search, so each later failure has to free
// them along with the Device.
int ProbeDevice() {
  Engine* e = g_engine;
  int count = xvt_wave_count();
  if (count <= 0) return KXA_NoDevice;
  auto* d = new (std::nothrow) Device;
  if (!d) return KXA_MemErr;
  for (auto& b : d->buf) {
    b.data = static_cast<uint8_t*>(Alloc(kBufferBytes));
    if (!b.data) {
      for (auto& f : d->buf) Free(f.data);
      delete d;
      return KXA_MemErr;
    }
  }
  for (int n = 0; n < count && !d->valid; ++n) {
    WaveCaps caps{};
    if (!xvt_wave_get_caps(n, &caps)) continue;
    // The 8000 Hz codes have no capability flag of their own: 16 and 32 are set wherever the 11025
    // Hz mono format of the same sample size is offered.
    int set = (caps.mono11_8 ? 1 | 16 : 0) | (caps.mono11_16 ? 4 | 32 : 0) | (caps.mono22_8 ? 2 : 0) |
              (caps.mono22_16 ? 8 : 0);
    if (!set) continue;
    d->valid = true;
    d->number = n;
    d->channels = caps.channels;
    d->formats = set;
  }
  if (!d->valid) {
    for (auto& f : d->buf) Free(f.data);
    delete d;
    return KXA_NoDevice;
  }
  e->device = d;
  e->formats = d->formats;
  return 0;
}

void FreeDevice() {
  Engine* e = g_engine;
  Device* d = e->device;
  if (!d) return;
  // Closing comes first because the device may still hold headers that point into the buffers
  // freed next.
  if (d->open) CloseDevice();
  for (auto& b : d->buf) Free(b.data);
  delete d;
  e->device = nullptr;
}

// Narrows the device's set by sample size and rate, the slot's nonzero parameters taking
// precedence over the engine's settings. A size or rate not listed here narrows nothing. With all
// six codes offered, size 16 and rate 0, the set 63 becomes 44 and the result is 8 (22050 Hz, 16
// bits). Returns -1 when nothing is left.
int ChooseFormat(const Slot* s) {
  Engine* e = g_engine;
  if (!e->device) return -1;
  int set = e->device->formats;
  int size = s && s->params[1] ? s->params[1] : (e->sampleSize == 8 || e->sampleSize == 16 ? e->sampleSize : 0);
  int rate = s && s->params[0] ? s->params[0] : e->sampleRate;
  if (size == 8) set &= 1 | 2 | 16;
  if (size == 16) set &= 4 | 8 | 32;
  if (rate == 8) set &= 16 | 32;
  if (rate == 11) set &= 1 | 4;
  if (rate == 22) set &= 2 | 8;
  for (int code : {8, 2, 4, 1, 32, 16})
    if (set & code) return code;
  return -1;
}

namespace {

void SetGeometry(Device* d, int code) {
  d->rate = FormatRate(code);
  d->bps = FormatBits(code) / 8;
  // Multiplying before dividing keeps this exact: code 8 gives 22050 * 2 * 240 / 1000 = 10584
  // bytes a block and 42336 a buffer.
  d->blockBytes = d->rate * d->bps * 240 / 1000;
  d->bufferBytes = d->blockBytes * 4;
}

void ClearBuffers(Device* d) {
  for (int i = 0; i < kBuffers; ++i) {
    Buffer& b = d->buf[i];
    // Fill takes a buffer only when idle and done are both 1. Fill clears idle while it holds the
    // buffer; WriteQueue sets idle again but clears done until the callback returns it.
    b.idle = 1;
    b.done = 1;
    b.length = b.duration = 0;
    b.link = -1;
  }
  d->queued = 0;
  d->last = -1;
  d->finished = 0;
  d->playingBuf = -1;
  d->startTime = 0;
  d->highest = 0;
  d->starved = false;
  d->drained = false;
}

void Queue(Device* d, int i) {
  // The link tells DeviceCallback which buffer plays next. The last index outlives a single Fill,
  // so the chain runs on across refills.
  if (d->last >= 0) d->buf[d->last].link = i;
  d->buf[i].link = -1;
  d->last = i;
  d->queue[d->queued++] = i;
}

// Fills every free buffer with up to four blocks.
void Fill(Device* d) {
  d->queued = 0;
  for (int i = 0; i < kBuffers; ++i) {
    Buffer& b = d->buf[i];
    if (!b.idle || !b.done) continue;
    b.idle = 0;
    b.length = b.duration = 0;
    for (int k = 0; k < 4; ++k) {
      if (ProduceBlock(b.data + b.length, d->blockBytes) != 0) {
        // When the data ends partway, the blocks already made are still queued, for example two
        // blocks as 480 ms. A buffer with none goes back to idle.
        if (b.length) Queue(d, i);
        else b.idle = 1;
        d->starved = true;
        return;
      }
      b.length += d->blockBytes;
      b.duration += 240;
    }
    Queue(d, i);
  }
}

bool AnyWithDevice(Device* d) {
  for (auto& b : d->buf)
    if (!b.done) return true;
  return false;
}

void WriteQueue(Device* d) {
  if (d->queued == 0) return;
  bool idle = !AnyWithDevice(d);
  // No callback announces the first buffer of a run, so the clock is started here. Later buffers
  // get their start time from DeviceCallback.
  if (d->queued == kBuffers || (idle && d->playingBuf < 0)) {
    d->playingBuf = d->queue[0];
    d->startTime = xvt_wave_now_ms();
  }
  for (int k = 0; k < d->queued; ++k) {
    Buffer& b = d->buf[d->queue[k]];
    b.idle = 1;
    // Cleared before the write, so that a quick callback's 1 is not overwritten.
    b.done = 0;
    b.hdr.length = uint32_t(b.length);
    xvt_wave_write(d->handle, &b.hdr);
  }
  d->queued = 0;
}

bool WaitingForBacklog(const Device*) {
  const PlayState& p = g_engine->play;
  // A slot whose end is marked never waits, so a sound shorter than origB can still start.
  return p.slot && !p.slot->endMarked && p.slot->buffered < p.origB;
}

}  // namespace

int OpenDevice(int code) {
  Engine* e = g_engine;
  Device* d = e->device;
  if (!d || !d->valid) return KXA_InitErr;
  SetGeometry(d, code);
  if (xvt_wave_open(&d->handle, d->number, d->rate, d->bps * 8, DeviceCallback, e) != WAVE_OK) return KXA_BadOpen;
  d->open = true;
  for (int i = 0; i < kBuffers; ++i) {
    Buffer& b = d->buf[i];
    // The index stored in the header is how DeviceCallback finds the buffer. Only the header is
    // replaced, so samples that Fill produced before the open are kept.
    b.hdr = WaveHeader{b.data, uint32_t(d->bufferBytes), uintptr_t(i), false};
    if (xvt_wave_prepare(d->handle, &b.hdr) != WAVE_OK) {
      for (int j = 0; j < i; ++j) xvt_wave_unprepare(d->handle, &d->buf[j].hdr);
      d->open = false;
      xvt_wave_close(d->handle);
      d->handle = nullptr;
      return KXA_SysFail;
    }
    b.prepared = true;
  }
  return 0;
}

int ResetDevice() {
  Device* d = g_engine->device;
  if (!d || !d->open) return 0;
  int st = xvt_wave_reset(d->handle) == WAVE_OK ? 0 : KXA_SysFail;
  // Clearing after the reset wipes whatever its callbacks wrote to the clock and buffer states.
  ClearBuffers(d);
  return st;
}

int CloseDevice() {
  Device* d = g_engine->device;
  if (!d || !d->open) return 0;
  // A failing step is remembered but does not stop the teardown: reset, unprepare, then close.
  int st = 0;
  d->open = false;  // the callback ignores buffers from here on
  if (xvt_wave_reset(d->handle) != WAVE_OK) st = KXA_SysFail;
  for (auto& b : d->buf)
    if (b.prepared) {
      if (xvt_wave_unprepare(d->handle, &b.hdr) != WAVE_OK) st = KXA_SysFail;
      b.prepared = false;
    }
  if (xvt_wave_close(d->handle) != WAVE_OK) st = KXA_SysFail;
  d->handle = nullptr;
  ClearBuffers(d);
  return st;
}

int StartOutput(int code) {
  Engine* e = g_engine;
  Device* d = e->device;
  if (!d || !d->valid) return KXA_InitErr;
  bool held = e->holder != 0 && d->open;
  if (d->open) {
    if (held) ResetDevice();
    else CloseDevice();
  }
  SetGeometry(d, code);
  ClearBuffers(d);
  d->waitingBacklog = WaitingForBacklog(d);
  if (!d->waitingBacklog) {
    // Filling before opening lets a play without data return without opening the device.
    Fill(d);
    if (d->queued == 0) return KXA_OutOfData;
  }
  if (!held) {
    int st = OpenDevice(code);
    if (st) return st;
  }
  if (!d->waitingBacklog) WriteQueue(d);
  return 0;
}

// Must be called repeatedly during a play: it ends the backlog wait, refills returned buffers, and
// finishes the play once the data has run out.
void ServiceOutput() {
  Engine* e = g_engine;
  Device* d = e->device;
  if (!d || !d->open || !e->play.playing) return;
  if (d->waitingBacklog) {
    if (WaitingForBacklog(d)) return;
    d->waitingBacklog = false;
  }
  if (d->starved) {
    // All given back: the play has ended. A held device stays open.
    if (!AnyWithDevice(d)) {
      if (e->holder) d->drained = true;
      else CloseDevice();
    }
    return;
  }
  Fill(d);
  WriteQueue(d);
}

void DeviceCallback(WaveDevice*, uint32_t msg, void* user, WaveHeader* hdr, uintptr_t) {
  if (msg != WAVE_MSG_DONE || !hdr) return;
  auto* e = static_cast<Engine*>(user);
  if (!e || e != g_engine || !e->device) return;
  Device* d = e->device;
  uintptr_t i = hdr->user;
  if (!d->open || i >= uintptr_t(kBuffers)) return;
  Buffer& b = d->buf[i];
  d->finished.fetch_add(b.duration, std::memory_order_acq_rel);
  d->playingBuf.store(b.link, std::memory_order_release);
  d->startTime.store(xvt_wave_now_ms(), std::memory_order_release);
  // Stored last, because done lets Fill reuse the buffer and overwrite the duration and link read
  // above.
  b.done.store(1, std::memory_order_release);
}

// Adds the time since the current buffer started, limited to its duration, to the total of
// finished buffers. With 960 ms finished and 300 ms into a 960 ms buffer it gives 1260; after 1000
// ms it stays at 1920 until the callback moves on.
int PlayClock(int* ms) {
  *ms = 0;
  Device* d = g_engine ? g_engine->device : nullptr;
  if (!d || !d->valid) return KXA_InitErr;
  if (!d->open) return 0;
  int pos = d->finished.load(std::memory_order_acquire);
  int playing = d->playingBuf.load(std::memory_order_acquire);
  if (playing >= 0 && playing < kBuffers) {
    int since = int(xvt_wave_now_ms() - d->startTime.load(std::memory_order_acquire));
    int dur = d->buf[playing].duration;
    pos += since < dur ? (since < 0 ? 0 : since) : dur;
  }
  // The callback updates its fields one by one, so a reading in between could fall back; the
  // highest value reported so far prevents that.
  if (pos < d->highest) pos = d->highest;
  d->highest = pos;
  *ms = pos;
  return 0;
}

}  // namespace kxa
