// JPEG through libjpeg: a decoder that reads bytes as they arrive through a
// suspending source manager and shows each scan of a progressive picture,
// the whole-file reader (the same decoder over complete bytes), and the
// writer. Library errors long-jump back to the glue function that set the
// jump point; these functions keep no objects with destructors in their
// frames, so nothing is skipped by the jump.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
#include <jpeglib.h>
#include <jerror.h>
}

#include "images/convert.h"
#include "images/image.h"
#include "images/readers.h"
#include "images/writers.h"

namespace {

// Scans beyond this are refused (a progressive file of endless scans).
constexpr int kMaxScans = 1000;
constexpr long kMaxLibraryMemory = 768L << 20;

struct JpegError {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  longjmp(err->jump, 1);
}

// Warnings and messages stay quiet: the picture shows what was decoded.
void OutputMessage(j_common_ptr) {}

struct JpegStreamSource {
  jpeg_source_mgr pub;
  ImageSource src;
  unsigned char* buf;  // unconsumed bytes are kept at its front
  size_t capacity;
  long skip;
  bool startOfFile;
  bool allArrived;
  bool fakeEnd;
  size_t total;  // bytes taken from the source
  unsigned char head[16384];  // the first bytes, where the frame marker is
  size_t headSize;
};

// Whether the frame marker in the first bytes says arithmetic coding (SOF9
// to SOF15, or arithmetic conditioning tables before the frame). False when
// the marker is not among them.
bool ArithmeticFrame(const unsigned char* d, size_t n) {
  if (n < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
  size_t at = 2;
  while (at + 4 <= n) {
    if (d[at] != 0xFF) return false;
    const unsigned char m = d[at + 1];
    if (m == 0xFF) {
      ++at;
      continue;
    }
    if (m >= 0xC9 && m <= 0xCF) return true;
    if ((m >= 0xC0 && m <= 0xC7 && m != 0xC4) || m == 0xDA) return false;
    at += 2 + (static_cast<size_t>(d[at + 2]) << 8 | d[at + 3]);
  }
  return false;
}

bool SourceEnded(JpegStreamSource* s) {
  return s->allArrived || (s->src.ended && s->src.ended(s->src.context) && s->src.available(s->src.context) <= 0);
}

void InitSource(j_decompress_ptr cinfo) {
  reinterpret_cast<JpegStreamSource*>(cinfo->src)->startOfFile = true;
}

// Before each call into the library, every byte that has arrived joins the
// buffer behind the bytes the library has not taken yet. The library reads
// its own copies of the source's pointers and only stores them back at
// points it can resume from, so the buffer is never rearranged while it is
// inside a call: when it runs out there, it suspends (or, once everything
// has arrived, gets a made-up end of the picture).
void TopUp(JpegStreamSource* s) {
  while (s->skip > 0 && s->pub.bytes_in_buffer > 0) {
    const size_t k = s->pub.bytes_in_buffer < static_cast<size_t>(s->skip) ? s->pub.bytes_in_buffer : static_cast<size_t>(s->skip);
    s->pub.next_input_byte += k;
    s->pub.bytes_in_buffer -= k;
    s->skip -= static_cast<long>(k);
  }
  while (s->skip > 0 && s->src.available(s->src.context) > 0) {
    unsigned char junk[4096];
    const int32_t n = s->src.read(s->src.context, junk, static_cast<int32_t>(s->skip < 4096 ? s->skip : 4096));
    if (n <= 0) break;
    s->skip -= n;
  }
  if (s->skip > 0) return;
  const int32_t avail = s->src.available(s->src.context);
  if (avail <= 0) return;
  const size_t kept = s->pub.bytes_in_buffer;
  if (kept && s->pub.next_input_byte != s->buf) std::memmove(s->buf, s->pub.next_input_byte, kept);
  const size_t want = static_cast<size_t>(avail);
  if (kept + want + 2 > s->capacity) {
    const size_t cap = kept + want + 4096;
    auto* bigger = static_cast<unsigned char*>(std::realloc(s->buf, cap));
    if (!bigger) return;
    s->buf = bigger;
    s->capacity = cap;
  }
  int32_t got = s->src.read(s->src.context, s->buf + kept, static_cast<int32_t>(want));
  if (got < 0) got = 0;
  s->total += static_cast<size_t>(got);
  const size_t keep = std::min(static_cast<size_t>(got), sizeof s->head - s->headSize);
  std::memcpy(s->head + s->headSize, s->buf + kept, keep);
  s->headSize += keep;
  s->pub.next_input_byte = s->buf;
  s->pub.bytes_in_buffer = kept + static_cast<size_t>(got);
}

const JOCTET kFakeEnd[2] = {0xFF, JPEG_EOI};

boolean FillInput(j_decompress_ptr cinfo) {
  auto* s = reinterpret_cast<JpegStreamSource*>(cinfo->src);
  if (!SourceEnded(s) || s->src.available(s->src.context) > 0) return FALSE;
  if (s->total == 0) ERREXIT(cinfo, JERR_INPUT_EMPTY);
  WARNMS(cinfo, JWRN_JPEG_EOF);
  s->pub.next_input_byte = kFakeEnd;
  s->pub.bytes_in_buffer = 2;
  s->fakeEnd = true;
  s->startOfFile = false;
  return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long n) {
  auto* s = reinterpret_cast<JpegStreamSource*>(cinfo->src);
  if (n <= 0) return;
  if (static_cast<size_t>(n) <= s->pub.bytes_in_buffer) {
    s->pub.next_input_byte += n;
    s->pub.bytes_in_buffer -= static_cast<size_t>(n);
    return;
  }
  s->skip += n - static_cast<long>(s->pub.bytes_in_buffer);
  s->pub.next_input_byte += s->pub.bytes_in_buffer;
  s->pub.bytes_in_buffer = 0;
}

void TermSource(j_decompress_ptr) {}

}  // namespace

struct JpegStreamJob {
  jpeg_decompress_struct cinfo;
  JpegError err;
  int step;
  XvtImage image;
  unsigned char* row;
  int lastScan;
  bool buffered;
  bool inPass;
  bool cmyk;
  bool inverted;
  bool handedOut;
  int passes;
  JpegStreamSource* source;
};

JpegStreamJob* JpegStreamNew(const ImageSource& source) {
  auto* job = static_cast<JpegStreamJob*>(std::calloc(1, sizeof(JpegStreamJob)));
  if (!job) return nullptr;
  job->cinfo.err = jpeg_std_error(&job->err.pub);
  job->err.pub.error_exit = ErrorExit;
  job->err.pub.output_message = OutputMessage;
  job->lastScan = -1;
  if (setjmp(job->err.jump)) {
    jpeg_destroy_decompress(&job->cinfo);
    std::free(job);
    return nullptr;
  }
  jpeg_create_decompress(&job->cinfo);
  job->cinfo.mem->max_memory_to_use = kMaxLibraryMemory;
  auto* s = static_cast<JpegStreamSource*>(
      (*job->cinfo.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&job->cinfo), JPOOL_PERMANENT, sizeof(JpegStreamSource)));
  new (s) JpegStreamSource{};
  s->src = source;
  s->pub.init_source = InitSource;
  s->pub.fill_input_buffer = FillInput;
  s->pub.skip_input_data = SkipInput;
  s->pub.resync_to_restart = jpeg_resync_to_restart;
  s->pub.term_source = TermSource;
  job->source = s;
  job->cinfo.src = &s->pub;
  return job;
}

