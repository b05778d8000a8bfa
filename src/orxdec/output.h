// The output stage of a decoder object: the palette the rows are mapped
// onto, the tone curve, error diffusion, and the palette map that a
// decompress context builds once for all decompressors made from it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "orxdec/colour.h"
#include "orxdec/dither.h"

namespace orxdec {

struct PaletteMap {
  uint32_t gamma_source, gamma_display;
  int32_t count;             // 0 when built on the built-in palette
  uint8_t palette[256 * 4];  // the caller's entries unchanged: red, green, blue, 0
  uint8_t curve[256];        // the curve the entries passed through while building
  InverseMap map;            // complete, over the entries after the curve
};

// `packed` holds 0x00RRGGBB colours, or is null for the built-in palette.
uint32_t PaletteMapCreate(PaletteMap **out, const uint32_t *packed, uint32_t count, uint32_t gamma_source,
                          uint32_t gamma_display);
void PaletteMapFree(PaletteMap *m);

struct OutputState {
  PaletteMap *pmap;  // owned by the context that made the decoder
  bool tone_set;
  uint8_t tone[256];
  PaletteTarget target;
  bool dithering;  // set up for the current image
  Ditherer dither;
  uint8_t *dither_cells;
  size_t dither_cap;
  uint8_t *rgb;      // one row of red, green, blue pixels
  uint8_t *indices;  // one index a pixel while dithering 4-bit output
  size_t rgb_cap, indices_cap;
};

struct DecoderContext;
// The decoder applies the tone curve of the gamma pair to RGB data, unless
// its palette map already answers for that pair.
uint32_t GammaSet(DecoderContext *dc, uint32_t gamma_source, uint32_t gamma_display);
// Palette target, error rows and row buffers for output rows of `width` pixels.
uint32_t OutputSetUp(DecoderContext *dc, int width);
// Writes a row of red, green, blue pixels (tone curve already applied) as an output row.
void OutputEmitRow(DecoderContext *dc, const uint8_t *rgb, uint8_t *out);
void OutputFree(OutputState *o);

}  // namespace orxdec
