// Wave output backends: ALSA and the virtual device (see xvt_wave.h).
#include "platform/sound/xvt_wave.h"

#include "platform/sound/alsa_mixer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#ifdef BRELVO_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace {

enum class Backend { Auto, None, Virtual, Alsa };

struct Choice {
  Backend backend = Backend::Auto;
  std::string alsaName = "default";
  std::string record;
  bool driven = false;
};

// Guards g_choice and g_virtualCaps. It is not recursive and Resolve takes it, so Resolve must not
// be called with it held.
std::mutex g_choiceLock;
Choice g_choice;
std::atomic<bool> g_failNextOpen{false};
uint32_t g_volume[2] = {0xFFFF, 0xFFFF};
WaveCaps g_virtualCaps = {true, true, true, true, true, 1};

std::set<WaveDevice*> g_driven;  // open driven virtual devices
// Moves on every driven step, whether or not a device is open.
std::atomic<uint32_t> g_drivenNow{1};  // the driven clock in ms
std::mutex g_drivenLock;

#ifdef BRELVO_HAVE_ALSA
// ALSA prints its own complaints (an unknown device, say) to stderr; the
// answers we give are status codes, so keep it quiet.
void AlsaQuiet(const char*, int, const char*, int, const char*, ...) {}

snd_pcm_t* AlsaOpen(const std::string& name, int* err) {
  // The static initialiser runs once, before the first open made here, so even that open is quiet.
  static const bool quiet = snd_lib_error_set_handler(AlsaQuiet) == 0;
  (void)quiet;
  // Non-blocking mode makes a device in use answer at once with -EBUSY instead of waiting for it.
  // xvt_wave_open switches its handle back to blocking afterwards.
  snd_pcm_t* pcm = nullptr;
  *err = snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  return *err < 0 ? nullptr : pcm;
}
#endif

// The backend "auto" and the environment resolve to.
Choice Resolve() {
  // Works on a copy, so g_choice stays Auto and the environment and the device are looked at again
  // on every call. The result is never Auto.
  std::lock_guard<std::mutex> g(g_choiceLock);
  Choice c = g_choice;
  if (c.backend != Backend::Auto) return c;
  // "alsa:hw:1" gives the name "hw:1". A value that matches none of the forms is ignored and the
  // probe below decides.
  if (const char* env = std::getenv("BRELVO_WAVE_DEVICE")) {
    std::string e = env;
    if (e == "none") c.backend = Backend::None;
    else if (e == "virtual") c.backend = Backend::Virtual;
    else if (e.rfind("alsa:", 0) == 0) { c.backend = Backend::Alsa; c.alsaName = e.substr(5); }
    if (c.backend != Backend::Auto) return c;
  }
#ifdef BRELVO_HAVE_ALSA
  int err = 0;
  // The probe really opens the device, then closes it at once so that the open that follows can
  // have it.
  if (snd_pcm_t* pcm = AlsaOpen(c.alsaName, &err)) {
    snd_pcm_close(pcm);
    c.backend = Backend::Alsa;
    return c;
  }
#endif
  c.backend = Backend::Virtual;
  return c;
}

