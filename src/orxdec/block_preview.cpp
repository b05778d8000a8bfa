// The incremental preview of the block codec's progressive stream: every
// macroblock row, as soon as its DC values (and extra coefficients) are in,
// shown full size from a reduced inverse DCT with each preview sample
// repeated over its share of the macroblock's 16 x 16 pixels.
#include <cstring>

#include "orxdec/block.h"
#include "orxdec/idct.h"
#include "orxdec/ycbcr.h"

namespace orxdec {

namespace {
uint8_t Clamp255(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }
int32_t Clamp1023(int32_t v) { return v < 0 ? 0 : v > 1023 ? 1023 : v; }
}  // namespace

void BlockPreviewInit(BlockDecoder *bd, uint32_t c) {
  bd->preview_on = true;
  bd->preview_size = c == 0 ? 1 : c <= 2 ? 2 : c <= 5 ? 4 : 8;
  bd->preview_next = bd->preview_ready = 0;
}

void BlockPreviewRow(BlockDecoder *bd, uint32_t row) {
  bd->rows_done = bd->rows_count = 0;
  const uint32_t first = row * 16;
  // Rows that a band has already drawn keep the band's pixels.
  if (first >= bd->height || first < bd->bands_seen * bd->band_height) return;
  const YuvTables &t = Yuv();
  const uint32_t n = bd->preview_size, rep = 16 / n, w = bd->width, c = bd->extra_count < 63 ? bd->extra_count : 63;
  for (uint32_t mx = 0; mx < bd->mbw; ++mx) {
    const uint32_t at = row * bd->mbw + mx;
    int16_t nat[64] = {};
    nat[0] = bd->dc_image[at];
    for (uint32_t l = 1; l <= c; ++l)
      nat[kBlockZigzag[l]] = static_cast<int16_t>(bd->extra[static_cast<size_t>(at) * bd->extra_count + l - 1] * bd->quant[l]);
    int16_t px[64];
    if (n == 1) px[0] = static_cast<int16_t>((nat[0] + 1) >> 1);
    else if (n == 2) InverseDct2(nat, px);
    else if (n == 4) InverseDct4(nat, px);
    else InverseDct(nat, px);
    const int32_t cb = Clamp1023(bd->mb_chroma[0][at] + 512), cr = Clamp1023(bd->mb_chroma[1][at] + 512);
    for (uint32_t y = 0; y < 16; ++y) {
      uint8_t *o = bd->preview + static_cast<size_t>(y) * w * 3;
      for (uint32_t x = mx * 16; x < mx * 16 + 16 && x < w; ++x) {
        const int32_t yv = px[(y / rep) * n + (x - mx * 16) / rep] + 512;
        o[x * 3] = Clamp255((yv + t.cb_blue[cb]) >> 2);
        o[x * 3 + 1] = Clamp255((yv + t.cb_green[cb] + t.cr_green[cr]) >> 2);
        o[x * 3 + 2] = Clamp255((yv + t.cr_red[cr]) >> 2);
      }
    }
  }
  bd->rows = bd->preview;
  bd->rows_stride = 3 * w;
  bd->rows_first = first;
  bd->rows_count = bd->height - first < 16 ? bd->height - first : 16;
}

}  // namespace orxdec
