// YCbCr to RGB: four fixed-point tables indexed by a chroma value with two
// fractional bits (512 neutral), shared by the codecs.
#pragma once

#include <cstdint>

namespace orxdec {

struct YuvTables {
  int32_t cr_red[1024], cr_green[1024], cb_blue[1024], cb_green[1024];
};
// Built once per process.
const YuvTables &Yuv();

// In place, pixel bytes (Y, Cb, Cr) become (blue, green, red).
void YuvRowsToRgb(uint8_t *rows, int count, int width, int stride, int step);

}  // namespace orxdec
