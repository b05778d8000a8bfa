// Image objects, the standard palette and conversions, the cache, and
// stepping animated images.
#include <gtest/gtest.h>

#include "../tools/page_snapshot/page_render.h"
#include "image_test_util.h"
#include "images/cache.h"
#include "platform/testing/xvt_test.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_win.h"
#include "images/view_hooks.h"
#include "view/inline_object.h"
#include "view/style.h"
#include "view/view.h"
#include "view/vpara.h"

using namespace imgtest;

TEST(ImageObjects, TransparencyFlagFollowsTheResolutionPair) {
  struct Case {
    long h, v;
    bool transparent;
  } cases[] = {{5, 1, true}, {-1, 1, false}, {0, 0, false}};
  for (const Case& c : cases) {
    XvtImage im = xvt_image_create(XVT_IMAGE_CL8, 2, 2, 0);
    xvt_image_set_resolution(im, c.h, c.v);
    ImageObject* o = ImageFromXvt(im);
    EXPECT_EQ((o->flags & kImageTransparent) != 0, c.transparent) << c.h << "," << c.v;
    ImageRelease(o);
  }
  ImageObject* o = ImageFromXvt(xvt_image_create(XVT_IMAGE_CL8, 2, 2, 0));
  EXPECT_FALSE(o->flags & kImageTransparent);
  EXPECT_EQ(ImageFromXvt(nullptr), nullptr);
  ImageRelease(o);
  // The placeholders are handed out as themselves and never freed.
  ImageObject* broken = ImageBrokenPlaceholder();
  EXPECT_EQ(ImageFromXvt(broken->image), broken);
  ImageRelease(broken);
  ImageRelease(broken);
  short w = 0, h = 0;
  ImageGetSize(ImageBrokenPlaceholder(), &w, &h);
  EXPECT_GT(w, 0);
}

TEST(ImageObjects, NibblesAndBitmaps) {
  // Width 3: two bytes a row, the low nibble of the last byte unused.
  const unsigned char nib[] = {0x4B, 0xDF, 0x12, 0x3F};
  ImageObject* o = ImageFromNibbles(nib, 3, 2);
  EXPECT_EQ(ImageGetPixel(o, 0, 0), 0x404040u);
  EXPECT_EQ(ImageGetPixel(o, 1, 0), 0xC0C0C0u);
  EXPECT_EQ(ImageGetPixel(o, 2, 0), 0xE0E0E0u);
  EXPECT_EQ(ImageGetPixel(o, 0, 1), 0x111111u);
  EXPECT_EQ(ImageGetPixel(o, 2, 1), 0x333333u);
  ImageRelease(o);
  // Width 27: four bytes a row, least significant bit first.
  unsigned char bits[8] = {0x01, 0, 0, 0x04, 0x80, 0, 0, 0};
  ImageObject* b = ImageFromBitmap(bits, 27, 2);
  EXPECT_EQ(ImageGetPixel(b, 0, 0), ImageForegroundColour());
  EXPECT_EQ(ImageGetPixel(b, 1, 0), ImageBackgroundColour());
  EXPECT_EQ(ImageGetPixel(b, 26, 0), ImageForegroundColour());
  EXPECT_EQ(ImageGetPixel(b, 7, 1), ImageForegroundColour());
  ImageRelease(b);
}

TEST(ImageObjects, DrawFrameOfAStillImageDrawsTheImage) {
  XvtImage im = ImageCreate(32, 3, 3, false, 0, nullptr);
  for (short y = 0; y < 3; ++y)
    for (short x = 0; x < 3; ++x) xvt_image_set_pixel(im, x, y, 0x123456);
  ImageObject* o = ImageFromXvt(im);
  XvtWindow pm = xvtk_pmap_create(NULL_WIN, 1, 5, 5, 0);
  XvtRect dest;
  dest.left = dest.top = 1;
  dest.right = dest.bottom = 4;
  ImageDrawFrame(pm, o, 7, &dest, nullptr);
  XvtTestImage got;
  ASSERT_TRUE(xvt_test_window_image(pm, &got));
  EXPECT_EQ(got.at(2, 2) & 0xFFFFFF, 0x123456u);
  xvt_vobj_destroy(pm);
  ImageRelease(o);
}

