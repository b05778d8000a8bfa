// The block codec: one BlockDecoder per image, made by the image header
// record. Records fill its tables, codebooks and the DC image; band records
// are reconstructed into rows of BGR pixels that the record pump hands out
// one at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "orxdec/block_tables.h"
#include "orxdec/colour.h"
#include "orxdec/pool.h"

namespace orxdec {

struct DecoderContext;

// Status word bits.
constexpr uint32_t kBlockHeaderRead = 0x1, kBlockTablesRead = 0x4, kBlockProgressiveDone = 0x8,
                   kBlockLevelsRead = 0x10, kBlockCodebookRead = 0x20, kBlockPatchTablesRead = 0x40;
// Feature flags of the header.
constexpr uint32_t kFeatureDct = 0x1, kFeatureMbChroma = 0x2, kFeatureLumaVq = 0x4, kFeaturePatches = 0x8,
                   kFeatureChromaVq1 = 0x10, kFeatureChromaVq2 = 0x20;

// The block codec's own codes.
constexpr uint32_t kBlockErrOrder = 0x6136;     // a record before the records it needs
constexpr uint32_t kBlockErrShort = 0x6137;     // a record too short
constexpr uint32_t kBlockErrLibrary = 0x613D;   // a library record too short or overrunning
constexpr uint32_t kBlockNoKey = 0x113C;        // no library codebook has the key
constexpr uint32_t kBlockNoEntries = 0x1141;    // library entries missing
constexpr uint32_t kBlockErrBits = 0x112E;      // bits not ending at the payload's end; store full
constexpr uint32_t kBlockErrBand = 0x7131;      // header too short, band number past the last band

constexpr uint32_t kLibraryStoreLimit = 65500;

struct BlockBook {
  int16_t entry[256][16];
  uint32_t count;
};

struct BlockProgressive;
struct BlockPreviewState;

struct BlockDecoder {
  Pool pool;
  // the image header and its geometry
  uint32_t options, height, width, quality, features, band_rows, ac_count;
  int32_t dc_step;
  uint32_t wp, hp, band_height, bands, mbw, mbh;
  bool half_last;
  uint32_t status;
  // code tables and decoders
  BlockSlot slot[9];
  BlockCode dc, ac, luma_vq, chroma_vq[2], patch_pos, patch_index;
  bool has_dc;
  uint16_t quant[64];
  bool level_mode;
  BlockLevels levels;
  BlockBook book[3];  // luma blocks, patch blocks, chroma blocks
  // per band
  int16_t *coef;                  // 64 slots a DCT block
  uint16_t *luma_index, *chroma_index[2], *patch_index_buf, *patch_position;
  int16_t *luma;                  // 8 x band rows of wp/2
  int16_t *chroma[2];             // 4 x band rows of wp/4
  int16_t *mb_prev[2], *mb_cur[2];  // widened macroblock rows (wp/4 + 4)
  int16_t *detail;                // band height x wp
  int16_t *work[3];               // Y, Cb, Cr of wp pixels each
  int16_t *carry;                 // the last work row of the previous band
  uint8_t *out;                   // band rows, BGR, 3 x wp apart
  // whole-image planes
  int16_t *dc_image;              // one DC value a macroblock
  int16_t *extra;                 // c extra coefficients a macroblock
  uint32_t extra_count;
  int16_t *mb_chroma[2];
  // band store (option bit 3) and the refinement's patches
  uint8_t **store;
  uint32_t *store_length;
  uint8_t *band_patches;          // per band, from the patch tables
  uint16_t *refine_position, *refine_index;
  uint32_t refine_count;
  // codebook library records received
  uint8_t *library;
  uint32_t library_length;
  // band counters
  uint32_t bands_seen;
  int32_t last_band;  // -2 before the first
  uint32_t band;
  bool band_half;
  uint32_t refinements;
  bool levels_changed;
  uint32_t cursor, redo_next, redo_last;
  bool redo_pending;
  // the image palette (type 3) the rows are mapped onto at 8 bits or fewer
  InverseMap *palette_map;
  uint8_t palette_rgb0[256 * 4];
  uint8_t *index_row;
  // rows ready for the pump
  const uint8_t *rows;
  uint32_t rows_stride, rows_first, rows_count, rows_done;
  // the progressive stream while it arrives, and its preview
  BlockProgressive *progressive;
  BlockPreviewState *preview_state;  // with the incremental display only
  uint32_t preview_next;   // the next macroblock row to show
  uint32_t preview_ready;  // macroblock rows decoded
  uint8_t *preview;        // 16 rows of width x 3 bytes
  // the rows handed out: the picture's, or the miniature's (caller's flag 0x4)
  bool miniature;
  uint32_t src_width, src_height;
  // resized output: rows of out_width pixels made from the rows in hand
  bool scaled;
  uint32_t out_width, out_height;
  uint8_t *scaled_row;    // out_width BGR pixels
  uint8_t *scaled_index;  // out_width palette indices
  bool scaled_open;       // scaled_next is set for the rows in hand
  uint32_t scaled_next;   // the next output row they give
};

// The record entries; each returns 0 or a status code.
uint32_t BlockRecord(DecoderContext *dc, uint32_t type, const uint8_t *p, uint32_t n);
// The progressive record (type 12) with the bytes buffered so far in
// dc->buf; takes whole rows from the front of the buffer. `closed` is set
// when the record is done; `complete` says every payload byte is buffered.
uint32_t BlockProgressiveStep(DecoderContext *dc, bool complete, bool *closed);
// KX_REGION_READY with dc->region set when a row is ready, else 0 or an error.
uint32_t BlockPending(DecoderContext *dc);
void BlockDecoderFree(DecoderContext *dc);
// Image information from a type-2 payload: 0 or 0x6130.
uint32_t BlockInfoRead(const uint8_t *p, uint32_t n, int32_t *height, int32_t *width, bool *transparent);

// Reconstructs the band bd->band (half when bd->band_half) from its payload,
// painting `refine` patches of the refinement as well; the rows are left in
// bd->out for BlockPending.
uint32_t BlockBandDecode(BlockDecoder *bd, const uint8_t *p, uint32_t n, uint32_t refine);
// Builds the decoders of the code tables that the features need.
uint32_t BlockDecodersBuild(BlockDecoder *bd);

// The preview of the progressive stream: its geometry from the picture's
// and the miniature's sizes and the number of extra coefficients (`even`:
// the output wants an even miniature width), and the 16 rows of macroblock
// row `row` made into bd->preview for BlockPending. 0 or 0x212C.
uint32_t BlockPreviewInit(BlockDecoder *bd, uint32_t extra, bool even, bool miniature);
void BlockPreviewRow(BlockDecoder *bd, uint32_t row);

// The miniature: 72 pixels on the picture's longer side. The padded size
// (of the padded picture, the width made even when `even`) is what the area
// scalers make; the rows of the picture's own size are handed out.
struct BlockMiniatureSize {
  uint32_t height, width, padded_height, padded_width;
};
BlockMiniatureSize BlockMiniatureSizes(const BlockDecoder *bd, bool even);
// Whether the output wants an even miniature width: 4-bit, or dithered 8-bit.
bool BlockEvenMiniature(const DecoderContext *dc);
// Adds macroblock row `row` to the miniature; its rows completed by it are
// left for BlockPending. 0 or an area scaler's code.
uint32_t BlockMiniatureRow(BlockDecoder *bd, uint32_t row);

// Codebook library: the built-in records, a walk over both sources, and the
// load of a codebook by key.
const uint8_t *BlockBuiltInLibrary(uint32_t *length);
uint32_t BlockLibraryStore(BlockDecoder *bd, uint32_t type, const uint8_t *p, uint32_t n);
uint32_t BlockLibraryLoad(BlockDecoder *bd, uint32_t key, uint32_t book);

}  // namespace orxdec