// Lowest byte first, whatever the byte order of the machine: 0x1234 with n = 2 is stored as 34 12.
void PutLE(uint8_t* p, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

// One open device. The queue holds pointers to the caller's headers in playing order, and its
// front is the one being played. A worker thread (AlsaLoop or VirtualLoop) or, for a driven
// device, the caller of xvt_wave_virtual_advance consumes it; lock guards the queue, frontDone,
// paused and stop between them.
struct WaveDevice {
  Backend backend;
  int rate = 0, bits = 0;
  // Called with lock held, from the playing thread or from xvt_wave_reset. The callback must
  // therefore not call write, unprepare, reset, pause, restart or close on the same device, as
  // each of them takes lock again.
  WaveCallback cb = nullptr;
  void* user = nullptr;
  std::mutex lock;
  std::condition_variable wake;
  std::deque<WaveHeader*> queue;
  // AlsaLoop uses it as well, for the bytes ALSA has accepted.
  uint32_t frontDone = 0;   // bytes of the front buffer already played (virtual)
  bool paused = false, stop = false, driven = false;
  std::thread worker;
  FILE* record = nullptr;
  uint32_t recorded = 0;
  uint64_t playedSamplesFrac = 0;  // virtual: sample clock remainder in ms x rate
#ifdef BRELVO_HAVE_ALSA
  snd_pcm_t* pcm = nullptr;
#endif

  int BytesPerSample() const { return bits / 8; }

  // Virtual device: plays ms of sound; finished buffers are recorded and given back.
  void Advance(int ms) {
    std::unique_lock<std::mutex> g(lock);
    if (paused || ms <= 0) return;
    // Carrying the remainder keeps the rate exact over many short steps. At 11025 Hz a 10 ms step
    // is 110250, so 110 samples with 250 left over; the fourth such step reaches 111000 and plays
    // 111, making 441 samples in 40 ms.
    playedSamplesFrac += uint64_t(ms) * uint64_t(rate);
    uint64_t samples = playedSamplesFrac / 1000;
    playedSamplesFrac %= 1000;
    uint64_t bytes = samples * uint64_t(BytesPerSample());
    while (bytes > 0 && !queue.empty()) {
      WaveHeader* h = queue.front();
      uint32_t take = uint32_t(std::min<uint64_t>(bytes, h->length - frontDone));
      // Bytes are recorded as they are played, so a buffer cut off by a reset leaves its played
      // part in the file.
      if (record && take) {
        std::fwrite(h->data + frontDone, 1, take, record);
        recorded += take;
      }
      frontDone += take;
      bytes -= take;
      // A buffer of length 0 takes no bytes and finishes here at once. The loop then goes on into
      // the next buffer with the bytes left, so there is no gap between buffers.
      if (frontDone >= h->length) {
        queue.pop_front();
        frontDone = 0;
        cb(this, WAVE_MSG_DONE, user, h, 0);
      }
    }
    // With nothing queued the device idles; the clock does not run ahead.
    if (queue.empty()) playedSamplesFrac = 0;
  }

  void VirtualLoop() {
    auto last = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> g(lock);
    while (!stop) {
      // A write or restart may end the wait early. That does no harm, as the time to play is
      // measured and not assumed to be 10 ms.
      wake.wait_for(g, std::chrono::milliseconds(10));
      auto now = std::chrono::steady_clock::now();
      int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count());
      if (ms <= 0) continue;
      // Adding only the whole milliseconds, instead of setting last to now, keeps the fraction for
      // the next round. last also moves on while paused, so paused time is not made up after a
      // restart.
      last += std::chrono::milliseconds(ms);
      // Advance takes lock itself, so it must be released first.
      g.unlock();
      Advance(ms);
      g.lock();
    }
  }

#ifdef BRELVO_HAVE_ALSA
  // ALSA: blocking writes on this thread; a buffer is given back once the
  // device has taken all of it.
  void AlsaLoop() {
    std::unique_lock<std::mutex> g(lock);
    while (true) {
      wake.wait(g, [&] { return stop || (!paused && !queue.empty()); });
      if (stop) return;
      WaveHeader* h = queue.front();
      uint32_t off = frontDone;
      // The write may block for long, so lock is released to let write, pause and reset go on.
      // That is why the front of the queue has to be checked again afterwards.
      g.unlock();
      snd_pcm_sframes_t n = snd_pcm_writei(pcm, h->data + off, (h->length - off) / BytesPerSample());
      // A successful recovery, from an underrun for example, counts as 0 frames, so the same bytes
      // are tried again on the next round. Only a failed recovery leaves -1.
      if (n < 0) n = snd_pcm_recover(pcm, int(n), 1) < 0 ? -1 : 0;
      g.lock();
      if (queue.empty() || queue.front() != h) continue;  // reset meanwhile
      if (n < 0) {
        frontDone = h->length;  // a failing device drops the buffer
      } else {
        frontDone += uint32_t(n) * BytesPerSample();
      }
      if (frontDone >= h->length) {
        queue.pop_front();
        frontDone = 0;
        cb(this, WAVE_MSG_DONE, user, h, 0);
      }
    }
  }
#endif
};

