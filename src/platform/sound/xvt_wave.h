// Wave output: mono PCM devices that take queued buffers and give each one
// back through a completion callback, in the manner of the platform's wave-out
// device. Two backends: ALSA, whose writes and callbacks run on a thread of
// the device, and a virtual device of our own (used when there is no sound
// device, and by tests) that keeps the same clock and callbacks and can record
// what it plays to a WAV file. The virtual clock either follows real time or
// is driven by hand (xvt_wave_virtual_advance), so timing is testable.
#pragma once
#include <cstdint>

enum : uint32_t { WAVE_MSG_DONE = 957 };
enum : int { WAVE_OK = 0, WAVE_ERR_NODEVICE = 1, WAVE_ERR_BUSY = 2, WAVE_ERR_FAIL = 3, WAVE_ERR_BADFORMAT = 4 };

struct WaveHeader {
  uint8_t* data;
  uint32_t length;   // bytes to play
  uintptr_t user;    // the owner's word (a buffer index)
  bool prepared;
};

struct WaveDevice;
using WaveCallback = void (*)(WaveDevice* dev, uint32_t msg, void* user, WaveHeader* hdr, uintptr_t unused);

struct WaveCaps {
  bool mono11_8, mono11_16, mono22_8, mono22_16, mono8k;
  int channels;
};

// Backend selection for the next probe and open. The default ("auto") is ALSA's
// "default" device when it opens, else the virtual device in real time.
// BRELVO_WAVE_DEVICE ("none", "virtual", "alsa:NAME") overrides "auto".
void xvt_wave_use_auto();
void xvt_wave_use_none();
void xvt_wave_use_alsa(const char* name);
// record_wav: a WAV file that receives every played buffer (null: none);
// driven: the clock moves only through xvt_wave_virtual_advance.
void xvt_wave_use_virtual(const char* record_wav, bool driven);
// Formats the virtual device offers (null: every one); tests use it to stand
// for a device with fewer formats.
void xvt_wave_virtual_caps(const WaveCaps* caps);
// Driven virtual clock: plays ms of sound, giving back every finished buffer.
void xvt_wave_virtual_advance(int ms);
// The next open of any backend fails as a busy device.
void xvt_wave_fail_next_open();
// Name of the backend the next open would use ("none", "virtual", "alsa").
const char* xvt_wave_backend();

int xvt_wave_count();
bool xvt_wave_get_caps(int device, WaveCaps* caps);  // device -1: the default device
int xvt_wave_open(WaveDevice** out, int device, int rate, int bits, WaveCallback cb, void* user);
int xvt_wave_prepare(WaveDevice* dev, WaveHeader* hdr);
int xvt_wave_unprepare(WaveDevice* dev, WaveHeader* hdr);
int xvt_wave_write(WaveDevice* dev, WaveHeader* hdr);
int xvt_wave_reset(WaveDevice* dev);  // gives back every queued buffer at once
int xvt_wave_pause(WaveDevice* dev);
int xvt_wave_restart(WaveDevice* dev);
int xvt_wave_close(WaveDevice* dev);
int xvt_wave_get_volume(int device, uint32_t* left, uint32_t* right);
int xvt_wave_set_volume(int device, uint32_t left, uint32_t right);
// Milliseconds of a steady clock (the device's time base).
uint32_t xvt_wave_now_ms();
