// Fuzz target: the toolkit's PNG reader (xvtk_image_read_png) on arbitrary
// bytes written to a private temporary file. A picture it returns must be
// within the image limits with every pixel readable.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/toolkit/xvt_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string path = [] {
    char name[] = "/tmp/brelvo-png-fuzz-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return std::string(name);
  }();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  XvtImage im = xvtk_image_read_png(path.c_str());
  if (!im) return 0;
  short w = 0, h = 0;
  xvt_image_get_dimensions(im, &w, &h);
  if (w < 1 || h < 1 || w > XVT_IMAGE_MAX_SIDE || h > XVT_IMAGE_MAX_SIDE) std::abort();
  if (xvt_image_get_format(im) != XVT_IMAGE_RGB) std::abort();
  uint32_t sum = 0;
  for (short y = 0; y < h; ++y) {
    const unsigned char* row = xvt_image_get_scanline(im, y);
    if (!row) std::abort();
    sum += row[0];
  }
  sum += xvt_image_get_pixel(im, static_cast<short>(w - 1), static_cast<short>(h - 1));
  (void)sum;
  xvt_image_destroy(im);
  return 0;
}