// A window may ask for a frame the object no longer has (its animation was
// loaded again with fewer frames since it last stepped): it gets the first.
TEST(ImageObjects, AFramePastTheLastDrawsTheFirst) {
  auto* frames = static_cast<XvtImage*>(myalloc(3 * sizeof(XvtImage)));
  const XvtColor colours[2] = {0x123456, 0x654321};
  for (int i = 0; i < 2; ++i) {
    frames[i] = ImageCreate(32, 3, 3, false, 0, nullptr);
    for (short y = 0; y < 3; ++y)
      for (short x = 0; x < 3; ++x) xvt_image_set_pixel(frames[i], x, y, colours[i]);
  }
  frames[2] = nullptr;
  ImageObject* o = ImageNew(&ImageOpsXvt);
  ImageSetFrames(o, frames, nullptr);
  XvtWindow pm = xvtk_pmap_create(NULL_WIN, 1, 5, 5, 0);
  const XvtRect dest{1, 1, 4, 4};
  for (int frame : {1, 2, 5, -3}) {
    SCOPED_TRACE(frame);
    ImageDrawFrame(pm, o, frame, &dest, nullptr);
    XvtTestImage got;
    ASSERT_TRUE(xvt_test_window_image(pm, &got));
    EXPECT_EQ(got.at(2, 2) & 0xFFFFFF, frame == 1 ? colours[1] : colours[0]);
    short w = 0, h = 0;
    ImageGetFrameSize(o, &w, &h, frame);
    EXPECT_EQ(w, 3);
  }
  xvt_vobj_destroy(pm);
  ImageRelease(o);
}

TEST(StandardPalette, NearestColoursAndConversion) {
  EXPECT_EQ(StandardNearest(128, 128, 128), 216);
  EXPECT_EQ(StandardNearest(130, 130, 130), 216);
  EXPECT_EQ(StandardNearest(153, 153, 153), 129);
  EXPECT_EQ(StandardNearest(250, 5, 120), 223);
  EXPECT_EQ(StandardNearest(-40, 300, 0), 36 * 0 + 6 * 5 + 0);
  // A true-colour picture with a transparent colour: 225 colours, 224 for it.
  XvtImage im = ImageCreate(32, 40, 20, false, 0, nullptr);
  for (short y = 0; y < 20; ++y)
    for (short x = 0; x < 40; ++x) xvt_image_set_pixel(im, x, y, x == 0 ? 0x00FF00 : 0x646464);
  ImageSetTransparent(im, 0x00FF00);
  XvtImage plain = ImageToStandardPalette(im, false);
  EXPECT_EQ(xvt_image_get_ncolors(plain), 225);
  EXPECT_EQ(xvt_image_get_index(plain, 0, 5), 224);
  EXPECT_EQ(xvt_image_get_index(plain, 5, 5), 86);
  EXPECT_EQ(ImageIsStandardPalette(plain), 1);
  EXPECT_EQ(ImageGetTransparent(plain), 224);
  // With error diffusion a flat (100,100,100) is mostly 86, sometimes darker.
  XvtImage dithered = ImageToStandardPalette(im, true);
  int at86 = 0, darker = 0;
  for (short y = 0; y < 20; ++y)
    for (short x = 1; x < 40; ++x) {
      const long v = xvt_image_get_index(dithered, x, y);
      at86 += v == 86;
      darker += v == 43;
    }
  EXPECT_GT(at86, 600);
  EXPECT_GT(darker, 0);
  EXPECT_EQ(ImageIsStandardPalette(dithered), 1);
  xvt_image_destroy(dithered);
  xvt_image_destroy(plain);
  xvt_image_destroy(im);
}

