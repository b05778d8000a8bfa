// The block codec's records: the image header and its geometry, code
// tables, level tables, inline and library codebooks, patch tables, band
// records and refinement passes, and the rows handed to the record pump.
#include <cstring>

#include "orxdec/block.h"
#include "orxdec/decoder.h"
#include "orxdec/ycbcr.h"

namespace orxdec {

namespace {

// Turns the block codec's records into decoder state and hands the decoded picture out one row at
// a time. BlockRecord sends a record to its reader by type; the image header has to come first,
// because it creates the BlockDecoder in dc->block that the other readers fill. Bits in bd->status
// let readers refuse a record that arrives before the tables it needs. Band, refinement and
// preview decoding leave rows in hand, and BlockPending gives one of them per call, resized or
// mapped to the palette where asked, until it returns 0.
template <typename T>
T *Take(BlockDecoder *bd, size_t count);

// This codec hands out preview rows, bands and their refinements out of
// order and more than once, which the output stage's resampler (it takes
// each source row once, in order) cannot follow. Resized output is made
// here instead, by nearest neighbour: output row j is source row
// j * H / h and output pixel x is source pixel x * W / w, so any band maps
// on its own to the output rows it gives. The output stage then sees rows
// of the output size.
uint32_t SetUpOutput(DecoderContext *dc) {
  // FrameSetUp has to run first, since the scaling flag and the sizes in dc->desc are read after
  // it. PaletteRead comes through here a second time when the frame turns 8 bits deep; the two row
  // buffers are taken only while null, so that call reuses them.
  if (uint32_t rc = FrameSetUp(dc)) return rc;
  BlockDecoder *bd = dc->block;
  bd->src_width = static_cast<uint32_t>(dc->frame.width), bd->src_height = static_cast<uint32_t>(dc->frame.height);
  bd->scaled = dc->out.scaling;
  if (!bd->scaled) return 0;
  dc->out.scaling = false;
  dc->keep_indices = dc->mode == 1 && !dc->out.tone_set;
  bd->out_width = static_cast<uint32_t>(dc->desc.width);
  bd->out_height = static_cast<uint32_t>(dc->desc.height);
  if (!bd->scaled_row) bd->scaled_row = Take<uint8_t>(bd, size_t{bd->out_width} * 3);
  if (!bd->scaled_index) bd->scaled_index = Take<uint8_t>(bd, bd->out_width);
  return bd->scaled_row && bd->scaled_index ? 0 : KX_ERR_MEMORY;
}

uint32_t Le16(const uint8_t *p) { return p[0] | (p[1] << 8u); }

// The memory belongs to the decoder's pool, so nothing taken here is freed on its own;
// BlockDecoderFree gives it back with PoolFreeAll.
template <typename T>
T *Take(BlockDecoder *bd, size_t count) {
  return static_cast<T *>(PoolAllocLong(&bd->pool, count * sizeof(T)));
}

// Band buffers, planes and stores, once the geometry is known.
bool Buffers(BlockDecoder *bd) {
  // Sizes follow from the 16x16 macroblock: a band holds mbw * band_rows of them. Each has 64
  // coefficients, four luma indices (br * wp / 4) for 64 luma samples, and one index for 16
  // samples in each chroma plane, which matches codebook entries of 16 values.
  const size_t br = bd->band_rows, wp = bd->wp, blocks = bd->mbw * br, mbs = size_t{bd->mbw} * bd->mbh;
  bd->coef = Take<int16_t>(bd, 64 * blocks);
  bd->luma_index = Take<uint16_t>(bd, br * wp / 4);
  bd->chroma_index[0] = Take<uint16_t>(bd, blocks);
  bd->chroma_index[1] = Take<uint16_t>(bd, blocks);
  // Patch counts are bytes, so 256 positions, with 16 indices for each, hold the largest
  // refinement record.
  bd->patch_position = Take<uint16_t>(bd, 256);
  bd->patch_index_buf = Take<uint16_t>(bd, 16 * 256);
  bd->refine_position = Take<uint16_t>(bd, 256);
  bd->refine_index = Take<uint16_t>(bd, 16 * 256);
  bd->luma = Take<int16_t>(bd, 8 * br * wp / 2);
  bd->detail = Take<int16_t>(bd, bd->band_height * wp);
  bd->carry = Take<int16_t>(bd, 3 * wp);
  bd->out = Take<uint8_t>(bd, bd->band_height * wp * 3);
  bd->dc_image = Take<int16_t>(bd, mbs);
  bd->band_patches = Take<uint8_t>(bd, bd->bands);
  bd->preview = Take<uint8_t>(bd, 16 * size_t{bd->width} * 3);
  bool ok = bd->coef && bd->luma_index && bd->chroma_index[0] && bd->chroma_index[1] && bd->patch_position &&
            bd->patch_index_buf && bd->refine_position && bd->refine_index && bd->luma && bd->detail && bd->carry &&
            bd->out && bd->dc_image && bd->band_patches && bd->preview;
  // The allocation stands left of &&, so it still runs after an earlier one has failed and every
  // pointer gets assigned.
  for (int c = 0; c < 3; ++c) ok = (bd->work[c] = Take<int16_t>(bd, 3 * wp)) && ok;
  for (int c = 0; c < 2; ++c) {
    ok = (bd->chroma[c] = Take<int16_t>(bd, 4 * br * wp / 4)) && ok;
    ok = (bd->mb_prev[c] = Take<int16_t>(bd, wp / 4 + 4)) && ok;
    ok = (bd->mb_cur[c] = Take<int16_t>(bd, wp / 4 + 4)) && ok;
    ok = (bd->mb_chroma[c] = Take<int16_t>(bd, mbs)) && ok;
  }
  // Only with this option are band records kept. The pool holds just the pointer and length
  // arrays; the copies come from DxAlloc in BandRead.
  if (bd->options & 0x8) {
    ok = (bd->store = Take<uint8_t *>(bd, bd->bands)) && ok;
    ok = (bd->store_length = Take<uint32_t>(bd, bd->bands)) && ok;
  }
  return ok;
}

// Checks the sizes before anything is allocated, then derives the geometry, takes the buffers,
// loads the default codebooks and sets up the output. A second header fails, so the geometry
// cannot change under buffers already sized from it.
uint32_t HeaderRead(DecoderContext *dc, const uint8_t *p, uint32_t n) {
  if (n < 14) return kBlockErrBand;
  if (dc->block) return KX_ERR_DATA;  // one image header an image
  const uint32_t options = Le16(p), height = Le16(p + 2), width = Le16(p + 4), ac = p[12], rows = p[11];
  // An image without pixels has nothing to decode.
  if (height > 4096 || width > 1280 || ac >= 64 || (rows != 1 && rows != 2) || height == 0 || width == 0)
    return KX_ERR_DATA;
  auto *bd = static_cast<BlockDecoder *>(DxAlloc(sizeof(BlockDecoder)));
  if (!bd) return KX_ERR_MEMORY;
  PoolInit(&bd->pool, g_env.allocate, g_env.release);
  // The decoder is attached before its buffers are taken, so after a failure further down
  // BlockDecoderFree can still find and release it.
  dc->block = bd;
  bd->options = options, bd->height = height, bd->width = width, bd->quality = Le16(p + 6);
  bd->dc_step = BlockSignFold(Le16(p + 8));
  bd->features = p[10], bd->band_rows = rows, bd->ac_count = ac;
  // Both sizes are rounded up to whole macroblocks: a width of 100 gives wp = 112 and mbw = 7.
  bd->wp = (width + 15) / 16 * 16;
  bd->hp = (height + 15) / 16 * 16;
  bd->band_height = 16 * rows;
  // This happens only with two macroblock rows a band and an odd number of them in the picture.
  // For hp = 48 and 32-row bands, the option keeps hp and marks the second band as half; otherwise
  // hp grows to 64 and both bands are full.
  if (bd->hp % bd->band_height) {
    if (options & 0x2) bd->half_last = true;
    else bd->hp += 16;
  }
  bd->bands = (bd->hp + bd->band_height - 1) / bd->band_height;
  bd->mbw = bd->wp / 16, bd->mbh = bd->hp / 16;
  bd->last_band = -2;
  if (!Buffers(bd)) return KX_ERR_MEMORY;
  // The default codebooks from the built-in library.
  for (uint32_t b = 0; b < 3; ++b)
    if (uint32_t rc = BlockLibraryLoad(bd, b + 1, b)) return rc;
  BlockQuantTable(bd->quality, bd->quant);
  bd->status |= kBlockHeaderRead;
  KxfirFrame &f = dc->frame;
  std::memset(&f, 0, sizeof f);
  f.size = KXFIR_FRAME_FULL_SIZE;
  f.tag = KX_TAG_ORX;
  f.height = static_cast<int32_t>(height);
  f.width = static_cast<int32_t>(width);
  // With the miniature wanted, the miniature is the image: the progressive
  // stream makes it, and the bands are passed over.
  bd->miniature = (dc->flags & KX_F_MINIATURE) != 0;
  if (bd->miniature) {
    const BlockMiniatureSize z = BlockMiniatureSizes(bd, BlockEvenMiniature(dc));
    f.height = static_cast<int32_t>(z.height), f.width = static_cast<int32_t>(z.width);
  }
  f.depth = 24;
  f.row = bd->out;
  return SetUpOutput(dc);
}

// Replaces all nine slots, including those the record does not describe, and then rebuilds the
// band decoders from them. Codes already built from slots 7 and 8 stay in use, because they are
// held apart in patch_pos and patch_index.
uint32_t TablesRead(BlockDecoder *bd, const uint8_t *p, uint32_t n) {
  if (!(bd->status & kBlockHeaderRead)) return kBlockErrOrder;
  if (n < 4) return kBlockErrShort;
  for (BlockSlot &s : bd->slot) std::memset(&s, 0, sizeof s);
  BitReader r(p + 1, n - 1);
  const uint32_t count = p[0] < 9 ? p[0] : 9;
  for (uint32_t k = 0; k < count; ++k)
    if (BlockCodeTableRead(r, &bd->slot[k]) || r.overrun) return KX_ERR_DATA;
  // The tables must end in the payload's last byte; bytes left over make the record invalid.
  if (r.Used(p + 1) != n - 1) return KX_ERR_DATA;
  if (uint32_t rc = BlockDecodersBuild(bd)) return rc;
  bd->status |= kBlockTablesRead;
  return 0;
}

// Decodes `count` byte symbols with the decoder of `slot` from offset `at`;
// the bits must end at the payload's end.
uint32_t SlotSymbols(BlockDecoder *bd, uint32_t slot, const uint8_t *p, uint32_t n, uint32_t at, uint16_t *out,
                     uint32_t count) {
  // The code is built afresh for each call, so no zero run from an earlier record leaks in, and
  // one that goes past `count` is dropped here.
  BlockCode code;
  if (BlockCodeBuild(bd->slot[slot], BlockRule::kGeneral, false, &code)) return KX_ERR_DATA;
  BitReader r(p + at, n - at);
  if (BlockSymbolsDecode(r, code, out, false, count) || r.overrun || r.Used(p + at) != n - at) return KX_ERR_DATA;
  return 0;
}

// Starts from the levels computed for the image quality and applies corrections to them. The
// symbols walk the table: 0 passes over a level, 1 moves to the next AC position, 2 ends the list,
// and any other value d adds d - 115 to the current level, so 118 raises it by 3.
uint32_t LevelTablesRead(BlockDecoder *bd, const uint8_t *p, uint32_t n) {
  constexpr uint32_t kMost = 20000;
  if ((bd->status & (kBlockHeaderRead | kBlockTablesRead)) != (kBlockHeaderRead | kBlockTablesRead)) return KX_ERR_DATA;
  BlockLevelsBuild(bd->quality, &bd->levels);
  if (n < 2) return KX_ERR_DATA;
  const uint32_t c = Le16(p);
  if (c > kMost) return KX_ERR_DATA;
  // At least one element is asked for, so that a record with no symbols does not request zero
  // bytes.
  uint16_t *symbols = static_cast<uint16_t *>(PoolAllocShort(&bd->pool, (c ? c : 1) * sizeof(uint16_t)));
  if (!symbols) return KX_ERR_MEMORY;
  uint32_t rc = SlotSymbols(bd, 5, p, n, 2, symbols, c);
  if (rc == 0) {
    uint32_t j = 0, k = 0;
    for (uint32_t i = 0; i < c && j < 63; ++i) {
      const uint32_t d = symbols[i];
      if (d == 2) break;
      if (d == 1) {
        ++j, k = 0;
      } else if (d == 0) {
        ++k;
      } else {
        // A correction past the end of a position's list is ignored but still counted, which keeps
        // the walk in step with the symbols.
        if (k < bd->levels.count[j])
          bd->levels.level[j][k] = static_cast<int16_t>(bd->levels.level[j][k] + static_cast<int32_t>(d) - 115);
        ++k;
      }
    }
    bd->level_mode = true;
    // Once bands have been decoded or refinement has begun, changed levels make Refine also redo
    // the bands it would otherwise pass over.
    if (bd->last_band >= 1 || bd->refinements) bd->levels_changed = true;
    bd->status |= kBlockLevelsRead;
  }
  PoolFree(&bd->pool, symbols);
  return rc;
}

// The low four bits of byte 0 pick the book. A non-zero high half starts the book again, while
// zero appends to its present entries; either way it holds at most 256.
uint32_t CodebookRead(BlockDecoder *bd, const uint8_t *p, uint32_t n) {
  if ((bd->status & (kBlockHeaderRead | kBlockTablesRead)) != (kBlockHeaderRead | kBlockTablesRead)) return KX_ERR_DATA;
  if (n <= 3) return KX_ERR_DATA;
  const uint32_t which = p[0] & 15u, e = p[1];
  if (which > 2) return KX_ERR_DATA;
  BlockBook &book = bd->book[which];
  const uint32_t existing = (p[0] >> 4) ? 0 : book.count;
  if (existing + e > 256) return KX_ERR_DATA;
  // The entry count is one byte, so 255 entries of 16 values is the most a record can bring. They
  // are decoded here first, and a bad record leaves the book unchanged.
  uint16_t symbols[16 * 255];
  if (uint32_t rc = SlotSymbols(bd, 6, p, n, 2, symbols, 16 * e)) return rc;
  for (uint32_t i = 0; i < 16 * e; ++i) {
    // Symbols from 120 up stand for negative numbers: 239 is -1 and 120 is -120. After scaling,
    // 239 becomes -4 in book 1 and 508 in books 0 and 2, which are centred on 512.
    const int32_t s = symbols[i] < 120 ? symbols[i] : static_cast<int32_t>(symbols[i]) - 240;
    book.entry[existing + i / 16][i % 16] = static_cast<int16_t>(which == 1 ? 4 * s : 4 * s + 512);
  }
  book.count = existing + e;
  bd->status |= kBlockCodebookRead;
  return 0;
}

// Each byte carries a book number in its top two bits and a base-64 digit of that book's key
// below, highest digit first. Bytes 0x41 0x42 give book 1 the key 1 * 64 + 2 = 66. Digits of
// different books may be mixed, and book number 3 is skipped.
uint32_t CodebookSelect(BlockDecoder *bd, const uint8_t *p, uint32_t n) {
  uint32_t key[3] = {0, 0, 0};
  bool got[3] = {false, false, false};
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t c = p[i] >> 6;
    if (c == 3) continue;
    key[c] = key[c] * 64 + (p[i] & 63u);
    // Key 0 can be a real choice, so a separate flag tells it from a book that was not named and
    // keeps its contents.
    got[c] = true;
  }
  for (uint32_t c = 0; c < 3; ++c)
    if (got[c])
      if (uint32_t rc = BlockLibraryLoad(bd, key[c], c)) return rc;
  return 0;
}

uint32_t PatchTablesRead(BlockDecoder *bd, const uint8_t *p, uint32_t n) {
  if (!(bd->status & kBlockHeaderRead)) return kBlockErrOrder;
  if (n < 6) return kBlockErrShort;
  uint32_t at = 1;
  // Without this bit the patch counts from an earlier record stay in force.
  if (p[0] & 1) {
    if (n < 1 + bd->bands) return kBlockErrShort;
    // A band cannot have more patches than macroblocks. All counts are checked before the copy, so
    // a bad list does not replace the old one.
    for (uint32_t b = 0; b < bd->bands; ++b)
      if (p[1 + b] > bd->mbw * bd->band_rows) return KX_ERR_DATA;
    std::memcpy(bd->band_patches, p + 1, bd->bands);
    at += bd->bands;
  }
  std::memset(&bd->slot[7], 0, sizeof bd->slot[7]);
  std::memset(&bd->slot[8], 0, sizeof bd->slot[8]);
  BitReader r(p + at, n - at);
  if (BlockCodeTableRead(r, &bd->slot[7]) || BlockCodeTableRead(r, &bd->slot[8]) || r.overrun) return KX_ERR_DATA;
  if (BlockCodeBuild(bd->slot[7], BlockRule::kGeneral, false, &bd->patch_pos) ||
      BlockCodeBuild(bd->slot[8], BlockRule::kGeneral, false, &bd->patch_index))
    return KX_ERR_DATA;
  bd->status |= kBlockPatchTablesRead;
  return 0;
}

// The image palette: byte 0 the entries minus one, then an (Y, Cb, Cr)
// byte triplet an entry, chroma offset by 128. Output of 8 bits or fewer in
// the image-palette mode is mapped onto it; true colour ignores it.
uint32_t PaletteRead(DecoderContext *dc, BlockDecoder *bd, const uint8_t *p, uint32_t n) {
  if (!(bd->status & kBlockHeaderRead)) return KX_ERR_DATA;
  if (n < 4) return 0;
  const uint32_t count = p[0] + 1u;
  // One entry needs four bytes in all and 256 entries need 769.
  if (n < 1 + 3 * count) return KX_ERR_DATA;
  // Once rows have gone out, they keep the colours they were given.
  if (dc->out_bits > 8 || dc->base_mode != 1 || bd->bands_seen || bd->preview_next) return 0;
  std::memset(bd->palette_rgb0, 0, sizeof bd->palette_rgb0);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t e[3] = {p[1 + 3 * i], p[2 + 3 * i], p[3 + 3 * i]};
    YuvRowsToRgb(e, 1, 1, 0, 3);  // blue, green, red
    bd->palette_rgb0[4 * i] = e[2], bd->palette_rgb0[4 * i + 1] = e[1], bd->palette_rgb0[4 * i + 2] = e[0];
  }
  // The map and index row are taken once; a later palette refills the same map.
  if (!bd->palette_map) bd->palette_map = Take<InverseMap>(bd, 1);
  if (!bd->index_row) bd->index_row = Take<uint8_t>(bd, bd->width);
  if (!bd->palette_map || !bd->index_row) return KX_ERR_MEMORY;
  InverseMapInit(bd->palette_map, bd->palette_rgb0, static_cast<int>(count));
  KxfirFrame &f = dc->frame;
  f.depth = 8;
  f.palette = bd->palette_rgb0;
  f.palette_count = static_cast<int32_t>(count);
  f.row = bd->index_row;
  // The frame now has another depth, palette and row, so the output set-up made for 24-bit rows
  // has to be done again.
  return SetUpOutput(dc);
}

