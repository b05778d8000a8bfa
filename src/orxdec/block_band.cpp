// One band of the block codec from its record to BGR rows: coefficients
// and VQ indices from the bit stream, dequantisation and the inverse DCT,
// luma VQ, chroma from the macroblock values and chroma VQ, the detail
// layer of patches, then upsampling and colour conversion. Samples are in
// x4 units (four times an 8-bit level).
#include <cstring>

#include "orxdec/block.h"
#include "orxdec/decoder.h"
#include "orxdec/idct.h"
#include "orxdec/ycbcr.h"

namespace orxdec {

namespace {

// Rebuilds one band in buffers held by the BlockDecoder: luma at half the output width and height,
// chroma at a quarter, patch detail at full size. BlockBandDecode runs the stages in a fixed
// order, because luma and chroma are corrected in place and the upsampler reads the finished
// planes. The DC, extra coefficient and macroblock chroma planes must already hold the band's
// rows. The last work row and the band number pass to the next call, so that consecutive bands
// join without a seam.
int16_t Clamp1023(int32_t v) { return static_cast<int16_t>(v < 0 ? 0 : v > 1023 ? 1023 : v); }
uint8_t Clamp255(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

struct BandShape {
  uint32_t rows;    // macroblock rows of the band
  uint32_t blocks;  // DCT blocks (macroblocks) of the band
  uint32_t height;  // pixel rows
  uint32_t first_mb_row;
};

// The band's own bits: coefficients, VQ indices and patches.
uint32_t BandBits(BlockDecoder *bd, const BandShape &s, const uint8_t *p, uint32_t n, uint32_t *patches) {
  uint32_t at = 0;
  *patches = 0;
  if (bd->features & kFeaturePatches) {
    if (n < 1) return kBlockErrBits;
    *patches = p[0];
    // Painting advances by at least one macroblock per patch, so a band has no place for more
    // patches than blocks.
    if (*patches > s.blocks) return KX_ERR_DATA;
    at = 1;
  }
  BitReader r(p + at, n - at);
  // An overrun takes precedence over the decoder's own result, so data that ends early gives
  // kBlockErrBits and other failures give KX_ERR_DATA.
  const auto fail = [&](uint32_t rc) { return r.overrun ? kBlockErrBits : rc ? KX_ERR_DATA : 0u; };
  if (bd->features & kFeatureDct)
    if (uint32_t rc = fail(BlockCoefficientsDecode(r, bd->has_dc ? &bd->dc : nullptr, bd->ac, s.blocks, bd->ac_count,
                                                   bd->coef)))
      return rc;
  // Four 4x4 luma blocks a macroblock: with wp = 64, a macroblock row has 4 macroblocks and 64 / 4
  // = 16 indices.
  const uint32_t luma_blocks = s.rows * bd->wp / 4, chroma_blocks = s.blocks;
  if (bd->features & kFeatureLumaVq)
    if (uint32_t rc = fail(BlockSymbolsDecode(r, bd->luma_vq, bd->luma_index, false, luma_blocks))) return rc;
  for (int c = 0; c < 2; ++c) {
    if (bd->features & (c ? kFeatureChromaVq2 : kFeatureChromaVq1)) {
      if (uint32_t rc = fail(BlockSymbolsDecode(r, bd->chroma_vq[c], bd->chroma_index[c], false, chroma_blocks)))
        return rc;
    } else {
      // BandChroma reads both index arrays whatever the features are, so an absent one must select
      // entry 0 and not keep the indices of an earlier band.
      std::memset(bd->chroma_index[c], 0, chroma_blocks * sizeof(uint16_t));
    }
  }
  if (*patches) {
    if (uint32_t rc = fail(BlockSymbolsDecode(r, bd->patch_pos, bd->patch_position, false, *patches))) return rc;
    if (uint32_t rc = fail(BlockSymbolsDecode(r, bd->patch_index, bd->patch_index_buf, false, 16 * *patches)))
      return rc;
  }
  // The symbols must use up the payload exactly; bytes left over are an error just as missing ones
  // are.
  if (r.overrun || r.Used(p + at) != n - at) return kBlockErrBits;
  return 0;
}

// Dequantisation and the inverse DCT of every block into the luma band.
void BandDct(BlockDecoder *bd, const BandShape &s) {
  const uint32_t lw = bd->wp / 2, c = bd->extra_count < 63 ? bd->extra_count : 63;
  for (uint32_t b = 0; b < s.blocks; ++b) {
    int16_t *zz = bd->coef + 64 * b;
    // Bands count from 1 and the offset uses band_rows, not s.rows, so a half band still starts at
    // its right place. Band 3 with mbw 4 and band_rows 2 starts at block 16.
    const uint32_t global = (bd->band - 1) * bd->mbw * bd->band_rows + b;
    if (c) {
      // The extra coefficients take the first c places after the DC, so the band's own move up
      // first. With c = 3, place 1 goes to 4 and 60 to 63, and the last three drop out. The copy
      // below steps by the full extra_count even where c is capped at 63.
      std::memmove(zz + 1 + c, zz + 1, (63 - c) * sizeof *zz);
      std::memcpy(zz + 1, bd->extra + static_cast<size_t>(global) * bd->extra_count, c * sizeof *zz);
    }
    int16_t nat[64] = {};
    // The DC value comes from the picture-wide plane, where it is already multiplied by dc_step,
    // so the loop starts at 1.
    nat[0] = bd->dc_image[global];
    for (uint32_t l = 1; l <= bd->ac_count; ++l) {
      int32_t v = zz[l];
      // Without level_mode the step is a plain multiplication; otherwise the magnitude is looked
      // up and the sign put back. Zero stays zero in both.
      if (!bd->level_mode) v *= bd->quant[l];
      else if (v > 0) v = BlockLevelOf(bd->levels, bd->quality, l - 1, static_cast<uint32_t>(v));
      else if (v < 0) v = -BlockLevelOf(bd->levels, bd->quality, l - 1, static_cast<uint32_t>(-v));
      nat[kBlockZigzag[l]] = static_cast<int16_t>(v);
    }
    int16_t px[64];
    InverseDct(nat, px);
    const uint32_t row = b / bd->mbw, col = b % bd->mbw;
    for (int y = 0; y < 8; ++y)
      std::memcpy(bd->luma + (row * 8 + y) * lw + col * 8, px + y * 8, 8 * sizeof(int16_t));
  }
}

uint32_t BandLumaLevel(BlockDecoder *bd, const BandShape &s) {
  const uint32_t lw = bd->wp / 2, lrows = 8 * s.rows;
  if (!(bd->features & kFeatureLumaVq)) {
    // The inverse DCT result is centred on zero, so mid-grey, 128 x 4 = 512, is added here. With
    // luma VQ the codebook entries carry that level themselves, as only book 1 is loaded with 512
    // taken off.
    for (uint32_t i = 0; i < lrows * lw; ++i) bd->luma[i] = static_cast<int16_t>(bd->luma[i] + 512);
    return 0;
  }
  const BlockBook &book = bd->book[0];
  uint32_t next = 0;
  for (uint32_t strip = 0; strip < s.rows; ++strip)
    for (uint32_t bx = 0; bx < lw / 8; ++bx)
      for (uint32_t q = 0; q < 4; ++q) {
        const uint32_t idx = bd->luma_index[next++];
        if (idx >= book.count) return KX_ERR_DATA;
        // The four indices of a macroblock run top left, top right, bottom left, bottom right; q =
        // 3 lands 4 rows down and 4 samples across.
        int16_t *at = bd->luma + (strip * 8 + (q / 2) * 4) * lw + bx * 8 + (q % 2) * 4;
        for (int y = 0; y < 4; ++y)
          for (int x = 0; x < 4; ++x) at[y * lw + x] = static_cast<int16_t>(at[y * lw + x] + book.entry[idx][y * 4 + x]);
      }
  return 0;
}

// A macroblock row of N values into 4N + 4 places; the value beyond the
// row repeats the last one.
void WidenMacroblockRow(const int16_t *a, uint32_t n, int16_t *out) {
  // Value k lands on place 4k + 3, the last of its four, so the places before the first value
  // repeat it. For 400, 440 the row is 400 four times, then 410, 420, 430, 440.
  for (int k = 0; k < 4; ++k) out[k] = a[0];
  for (uint32_t k = 0; k < n; ++k) {
    const int32_t p = a[k], q = a[k + 1 < n ? k + 1 : n - 1];
    out[4 * k + 3] = static_cast<int16_t>(p);
    out[4 * k + 4] = static_cast<int16_t>((3 * p + q) >> 2);
    out[4 * k + 5] = static_cast<int16_t>((p + q) >> 1);
    out[4 * k + 6] = static_cast<int16_t>((p + 3 * q) >> 2);
  }
}

uint32_t BandChroma(BlockDecoder *bd, const BandShape &s, bool follows) {
  const uint32_t cw = bd->wp / 4, n = bd->mbw;
  for (int c = 0; c < 2; ++c) {
    const int16_t *plane = bd->mb_chroma[c];
    const uint32_t r0 = s.first_mb_row;
    // A band that follows its predecessor blends from the macroblock row above; any other starts
    // from its own first row, which leaves its top four chroma rows without a vertical gradient.
    // `follows` implies band > 1, which keeps r0 - 1 from wrapping.
    WidenMacroblockRow(plane + (follows ? r0 - 1 : r0) * n, n, bd->mb_prev[c]);
    for (uint32_t j = 0; j < s.rows; ++j) {
      WidenMacroblockRow(plane + (r0 + j) * n, n, bd->mb_cur[c]);
      const int16_t *v = bd->mb_prev[c], *w = bd->mb_cur[c];
      int16_t *rows = bd->chroma[c] + 4 * j * cw;
      for (uint32_t x = 0; x < cw; ++x) {
        // The macroblock value lands on the last of its four rows, as it does across. From 400
        // above to 440 here, the rows are 410, 420, 430, 440.
        rows[x] = static_cast<int16_t>((w[x] + 3 * v[x]) >> 2);
        rows[cw + x] = static_cast<int16_t>((v[x] + w[x]) >> 1);
        rows[2 * cw + x] = static_cast<int16_t>((v[x] + 3 * w[x]) >> 2);
        rows[3 * cw + x] = w[x];
      }
      std::memcpy(bd->mb_prev[c], bd->mb_cur[c], (cw + 4) * sizeof(int16_t));
    }
  }
  const BlockBook &book = bd->book[2];
  for (uint32_t j = 0; j < s.rows; ++j)
    for (uint32_t g = 0; g < n; ++g) {
      const uint32_t iu = bd->chroma_index[0][j * n + g], iv = bd->chroma_index[1][j * n + g];
      if (iu >= book.count || iv >= book.count) return KX_ERR_DATA;
      const int16_t *eu = book.entry[iu], *ev = book.entry[iv];
      for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
          const uint32_t at = (4 * j + y) * cw + 4 * g + x, k = y * 4 + x;
          bd->chroma[0][at] = Clamp1023(bd->chroma[0][at] + eu[k]);
          // The second macroblock plane holds a difference from the first, so the first entry is
          // subtracted here too. That cancels the 512 in both entries, and it is added back: with
          // a plane value of 0, eu = 520 and ev = 500 give 492. The clamp matters because
          // OutputRow uses these samples as table indices.
          bd->chroma[1][at] = Clamp1023(bd->chroma[1][at] + ev[k] - eu[k] + 512);
        }
    }
  return 0;
}

uint32_t PaintPatches(BlockDecoder *bd, const BandShape &s, const uint16_t *position, const uint16_t *index,
                      uint32_t count) {
  const BlockBook &book = bd->book[1];
  const uint32_t wp = bd->wp;
  uint32_t m = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Positions are gaps from the macroblock after the previous patch: 2, 0, 3 paint macroblocks
    // 2, 3 and 7. A gap that leads past the band ends the list without an error.
    m += position[i];
    if (m >= s.blocks) break;
    const uint32_t mx = m % bd->mbw, my = m / bd->mbw;
    for (uint32_t e = 0; e < 16; ++e) {
      const uint32_t idx = index[16 * i + e];
      if (idx >= book.count) return KX_ERR_DATA;
      int16_t *at = bd->detail + (my * 16 + (e / 4) * 4) * wp + mx * 16 + (e % 4) * 4;
      // Entries replace the detail instead of adding to it, so a later call wins where patches
      // overlap. Book 1 is centred on zero, so unpainted detail of 0 leaves the luma as it is.
      for (int y = 0; y < 4; ++y) std::memcpy(at + y * wp, book.entry[idx] + y * 4, 4 * sizeof(int16_t));
    }
    ++m;
  }
  return 0;
}

// Sample k lands on place 2k + 1 with averages between: 10, 20 becomes 10, 10, 15, 20.
void WidenLuma(const int16_t *l, uint32_t n, int16_t *out) {
  out[0] = l[0];
  for (uint32_t k = 0; k < n; ++k) {
    out[2 * k + 1] = l[k];
    if (k + 1 < n) out[2 * k + 2] = static_cast<int16_t>((l[k] + l[k + 1]) >> 1);
  }
}

// Same placing as WidenMacroblockRow, but it stops at the last sample and so fills exactly 4n
// places. The quarter points are averages of averages, each rounded down.
void WidenChroma(const int16_t *p, uint32_t n, int16_t *out) {
  for (int k = 0; k < 3; ++k) out[k] = p[0];
  for (uint32_t k = 0; k < n; ++k) {
    out[4 * k + 3] = p[k];
    if (k + 1 == n) break;
    const int32_t a = p[k], b = p[k + 1], m = (a + b) >> 1;
    out[4 * k + 4] = static_cast<int16_t>((a + m) >> 1);
    out[4 * k + 5] = static_cast<int16_t>(m);
    out[4 * k + 6] = static_cast<int16_t>((m + b) >> 1);
  }
}

// A work row: luma row `lr` and chroma row `cr` of the band, widened.
void WorkRow(BlockDecoder *bd, uint32_t lr, uint32_t cr, int16_t *w) {
  const uint32_t wp = bd->wp;
  WidenLuma(bd->luma + lr * (wp / 2), wp / 2, w);
  WidenChroma(bd->chroma[0] + cr * (wp / 4), wp / 4, w + wp);
  WidenChroma(bd->chroma[1] + cr * (wp / 4), wp / 4, w + 2 * wp);
}

// Output row `y` of the band from the average of two work rows (the same
// row twice for a plain one), with the detail layer, as BGR bytes.
void OutputRow(BlockDecoder *bd, const int16_t *a, const int16_t *b, uint32_t y) {
  const YuvTables &t = Yuv();
  const uint32_t wp = bd->wp;
  const int16_t *detail = bd->detail + y * wp;
  uint8_t *o = bd->out + static_cast<size_t>(y) * wp * 3;
  for (uint32_t x = 0; x < wp; ++x, o += 3) {
    // The pointers are compared, not the samples, to tell a plain row from an averaged one.
    const int32_t luma = a == b ? a[x] : (a[x] + b[x]) >> 1;
    const int32_t cb = a == b ? a[wp + x] : (a[wp + x] + b[wp + x]) >> 1;
    const int32_t cr = a == b ? a[2 * wp + x] : (a[2 * wp + x] + b[2 * wp + x]) >> 1;
    const int32_t yv = luma + detail[x];
    o[0] = Clamp255((yv + t.cb_blue[cb]) >> 2);
    o[1] = Clamp255((yv + t.cb_green[cb] + t.cr_green[cr]) >> 2);
    o[2] = Clamp255((yv + t.cr_red[cr]) >> 2);
  }
}

void BandUpsample(BlockDecoder *bd, const BandShape &s, bool follows) {
  const uint32_t wp = bd->wp;
  int16_t *w0 = bd->work[0], *w1 = bd->work[1], *w2 = bd->work[2];
  // The carry is the last work row of the band above, so the first output row blends across the
  // border. Without it, the band's own first row stands in.
  if (follows) std::memcpy(w0, bd->carry, 3 * wp * sizeof(int16_t));
  else WorkRow(bd, 0, 0, w0);
  for (uint32_t i = 0; i < 4 * s.rows; ++i) {
    WorkRow(bd, 2 * i + 1, i, w2);
    // Luma has two rows for each chroma row. Row 2i is real luma and lands on output row 4i + 1,
    // while its chroma is the average of the work rows around it; w2 lands on 4i + 3.
    WidenLuma(bd->luma + 2 * i * (wp / 2), wp / 2, w1);
    for (uint32_t x = wp; x < 3 * wp; ++x) w1[x] = static_cast<int16_t>((w0[x] + w2[x]) >> 1);
    OutputRow(bd, w0, w1, 4 * i);
    OutputRow(bd, w1, w1, 4 * i + 1);
    OutputRow(bd, w1, w2, 4 * i + 2);
    OutputRow(bd, w2, w2, 4 * i + 3);
    int16_t *t = w0;
    // The lower row becomes the upper one of the next step, so after the loop w0 holds the row to
    // carry.
    w0 = w2, w2 = t;
  }
  std::memcpy(bd->carry, w0, 3 * wp * sizeof(int16_t));
}

}  // namespace

