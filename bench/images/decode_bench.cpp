// Decoding a 4000 x 3000 GIF, PNG and JPEG with our readers against the
// reference libraries on the same bytes in the same run (giflib, libpng,
// libjpeg-turbo each decoding into a buffer of their own, of the same pixel
// size as ours: indices for GIF, 32-bit pixels otherwise), and the peak
// memory of one decode (in a child process) against the decoded picture's
// size. Each runs five times and the best time counts (the machine is
// shared). Prints the ratios; the last line says whether the goals (at most
// 1.1 times the reference's time, peak memory at most 1.5 times the
// picture) are met.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <gif_lib.h>
#include <jpeglib.h>
}
#include <png.h>

#include "images/convert.h"
#include "images/image.h"
#include "images/readers.h"
#include "images/writers.h"
#include "platform/toolkit/xvt_app.h"

namespace {

constexpr int kW = 4000, kH = 3000;
std::vector<unsigned char> gifBytes, pngBytes, jpegBytes;

std::vector<unsigned char> Slurp(const char* path) {
  std::vector<unsigned char> out;
  FILE* f = std::fopen(path, "rb");
  if (!f) return out;
  unsigned char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

// A photograph-like picture: smooth gradients with some texture.
void MakeFiles() {
  XvtImage rgb = ImageCreate(32, kW, kH, false, 0, nullptr);
  uint32_t seed = 1;
  for (int y = 0; y < kH; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(xvt_image_get_scanline(rgb, static_cast<short>(y)));
    for (int x = 0; x < kW; ++x) {
      seed = seed * 1664525 + 1013904223;
      const int noise = static_cast<int>(seed >> 28);
      const int r = (x * 255 / kW + noise) & 0xFF, g = (y * 255 / kH + noise) & 0xFF, b = ((x + y) / 31 * 7) & 0xFF;
      row[x] = static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
    }
  }
  ImageObject* o = ImageFromXvt(rgb);
  const std::string dir = "/tmp/brelvo-bench-images-" + std::to_string(getpid());
  std::system(("mkdir -p " + dir).c_str());
  PngWriteFile(o, (dir + "/a.png").c_str(), false);
  JpegWriteFile(o, (dir + "/a.jpg").c_str(), 85, false);
  XvtImage indexed = ImageToStandardPalette(rgb, false);
  ImageObject* io = ImageFromXvt(indexed);
  GifWriteFile(io, (dir + "/a.gif").c_str(), false, false, nullptr);
  pngBytes = Slurp((dir + "/a.png").c_str());
  jpegBytes = Slurp((dir + "/a.jpg").c_str());
  gifBytes = Slurp((dir + "/a.gif").c_str());
  std::system(("rm -rf " + dir).c_str());
  ImageRelease(io);
  ImageRelease(o);
}

// ---- The references ----

struct GifMem {
  const unsigned char* d;
  size_t n, pos;
};
int GifRead(GifFileType* g, GifByteType* out, int len) {
  auto* m = static_cast<GifMem*>(g->UserData);
  const size_t k = std::min(static_cast<size_t>(len), m->n - m->pos);
  std::memcpy(out, m->d + m->pos, k);
  m->pos += k;
  return static_cast<int>(k);
}
bool GiflibDecode() {
  GifMem m{gifBytes.data(), gifBytes.size(), 0};
  int err = 0;
  GifFileType* g = DGifOpen(&m, GifRead, &err);
  if (!g) return false;
  const bool ok = DGifSlurp(g) == GIF_OK && g->ImageCount == 1;
  DGifCloseFile(g, &err);
  return ok;
}

bool LibpngDecode() {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, pngBytes.data(), pngBytes.size())) return false;
  image.format = PNG_FORMAT_BGRA;
  std::vector<unsigned char> buf(PNG_IMAGE_SIZE(image));
  const bool ok = png_image_finish_read(&image, nullptr, buf.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

bool LibjpegDecode() {
  jpeg_decompress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, jpegBytes.data(), jpegBytes.size());
  jpeg_read_header(&c, TRUE);
  // The same 32-bit pixels as ours.
  c.out_color_space = JCS_EXT_BGRX;
  jpeg_start_decompress(&c);
  std::vector<unsigned char> buf(static_cast<size_t>(c.output_width) * c.output_height * 4);
  while (c.output_scanline < c.output_height) {
    JSAMPROW row = buf.data() + static_cast<size_t>(c.output_scanline) * c.output_width * 4;
    jpeg_read_scanlines(&c, &row, 1);
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  return true;
}

bool OursGif() {
  XvtImage im = GifReadMemory(gifBytes.data(), gifBytes.size());
  xvt_image_destroy(im);
  return im != nullptr;
}
bool OursPng() {
  XvtImage im = PngReadMemory(pngBytes.data(), pngBytes.size());
  xvt_image_destroy(im);
  return im != nullptr;
}
bool OursJpeg() {
  XvtImage im = JpegReadMemory(jpegBytes.data(), jpegBytes.size());
  xvt_image_destroy(im);
  return im != nullptr;
}

struct Entry {
  const char* name;
  bool (*fn)();
  const char* peer;
  double pictureBytes;
};
const Entry kEntries[] = {
    {"ours/gif", OursGif, "giflib/gif", double(kW) * kH},
    {"giflib/gif", GiflibDecode, nullptr, 0},
    {"ours/png", OursPng, "libpng/png", double(kW) * kH * 4},
    {"libpng/png", LibpngDecode, nullptr, 0},
    {"ours/jpeg", OursJpeg, "libjpeg/jpeg", double(kW) * kH * 4},
    {"libjpeg/jpeg", LibjpegDecode, nullptr, 0},
};

long ReadKb(const char* key) {
  FILE* f = std::fopen("/proc/self/status", "r");
  char line[256];
  long v = -1;
  while (f && std::fgets(line, sizeof line, f))
    if (std::strncmp(line, key, std::strlen(key)) == 0) v = std::atol(line + std::strlen(key));
  if (f) std::fclose(f);
  return v;
}

// Peak memory of one decode, in bytes above the resident size before it.
double PeakBytes(bool (*fn)()) {
  int fd[2];
  if (pipe(fd) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    // Large blocks come fresh from the system and free memory goes back,
    // so the resident size follows what the decode holds.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    malloc_trim(0);
    const long before = ReadKb("VmRSS:");
    // Reset the high-water mark to what is resident now.
    FILE* clear = std::fopen("/proc/self/clear_refs", "w");
    if (clear) {
      std::fputs("5", clear);
      std::fclose(clear);
    }
    fn();
    const long peak = ReadKb("VmHWM:");
    const long extra = peak - before;
    (void)!write(fd[1], &extra, sizeof extra);
    _exit(0);
  }
  close(fd[1]);
  long extra = -1;
  // A decode takes well under a second: a child that has not answered in a
  // minute never will, and is a miss.
  pollfd ready{fd[0], POLLIN, 0};
  if (poll(&ready, 1, 60000) != 1 || read(fd[0], &extra, sizeof extra) != sizeof extra) {
    kill(pid, SIGKILL);
    extra = -1;
  }
  close(fd[0]);
  waitpid(pid, nullptr, 0);
  return extra < 0 ? -1 : extra * 1024.0;
}

class Collect : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> times;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration) {
        // The best of the repetitions: the machine may be busy with others.
        const std::string k = r.run_name.function_name;
        const double t = r.GetAdjustedRealTime();
        if (!times.count(k) || t < times[k]) times[k] = t;
      }
  }
};

}  // namespace

