// Memory a page can take, through the running program: the setting bounds
// the decoded pictures of a page, leaving the page gives them back (and
// Back brings them again), and Stop ends an animation file being read.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <string>
#include <vector>

#include "../net/peers.h"
#include "platform/net/sock.h"

#include "images/cache.h"
#include "images/convert.h"
#include "images/image.h"
#include "images/readers.h"
#include "images/view_hooks.h"
#include "images/writers.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_menu.h"
#include "shell/prefs.h"
#include "shell_harness.h"
#include "transfer/fetch.h"
#include "view/embed.h"
#include "view/position.h"
#include "view/vpara.h"

namespace {

// 1.4 MB of pixels in a file of a few kilobytes.
constexpr int kSide = 1200;
constexpr int64_t kPictureBytes = int64_t{kSide} * kSide;

class ImageBudget : public ShellRun {
 protected:
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = userDir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }
  static std::string Encoded(bool gif) {
    const XvtColor clut[2] = {0x3366CC, 0xFFFFFF};
    XvtImage im = ImageCreate(8, kSide, kSide, false, 2, clut);
    unsigned char* data = nullptr;
    size_t size = 0;
    if (gif) {
      ImageObject* obj = ImageFromXvt(im);
      EXPECT_TRUE(GifEncode(obj, false, false, nullptr, &data, &size));
      ImageRelease(obj);
    } else {
      // Interlaced: read whole, as every picture was before the ones drawn
      // smaller than themselves came to be decoded at the drawn size.
      EXPECT_TRUE(PngEncode(im, true, &data, &size));
      xvt_image_destroy(im);
    }
    std::string out(reinterpret_cast<char*>(data), size);
    std::free(data);
    return out;
  }
  int Broken(int n) {
    int broken = 0;
    for (int i = 0; i < n; ++i) {
      ImageEntry* e = ImageCacheLookup(nullptr, (userDir + "/p" + std::to_string(i) + ".png").c_str(), nullptr);
      if (e && (e->flags & kEntryBroken)) ++broken;
    }
    return broken;
  }
};

}  // namespace

TEST_F(ImageBudget, TheSettingBoundsAPageAndLeavingItGivesThePicturesBack) {
  WriteFile(kPrefsFileName, "1 1 0\r\nImageMemoryLimit: 16\r\n");
  const std::string png = Encoded(false);
  constexpr int kPictures = 40;
  std::string html = "<TITLE>Pictures</TITLE><P>";
  for (int i = 0; i < kPictures; ++i) {
    WriteFile("p" + std::to_string(i) + ".png", png);
    html += "<IMG SRC=\"p" + std::to_string(i) + ".png\" WIDTH=20 HEIGHT=20>";
  }
  const std::string page = WriteFile("pictures.html", html);
  Start({page});
  ASSERT_TRUE(TickUntil([&] { return Shows("Pictures"); }));
  EXPECT_EQ(ImagesMemoryLimit(), int64_t{16} << 20);
  EXPECT_LE(ImageCacheDecodedBytes(), int64_t{16} << 20);
  EXPECT_GE(ImageCacheDecodedBytes(), kPictureBytes);
  EXPECT_GT(Broken(kPictures), 0) << "past the budget the placeholder shows";

  // A page left stays in the history but gives its pictures back.
  PageWindow* pw = Window();
  FollowURL(Fixture("first.html").c_str(), pw->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }));
  Tick(3);
  EXPECT_EQ(ImageCacheDecodedBytes(), 0);

  // Back shows them again, as far as the budget goes.
  ASSERT_TRUE(xvt_menu_choose(pw->win, kCmdBackward));
  ASSERT_TRUE(TickUntil([&] { return Shows("Pictures"); }));
  Tick(3);
  EXPECT_GE(ImageCacheDecodedBytes(), kPictureBytes);
  EXPECT_LE(ImageCacheDecodedBytes(), int64_t{16} << 20);
}

