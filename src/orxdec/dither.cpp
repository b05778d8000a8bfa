// Floyd-Steinberg error diffusion. Each channel is held doubled (one
// fractional bit); of a pixel's error, 7/16 go to the next pixel of the row,
// 3/16, 5/16 and 1/16 to the pixels behind, below and ahead in the next row
// (in the scan direction). Sixteenths are taken by an arithmetic shift, so
// they round towards minus infinity.
#include "orxdec/dither.h"

#include <cstring>

namespace orxdec {
namespace {

int32_t Clamp(int32_t v) { return v < 0 ? 0 : v > 510 ? 510 : v; }

}  // namespace

PaletteTarget BuiltInTarget() {
  static const uint8_t *rgb = [] {
    static uint8_t triples[256 * 3];
    uint8_t rgb0[256 * 4];
    BuiltInPalette(rgb0);
    for (int i = 0; i < 256; ++i) std::memcpy(triples + i * 3, rgb0 + i * 4, 3);
    return triples;
  }();
  return {nullptr, rgb};
}

size_t DitherBytes(int width) { return 2 * (static_cast<size_t>(width) + 2) * 3 * sizeof(int32_t); }

void DitherInit(Ditherer *d, int width, void *cells) {
  d->width = width;
  d->dir = 1;
  d->above = static_cast<int32_t *>(cells);
  d->below = d->above + (static_cast<size_t>(width) + 2) * 3;
  std::memset(cells, 0, DitherBytes(width));
}

void DitherRow(Ditherer *d, const PaletteTarget &t, const uint8_t *rgb, uint8_t *indices) {
  const int w = d->width, dir = d->dir;
  std::memset(d->below, 0, (static_cast<size_t>(w) + 2) * 3 * sizeof(int32_t));
  int32_t carry[3] = {0, 0, 0};
  for (int k = 0; k < w; ++k) {
    const int x = dir > 0 ? k : w - 1 - k;
    int32_t *up = d->above + (x + 1) * 3;
    int32_t *down = d->below + (x + 1) * 3;
    int32_t v[3];
    for (int c = 0; c < 3; ++c) v[c] = Clamp(rgb[x * 3 + c] * 2 + carry[c] + up[c]);
    const uint8_t i = TargetIndex(t, static_cast<uint8_t>(v[0] >> 1), static_cast<uint8_t>(v[1] >> 1),
                                  static_cast<uint8_t>(v[2] >> 1));
    indices[x] = i;
    for (int c = 0; c < 3; ++c) {
      const int32_t e = v[c] - 2 * t.rgb[i * 3 + c];
      down[dir * 3 + c] += e >> 4;
      down[c] += (e * 5) >> 4;
      down[-dir * 3 + c] += (e * 3) >> 4;
      carry[c] = (e * 7) >> 4;
    }
  }
  int32_t *swap = d->above;
  d->above = d->below;
  d->below = swap;
  d->dir = -dir;
}

}  // namespace orxdec
