// Fuzz target: any bytes as the animation file of an EMBED element, its
// frames read by the picture readers the program binds to them. Reading
// never fails badly: no result, or one that holds at least one frame and at
// most as many as the header names, each a whole picture within the
// readers' size limits, with the first frame's size as the animation's.
//
// Bound: the reader keeps every frame it reads, and the frames count
// against the memory budget of decoded pictures. The target sets a budget
// well inside the fuzzer's memory limit and reads files naming any number
// of frames: the pictures alive at any time, and the animation it gives,
// never take more than the budget.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "images/image.h"
#include "images/readers.h"
#include "platform/toolkit/xvt_image.h"
#include "view/embed.h"

namespace {

constexpr int64_t kFuzzBudget = int64_t{256} << 20;

// The program's binding of a frame's type to its reader.
XvtImage ReadFrame(const char* path, const char* mime) {
  XvtImage im = nullptr;
  const std::string type = mime ? mime : "";
  if (type == "image/jpeg") im = JpegReadFile(path);
  else if (type == "image/gif") im = GifReadFile(path);
  else if (type == "image/x-xbitmap") im = XbmReadFile(path);
  else im = xvt_image_read(path);
  return im == ImageBrokenXvt() ? nullptr : im;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string path = [] {
    EmbedHooks hooks;
    hooks.readImage = ReadFrame;
    hooks.message = [](const char*) {};
    EmbedHooksInstall(hooks);
    xvt_image_set_budget(kFuzzBudget);
    char name[] = "/tmp/brelvo-anim-fuzz-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return std::string(name);
  }();
  // The header as the reader takes it: its first line.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string first = text.substr(0, std::min(text.find('\n'), size_t{499}));
  int declared = 0;
  std::sscanf(first.c_str(), "Dunmarq Animation 1.0: %d", &declared);
  const int64_t before = xvt_image_bytes_in_use();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  AnimatedImage* a = AnimationFileRead(path.c_str());
  if (xvt_image_bytes_in_use() > std::max(before, kFuzzBudget)) std::abort();
  if (!a) return 0;
  if (a->frameCount < 1 || a->frameCount > declared) std::abort();
  int64_t pixels = 0;
  for (int i = 0; i < a->frameCount; ++i) {
    short w = 0, h = 0;
    if (!a->frames[i]) std::abort();
    xvt_image_get_dimensions(a->frames[i], &w, &h);
    if (w < 1 || h < 1 || w > XVT_IMAGE_MAX_SIDE || h > XVT_IMAGE_MAX_SIDE) std::abort();
    if (i == 0 && (w != a->width || h != a->height)) std::abort();
    pixels += int64_t{w} * h;
  }
  if (pixels * 3 > kFuzzBudget) std::abort();
  AnimatedImageFree(a);
  return 0;
}