bool WholeWithRefinement(const DecoderContext *dc) { return (dc->flags & KX_F_WHOLE) && dc->whole_has_refinement; }

// A band record holds no number of its own here: its place in the order of arrival is its band,
// counted from 1. Bands that come after refinement has begun, or while the miniature is the image,
// are accepted and ignored.
uint32_t BandRead(DecoderContext *dc, BlockDecoder *bd, const uint8_t *p, uint32_t n) {
  uint32_t need = kBlockHeaderRead | kBlockTablesRead | ((bd->features & kFeaturePatches) ? kBlockPatchTablesRead : 0);
  if ((bd->status & need) != need) return kBlockErrOrder;
  if (bd->refinements || bd->miniature) return 0;
  const uint32_t band = bd->bands_seen + 1;
  if (band > bd->bands) return kBlockErrBand;
  bd->bands_seen = band;
  // The payload is copied because refinement decodes the band again after this call has returned.
  if (bd->store && !bd->store[band - 1]) {
    bd->store[band - 1] = static_cast<uint8_t *>(DxAlloc(n));  // outside the pool: one a band
    if (!bd->store[band - 1]) return KX_ERR_MEMORY;
    if (n) std::memcpy(bd->store[band - 1], p, n);
    bd->store_length[band - 1] = n;
  }
  // The refinement passes decode the stored bands; a band that is not kept
  // is decoded now, or it would never be shown.
  if (WholeWithRefinement(dc) && bd->store) return 0;
  bd->band = band;
  // Only the last band can be half: 16 rows where the others have 32.
  bd->band_half = band == bd->bands && bd->half_last;
  return BlockBandDecode(bd, p, n, 0);
}

