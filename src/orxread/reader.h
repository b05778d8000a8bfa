// The contract between orxread's dispatcher and its three format readers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "orxread/orxread.h"

namespace orxread {

// Codes between the dispatcher and the readers.
constexpr uint32_t RD_NEED_DATA = 0x12C0;
constexpr uint32_t RD_IMAGE_DONE = 0x12C1;
constexpr uint32_t RD_BAD_STATE = 0x12C2;
constexpr uint32_t RD_UNSUPPORTED = 0x12C3;
constexpr uint32_t RD_FRAME_DONE = 0x12C4;
constexpr uint32_t RD_NO_MEMORY = 0x22BF;
constexpr uint32_t RD_BAD_ARG = 0x62BD;
constexpr uint32_t RD_NOT_MINE = 0x62BE;
constexpr uint32_t RD_CODE_ARG = 0x632A;
constexpr uint32_t RD_CODE_BAD = 0x632B;
constexpr uint32_t RD_CODE_END = 0x632C;

// Pictures above this many pixels are refused as unsupported. The callers
// convert every pixel of every row, and a few bytes of a run-length or LZW
// stream can declare rows without end, so the bound keeps the work of any
// input finite; the program's own image readers keep the same bound.
constexpr uint64_t kMaxPixels = 1ull << 26;

using RowCallback = uint32_t (*)(void *user, int32_t row_index, const uint8_t *pixels);
using MoveFn = void (*)(void *to, const void *from, size_t bytes);

struct ReaderInfo {
  int32_t height;
  int32_t width;
  int32_t depth;
  int32_t palette_count;
  uint8_t *palette;  // 256 entries of 4 bytes, owned by the dispatcher once set
  int32_t transparent;
  int32_t transparent_index;
  int32_t passes;
  int32_t pass;
  int32_t pass_height;
  int32_t pass_width;
  int32_t row_step;  // 0 means 1
  int32_t bottom_up;
  uint32_t option;
  void *row_user;
  RowCallback row;
  KxAllocateFn allocate;
  KxReleaseFn release;
  MoveFn move;
  void *alloc_user;  // always null
  int32_t palette_changed;
  int32_t loop_present;
  int32_t loop_count;
  int32_t control_present;
  int32_t delay;
  int32_t left;
  int32_t top;
  int32_t screen_width;
  int32_t screen_height;
  int32_t disposal;
  uint32_t consumed;
  int32_t background;
  // Set by a reader whose row buffer stays unchanged until its next input
  // call and that hands out at most one row a call: the dispatcher then
  // points at that buffer instead of copying the row.
  int32_t rows_kept;
};

// Allocation through the info record's callbacks; a zero request still gets a block.
inline void *RdAlloc(ReaderInfo *info, size_t bytes) { return info->allocate(bytes ? bytes : 1); }
inline void RdFree(ReaderInfo *info, void *p) {
  if (p) info->release(p);
}
// Allocates and clears.
void *RdAllocZero(ReaderInfo *info, size_t bytes);

// Clears the per-frame fields of the info record.
void RdClearFrameFields(ReaderInfo *info);

using CreateFn = uint32_t (*)(void **handle, ReaderInfo *info, const uint8_t *data, uint32_t length,
                              uint32_t *consumed);
using InputFn = uint32_t (*)(void *handle, ReaderInfo *info, const uint8_t *data, uint32_t length);
using DestroyFn = void (*)(void **handle, ReaderInfo *info);

struct ReaderEntry {
  uint32_t tag;
  CreateFn create;
  InputFn input;
  DestroyFn destroy;
};

uint32_t BmpCreate(void **handle, ReaderInfo *info, const uint8_t *data, uint32_t length, uint32_t *consumed);
uint32_t BmpInput(void *handle, ReaderInfo *info, const uint8_t *data, uint32_t length);
void BmpDestroy(void **handle, ReaderInfo *info);
uint32_t GifCreate(void **handle, ReaderInfo *info, const uint8_t *data, uint32_t length, uint32_t *consumed);
uint32_t GifInput(void *handle, ReaderInfo *info, const uint8_t *data, uint32_t length);
void GifDestroy(void **handle, ReaderInfo *info);
uint32_t JpegCreate(void **handle, ReaderInfo *info, const uint8_t *data, uint32_t length, uint32_t *consumed);
uint32_t JpegInput(void *handle, ReaderInfo *info, const uint8_t *data, uint32_t length);
void JpegDestroy(void **handle, ReaderInfo *info);

}  // namespace orxread
