// orxdec's decoder object: stream framing, the foreign path and the region
// report that the exported decompressor copies into its DIBs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "orxdec/colour.h"
#include "orxdec/orxdec.h"
#include "orxdec/output.h"

namespace orxdec {

constexpr uint32_t kInputBuffer = 32800;
constexpr uint32_t kForeignPiece = 1280;
constexpr uint32_t kNoIndex = 0xFFFF;

extern KxEnvironment g_env;
void *DxAlloc(size_t bytes);  // zeroed
void DxFree(void *p);

// One image region ready for the output stage; rows run top-down.
struct Region {
  int32_t rows;
  int32_t width;
  int32_t first_row;
  int32_t stride;  // 0: the same row stands for every row of the region
  int32_t bits;    // 1, 8, 16, 24 or 32
  const uint8_t *pixels;
  const uint8_t *mask;  // 1 bit a pixel, 1 = opaque; null without a mask
};

struct ImageDescription {
  int32_t height, width;
  int32_t palette_mode;  // 0 true colour, 1 image palette
  int32_t palette_count;
  uint8_t palette[256 * 4];  // red, green, blue, 0
  uint32_t format_tag;
  uint32_t transparent_index;
  int32_t loop_present, loop_count, control_present, delay, disposal;
  int32_t left, top, screen_width, screen_height;
  int32_t background;  // 0x00RRGGBB or -1
};

struct LayeredImage;
struct SubbandImage;
struct BlockDecoder;

struct DecoderContext {
  uint32_t out_bits;  // 4, 8, 16, 24 or 32
  int32_t base_mode;  // palette mode asked for: 0 true colour, 1 image palette, 2 caller's, 3 built-in
  uint8_t caller_palette[256 * 4];  // red, green, blue, 0
  int32_t caller_count;
  int32_t mode;  // palette mode of the current image
  bool keep_indices;  // source indices go out unchanged
  uint8_t source_palette[256 * 4];  // the image's own table
  InverseMap *imap;
  OutputState out;  // palette target, tone curve, error diffusion
  uint32_t flags;
  bool mask_switch;
  uint32_t debug;
  uint32_t latched;  // error latch, 0 for none
  bool begun;
  uint32_t requested_tag, current_tag;
  uint32_t transparent_override;
  bool caller_background;
  uint32_t caller_background_rgb;  // 0x00BBGGRR as given
  // input buffer
  uint8_t buf[kInputBuffer];
  uint32_t fill;
  // Orx framing
  bool header_complete;
  uint8_t version3;
  bool first_scanned;
  bool have_record;
  uint32_t rec_header, rec_type, rec_payload, need;
  bool background_present;
  uint8_t background_bgr[4];
  // foreign reader
  KxfirReader *reader;
  KxfirFrame frame;
  bool frame_avail, end_seen, next_seen, new_image, header_seen;
  ImageDescription desc;
  uint8_t *row;  // converted output row
  uint8_t *mask_row;
  size_t row_cap, mask_cap;
  Region region;
  LayeredImage *layered;  // the layered codec's image, from its first record
  SubbandImage *subband;  // the subband codec's image, from its header record
  BlockDecoder *block;    // the block codec's image, from its header record
  bool whole_has_refinement;  // a stream given whole holds a band refinement record
};

uint32_t StreamProbe(const uint8_t *data, uint32_t length, uint8_t *v2, uint8_t *v3);
uint32_t StreamVersionCheck(const uint8_t *data, uint32_t length);
// True when the record does not fit in `avail` bytes; the header length is 0 when undecidable.
bool RecordHeaderRead(const uint8_t *data, uint32_t avail, uint32_t *header, uint32_t *type, uint32_t *payload);

uint32_t StreamScanWhole(const uint8_t *data, uint32_t length);
// The image information of an Orx stream's first header record.
uint32_t OrxImageInfo(const uint8_t *data, uint32_t length, KxImageInfo *out);
// True when the whole records at the start of the bytes include one of `type`.
bool StreamHoldsRecord(const uint8_t *data, uint32_t length, uint32_t type);

uint32_t DecoderCreate(DecoderContext **out, uint32_t depth, uint32_t flags, const uint8_t *palette, uint32_t count);
uint32_t DecoderInput(DecoderContext *dc, const uint8_t *data, uint32_t length, uint32_t *consumed);
uint32_t DecoderDescribe(const DecoderContext *dc, ImageDescription *out);
void DecoderFree(DecoderContext *dc);

uint32_t OrxFraming(DecoderContext *dc, const uint8_t *data, uint32_t length, uint32_t *consumed);
uint32_t ForeignInput(DecoderContext *dc, const uint8_t *data, uint32_t length, uint32_t *consumed);
uint32_t ForeignInfo(const uint8_t *data, uint32_t length, KxImageInfo *info);
void ForeignDestroy(DecoderContext *dc);
// The orxread export of that name, loading the library next to this one on first use.
void *OrxreadLoader(const char *name);
uint32_t TranslateReaderCode(uint32_t code);
// Sets up the image described by dc->frame, and converts its row dc->frame.row.
uint32_t FrameSetUp(DecoderContext *dc);
// Converts the row dc->frame.row; true with dc->region set when an output row is ready.
bool FrameConvertRow(DecoderContext *dc);
// A further output row of a resized image, made from the rows converted so far.
bool FramePendingRow(DecoderContext *dc);

// The layered codec's records (types 22 to 36) and the rows it has ready.
uint32_t LayeredRecord(DecoderContext *dc, uint32_t type, const uint8_t *p, uint32_t n);
bool LayeredRowReady(DecoderContext *dc);  // sets dc->region when true
void LayeredFree(DecoderContext *dc);

// The subband codec's records (types 64 and 65) and its output rows.
uint32_t SubbandRecord(DecoderContext *dc, uint32_t type, const uint8_t *p, uint32_t n);
bool SubbandRowReady(DecoderContext *dc);  // sets dc->region when true
void SubbandFree(DecoderContext *dc);

}  // namespace orxdec
