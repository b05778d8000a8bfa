// Memory a page can take: pictures and animation files whose few bytes
// decode to huge pictures stay within the budget of decoded pictures, show
// the placeholder past it, and give their memory back when the page goes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "../tools/page_snapshot/page_render.h"
#include "image_test_util.h"
#include "images/cache.h"
#include "images/view_hooks.h"
#include "images/writers.h"
#include "platform/testing/xvt_test.h"
#include "view/embed.h"
#include "view/inline_object.h"
#include "view/position.h"
#include "view/style.h"
#include "view/vpara.h"

using namespace imgtest;

// The sanitizer's count of bytes allocated now, where the tests run under
// it (null otherwise).
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

// A two-colour picture of one colour: a few kilobytes of file for
// megabytes of pixels.
XvtImage OneColour(int w, int h) {
  const XvtColor clut[2] = {0x3366CC, 0xFFFFFF};
  return ImageCreate(8, w, h, false, 2, clut);
}

// Interlaced unless asked otherwise: such a file is read whole even where
// a page draws it smaller (a sample of rows cannot follow its passes), as
// the budget cases here need.
std::vector<unsigned char> PngOf(int w, int h, bool interlaced = true) {
  XvtImage im = OneColour(w, h);
  unsigned char* data = nullptr;
  size_t size = 0;
  EXPECT_TRUE(PngEncode(im, interlaced, &data, &size));
  std::vector<unsigned char> out(data, data + size);
  std::free(data);
  xvt_image_destroy(im);
  return out;
}

// Noise instead of one colour: a frame of many kilobytes.
std::vector<unsigned char> GifOf(int w, int h, bool noise = false) {
  XvtImage im = OneColour(w, h);
  if (noise) {
    uint32_t seed = 12345;
    for (short y = 0; y < h; ++y)
      for (short x = 0; x < w; ++x) {
        seed = seed * 1103515245u + 12345u;
        xvt_image_set_index(im, x, y, (seed >> 16) & 1);
      }
  }
  ImageObject* obj = ImageFromXvt(im);
  unsigned char* data = nullptr;
  size_t size = 0;
  EXPECT_TRUE(GifEncode(obj, false, false, nullptr, &data, &size));
  std::vector<unsigned char> out(data, data + size);
  std::free(data);
  ImageRelease(obj);
  return out;
}

void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// An animation file of `frames` copies of one GIF.
std::string WriteAnimation(const std::string& path, int frames, const std::vector<unsigned char>& gif) {
  std::ofstream out(path, std::ios::binary);
  out << "Dunmarq Animation 1.0: " << frames << "\n";
  for (int i = 0; i < frames; ++i) {
    out << gif.size() << " frame" << i << ".gif\n";
    out.write(reinterpret_cast<const char*>(gif.data()), static_cast<std::streamsize>(gif.size()));
  }
  return path;
}

// 1.4 MB of pixels a picture or frame: past the size the purge frees as
// soon as nobody shows it.
constexpr int kSide = 1200;
constexpr int64_t kFrameBytes = int64_t{kSide} * kSide;
constexpr int64_t kBudget = 5 * kFrameBytes;

std::vector<std::pair<void (*)(void*), void*>> idle;
void IdleAdd(void (*cb)(void*), void* arg) {
  for (auto& i : idle)
    if (i.first == cb && i.second == arg) return;
  idle.emplace_back(cb, arg);
}
void IdleRemove(void (*cb)(void*), void* arg) {
  for (size_t i = 0; i < idle.size(); ++i)
    if (idle[i].first == cb && idle[i].second == arg) idle.erase(idle.begin() + static_cast<long>(i));
}
// One idle pass by hand.
void IdlePass() {
  const auto now = idle;
  for (auto& i : now) i.first(i.second);
}

class MemoryBudgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xvt_test_app();
    StyleInit(nullptr);
    xvtk_font_set_test_override(true);
    ImagesInstallHooks();
    dir = TempDir();
    idle.clear();
  }
  void TearDown() override {
    ImageCacheTestReset();
    xvt_image_set_budget(int64_t{512} << 20);
    EmbedHooks h = EmbedHooksGet();
    h.idleAdd = nullptr;
    h.idleRemove = nullptr;
    EmbedHooksInstall(h);
    xvtk_font_set_test_override(false);
    while (BuiltinStyleSheet()->next) StyleSheetUnload(BuiltinStyleSheet()->next);
  }

  // A page in the page list laid out and drawn in an off-screen view.
  View* Show(const std::string& html) {
    HtmlDoc* h = html_parse_bytes(html.data(), html.size(), nullptr, nullptr);
    if (!h) return nullptr;
    DocInfo* doc = PageFromHtmlDoc(PageNew((dir + "/page.html").c_str(), nullptr, nullptr, nullptr), h, true);
    html_free_doc(h);
    if (!doc) return nullptr;
    doc->flags |= kDocHasContent;
    EXPECT_EQ(PageListHead(), doc);
    View* v = ViewNew(doc);
    v->topState = new TopWindowState();
    pane = xvtk_pmap_create(NULL_WIN, 1, 400, 300, 0);
    page_render::UsePane(v, pane, 400, 300);
    ViewRelayout(v);
    XvtRect all{0, 0, 300, 400};
    ViewDrawRect(v, &all, true);
    return v;
  }
  void Leave(View* v) {
    TopWindowState* top = v->topState;
    DocInfo* doc = v->doc;
    ViewFreeLayout(v);
    ViewFree(v);
    PageUnlink(doc, nullptr);
    if (top->offscreen) xvt_vobj_destroy(top->offscreen);
    if (top->tilePixmap) xvt_vobj_destroy(top->tilePixmap);
    delete top;
    PageFree(doc);
    xvt_vobj_destroy(pane);
  }

  std::string dir;
  XvtWindow pane = NULL_WIN;
};

}  // namespace

TEST_F(MemoryBudgetTest, APageOfHugeTinyPicturesStaysWithinTheBudget) {
  const std::vector<unsigned char> png = PngOf(kSide, kSide);
  ASSERT_LT(png.size(), 20000u) << "a small file";
  constexpr int kPictures = 60;
  std::string html = "<P>";
  for (int i = 0; i < kPictures; ++i) {
    WriteFile(dir + "/p" + std::to_string(i) + ".png", png);
    html += "<IMG SRC=\"p" + std::to_string(i) + ".png\" WIDTH=20 HEIGHT=20>";
  }
  // The pictures of the page left just before make room: nobody shows them
  // any more, though no purge ran since.
  xvt_image_set_budget(kBudget);
  const int64_t before = xvt_image_bytes_in_use();
  WriteFile(dir + "/old.png", png);
  View* v = Show("<P><IMG SRC=\"old.png\">");
  ImagePurgeStep();
  ImageEntry* old = ImageCacheLookup(nullptr, (dir + "/old.png").c_str(), nullptr);
  ASSERT_NE(old, nullptr);
  ASSERT_FALSE(old->flags & (kEntryBroken | kEntryPurged));
  Leave(v);

  v = Show(html);
  ASSERT_NE(v, nullptr);
  EXPECT_LE(ImageCacheDecodedBytes(), kBudget);
  EXPECT_LE(xvt_image_bytes_in_use(), kBudget);
  EXPECT_TRUE(old->flags & kEntryPurged) << "the unused picture went first";
  int shown = 0, broken = 0;
  for (int i = 0; i < kPictures; ++i) {
    ImageEntry* e = ImageCacheLookup(nullptr, (dir + "/p" + std::to_string(i) + ".png").c_str(), nullptr);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->flags & kEntryLoaded) << i << " " << e->url << " " << e->flags;
    if (e->flags & kEntryBroken) {
      ++broken;
      EXPECT_EQ(e->image, ImageBrokenPlaceholder());
    } else {
      ++shown;
    }
  }
  EXPECT_GT(shown, 0);
  EXPECT_GT(broken, 0) << "past the budget the placeholder shows";
  EXPECT_LE(shown * kFrameBytes, kBudget);

  // While the page shows, the purge keeps its pictures.
  const int64_t showing = ImageCacheDecodedBytes();
  ImageCacheAgeAll();
  ImagePurgeStep();
  EXPECT_EQ(ImageCacheDecodedBytes(), showing);

  // Leaving the page gives them back; a picture refused for memory is
  // decoded when a page asks for it again.
  Leave(v);
  ImagePurgeStep();
  EXPECT_EQ(ImageCacheDecodedBytes(), 0);
  EXPECT_LE(xvt_image_bytes_in_use(), before);
  v = Show("<P><IMG SRC=\"p" + std::to_string(kPictures - 1) + ".png\">");
  ImageEntry* again = ImageCacheLookup(nullptr, (dir + "/p" + std::to_string(kPictures - 1) + ".png").c_str(), nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->flags & kEntryBroken);
  EXPECT_EQ(ImageCacheDecodedBytes(), kFrameBytes);
  Leave(v);
}