// Decodes the next band of the refinement pass from its stored record.
uint32_t RedoNext(BlockDecoder *bd) {
  while (bd->redo_pending) {
    const uint32_t band = bd->redo_next++;
    if (bd->redo_next > bd->redo_last) bd->redo_pending = false;
    if (band < 1 || band > bd->bands || !bd->store || !bd->store[band - 1]) continue;
    bd->band = band;
    bd->band_half = band == bd->bands && bd->half_last;
    // The patches just read belong to the band at the cursor; the other bands in the range are
    // decoded with none.
    return BlockBandDecode(bd, bd->store[band - 1], bd->store_length[band - 1], band == bd->cursor ? bd->refine_count : 0);
  }
  return 0;
}

// Kind 1 brings patches for the next band that has any; kind 2 brings none and redoes every band
// after the cursor. Both set the range redo_next to redo_last and decode its first band here,
// leaving the rest to BlockPending.
uint32_t Refine(DecoderContext *dc, BlockDecoder *bd, uint32_t kind, const uint8_t *p, uint32_t n) {
  const uint32_t need = kBlockHeaderRead | kBlockTablesRead | kBlockPatchTablesRead;
  if ((bd->status & need) != need) return kBlockErrOrder;
  if (bd->miniature || (kind == 2 && !WholeWithRefinement(dc))) return 0;
  if (bd->refinements++ == 0) {
    bd->last_band = -2;
    // Rebuilding also clears zero runs left over from the first pass, which would otherwise be
    // written into the first band decoded again.
    if (uint32_t rc = BlockDecodersBuild(bd)) return rc;
    bd->cursor = 0;
  }
  bd->refine_count = 0;
  if (kind == 2) {
    bd->redo_next = bd->cursor + 1;
    bd->cursor = bd->bands;
  } else {
    // Suppose the cursor is at 2 and band 5 is the next with patches. With changed levels, or when
    // the bands were only stored so far, bands 3, 4 and 5 are decoded. Otherwise only band 5 is,
    // preceded by band 4 unless that was the last one decoded.
    uint32_t first = bd->cursor + 1, next = bd->cursor + 1;
    while (next <= bd->bands && bd->band_patches[next - 1] == 0) ++next;
    if (next > bd->bands) return kBlockErrBits;
    bd->cursor = next;
    const bool one_per_call = bd->levels_changed || WholeWithRefinement(dc);
    if (!one_per_call) {
      first = next;
      if (next > 1 && bd->last_band != static_cast<int32_t>(next) - 1) first = next - 1;
    }
    bd->redo_next = first;
    const uint32_t count = bd->band_patches[next - 1];
    BitReader r(p, n);
    // All positions come first and then 16 indices a patch, from the same run of bits, which has
    // to end with the payload.
    if (BlockSymbolsDecode(r, bd->patch_pos, bd->refine_position, false, count) ||
        BlockSymbolsDecode(r, bd->patch_index, bd->refine_index, false, 16 * count) || r.overrun ||
        r.Used(p) != n)
      return kBlockErrBits;
    bd->refine_count = count;
  }
  bd->redo_last = bd->cursor;
  // With the cursor already at the last band, kind 2 gives an empty range and nothing is decoded.
  bd->redo_pending = bd->redo_next <= bd->redo_last;
  return RedoNext(bd);
}

}  // namespace

