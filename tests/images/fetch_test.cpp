// Image fetches through the request path: a GIF and a JPEG decoded as they
// arrive into their cache entries, an animated GIF made an animated object,
// a broken answer giving the broken picture, a second fetch of a loading
// entry starting nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "crud/request.h"
#include "crud/store.h"
#include "crud/task.h"
#include "image_test_util.h"
#include "images/cache.h"
#include "images/writers.h"
#include "transfer/image_fetch.h"
#include "document/page.h"
#include "view/view.h"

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

TEST_F(ImageFetchTest, GifAndJpegDecodeFromAStoreDocumentAsItGrows) {
  const std::string& dir = OracleDir();
  if (dir.empty()) return;
  // A GIF larger than the store keeps in memory (it moves to a file).
  XvtImage noise = ImageCreate(8, 300, 200, false, 256, nullptr);
  uint32_t seed = 99;
  for (short y = 0; y < 200; ++y) {
    unsigned char* r = xvt_image_get_scanline(noise, y);
    for (int x = 0; x < 300; ++x) r[x] = static_cast<unsigned char>((seed = seed * 1103515245 + 12345) >> 24);
  }
  ImageObject* obj = ImageFromXvt(noise);
  unsigned char* data = nullptr;
  size_t size = 0;
  ASSERT_TRUE(GifEncode(obj, false, false, nullptr, &data, &size));
  const std::vector<unsigned char> gif(data, data + size);
  std::free(data);
  ASSERT_GT(gif.size(), 40000u);
  const std::vector<unsigned char> jpeg = ReadBytes(dir + "/bigprog.jpg");
  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind ? "jpeg" : "gif");
    const std::vector<unsigned char>& bytes = kind ? jpeg : gif;
    DocWriter* w = crud_new_doc(200, kind ? "image/jpeg" : "image/gif");
    ASSERT_NE(w, nullptr);
    const int32_t key = w->document->key;
    crud_write(w, bytes.data(), 100);
    crud_publish(w);
    CrudDocInfo info{};
    DocStream* s = crud_open(key, &info);
    ASSERT_NE(s, nullptr);
    GifImageBuilder* b = kind ? nullptr : GifBuilderNew(DocStreamSource(s));
    JpegStreamJob* j = kind ? JpegStreamNew(DocStreamSource(s)) : nullptr;
    XvtImage im = nullptr;
    int r = 0;
    for (size_t at = 100; at < bytes.size(); at += 1777) {
      crud_write(w, bytes.data() + at, static_cast<int32_t>(std::min<size_t>(1777, bytes.size() - at)));
      crud_publish(w);
      if (b) im = GifBuilderPump(b);
      else r = JpegStreamPump(j, &im);
    }
    crud_finish(w);
    if (j) {
      JpegStreamEnd(j);
      r = JpegStreamPump(j, &im);
      EXPECT_EQ(r, 1);
      JpegStreamDelete(j);
    } else {
      im = GifBuilderPump(b);
      EXPECT_FALSE(GifBuilderFailed(b));
      GifBuilderDelete(b);
    }
    crud_close(s);
    ASSERT_NE(im, nullptr);
    XvtImage whole = kind ? JpegReadMemory(bytes.data(), bytes.size()) : GifReadMemory(bytes.data(), bytes.size());
    EXPECT_TRUE(SameRows(im, whole, 0, 32767));
    xvt_image_destroy(whole);
    xvt_image_destroy(im);
  }
  ImageRelease(obj);
}