// Each xvt_wave_use_ function starts from a fresh Choice, so a record file or driven clock chosen
// earlier does not carry over. Devices already open keep what they were opened with.
void xvt_wave_use_auto() {
  std::lock_guard<std::mutex> g(g_choiceLock);
  g_choice = Choice{};
}
void xvt_wave_use_none() {
  std::lock_guard<std::mutex> g(g_choiceLock);
  g_choice = Choice{};
  g_choice.backend = Backend::None;
}
void xvt_wave_use_alsa(const char* name) {
  std::lock_guard<std::mutex> g(g_choiceLock);
  g_choice = Choice{};
  g_choice.backend = Backend::Alsa;
  g_choice.alsaName = name ? name : "default";
}
void xvt_wave_use_virtual(const char* record_wav, bool driven) {
  std::lock_guard<std::mutex> g(g_choiceLock);
  g_choice = Choice{};
  g_choice.backend = Backend::Virtual;
  g_choice.record = record_wav ? record_wav : "";
  g_choice.driven = driven;
}
void xvt_wave_virtual_caps(const WaveCaps* caps) {
  std::lock_guard<std::mutex> g(g_choiceLock);
  g_virtualCaps = caps ? *caps : WaveCaps{true, true, true, true, true, 1};
}

void xvt_wave_fail_next_open() { g_failNextOpen = true; }

const char* xvt_wave_backend() {
  switch (Resolve().backend) {
    case Backend::None: return "none";
    case Backend::Alsa: return "alsa";
    default: return "virtual";
  }
}

void xvt_wave_virtual_advance(int ms) {
  std::set<WaveDevice*> devs;
  {
    // The set is copied so that g_drivenLock is not held during the callbacks. The copy holds bare
    // pointers, so no driven device may be closed before this call returns.
    std::lock_guard<std::mutex> g(g_drivenLock);
    devs = g_driven;
  }
  // Step in 10 ms slices so buffers finish at their own times.
  while (ms > 0) {
    int step = ms < 10 ? ms : 10;
    // The clock moves before the devices do, so a callback that asks for the time gets the end of
    // its slice. 25 ms run as 10, 10 and 5.
    g_drivenNow += uint32_t(step);
    for (WaveDevice* d : devs) d->Advance(step);
    ms -= step;
  }
}

int xvt_wave_count() {
  Choice c = Resolve();
  if (c.backend == Backend::None) return 0;
#ifndef BRELVO_HAVE_ALSA
  if (c.backend == Backend::Alsa) return 0;
#endif
  return 1;
}

bool xvt_wave_get_caps(int device, WaveCaps* caps) {
  if (!caps || device > 0 || device < -1 || xvt_wave_count() == 0) return false;
  // Resolve has released g_choiceLock by the time it is taken again below.
  if (Resolve().backend == Backend::Virtual) {
    std::lock_guard<std::mutex> g(g_choiceLock);
    *caps = g_virtualCaps;
  } else {
    *caps = WaveCaps{true, true, true, true, true, 1};
  }
  return true;
}

