// Pictures through the Orx bridge: decoded by the Orx player against the
// reference decode, drawn with the page showing through transparent pixels,
// replaced in place, the built-in pictures, and an answer fed as it arrives.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "crud/request.h"
#include "crud/store.h"
#include "images/cache.h"
#include "images/image.h"
#include "images/orx_bridge.h"
#include "orx_picture.h"
#include "platform/testing/xvt_test.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_image.h"
#include "platform/toolkit/xvt_win.h"

namespace {

// Reads the whole file in binary mode. A file that can't be opened gives an empty vector, so it
// shows up in the callers' size or null checks.
std::vector<unsigned char> Fixture(const std::string& name) {
  std::ifstream f(std::string(BRELVO_FIXTURES) + "/orxread/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Hands the player the address of the object pointer: null asks for a new object, while `into`
// offers an existing one to be refilled. The caller releases what comes back; null means the
// player gave no picture.
ImageObject* Decode(const std::string& name, ImageObject* into = nullptr) {
  std::vector<unsigned char> b = Fixture(name);
  void* player = OrxDecoderOpen();
  if (!player) return nullptr;
  OrxDecoderFeed(player, b.data(), int32_t(b.size()));
  ImageObject* obj = into;
  int got = OrxDecoderGetImage(player, &obj);
  // The object is used after the player is gone, so the picture must be taken out before this
  // call.
  DelKx(player);
  return got ? obj : nullptr;
}

// Every pixel of an Orx object against top-down RGB; rows from `rows` on are
// not compared. Answers the number of pixels that differ.
int Differing(ImageObject* im, const std::vector<unsigned char>& rgb, int w, int rows) {
  int differ = 0;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < w; ++x) {
      // Three bytes a pixel with no row padding: at width 10, pixel (2,1) starts at byte (1 * 10 +
      // 2) * 3 = 36.
      const unsigned char* r = &rgb[(size_t(y) * w + x) * 3];
      // Packs the bytes as 0xRRGGBB, so 0x12, 0x34, 0x56 become 0x123456. The comparison adds 1
      // for a mismatch and 0 otherwise.
      differ += ImageGetPixel(im, short(x), short(y)) != (XvtColor(r[0]) << 16 | XvtColor(r[1]) << 8 | r[2]);
    }
  return differ;
}

// An image answer arriving into a cache entry through the Orx hook, with
// its arrivals counted; everything is put back at the end.
struct ArrivingAnswer {
  // Static so that the hook, a lambda without captures, can reach it. The constructor sets it back
  // to zero, so only one of these objects should be alive at a time.
  static int arrivals;
  // Initialised before the constructor body runs, so it holds the hooks as they were before the
  // counting one goes in.
  const ImageCacheHooks saved = ImageCacheHooksGet();
  // Only the pointer is kept, so the string must outlive this object; the tests pass literals.
  const char* mime;
  ImageEntry* entry = nullptr;
  DocWriter* writer = nullptr;
  DocStream* stream = nullptr;
  ArrivingAnswer(const char* url, const char* type) : mime(type) {
    arrivals = 0;
    ImageCacheHooks h = saved;
    // Only this hook is replaced; the others stay as they were saved.
    h.arrived = [](ImageEntry*, bool) { ++arrivals; };
    ImageCacheHooksInstall(h);
    entry = ImageEntryNew(nullptr, url, nullptr);
    writer = crud_new_doc(200, mime);
  }
  // Publishes the bytes and feeds what arrived; the answer opens with its first bytes.
  void Arrive(const unsigned char* p, size_t n) {
    // Write, publish, then feed: the stream is opened by the document's key on the first call and
    // kept for later ones. The final false passed to the feed says that more may follow.
    crud_write(writer, p, int32_t(n));
    crud_publish(writer);
    if (!stream) {
      CrudDocInfo info{};
      stream = crud_open(writer->document->key, &info);
    }
    ImageOrxFeed(entry, stream, mime, true, false);
  }
  // Ends the answer in order: the writer is finished first, then one last feed with its final
  // argument true, then the close. At least one Arrive must come before, as only that opens the
  // stream.
  void Finish() {
    crud_finish(writer);
    ImageOrxFeed(entry, stream, mime, true, true);
    crud_close(stream);
    stream = nullptr;
  }
  // The cache is reset while the counting hook is still in place; the saved hooks go back after
  // that.
  ~ArrivingAnswer() {
    ImageCacheTestReset();
    ImageCacheHooksInstall(saved);
    CrudTestReset();
    StoreTestReset();
  }
};
int ArrivingAnswer::arrivals = 0;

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
    // Guards the indexing below: a reference of another size, or an empty one from an unreadable
    // file, stops the test here.
    ASSERT_EQ(size_t(w) * size_t(h) * 3, ref.size());
    int worst = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        XvtColor c = ImageGetPixel(im, short(x), short(y));
        const unsigned char* r = &ref[(size_t(y) * w + x) * 3];
        // Keeps the largest difference of any one channel. A pixel 0x204060 against 0x21, 0x40,
        // 0x5E differs by 1, 0 and 2, which makes worst 2 and fails the check below.
        worst = std::max({worst, std::abs(int(c >> 16) - r[0]), std::abs(int((c >> 8) & 255) - r[1]),
                          std::abs(int(c & 255) - r[2])});
      }
    // One step a channel is allowed because JPEG decoders may round differently.
    EXPECT_LE(worst, 1);
    EXPECT_EQ(ImageGetFormat(im), 2);
    EXPECT_NE(ImageGetScanline(im, 0), nullptr);
    // Column w is one past the last, and a read there answers white.
    EXPECT_EQ(ImageGetPixel(im, short(w), 0), 0xFFFFFFu);
    ImageRelease(im);
  }
}

