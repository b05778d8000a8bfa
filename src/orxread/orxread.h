/* orxread: reads JPEG, GIF and Windows BMP files row by row for orxdec.
 * A plain C interface; every block that crosses it begins with its own size.
 * Records keep their field order with native pointer widths. */
#ifndef ORXREAD_ORXREAD_H
#define ORXREAD_ORXREAD_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KX_EXPORT __attribute__((visibility("default")))

/* Four-character format tags, first character in the most significant byte. */
#define KX_TAG_ORX  0x4F525866u /* 'ORXf' */
#define KX_TAG_JPEG 0x4A504547u /* 'JPEG' */
#define KX_TAG_GIF  0x47494666u /* 'GIFf' */
#define KX_TAG_BMP  0x424D5020u /* 'BMP ' */
#define KX_TAG_AUTO 0x6175746Fu /* 'auto' */

/* Status codes: high nibble class, next nibble 2 = orxread, low byte number. */
#define KXFIR_NEED_DATA      0x12E0
#define KXFIR_IMAGE_DONE     0x12E1
#define KXFIR_UNKNOWN_FORMAT 0x12E2
#define KXFIR_UNSUPPORTED    0x12E3
#define KXFIR_FRAME_DONE     0x12E4
#define KXFIR_ERR_MEMORY     0x22DF
#define KXFIR_ERR_PARAM      0x42DD
#define KXFIR_ERR_DATA       0x62DE

typedef void *(*KxAllocateFn)(size_t bytes);
typedef void (*KxReleaseFn)(void *block);

typedef struct KxEnvironment {
  uint32_t size;
  KxAllocateFn allocate;
  KxReleaseFn release;
} KxEnvironment;

typedef struct KxfirOpenRecord {
  uint32_t size;
  uint32_t option; /* 1 = deliver GIF passes and JPEG scans as they arrive */
  uint32_t tag;    /* format to use, or KX_TAG_AUTO */
} KxfirOpenRecord;

typedef struct ReaderCaps {
  uint32_t size; /* sizeof(ReaderCaps); 0 ends the list */
  uint32_t tag;
  uint32_t flags;
  const char *extension;
  const char *description;
} ReaderCaps;

typedef struct KxfirFrame {
  uint32_t size; /* in: the block's size; out: bytes written by the last delivery */
  uint32_t tag;
  int32_t height;
  int32_t width;
  int32_t bottom_up;
  int32_t depth;
  const uint8_t *palette; /* 4-byte entries red, green, blue, 0 */
  int32_t palette_count;
  int32_t transparent;
  int32_t transparent_index;
  int32_t passes;
  int32_t pass;
  int32_t pass_height;
  int32_t pass_width;
  int32_t row_step;
  int32_t row_index;
  int32_t row_present;
  const uint8_t *row; /* ceil(width * depth / 8) bytes, 24-bit pixels blue, green, red */
  /* The short form ends here. */
  int32_t palette_changed;
  int32_t loop_present;
  int32_t loop_count;
  int32_t control_present;
  int32_t delay; /* milliseconds */
  int32_t left;
  int32_t top;
  int32_t screen_width;
  int32_t screen_height;
  int32_t disposal;
  int32_t consumed;
  int32_t background; /* 0x00RRGGBB or -1 */
} KxfirFrame;

/* The short form carries the fields up to and including the row pointer. */
#define KXFIR_FRAME_SHORT_SIZE ((uint32_t)(offsetof(KxfirFrame, row) + sizeof(void *)))
#define KXFIR_FRAME_FULL_SIZE ((uint32_t)sizeof(KxfirFrame))
#define KXFIR_FRAME_CONSUMED_END ((uint32_t)(offsetof(KxfirFrame, consumed) + sizeof(int32_t)))

typedef struct KxfirReader KxfirReader;

KX_EXPORT uint32_t KxSetEnvironment(const KxEnvironment *env);
KX_EXPORT uint32_t KxfirGetReaderCaps(const ReaderCaps **caps);
KX_EXPORT uint32_t KxfirCreate(KxfirReader **reader, const KxfirOpenRecord *open, KxfirFrame *frame,
                               const uint8_t *data, uint32_t length, uint32_t *consumed);
KX_EXPORT uint32_t KxfirInput(KxfirReader *reader, KxfirFrame *frame, const uint8_t *data, uint32_t length);
KX_EXPORT uint32_t KxfirDestroy(KxfirReader *reader);
KX_EXPORT uint32_t KxfirGetInfo(KxfirFrame *frame, const uint8_t *data, uint32_t length);

#ifdef __cplusplus
}
#endif

#endif