// Only a GIF's transparent pixels take the colour of the page it is read
// for; an XBM's 0 bits are the program's background colour, whether the
// picture is a local file or comes through the request layer.
TEST_F(ImageFetchTest, OnlyGifTakesThePageColourLocalOrFetched) {
  const std::string dir = TempDir();
  const std::string xbm = dir + "/paper.xbm", gif = dir + "/hole.gif";
  {
    std::ofstream f(xbm);
    f << "#define paper_width 8\n#define paper_height 1\nstatic char paper_bits[] = {\n 0x02 };\n";
  }
  // A 2x1 GIF: pixel 0 transparent (index 0), pixel 1 red.
  const unsigned char hole[] = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xFF, 0, 0,
                                0x21, 0xF9, 4, 1, 0, 0, 0, 0, ',', 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 2, 0x44, 0x0A, 0, ';'};
  {
    std::ofstream f(gif, std::ios::binary);
    f.write(reinterpret_cast<const char*>(hole), sizeof hole);
  }
  XvtImage check = GifReadMemory(hole, sizeof hole);
  ASSERT_NE(check, nullptr);
  xvt_image_destroy(check);
  DocInfo doc{};
  doc.bgColor = 0x00336699;
  View view;
  view.doc = &doc;
  ImageSetBackgroundColour(0xC0C0C0);
  ImageSetForegroundColour(0x000080);
  for (bool fetched : {false, true}) {
    SCOPED_TRACE(fetched ? "fetched" : "local");
    ImageEntry* x = ImageEntryNew(nullptr, xbm.c_str(), nullptr);
    ImageEntry* g = ImageEntryNew(nullptr, gif.c_str(), nullptr);
    for (ImageEntry* e : {x, g}) {
      if (fetched) ImageFetch(e, &view, 1);
      else ASSERT_TRUE(ImageLoadLocal(e, &view));
      ASSERT_FALSE(ImageIsPlaceholder(e->image));
    }
    EXPECT_EQ(ImageGetPixel(x->image, 0, 0), 0xC0C0C0u);  // a 0 bit
    EXPECT_EQ(ImageGetPixel(x->image, 1, 0), 0x000080u);  // a 1 bit
    EXPECT_EQ(ImageGetPixel(g->image, 0, 0), 0x336699u);
    EXPECT_EQ(ImageGetPixel(g->image, 1, 0), 0xFF0000u);
  }
  EXPECT_EQ(ImageBackgroundColour(), 0xC0C0C0u);
  std::system(("rm -rf " + dir).c_str());
}

// A PNG its first IMG draws smaller arrives at the drawn size, keeping its
// own size: through the request path (the whole picture then comes from
// the store's copy while there is one, and here there is none: the sample
// stays), and read as a local file, which is kept as its source and read
// whole again when asked, pixel for pixel the picture read whole.
TEST_F(ImageFetchTest, APngDrawnSmallerArrivesAtTheDrawnSize) {
  const XvtColor clut[3] = {0x3366CC, 0xFFEE00, 0x000000};
  XvtImage src = ImageCreate(8, 900, 600, false, 3, clut);
  for (short y = 0; y < 600; ++y)
    for (short x = 0; x < 900; ++x) xvt_image_set_index(src, x, y, (x / 7 + y / 5) % 3);
  unsigned char* data = nullptr;
  size_t size = 0;
  ASSERT_TRUE(PngEncode(src, false, &data, &size));
  const std::string path = TempDir() + "/big.png";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  XvtImage whole = PngReadMemory(data, size);
  std::free(data);
  xvt_image_destroy(src);

  for (bool local : {false, true}) {
    SCOPED_TRACE(local ? "read as a local file" : "through the request path");
    ImageEntry* e = ImageEntryNew(nullptr, (local ? path : "file://" + path).c_str(), nullptr);
    ImageEntryDeclareSize(e, 30, 20);
    ImageEntryDeclareSize(e, 300, 200);  // a later IMG changes nothing
    if (local) ImageLoadLocal(e, nullptr);
    else ImageFetch(e, nullptr, 1);
    ASSERT_TRUE(e->flags & kEntryLoaded);
    ASSERT_TRUE(ImageIsSampled(e->image));
    short w = 0, h = 0;
    ImageGetSize(e->image, &w, &h);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 20);
    ImageGetNaturalSize(e->image, &w, &h);
    EXPECT_EQ(w, 900);
    EXPECT_EQ(h, 600);
    ImageObject* sample = e->image;
    ImageObject* full = ImageEntryWholePicture(e);
    if (!local) {
      EXPECT_EQ(full, nullptr);
      EXPECT_EQ(e->image, sample) << "the sample stays";
      continue;
    }
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full, e->image);
    EXPECT_FALSE(ImageIsSampled(full));
    EXPECT_TRUE(SameRows(ImageXvtHandle(full), whole, 0, 600));
  }
  xvt_image_destroy(whole);

  // Without a drawn size the picture arrives whole.
  ImageEntry* other = ImageEntryNew(nullptr, path.c_str(), nullptr);
  ImageFetch(other, nullptr, 1);
  EXPECT_FALSE(ImageIsSampled(other->image));
  short w = 0, h = 0;
  ImageGetSize(other->image, &w, &h);
  EXPECT_EQ(w, 900);
}