TEST(StandardPalette, MergingPalettes) {
  XvtColor a[4] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  XvtColor b[3] = {0x0000FF, 0xFFFFFF, 0xFF0000};
  XvtImage ia = ImageCreate(8, 2, 1, false, 4, a);
  XvtImage ib = ImageCreate(8, 3, 1, false, 3, b);
  for (short x = 0; x < 3; ++x) xvt_image_set_index(ib, x, 0, x);
  xvt_image_set_index(ia, 1, 0, 3);
  ASSERT_EQ(ImageMergePalettes(ia, ib), 1);
  EXPECT_EQ(xvt_image_get_ncolors(ia), xvt_image_get_ncolors(ib));
  EXPECT_EQ(xvt_image_get_pixel(ib, 0, 0), 0x0000FFu);
  EXPECT_EQ(xvt_image_get_pixel(ib, 1, 0), 0xFFFFFFu);
  EXPECT_EQ(xvt_image_get_pixel(ib, 2, 0), 0xFF0000u);
  EXPECT_EQ(xvt_image_get_pixel(ia, 1, 0), 0x0000FFu);
  xvt_image_destroy(ia);
  xvt_image_destroy(ib);
  XvtImage rgb = ImageCreate(32, 2, 2, false, 0, nullptr);
  XvtImage ind = ImageCreate(8, 2, 2, false, 2, a);
  EXPECT_EQ(ImageMergePalettes(rgb, ind), 0);
  xvt_image_destroy(rgb);
  xvt_image_destroy(ind);
}

class ImageCacheTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ImageCacheTestReset();
    ImageCacheHooksInstall(ImageCacheHooks{});
  }
};

TEST_F(ImageCacheTest, OneEntryPerUrlAndLocalFilesLoad) {
  ImageEntry* a = ImageCacheFindOrAdd("http://h/dir/page.html", "pic.gif", nullptr);
  ImageEntry* b = ImageCacheFindOrAdd("http://h/dir/other.html", "/dir/pic.gif", nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(ImageCacheFindOrAdd(nullptr, "http://h/dir/", nullptr), ImageCacheFindOrAdd(nullptr, "http://h/dir", nullptr));
  EXPECT_EQ(a->image, ImagePendingPlaceholder());
  EXPECT_EQ(a->flags & kEntryLoaded, 0u);

  const std::string page = std::string(BRELVO_FIXTURES) + "/images/page/images.html";
  ImageEntry* gif = ImageGet(page.c_str(), "rose.gif", nullptr, nullptr);
  EXPECT_EQ(gif->flags & (kEntryLoaded | kEntryBroken), kEntryLoaded);
  short w = 0, h = 0;
  ImageGetSize(gif->image, &w, &h);
  EXPECT_EQ(w, 48);
  EXPECT_EQ(h, 32);
  ImageEntry* missing = ImageGet(page.c_str(), "missing.gif", nullptr, nullptr);
  EXPECT_EQ(missing->flags & (kEntryLoaded | kEntryBroken), kEntryLoaded | kEntryBroken);
  EXPECT_EQ(missing->image, ImageBrokenPlaceholder());
  EXPECT_EQ(ImageIsKnown(page.c_str(), "rose.gif", nullptr), 1);

  // Renaming to a URL that has a picture changes nothing.
  ImageEntry* jpg = ImageGet(page.c_str(), "rose.jpg", nullptr, nullptr);
  ImageObject* jpgImage = jpg->image;
  EXPECT_EQ(ImageCacheRenameImage(gif->url, page.c_str(), "rose.jpg"), gif);
  EXPECT_EQ(jpg->image, jpgImage);
  // Renaming to a new URL moves the picture.
  ImageEntry* moved = ImageCacheRenameImage("/elsewhere/new.jpg", page.c_str(), "rose.jpg");
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->image, jpgImage);
  EXPECT_EQ(jpg->image, ImagePendingPlaceholder());
  EXPECT_TRUE(jpg->flags & kEntryPurged);

  // A purge with everything aged drops pictures nobody shows.
  ImageCacheAgeAll();
  EXPECT_TRUE(ImageCachePurge());
  EXPECT_EQ(gif->image, ImagePendingPlaceholder());
  EXPECT_TRUE(gif->flags & kEntryPurged);
}

