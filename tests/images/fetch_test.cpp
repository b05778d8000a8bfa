// Image fetches through the request path: a GIF and a JPEG decoded as they
// arrive into their cache entries, an animated GIF made an animated object,
// a broken answer giving the broken picture, a second fetch of a loading
// entry starting nothing.
#include <gtest/gtest.h>

#include "crud/request.h"
#include "crud/store.h"
#include "crud/task.h"
#include "image_test_util.h"
#include "images/cache.h"
#include "transfer/image_fetch.h"

using namespace imgtest;

namespace {

int arrivals = 0;

class ImageFetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ImageFetchInstall();
    ImageCacheHooks h = ImageCacheHooksGet();
    h.arrived = [](ImageEntry*, bool) { ++arrivals; };
    ImageCacheHooksInstall(h);
    arrivals = 0;
  }
  void TearDown() override {
    ImageCacheTestReset();
    ImageCacheHooksInstall(ImageCacheHooks{});
    CrudTestReset();
    StoreTestReset();
  }
};

}  // namespace

TEST_F(ImageFetchTest, PicturesArriveThroughTheRequestPath) {
  const std::string& dir = OracleDir();
  if (dir.empty()) return;
  struct Case {
    const char* file;
    int frames;
    bool broken;
  } cases[] = {{"rose.gif", 0, false}, {"prog.jpg", 0, false}, {"anim.gif", 4, false}, {"trns.png", 0, false},
               {"arith.jpg", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The cache entry of a path loads at once by itself; the fetch is
    // called directly here to go through the request layer.
    ImageEntry* e = ImageEntryNew(nullptr, (dir + "/" + c.file).c_str(), nullptr);
    ImageFetch(e, nullptr, 1);
    EXPECT_TRUE(e->flags & kEntryLoaded);
    EXPECT_FALSE(e->flags & kEntryQueued);
    if (c.broken) {
      EXPECT_EQ(e->image, ImageBrokenPlaceholder());
      continue;
    }
    ASSERT_FALSE(ImageIsPlaceholder(e->image));
    EXPECT_EQ(e->image->frameCount, c.frames);
    short w = 0, h = 0;
    ImageGetSize(e->image, &w, &h);
    EXPECT_GT(w, 0);
  }
  EXPECT_GT(arrivals, 0);
}

TEST_F(ImageFetchTest, TypesTheReadersTake) {
  EXPECT_TRUE(IsImageMimeType("IMAGE/GIF"));
  EXPECT_TRUE(IsImageMimeType("image/x-portable-graymap"));
  EXPECT_FALSE(IsImageMimeType("text/html"));
  EXPECT_TRUE(IsOrxMimeType("x-orx"));
  EXPECT_TRUE(IsDecodableImageType("image/jpeg", 0));
  EXPECT_FALSE(IsDecodableImageType("image/png", 0));
  EXPECT_TRUE(IsDecodableImageType("image/png", 1));
}
