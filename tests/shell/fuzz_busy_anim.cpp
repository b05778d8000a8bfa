// Fuzz target: any bytes as the user's busy-animation file (an animation
// file or an animated GIF). Reading never fails badly: no frames, or at
// most as many as the file names (and never more than the animation keeps),
// each a whole picture within the readers' size limits.
//
// Bound: every frame read is kept, each up to a picture's limit, so the
// target reads only animation files naming at most kFuzzFrames frames and
// GIF files whose logical screen is at most kFuzzGifPixels; the frames kept
// then stay within the fuzzer's memory limit.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "images/image.h"
#include "platform/toolkit/xvt_image.h"
#include "shell/busy.h"

namespace {
constexpr int kFuzzFrames = 4;
constexpr long kFuzzGifPixels = 256 * 256;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string path = [] {
    char name[] = "/tmp/brelvo-busy-fuzz-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return std::string(name);
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string first = text.substr(0, std::min(text.find('\n'), size_t{500}));
  int declared = -1;
  const bool gif = text.compare(0, 5, "GIF89") == 0;
  if (gif) {
    if (size < 10) return 0;
    const long w = data[6] | (data[7] << 8), h = data[8] | (data[9] << 8);
    if (w * h > kFuzzGifPixels) return 0;
  } else if (std::sscanf(first.c_str(), "Dunmarq Animation 1.0: %d", &declared) == 1 && declared > kFuzzFrames) {
    return 0;
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  BusyAnimFileRead r = BusyAnimReadFile(path.c_str());
  if (static_cast<int>(r.frames.size()) > kBusyAnimMaxFrames) std::abort();
  if (!gif && static_cast<int>(r.frames.size()) > std::max(declared, 0)) std::abort();
  if (!r.complaint || !std::strstr(r.complaint, "%.100s")) std::abort();
  for (XvtImage im : r.frames) {
    short w = 0, h = 0;
    if (!im || im == ImageBrokenXvt()) std::abort();
    xvt_image_get_dimensions(im, &w, &h);
    if (w < 1 || h < 1 || w > XVT_IMAGE_MAX_SIDE || h > XVT_IMAGE_MAX_SIDE) std::abort();
    xvt_image_destroy(im);
  }
  return 0;
}
