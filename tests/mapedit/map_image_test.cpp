// Editing an animation in the map editor: a GIF of the test's own whose
// frames use disposals 2 and 3 and a transparent index, a frame removed
// and a delay changed, saved, and read back frame by frame by this
// program's reader and by ImageMagick with the pixels expected. The
// cache's picture stays as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "image_test_util.h"
#include "images/convert.h"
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

namespace {

// An indexed picture of one row: its palette and one index per pixel.
XvtImage Indexed(const std::vector<XvtColor>& palette, const std::vector<int>& pixels) {
  XvtImage im = xvt_image_create(XVT_IMAGE_CL8, static_cast<short>(pixels.size()), 1, 0);
  xvt_image_set_ncolors(im, static_cast<int>(palette.size()));
  xvt_image_set_clut(im, palette.data(), static_cast<int>(palette.size()));
  for (size_t x = 0; x < pixels.size(); ++x) xvt_image_set_index(im, static_cast<short>(x), 0, pixels[x]);
  return im;
}

XvtImage TrueColour(const std::vector<XvtColor>& pixels) {
  XvtImage im = xvt_image_create(XVT_IMAGE_RGB, static_cast<short>(pixels.size()), 1, 0);
  for (size_t x = 0; x < pixels.size(); ++x) xvt_image_set_pixel(im, static_cast<short>(x), 0, pixels[x]);
  return im;
}

std::vector<XvtColor> Palette(XvtImage im) {
  std::vector<XvtColor> c(256);
  const int n = xvt_image_get_ncolors(im);
  xvt_image_get_clut(im, c.data(), 256);
  c.resize(static_cast<size_t>(n));
  for (XvtColor& e : c) e &= 0xFFFFFF;
  return c;
}

std::vector<XvtColor> Row(XvtImage im) {
  short w = 0, h = 0;
  xvt_image_get_dimensions(im, &w, &h);
  std::vector<XvtColor> out;
  for (short x = 0; x < w; ++x) out.push_back(xvt_image_get_pixel(im, x, 0) & 0xFFFFFF);
  return out;
}

}  // namespace

// A frame added to a picture shares one palette with every frame when the
// colours fit; when they do not (too many, or a true colour frame), every
// frame goes onto the standard palette and the editor is told. The pixels'
// colours stay what they were either way (these are on the standard cube).
TEST(MapImage, AddedFramesShareOnePaletteOrTheStandardOne) {
  std::vector<XvtColor> many1, many2;
  for (int i = 0; i < 200; ++i) {
    many1.push_back(static_cast<XvtColor>(i));             // 200 blues
    many2.push_back(static_cast<XvtColor>((i + 1) << 8));  // 200 greens
  }
  struct Case {
    const char* what;
    std::function<XvtImage()> first, second, third;
    bool standard;
    bool exact;  // every colour is one the frames keep exactly
  } cases[] = {
      {"two small palettes",
       [] { return Indexed({R, G}, {0, 1, 0, 1}); }, [] { return Indexed({B, R}, {0, 1, 1, 0}); },
       [] { return Indexed({W, G, B}, {0, 1, 2, 0}); }, false, true},
      {"a true colour frame", [] { return Indexed({R, G}, {0, 1, 0, 1}); },
       [] { return TrueColour({B, R, R, W}); }, nullptr, true, true},
      {"more than 256 colours between them", [&] { return Indexed(many1, {0, 199, 0, 0}); },
       [&] { return Indexed(many2, {0, 1, 2, 3}); }, nullptr, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageObject* cached = ImageNew(&ImageOpsXvt);
    cached->image = c.first();
    const std::vector<XvtColor> cachedPalette = Palette(cached->image);
    std::vector<std::vector<XvtColor>> want = {Row(cached->image)};
    MapImage mi;
    MapImageOpen(&mi, cached);
    for (const auto& make : {c.second, c.third}) {
      if (!make) continue;
      XvtImage add = make();
      want.push_back(Row(add));
      ASSERT_TRUE(MapImageInsertFrame(&mi, add));
    }
    EXPECT_EQ(mi.toStandard, c.standard);
    const int n = MapImageFrameCount(&mi);
    ASSERT_EQ(n, static_cast<int>(want.size()));
    for (int i = 0; i < n; ++i) {
      XvtImage f = MapImageFrame(&mi, i);
      EXPECT_EQ(xvt_image_get_format(f), XVT_IMAGE_CL8) << i;
      EXPECT_EQ(Palette(f), Palette(MapImageFrame(&mi, 0))) << "frame " << i << " has the first one's palette";
      EXPECT_EQ(ImageIsStandardPalette(f) == 1, c.standard) << i;
      if (c.exact) {
        EXPECT_EQ(Row(f), want[static_cast<size_t>(i)]) << "frame " << i;
      }
    }
    EXPECT_EQ(Palette(cached->image), cachedPalette) << "the cached picture keeps its palette";
    MapImageClose(&mi);
    ImageRelease(cached);
  }
}