// Paints a pixmap red as the page, draws the picture over it and sorts each pixel by what is seen:
// the red beneath or the picture's own colour.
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
  // The red must be down before the picture, or there would be nothing to show through.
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
      // Red counts as the page only where the reference is not red itself. Red over a white
      // reference pixel is the page; red over a red one falls to the next branch and counts as the
      // picture.
      if (at == 0xFF0000 && pic != 0xFF0000) ++through;
      else if (at == pic) ++shown;
      else ADD_FAILURE() << x << "," << y << " " << std::hex << at << " " << pic;
    }
  // Both counts must be above zero, or a picture drawn wholly opaque or wholly transparent would
  // pass.
  EXPECT_GT(through, 0);
  EXPECT_GT(shown, 0);
  // A second picture replaces the DIBs of the same object.
  XvtImage before = plain->image;
  ImageObject* same = Decode("plain.gif", plain);
  EXPECT_EQ(same, plain);
  EXPECT_NE(plain->image, before);
  // `same` and `plain` are one object, so it is released once.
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
  // A built-in picture asked for by name is released by its caller, unlike the placeholders below.
  ImageRelease(broken);
  EXPECT_EQ(ImageFromBuiltinResource("no-such-picture.gif"), nullptr);
  // The placeholders are built-in pictures through the player too.
  EXPECT_EQ(ImageBrokenPlaceholder()->ops, &ImageOpsOrx);
  EXPECT_EQ(ImagePendingPlaceholder()->ops, &ImageOpsOrx);
  ImageGetSize(ImageBrokenPlaceholder(), &w, &h);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(ImageFromBuiltinResource(nullptr), nullptr);
}


