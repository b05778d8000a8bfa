// Pictures through the Orx bridge: decoded by the Orx player against the
// reference decode, drawn with the page showing through transparent pixels,
// replaced in place, and the built-in pictures.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "images/image.h"
#include "images/orx_bridge.h"
#include "platform/testing/xvt_test.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_image.h"
#include "platform/toolkit/xvt_win.h"

namespace {

std::vector<unsigned char> Fixture(const std::string& name) {
  std::ifstream f(std::string(BRELVO_FIXTURES) + "/orxread/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

ImageObject* Decode(const std::string& name, ImageObject* into = nullptr) {
  std::vector<unsigned char> b = Fixture(name);
  void* player = OrxDecoderOpen();
  if (!player) return nullptr;
  OrxDecoderFeed(player, b.data(), int32_t(b.size()));
  ImageObject* obj = into;
  int got = OrxDecoderGetImage(player, &obj);
  DelKx(player);
  return got ? obj : nullptr;
}

}  // namespace

TEST(OrxBridge, PicturesEqualTheReferenceDecode) {
  for (const char* name : {"plain.gif", "baseline.jpg", "bits4.bmp"}) {
    SCOPED_TRACE(name);
    ImageObject* im = Decode(name);
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(im->ops, &ImageOpsOrx);
    EXPECT_EQ(im->flags & kImageTransparent, 0u);
    short w = 0, h = 0;
    ImageGetSize(im, &w, &h);
    std::vector<unsigned char> ref = Fixture(std::string(name) + ".0.rgb");
    ASSERT_EQ(size_t(w) * size_t(h) * 3, ref.size());
    int worst = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        XvtColor c = ImageGetPixel(im, short(x), short(y));
        const unsigned char* r = &ref[(size_t(y) * w + x) * 3];
        worst = std::max({worst, std::abs(int(c >> 16) - r[0]), std::abs(int((c >> 8) & 255) - r[1]),
                          std::abs(int(c & 255) - r[2])});
      }
    EXPECT_LE(worst, 1);
    EXPECT_EQ(ImageGetFormat(im), 2);
    EXPECT_NE(ImageGetScanline(im, 0), nullptr);
    EXPECT_EQ(ImageGetPixel(im, short(w), 0), 0xFFFFFFu);
    ImageRelease(im);
  }
}

TEST(OrxBridge, TransparentPixelsShowThePageAndOpaqueOnesThePicture) {
  ImageObject* im = Decode("transparent.gif");
  ASSERT_NE(im, nullptr);
  ASSERT_TRUE(im->flags & kImageTransparent);
  ASSERT_NE(im->mask, nullptr);
  short w = 0, h = 0;
  ImageGetSize(im, &w, &h);
  XvtWindow pm = xvtk_pmap_create(NULL_WIN, 1, w, h, 0);
  XvtImage red = xvt_image_create(XVT_IMAGE_RGB, w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) xvt_image_set_pixel(red, short(x), short(y), 0xFF0000);
  xvt_dwin_draw_image(pm, red, nullptr, nullptr);
  ImageDraw(pm, im, nullptr, nullptr);
  XvtTestImage got;
  ASSERT_TRUE(xvt_test_window_image(pm, &got));
  // The reference decode of the same file (transparent pixels white).
  ImageObject* plain = Decode("transparent.gif");
  std::vector<unsigned char> ref = Fixture("transparent.gif.0.rgb");
  int shown = 0, through = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* r = &ref[(size_t(y) * w + x) * 3];
      XvtColor pic = XvtColor(r[0]) << 16 | XvtColor(r[1]) << 8 | r[2];
      XvtColor at = got.at(x, y) & 0xFFFFFF;
      if (at == 0xFF0000 && pic != 0xFF0000) ++through;
      else if (at == pic) ++shown;
      else ADD_FAILURE() << x << "," << y << " " << std::hex << at << " " << pic;
    }
  EXPECT_GT(through, 0);
  EXPECT_GT(shown, 0);
  // A second picture replaces the DIBs of the same object.
  XvtImage before = plain->image;
  ImageObject* same = Decode("plain.gif", plain);
  EXPECT_EQ(same, plain);
  EXPECT_NE(plain->image, before);
  ImageRelease(plain);
  ImageRelease(im);
  xvt_image_destroy(red);
  xvt_vobj_destroy(pm);
}

TEST(OrxBridge, BuiltinPicturesAndMissingOnes) {
  ImageObject* broken = ImageFromBuiltinResource("broken.gif");
  ASSERT_NE(broken, nullptr);
  short w = 0, h = 0;
  ImageGetSize(broken, &w, &h);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 32);
  ImageRelease(broken);
  EXPECT_EQ(ImageFromBuiltinResource("no-such-picture.gif"), nullptr);
  EXPECT_EQ(ImageFromBuiltinResource(nullptr), nullptr);
}