uint32_t BlockDecodersBuild(BlockDecoder *bd) {
  auto build = [&](uint32_t slot, BlockRule rule, bool tolerate, BlockCode *code) {
    return BlockCodeBuild(bd->slot[slot], rule, tolerate, code) ? KX_ERR_DATA : 0u;
  };
  if (bd->features & kFeatureDct) {
    // An empty slot 0 is valid and means the blocks carry no DC symbols; the AC table has no such
    // exception.
    bd->has_dc = bd->slot[0].total > 0;
    if (bd->has_dc)
      if (uint32_t rc = build(0, BlockRule::kDc, true, &bd->dc)) return rc;
    if (uint32_t rc = build(1, BlockRule::kAc, true, &bd->ac)) return rc;
  }
  if (bd->features & kFeatureLumaVq)
    if (uint32_t rc = build(2, BlockRule::kGeneral, false, &bd->luma_vq)) return rc;
  if (bd->features & kFeatureChromaVq1)
    if (uint32_t rc = build(3, BlockRule::kGeneral, false, &bd->chroma_vq[0])) return rc;
  if (bd->features & kFeatureChromaVq2)
    if (uint32_t rc = build(4, BlockRule::kGeneral, false, &bd->chroma_vq[1])) return rc;
  return 0;
}

uint32_t BlockRecord(DecoderContext *dc, uint32_t type, const uint8_t *p, uint32_t n) {
  if (type == 2) return HeaderRead(dc, p, n);
  BlockDecoder *bd = dc->block;
  // Without an image header every other record type fails, though the error code depends on the
  // type.
  if (!bd) return type == 3 || type == 8 || type == 9 ? KX_ERR_DATA : kBlockErrOrder;
  switch (type) {
    case 3: return PaletteRead(dc, bd, p, n);
    case 4: return TablesRead(bd, p, n);
    case 8: return LevelTablesRead(bd, p, n);
    case 9: return CodebookRead(bd, p, n);
    case 10: return BandRead(dc, bd, p, n);
    case 13: return PatchTablesRead(bd, p, n);
    case 14: return Refine(dc, bd, 1, p, n);
    case 16: return Refine(dc, bd, 2, p, n);
    case 17:
    case 18: return BlockLibraryStore(bd, type, p, n);
    case 19: return CodebookSelect(bd, p, n);
    default: return 0;
  }
}

