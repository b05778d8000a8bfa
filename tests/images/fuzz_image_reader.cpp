// One reader of outside bytes, chosen when built: each reader, and the GIF
// and JPEG decoders fed a few bytes at a time as while downloading.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <string_view>

#include <tiffio.h>

#include "base/mem.h"
#include "images/image.h"
#include "images/readers.h"

namespace {

// Feeds one input as a growing source: mem.data points at the whole buffer from the start and
// mem.size says how much has arrived.
void Progressive(const uint8_t* data, size_t size, bool gif) {
  MemorySource mem;
  mem.data = data;
  mem.size = 0;
  mem.complete = false;
  // The step, 1 to 61 bytes, comes from the input itself, so a failing input replays identically.
  // A first byte of 71 gives 1 + 71 % 61 = 11.
  const size_t step = size > 0 ? 1 + data[0] % 61 : 1;
  if (gif) {
    GifImageBuilder* b = GifBuilderNew(mem.source());
    while (mem.size < size) {
      mem.size = std::min(size, mem.size + step);
      GifBuilderPump(b);
    }
    int16_t* delays = nullptr;
    XvtImage* frames = GifBuilderTakeFrames(b, &delays);
    XvtImage last = GifBuilderPump(b);
    GifBuilderDelete(b);
    // Frames taken from the builder belong to this function: a null-terminated array whose images
    // go first, then the array and the delays. Without an array, the single picture is destroyed
    // instead.
    if (frames) {
      for (XvtImage* f = frames; *f; ++f) xvt_image_destroy(*f);
      myfree(frames);
      myfree(delays);
    } else {
      xvt_image_destroy(last);
    }
    return;
  }
  JpegStreamJob* job = JpegStreamNew(mem.source());
  XvtImage im = nullptr;
  int r = 0;
  // A result of 0 asks for more bytes; another value ends the feeding early.
  while (r == 0 && mem.size < size) {
    mem.size = std::min(size, mem.size + step);
    r = JpegStreamPump(job, &im);
  }
  if (r == 0) {
    // Announces that no more bytes will come, so the last pump can settle a cut-off picture.
    JpegStreamEnd(job);
    r = JpegStreamPump(job, &im);
  }
  JpegStreamDelete(job);
  xvt_image_destroy(im);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The comma expression runs once per process and silences libtiff's messages.
  static bool quiet = (TIFFSetErrorHandler(nullptr), TIFFSetWarningHandler(nullptr), true);
  (void)quiet;
  const char* r = BRELVO_FUZZ_READER;
  const std::string_view k(r);
  XvtImage im = nullptr;
  if (k == "gif") im = GifReadMemory(data, size);
  else if (k == "gif_progressive") Progressive(data, size, true);
  else if (k == "jpeg") im = JpegReadMemory(data, size);
  else if (k == "jpeg_progressive") Progressive(data, size, false);
  else if (k == "png") {
    // The PNG is decoded twice, whole and sampled. Both drawn sizes lie in 1 to 40: a last byte of
    // 100 gives a width of 21, and missing bytes give 1.
    im = PngReadMemory(data, size);
    // The same bytes read for a drawn size the input's last bytes choose.
    const int dw = 1 + (size > 0 ? data[size - 1] % 40 : 0), dh = 1 + (size > 1 ? data[size - 2] % 40 : 0);
    xvt_image_destroy(PngReadMemorySampled(data, size, dw, dh, nullptr, nullptr));
  }
  else if (k == "tiff") im = TiffReadMemory(data, size);
  else if (k == "bmp") im = BmpReadMemory(data, size);
  else if (k == "xbm") im = XbmReadMemory(data, size);
  else if (k == "pnm") im = PnmReadMemory(data, size);
  else if (k == "sun") im = SunRasterReadMemory(data, size);
  else if (k == "sgi") im = SgiReadMemory(data, size);
  // Still null after the progressive readers, which free their own images, or when no name
  // matched.
  xvt_image_destroy(im);
  return 0;
}
