// Direct PCM output for callers that decode sound themselves: a ring of
// buffers pushed to the default wave device.
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "orxaudio/engine.h"

// Plays PCM from the caller through a ring of buffers. KxADeviceInputPCM copies data into free
// entries at fill, Submit writes queued entries to the wave device in ring order, and
// DirectCallback frees them when the device is done. The callback and the calls share the atomic
// flags and counters, from which Position works out the playing time. Data may be queued before
// KxADeviceStartPlay, but nothing is written until then.
struct KxaDirectEntry {
  uint8_t* data = nullptr;
  int length = 0, capacity = 0;
  bool prepared = false;
  // queued is set when the entry is filled, inFlight when it goes to the device. Only an entry
  // with both clear may be refilled.
  std::atomic<bool> inFlight{false}, queued{false};
  uint32_t written = 0;
  WaveHeader hdr{};
  int next = 0;
};

struct KxaDirectDevice {
  KxADeviceSettings set{};
  int code = 0, bps = 1, rate = 8000;
  WaveDevice* handle = nullptr;
  // open also gates the callback: completions that arrive while it is false are ignored.
  bool open = false, started = false, paused = false, firstWrite = false;
  uint32_t pauseTime = 0;
  std::vector<KxaDirectEntry> ring;
  // fill is the next entry to take data, submit the next to go to the device.
  int fill = 0, submit = 0;
  // playing is the entry taken to be sounding, or -1 for none.
  std::atomic<int> inFlight{0}, playing{-1};
  // completion is the time the playing entry began: the end of the one before it, or the first
  // write.
  std::atomic<uint32_t> played{0}, completion{0};
};

namespace {

using namespace kxa;

int PresentFormats(bool* present) {
  WaveCaps c{};
  *present = xvt_wave_count() > 0 && xvt_wave_get_caps(-1, &c);
  if (!*present) return 0;
  // The last two bits are set for any device present, whatever its caps say.
  return (c.mono11_8 ? 1 : 0) | (c.mono11_16 ? 4 : 0) | (c.mono22_8 ? 2 : 0) | (c.mono22_16 ? 8 : 0) | 16 | 32;
}

void DirectCallback(WaveDevice*, uint32_t msg, void* user, WaveHeader* hdr, uintptr_t) {
  auto* d = static_cast<KxaDirectDevice*>(user);
  if (msg != WAVE_MSG_DONE || !d || !hdr || !d->open || hdr->user >= d->ring.size()) return;
  KxaDirectEntry& e = d->ring[hdr->user];
  e.inFlight = false;
  e.queued = false;
  d->played.fetch_add(uint32_t(e.length));
  d->playing = e.next;
  d->completion = xvt_wave_now_ms();
  // Lowered last, because Position compares this count to notice a completion during its reading.
  d->inFlight.fetch_sub(1);
}

void Submit(KxaDirectDevice* d) {
  if (!d->open || !d->started) return;
  // At most one round. It stops at the first entry that is not ready, so buffers are not played
  // out of order.
  for (size_t k = 0; k < d->ring.size(); ++k) {
    KxaDirectEntry& e = d->ring[size_t(d->submit)];
    if (!e.queued || e.inFlight) break;
    // Set before the write, as the callback clears it and may come at once.
    e.inFlight = true;
    e.written = xvt_wave_now_ms();
    e.hdr.length = uint32_t(e.length);
    if (d->firstWrite) {
      d->firstWrite = false;
      d->completion = e.written;
      d->playing = d->submit;
    }
    d->inFlight.fetch_add(1);
    xvt_wave_write(d->handle, &e.hdr);
    d->submit = e.next;
  }
}

// About half a millisecond in bytes, which makes the divisions in Position round to nearest: 11025
// Hz at 8 bits gives 11025 / 2000, so 6.
int Term(int code) {
  switch (code) {
    case 1: return 6;
    case 2: case 4: return 11;
    case 8: return 22;
    case 16: return 4;
    default: return 8;
  }
}

// Milliseconds played: the completed bytes plus the time since the current entry began. At 16000
// bytes a second, 8000 bytes played and 100 ms into the next buffer give 500 + 100 = 600.
int Position(KxaDirectDevice* d) {
  if (!d->open || !d->started) return 0;
  int bytesPerSec = d->rate * d->bps;
  int term = Term(d->code);
  while (true) {
    int before = d->inFlight;
    uint32_t played = d->played;
    int playing = d->playing;
    uint32_t done = d->completion;
    int pos = int((uint64_t(played) + uint64_t(term)) * 1000 / uint64_t(bytesPerSec));
    if (playing >= 0 && size_t(playing) < d->ring.size() && d->ring[size_t(playing)].inFlight) {
      uint32_t now = d->paused ? d->pauseTime : xvt_wave_now_ms();
      int since = int(now - done);
      // The clock may add no more than the playing buffer holds, even when its completion comes
      // late.
      int cap = int((uint64_t(d->ring[size_t(playing)].length) + uint64_t(term)) * 1000 / uint64_t(bytesPerSec));
      pos += since < 0 ? 0 : since < cap ? since : cap;
    }
    // Reads everything again if the number of buffers in flight changed meanwhile.
    if (d->inFlight == before) return pos;
  }
}

// Leaves the played total alone; KxADeviceStartPlay clears that.
void EmptyRing(KxaDirectDevice* d) {
  for (auto& e : d->ring) {
    e.inFlight = false;
    e.queued = false;
    e.length = 0;
  }
  d->fill = d->submit = 0;
  d->inFlight = 0;
  d->playing = -1;
}

}  // namespace

