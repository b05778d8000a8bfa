// orxread's JPEG and GIF decoding of a 4000 x 3000 picture against
// libjpeg-turbo and giflib decoding the same files in the same run; prints
// the time ratios and whether the goal (at most 1.1) is met.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
#include <gif_lib.h>
#include <jpeglib.h>
}

#include "orxread/orxread.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int kW = 4000, kH = 3000;

// The same picture on every machine: gradients with a little deterministic noise.
Bytes Picture() {
  // Three bytes a pixel, so 36,000,000 bytes, with rows packed and no padding; both encoders index
  // it by that layout.
  Bytes rgb(static_cast<size_t>(kW) * kH * 3);
  uint32_t seed = 12345;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // Unsigned arithmetic wraps by definition, so the sequence is the same everywhere. The noise
      // n is bits 16 to 19, a value from 0 to 15.
      seed = seed * 1103515245u + 12345u;
      int n = (seed >> 16) & 15;
      uint8_t *p = &rgb[(static_cast<size_t>(y) * kW + x) * 3];
      // The mask lets the sum wrap instead of clamping: at x = 3999 the gradient is 254, and with
      // n = 15 the 269 becomes 13. The bright end of a gradient is therefore speckled with dark
      // values.
      p[0] = static_cast<uint8_t>((x * 255 / kW + n) & 255);
      p[1] = static_cast<uint8_t>((y * 255 / kH + n) & 255);
      p[2] = static_cast<uint8_t>(((x + y) / 28 + n) & 255);
    }
  return rgb;
}

// The standard error manager ends the process on a fatal libjpeg error, so no call here needs its
// result checked.
Bytes EncodeJpeg(const Bytes &rgb) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  // A null buffer with size 0 makes jpeg_mem_dest allocate with malloc and grow as needed.
  // Destroying the compressor does not release that memory, hence the free after the copy.
  unsigned char *out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = kW, c.image_height = kH, c.input_components = 3, c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 85, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<uint8_t *>(&rgb[static_cast<size_t>(c.next_scanline) * kW * 3]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  // out and size are final only after this call, so the copy must come later.
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes b(out, out + size);
  std::free(out);
  return b;
}

// giflib's output callback: it appends to the Bytes given to EGifOpen and reports all n bytes
// taken, since a smaller count would count as a write error.
int GifWrite(GifFileType *g, const GifByteType *data, int n) {
  auto *out = static_cast<Bytes *>(g->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

Bytes EncodeGif(const Bytes &rgb) {
  Bytes out;
  int err = 0;
  GifFileType *g = EGifOpen(&out, GifWrite, &err);
  GifColorType colours[256];
  // The index holds three bits of red, three of green and two of blue, each stretched to 0..255.
  // Index 182 (101 101 10) gives 182, 182, 170.
  for (int i = 0; i < 256; ++i)
    colours[i] = {static_cast<GifByteType>((i >> 5) * 255 / 7), static_cast<GifByteType>(((i >> 2) & 7) * 255 / 7),
                  static_cast<GifByteType>((i & 3) * 85)};
  ColorMapObject *map = GifMakeMapObject(256, colours);
  EGifPutScreenDesc(g, kW, kH, 8, 0, map);
  EGifPutImageDesc(g, 0, 0, kW, kH, false, nullptr);
  std::vector<GifPixelType> line(kW);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const uint8_t *p = &rgb[(static_cast<size_t>(y) * kW + x) * 3];
      // Packs a pixel into the index layout of the colour table: (200, 100, 50) gives 192 | 12 | 0
      // = 204.
      line[x] = static_cast<GifPixelType>(((p[0] >> 5) << 5) | ((p[1] >> 5) << 2) | (p[2] >> 6));
    }
    EGifPutLine(g, line.data(), kW);
  }
  // Closing writes the end of the stream through GifWrite, so out is complete only after it.
  EGifCloseFile(g, &err);
  GifFreeMapObject(map);
  return out;
}

// Encoded on the first call and kept, so both decoders of a pair read the very same bytes.
const Bytes &Jpeg() {
  static Bytes b = EncodeJpeg(Picture());
  return b;
}
const Bytes &Gif() {
  static Bytes b = EncodeGif(Picture());
  return b;
}

// Decodes row by row and returns the sum of each row's first byte, a value that depends on the
// decoding and so keeps it from being optimised away. Returns 0 if the reader cannot be created.
size_t OrxreadDecode(const Bytes &file) {
  KxfirOpenRecord open = {sizeof open, 0, KX_TAG_AUTO};
  KxfirFrame f{};
  f.size = KXFIR_FRAME_FULL_SIZE;
  KxfirReader *r = nullptr;
  uint32_t used = 0;
  if (KxfirCreate(&r, &open, &f, file.data(), static_cast<uint32_t>(file.size()), &used)) return 0;
  size_t pos = used, sum = 0;
  for (;;) {
    f.size = KXFIR_FRAME_FULL_SIZE;
    uint32_t rc = KxfirInput(r, &f, file.data() + pos, static_cast<uint32_t>(file.size() - pos));
    // Advance before looking at the outcome, because a call that delivers a row can also have
    // consumed input.
    pos += static_cast<size_t>(f.consumed);
    if (f.row_present) {
      sum += f.row[0];
      continue;
    }
    // Reached only when no row came back. A finished frame goes on to the next call; any other
    // code ends the loop with the sum so far.
    if (rc == KXFIR_FRAME_DONE) continue;
    break;
  }
  KxfirDestroy(r);
  return sum;
}