void JpegStreamEnd(JpegStreamJob* job) {
  if (job) job->source->allArrived = true;
}

int JpegStreamPasses(const JpegStreamJob* job) { return job ? job->passes : 0; }

namespace {

// Stores output row `y` of the pass.
void StoreRow(JpegStreamJob* job, int y) {
  jpeg_decompress_struct& c = job->cinfo;
  unsigned char* out = xvt_image_get_scanline(job->image, static_cast<short>(y));
  if (!out || c.output_components == 1) return;  // grey rows were read in place
  auto* words = reinterpret_cast<uint32_t*>(out);
  const unsigned char* in = job->row;
  const JDIMENSION w = c.output_width;
  if (!job->cmyk) {
    for (JDIMENSION x = 0; x < w; ++x) words[x] &= 0xFFFFFFu;  // the filler byte
    return;
  }
  for (JDIMENSION x = 0; x < w; ++x, in += 4) {
    unsigned k = in[3], cc = in[0], m = in[1], yy = in[2];
    if (!job->inverted) {
      cc = 255 - cc;
      m = 255 - m;
      yy = 255 - yy;
      k = 255 - k;
    }
    words[x] = (cc * k / 255) << 16 | (m * k / 255) << 8 | (yy * k / 255);
  }
}

// Reads the rows of the current output pass; false when the bytes ran out.
bool ReadRows(JpegStreamJob* job) {
  jpeg_decompress_struct& c = job->cinfo;
  while (c.output_scanline < c.output_height) {
    const int y = static_cast<int>(c.output_scanline);
    JSAMPROW row = job->cmyk ? job->row : xvt_image_get_scanline(job->image, static_cast<short>(y));
    if (jpeg_read_scanlines(&c, &row, 1) != 1) return false;
    StoreRow(job, y);
  }
  return true;
}

}  // namespace