TEST_F(ImageCacheTest, RemoteImagesGoThroughTheFetchAndWaitForUploads) {
  static int fetches = 0;
  static bool writing = true;
  static void (*idle)(void*) = nullptr;
  ImageCacheHooks hooks;
  hooks.fetch = [](ImageEntry*, void*, int) {
    ++fetches;
    return 0;
  };
  hooks.beingWritten = [](const char*) { return writing; };
  hooks.idleAdd = [](void (*cb)(void*), void*) { idle = cb; };
  hooks.idleRemove = [](void (*)(void*), void*) { idle = nullptr; };
  ImageCacheHooksInstall(hooks);
  ImageEntry* e = ImageGet(nullptr, "http://h/busy.gif", nullptr, nullptr);
  EXPECT_EQ(fetches, 0);
  EXPECT_TRUE(e->flags & kEntryQueued);
  ImageGet(nullptr, "http://h/busy.gif", nullptr, nullptr);  // queued: no second load
  ASSERT_NE(idle, nullptr);
  idle(nullptr);
  EXPECT_EQ(fetches, 0);
  writing = false;
  idle(nullptr);
  EXPECT_EQ(fetches, 1);
  EXPECT_FALSE(e->flags & kEntryQueued);
  EXPECT_EQ(idle, nullptr);
}

// A fake image fetch as the real one behaves: it marks the entry queued
// while it runs, and one already running is not started again.
namespace running_fetch {
int fetches = 0;
void (*idle)(void*) = nullptr;
ImageCacheHooks Hooks() {
  fetches = 0;
  idle = nullptr;
  ImageCacheHooks hooks;
  hooks.fetch = [](ImageEntry* e, void*, int) {
    if (e->flags & kEntryQueued) return 1;
    ++fetches;
    e->flags |= kEntryQueued;
    return 0;
  };
  hooks.idleAdd = [](void (*cb)(void*), void*) { idle = cb; };
  hooks.idleRemove = [](void (*)(void*), void*) { idle = nullptr; };
  return hooks;
}
// The fetch ends with a picture, as the real one's completion does.
void Arrive(ImageEntry* e, int w) {
  ImageEntrySetImage(e, ImageFromXvt(ImageCreate(32, w, 3, false, 0, nullptr)), false);
  ImageEntryFetchEnded(e);
}
}  // namespace running_fetch

// A reload while the entry's fetch runs left it unmarked: a second fetch
// started into the same entry. Now the running one keeps its mark and the
// entry is fetched once more when it has ended (the picture changed after
// that fetch began).
TEST_F(ImageCacheTest, AReloadWaitsForTheRunningFetch) {
  using namespace running_fetch;
  ImageCacheHooksInstall(Hooks());
  ImageEntry* e = ImageGet(nullptr, "http://h/changing.gif", nullptr, nullptr);
  ASSERT_EQ(fetches, 1);
  ImageReload("http://h/changing.gif");
  EXPECT_EQ(fetches, 1) << "a second fetch while the first runs";
  EXPECT_TRUE(e->flags & kEntryQueued);
  ImageGet(nullptr, "http://h/changing.gif", nullptr, nullptr);
  EXPECT_EQ(fetches, 1);
  Arrive(e, 5);
  EXPECT_TRUE(e->flags & kEntryQueued) << "the reload is queued behind the fetch";
  ASSERT_NE(idle, nullptr);
  idle(nullptr);
  EXPECT_EQ(fetches, 2);
  Arrive(e, 6);
  EXPECT_EQ(e->flags & (kEntryQueued | kEntryReloadAsked | kEntryLoaded), kEntryLoaded);
  // With no fetch running a reload fetches at once, once.
  ImageReload("http://h/changing.gif");
  EXPECT_EQ(fetches, 3);
  Arrive(e, 7);
  EXPECT_EQ(idle, nullptr);
  EXPECT_EQ(fetches, 3);
}