namespace {

// The first output row that source row `y` (or a later one) gives.
uint32_t FirstOutputRow(const BlockDecoder *bd, uint32_t y) {
  const uint64_t j = (uint64_t{y} * bd->out_height + bd->src_height - 1) / bd->src_height;
  return static_cast<uint32_t>(j < bd->out_height ? j : bd->out_height);
}

// The next resized output row of the rows in hand into bd->scaled_row;
// false when they give no more.
bool NextScaledRow(BlockDecoder *bd, uint32_t *out_row) {
  if (!bd->scaled_open) bd->scaled_next = FirstOutputRow(bd, bd->rows_first), bd->scaled_open = true;
  // Both ends of the range use the same rounding, so neighbouring bands meet without a gap or a
  // repeated row. With 48 source rows and 20 output rows, source rows 16 to 31 give output rows 7
  // to 13.
  if (bd->scaled_next >= FirstOutputRow(bd, bd->rows_first + bd->rows_count)) {
    // Marks the source rows as used up, which is what lets BlockPending go on to the next band or
    // preview row.
    bd->rows_done = bd->rows_count;
    bd->scaled_open = false;
    return false;
  }
  const uint32_t j = bd->scaled_next++;
  const uint32_t y = static_cast<uint32_t>(uint64_t{j} * bd->src_height / bd->out_height);
  const uint8_t *src = bd->rows + static_cast<size_t>(y - bd->rows_first) * bd->rows_stride;
  for (uint32_t x = 0; x < bd->out_width; ++x) {
    const uint8_t *q = src + 3 * (uint64_t{x} * bd->src_width / bd->out_width);
    uint8_t *o = bd->scaled_row + 3 * x;
    o[0] = q[0], o[1] = q[1], o[2] = q[2];
  }
  *out_row = j;
  return true;
}

}  // namespace