int xvt_wave_open(WaveDevice** out, int device, int rate, int bits, WaveCallback cb, void* user) {
  *out = nullptr;
  Choice c = Resolve();
  // Both 0 and -1 lead to the same single device.
  if (device > 0 || device < -1 || xvt_wave_count() == 0) return WAVE_ERR_NODEVICE;
  if ((bits != 8 && bits != 16) || (rate != 8000 && rate != 11025 && rate != 22050) || !cb)
    return WAVE_ERR_BADFORMAT;
  // The exchange clears the flag, so one open fails for each request. An open refused by the
  // checks above leaves it set.
  if (g_failNextOpen.exchange(false)) return WAVE_ERR_BUSY;
  auto* d = new WaveDevice;
  d->backend = c.backend;
  d->rate = rate;
  d->bits = bits;
  d->cb = cb;
  d->user = user;
#ifdef BRELVO_HAVE_ALSA
  if (c.backend == Backend::Alsa) {
    int err = 0;
    d->pcm = AlsaOpen(c.alsaName, &err);
    if (!d->pcm) {
      delete d;
      return err == -EBUSY ? WAVE_ERR_BUSY : WAVE_ERR_FAIL;
    }
    // One channel, resampling in software allowed, and a latency of 500000 microseconds. Blocking
    // mode is then turned on because AlsaLoop relies on writes that wait for room.
    if (snd_pcm_set_params(d->pcm, bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE,
                           SND_PCM_ACCESS_RW_INTERLEAVED, 1, unsigned(rate), 1, 500000) < 0 ||
        snd_pcm_nonblock(d->pcm, 0) < 0) {
      snd_pcm_close(d->pcm);
      delete d;
      return WAVE_ERR_FAIL;
    }
    // The thread starts last, once every field it reads is set.
    d->worker = std::thread([d] { d->AlsaLoop(); });
    *out = d;
    return WAVE_OK;
  }
#endif
  if (c.backend != Backend::Virtual) {
    delete d;
    return WAVE_ERR_NODEVICE;
  }
  if (!c.record.empty()) {
    // Zero bytes hold the place of the WAV header until close knows the length. If the file cannot
    // be opened, record stays null and the device plays without recording.
    d->record = std::fopen(c.record.c_str(), "wb");
    uint8_t hdr[44] = {};
    if (d->record) std::fwrite(hdr, 1, 44, d->record);
  }
  d->driven = c.driven;
  // A driven device has no thread: its buffers are played, and its callbacks made, on the thread
  // that calls xvt_wave_virtual_advance.
  if (d->driven) {
    std::lock_guard<std::mutex> g(g_drivenLock);
    g_driven.insert(d);
  } else {
    d->worker = std::thread([d] { d->VirtualLoop(); });
  }
  *out = d;
  return WAVE_OK;
}

int xvt_wave_prepare(WaveDevice* dev, WaveHeader* h) {
  if (!dev || !h) return WAVE_ERR_FAIL;
  h->prepared = true;
  return WAVE_OK;
}

int xvt_wave_unprepare(WaveDevice* dev, WaveHeader* h) {
  if (!dev || !h) return WAVE_ERR_FAIL;
  std::lock_guard<std::mutex> g(dev->lock);
  // The queue is searched by address, so a header can be unprepared once it has been taken off,
  // whether played or reset.
  for (WaveHeader* q : dev->queue)
    if (q == h) return WAVE_ERR_FAIL;  // still playing
  h->prepared = false;
  return WAVE_OK;
}

int xvt_wave_write(WaveDevice* dev, WaveHeader* h) {
  if (!dev || !h || !h->prepared) return WAVE_ERR_FAIL;
  {
    std::lock_guard<std::mutex> g(dev->lock);
    // Only the pointer is queued: the header and its data belong to the caller and must stay valid
    // and unchanged until the callback gives them back.
    dev->queue.push_back(h);
  }
  dev->wake.notify_all();
  return WAVE_OK;
}

int xvt_wave_reset(WaveDevice* dev) {
  if (!dev) return WAVE_ERR_FAIL;
  std::lock_guard<std::mutex> g(dev->lock);
#ifdef BRELVO_HAVE_ALSA
  if (dev->pcm) {
    // Drop discards what ALSA has not yet played, and prepare makes the PCM ready to accept writes
    // again.
    snd_pcm_drop(dev->pcm);
    snd_pcm_prepare(dev->pcm);
  }
#endif
  while (!dev->queue.empty()) {
    // The header leaves the queue before its callback, as it does when it is played to the end.
    WaveHeader* h = dev->queue.front();
    dev->queue.pop_front();
    dev->cb(dev, WAVE_MSG_DONE, dev->user, h, 0);
  }
  dev->frontDone = 0;
  dev->paused = false;
  return WAVE_OK;
}

