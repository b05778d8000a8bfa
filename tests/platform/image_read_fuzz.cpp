// Fuzz target: the toolkit's picture readers (xvt_image_read for bitmaps,
// xvtk_image_read_png) on arbitrary bytes, written to a private temporary
// file. Every picture they return must be consistent: dimensions within
// limits, every row and pixel readable.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/toolkit/xvt_image.h"

namespace {

void CheckImage(XvtImage im) {
  if (!im) return;
  short w = 0, h = 0;
  xvt_image_get_dimensions(im, &w, &h);
  if (w < 1 || h < 1 || w > XVT_IMAGE_MAX_SIDE || h > XVT_IMAGE_MAX_SIDE) std::abort();
  const long rb = xvt_image_get_rowbytes(im);
  unsigned sum = 0;
  for (short y = 0; y < h; ++y) {
    const unsigned char* row = xvt_image_get_scanline(im, y);
    if (!row) std::abort();
    for (long i = 0; i < rb; ++i) sum += row[i];
  }
  sum += xvt_image_get_pixel(im, static_cast<short>(w - 1), static_cast<short>(h - 1));
  (void)sum;
  xvt_image_destroy(im);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string path = [] {
    char name[] = "/tmp/brelvo-image-fuzz-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return std::string(name);
  }();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  CheckImage(xvt_image_read(path.c_str()));
  XvtImage png = xvtk_image_read_png(path.c_str());
  if (png && xvt_image_get_format(png) != XVT_IMAGE_RGB) std::abort();
  CheckImage(png);
  return 0;
}
