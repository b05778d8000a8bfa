// The incremental preview of the block codec's progressive stream: every
// macroblock row, as soon as its DC values (and extra coefficients) are in,
// reconstructed with a reduced inverse DCT, widened smoothly to m samples a
// macroblock and shown full size with each sample repeated 16 / m times.
#include <cstring>
#include <initializer_list>

#include "orxdec/area_scale.h"
#include "orxdec/block.h"
#include "orxdec/decoder.h"
#include "orxdec/idct.h"
#include "orxdec/ycbcr.h"

namespace orxdec {

namespace {

constexpr uint32_t kMostSamples = 8 * 80;  // m x macroblocks of the widest picture

// Widening by k (1, 2 or 4) in both directions; sample j lands on place
// k j + k - 1, with rounded averages between, and the last widened row
// carries over to the next batch of rows.
struct Widener {
  uint32_t k;
  bool started;
  int32_t last[kMostSamples];
};

int32_t Avg(int32_t p, int32_t q) { return (p + q + 1) >> 1; }

// Places between p and q (the k - 1 before q) into out[0..k-2].
void Between(uint32_t k, int32_t p, int32_t q, int32_t *out) {
  if (k == 2) {
    out[0] = Avg(p, q);
  } else if (k == 4) {
    const int32_t mid = Avg(p, q);
    out[0] = Avg(p, mid), out[1] = mid, out[2] = Avg(mid, q);
  }
}

void WidenRow(uint32_t k, const int32_t *in, uint32_t w, int32_t *out) {
  for (uint32_t j = 0; j < w; ++j) {
    if (j == 0) {
      for (uint32_t i = 0; i + 1 < k; ++i) out[i] = in[0];
    } else {
      Between(k, in[j - 1], in[j], out + k * j);
    }
    out[k * j + k - 1] = in[j];
  }
}

// `rows` rows of w samples into k x rows rows of k x w.
void Widen(Widener &s, const int32_t *in, uint32_t rows, uint32_t w, int32_t *out) {
  const uint32_t k = s.k, ow = k * w;
  int32_t row[kMostSamples], between[3];
  for (uint32_t r = 0; r < rows; ++r) {
    WidenRow(k, in + r * w, w, row);
    int32_t *o = out + static_cast<size_t>(r) * k * ow;
    for (uint32_t x = 0; x < ow; ++x) {
      if (!s.started) {
        for (uint32_t i = 0; i + 1 < k; ++i) o[i * ow + x] = row[x];
      } else {
        Between(k, s.last[x], row[x], between);
        for (uint32_t i = 0; i + 1 < k; ++i) o[i * ow + x] = between[i];
      }
      o[(k - 1) * ow + x] = row[x];
    }
    std::memcpy(s.last, row, ow * sizeof *row);
    s.started = true;
  }
}

// Each sample twice in both directions.
void Double(const int32_t *in, uint32_t rows, uint32_t w, int32_t *out) {
  for (uint32_t r = 0; r < 2 * rows; ++r)
    for (uint32_t x = 0; x < 2 * w; ++x) out[r * 2 * w + x] = in[(r / 2) * w + x / 2];
}

uint8_t Byte(int32_t v) { return static_cast<uint8_t>(v >= 512 ? 255 : v < -512 ? 0 : (v >> 2) + 128); }

}  // namespace

struct BlockPreviewState {
  uint32_t n, ky, fp, kc, m;  // inverse DCT size, luma and chroma widening, samples a macroblock
  Widener luma[2], chroma[2][2];  // two stages each
  int32_t a[8 * kMostSamples], b[8 * kMostSamples], planes[3][8 * kMostSamples];
  // The miniature: the preview's first widening stage of each plane, as
  // bytes, area-reduced to the padded miniature size.
  bool miniature;
  BlockMiniatureSize size;
  Widener mini_luma, mini_chroma[2];
  AreaScaler *scaler[3];  // Y, Cb, Cr
  uint8_t bytes[8 * kMostSamples];
  uint8_t *mini;  // padded height x width x 3: Y, Cb, Cr, then blue, green, red
  uint32_t converted, reported;  // miniature rows turned to BGR, and handed out
};

bool BlockEvenMiniature(const DecoderContext *dc) {
  return dc->out_bits == 4 || (dc->out_bits == 8 && (dc->flags & KX_F_DITHER));
}

BlockMiniatureSize BlockMiniatureSizes(const BlockDecoder *bd, bool even) {
  BlockMiniatureSize z;
  const uint32_t big = bd->width > bd->height ? bd->width : bd->height;
  z.height = (big / 2 + 72 * bd->height) / big, z.width = (big / 2 + 72 * bd->width) / big;
  z.padded_height = (big / 2 + 72 * bd->hp) / big, z.padded_width = (big / 2 + 72 * bd->wp) / big;
  if (even && z.padded_width % 2) ++z.padded_width;
  for (uint32_t *v : {&z.height, &z.width, &z.padded_height, &z.padded_width})
    if (*v == 0) *v = 1;
  return z;
}

uint32_t BlockPreviewInit(BlockDecoder *bd, uint32_t c, bool even, bool miniature) {
  auto *ps = static_cast<BlockPreviewState *>(PoolAllocLong(&bd->pool, sizeof(BlockPreviewState)));
  if (!ps) return 0x212C;
  // Samples a macroblock f: the one whose preview of the whole picture
  // comes nearest 16 samples a miniature pixel.
  ps->size = BlockMiniatureSizes(bd, even);
  const uint32_t mh = ps->size.padded_height, mw = ps->size.padded_width;
  const uint32_t t = mh > mw ? mh : mw, g = bd->mbh > bd->mbw ? bd->mbh : bd->mbw;
  uint32_t f = 1;
  int32_t best = -1;
  for (uint32_t cand : {1u, 2u, 4u, 8u}) {
    const int32_t d = static_cast<int32_t>(g * cand * 8 / (t ? t : 1)) - 16, dist = d < 0 ? -d : d;
    if (best < 0 || dist < best) best = dist, f = cand;
  }
  ps->n = c == 0 ? 1 : c <= 2 ? 2 : c <= 5 ? 4 : 8;
  if (ps->n > f) ps->n = f;
  ps->ky = f / ps->n > 4 ? 4 : f / ps->n;
  ps->fp = ps->n * ps->ky;
  ps->kc = ps->fp > 4 ? 4 : ps->fp;
  ps->m = ps->fp == 8 || bd->wp * bd->hp <= 100000 ? 8 : 4;
  const uint32_t second = ps->m / ps->fp > 4 ? 4 : ps->m / ps->fp, chroma_second = ps->m / ps->kc > 4 ? 4 : ps->m / ps->kc;
  ps->luma[0].k = ps->ky, ps->luma[1].k = second;
  for (auto &plane : ps->chroma) plane[0].k = ps->kc, plane[1].k = chroma_second;
  bd->preview_state = ps;
  bd->preview_next = bd->preview_ready = 0;
  if (!miniature) return 0;
  ps->miniature = true;
  ps->mini_luma.k = ps->ky;
  ps->mini_chroma[0].k = ps->mini_chroma[1].k = ps->kc;
  ps->mini = static_cast<uint8_t *>(PoolAllocLong(&bd->pool, size_t{mh} * mw * 3));
  if (!ps->mini) return 0x212C;
  for (int p = 0; p < 3; ++p) {
    ps->scaler[p] = static_cast<AreaScaler *>(PoolAllocLong(&bd->pool, sizeof(AreaScaler)));
    if (!ps->scaler[p]) return 0x212C;
    const uint32_t k = p ? ps->kc : ps->fp;
    if (uint32_t rc = AreaScalerInit(ps->scaler[p], bd->mbh * k, bd->mbw * k, mh, mw, k)) return rc;
  }
  return 0;
}

namespace {

// The n x n luma samples of each macroblock of a row, from the reduced
// inverse DCT of its DC value and extra coefficients, into ps->a.
void LumaSamples(BlockDecoder *bd, BlockPreviewState *ps, uint32_t row) {
  const uint32_t mbw = bd->mbw, n = ps->n, c = bd->extra_count < 63 ? bd->extra_count : 63;
  for (uint32_t mx = 0; mx < mbw; ++mx) {
    const uint32_t at = row * mbw + mx;
    int16_t nat[64] = {};
    nat[0] = bd->dc_image[at];
    for (uint32_t l = 1; l <= c; ++l)
      nat[kBlockZigzag[l]] =
          static_cast<int16_t>(bd->extra[static_cast<size_t>(at) * bd->extra_count + l - 1] * bd->quant[l]);
    int16_t px[64];
    if (n == 1) px[0] = static_cast<int16_t>((nat[0] + 1) >> 1);  // in x4 units, like the other sizes
    else if (n == 2) InverseDct2(nat, px);
    else if (n == 4) InverseDct4(nat, px);
    else InverseDct(nat, px);
    for (uint32_t y = 0; y < n; ++y)
      for (uint32_t x = 0; x < n; ++x) ps->a[y * n * mbw + mx * n + x] = px[y * n + x];
  }
}

// One plane's widened rows as bytes into its area scaler; the rows it has
// complete go into the miniature at their place.
uint32_t MiniaturePlane(BlockPreviewState *ps, int plane, const int32_t *samples, uint32_t rows, uint32_t width) {
  for (uint32_t i = 0; i < rows * width; ++i) ps->bytes[i] = Byte(samples[i]);
  AreaScaler *sc = ps->scaler[plane];
  uint32_t ready = 0;
  const uint32_t rc = AreaScalerAccumulate(sc, ps->bytes, width, &ready);
  if (rc != kAreaRowsReady) return rc == kAreaNeedInput ? 0 : rc;
  const size_t stride = size_t{ps->size.padded_width} * 3;
  const uint32_t emit = AreaScalerEmit(sc, ready, ps->mini + sc->emitted * stride + plane, stride, 3);
  return emit == kAreaRowsReady || emit == kAreaNeedInput ? 0 : emit;
}

}  // namespace

uint32_t BlockMiniatureRow(BlockDecoder *bd, uint32_t row) {
  BlockPreviewState *ps = bd->preview_state;
  bd->rows_done = bd->rows_count = 0;
  bd->scaled_open = false;
  const uint32_t mbw = bd->mbw, n = ps->n;
  LumaSamples(bd, ps, row);
  Widen(ps->mini_luma, ps->a, n, n * mbw, ps->b);
  if (uint32_t rc = MiniaturePlane(ps, 0, ps->b, ps->fp, ps->fp * mbw)) return rc;
  for (int p = 0; p < 2; ++p) {
    for (uint32_t mx = 0; mx < mbw; ++mx) ps->a[mx] = bd->mb_chroma[p][row * mbw + mx];
    Widen(ps->mini_chroma[p], ps->a, 1, mbw, ps->b);
    if (uint32_t rc = MiniaturePlane(ps, 1 + p, ps->b, ps->kc, ps->kc * mbw)) return rc;
  }
  // Rows complete in all three planes turn to BGR; those of the picture
  // (not its padding) are handed out.
  uint32_t done = ps->scaler[0]->emitted;
  for (int p = 1; p < 3; ++p)
    if (ps->scaler[p]->emitted < done) done = ps->scaler[p]->emitted;
  const size_t stride = size_t{ps->size.padded_width} * 3;
  if (done > ps->converted) {
    YuvRowsToRgb(ps->mini + ps->converted * stride, static_cast<int>(done - ps->converted),
                 static_cast<int>(ps->size.padded_width), static_cast<int>(stride), 3);
    ps->converted = done;
  }
  const uint32_t shown = done < ps->size.height ? done : ps->size.height;
  if (shown > ps->reported) {
    bd->rows = ps->mini + ps->reported * stride;
    bd->rows_stride = static_cast<uint32_t>(stride);
    bd->rows_first = ps->reported;
    bd->rows_count = shown - ps->reported;
    ps->reported = shown;
  }
  return 0;
}

void BlockPreviewRow(BlockDecoder *bd, uint32_t row) {
  BlockPreviewState *ps = bd->preview_state;
  bd->rows_done = bd->rows_count = 0;
  bd->scaled_open = false;
  const uint32_t mbw = bd->mbw, n = ps->n;
  // Luma: n x n samples a macroblock from the reduced inverse DCT.
  LumaSamples(bd, ps, row);
  // Widened to m samples a macroblock: luma by ky then m / f', chroma by kc
  // then m / kc; a step of 8 is 4 followed by doubling.
  // `per_mb`: samples a macroblock after the first stage.
  auto widen = [&](Widener *stages, uint32_t per_mb, uint32_t in_rows, uint32_t in_w, int32_t *out) {
    Widen(stages[0], ps->a, in_rows, in_w, ps->b);
    const uint32_t rows = in_rows * stages[0].k, w = in_w * stages[0].k;
    if (ps->m / per_mb == 8) {
      Widen(stages[1], ps->b, rows, w, ps->a);
      Double(ps->a, rows * 4, w * 4, out);
    } else {
      Widen(stages[1], ps->b, rows, w, out);
    }
  };
  widen(ps->luma, ps->fp, n, n * mbw, ps->planes[0]);
  for (int p = 0; p < 2; ++p) {
    for (uint32_t mx = 0; mx < mbw; ++mx) ps->a[mx] = bd->mb_chroma[p][row * mbw + mx];
    widen(ps->chroma[p], ps->kc, 1, mbw, ps->planes[1 + p]);
  }
  // YCbCr bytes to BGR, each of the m x m samples a macroblock repeated
  // over 16 / m pixels each way.
  const uint32_t m = ps->m, pw = m * mbw, rep = 16 / m, w = bd->width;
  uint8_t line[3 * kMostSamples];
  const uint32_t first = row * 16;
  for (uint32_t y = 0; y < m; ++y) {
    for (uint32_t x = 0; x < pw; ++x) {
      line[3 * x] = Byte(ps->planes[0][y * pw + x]);
      line[3 * x + 1] = Byte(ps->planes[1][y * pw + x]);
      line[3 * x + 2] = Byte(ps->planes[2][y * pw + x]);
    }
    YuvRowsToRgb(line, 1, static_cast<int>(pw), 0, 3);
    for (uint32_t r = 0; r < rep; ++r) {
      uint8_t *o = bd->preview + static_cast<size_t>(y * rep + r) * w * 3;
      for (uint32_t x = 0; x < w; ++x) std::memcpy(o + 3 * x, line + 3 * (x / rep), 3);
    }
  }
  // Rows that a band has already drawn keep the band's pixels.
  if (first >= bd->height || first < bd->bands_seen * bd->band_height) return;
  bd->rows = bd->preview;
  bd->rows_stride = 3 * w;
  bd->rows_first = first;
  bd->rows_count = bd->height - first < 16 ? bd->height - first : 16;
}

}  // namespace orxdec
