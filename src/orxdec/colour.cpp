// Output palettes: the built-in 3-3-2 palette and the lazily filled inverse
// colour map that finds the nearest palette entry of a colour.
#include "orxdec/colour.h"

#include <cstring>

namespace orxdec {
namespace {

// Turns RGB colours into palette indices in two ways. For the fixed palette the index is computed
// channel by channel; for a palette supplied at run time a table of 32768 entries, keyed by the
// top five bits of each channel, holds the answers. InverseMapInit or InverseMapBuild copies the
// palette in first. InverseMapLookup then reads the table and, in lazy mode, fills the surrounding
// cell of 128 entries when it meets the sentinel.
const uint8_t kL3[8] = {0, 36, 72, 109, 145, 182, 218, 255};
const uint8_t kL2[4] = {0, 85, 170, 255};

uint8_t Level3(uint8_t v) {
  // Ranges of the nearest of the eight levels.
  static const uint8_t upper[8] = {18, 54, 90, 127, 163, 200, 236, 255};
  // The limits are midpoints between neighbouring levels, so 54 still gives level 36 and 55 gives
  // 72; the last limit, 255, ends the loop for every input.
  int i = 0;
  while (v > upper[i]) ++i;
  return static_cast<uint8_t>(i);
}

uint8_t Level2(uint8_t v) { return v <= 42 ? 0 : v <= 127 ? 1 : v <= 212 ? 2 : 3; }

int Square(int v) { return v * v; }

// Squared distance from c to the interval [lo, hi] and to its farther end.
void Span(int c, int lo, int hi, int *near, int *far) {
  *near = c < lo ? Square(lo - c) : c > hi ? Square(c - hi) : 0;
  *far = Square(c - lo) > Square(c - hi) ? Square(c - lo) : Square(c - hi);
}

// Fills the cell of 8 red5 x 4 green5 x 4 blue5 values holding (r5, g5, b5).
void FillCell(InverseMap *m, int r5, int g5, int b5) {
  int r0 = r5 & ~7, g0 = g5 & ~3, b0 = b5 & ~3;
  int rlo = 8 * r0 + 4, rhi = rlo + 56, glo = 8 * g0 + 4, ghi = glo + 24, blo = 8 * b0 + 4, bhi = blo + 24;
  int nearest[256], best_far = 1 << 30;
  for (int i = 0; i < m->count; ++i) {
    int nr, fr, ng, fg, nb, fb;
    Span(m->rgb[i * 3], rlo, rhi, &nr, &fr);
    Span(m->rgb[i * 3 + 1], glo, ghi, &ng, &fg);
    Span(m->rgb[i * 3 + 2], blo, bhi, &nb, &fb);
    nearest[i] = nr + ng + nb;
    if (fr + fg + fb < best_far) best_far = fr + fg + fb;
  }
  int cand[256], n = 0;
  // An entry whose closest approach exceeds best_far loses everywhere in the cell to the entry
  // that set it. That entry passes the test itself, so cand[0] exists.
  for (int i = 0; i < m->count; ++i)
    if (nearest[i] <= best_far) cand[n++] = i;
  for (int dr = 0; dr < 8; ++dr)
    for (int dg = 0; dg < 4; ++dg)
      for (int db = 0; db < 4; ++db) {
        int r = 8 * (r0 + dr) + 4, g = 8 * (g0 + dg) + 4, b = 8 * (b0 + db) + 4;
        int win = cand[0], best = 1 << 30;
        for (int k = 0; k < n; ++k) {
          const uint8_t *c = m->rgb + cand[k] * 3;
          int d = Square(c[0] - r) + Square(c[1] - g) + Square(c[2] - b);
          // The comparison is strict, so on equal distances the lower palette index wins.
          if (d < best) best = d, win = cand[k];
        }
        m->map[((r0 + dr) << 10) | ((g0 + dg) << 5) | (b0 + db)] = static_cast<uint8_t>(win);
      }
}

}  // namespace

void BuiltInPalette(uint8_t out[256 * 4]) {
  for (int i = 0; i < 256; ++i) {
    out[i * 4] = kL3[i >> 5];
    out[i * 4 + 1] = kL3[(i >> 2) & 7];
    out[i * 4 + 2] = kL2[i & 3];
    out[i * 4 + 3] = 0;
  }
}

uint8_t BuiltInIndex(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint8_t>((Level3(r) << 5) | (Level3(g) << 2) | Level2(b));
}

namespace {

void TakePalette(InverseMap *m, const uint8_t *palette_rgb0, int count, int limit) {
  // Lazy maps pass a limit of 255 so that no stored index can equal the sentinel. A count below 1
  // becomes one black entry, and the palette is then not read.
  m->count = count < 1 ? 1 : count > limit ? limit : count;
  std::memset(m->rgb, 0, sizeof m->rgb);
  for (int i = 0; i < m->count && i < count; ++i) {
    m->rgb[i * 3] = palette_rgb0[i * 4];
    m->rgb[i * 3 + 1] = palette_rgb0[i * 4 + 1];
    m->rgb[i * 3 + 2] = palette_rgb0[i * 4 + 2];
  }
}

}  // namespace

void InverseMapInit(InverseMap *m, const uint8_t *palette_rgb0, int count) {
  TakePalette(m, palette_rgb0, count, 255);
  m->lazy = true;
  std::memset(m->map, kLazySentinel, sizeof m->map);
}

void InverseMapBuild(InverseMap *m, const uint8_t *palette_rgb0, int count) {
  TakePalette(m, palette_rgb0, count, 256);
  m->lazy = false;
  for (int r5 = 0; r5 < 32; r5 += 8)
    for (int g5 = 0; g5 < 32; g5 += 4)
      for (int b5 = 0; b5 < 32; b5 += 4) FillCell(m, r5, g5, b5);
}

uint8_t InverseMapLookup(InverseMap *m, uint8_t r, uint8_t g, uint8_t b) {
  // (200, 100, 50) gives 25, 12, 6 and key 25990. The stored index is the one nearest the bucket
  // centre (204, 100, 52), not the exact pixel.
  int key = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
  if (m->lazy && m->map[key] == kLazySentinel) FillCell(m, r >> 3, g >> 3, b >> 3);
  return m->map[key];
}

}  // namespace orxdec