uint32_t BlockPending(DecoderContext *dc) {
  BlockDecoder *bd = dc->block;
  if (!bd) return 0;
  // Rows in hand go out first, then bands waiting to be redone, then preview rows. The loop
  // repeats only when resizing gets no output row from the rows in hand.
  for (;;) {
    if (bd->rows_done >= bd->rows_count && bd->redo_pending) {
      bd->rows_done = bd->rows_count = 0;
      bd->scaled_open = false;
      if (uint32_t rc = RedoNext(bd)) return rc;
    }
    if (bd->rows_done >= bd->rows_count && bd->preview_state && bd->preview_next < bd->preview_ready) {
      if (!bd->miniature) {
        BlockPreviewRow(bd, bd->preview_next++);
      } else if (uint32_t rc = BlockMiniatureRow(bd, bd->preview_next++)) {
        return rc;
      }
    }
    if (bd->rows_done >= bd->rows_count) return 0;
    const uint8_t *bgr = bd->rows + static_cast<size_t>(bd->rows_done) * bd->rows_stride;
    // The row number is taken before rows_done moves on; when resizing, NextScaledRow replaces it
    // with the output row.
    uint32_t width = bd->src_width, row = bd->rows_first + bd->rows_done;
    uint8_t *indices = bd->index_row;
    if (bd->scaled) {
      // A band may give no output row at all when the picture is made smaller.
      if (!NextScaledRow(bd, &row)) continue;
      bgr = bd->scaled_row, width = bd->out_width, indices = bd->scaled_index;
    } else {
      ++bd->rows_done;
    }
    if (bd->palette_map) {
      for (uint32_t x = 0; x < width; ++x)
        indices[x] = InverseMapLookup(bd->palette_map, bgr[3 * x + 2], bgr[3 * x + 1], bgr[3 * x]);
      bgr = indices;
    }
    dc->frame.row = bgr;
    dc->frame.row_index = static_cast<int32_t>(row);
    FrameConvertRow(dc);
    dc->region = {1, static_cast<int32_t>(width), static_cast<int32_t>(row), 0, static_cast<int32_t>(dc->out_bits),
                  dc->row, nullptr};
    return KX_REGION_READY;
  }
}

void BlockDecoderFree(DecoderContext *dc) {
  if (!dc->block) return;
  // The band copies go first, because the array that points to them lives in the pool; the decoder
  // goes last, because it contains the pool.
  if (dc->block->store)
    for (uint32_t b = 0; b < dc->block->bands; ++b) DxFree(dc->block->store[b]);
  PoolFreeAll(&dc->block->pool);
  DxFree(dc->block);
  dc->block = nullptr;
}

// Reads the size straight from a header payload without creating a decoder. It asks for the same
// 14 bytes as HeaderRead but checks only for a zero size, not the upper limits.
uint32_t BlockInfoRead(const uint8_t *p, uint32_t n, int32_t *height, int32_t *width, bool *transparent) {
  if (n <= 13) return KX_ERR_DATA;
  *height = static_cast<int32_t>(Le16(p + 2));
  *width = static_cast<int32_t>(Le16(p + 4));
  *transparent = (p[0] & 1) != 0;
  return *height && *width ? 0 : KX_ERR_DATA;
}

}  // namespace orxdec