TEST(OrxBridge, AnOrxAnswerIsFedAsItArrivesIntoItsEntry) {
  // A GIF served as an Orx answer: the player reads foreign pictures too.
  std::vector<unsigned char> gif = Fixture("interlaced.gif");
  // Long enough that the loop below needs at least two pieces after the first ten bytes.
  ASSERT_GT(gif.size(), 600u);
  ArrivingAnswer a("http://example.invalid/pic.orx", "image/x-orx");
  ASSERT_TRUE(a.entry && a.writer);
  // A GIF's signature and screen descriptor take 13 bytes, so ten cannot yet give a picture.
  a.Arrive(gif.data(), 10);
  ASSERT_NE(a.stream, nullptr);
  // The placeholders have the Orx ops as well, so the ops alone can't tell them from an arrived
  // picture; the placeholder test comes first.
  EXPECT_TRUE(ImageIsPlaceholder(a.entry->image) || a.entry->image == nullptr || a.entry->image->ops != &ImageOpsOrx);
  // The last piece is cut to what remains: 700 bytes would go as 300 from 10, 300 from 310 and 90
  // from 610.
  for (size_t at = 10; at < gif.size(); at += 300) a.Arrive(gif.data() + at, std::min<size_t>(300, gif.size() - at));
  a.Finish();
  ImageEntry* e = a.entry;
  ASSERT_NE(e->image, nullptr);
  ASSERT_EQ(e->image->ops, &ImageOpsOrx);
  EXPECT_GT(ArrivingAnswer::arrivals, 0);
  short iw = 0, ih = 0;
  ImageGetSize(e->image, &iw, &ih);
  std::vector<unsigned char> ref = Fixture("interlaced.gif.0.rgb");
  ASSERT_EQ(size_t(iw) * size_t(ih) * 3, ref.size());
  // A sample is enough here. Seven shares no factor with the eight-row pattern of GIF interlacing,
  // so in a tall enough picture the sampled rows touch every pass.
  for (int y = 0; y < ih; y += 7)
    for (int x = 0; x < iw; x += 5) {
      XvtColor c = ImageGetPixel(e->image, short(x), short(y));
      const unsigned char* r = &ref[(size_t(y) * iw + x) * 3];
      ASSERT_EQ(c, XvtColor(r[0]) << 16 | XvtColor(r[1]) << 8 | r[2]) << x << "," << y;
    }
}

TEST(OrxBridge, AnOrxPictureShowsItsExactPixels) {
  std::vector<unsigned char> rgb;
  // The encoder returns the stream and fills rgb with the pixels it should decode to.
  const orxtest::Bytes orx = orxpicture::Stream(&rgb);
  ImageObject* im = ImageFromOrxBytes(orx.data(), orx.size());
  ASSERT_NE(im, nullptr);
  EXPECT_EQ(im->ops, &ImageOpsOrx);
  EXPECT_EQ(im->flags & kImageTransparent, 0u);
  short w = 0, h = 0;
  ImageGetSize(im, &w, &h);
  ASSERT_EQ(w, orxpicture::kWidth);
  ASSERT_EQ(h, orxpicture::kHeight);
  EXPECT_EQ(Differing(im, rgb, w, h), 0);
  EXPECT_EQ(ImageGetFormat(im), 2);
  ImageRelease(im);
  // Cut short before its first data record, or damaged: no picture and no harm.
  EXPECT_EQ(ImageFromOrxBytes(orx.data(), 40), nullptr);
  orxtest::Bytes bad = orx;
  // Changes every seventh byte from 60 on and leaves the start whole; XOR with a nonzero value
  // alters each byte it touches, 0x00 to 0x5A for one.
  for (size_t i = 60; i < bad.size(); i += 7) bad[i] ^= 0x5A;
  // Either outcome is accepted, a picture or null; the call only has to return, and an object it
  // gives is released.
  if (ImageObject* b = ImageFromOrxBytes(bad.data(), bad.size())) ImageRelease(b);
  EXPECT_EQ(ImageFromOrxBytes(nullptr, 10), nullptr);
}