int JpegStreamPump(JpegStreamJob* job, XvtImage* image) {
  if (image) *image = nullptr;
  if (!job) return -1;
  if (job->step < 0) return -1;
  if (setjmp(job->err.jump)) {
    job->step = -1;
    if (image) *image = job->image;
    return -1;
  }
  jpeg_decompress_struct& c = job->cinfo;
  for (;;) {
    if (image) *image = job->image;
    TopUp(job->source);
    switch (job->step) {
      case 0: {
        if (jpeg_read_header(&c, TRUE) == JPEG_SUSPENDED) return 0;
        // Arithmetic coding is not taken; nor are sizes beyond the limit.
        if (c.arith_code || ArithmeticFrame(job->source->head, job->source->headSize) ||
            !ImageSizeAcceptable(c.image_width, c.image_height)) {
          job->step = -1;
          return -1;
        }
        job->cmyk = c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
        job->inverted = c.saw_Adobe_marker;
        // Colour rows come as blue, green, red, filler: the words of the image.
        c.out_color_space = c.num_components == 1 ? JCS_GRAYSCALE : job->cmyk ? JCS_CMYK : JCS_EXT_BGRX;
        job->buffered = jpeg_has_multiple_scans(&c);
        c.buffered_image = job->buffered ? TRUE : FALSE;
        job->step = 1;
        break;
      }
      case 1: {
        if (!jpeg_start_decompress(&c)) return 0;
        const int w = static_cast<int>(c.output_width), h = static_cast<int>(c.output_height);
        job->image = c.output_components == 1 ? ImageCreateDecoded(8, w, h, true, 256, nullptr) : ImageCreateDecoded(32, w, h, false, 0, nullptr);
        if (!job->image) ERREXIT(&c, JERR_OUT_OF_MEMORY);
        if (job->cmyk) {
          job->row = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(w) * c.output_components));
          if (!job->row) ERREXIT(&c, JERR_OUT_OF_MEMORY);
        }
        job->step = job->buffered ? 2 : 4;
        break;
      }
      case 2: {
        // Take in what has arrived; show the newest scan.
        int ret;
        do {
          ret = jpeg_consume_input(&c);
          if (c.input_scan_number > kMaxScans) ERREXIT(&c, JERR_NOTIMPL);
        } while (ret != JPEG_SUSPENDED && ret != JPEG_REACHED_EOI);
        if (ret == JPEG_REACHED_EOI && job->lastScan == c.input_scan_number) {
          job->step = 5;
          break;
        }
        if (ret == JPEG_SUSPENDED && job->lastScan == c.input_scan_number) return 0;
        job->lastScan = c.input_scan_number;
        job->step = 3;
        break;
      }
      case 3:
        if (!jpeg_start_output(&c, c.input_scan_number)) return 0;
        job->lastScan = c.output_scan_number;
        job->step = 4;
        break;
      case 4:
        if (!ReadRows(job)) return 0;
        if (job->buffered) {
          job->step = 6;
        } else {
          ++job->passes;
          job->step = 5;
        }
        break;
      case 6:
        if (!jpeg_finish_output(&c)) return 0;
        ++job->passes;
        job->step = 2;
        break;
      case 5:
        if (!jpeg_finish_decompress(&c)) return 0;
        job->step = 7;
        break;
      default:
        return 1;
    }
  }
}

void JpegStreamDelete(JpegStreamJob* job) {
  if (!job) return;
  // The source record lives in the library's pool: take its buffer first.
  unsigned char* buf = job->source ? job->source->buf : nullptr;
  jpeg_destroy_decompress(&job->cinfo);
  std::free(buf);
  std::free(job->row);
  std::free(job);
}

