// Byte sources of the readers, whole-file reading, and the choice of a
// reader by MIME type, file extension or content.
#include <cstdio>
#include <cstring>
#include <new>

#include "base/mem.h"
#include "base/url.h"
#include "crud/store.h"
#include "images/readers.h"

namespace {

// Adapts two kinds of bytes, a memory block and a document stream, to the callbacks of
// ImageSource, reads whole files into memory, and picks a reader. A source is a context pointer
// plus plain functions that cast it back, so copies of one source share a single read position. A
// reader is found from a MIME type by prefix; a file extension or the first bytes of the content
// give such a MIME type first.
int32_t MemAvailable(void* c) {
  auto* m = static_cast<MemorySource*>(c);
  const size_t left = m->size > m->position ? m->size - m->position : 0;
  return left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(left);
}

int32_t MemRead(void* c, void* buf, int32_t n) {
  auto* m = static_cast<MemorySource*>(c);
  // A negative count, or nothing left to read, ends in the return of 0 below, so memcpy never gets
  // a negative length.
  const int32_t k = std::min(n, MemAvailable(c));
  if (k <= 0) return 0;
  std::memcpy(buf, m->data + m->position, static_cast<size_t>(k));
  m->position += static_cast<size_t>(k);
  return k;
}

// Can be true while bytes are still unread: it says only that the visible length will not grow.
bool MemEnded(void* c) { return static_cast<MemorySource*>(c)->complete; }

int32_t DocAvailable(void* c) { return crud_remaining(static_cast<DocStream*>(c)); }
int32_t DocRead(void* c, void* buf, int32_t n) { return crud_read(static_cast<DocStream*>(c), buf, n); }

struct MimeRow {
  const char* prefix;
  ImageFileReader reader;
};

// Searched in order by prefix, so the first match wins. "image/x-portable-" alone serves the
// bitmap, graymap, pixmap and anymap types of kExtensions. "image/orx" has no row, so it gets no
// reader here.
const MimeRow kReaders[] = {
    {"image/gif", GifReadFile},           {"image/jpeg", JpegReadFile},       {"image/x-jpeg", JpegReadFile},
    {"image/x-xbitmap", XbmReadFile},     {"image/x-xbm", XbmReadFile},       {"image/png", PngReadFile},
    {"image/x-png", PngReadFile},         {"image/bmp", BmpReadFile},         {"image/x-bmp", BmpReadFile},
    {"image/x-cmu-raster", SunRasterReadFile}, {"image/x-ras", SunRasterReadFile}, {"image/x-rs", SunRasterReadFile},
    {"image/ras", SunRasterReadFile},     {"image/rs", SunRasterReadFile},    {"image/x-rgb", SgiReadFile},
    {"image/rgb", SgiReadFile},           {"image/x-tiff", TiffReadFile},     {"image/tiff", TiffReadFile},
    {"image/x-portable-", PnmReadFile},   {"image/x-pbm", PnmReadFile},       {"image/x-pgm", PnmReadFile},
    {"image/x-pnm", PnmReadFile},         {"image/x-ppm", PnmReadFile},
};

struct ExtRow {
  const char* ext;
  const char* mime;
};

const ExtRow kExtensions[] = {
    {"gif", "image/gif"},         {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},
    {"jpe", "image/jpeg"},        {"png", "image/png"},         {"bmp", "image/bmp"},
    {"xbm", "image/x-xbitmap"},   {"tif", "image/tiff"},        {"tiff", "image/tiff"},
    {"ras", "image/x-cmu-raster"}, {"rs", "image/x-cmu-raster"}, {"sun", "image/x-cmu-raster"},
    {"rgb", "image/x-rgb"},       {"sgi", "image/x-rgb"},       {"bw", "image/x-rgb"},
    {"pbm", "image/x-portable-bitmap"}, {"pgm", "image/x-portable-graymap"},
    {"ppm", "image/x-portable-pixmap"}, {"pnm", "image/x-portable-anymap"},
    {"orx", "image/orx"},
};

}  // namespace

