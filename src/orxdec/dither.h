// Mapping RGB rows onto an output palette: directly, or with Floyd-Steinberg
// error diffusion in serpentine order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "orxdec/colour.h"

namespace orxdec {

// Where 8-bit and 4-bit output finds its indices.
struct PaletteTarget {
  InverseMap *map;     // null: the built-in 3-3-2 palette's channel tables
  const uint8_t *rgb;  // the palette as red, green, blue triples
};
PaletteTarget BuiltInTarget();
inline uint8_t TargetIndex(const PaletteTarget &t, uint8_t r, uint8_t g, uint8_t b) {
  return t.map ? InverseMapLookup(t.map, r, g, b) : BuiltInIndex(r, g, b);
}

// Error rows of the diffusion: one row of the errors the previous row left
// and one of those this row leaves, each with a guard cell at both ends.
// Values carry one fractional bit (channels doubled).
struct Ditherer {
  int width;
  int dir;  // 1 left to right, -1 right to left; the next row runs the other way
  int32_t *above;
  int32_t *below;
};
size_t DitherBytes(int width);
// `cells` holds DitherBytes(width) bytes; the first row runs left to right.
void DitherInit(Ditherer *d, int width, void *cells);
// Maps a row of red, green, blue pixels to one index a pixel.
void DitherRow(Ditherer *d, const PaletteTarget &t, const uint8_t *rgb, uint8_t *indices);

}  // namespace orxdec