TEST_F(MemoryBudgetTest, ReadersRefuseWhatTheBudgetCannotTake) {
  // Every reader of outside bytes asks before it decodes.
  const std::vector<unsigned char> png = PngOf(kSide, kSide), gif = GifOf(kSide, kSide);
  ImageObject* obj = ImageFromXvt(OneColour(kSide, kSide));
  ASSERT_GT(JpegWriteFile(obj, (dir + "/one.jpg").c_str(), 75, false), 0);
  ImageRelease(obj);
  const std::vector<unsigned char> jpeg = ReadBytes(dir + "/one.jpg");
  std::string pbmText = "P4\n" + std::to_string(kSide) + " " + std::to_string(kSide) + "\n";
  pbmText.append(static_cast<size_t>(kSide / 8) * kSide, '\0');
  const std::vector<unsigned char> pbm(pbmText.begin(), pbmText.end());
  xvt_image_set_budget(kFrameBytes / 2);
  struct Case {
    const char* name;
    XvtImage (*read)(const unsigned char*, size_t);
    const std::vector<unsigned char>* bytes;
  } cases[] = {{"gif", GifReadMemory, &gif}, {"png", PngReadMemory, &png}, {"jpeg", JpegReadMemory, &jpeg},
               {"pbm", PnmReadMemory, &pbm}};
  for (const Case& c : cases) {
    const uint32_t refused = xvt_image_budget_refusals();
    XvtImage im = c.read(c.bytes->data(), c.bytes->size());
    EXPECT_EQ(im, nullptr) << c.name;
    EXPECT_NE(xvt_image_budget_refusals(), refused) << c.name;
    if (im) xvt_image_destroy(im);
  }
  WriteFile(dir + "/one.png", png);
  ImageEntry* e = ImageGetSync(nullptr, (dir + "/one.png").c_str(), nullptr, nullptr);
  EXPECT_TRUE(e->flags & kEntryBroken);
  EXPECT_TRUE(e->flags & kEntryOverBudget);
  EXPECT_EQ(e->image, ImageBrokenPlaceholder());
  xvt_image_set_budget(kBudget);
  ImagePurgeStep();
  e = ImageGetSync(nullptr, (dir + "/one.png").c_str(), nullptr, nullptr);
  EXPECT_FALSE(e->flags & kEntryBroken) << "within the budget again, it decodes";
}

TEST_F(MemoryBudgetTest, AnAnimationPastTheBudgetIsRefusedEarly) {
  const std::vector<unsigned char> gif = GifOf(kSide, kSide);
  const std::string path = WriteAnimation(dir + "/big.ani", 20, gif);
  ASSERT_LT(gif.size() * 20, 400000u) << "a small file";
  xvt_image_set_budget(kBudget);
  const int64_t before = xvt_image_bytes_in_use();
  const uint32_t refusals = xvt_image_budget_refusals();
  AnimationReader* r = AnimationReadBegin(path.c_str());
  ASSERT_NE(r, nullptr);
  int64_t most = 0;
  while (AnimationReadStep(r) > 0) most = std::max(most, xvt_image_bytes_in_use());
  EXPECT_TRUE(AnimationReadRefused(r));
  EXPECT_EQ(xvt_image_budget_refusals() - refusals, 1u) << "the frames after the refusal are not decoded";
  EXPECT_LE(most, kBudget);
  EXPECT_EQ(AnimationReadFinish(r), nullptr);
  EXPECT_EQ(xvt_image_bytes_in_use(), before) << "the frames read are freed";
  EXPECT_EQ(AnimationFileRead(path.c_str()), nullptr);

  // An EMBED of it shows the cross.
  vpara vp;
  EmbedObject* o = EmbedCreate(nullptr, &vp, path.c_str(), 40, 30, 0);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->data, nullptr);
  EXPECT_EQ(o->animate, nullptr);
  EmbedFreeAll(&vp);
  EXPECT_EQ(xvt_image_bytes_in_use(), before);
}

