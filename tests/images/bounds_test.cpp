// Declared sizes against the bytes that carry them: a whole-file reader
// refuses a picture its file cannot fill, yet keeps a large one that is
// only well compressed; a GIF stream ends at its trailer, so no frame can
// start that nobody owns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "images/convert.h"
#include "images/writers.h"
#include "image_test_util.h"

using namespace imgtest;

namespace {

// A 1 x 1 frame at the origin: no table, LZW codes clear, 1, end.
const unsigned char kFrame[] = {',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0};

std::vector<unsigned char> GifOf(int framesBefore, int framesAfterTrailer) {
  std::vector<unsigned char> b = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
  for (int i = 0; i < framesBefore; ++i) b.insert(b.end(), kFrame, kFrame + sizeof kFrame);
  b.push_back(';');
  for (int i = 0; i < framesAfterTrailer; ++i) b.insert(b.end(), kFrame, kFrame + sizeof kFrame);
  return b;
}

uint32_t Crc(const unsigned char* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

void Chunk(std::vector<unsigned char>& png, const char* type, const std::vector<unsigned char>& data) {
  for (int k = 3; k >= 0; --k) png.push_back(static_cast<unsigned char>(data.size() >> (8 * k)));
  const size_t at = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  const uint32_t crc = Crc(png.data() + at, png.size() - at);
  for (int k = 3; k >= 0; --k) png.push_back(static_cast<unsigned char>(crc >> (8 * k)));
}

// A true-colour PNG declaring width x height whose only pixel data is an
// empty zlib stream.
std::vector<unsigned char> HollowPng(uint32_t width, uint32_t height) {
  std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<unsigned char> ihdr;
  for (uint32_t v : {width, height})
    for (int k = 3; k >= 0; --k) ihdr.push_back(static_cast<unsigned char>(v >> (8 * k)));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  Chunk(png, "IHDR", ihdr);
  Chunk(png, "IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
  Chunk(png, "IEND", {});
  return png;
}

// The peak resident size of the process in kilobytes, after resetting it
// when `reset`; -1 where the system does not tell.
long PeakKb(bool reset) {
  if (reset) {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    if (!clear) return -1;
  }
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

}  // namespace

TEST(GifStreamEnd, NoFrameStartsAfterTheTrailerNorAfterTheFramesAreTaken) {
  const std::vector<unsigned char> bytes = GifOf(2, 2);
  // All at once, then pumped again as a download's last call does.
  MemorySource mem;
  mem.data = bytes.data();
  mem.size = bytes.size();
  GifImageBuilder* b = GifBuilderNew(mem.source());
  GifBuilderPump(b);
  int16_t* delays = nullptr;
  XvtImage* frames = GifBuilderTakeFrames(b, &delays);
  ASSERT_NE(frames, nullptr);
  XvtImage again = GifBuilderPump(b);
  EXPECT_EQ(GifBuilderFrameCount(b), 2);
  EXPECT_TRUE(again == frames[0] || again == frames[1]);
  GifBuilderDelete(b);
  for (XvtImage* f = frames; *f; ++f) xvt_image_destroy(*f);
  myfree(frames);
  myfree(delays);

  // A byte at a time: every pump after the trailer reads nothing more.
  mem.size = 0;
  mem.position = 0;
  mem.complete = false;
  b = GifBuilderNew(mem.source());
  while (mem.size < bytes.size()) {
    ++mem.size;
    GifBuilderPump(b);
  }
  EXPECT_EQ(GifBuilderFrameCount(b), 2);
  EXPECT_FALSE(GifBuilderFailed(b));
  frames = GifBuilderTakeFrames(b, &delays);
  GifBuilderDelete(b);
  ASSERT_NE(frames, nullptr);
  for (XvtImage* f = frames; *f; ++f) xvt_image_destroy(*f);
  myfree(frames);
  myfree(delays);

  // One frame before the trailer stays a still picture.
  std::vector<XvtImage> one = GifFrames(GifOf(1, 3));
  ASSERT_EQ(one.size(), 1u);
  xvt_image_destroy(one[0]);
}

TEST(DeclaredSizeBounds, PicturesTheirFileCannotFillAreRefused) {
  // The largest picture accepted, with eight bytes of pixel data.
  const std::vector<unsigned char> png = HollowPng(16384, 4096);
  const long before = PeakKb(true);
  EXPECT_EQ(PngReadMemory(png.data(), png.size()), nullptr);
  const long after = PeakKb(false);
  if (before > 0 && after > 0) {
    EXPECT_LT(after - before, 64 * 1024) << "the declared 256 MB were allocated";
  }
  const std::vector<unsigned char> small = HollowPng(30, 30);
  EXPECT_EQ(PngReadMemory(small.data(), small.size()), nullptr);

  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"raw pnm", [] { std::string s = "P6\n8000 8000\n255\nabcdef"; return std::vector<unsigned char>(s.begin(), s.end()); }()},
      {"plain pnm", [] { std::string s = "P1\n8000 8000\n0 1 0 1"; return std::vector<unsigned char>(s.begin(), s.end()); }()},
      {"xbm", [] {
         std::string s = "#define a_width 8000\n#define a_height 8000\nstatic char a_bits[] = {0x01, 0x02};\n";
         return std::vector<unsigned char>(s.begin(), s.end());
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string reader = c.name[0] == 'x' ? "xbm" : "pnm";
    EXPECT_EQ(Decode(reader, c.bytes), nullptr);
  }

  // Sun raster, 8000 x 8000 depth 8, raw and byte-encoded, with a few bytes.
  for (unsigned char type : {1, 2}) {
    std::vector<unsigned char> sun = {0x59, 0xA6, 0x6A, 0x95, 0, 0, 0x1F, 0x40, 0, 0, 0x1F, 0x40, 0, 0, 0, 8,
                                      0, 0, 0, 0, 0, 0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x41, 1, 2};
    EXPECT_EQ(SunRasterReadMemory(sun.data(), sun.size()), nullptr) << int{type};
  }
  // SGI RLE 8000 x 8000 grey: its row tables alone would outgrow the file.
  std::vector<unsigned char> sgi(600, 0);
  sgi[0] = 0x01, sgi[1] = 0xDA, sgi[2] = 1, sgi[3] = 1, sgi[5] = 2, sgi[6] = 0x1F, sgi[7] = 0x40, sgi[8] = 0x1F,
  sgi[9] = 0x40, sgi[11] = 1, sgi[19] = 255;
  EXPECT_EQ(SgiReadMemory(sgi.data(), sgi.size()), nullptr);
}

TEST(DeclaredSizeBounds, LargePicturesThatCompressWellStillDecode) {
  // A blank 4000 x 4000 two-colour picture packs to a file of a few
  // kilobytes, near deflate's best ratio.
  XvtColor clut[2] = {0x000000, 0xFFFFFF};
  XvtImage blank = ImageCreate(8, 4000, 4000, false, 2, clut);
  ASSERT_NE(blank, nullptr);
  unsigned char* data = nullptr;
  size_t size = 0;
  ASSERT_TRUE(PngEncode(blank, false, &data, &size));
  xvt_image_destroy(blank);
  EXPECT_LT(size, size_t{8000});
  XvtImage im = PngReadMemory(data, size);
  std::free(data);
  ASSERT_NE(im, nullptr);
  short w = 0, h = 0;
  xvt_image_get_dimensions(im, &w, &h);
  EXPECT_EQ(w, 4000);
  EXPECT_EQ(h, 4000);
  xvt_image_destroy(im);
}

// Text and other chunks the reader has no use for are skipped unread (one
// claiming 1.5 GB is among the PNG fuzzer's seeds); a real one leaves the
// picture as it was.
TEST(DeclaredSizeBounds, ChunksTheReaderDoesNotUseAreSkipped) {
  XvtColor clut[2] = {0x000000, 0xFFFFFF};
  XvtImage small = ImageCreate(8, 16, 11, false, 2, clut);
  ASSERT_NE(small, nullptr);
  unsigned char* data = nullptr;
  size_t size = 0;
  ASSERT_TRUE(PngEncode(small, false, &data, &size));
  xvt_image_destroy(small);
  const std::vector<unsigned char> plain(data, data + size);
  std::free(data);
  const std::vector<unsigned char> end(plain.end() - 12, plain.end());  // IEND
  std::vector<unsigned char> texted(plain.begin(), plain.end() - 12);
  Chunk(texted, "tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'});
  Chunk(texted, "zTXt", {'C', 0, 0, 0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
  texted.insert(texted.end(), end.begin(), end.end());
  XvtImage im = PngReadMemory(texted.data(), texted.size());
  ASSERT_NE(im, nullptr);
  short w = 0, h = 0;
  xvt_image_get_dimensions(im, &w, &h);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 11);
  xvt_image_destroy(im);
}
