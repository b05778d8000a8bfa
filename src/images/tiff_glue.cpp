// TIFF through libtiff: any picture the library's RGBA interface reads
// (strips, tiles, every compression it was built with, palettes, 16-bit
// samples) becomes a true-colour image.
#include <cstdlib>
#include <cstring>

#include <tiffio.h>

#include "images/convert.h"
#include "images/image.h"
#include "images/readers.h"

namespace {

struct TiffMemory {
  const unsigned char* data;
  toff_t size;
  toff_t pos;
};

tsize_t MemRead(thandle_t h, tdata_t buf, tsize_t n) {
  auto* m = static_cast<TiffMemory*>(h);
  if (n <= 0 || m->pos >= m->size) return 0;
  const toff_t k = static_cast<toff_t>(n) < m->size - m->pos ? static_cast<toff_t>(n) : m->size - m->pos;
  std::memcpy(buf, m->data + m->pos, k);
  m->pos += k;
  return static_cast<tsize_t>(k);
}
tsize_t MemWrite(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t MemSeek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<TiffMemory*>(h);
  toff_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
  const toff_t at = base + off;
  if (at > m->size) return static_cast<toff_t>(-1);
  m->pos = at;
  return at;
}
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return static_cast<TiffMemory*>(h)->size; }
int MemMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void MemUnmap(thandle_t, tdata_t, toff_t) {}

// The library's RGBA reader multiplies the colour of a picture with
// unassociated alpha by that alpha. The alpha is dropped here, so the
// colour is wanted as stored: the extra sample is declared associated in
// the directory read (nothing is written), which the reader takes as it is.
void KeepUnassociatedColour(TIFF* tif) {
  uint16_t count = 0;
  uint16_t* kinds = nullptr;
  if (!TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds) || !kinds || count == 0 || count > 16) return;
  uint16_t copy[16];
  bool change = false;
  for (uint16_t i = 0; i < count; ++i) {
    copy[i] = kinds[i] == EXTRASAMPLE_UNASSALPHA ? EXTRASAMPLE_ASSOCALPHA : kinds[i];
    change = change || copy[i] != kinds[i];
  }
  if (change) TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, count, copy);
}

}  // namespace

XvtImage TiffReadMemory(const unsigned char* data, size_t size) {
  if (!data || size < 8) return nullptr;
  TiffMemory mem{data, static_cast<toff_t>(size), 0};
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (!opts) return nullptr;
  // No single allocation of the library beyond the largest picture.
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, static_cast<tmsize_t>(kImageMaxPixels * 4));
  TIFF* tif = TIFFClientOpenExt("image", "rm", &mem, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap, opts);
  TIFFOpenOptionsFree(opts);
  if (!tif) return nullptr;
  uint32_t w = 0, h = 0;
  XvtImage im = nullptr;
  KeepUnassociatedColour(tif);
  if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) && ImageSizeAcceptable(w, h)) {
    auto* raster = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(w) * h * 4));
    if (raster && TIFFReadRGBAImageOriented(tif, w, h, raster, ORIENTATION_TOPLEFT, 0)) {
      im = ImageCreateDecoded(32, static_cast<int>(w), static_cast<int>(h), false, 0, nullptr);
      if (im)
        for (uint32_t y = 0; y < h; ++y) {
          auto* out = reinterpret_cast<uint32_t*>(xvt_image_get_scanline(im, static_cast<short>(y)));
          const uint32_t* in = raster + static_cast<size_t>(y) * w;
          for (uint32_t x = 0; x < w; ++x) out[x] = TIFFGetR(in[x]) << 16 | TIFFGetG(in[x]) << 8 | TIFFGetB(in[x]);
        }
    }
    std::free(raster);
  }
  TIFFClose(tif);
  return im;
}