// A picture renamed while it is still arriving stays with its fetch: the
// new name's entry was marked loaded with a placeholder and never fetched,
// so the page showed the placeholder for good.
TEST_F(ImageCacheTest, ARenameLeavesAPictureStillArrivingToItsFetch) {
  using namespace running_fetch;
  ImageCacheHooksInstall(Hooks());
  ImageEntry* old = ImageGet(nullptr, "http://h/old.gif", nullptr, nullptr);
  ASSERT_EQ(fetches, 1);
  ImageEntry* moved = ImageCacheRenameImage("http://h/new.gif", nullptr, "http://h/old.gif");
  ASSERT_NE(moved, nullptr);
  EXPECT_TRUE(old->flags & kEntryQueued);
  EXPECT_FALSE(moved->flags & kEntryLoaded);
  Arrive(old, 5);
  EXPECT_FALSE(ImageIsPlaceholder(old->image));
  EXPECT_EQ(ImageGet(nullptr, "http://h/new.gif", nullptr, nullptr), moved);
  EXPECT_EQ(fetches, 2) << "the new name is fetched";
  Arrive(moved, 6);
  // An entry whose picture is there moves it as before.
  ImageObject* picture = moved->image;
  ImageEntry* again = ImageCacheRenameImage("http://h/third.gif", nullptr, "http://h/new.gif");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->image, picture);
  EXPECT_TRUE(again->flags & kEntryLoaded);
}

// The decoded bytes count a mask's bits as the budget does: a picture with
// a mask counts its mask, every frame of an animation its own.
TEST_F(ImageCacheTest, DecodedBytesCountMasks) {
  xvt_test_app();
  struct Case {
    int depth, w, h, frames;
    bool masked;
  } cases[] = {{32, 13, 7, 0, true}, {8, 9, 5, 0, true}, {32, 13, 7, 0, false}, {8, 17, 3, 2, true}};
  int n = 0;
  for (const Case& c : cases) {
    const int64_t before = xvt_image_bytes_in_use();
    ImageObject* obj = nullptr;
    if (c.frames) {
      auto* frames = static_cast<XvtImage*>(myalloc((c.frames + 1) * sizeof(XvtImage)));
      for (int i = 0; i < c.frames; ++i) {
        frames[i] = ImageCreate(c.depth, c.w, c.h, false, 0, nullptr);
        ASSERT_TRUE(xvtk_image_set_masked(frames[i], c.masked));
      }
      frames[c.frames] = nullptr;
      obj = ImageNew(&ImageOpsXvt);
      ImageSetFrames(obj, frames, nullptr);
    } else {
      XvtImage im = ImageCreate(c.depth, c.w, c.h, false, 0, nullptr);
      ASSERT_TRUE(xvtk_image_set_masked(im, c.masked));
      obj = ImageFromXvt(im);
    }
    const int64_t made = xvt_image_bytes_in_use() - before;
    ImageEntry* e = ImageCacheFindOrAdd(nullptr, ("/pictures/m" + std::to_string(n++) + ".gif").c_str(), nullptr);
    ImageEntrySetImage(e, obj, false);
    EXPECT_EQ(ImageCacheDecodedBytes(), made) << c.depth << " " << c.w << "x" << c.h << " masked " << c.masked;
    ImageEntryDropImage(e);
    EXPECT_EQ(ImageCacheDecodedBytes(), 0);
  }
}