uint32_t BlockBandDecode(BlockDecoder *bd, const uint8_t *p, uint32_t n, uint32_t refine) {
  BandShape s;
  s.rows = bd->band_half ? 1 : bd->band_rows;
  s.blocks = bd->mbw * s.rows;
  s.height = 16 * s.rows;
  s.first_mb_row = (bd->band - 1) * bd->band_rows;
  const uint32_t first_row = (bd->band - 1) * bd->band_height;
  uint32_t patches = 0;
  if (uint32_t rc = BandBits(bd, s, p, n, &patches)) return rc;
  // last_band changes only after a band succeeds, together with the carry, so a skipped or failed
  // band makes the next one start afresh.
  const bool follows = bd->band > 1 && bd->last_band == static_cast<int32_t>(bd->band) - 1;
  if (bd->features & kFeatureDct) BandDct(bd, s);
  else std::memset(bd->luma, 0, 8 * s.rows * (bd->wp / 2) * sizeof(int16_t));
  if (uint32_t rc = BandLumaLevel(bd, s)) return rc;
  if (uint32_t rc = BandChroma(bd, s, follows)) return rc;
  std::memset(bd->detail, 0, static_cast<size_t>(s.height) * bd->wp * sizeof(int16_t));
  if (patches)
    if (uint32_t rc = PaintPatches(bd, s, bd->patch_position, bd->patch_index_buf, patches)) return rc;
  // Refinement patches go on after the band's own and replace them where both cover a macroblock.
  if (refine)
    if (uint32_t rc = PaintPatches(bd, s, bd->refine_position, bd->refine_index, refine)) return rc;
  BandUpsample(bd, s, follows);
  bd->last_band = static_cast<int32_t>(bd->band);
  bd->rows = bd->out;
  bd->rows_stride = 3 * bd->wp;
  bd->rows_first = first_row;
  // Padding rows below the picture are not handed out: with height 100 and a band of 32 rows
  // starting at 96, 4 remain. The first test keeps the unsigned subtraction from wrapping.
  bd->rows_count = first_row >= bd->height ? 0 : bd->height - first_row < s.height ? bd->height - first_row : s.height;
  bd->rows_done = 0;
  bd->scaled_open = false;
  return 0;
}

}  // namespace orxdec
