// orxshow: the slide-show player orxplay loads. This system recognises no
// slide show: the stream query says "not a show" and every show call answers
// KXS_NOTAVAILABLE. The calls and blocks below are what orxplay expects of
// any slide-show library put in its place.
#pragma once
#include <cstdint>

extern "C" {

enum : int32_t { KXS_NOTAVAILABLE = 12001, KXS_BADARG = 12002 };

// The block a show is opened with: 32-bit words, the palette pointer at its
// native width.
struct KxSOpenParams {
  uint32_t size;  // 76 on a 32-bit build
  uint32_t depth, no_audio, no_midi, no_image, reserved_a, gamma, no_dither;
  uint8_t background[4];  // the player's third, second and first background byte, then 0
  const uint8_t* palette;  // the player's shared palette entries, or null
  uint32_t palette_count;
  uint32_t resize, resize_width, resize_height, audio_format, option_a, reserved_b, reserved_c, option_b;
};

// A show's report (88 bytes, size first).
struct KxSReport {
  uint32_t size, playing, position, image_known, audio_device, midi_device, reserved_a, duration, reserved_b,
      word36, ended, complete, paused, ask_pause, ask_resume, image_known_2, eof, new_image, left, top, right,
      bottom;
};
static_assert(sizeof(KxSReport) == 88, "show report");

int32_t KxSGetStreamInfo(const void* data, int32_t length, void* info);  // 96-byte block, size word set
int32_t KxSOpen(uint32_t* show, const void* params);
int32_t KxSInputStream(uint32_t show, const void* data, int32_t length);
int32_t KxSClose(uint32_t show);
int32_t KxSStartShow(uint32_t show);
int32_t KxSStopShow(uint32_t show);
int32_t KxSPauseShow(uint32_t show);
int32_t KxSResumeShow(uint32_t show);
int32_t KxSSound(uint32_t show, int32_t on);
int32_t KxSSetTimePosition(uint32_t show, int32_t ms);
int32_t KxSGetTimePosition(uint32_t show, int32_t* ms);
int32_t KxSGetReport(uint32_t show, void* report);  // a KxSReport, size word set
// The show's current picture: a packed DIB of 8 bits a pixel, the show's own.
int32_t KxSGetImage(uint32_t show, void** dib);

}  // extern "C"