extern "C" {

int32_t KxADeviceGetCaps(KxADeviceCaps* caps) {
  if (!caps) return 0;
  // Read before the memset wipes it. A caller with a size of 8 gets the first two of the three
  // words.
  int32_t size = caps->size;
  if (size > 0) std::memset(caps, 0, size_t(size));
  bool present = false;
  int32_t w[3] = {12, 0, 0};
  w[2] = PresentFormats(&present);
  w[1] = present ? 1 : 0;
  std::memcpy(caps, w, size_t(size < 12 ? (size < 0 ? 0 : size) : 12));
  return 0;
}

int32_t KxADeviceOpen(KxaDirectDevice** out, const KxADeviceSettings* settings) {
  if (!out) return KXA_BadData;
  *out = nullptr;
  bool present = false;
  int formats = PresentFormats(&present);
  if (!present) return KXA_NoDevice;
  if (!formats) return KXA_BadHardware;
  KxADeviceSettings s{16, 0, 0, 0};
  if (settings && settings->size > 0) std::memcpy(&s, settings, size_t(settings->size < 16 ? settings->size : 16));
  // A zero mask accepts every format the device offers.
  int usable = (s.formatMask ? s.formatMask : formats) & formats;
  int code = 0;
  // The order of the list is the order of preference, and the first match stays.
  for (int c : {16, 32, 1, 4, 2, 8})
    if (!code && (usable & c)) code = c;
  if (!code) return KXA_BadCaps;
  auto* d = new (std::nothrow) KxaDirectDevice;
  if (!d) return KXA_MemErr;
  d->set = s;
  d->code = code;
  d->rate = FormatRate(code);
  d->bps = FormatBits(code) / 8;
  int count = s.bufferCount > 0 ? s.bufferCount : 4;
  // A quarter of a second by default: 2000 bytes at 8000 bytes a second.
  int bytes = s.bufferBytes > 0 ? s.bufferBytes : d->rate * d->bps / 4;
  if (count > 64 || bytes > (1 << 22)) {
    delete d;
    return KXA_BadData;
  }
  // Sized once and for all, as the device is given pointers to the headers inside the entries.
  d->ring = std::vector<KxaDirectEntry>(size_t(count));
  for (int i = 0; i < count; ++i) {
    KxaDirectEntry& e = d->ring[size_t(i)];
    e.data = new (std::nothrow) uint8_t[size_t(bytes)];
    if (!e.data) {
      // Works on a half-built device as well: without a handle it only frees memory.
      KxADeviceClose(d);
      return KXA_MemErr;
    }
    e.capacity = bytes;
    e.next = (i + 1) % count;
    // The index in the user field leads DirectCallback back to the entry.
    e.hdr = WaveHeader{e.data, uint32_t(bytes), uintptr_t(i), false};
  }
  if (xvt_wave_open(&d->handle, -1, d->rate, d->bps * 8, DirectCallback, d) != WAVE_OK) {
    KxADeviceClose(d);
    return KXA_BadOpen;
  }
  d->open = true;
  for (auto& e : d->ring) {
    if (xvt_wave_prepare(d->handle, &e.hdr) != WAVE_OK) {
      KxADeviceClose(d);
      return KXA_SysFail;
    }
    e.prepared = true;
  }
  *out = d;
  return 0;
}

int32_t KxADeviceInputPCM(KxaDirectDevice* d, const void* data, int32_t length, int32_t whole, int32_t* taken) {
  if (taken) *taken = 0;
  if (!d) return KXA_BadHandle;
  // Sends what is already queued before looking for room.
  Submit(d);
  if (d->inFlight == int(d->ring.size()) || !data || length <= 0) return 0;
  auto* in = static_cast<const uint8_t*>(data);
  int off = 0;
  for (size_t k = 0; k < d->ring.size() && off < length; ++k) {
    KxaDirectEntry& e = d->ring[size_t(d->fill)];
    if (e.inFlight || e.queued) break;
    int n = length - off < e.capacity ? length - off : e.capacity;
    // A short tail stays with the caller. With 2000-byte buffers, 5000 bytes give 4000 taken;
    // without whole, a third buffer takes the last 1000.
    if (whole && n < e.capacity) break;
    std::memcpy(e.data, in + off, size_t(n));
    e.length = n;
    e.queued = true;
    off += n;
    d->fill = e.next;
  }
  if (taken) *taken = off;
  Submit(d);
  return 0;
}

int32_t KxADeviceStartPlay(KxaDirectDevice* d) {
  if (!d) return KXA_BadHandle;
  if (d->started) return 0;
  if (!d->open) return KXA_SysErr;
  d->paused = false;
  d->played = 0;
  d->firstWrite = true;
  // Must be set before Submit, which does nothing until playing has started.
  d->started = true;
  Submit(d);
  return 0;
}

int32_t KxADeviceStopPlay(KxaDirectDevice* d, int32_t* position) {
  if (position) *position = 0;
  if (!d) return KXA_BadHandle;
  if (d->open && d->started) {
    // Read before the reset, as EmptyRing clears what Position needs.
    if (position) *position = Position(d);
    d->open = false;  // completions of the reset are not counted
    xvt_wave_reset(d->handle);
    d->open = true;
    EmptyRing(d);
    d->started = d->paused = false;
  }
  return 0;
}

int32_t KxADevicePausePlay(KxaDirectDevice* d) {
  if (!d) return KXA_BadHandle;
  if (!d->open || !d->started) return 0;
  if (xvt_wave_pause(d->handle) != WAVE_OK) return KXA_SysErr;
  d->paused = true;
  // Position uses this time while paused, so the reading stands still.
  d->pauseTime = xvt_wave_now_ms();
  return 0;
}

int32_t KxADeviceResumePlay(KxaDirectDevice* d) {
  if (!d) return KXA_BadHandle;
  if (!d->open || !d->started) return 0;
  if (xvt_wave_restart(d->handle) != WAVE_OK) return KXA_SysErr;
  // The pause does not count as played time.
  if (d->paused) d->completion = d->completion + (xvt_wave_now_ms() - d->pauseTime);
  d->paused = false;
  return 0;
}

int32_t KxADeviceGetReport(KxaDirectDevice* d, KxADeviceReport* r) {
  if (!d) return KXA_BadHandle;
  if (!r) return KXA_BadData;
  int32_t size = r->size;
  if (size > 0) std::memset(r, 0, size_t(size));
  int freeBufs = 0;
  for (auto& e : d->ring)
    if (!e.inFlight && !e.queued) ++freeBufs;
  int32_t w[4] = {16, d->started ? 1 : 0, Position(d), freeBufs};
  std::memcpy(r, w, size_t(size < 16 ? (size < 0 ? 0 : size) : 16));
  return 0;
}

int32_t KxADeviceClose(KxaDirectDevice* d) {
  if (!d) return 0;
  // The device is reset, the headers unprepared and the handle closed before the buffers are
  // freed, since it may still be using them.
  if (d->handle) {
    d->open = false;
    xvt_wave_reset(d->handle);
    for (auto& e : d->ring)
      if (e.prepared) xvt_wave_unprepare(d->handle, &e.hdr);
    xvt_wave_close(d->handle);
  }
  for (auto& e : d->ring) delete[] e.data;
  delete d;
  return 0;
}

}  // extern "C"