TEST_F(MemoryBudgetTest, AnimationFilesReadInSlicesOnTheIdlePassesAndStopEndsThem) {
  const std::vector<unsigned char> gif = GifOf(kSide, kSide);
  const std::string three = WriteAnimation(dir + "/three.ani", 3, gif);
  const std::string big = WriteAnimation(dir + "/big.ani", 20, gif);
  const std::vector<unsigned char> noisy = GifOf(400, 400, true);
  ASSERT_GT(noisy.size(), 16384u);
  const std::string heavy = WriteAnimation(dir + "/noisy.ani", 2, noisy);
  xvt_image_set_budget(kBudget);
  EmbedHooks h = EmbedHooksGet();
  h.idleAdd = IdleAdd;
  h.idleRemove = IdleRemove;
  EmbedHooksInstall(h);
  XvtWindow pm = xvtk_pmap_create(NULL_WIN, 1, 40, 30, 0);
  const XvtRect box{0, 0, 30, 40};
  {
    // The busy animation's own pictures, loaded at its first drawing.
    vpara vp;
    EmbedObject* o = EmbedCreate(nullptr, &vp, "http://example.invalid/x.ani", 40, 30, 0);
    o->draw(o, pm, &box);
    EmbedFreeAll(&vp);
  }
  const int64_t before = xvt_image_bytes_in_use();

  struct Case {
    const std::string* path;
    bool stop;        // Stop after the first pass
    int frames;       // what the object shows at the end (0: the cross)
    int leastPasses;  // a frame of many bytes is decoded over several passes
  } cases[] = {{&three, false, 3, 3}, {&three, true, 0, 1}, {&big, false, 0, 1}, {&heavy, false, 2, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.path + (c.stop ? " stopped" : ""));
    vpara vp;
    EmbedObject* o = EmbedCreate(nullptr, &vp, c.path->c_str(), 40, 30, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(xvt_image_bytes_in_use(), before) << "nothing decoded while the page is built";
    EXPECT_EQ(EmbedReadsPending(nullptr), 1);
    o->draw(o, pm, &box);  // the busy animation meanwhile
    int passes = 0;
    int64_t last = xvt_image_bytes_in_use();
    while (EmbedReadsPending(nullptr) && passes < 100) {
      IdlePass();
      ++passes;
      const int64_t now = xvt_image_bytes_in_use();
      EXPECT_LE(now - last, kFrameBytes) << "at most one frame made a pass";
      last = now;
      if (c.stop && passes == 1) {
        ASSERT_EQ(EmbedReadsPending(nullptr), 1);
        EXPECT_EQ(EmbedStopReads(nullptr), 1);
      }
    }
    EXPECT_EQ(EmbedReadsPending(nullptr), 0);
    EXPECT_TRUE(idle.empty()) << "the idle callback goes with the last read";
    EXPECT_GE(passes, c.leastPasses);
    o->draw(o, pm, &box);
    o = EmbedFind(&vp, 0);
    if (c.frames) {
      ASSERT_NE(o->data, nullptr);
      EXPECT_EQ(static_cast<AnimatedImage*>(o->data)->frameCount, c.frames);
      EXPECT_NE(o->animate, nullptr);
    } else {
      EXPECT_EQ(o->data, nullptr);
      EXPECT_EQ(o->animate, nullptr);
      EXPECT_EQ(xvt_image_bytes_in_use(), before);
    }
    EmbedFreeAll(&vp);
    EXPECT_EQ(xvt_image_bytes_in_use(), before);
  }
  // An object freed while its file is read ends the read.
  vpara vp;
  EmbedCreate(nullptr, &vp, big.c_str(), 40, 30, 0);
  IdlePass();
  EmbedFreeAll(&vp);
  EXPECT_EQ(EmbedReadsPending(nullptr), 0);
  EXPECT_EQ(xvt_image_bytes_in_use(), before);
  IdlePass();
  EXPECT_TRUE(idle.empty());
  xvt_vobj_destroy(pm);
}

// A GIF decodes into its picture and a bit a pixel of mask beside it, not a
// second picture's worth: the heap, sampled while the rows arrive, holds
// little more than the picture, opaque or with transparent pixels; the mask
// counts in the budget with the picture.
TEST_F(MemoryBudgetTest, AGifDecodesInLittleMoreThanItsPicture) {
  if (!__sanitizer_get_current_allocated_bytes) GTEST_SKIP() << "needs the sanitizer's allocation count";
  constexpr int kW = 2000, kH = 1500;
  for (bool transparent : {false, true}) {
    SCOPED_TRACE(transparent ? "with a transparent index" : "opaque");
    XvtImage im = OneColour(kW, kH);
    for (short y = 0; y < kH; y += 7) xvt_image_set_index(im, static_cast<short>(y % kW), y, 1);
    if (transparent) ImageSetTransparent(im, 1);
    ImageObject* obj = ImageFromXvt(im);
    unsigned char* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(GifEncode(obj, false, false, nullptr, &data, &size));
    ImageRelease(obj);
    const std::vector<unsigned char> gif(data, data + size);
    std::free(data);

    const int64_t counted = xvt_image_bytes_in_use();
    const size_t before = __sanitizer_get_current_allocated_bytes();
    MemorySource mem;
    mem.data = gif.data();
    mem.size = 0;
    mem.complete = false;
    GifImageBuilder* b = GifBuilderNew(mem.source());
    size_t most = 0;
    XvtImage last = nullptr;
    for (size_t step = gif.size() / 16 + 1; mem.size < gif.size();) {
      mem.size = std::min(gif.size(), mem.size + step);
      mem.complete = mem.size == gif.size();
      last = GifBuilderPump(b);
      most = std::max(most, __sanitizer_get_current_allocated_bytes() - before);
      if (!mem.complete && last) {
        EXPECT_TRUE(xvtk_image_is_masked(last)) << "rows not yet read stay hidden";
        EXPECT_EQ(xvt_image_bytes_in_use() - counted, int64_t{kW} * kH + int64_t{(kW + 7) / 8} * kH);
      }
    }
    ASSERT_NE(last, nullptr);
    EXPECT_FALSE(GifBuilderFailed(b));
    EXPECT_EQ(xvtk_image_is_masked(last), transparent) << "a frame whose every pixel shows drops its mask";
    const double picture = double(kW) * kH;
    EXPECT_LE(most / picture, 1.25) << most << " bytes at most for " << picture << " of pixels";
    EXPECT_EQ(ImagePixelHidden(last, 0, 0), transparent);
    EXPECT_FALSE(ImagePixelHidden(last, 1, 0));
    GifBuilderDelete(b);
    xvt_image_destroy(last);
    EXPECT_EQ(xvt_image_bytes_in_use(), counted);
  }
}

namespace {

// A two-colour picture of crossed stripes whose periods no scale divides:
// a sample one column or row off shows.
XvtImage Stripes(int w, int h, int format) {
  const XvtColor clut[2] = {0x3366CC, 0xFFEE00};
  XvtImage im = ImageCreate(format, w, h, false, 2, clut);
  for (short y = 0; y < h; ++y) {
    unsigned char* row = xvt_image_get_scanline(im, y);
    for (int x = 0; x < w; ++x) {
      const int v = ((x % 13) < 4) ^ ((y % 11) < 3) ^ ((x + y) % 29 == 0);
      if (format == 8) row[x] = static_cast<unsigned char>(v);
      else reinterpret_cast<uint32_t*>(row)[x] = v ? 0xFFEE00u : static_cast<uint32_t>(x * 7 + y * 3) & 0xFFFFFFu;
    }
  }
  return im;
}

std::vector<unsigned char> PngBytes(XvtImage im, bool interlaced) {
  unsigned char* data = nullptr;
  size_t size = 0;
  EXPECT_TRUE(PngEncode(im, interlaced, &data, &size));
  std::vector<unsigned char> out(data, data + size);
  std::free(data);
  return out;
}

// The pixels of a picture drawn at w x h (into a pixmap of its own).
std::vector<uint32_t> DrawnAt(XvtImage im, int w, int h) {
  XvtWindow pm = xvtk_pmap_create(NULL_WIN, 1, w, h, 0);
  xvt_dwin_clear(pm, 0x123456);
  XvtRect dest{0, 0, static_cast<short>(h), static_cast<short>(w)};
  xvt_dwin_draw_image(pm, im, &dest, nullptr);
  std::vector<uint32_t> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.push_back(xvt_dwin_get_pixel(pm, x, y));
  xvt_vobj_destroy(pm);
  return out;
}

// Every inline object of a laid-out view.
std::vector<InlineObject*> Objects(View* v) {
  std::vector<InlineObject*> out;
  for (vpara* vp = v->vparaRoot; vp; vp = VparaNext(vp))
    for (int i = 0; i < vp->objectCount; i++) out.push_back(&vp->objects[i]);
  return out;
}

}  // namespace

// A PNG read for a drawn size holds the pixels that drawing the whole
// picture at that size shows, for every kind of PNG and odd ratio; an
// interlaced file, or a size that saves nothing, is read whole.
TEST_F(MemoryBudgetTest, APngReadForADrawnSizeDrawsAsTheWholePicture) {
  struct Case {
    const char* name;
    int w, h, format;
    bool interlaced, transparent;
    int dw, dh;
    bool sampled;
  } cases[] = {
      {"palette, a fifth", 500, 300, 8, false, false, 100, 60, true},
      {"palette, odd ratios", 487, 311, 8, false, false, 33, 17, true},
      {"palette, one row", 300, 200, 8, false, false, 1, 1, true},
      {"palette, the width alone smaller", 300, 40, 8, false, false, 97, 40, true},
      {"true colour", 420, 257, 32, false, false, 50, 31, true},
      {"true colour with a transparent colour", 420, 257, 32, false, true, 61, 29, true},
      {"palette with a transparent index", 300, 300, 8, false, true, 45, 45, true},
      {"interlaced: read whole", 300, 200, 8, true, false, 30, 20, false},
      {"larger than the picture: read whole", 60, 40, 8, false, false, 120, 80, false},
      {"taller only: read whole", 60, 40, 8, false, false, 30, 80, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XvtImage src = Stripes(c.w, c.h, c.format);
    if (c.transparent) ImageSetTransparent(src, c.format == 8 ? 1 : 0xFFEE00);
    const std::vector<unsigned char> png = PngBytes(src, c.interlaced);
    xvt_image_destroy(src);
    XvtImage whole = PngReadMemory(png.data(), png.size());
    ASSERT_NE(whole, nullptr);
    int w = 0, h = 0;
    XvtImage small = PngReadMemorySampled(png.data(), png.size(), c.dw, c.dh, &w, &h);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    short sw = 0, sh = 0;
    xvt_image_get_dimensions(small, &sw, &sh);
    EXPECT_EQ(sw, c.sampled ? c.dw : c.w);
    EXPECT_EQ(sh, c.sampled ? c.dh : c.h);
    EXPECT_EQ(xvt_image_get_format(small), xvt_image_get_format(whole));
    EXPECT_EQ(ImageGetTransparent(small), ImageGetTransparent(whole));
    EXPECT_EQ(DrawnAt(small, c.dw, c.dh), DrawnAt(whole, c.dw, c.dh)) << "the drawn pixels";
    xvt_image_destroy(small);
    xvt_image_destroy(whole);
  }
  // A damaged file is refused as the whole read refuses it.
  XvtImage src = Stripes(200, 100, 8);
  std::vector<unsigned char> png = PngBytes(src, false);
  xvt_image_destroy(src);
  png.resize(png.size() - 30);
  EXPECT_EQ(PngReadMemory(png.data(), png.size()), nullptr);
  EXPECT_EQ(PngReadMemorySampled(png.data(), png.size(), 20, 10, nullptr, nullptr), nullptr);
}

// The page of the issue: sixty IMGs of one 16384 x 4096 one-bit PNG under
// different names, each drawn 20 x 20, decode to what they draw (a few
// kilobytes, not four gigabytes), draw exactly as the whole picture drawn
// at that size, and keep the picture's own size for layout and the page's
// attributes; drawing one at another size, or saving it, takes the whole
// picture first.
TEST_F(MemoryBudgetTest, APageDrawingHugePicturesSmallDecodesWhatItDraws) {
  constexpr int kW = 16384, kH = 4096, kPictures = 60;
  XvtImage stripes = Stripes(kW, kH, 8);
  const std::vector<unsigned char> png = PngBytes(stripes, false);
  xvt_image_destroy(stripes);
  ASSERT_LT(png.size(), 200000u) << "a small file";
  XvtImage whole = PngReadMemory(png.data(), png.size());
  ASSERT_NE(whole, nullptr);
  const std::vector<uint32_t> at20 = DrawnAt(whole, 20, 20), at40 = DrawnAt(whole, 40, 30);
  xvt_image_destroy(whole);

  std::string html = "<P>";
  for (int i = 0; i < kPictures; ++i) {
    WriteFile(dir + "/h" + std::to_string(i) + ".png", png);
    html += "<IMG SRC=\"h" + std::to_string(i) + ".png\" WIDTH=20 HEIGHT=20>";
  }
  const int64_t before = xvt_image_bytes_in_use();
  View* v = Show(html);
  ASSERT_NE(v, nullptr);
  EXPECT_LE(ImageCacheDecodedBytes(), int64_t{kPictures} * 20 * 20);
  EXPECT_LE(xvt_image_bytes_in_use() - before, xvt_image_budget() / 1000) << "a small fraction of the budget";
  int seen = 0;
  for (InlineObject* o : Objects(v)) {
    ImageEntry* e = o->imageEntry;
    if (!e) continue;
    ++seen;
    SCOPED_TRACE(e->url);
    ASSERT_FALSE(e->flags & kEntryBroken);
    EXPECT_TRUE(ImageIsSampled(e->image));
    short nw = 0, nh = 0;
    ImageGetNaturalSize(e->image, &nw, &nh);
    EXPECT_EQ(nw, kW);
    EXPECT_EQ(nh, kH);
    int lw = 0, lh = 0;
    ASSERT_TRUE(InlineObjectHooksGet().imageEntrySize(e, &lw, &lh));
    EXPECT_EQ(lw, kW) << "layout sees the picture's own size";
    EXPECT_EQ(lh, kH);
    // The pixels the pane shows where the picture is drawn.
    const int left = o->x + o->hspace - v->scrollX, top = o->y + o->vspace - v->scrollY;
    ASSERT_LE(top + 20, 300) << "drawn inside the pane";
    std::vector<uint32_t> shown;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) shown.push_back(xvt_dwin_get_pixel(pane, left + x, top + y));
    EXPECT_EQ(shown, at20);
  }
  EXPECT_EQ(seen, kPictures);

  // Writing a sampled picture is refused; the whole one is written.
  ImageEntry* first = ImageCacheLookup(nullptr, (dir + "/h0.png").c_str(), nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(PngWriteFile(first->image, (dir + "/copy.png").c_str(), false));
  Leave(v);

  // Another page draws the same file larger: the whole picture, drawn right.
  v = Show("<P><IMG SRC=\"h0.png\" WIDTH=40 HEIGHT=30>");
  ASSERT_NE(v, nullptr);
  first = ImageCacheLookup(nullptr, (dir + "/h0.png").c_str(), nullptr);
  EXPECT_FALSE(ImageIsSampled(first->image));
  short fw = 0, fh = 0;
  ImageGetSize(first->image, &fw, &fh);
  EXPECT_EQ(fw, kW);
  EXPECT_EQ(fh, kH);
  for (InlineObject* o : Objects(v)) {
    if (!o->imageEntry) continue;
    const int left = o->x + o->hspace - v->scrollX, top = o->y + o->vspace - v->scrollY;
    std::vector<uint32_t> shown;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) shown.push_back(xvt_dwin_get_pixel(pane, left + x, top + y));
    EXPECT_EQ(shown, at40);
  }
  EXPECT_TRUE(PngWriteFile(first->image, (dir + "/copy.png").c_str(), false));
  XvtImage copy = PngReadFile((dir + "/copy.png").c_str());
  short cw = 0, ch = 0;
  xvt_image_get_dimensions(copy, &cw, &ch);
  EXPECT_EQ(cw, kW);
  EXPECT_EQ(ch, kH);
  xvt_image_destroy(copy);
  Leave(v);

  // A picture drawn at two sizes is read whole from then on.
  EXPECT_TRUE(first->flags & kEntryWhole);
  ImageCacheAgeAll();
  ImagePurgeStep();
  ASSERT_TRUE(first->flags & kEntryPurged);
  v = Show("<P><IMG SRC=\"h0.png\" WIDTH=20 HEIGHT=20>");
  ASSERT_NE(v, nullptr);
  EXPECT_FALSE(ImageIsSampled(first->image));
  Leave(v);
}