TEST(ImageAnimation, FramesChangeAtTheirDelays) {
  auto* frames = static_cast<XvtImage*>(myalloc(4 * sizeof(XvtImage)));
  for (int i = 0; i < 3; ++i) frames[i] = ImageCreate(32, 4, 4, false, 0, nullptr);
  frames[3] = nullptr;
  auto* delays = static_cast<int16_t*>(myalloc(4 * sizeof(int16_t)));
  delays[0] = 10;  // two ticks of 50 ms
  delays[1] = 0;   // every tick
  delays[2] = 15;  // three ticks
  delays[3] = 0;
  ImageEntry entry{};
  entry.image = ImageNew(&ImageOpsXvt);
  ImageSetFrames(entry.image, frames, delays);
  View view;
  view.windowHeight = 100;
  InlineObject obj;
  obj.imageEntry = &entry;
  obj.y = 10;
  obj.width = obj.height = 4;
  view.animatedImages = &obj;
  std::vector<int> seen;
  for (int t = 0; t < 9; ++t) {
    ViewAnimationTick(&view);
    seen.push_back(obj.frameIndex);
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 2, 2, 0, 0, 1, 2}));
  // Scrolled out of the window, or with a mouse button held, it stands still.
  obj.y = 500;
  ViewAnimationTick(&view);
  ViewAnimationTick(&view);
  EXPECT_EQ(obj.frameIndex, 2);
  obj.y = 10;
  view.viewFlags |= kViewFlagMouseDown;
  for (int t = 0; t < 5; ++t) ViewAnimationTick(&view);
  EXPECT_EQ(obj.frameIndex, 2);
  view.animatedImages = nullptr;
  ImageRelease(entry.image);
}

TEST(ImageArrival, AViewShowingTheEntryIsLaidOutAgainOnlyWhenTheSizeChanges) {
  xvt_test_app();
  StyleInit(nullptr);
  xvtk_font_set_test_override(true);
  ImagesInstallHooks();
  ImageCacheHooks hooks;
  hooks.fetch = [](ImageEntry*, void*, int) { return 0; };  // the picture arrives later
  ImageCacheHooksInstall(hooks);
  const std::string html = "<P>text <IMG SRC=\"http://h/late.gif\"> text</P>";
  DocInfo* doc = page_render::ParsePage(html.data(), html.size());
  doc->flags |= kDocHasContent;
  View* v = ViewNew(doc);
  v->topState = new TopWindowState();
  XvtWindow pane = xvtk_pmap_create(NULL_WIN, 1, 300, 200, 0);
  page_render::UsePane(v, pane, 300, 200);
  ViewRelayout(v);
  ImageEntry* e = ImageCacheLookup(nullptr, "http://h/late.gif", nullptr);
  ASSERT_NE(e, nullptr);
  InlineObject* obj = nullptr;
  for (vpara* vp = v->vparaRoot; vp && !obj; vp = vp->firstChild ? vp->firstChild : vp->next)
    if (vp->objectCount) obj = &vp->objects[0];
  ASSERT_NE(obj, nullptr);
  const int before = obj->width;
  ImageEntrySetImage(e, ImageFromXvt(ImageCreate(32, 61, 17, false, 0, nullptr)), false);
  EXPECT_EQ(ViewImageArrived(v, e, true), 2);
  EXPECT_NE(obj->width, before);
  EXPECT_EQ(obj->width - 2 * obj->hspace, 61);
  // Rows of the same picture filled in: only its rectangle is drawn.
  EXPECT_EQ(ViewImageArrived(v, e, false), 1);
  ImageEntry* other = ImageCacheFindOrAdd(nullptr, "http://h/other.gif", nullptr);
  EXPECT_EQ(ViewImageArrived(v, other, true), 0);
  page_render::FreeView(v, v->topState);
  xvt_vobj_destroy(pane);
  ImageCacheTestReset();
  ImageCacheHooksInstall(ImageCacheHooks{});
  xvtk_font_set_test_override(false);
  while (BuiltinStyleSheet()->next) StyleSheetUnload(BuiltinStyleSheet()->next);
}
