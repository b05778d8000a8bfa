// PNG through libpng: the reader (every colour type and depth, interlaced,
// with the tRNS transparent colour) and the writer. Library errors long-jump
// back to the glue function; its frame keeps no objects with destructors.
#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <png.h>

#include "images/convert.h"
#include "images/image.h"
#include "images/readers.h"
#include "images/writers.h"

// Bounds on the chunks libpng keeps whole: 8 MB each and 1000 of them.
constexpr png_alloc_size_t kPngChunkMost = 8u << 20;
constexpr png_uint_32 kPngChunkCountMost = 1000;

namespace {

struct PngMemory {
  const unsigned char* data;
  size_t size;
  size_t pos;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t n) {
  auto* m = static_cast<PngMemory*>(png_get_io_ptr(png));
  if (n > m->size - m->pos) png_error(png, "Read Error");
  std::memcpy(out, m->data + m->pos, n);
  m->pos += n;
}

void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

struct PngReadState {
  png_structp png;
  png_infop info;
  XvtImage image;
  png_bytep* rows;
  PngMemory mem;
  png_bytep row;  // one row of the file's, for a sampled read
  int* columns;   // the file's column of each sampled one
};

struct PngOut {
  unsigned char* data;
  size_t size;
  size_t capacity;
};

void WriteBytes(png_structp png, png_bytep in, png_size_t n) {
  auto* o = static_cast<PngOut*>(png_get_io_ptr(png));
  if (o->size + n > o->capacity) {
    size_t cap = o->capacity ? o->capacity * 2 : 65536;
    while (cap < o->size + n) cap *= 2;
    auto* bigger = static_cast<unsigned char*>(std::realloc(o->data, cap));
    if (!bigger) png_error(png, "out of memory");
    o->data = bigger;
    o->capacity = cap;
  }
  std::memcpy(o->data + o->size, in, n);
  o->size += n;
}
void FlushBytes(png_structp) {}

struct PngWriteState {
  png_structp png;
  png_infop info;
  png_bytep* rows;
  PngOut out;
  unsigned char* packed;
};

// The bytes of compressed pixel data the file holds: the IDAT chunks, as
// far as the file goes.
uint64_t CompressedBytes(const unsigned char* data, size_t size) {
  uint64_t total = 0;
  size_t at = 8;
  while (size - at >= 8) {
    const uint64_t length = static_cast<uint64_t>(data[at]) << 24 | data[at + 1] << 16 | data[at + 2] << 8 | data[at + 3];
    const bool idat = std::memcmp(data + at + 4, "IDAT", 4) == 0;
    at += 8;
    const uint64_t have = std::min<uint64_t>(length, size - at);
    if (idat) total += have;
    if (have + 4 > size - at) break;
    at += static_cast<size_t>(have) + 4;  // the data and its check value
  }
  return total;
}

// Deflate makes at most about 1032 bytes of each byte it reads.
constexpr uint64_t kInflateMostRatio = 1032;

}  // namespace

XvtImage PngReadMemory(const unsigned char* data, size_t size) {
  return PngReadMemorySampled(data, size, 0, 0, nullptr, nullptr);
}