int xvt_wave_pause(WaveDevice* dev) {
  if (!dev) return WAVE_ERR_FAIL;
  std::lock_guard<std::mutex> g(dev->lock);
  // The virtual device stops within the buffer and later resumes at frontDone. The ALSA thread
  // starts no further write until restart or reset.
  dev->paused = true;
  return WAVE_OK;
}

int xvt_wave_restart(WaveDevice* dev) {
  if (!dev) return WAVE_ERR_FAIL;
  {
    std::lock_guard<std::mutex> g(dev->lock);
    dev->paused = false;
  }
  dev->wake.notify_all();
  return WAVE_OK;
}

int xvt_wave_close(WaveDevice* dev) {
  if (!dev) return WAVE_ERR_FAIL;
  // The order matters: reset gives the buffers back, stop ends the worker, and only after the join
  // are the PCM, the file and the device released. The join also means that close must not run on
  // the worker, and so not in its callback.
  xvt_wave_reset(dev);
  {
    std::lock_guard<std::mutex> g(dev->lock);
    dev->stop = true;
  }
  dev->wake.notify_all();
  if (dev->worker.joinable()) dev->worker.join();
  {
    std::lock_guard<std::mutex> g(g_drivenLock);
    g_driven.erase(dev);
  }
#ifdef BRELVO_HAVE_ALSA
  if (dev->pcm) snd_pcm_close(dev->pcm);
#endif
  if (dev->record) {
    // Canonical 44-byte WAV header over what was played.
    uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    // The RIFF size counts what follows its own field: the 36 remaining header bytes plus the
    // sound.
    PutLE(h + 4, 36 + dev->recorded, 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutLE(h + 16, 16, 4);
    PutLE(h + 20, 1, 2);
    PutLE(h + 22, 1, 2);
    PutLE(h + 24, uint32_t(dev->rate), 4);
    // Bytes per second: 22050 Hz at 16 bits gives 44100, with 2 bytes a sample in the next field.
    PutLE(h + 28, uint32_t(dev->rate * dev->BytesPerSample()), 4);
    PutLE(h + 32, uint32_t(dev->BytesPerSample()), 2);
    PutLE(h + 34, uint32_t(dev->bits), 2);
    std::memcpy(h + 36, "data", 4);
    PutLE(h + 40, dev->recorded, 4);
    std::fseek(dev->record, 0, SEEK_SET);
    std::fwrite(h, 1, 44, dev->record);
    std::fclose(dev->record);
  }
  delete dev;
  return WAVE_OK;
}

// On ALSA the card's mixer holds the volume; the virtual device keeps its own.
int xvt_wave_get_volume(int device, uint32_t* left, uint32_t* right) {
  // Unlike open and get_caps, the volume calls refuse device -1.
  if (device != 0 || xvt_wave_count() == 0 || !left || !right) return WAVE_ERR_NODEVICE;
  const Choice c = Resolve();
  if (c.backend == Backend::Alsa) return wave_mixer::Get(c.alsaName, left, right) ? WAVE_OK : WAVE_ERR_FAIL;
  *left = g_volume[0];
  *right = g_volume[1];
  return WAVE_OK;
}

int xvt_wave_set_volume(int device, uint32_t left, uint32_t right) {
  if (device != 0 || xvt_wave_count() == 0) return WAVE_ERR_NODEVICE;
  const Choice c = Resolve();
  if (c.backend == Backend::Alsa) return wave_mixer::Set(c.alsaName, left, right) ? WAVE_OK : WAVE_ERR_FAIL;
  // The virtual volume is only stored for get_volume. Advance does not scale the samples, so
  // recordings are the same at any volume.
  g_volume[0] = left & 0xFFFF;
  g_volume[1] = right & 0xFFFF;
  return WAVE_OK;
}

uint32_t xvt_wave_now_ms() {
  {
    std::lock_guard<std::mutex> g(g_choiceLock);
    // Only a choice made through xvt_wave_use_virtual can be driven; "virtual" from the
    // environment runs in real time.
    if (g_choice.backend == Backend::Virtual && g_choice.driven) return g_drivenNow;
  }
  // The 32-bit value wraps after about 49.7 days, so times should be compared by unsigned
  // difference.
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}
