// Pictures through the Orx bridge: decoded by the Orx player against the
// reference decode, drawn with the page showing through transparent pixels,
// replaced in place, the built-in pictures, and an answer fed as it arrives.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "crud/request.h"
#include "crud/store.h"
#include "images/cache.h"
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


TEST(OrxBridge, AnOrxAnswerIsFedAsItArrivesIntoItsEntry) {
  // A GIF served as an Orx answer: the player reads foreign pictures too.
  std::vector<unsigned char> gif = Fixture("interlaced.gif");
  ASSERT_GT(gif.size(), 600u);
  static int arrivals;
  arrivals = 0;
  ImageCacheHooks h = ImageCacheHooksGet();
  ImageCacheHooks saved = h;
  h.arrived = [](ImageEntry*, bool) { ++arrivals; };
  ImageCacheHooksInstall(h);
  ImageEntry* e = ImageEntryNew(nullptr, "http://example.invalid/pic.orx", nullptr);
  ASSERT_NE(e, nullptr);
  DocWriter* w = crud_new_doc(200, "image/x-orx");
  ASSERT_NE(w, nullptr);
  const int32_t key = w->document->key;
  crud_write(w, gif.data(), 10);
  crud_publish(w);
  CrudDocInfo info{};
  DocStream* s = crud_open(key, &info);
  ASSERT_NE(s, nullptr);
  ImageOrxFeed(e, s, "image/x-orx", true, false);
  EXPECT_TRUE(ImageIsPlaceholder(e->image) || e->image == nullptr || e->image->ops != &ImageOpsOrx);
  for (size_t at = 10; at < gif.size(); at += 300) {
    crud_write(w, gif.data() + at, int32_t(std::min<size_t>(300, gif.size() - at)));
    crud_publish(w);
    ImageOrxFeed(e, s, "image/x-orx", true, false);
  }
  crud_finish(w);
  ImageOrxFeed(e, s, "image/x-orx", true, true);
  crud_close(s);
  ASSERT_NE(e->image, nullptr);
  ASSERT_EQ(e->image->ops, &ImageOpsOrx);
  EXPECT_GT(arrivals, 0);
  short iw = 0, ih = 0;
  ImageGetSize(e->image, &iw, &ih);
  std::vector<unsigned char> ref = Fixture("interlaced.gif.0.rgb");
  ASSERT_EQ(size_t(iw) * size_t(ih) * 3, ref.size());
  for (int y = 0; y < ih; y += 7)
    for (int x = 0; x < iw; x += 5) {
      XvtColor c = ImageGetPixel(e->image, short(x), short(y));
      const unsigned char* r = &ref[(size_t(y) * iw + x) * 3];
      ASSERT_EQ(c, XvtColor(r[0]) << 16 | XvtColor(r[1]) << 8 | r[2]) << x << "," << y;
    }
  ImageCacheTestReset();
  ImageCacheHooksInstall(saved);
  CrudTestReset();
  StoreTestReset();
}
