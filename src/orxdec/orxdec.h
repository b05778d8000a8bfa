/* orxdec: turns an Orx image stream, or a JPEG, GIF or BMP file through
 * orxread, into a packed device-independent bitmap and a one-bit mask.
 * A plain C interface; blocks begin with their own size and keep their field
 * order with native pointer widths. */
#ifndef ORXDEC_ORXDEC_H
#define ORXDEC_ORXDEC_H

#include <stddef.h>
#include <stdint.h>

#include "orxread/orxread.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes: high nibble class, next nibble 1 = orxdec, low byte number. */
#define KX_BUSY            0x112E
#define KX_REGION_READY    0x113E
#define KX_NEED_INPUT      0x113F
#define KX_END             0x1140
#define KX_NO_READER       0x1147
#define KX_ERR_MEMORY      0x212C
#define KX_ERR_PARAM       0x412D
#define KX_ERR_NO_HEADER   0x4133
#define KX_ERR_GAMMA       0x414B
#define KX_NEXT_IMAGE      0x414C
#define KX_ERR_LL_PARAM    0x416F
#define KX_ERR_VERSION2    0x5134
#define KX_ERR_VERSION3    0x5135
#define KX_ERR_NOT_PROVIDED 0x514A
#define KX_ERR_DATA        0x6130
#define KX_ERR_SHORT_PROBE 0x6137
#define KX_ERR_INCOMPLETE  0x6138
#define KX_ERR_FOREIGN_UNSUPPORTED 0x6148
#define KX_ERR_FOREIGN_UNKNOWN     0x6149
#define KX_ERR_INTERNAL    0x7131
#define KX_ERR_LL          0x8145

/* Flags of KxDecompressParams. */
#define KX_F_DITHER      0x1
#define KX_F_FIXED_PAL   0x2
#define KX_F_MINIATURE   0x4  /* block-codec pictures: the 72-pixel miniature is the image */
#define KX_F_HOLD        0x8
#define KX_F_BACKGROUND  0x10
#define KX_F_INCREMENTAL 0x40
#define KX_F_WHOLE       0x80
#define KX_F_MASK        0x100
#define KX_F_FORMAT      0x200
#define KX_F_GAMMA       0x400
#define KX_F_TRANSPARENT 0x1000
#define KX_F_MULTI       0x4000

/* Movable memory blocks handed out (DIBs): the library's own allocations. */
typedef struct KxGlobal *KxHandle;
KX_EXPORT void *KxGlobalLock(KxHandle h);
KX_EXPORT uint32_t KxGlobalUnlock(KxHandle h);
KX_EXPORT uint32_t KxGlobalFree(KxHandle h);
KX_EXPORT size_t KxGlobalSize(KxHandle h);

typedef struct KxDecompressParams {
  uint32_t size;
  uint32_t depth;
  uint32_t flags;
  const uint8_t *palette; /* 4 bytes an entry: red, green, blue, spare */
  uint32_t palette_count;
  uint32_t incremental_level;
  uint32_t hold;
  uint32_t resize_flags;
  uint32_t longest_side;
  uint32_t target_width;
  uint32_t target_height;
  uint32_t background;
  uint32_t reserved;
  uint32_t format_tag;
  uint32_t gamma_source;
  uint32_t gamma_display;
  uint32_t transparent_index;
} KxDecompressParams;

typedef struct KxDecompressInfo {
  uint32_t size;
  int32_t error;
  int32_t end;
  int32_t updated;
  int32_t reserved1;
  int32_t left, top, right, bottom;            /* inclusive */
  int32_t x_left, x_top, x_right, x_bottom;    /* right and bottom exclusive */
  int32_t palette_mode;
  int32_t error_code;
  uint32_t format_tag;
  int32_t palette_count;
  int32_t transparent_index;
  int32_t loop_present;
  int32_t loop_count;
  int32_t next_image;
  int32_t reserved2;
  int32_t delay;
  int32_t disposal;
  int32_t consumed;
  int32_t frame_left, frame_top, frame_right, frame_bottom;
  int32_t background_present;
  uint32_t background; /* bytes red, green, blue, 0 */
  int32_t screen_height, screen_width;
} KxDecompressInfo;