TEST_F(ImageBudget, WithoutTheSettingTheBudgetIs512Megabytes) {
  Start({Fixture("first.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }));
  EXPECT_EQ(PrefsGet().imageMemoryLimit, 512);
  EXPECT_EQ(ImagesMemoryLimit(), int64_t{512} << 20);
  // Settings read later take effect at once; nonsense keeps the default.
  const struct {
    long setting;
    int64_t megabytes;
  } cases[] = {{64, 64}, {2048, 2048}, {0, 512}, {-5, 512}, {long{1} << 40, 512}};
  for (const auto& c : cases) {
    PrefsGet().imageMemoryLimit = c.setting;
    PrefsApply();
    EXPECT_EQ(ImagesMemoryLimit(), c.megabytes << 20) << c.setting;
  }
}

TEST_F(ImageBudget, StopEndsAnAnimationFileBeingRead) {
  const std::string gif = Encoded(true);
  std::string ani = "Dunmarq Animation 1.0: 30\n";
  for (int i = 0; i < 30; ++i) ani += std::to_string(gif.size()) + " f.gif\n" + gif;
  WriteFile("spin.ani", ani);
  WriteFile("anim.html", "<TITLE>Animated</TITLE><P><EMBED SRC=\"spin.ani\" WIDTH=40 HEIGHT=30>");
  Start({userDir + "/anim.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("Animated"); }));
  PageWindow* pw = Window();
  ASSERT_EQ(EmbedReadsPending(nullptr), 1) << "read on the idle passes, not while the page was laid out";
  Tick();
  EXPECT_EQ(EmbedReadsPending(nullptr), 1);
  EXPECT_TRUE(xvt_menu_is_item_enabled(pw->win, kCmdStop));
  ASSERT_TRUE(xvt_menu_choose(pw->win, kCmdStop));
  EXPECT_EQ(EmbedReadsPending(nullptr), 0);
  EXPECT_FALSE(xvt_menu_is_item_enabled(pw->win, kCmdStop));
  Tick(2);
  EXPECT_EQ(EmbedReadsPending(nullptr), 0);
}

namespace {

// The objects of a page window's view with a picture.
std::vector<InlineObject*> Pictures(View* v) {
  std::vector<InlineObject*> out;
  for (vpara* vp = v->vparaRoot; vp; vp = VparaNext(vp))
    for (int i = 0; i < vp->objectCount; i++)
      if (vp->objects[i].imageEntry) out.push_back(&vp->objects[i]);
  return out;
}

// What the pane shows of an object's picture, w x h from its corner.
std::vector<uint32_t> Shown(PageWindow* pw, const InlineObject* o, int w, int h) {
  View* v = pw->view;
  const int left = o->x + o->hspace - v->scrollX, top = o->y + o->vspace - v->scrollY;
  std::vector<uint32_t> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.push_back(xvt_dwin_get_pixel(pw->pane, left + x, top + y));
  return out;
}

// A picture drawn at w x h by itself.
std::vector<uint32_t> DrawnAt(XvtImage im, int w, int h) {
  XvtWindow pm = xvtk_pmap_create(NULL_WIN, 1, w, h, 0);
  XvtRect dest{0, 0, static_cast<short>(h), static_cast<short>(w)};
  xvt_dwin_draw_image(pm, im, &dest, nullptr);
  std::vector<uint32_t> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.push_back(xvt_dwin_get_pixel(pm, x, y));
  xvt_vobj_destroy(pm);
  return out;
}

}  // namespace

// A picture from a server that its page draws smaller than itself arrives
// at the drawn size; a page drawing it larger has it decoded whole from the
// store's copy, and both show the whole picture's pixels at their sizes.
TEST_F(ImageBudget, AServersPictureDrawnSmallDecodesWhatItDrawsAndWholeWhenDrawnLarger) {
  std::string error;
  const TickSource old = net_set_tick_source(WallClockTicks);
  std::unique_ptr<TestPeer> peer = TestPeer::Start("grisby", "127.0.0.1", PickFreePort(), {}, &error);
  net_set_tick_source(old);
  ASSERT_NE(peer, nullptr) << error;
  const std::string root = peer->dir() + "/root";
  const XvtColor clut[3] = {0x3366CC, 0xFFEE00, 0x000000};
  XvtImage src = ImageCreate(8, 3000, 2000, false, 3, clut);
  for (short y = 0; y < 2000; ++y) {
    unsigned char* row = xvt_image_get_scanline(src, y);
    for (int x = 0; x < 3000; ++x) row[x] = static_cast<unsigned char>((x / 7 + y / 5 + (x % 31 == 0)) % 3);
  }
  unsigned char* data = nullptr;
  size_t size = 0;
  ASSERT_TRUE(PngEncode(src, false, &data, &size));
  std::ofstream(root + "/big.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  XvtImage whole = PngReadMemory(data, size);
  std::free(data);
  xvt_image_destroy(src);
  ASSERT_NE(whole, nullptr);
  const std::vector<uint32_t> at20 = DrawnAt(whole, 20, 20), at60 = DrawnAt(whole, 60, 40);
  xvt_image_destroy(whole);
  std::ofstream(root + "/small.html", std::ios::binary)
      << "<TITLE>Small</TITLE><P><IMG SRC=\"big.png\" WIDTH=20 HEIGHT=20>";
  std::ofstream(root + "/large.html", std::ios::binary)
      << "<TITLE>Large</TITLE><P><IMG SRC=\"big.png\" WIDTH=60 HEIGHT=40>";

  Start({peer->base() + "/small.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("Small"); }));
  PageWindow* pw = Window();
  const std::string url = peer->base() + "/big.png";
  ImageEntry* e = nullptr;
  ASSERT_TRUE(TickUntil([&] {
    e = ImageCacheLookup(nullptr, url.c_str(), nullptr);
    return e && (e->flags & kEntryLoaded) && !ImageIsPlaceholder(e->image);
  }));
  ASSERT_TRUE(ImageIsSampled(e->image));
  EXPECT_EQ(ImageCacheDecodedBytes(), 20 * 20);
  short w = 0, h = 0;
  ImageGetNaturalSize(e->image, &w, &h);
  EXPECT_EQ(w, 3000);
  EXPECT_EQ(h, 2000);
  std::vector<InlineObject*> objects = Pictures(pw->view);
  ASSERT_EQ(objects.size(), 1u);
  ASSERT_TRUE(TickUntil([&] { return Shown(pw, objects[0], 20, 20) == at20; })) << "drawn as the whole picture";

  FollowURL((peer->base() + "/large.html").c_str(), pw->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return Shows("Large"); }));
  objects = Pictures(pw->view);
  ASSERT_EQ(objects.size(), 1u);
  ASSERT_TRUE(TickUntil([&] { return Shown(pw, objects[0], 60, 40) == at60; })) << "drawn as the whole picture";
  e = ImageCacheLookup(nullptr, url.c_str(), nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(ImageIsSampled(e->image));
  ImageGetSize(e->image, &w, &h);
  EXPECT_EQ(w, 3000);
  EXPECT_EQ(h, 2000);
  peer.reset();
}
