// The block codec's progressive stream (record type 12): the DC value of
// every DCT block, optional extra coefficients and the macroblock chroma
// values, decoded one macroblock row at a time while the record arrives.
#include <cstring>

#include "orxdec/block.h"
#include "orxdec/decoder.h"

namespace orxdec {

struct BlockProgressive {
  int stage;  // 1 stream header, 2 rows
  uint32_t c;
  bool wide;  // extra coefficients are 16-bit values
  BlockSlot slot[3];
  BlockCode code[3];  // DC, extra, chroma
  int bit;            // next unread bit of the buffer's first byte
  uint32_t rows_done;
  uint32_t progress;  // payload bytes taken
  int32_t *above[3];  // DC, first and second chroma of the row above
  uint16_t *symbols;  // one row's symbols
};

namespace {

// The DC and chroma prediction of one row, in place.
void Predict(int32_t *v, int32_t *above, uint32_t n, bool first_row) {
  for (uint32_t x = 0; x < n; ++x) {
    int32_t pred;
    if (first_row) pred = x ? v[x - 1] : 0;
    else if (x == 0) pred = above[0];
    else {
      const int32_t s = v[x - 1] + above[x];
      pred = s >= 0 ? (s + 1) / 2 : (s - 1) / 2;
    }
    v[x] += pred;
  }
  std::memcpy(above, v, n * sizeof *v);
}

void Remove(DecoderContext *dc, BlockProgressive *ps, uint32_t bytes) {
  std::memmove(dc->buf, dc->buf + bytes, dc->fill - bytes);
  dc->fill -= bytes;
  ps->progress += bytes;
}

uint32_t StreamHeader(DecoderContext *dc, BlockDecoder *bd, BlockProgressive *ps, bool complete) {
  const uint32_t need_more = complete ? KX_ERR_DATA : 0;
  uint32_t at = 0;
  if (bd->features & kFeatureDct) {
    if (dc->fill < 1) return need_more;
    ps->c = dc->buf[0] & 0x7Fu;
    ps->wide = (dc->buf[0] & 0x80u) != 0;
    at = 1;
  }
  BitReader r(dc->buf + at, dc->fill - at);
  const bool wanted[3] = {(bd->features & kFeatureDct) != 0, ps->c > 0, (bd->features & kFeatureMbChroma) != 0};
  for (int k = 0; k < 3; ++k) {
    std::memset(&ps->slot[k], 0, sizeof ps->slot[k]);
    if (!wanted[k]) continue;
    const uint32_t rc = BlockCodeTableRead(r, &ps->slot[k]);
    if (r.overrun) return need_more;
    if (rc) return KX_ERR_DATA;
  }
  for (int k = 0; k < 3; ++k)
    if (wanted[k] && BlockCodeBuild(ps->slot[k], BlockRule::kGeneral, false, &ps->code[k])) return KX_ERR_DATA;
  const uint32_t mbs = bd->mbw * bd->mbh;
  if (ps->c) {
    if (ps->c * mbs > 64000) return KX_ERR_DATA;
    bd->extra = static_cast<int16_t *>(PoolAllocLong(&bd->pool, size_t{ps->c} * mbs * sizeof(int16_t)));
    if (!bd->extra) return KX_ERR_MEMORY;
    bd->extra_count = ps->c;
  }
  const uint32_t n = bd->mbw;
  ps->symbols = static_cast<uint16_t *>(PoolAllocLong(&bd->pool, (ps->c + 3) * n * sizeof(uint16_t)));
  for (auto &a : ps->above) a = static_cast<int32_t *>(PoolAllocLong(&bd->pool, n * sizeof(int32_t)));
  if (!ps->symbols || !ps->above[0] || !ps->above[1] || !ps->above[2]) return KX_ERR_MEMORY;
  Remove(dc, ps, at + static_cast<uint32_t>(r.p - (dc->buf + at)));
  ps->bit = r.bit;
  ps->stage = 2;
  if (bd->miniature || (dc->flags & KX_F_INCREMENTAL))
    if (uint32_t rc = BlockPreviewInit(bd, ps->c, BlockEvenMiniature(dc), bd->miniature)) return rc;
  return 0;
}

// Decodes one macroblock row into the planes; false when its bits have not
// all arrived (nothing is applied then).
bool Row(BlockDecoder *bd, BlockProgressive *ps, BitReader &r, uint32_t *rc) {
  const uint32_t n = bd->mbw, row = ps->rows_done;
  uint16_t *dc_sym = ps->symbols, *extra_sym = ps->symbols + n, *chroma_sym = ps->symbols + n + ps->c * n;
  const uint32_t zeros[3] = {ps->code[0].zeros, ps->code[1].zeros, ps->code[2].zeros};
  const BitReader start = r;
  uint32_t e = 0;
  if (bd->features & kFeatureDct) e = BlockSymbolsDecode(r, ps->code[0], dc_sym, true, n);
  if (!e && !r.overrun && ps->c) e = BlockSymbolsDecode(r, ps->code[1], extra_sym, ps->wide, ps->c * n);
  if (!e && !r.overrun && (bd->features & kFeatureMbChroma))
    e = BlockSymbolsDecode(r, ps->code[2], chroma_sym, true, 2 * n);
  if (r.overrun) {
    for (int k = 0; k < 3; ++k) ps->code[k].zeros = zeros[k];
    r = start;
    return false;
  }
  if (e) {
    *rc = KX_ERR_DATA;
    return false;
  }
  int32_t v[3][256];
  if (bd->features & kFeatureDct) {
    for (uint32_t x = 0; x < n; ++x) v[0][x] = BlockSignFold(dc_sym[x]);
    Predict(v[0], ps->above[0], n, row == 0);
    for (uint32_t x = 0; x < n; ++x) bd->dc_image[row * n + x] = static_cast<int16_t>(v[0][x] * bd->dc_step);
  }
  for (uint32_t i = 0; i < ps->c * n; ++i)
    bd->extra[static_cast<size_t>(row) * n * ps->c + i] =
        static_cast<int16_t>(BlockSignFold(ps->wide ? extra_sym[i] : (extra_sym[i] & 0xFFu)));
  if (bd->features & kFeatureMbChroma) {
    for (uint32_t x = 0; x < n; ++x) {
      v[1][x] = BlockSignFold(chroma_sym[2 * x]);
      v[2][x] = BlockSignFold(chroma_sym[2 * x + 1]);
    }
    Predict(v[1], ps->above[1], n, row == 0);
    Predict(v[2], ps->above[2], n, row == 0);
    for (uint32_t x = 0; x < n; ++x) {
      bd->mb_chroma[0][row * n + x] = static_cast<int16_t>(4 * v[1][x]);
      bd->mb_chroma[1][row * n + x] = static_cast<int16_t>(4 * v[2][x] - 4 * v[1][x]);
    }
  }
  ++ps->rows_done;
  return true;
}

}  // namespace

uint32_t BlockProgressiveStep(DecoderContext *dc, bool complete, bool *closed) {
  *closed = false;
  BlockDecoder *bd = dc->block;
  if (!bd) return kBlockErrOrder;
  if (bd->status & kBlockProgressiveDone) {
    // A second stream of DC values would redraw what the bands made; it is
    // passed over.
    dc->fill = 0;
    *closed = complete;
    return 0;
  }
  if (!bd->progressive) {
    if (!(bd->features & (kFeatureDct | kFeatureMbChroma))) {
      if (dc->rec_payload) return KX_ERR_DATA;
      *closed = true;
      return 0;
    }
    bd->progressive = static_cast<BlockProgressive *>(PoolAllocLong(&bd->pool, sizeof(BlockProgressive)));
    if (!bd->progressive) return KX_ERR_MEMORY;
    bd->progressive->stage = 1;
  }
  BlockProgressive *ps = bd->progressive;
  if (ps->stage == 1) {
    if (uint32_t rc = StreamHeader(dc, bd, ps, complete)) return rc;
    if (ps->stage == 1) return 0;
  }
  BitReader r(dc->buf, dc->fill);
  r.bit = ps->bit;
  const uint32_t first = ps->rows_done;
  uint32_t rc = 0;
  while (ps->rows_done < bd->mbh && Row(bd, ps, r, &rc)) {
  }
  if (rc) return rc;
  const uint32_t decoded = ps->rows_done - first;
  const bool done = ps->rows_done == bd->mbh;
  if (decoded) {
    uint32_t used = static_cast<uint32_t>(r.p - dc->buf);
    if (done && r.bit != 7) ++used;
    Remove(dc, ps, used);
    ps->bit = done ? 7 : r.bit;
  }
  if (!done) {
    if (complete) return KX_ERR_DATA;  // the record ended inside a row
  } else if (ps->progress != dc->rec_payload) {
    return KX_ERR_DATA;
  }
  bd->preview_ready = ps->rows_done;
  if (done) {
    bd->status |= kBlockProgressiveDone;
    bd->progressive = nullptr;  // its blocks stay in the pool until the image is freed
    *closed = true;
  }
  return 0;
}

}  // namespace orxdec