XvtImage JpegReadMemory(const unsigned char* data, size_t size) {
  if (!data || size == 0) return nullptr;
  MemorySource mem;
  mem.data = data;
  mem.size = size;
  JpegStreamJob* job = JpegStreamNew(mem.source());
  if (!job) return nullptr;
  job->source->allArrived = true;
  XvtImage im = nullptr;
  const int r = JpegStreamPump(job, &im);
  if (r != 1 && im) {
    // A library error part-way keeps nothing; a short file was ended by
    // the source and completed.
    xvt_image_destroy(im);
    im = nullptr;
  }
  JpegStreamDelete(job);
  return im;
}

// ---- Writing ----

namespace {

struct JpegWriteState {
  jpeg_compress_struct cinfo;
  JpegError err;
  unsigned char* out;
  unsigned long outSize;
  unsigned char* row;
};

bool IsGreyRamp(XvtImage im) {
  if (xvt_image_get_format(im) != XVT_IMAGE_CL8 || xvt_image_get_ncolors(im) != 256) return false;
  for (int i = 0; i < 256; ++i)
    if ((xvt_image_get_clut_entry(im, i) & 0xFFFFFF) != static_cast<uint32_t>(i) * 0x010101u) return false;
  return true;
}

}  // namespace

int JpegWriteFile(ImageObject* obj, const char* path, int quality, bool progressive) {
  if (ImageIsSampled(obj)) return 0;  // a drawn size's pixels only
  XvtImage im = ImageXvtHandle(obj);
  XvtImage copy = nullptr;
  if (!im && obj) im = copy = ImageToXvt(obj);
  short w = 0, h = 0;
  xvt_image_get_dimensions(im, &w, &h);
  if (!im || w < 1 || h < 1 || !path) {
    if (copy) xvt_image_destroy(copy);
    return 0;
  }
  auto* st = static_cast<JpegWriteState*>(std::calloc(1, sizeof(JpegWriteState)));
  if (!st) {
    if (copy) xvt_image_destroy(copy);
    return 0;
  }
  int ok = 0;
  st->cinfo.err = jpeg_std_error(&st->err.pub);
  st->err.pub.error_exit = ErrorExit;
  st->err.pub.output_message = OutputMessage;
  if (setjmp(st->err.jump)) {
    jpeg_destroy_compress(&st->cinfo);
    std::free(st->out);
    std::free(st->row);
    std::free(st);
    if (copy) xvt_image_destroy(copy);
    return 0;
  }
  jpeg_create_compress(&st->cinfo);
  jpeg_mem_dest(&st->cinfo, &st->out, &st->outSize);
  const bool grey = IsGreyRamp(im);
  const bool indexed = xvt_image_get_format(im) != XVT_IMAGE_RGB;
  st->cinfo.image_width = static_cast<JDIMENSION>(w);
  st->cinfo.image_height = static_cast<JDIMENSION>(h);
  st->cinfo.input_components = grey ? 1 : 3;
  st->cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&st->cinfo);
  jpeg_set_quality(&st->cinfo, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
  if (progressive) jpeg_simple_progression(&st->cinfo);
  st->row = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(w) * 3));
  if (!st->row) ERREXIT(&st->cinfo, JERR_OUT_OF_MEMORY);
  XvtColor clut[256] = {};
  if (indexed) xvt_image_get_clut(im, clut, 256);
  jpeg_start_compress(&st->cinfo, TRUE);
  for (short y = 0; y < h; ++y) {
    unsigned char* in = xvt_image_get_scanline(im, y);
    JSAMPROW row = st->row;
    if (grey) {
      row = in;
    } else {
      for (short x = 0; x < w; ++x) {
        const uint32_t c = indexed ? clut[in[x]] : reinterpret_cast<const uint32_t*>(in)[x];
        st->row[3 * x] = static_cast<unsigned char>(c >> 16);
        st->row[3 * x + 1] = static_cast<unsigned char>(c >> 8);
        st->row[3 * x + 2] = static_cast<unsigned char>(c);
      }
    }
    jpeg_write_scanlines(&st->cinfo, &row, 1);
  }
  jpeg_finish_compress(&st->cinfo);
  ok = ImageWriteFileAtomic(path, st->out, st->outSize) ? 1 : 0;
  jpeg_destroy_compress(&st->cinfo);
  std::free(st->out);
  std::free(st->row);
  std::free(st);
  if (copy) xvt_image_destroy(copy);
  return ok;
}