ImageSource MemorySource::source() {
  ImageSource s;
  // The source points at this object, which must stay in place and outlive it.
  s.context = this;
  s.available = MemAvailable;
  s.read = MemRead;
  s.ended = MemEnded;
  return s;
}

// `ended` stays null, so the stream counts as ended once nothing is available.
ImageSource DocStreamSource(DocStream* stream) {
  ImageSource s;
  s.context = stream;
  s.available = DocAvailable;
  s.read = DocRead;
  return s;
}

// On success the caller owns the buffer and frees it with delete[]; an empty file gives a buffer
// and size 0. On failure the outputs stay null and 0.
bool ImageReadWholeFile(const char* path, size_t limit, unsigned char** data, size_t* size) {
  *data = nullptr;
  *size = 0;
  if (!path) return false;
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  size_t cap = 65536, n = 0;
  auto* buf = new (std::nothrow) unsigned char[cap];
  bool ok = buf != nullptr;
  while (ok) {
    // Growing comes before reading, since a full buffer would make fread ask for 0 bytes and its 0
    // would pass for the end of the file. With a large limit, 100000 bytes fill 65536, grow the
    // buffer to 131072, then add 34464.
    if (n == cap) {
      if (cap >= limit) {
        ok = false;
        break;
      }
      const size_t ncap = std::min(limit, cap * 2);
      auto* bigger = new (std::nothrow) unsigned char[ncap];
      if (!bigger) {
        ok = false;
        break;
      }
      std::memcpy(bigger, buf, n);
      delete[] buf;
      buf = bigger;
      cap = ncap;
    }
    const size_t got = std::fread(buf + n, 1, cap - n, f);
    n += got;
    if (got == 0) {
      // A read of 0 bytes means either the end or an error; only ferror tells them apart.
      ok = !std::ferror(f);
      break;
    }
  }
  std::fclose(f);
  if (!ok) {
    delete[] buf;
    return false;
  }
  *data = buf;
  *size = n;
  return true;
}

ImageFileReader ImageReaderForMime(const char* mime) {
  if (!mime) return nullptr;
  for (const MimeRow& r : kReaders)
    if (skip_prefix(r.prefix, mime)) return r.reader;
  return nullptr;
}

const char* ImageMimeForPath(const char* path) {
  if (!path) return nullptr;
  const char* slash = std::strrchr(path, '/');
  const char* dot = std::strrchr(path, '.');
  // A dot before the last slash belongs to a folder: "/a.b/pic" has no extension.
  if (!dot || (slash && dot < slash)) return nullptr;
  for (const ExtRow& r : kExtensions)
    if (mystricmp(dot + 1, r.ext) == 0) return r.mime;
  return nullptr;
}

// Each test checks the length before it touches the bytes, so short or empty input gives null.
// Every type returned has a row in kReaders.
const char* ImageSniffMime(const unsigned char* d, size_t n) {
  if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0)) return "image/gif";
  if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return "image/jpeg";
  if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) return "image/png";
  if (n >= 2 && d[0] == 'B' && d[1] == 'M') return "image/bmp";
  // The signatures contain a zero byte, hence memcmp with a length rather than a string compare.
  if (n >= 4 && (std::memcmp(d, "II*\0", 4) == 0 || std::memcmp(d, "MM\0*", 4) == 0)) return "image/tiff";
  if (n >= 4 && d[0] == 0x59 && d[1] == 0xA6 && d[2] == 0x6A && d[3] == 0x95) return "image/x-cmu-raster";
  if (n >= 2 && d[0] == 0x01 && d[1] == 0xDA) return "image/x-rgb";
  if (n >= 3 && d[0] == 'P' && d[1] >= '1' && d[1] <= '6' && (d[2] == '\n' || d[2] == '\r' || d[2] == ' '))
    return "image/x-portable-anymap";
  if (n >= 7 && std::memcmp(d, "#define", 7) == 0) return "image/x-xbitmap";
  return nullptr;
}