int main(int argc, char** argv) {
  xvtk_app_open([](XvtWindow, XvtEvent*) -> long { return 0; }, "bench");
  MakeFiles();
  std::printf("files: GIF %zu bytes, PNG %zu, JPEG %zu (%d x %d)\n", gifBytes.size(), pngBytes.size(), jpegBytes.size(), kW, kH);
  for (const Entry& e : kEntries)
    benchmark::RegisterBenchmark(e.name, [fn = e.fn](benchmark::State& st) {
      for (auto _ : st)
        if (!fn()) st.SkipWithError("decode failed");
    })->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);
  benchmark::Initialize(&argc, argv);
  Collect rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  bool met = true;
  for (const Entry& e : kEntries) {
    if (!e.peer) continue;
    const double ours = rep.times[e.name], theirs = rep.times[e.peer];
    const double ratio = theirs > 0 ? ours / theirs : 0;
    const double peak = PeakBytes(e.fn);
    const double mem = peak / e.pictureBytes;
    std::printf("%-10s time %.1f ms against %s %.1f ms: ratio %.2f; peak memory %.1f MB, %.2f x the picture\n", e.name,
                ours, e.peer, theirs, ratio, peak / 1e6, mem);
    met = met && ratio <= 1.1 && peak >= 0 && mem <= 1.5;
  }
  std::printf(met ? "goal met: every reader within 1.1 x the reference's time and 1.5 x the picture's memory\n"
                  : "goal missed: a reader is slower than 1.1 x its reference or peaks above 1.5 x the picture\n");
  return 0;
}