typedef struct KxImageInfo {
  uint32_t size;
  int32_t version2;
  int32_t version3;
  int32_t has_image;
  int32_t height;
  int32_t width;
  int32_t transparent;
  int32_t several;
  uint32_t format_tag;
  int32_t bits;
  int32_t loop_present;
  int32_t loop_count;
  int32_t screen_height;
  int32_t screen_width;
} KxImageInfo;

typedef struct DecompressContext DecompressContext;
typedef struct KxDecompressor *KxDecompressorHandle;

KX_EXPORT uint32_t KxSetMemCallbacks(KxAllocateFn allocate, KxReleaseFn release);
KX_EXPORT uint32_t KxGetDecompressCaps(const ReaderCaps **caps);
KX_EXPORT uint32_t KxCreateDecompressContext(DecompressContext **out, const KxDecompressParams *params);
KX_EXPORT uint32_t KxDestroyDecompressContext(DecompressContext *ctx);
KX_EXPORT uint32_t KxCreateDecompressor(KxDecompressorHandle *out, DecompressContext *ctx,
                                        const KxDecompressParams *params);
KX_EXPORT uint32_t KxInitDecompress(KxDecompressorHandle *out, const KxDecompressParams *params);
KX_EXPORT uint32_t KxDecompressImageBlock(KxDecompressorHandle h, const uint8_t *data, uint32_t length,
                                          int32_t *updated);
KX_EXPORT uint32_t KxGetImage(KxDecompressorHandle h, KxHandle *dib);
KX_EXPORT uint32_t KxGetImageHandleDIB(KxDecompressorHandle h, KxHandle *dib);
KX_EXPORT uint32_t KxGetMask(KxDecompressorHandle h, KxHandle *dib);
KX_EXPORT uint32_t KxGetMaskDIB(KxDecompressorHandle h, KxHandle *dib);
KX_EXPORT uint32_t KxGetDecompressInfo(KxDecompressorHandle h, KxDecompressInfo *info);
KX_EXPORT uint32_t KxGetImageInfo(const uint8_t *data, uint32_t length, KxImageInfo *info);
KX_EXPORT uint32_t KxQueryOrxImage(const uint8_t *data, uint32_t length);
KX_EXPORT uint32_t KxGetMiniatureOffset(const uint8_t *data, uint32_t length, uint32_t *offset);
KX_EXPORT uint32_t KxSetDebug(KxDecompressorHandle h, uint32_t value);
KX_EXPORT uint32_t KxDecompressDone(KxDecompressorHandle h);
KX_EXPORT uint32_t KxDestroyDecompressor(KxDecompressorHandle h);
KX_EXPORT uint32_t KxGetDecoderVersion(char *text);
KX_EXPORT uint32_t KxSetDecompressResourceBuffer(uint32_t a, uint32_t b);
KX_EXPORT uint32_t KxGetMiniatureDIB(uint32_t a, uint32_t b);
KX_EXPORT uint32_t KxNewDIBDepth(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f);
KX_EXPORT uint32_t KxGetOptimalPalette(uint32_t a, uint32_t b, uint32_t c);

/* The lossless decompressor: a resumable decoder of stored and
 * dictionary-coded blocks. Its status block is 28 bytes, size first. */
typedef struct KxLosslessStatus {
  uint16_t size; /* 28 */
  uint16_t window; /* window code of the current block, 0xFFFF for a stored block */
  uint32_t block_end; /* input bytes the current block took, set when its last byte is out */
  uint32_t block_consumed; /* input bytes taken since the block began */
  uint32_t call_consumed;
  uint32_t output_length; /* of the current block or partition */
  uint32_t output_done;
  uint32_t call_produced;
} KxLosslessStatus;
typedef struct LosslessDecompressor LosslessDecompressor;

KX_EXPORT uint32_t KxLosslessDecompressQuery(const uint8_t *data, uint32_t length, KxLosslessStatus *status);
KX_EXPORT uint32_t KxLosslessDecompressCreate(LosslessDecompressor **out);
KX_EXPORT uint32_t KxLosslessDecompressReset(LosslessDecompressor *d);
KX_EXPORT uint32_t KxLosslessDecompressBlock(LosslessDecompressor *d, const uint8_t *input, uint32_t length,
                                             uint8_t *output, uint32_t space, KxLosslessStatus *status);
KX_EXPORT uint32_t KxLosslessDecompressPartitionReset(LosslessDecompressor *d);
KX_EXPORT uint32_t KxLosslessDecompressDestroy(LosslessDecompressor *d);

#ifdef __cplusplus
}
#endif

#endif