size_t TurboDecode(const Bytes &file) {
  jpeg_decompress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, file.data(), file.size());
  jpeg_read_header(&c, TRUE);
  // Must stand between reading the header, which sets a default output format, and starting the
  // decompression, which fixes it.
  c.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&c);
  // output_width is valid only once decompression has started; here the row takes 12,000 bytes.
  std::vector<uint8_t> row(static_cast<size_t>(c.output_width) * 3);
  size_t sum = 0;
  while (c.output_scanline < c.output_height) {
    JSAMPROW p = row.data();
    jpeg_read_scanlines(&c, &p, 1);
    sum += row[0];
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  return sum;
}

// Read position in a borrowed buffer; pos never passes the file's size, so the subtraction in
// GifRead cannot wrap.
struct GifSource {
  const Bytes *file;
  size_t pos;
};
int GifRead(GifFileType *g, GifByteType *to, int n) {
  auto *s = static_cast<GifSource *>(g->UserData);
  // Near the end this gives fewer bytes than asked, and then 0, which giflib takes as the end of
  // the data.
  size_t k = std::min(static_cast<size_t>(n), s->file->size() - s->pos);
  std::memcpy(to, s->file->data() + s->pos, k);
  s->pos += k;
  return static_cast<int>(k);
}

size_t GiflibDecode(const Bytes &file) {
  GifSource src{&file, 0};
  int err = 0;
  GifFileType *g = DGifOpen(&src, GifRead, &err);
  if (!g) return 0;
  DGifSlurp(g);
  // Read before the close, which frees the saved images; the count guards against indexing an
  // empty list.
  size_t sum = g->ImageCount ? g->SavedImages[0].RasterBits[0] : 0;
  DGifCloseFile(g, &err);
  return sum;
}

void BM_OrxreadJpeg(benchmark::State &st) {
  for (auto _ : st) benchmark::DoNotOptimize(OrxreadDecode(Jpeg()));
}
void BM_TurboJpeg(benchmark::State &st) {
  for (auto _ : st) benchmark::DoNotOptimize(TurboDecode(Jpeg()));
}
void BM_OrxreadGif(benchmark::State &st) {
  for (auto _ : st) benchmark::DoNotOptimize(OrxreadDecode(Gif()));
}
void BM_GiflibGif(benchmark::State &st) {
  for (auto _ : st) benchmark::DoNotOptimize(GiflibDecode(Gif()));
}
BENCHMARK(BM_OrxreadJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurboJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrxreadGif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GiflibGif)->Unit(benchmark::kMillisecond);

double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Best-of ratio of two decoders, run in turn so that a burst of load on a
// shared machine falls on both alike; processor time of this thread, so
// that time spent waiting for a core is not counted.
double Ratio(size_t (*ours)(const Bytes &), size_t (*peer)(const Bytes &), const Bytes &file, int reps) {
  // Each side keeps its own minimum, not the best single pair: ours 50 and 40 ms against 45 and 50
  // ms gives 40 / 45, about 0.89.
  double best_ours = 1e9, best_peer = 1e9;
  for (int i = 0; i < reps; ++i) {
    double t0 = ThreadSeconds();
    benchmark::DoNotOptimize(ours(file));
    // Ends our interval and starts the peer's, so nothing falls between them.
    double t1 = ThreadSeconds();
    benchmark::DoNotOptimize(peer(file));
    double t2 = ThreadSeconds();
    best_ours = std::min(best_ours, t1 - t0);
    best_peer = std::min(best_peer, t2 - t1);
  }
  return best_ours / best_peer;
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // The file is encoded, if it was not already, while the arguments are evaluated, before Ratio
  // reads its first clock.
  double jpeg = Ratio(OrxreadDecode, TurboDecode, Jpeg(), 9);
  double gif = Ratio(OrxreadDecode, GiflibDecode, Gif(), 9);
  std::printf("orxread 4000x3000 decode time ratio (below 1 is faster): JPEG vs libjpeg-turbo %.2f, GIF vs giflib %.2f\n",
              jpeg, gif);
  // Tests the unrounded ratios: 1.104 is printed as 1.10 but does not meet the goal. The verdict
  // is only printed; the exit code is 0 either way.
  bool met = jpeg <= 1.1 && gif <= 1.1;
  std::printf("goal (at most 1.1 each): %s\n", met ? "met" : "NOT met");
  return 0;
}