XvtImage PngReadMemorySampled(const unsigned char* data, size_t size, int drawWidth, int drawHeight, int* width,
                              int* height) {
  if (width) *width = 0;
  if (height) *height = 0;
  if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return nullptr;
  auto* st = static_cast<PngReadState*>(std::calloc(1, sizeof(PngReadState)));
  if (!st) return nullptr;
  st->mem.data = data;
  st->mem.size = size;
  st->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (st->png) st->info = png_create_info_struct(st->png);
  if (!st->png || !st->info) {
    png_destroy_read_struct(st->png ? &st->png : nullptr, nullptr, nullptr);
    std::free(st);
    return nullptr;
  }
  if (setjmp(png_jmpbuf(st->png))) {
    png_destroy_read_struct(&st->png, &st->info, nullptr);
    if (st->image) xvt_image_destroy(st->image);
    std::free(st->rows);
    std::free(st->row);
    std::free(st->columns);
    std::free(st);
    return nullptr;
  }
  png_set_user_limits(st->png, kImageMaxSide, kImageMaxSide);
  // A chunk read whole (text, colour profiles) is never given more room
  // than this, whatever length it claims or inflates to; pixel data is
  // read row by row and is not bound by it.
  png_set_chunk_malloc_max(st->png, kPngChunkMost);
  png_set_chunk_cache_max(st->png, kPngChunkCountMost);
  // Chunks this reader has no use for are skipped unread: libpng would
  // otherwise allocate a text or calibration chunk whole at the length it
  // claims (a few bytes can claim 1.5 GB) before finding the file short.
  static const png_byte kUnused[] = "tEXt\0zTXt\0iTXt\0sPLT\0eXIf\0pCAL\0sCAL";
  png_set_keep_unknown_chunks(st->png, PNG_HANDLE_CHUNK_NEVER, kUnused, 7);
  png_set_read_fn(st->png, &st->mem, ReadBytes);
  png_read_info(st->png, st->info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, type = 0, interlace = 0;
  png_get_IHDR(st->png, st->info, &w, &h, &depth, &type, &interlace, nullptr, nullptr);
  if (!ImageSizeAcceptable(w, h)) png_error(st->png, "too large");
  // A picture its pixel data cannot fill is truncated: refused before its
  // declared size is allocated.
  const uint64_t rawBytes = static_cast<uint64_t>(w) * h * png_get_channels(st->png, st->info) * depth / 8 +
                            (interlace == PNG_INTERLACE_NONE ? h : 0);
  if (rawBytes > (CompressedBytes(data, size) + 1) * kInflateMostRatio) png_error(st->png, "truncated");
  // The transparent colour, before the transformations change the samples.
  int32_t transparent = -1;
  png_bytep alpha = nullptr;
  int nTrans = 0;
  png_color_16p tc = nullptr;
  if (png_get_tRNS(st->png, st->info, &alpha, &nTrans, &tc)) {
    if (type == PNG_COLOR_TYPE_PALETTE) {
      for (int i = 0; i < nTrans && transparent < 0; ++i)
        if (alpha[i] == 0) transparent = i;
    } else if (type == PNG_COLOR_TYPE_GRAY && tc) {
      transparent = depth == 16 ? tc->gray >> 8 : tc->gray;
    } else if (type == PNG_COLOR_TYPE_RGB && tc) {
      const int s = depth == 16 ? 8 : 0;
      transparent = static_cast<int32_t>(((tc->red >> s) & 0xFF) << 16 | ((tc->green >> s) & 0xFF) << 8 | ((tc->blue >> s) & 0xFF));
    }
  }
  const bool indexed = type == PNG_COLOR_TYPE_PALETTE || type == PNG_COLOR_TYPE_GRAY;
  if (depth == 16) png_set_strip_16(st->png);
  if (depth < 8) png_set_packing(st->png);
  if (type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(st->png);
  if (type & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(st->png);
  if (!indexed) {
    png_set_bgr(st->png);
    png_set_filler(st->png, 0, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(st->png);
  png_read_update_info(st->png, st->info);
  // Sampled: only the pixels that drawing the picture at the drawn size
  // shows, a row of the file's at a time. Interlaced files fill their rows
  // over several passes and are read whole.
  const bool sampled = drawWidth >= 1 && drawHeight >= 1 && interlace == PNG_INTERLACE_NONE &&
                       static_cast<png_uint_32>(drawWidth) <= w && static_cast<png_uint_32>(drawHeight) <= h &&
                       int64_t{drawWidth} * drawHeight < int64_t{w} * h;
  const int outW = sampled ? drawWidth : static_cast<int>(w), outH = sampled ? drawHeight : static_cast<int>(h);
  if (type == PNG_COLOR_TYPE_PALETTE) {
    png_colorp pal = nullptr;
    int n = 0;
    png_get_PLTE(st->png, st->info, &pal, &n);
    XvtColor clut[256] = {};
    for (int i = 0; i < n && i < 256; ++i) clut[i] = static_cast<XvtColor>(pal[i].red) << 16 | pal[i].green << 8 | pal[i].blue;
    st->image = ImageCreateDecoded(8, outW, outH, false, n < 2 ? 2 : n, clut);
  } else if (type == PNG_COLOR_TYPE_GRAY) {
    st->image = ImageCreateDecoded(8, outW, outH, true, 1 << (depth > 8 ? 8 : depth), nullptr);
  } else {
    st->image = ImageCreateDecoded(32, outW, outH, false, 0, nullptr);
  }
  if (!st->image) png_error(st->png, "no image");
  const size_t fileRowBytes = png_get_rowbytes(st->png, st->info);
  const int pixelBytes = indexed ? 1 : 4;
  if (!sampled) {
    if (fileRowBytes > static_cast<size_t>(xvt_image_get_rowbytes(st->image))) png_error(st->png, "row size");
    st->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
    if (!st->rows) png_error(st->png, "out of memory");
    for (png_uint_32 y = 0; y < h; ++y) st->rows[y] = xvt_image_get_scanline(st->image, static_cast<short>(y));
    png_read_image(st->png, st->rows);
  } else {
    if (fileRowBytes < static_cast<size_t>(w) * pixelBytes) png_error(st->png, "row size");
    st->row = static_cast<png_bytep>(std::malloc(fileRowBytes));
    st->columns = static_cast<int*>(std::malloc(sizeof(int) * static_cast<size_t>(outW)));
    if (!st->row || !st->columns) png_error(st->png, "out of memory");
    for (int x = 0; x < outW; ++x) st->columns[x] = xvtk_image_scaled_source(x, outW, static_cast<int>(w));
    // Every row is read (the file is checked to its end, as a whole read
    // checks it); the rows drawing picks are kept.
    int next = 0;
    for (png_uint_32 y = 0; y < h; ++y) {
      png_read_row(st->png, st->row, nullptr);
      while (next < outH && xvtk_image_scaled_source(next, outH, static_cast<int>(h)) == static_cast<int>(y)) {
        unsigned char* out = xvt_image_get_scanline(st->image, static_cast<short>(next));
        if (pixelBytes == 1)
          for (int x = 0; x < outW; ++x) out[x] = st->row[st->columns[x]];
        else
          for (int x = 0; x < outW; ++x) std::memcpy(out + 4 * x, st->row + 4 * st->columns[x], 4);
        ++next;
      }
    }
  }
  png_read_end(st->png, nullptr);
  XvtImage im = st->image;
  ImageSetTransparent(im, transparent);
  png_destroy_read_struct(&st->png, &st->info, nullptr);
  std::free(st->rows);
  std::free(st->row);
  std::free(st->columns);
  std::free(st);
  if (width) *width = static_cast<int>(w);
  if (height) *height = static_cast<int>(h);
  return im;
}

bool PngEncode(XvtImage im, bool interlaced, unsigned char** data, size_t* size) {
  *data = nullptr;
  *size = 0;
  short w = 0, h = 0;
  xvt_image_get_dimensions(im, &w, &h);
  if (w < 1 || h < 1) return false;
  auto* st = static_cast<PngWriteState*>(std::calloc(1, sizeof(PngWriteState)));
  if (!st) return false;
  st->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (st->png) st->info = png_create_info_struct(st->png);
  if (!st->png || !st->info || setjmp(png_jmpbuf(st->png))) {
    png_destroy_write_struct(st->png ? &st->png : nullptr, st->info ? &st->info : nullptr);
    std::free(st->rows);
    std::free(st->out.data);
    std::free(st);
    return false;
  }
  png_set_write_fn(st->png, &st->out, WriteBytes, FlushBytes);
  const bool indexed = xvt_image_get_format(im) != XVT_IMAGE_RGB;
  const int32_t t = ImageGetTransparent(im);
  if (indexed) {
    const int n = xvt_image_get_ncolors(im);
    const int depth = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
    png_set_IHDR(st->png, st->info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), depth, PNG_COLOR_TYPE_PALETTE,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color pal[256];
    for (int i = 0; i < n; ++i) {
      const XvtColor c = xvt_image_get_clut_entry(im, i);
      pal[i].red = static_cast<png_byte>(c >> 16);
      pal[i].green = static_cast<png_byte>(c >> 8);
      pal[i].blue = static_cast<png_byte>(c);
    }
    png_set_PLTE(st->png, st->info, pal, n);
    if (t >= 0 && t < n) {
      png_byte alpha[256];
      for (int i = 0; i <= t; ++i) alpha[i] = i == t ? 0 : 255;
      png_set_tRNS(st->png, st->info, alpha, t + 1, nullptr);
    }
  } else {
    png_set_IHDR(st->png, st->info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (t >= 0) {
      png_color_16 tc{};
      tc.red = static_cast<png_uint_16>((t >> 16) & 0xFF);
      tc.green = static_cast<png_uint_16>((t >> 8) & 0xFF);
      tc.blue = static_cast<png_uint_16>(t & 0xFF);
      png_set_tRNS(st->png, st->info, nullptr, 0, &tc);
    }
  }
  png_write_info(st->png, st->info);
  if (indexed) {
    png_set_packing(st->png);
  } else {
    png_set_bgr(st->png);
    png_set_filler(st->png, 0, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(st->png);
  st->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * static_cast<size_t>(h)));
  if (!st->rows) png_error(st->png, "out of memory");
  for (short y = 0; y < h; ++y) st->rows[y] = xvt_image_get_scanline(im, y);
  png_write_image(st->png, st->rows);
  png_write_end(st->png, nullptr);
  png_destroy_write_struct(&st->png, &st->info);
  *data = st->out.data;
  *size = st->out.size;
  std::free(st->rows);
  std::free(st);
  return true;
}

bool PngWriteFile(ImageObject* obj, const char* path, bool interlaced) {
  if (ImageIsSampled(obj)) return false;  // a drawn size's pixels only
  XvtImage im = ImageXvtHandle(obj);
  XvtImage copy = nullptr;
  if (!im && obj) im = copy = ImageToXvt(obj);
  // Transparency the mask holds is written as a colour key of its own.
  if (XvtImage keyed = ImageKeyedCopy(im)) {
    if (copy) xvt_image_destroy(copy);
    im = copy = keyed;
  }
  unsigned char* data = nullptr;
  size_t size = 0;
  bool ok = im && path && PngEncode(im, interlaced, &data, &size) && ImageWriteFileAtomic(path, data, size);
  std::free(data);
  if (copy) xvt_image_destroy(copy);
  return ok;
}
