// Editing an animation in the map editor: a GIF of the test's own whose
// frames use disposals 2 and 3 and a transparent index, a frame removed
// and a delay changed, saved, and read back frame by frame by this
// program's reader and by ImageMagick with the pixels expected. The
// cache's picture stays as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "image_test_util.h"
#include "images/image.h"
#include "images/writers.h"
#include "mapedit/map_image.h"
#include "platform/testing/xvt_test.h"

using namespace imgtest;

namespace {

constexpr XvtColor R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF;

void Put16(std::vector<unsigned char>& o, int v) {
  o.push_back(static_cast<unsigned char>(v & 0xFF));
  o.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

struct Frame {
  int left, width;  // one row high
  int transparent;  // -1 none
  int disposal;
  int delay;
  std::string pixels;  // one index digit per pixel
};

// A 4 x 1 animation over the table R G B W, written here by hand: literal
// LZW codes of 3 bits, a clear code before every two, so the codes never
// grow.
std::vector<unsigned char> MakeGif(const std::vector<Frame>& frames) {
  std::vector<unsigned char> o = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(o, 4);
  Put16(o, 1);
  o.insert(o.end(), {0x81, 0, 0});
  for (XvtColor c : {R, G, B, W})
    o.insert(o.end(), {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8), static_cast<unsigned char>(c)});
  const unsigned char loop[19] = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
  o.insert(o.end(), loop, loop + 19);
  for (const Frame& f : frames) {
    o.insert(o.end(), {0x21, 0xF9, 4, static_cast<unsigned char>((f.transparent >= 0 ? 1 : 0) | f.disposal << 2),
                       static_cast<unsigned char>(f.delay), 0, static_cast<unsigned char>(f.transparent >= 0 ? f.transparent : 0), 0});
    o.push_back(',');
    Put16(o, f.left);
    Put16(o, 0);
    Put16(o, f.width);
    Put16(o, 1);
    o.push_back(0);
    uint32_t acc = 0;
    int bits = 0;
    std::vector<unsigned char> data;
    auto emit = [&](int code) {
      acc |= static_cast<uint32_t>(code) << bits;
      bits += 3;
      while (bits >= 8) {
        data.push_back(static_cast<unsigned char>(acc));
        acc >>= 8;
        bits -= 8;
      }
    };
    for (size_t i = 0; i < f.pixels.size(); ++i) {
      if (i % 2 == 0) emit(4);  // clear
      emit(f.pixels[i] - '0');
    }
    emit(5);  // end
    if (bits) data.push_back(static_cast<unsigned char>(acc));
    o.push_back(2);
    o.push_back(static_cast<unsigned char>(data.size()));
    o.insert(o.end(), data.begin(), data.end());
    o.push_back(0);
  }
  o.push_back(';');
  return o;
}

// A frame as letters, '.' where it is transparent.
std::string Describe(XvtImage im) {
  std::string out;
  for (short x = 0; x < 4; ++x) {
    if (ImagePixelHidden(im, x, 0)) {
      out += '.';
      continue;
    }
    const XvtColor c = xvt_image_get_pixel(im, x, 0) & 0xFFFFFF;
    out += c == R ? 'R' : c == G ? 'G' : c == B ? 'B' : c == W ? 'W' : '?';
  }
  return out;
}

std::string Describe(const Rgba& ref) {
  std::string out;
  for (int x = 0; x < ref.width; ++x) {
    const unsigned char* p = &ref.pixels[static_cast<size_t>(x) * 4];
    const XvtColor c = static_cast<XvtColor>(p[0]) << 16 | p[1] << 8 | p[2];
    out += p[3] == 0 ? '.' : c == R ? 'R' : c == G ? 'G' : c == B ? 'B' : c == W ? 'W' : '?';
  }
  return out;
}

ImageObject* Animation(const std::vector<unsigned char>& gif) {
  std::vector<XvtImage> frames = GifFrames(gif);
  MemorySource mem;
  mem.data = gif.data();
  mem.size = gif.size();
  GifImageBuilder* b = GifBuilderNew(mem.source());
  GifBuilderNoProgressive(b);
  GifBuilderPump(b);
  int16_t* delays = nullptr;
  XvtImage* list = GifBuilderTakeFrames(b, &delays);
  GifBuilderDelete(b);
  for (XvtImage f : frames) xvt_image_destroy(f);
  if (!list) return nullptr;
  ImageObject* obj = ImageNew(&ImageOpsXvt);
  ImageSetFrames(obj, list, delays);
  return obj;
}

TEST(MapImage, AnAnimationEditedAndSavedReadsBackFrameByFrame) {
  xvt_test_app();
  // Frame 0 fills the row and is cleared to transparency after (2); frame
  // 1 covers the left half and is taken back to what was before it (3);
  // frame 2 shows blue at x 2 and its transparent index at x 1.
  const std::vector<unsigned char> gif = MakeGif({{0, 4, -1, 2, 10, "0123"},
                                                  {0, 2, -1, 3, 20, "11"},
                                                  {1, 2, 0, 1, 30, "02"}});
  ImageObject* cached = Animation(gif);
  ASSERT_NE(cached, nullptr);
  ASSERT_EQ(cached->frameCount, 3);
  const char* const shown[] = {"RGBW", "GG..", "..B."};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Describe(cached->frames[i]), shown[i]) << "frame " << i << " as read";

  MapImage mi;
  MapImageOpen(&mi, cached);
  EXPECT_FALSE(MapImageRemoveFrame(&mi, 3)) << "no such frame";
  EXPECT_FALSE(mi.own) << "a refused edit makes no copy";
  ASSERT_TRUE(MapImageRemoveFrame(&mi, 1));
  ASSERT_TRUE(MapImageSetDelay(&mi, 0, 50));
  EXPECT_EQ(MapImageFrameCount(&mi), 2);
  EXPECT_EQ(MapImageDelay(&mi, 0), 50);
  EXPECT_EQ(MapImageDelay(&mi, 1), 30);
  // The cache's picture, which pages show, is untouched.
  EXPECT_EQ(cached->frameCount, 3);
  EXPECT_EQ(cached->delays[0], 10);
  EXPECT_EQ(Describe(cached->frames[1]), "GG..");

  const std::string dir = TempDir();
  const std::string saved = dir + "/edited.gif";
  ASSERT_TRUE(MapImageSave(&mi, saved.c_str(), kSaveGif));
  const std::vector<unsigned char> bytes = ReadBytes(saved);
  std::vector<XvtImage> back = GifFrames(bytes);
  const char* const expected[] = {"RGBW", "..B."};
  ASSERT_EQ(back.size(), 2u);
  for (size_t i = 0; i < back.size(); ++i) EXPECT_EQ(Describe(back[i]), expected[i]) << "our reader, frame " << i;
  for (XvtImage f : back) xvt_image_destroy(f);
  ImageObject* again = Animation(bytes);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->delays[0], 50);
  EXPECT_EQ(again->delays[1], 30);
  ImageRelease(again);
  for (int i = 0; i < 2; ++i) {
    Rgba ref;
    ASSERT_TRUE(MagickCoalesced(saved, i, &ref)) << "ImageMagick reads frame " << i;
    EXPECT_EQ(Describe(ref), expected[i]) << "ImageMagick, frame " << i;
  }
  MapImageClose(&mi);
  ImageRelease(cached);
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
