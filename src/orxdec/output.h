// The output stage of a decoder object: the palette the rows are mapped
// onto, the tone curve, error diffusion, and the palette map that a
// decompress context builds once for all decompressors made from it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "orxdec/colour.h"
#include "orxdec/dither.h"
#include "orxdec/resample.h"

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
  // Resizing: the caller's words, and for the current image the resamplers
  // of the colour and mask rows from the source size to the output size.
  uint32_t resize_flags, resize_long, resize_w, resize_h;
  bool scaling, bottom_up;
  Resampler colour, mask;
  uint8_t *colour_cells, *mask_cells, *scaled, *mask_bytes, *mask_scaled;
  size_t colour_cap, mask_cap, scaled_cap, mask_bytes_cap, mask_scaled_cap;
};



// The output size of a `w` x `h` picture under the resize words.
void OutputSize(const OutputState &o, uint32_t bits, bool dithering, int w, int h, int *out_w, int *out_h);

struct DecoderContext;
// The resamplers from `src_w` x `src_h` to the decoder's image size.
uint32_t ScalingSetUp(DecoderContext *dc, int src_w, int src_h);
// The decoder applies the tone curve of the gamma pair to RGB data, unless
// its palette map already answers for that pair.
uint32_t GammaSet(DecoderContext *dc, uint32_t gamma_source, uint32_t gamma_display);
// Palette target, error rows and row buffers for output rows of `width` pixels.
uint32_t OutputSetUp(DecoderContext *dc, int width);
// Writes a row of red, green, blue pixels (tone curve already applied) as an output row.
void OutputEmitRow(DecoderContext *dc, const uint8_t *rgb, uint8_t *out);
void OutputFree(OutputState *o);

}  // namespace orxdec