// Fetching a picture again (a reload, or the file changed between two
// fetches) frees the picture it replaces, whether the entry held a still
// picture or an animation and whichever it gets: afterwards the live
// pictures are those of the second picture fetched alone.
TEST_F(ImageFetchTest, AFetchAgainFreesThePictureItReplaces) {
  const std::string& dir = OracleDir();
  if (dir.empty()) return;
  ImageBrokenPlaceholder();
  ImagePendingPlaceholder();
  const std::string tmp = TempDir();
  // The bytes of live pictures after fetching these files one after the
  // other into one entry (the type comes from the name: the first's).
  auto liveAfter = [&](std::vector<const char*> files, int* frames) {
    const int64_t baseline = xvt_image_bytes_in_use();
    const std::string path = tmp + "/again" + std::strrchr(files[0], '.');
    ImageEntry* e = ImageEntryNew(nullptr, ("file://" + path).c_str(), nullptr);
    for (const char* file : files) {
      const std::vector<unsigned char> bytes = ReadBytes(dir + "/" + file);
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                  static_cast<std::streamsize>(bytes.size()));
      ImageFetch(e, nullptr, 1);
      EXPECT_TRUE(e->flags & kEntryLoaded);
      EXPECT_FALSE(ImageIsPlaceholder(e->image)) << file;
    }
    *frames = e->image->frameCount;
    const int64_t live = xvt_image_bytes_in_use() - baseline;
    ImageCacheTestReset();
    CrudTestReset();
    StoreTestReset();
    EXPECT_EQ(xvt_image_bytes_in_use(), baseline) << "every picture freed with the cache";
    return live;
  };
  struct Case {
    const char* first;
    const char* second;
  } cases[] = {{"rose.gif", "rose.gif"}, {"anim.gif", "anim.gif"}, {"anim.gif", "rose.gif"},
               {"rose.gif", "anim.gif"}, {"prog.jpg", "prog.jpg"}, {"trns.png", "trns.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.second);
    int aloneFrames = 0, frames = 0;
    const int64_t alone = liveAfter({c.second}, &aloneFrames);
    EXPECT_GT(alone, 0);
    EXPECT_EQ(liveAfter({c.first, c.second}, &frames), alone);
    EXPECT_EQ(frames, aloneFrames);
  }
  std::system(("rm -rf " + tmp).c_str());
}

// Asked for synchronously, a server's picture the cache has loaded is used
// as it is (a page may be showing it); one not loaded yet, or broken, is
// fetched; a local file is read again (it may have changed).
TEST_F(ImageFetchTest, ASynchronousGetUsesALoadedPictureAsItIs) {
  static int fetches = 0;
  ImageCacheHooks h = ImageCacheHooksGet();
  h.fetch = [](ImageEntry* e, void*, int) {
    ++fetches;
    e->flags |= kEntryLoaded;
    return 0;
  };
  ImageCacheHooksInstall(h);
  struct Case {
    const char* url;
    uint32_t flags;
    bool picture;
    int fetched;
  } cases[] = {{"http://127.0.0.1:1/loaded.gif", kEntryLoaded, true, 0},
               {"http://127.0.0.1:1/new.gif", 0, false, 1},
               {"http://127.0.0.1:1/broken.gif", kEntryLoaded | kEntryBroken, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    fetches = 0;
    ImageEntry* e = ImageEntryNew(nullptr, c.url, nullptr);
    ImageObject* picture = nullptr;
    if (c.picture) {
      picture = ImageFromXvt(ImageCreate(8, 4, 4, false, 2, nullptr));
      e->image = picture;
    } else if (c.flags & kEntryBroken) {
      e->image = ImageBrokenPlaceholder();
    }
    e->flags = c.flags;
    EXPECT_EQ(ImageGetSync(nullptr, c.url, nullptr, nullptr), e);
    EXPECT_EQ(fetches, c.fetched);
    if (picture) {
      EXPECT_EQ(e->image, picture);
    }
  }
  const std::string rose = std::string(BRELVO_FIXTURES) + "/images/page/rose.gif";
  ImageEntry* local = ImageGetSync(nullptr, rose.c_str(), nullptr, nullptr);
  ASSERT_TRUE(local && (local->flags & kEntryLoaded));
  ImageObject* first = local->image;
  EXPECT_EQ(ImageGetSync(nullptr, rose.c_str(), nullptr, nullptr), local);
  EXPECT_NE(local->image, first) << "read again";
  EXPECT_FALSE(ImageIsPlaceholder(local->image));
}