TEST(OrxBridge, AnOrxPictureGrowsRowByRowAsItArrives) {
  std::vector<unsigned char> rgb;
  const orxtest::Bytes orx = orxpicture::Stream(&rgb);
  ArrivingAnswer a("http://example.invalid/grows.orx", "image/orx");
  ASSERT_TRUE(a.entry && a.writer);
  // Half the stream holds the top rows only: they are shown already.
  const size_t half = orx.size() / 2;
  a.Arrive(orx.data(), half);
  ASSERT_NE(a.stream, nullptr);
  ImageObject* early = a.entry->image;
  ASSERT_NE(early, nullptr);
  ASSERT_EQ(early->ops, &ImageOpsOrx);
  // Only the top four rows are compared, since later ones may not have arrived at this point.
  EXPECT_EQ(Differing(early, rgb, orxpicture::kWidth, 4), 0);  // the first record's rows
  // Kept so that the check after Finish proves further arrivals, not just the early ones.
  const int arrivedEarly = ArrivingAnswer::arrivals;
  EXPECT_GT(arrivedEarly, 0);
  for (size_t at = half; at < orx.size(); at += 50) a.Arrive(orx.data() + at, std::min<size_t>(50, orx.size() - at));
  a.Finish();
  // The same pointer as halfway through: the later rows went into the object already shown.
  EXPECT_EQ(a.entry->image, early);  // refined in place
  EXPECT_GT(ArrivingAnswer::arrivals, arrivedEarly);
  EXPECT_EQ(Differing(a.entry->image, rgb, orxpicture::kWidth, orxpicture::kHeight), 0);
}

TEST(OrxBridge, LocalOrxFilesLoadWhole) {
  std::vector<unsigned char> rgb;
  const orxtest::Bytes orx = orxpicture::Stream(&rgb);
  const std::string dir = std::string(BRELVO_BINARY_DIR) + "/orx_local";
  std::filesystem::create_directories(dir);
  auto write = [&](const std::string& name, const orxtest::Bytes& b) {
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(dir + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), long(b.size()));
  };
  write("picture.orx", orx);
  // Forty bytes is the length that gave no picture when decoded from memory above.
  write("cut.orx", orxtest::Bytes(orx.begin(), orx.begin() + 40));
  // The same file as a file URL and as a bare path; both must load.
  for (const std::string& url : {"file://" + dir + "/picture.orx", dir + "/picture.orx"}) {
    SCOPED_TRACE(url);
    ImageEntry* e = ImageGetSync(nullptr, url.c_str(), nullptr, nullptr);
    ASSERT_NE(e, nullptr);
    // Checks two things at once: the loaded bit is set and the broken bit is clear.
    EXPECT_EQ(e->flags & (kEntryLoaded | kEntryBroken), kEntryLoaded);
    ASSERT_EQ(e->image->ops, &ImageOpsOrx);
    EXPECT_EQ(Differing(e->image, rgb, orxpicture::kWidth, orxpicture::kHeight), 0);
  }
  ImageEntry* cut = ImageGetSync(nullptr, ("file://" + dir + "/cut.orx").c_str(), nullptr, nullptr);
  ASSERT_NE(cut, nullptr);
  EXPECT_TRUE(cut->flags & kEntryBroken);
  EXPECT_EQ(cut->image, ImageBrokenPlaceholder());
  ImageCacheTestReset();
}

// The page fixture's picture is the encoder's; BRELVO_UPDATE_GOLDENS=1 writes it again.
TEST(OrxBridge, PageFixturePictureIsTheEncoders) {
  const orxtest::Bytes orx = orxpicture::Stream();
  const char* update = std::getenv("BRELVO_UPDATE_GOLDENS");
  // Only the exact value "1" rewrites the fixture. The comparison below then reads back what was
  // just written; otherwise it checks the stored file.
  if (update && std::string(update) == "1")
    std::ofstream(orxpicture::FixturePath(), std::ios::binary)
        .write(reinterpret_cast<const char*>(orx.data()), long(orx.size()));
  std::ifstream f(orxpicture::FixturePath(), std::ios::binary);
  const orxtest::Bytes have{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  // A fixture that can't be read gives no bytes and fails here, with its path in the message.
  EXPECT_EQ(have, orx) << orxpicture::FixturePath();
}
