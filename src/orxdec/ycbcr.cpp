// The tables hold K / 8192 times (i - 512), rounded half up.
#include "orxdec/ycbcr.h"

namespace orxdec {

namespace {

// Floors v / 8192, with 4096 added first to round half up. C++ division truncates toward zero,
// hence the separate negative branch: k = -5851, i = 513 gives v = -1755 and the result -1, not 0.
int32_t Entry(int32_t k, int32_t i) {
  int64_t v = static_cast<int64_t>(k) * (i - 512) + 4096;
  return static_cast<int32_t>(v >= 0 ? v / 8192 : -((-v + 8191) / 8192));  // floor
}

YuvTables Build() {
  YuvTables t;
  for (int32_t i = 0; i < 1024; ++i) {
    t.cr_red[i] = Entry(11485, i);
    t.cr_green[i] = Entry(-5851, i);
    t.cb_blue[i] = Entry(14516, i);
    t.cb_green[i] = Entry(-2819, i);
  }
  return t;
}

uint8_t Clamp(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

const YuvTables &Yuv() {
  static const YuvTables tables = Build();
  return tables;
}

void YuvRowsToRgb(uint8_t *rows, int count, int width, int stride, int step) {
  const YuvTables &t = Yuv();
  for (int r = 0; r < count; ++r) {
    uint8_t *p = rows + static_cast<int64_t>(r) * stride;
    for (int x = 0; x < width; ++x, p += step) {
      // All three bytes are read before any is overwritten. Scaling by 4 keeps indexes at 1020 or
      // below, and a chroma byte of 128 lands on 512, whose entries are 0.
      int32_t y4 = 4 * p[0], cb = 4 * p[1], cr = 4 * p[2];
      p[0] = Clamp((y4 + t.cb_blue[cb]) >> 2);
      p[1] = Clamp((y4 + t.cr_green[cr] + t.cb_green[cb]) >> 2);
      p[2] = Clamp((y4 + t.cr_red[cr]) >> 2);
    }
  }
}

}  // namespace orxdec
