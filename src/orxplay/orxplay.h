// liborxplay.so: shows Orx streams and foreign images (JPEG, GIF, BMP) and
// plays their sound. A player takes a stream in pieces of any size and routes
// it to its image, audio, MIDI and slide-show tracks. Every export answers a
// 32-bit status (0 = success, else one of KXP_*). Blocks begin with their own
// size and keep their field order with native pointer widths.
#pragma once
#include <cstddef>
#include <cstdint>

#include "orxdec/orxdec.h"

extern "C" {

enum : int32_t {
  KXP_HOOK_REFUSED = 3020,
  KXP_ERR_MEM = 11193,
  KXP_ERR_BADARG = 19388,
  KXP_ERR_PREVIOUS = 19390,
  KXP_ERR_POSITION = 19402,
  KXP_ERR_NOTPLAYING = 19403,
  KXP_ERR_BADDATA = 27579,
  KXP_ERR_UNSUPPORTED = 27590,
  KXP_ERR_INIT = 31674,
  KXP_ERR_CODECHECK = 31677,
  KXP_ERR_NOTREADY = 31679,
  KXP_ERR_RESOURCE = 31680,
  KXP_ERR_SMALLBLOCK = 31681,  // a caller's block is too small
  KXP_ERR_AUDIODECODER = 31682,
  KXP_ERR_MIDIDECODER = 31683,
  KXP_ERR_VOLUME = 31684,
  KXP_ERR_NONOTE = 31685,
  KXP_ERR_NOPALETTE = 31687,
  KXP_ERR_FULL = 31688,
};

typedef struct KxPlayer* KxpPlayer;

struct KxpOpenParams {
  uint32_t size;  // bytes of the block the caller filled
  uint32_t depth;  // 4, 8, 16 or 24
  uint32_t no_image, no_audio, no_midi, no_dither, no_incremental;
  uint32_t audio_format;  // 0 default, 1 11 kHz 8-bit, 2 11 kHz 16-bit, 4 22 kHz 8-bit, 8 22 kHz 16-bit
  uint32_t make_mask;
  uint32_t resize;  // 0 none, 1 scale to width x height, 2 fit within the box
  uint32_t resize_width, resize_height;
  uint32_t gamma;  // 0 none, 1 source 1.00 display 2.50, 2 the reverse
  uint8_t background[3];
  uint8_t spare;
  KxHandle palette;  // entries of red, green, blue, spare; or null
  uint32_t palette_count;
  KxpPlayer shared_player;
  uint32_t palette_mode;  // 0, 1 or 2
  uint32_t transparent_index;  // 0xFFFF = none
  uint32_t show_option_a, show_option_b;
};

struct KxpReport {
  uint32_t size;
  uint32_t image_known, position, duration, audio_device, midi_device, reserved, eof, complete, new_image,
      transparent, changed_left, changed_top, changed_right, changed_bottom, ended, image_known_2, paused, playing;
};
static_assert(sizeof(KxpReport) == 76, "report block");

struct KxpStartupBlock {
  uint32_t size;
  uint32_t paired_a, paired_b;
  uint32_t extra;
};

struct KxpNote {
  uint32_t size;  // 12
  uint32_t first_flag, second_flag;
};

struct KxpStreamInfo {
  uint32_t size;  // 64
  uint32_t kind, subkind, image_header, format_tag, flags, play_ms, left, top, width, height, bits, rate_a, rate_b,
      reserved, show_word;
};
static_assert(sizeof(KxpStreamInfo) == 64, "query block");

typedef int32_t (*KxpControlHook)(KxpPlayer player, int32_t status);
typedef int32_t (*KxpInputHook)(KxpPlayer player, const void* data, int32_t length, int32_t status);
typedef int32_t (*KxpReportHook)(KxpPlayer player, KxpReport* report, int32_t status);

enum : int32_t { KXP_HOOK_CLOSE = 0, KXP_HOOK_START = 1, KXP_HOOK_STOP = 2, KXP_HOOK_PAUSE = 3, KXP_HOOK_RESUME = 4 };

int32_t KxpStartUp(const KxpStartupBlock* block);
int32_t KxpShutDown();
int32_t KxpOpen(KxpPlayer* player, const KxpOpenParams* params);
int32_t KxpClose(KxpPlayer player);
int32_t KxpInputStream(KxpPlayer player, const void* data, int32_t length);
int32_t KxpSetEOFMark(KxpPlayer player);
int32_t KxpHeartBeat(KxpPlayer player);
int32_t KxpGetReport(KxpPlayer player, KxpReport* report);
// For a slide show the picture is the show's own packed DIB in plain memory
// (at depth 4 a copy the player owns until KxpClose), not a handle to lock.
int32_t KxpGetImage(KxpPlayer player, KxHandle* image);
int32_t KxpGetMask(KxpPlayer player, KxHandle* mask);
// The palette block is the caller's: free it with KxpFree.
int32_t KxpGetPalette(KxpPlayer player, uint8_t** palette, int32_t* count);

int32_t KxpStartPlay(KxpPlayer player);
int32_t KxpStopPlay(KxpPlayer player);
int32_t KxpPausePlay(KxpPlayer player);
int32_t KxpResumePlay(KxpPlayer player);
int32_t KxpReleaseSound(KxpPlayer player);
int32_t KxpResumeSound(KxpPlayer player);
int32_t KxpSetPosition(KxpPlayer player, int32_t ms);
int32_t KxpGetPosition(KxpPlayer player, int32_t* ms);

int32_t KxpSetUiHook(KxpControlHook hook, int32_t index);
int32_t KxpGetUiHook(KxpControlHook* hook, int32_t index);
int32_t KxpSetUiInputHook(KxpInputHook hook);
int32_t KxpGetUiInputHook(KxpInputHook* hook);
int32_t KxpSetUiReportHook(KxpReportHook hook);
int32_t KxpGetUiReportHook(KxpReportHook* hook);
int32_t KxpSetUiLong(KxpPlayer player, intptr_t value);
int32_t KxpGetUiLong(KxpPlayer player, intptr_t* value);

void* KxpAlloc(KxpPlayer player, size_t size);
void KxpFree(KxpPlayer player, void* block);
// Resizes a block from KxpAlloc to at least 32 bytes; null on failure, when
// the old block stays as it was.
void* KxpReAlloc(KxpPlayer player, void* block, size_t size);

// orxdec's lossless decompressor, with its answers in this library's codes.
int32_t KxpLosslessQuery(const uint8_t* data, uint32_t length, KxLosslessStatus* status);
int32_t KxpLosslessCreate(LosslessDecompressor** out);
// Answers orxdec's own code.
uint32_t KxpLosslessDestroy(LosslessDecompressor* d);
int32_t KxpLosslessReset(LosslessDecompressor* d);
int32_t KxpLosslessBlock(LosslessDecompressor* d, const uint8_t* input, uint32_t length, uint8_t* output,
                         uint32_t space, KxLosslessStatus* status);
int32_t KxpLosslessPartitionReset(LosslessDecompressor* d);

int32_t KxpQueryStream(const void* data, int32_t length, KxpStreamInfo* info);
int32_t KxpGetORXNote(const void* data, int32_t length, KxpNote* note, char* text);
int32_t KxpDoTest(void* block, int32_t size);

}  // extern "C"
