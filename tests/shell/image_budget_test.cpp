// Memory a page can take, through the running program: the setting bounds
// the decoded pictures of a page, leaving the page gives them back (and
// Back brings them again), and Stop ends an animation file being read.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "images/cache.h"
#include "images/convert.h"
#include "images/image.h"
#include "images/view_hooks.h"
#include "images/writers.h"
#include "platform/toolkit/xvt_menu.h"
#include "shell/prefs.h"
#include "shell_harness.h"
#include "transfer/fetch.h"
#include "view/embed.h"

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
      EXPECT_TRUE(PngEncode(im, false, &data, &size));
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
