// Decoding while the bytes arrive: GIF and JPEG fed a little at a time give
// the same picture as the whole file, and show a prefix of rows (or coarse
// passes) on the way.
#include <gtest/gtest.h>

#include "image_test_util.h"

using namespace imgtest;

namespace {

// Returns only the last frame and destroys the earlier ones. The caller owns what comes back,
// which is null when nothing decoded.
XvtImage WholeGif(const std::vector<unsigned char>& b) {
  std::vector<XvtImage> f = GifFrames(b);
  // Comparing i + 1 with the size, not i with size - 1, keeps an empty vector from wrapping the
  // unsigned value.
  for (size_t i = 0; i + 1 < f.size(); ++i) xvt_image_destroy(f[i]);
  return f.empty() ? nullptr : f.back();
}

// Rows of `part` that equal `final` from the top, then at most one row
// partly decoded, then rows still holding the fill colour `fill`.
bool IsRowPrefix(XvtImage part, XvtImage final, XvtColor fill) {
  short w = 0, h = 0;
  xvt_image_get_dimensions(final, &w, &h);
  // With 46 rows of which 0-19 match, y stops at 20, row 20 is passed over unchecked, and rows
  // 21-45 must hold nothing but the fill. When all rows match, both later steps are skipped and
  // the answer is true.
  int y = 0;
  while (y < h && SameRows(part, final, y, y + 1)) ++y;
  if (y < h) ++y;  // the row being decoded
  for (; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (xvt_image_get_pixel(part, static_cast<short>(x), static_cast<short>(y)) != fill) return false;
  return true;
}

}  // namespace

TEST(GifProgressive, ByteByByteEqualsWholeAndShowsRowsFromTheTop) {
  const std::string& dir = OracleDir();
  // Without the oracle directory the test passes with nothing checked.
  if (dir.empty()) return;
  for (const char* name : {"rose.gif", "rose_i.gif", "anim.gif", "transparent.gif"}) {
    SCOPED_TRACE(name);
    const std::vector<unsigned char> bytes = ReadBytes(dir + "/" + name);
    XvtImage whole = WholeGif(bytes);
    ASSERT_NE(whole, nullptr);
    MemorySource mem;
    mem.data = bytes.data();
    // This stays false even after the last byte, so the final picture cannot depend on being told
    // that the data has ended.
    mem.complete = false;
    GifImageBuilder* b = GifBuilderNew(mem.source());
    const bool interlaced = std::string(name) == "rose_i.gif";
    if (!interlaced) GifBuilderNoProgressive(b);
    XvtImage im = nullptr;
    bool sawCoarse = false;
    for (size_t n = 1; n <= bytes.size(); ++n) {
      mem.size = n;
      im = GifBuilderPump(b);
      if (std::string(name) == "rose.gif" && im && n % 97 == 0) {  // every 97 bytes
        // The fill is sampled from row 45, which is still untouched while rows above it arrive.
        // Once that row equals the final picture the sample would be a picture pixel, hence the
        // condition below.
        const XvtColor fill = xvt_image_get_pixel(im, 0, static_cast<short>(45));
        if (!SameRows(im, whole, 45, 46)) {
          EXPECT_TRUE(IsRowPrefix(im, whole, fill)) << "after " << n << " bytes";
        }
      }
      // The coarse look is examined once, at the first length where row 8 is final. The continue
      // only ends the turn for this byte; pumping goes on with the next one.
      if (interlaced && im && !sawCoarse && GifBuilderFrameCount(b) == 1) {
        // Once row 8 of the first pass is there, rows 1-7 repeat row 0.
        if (!SameRows(im, whole, 8, 9)) continue;
        sawCoarse = true;
        for (int r = 1; r < 8; ++r)
          for (int x = 0; x < 70; x += 7)
            EXPECT_EQ(xvt_image_get_pixel(im, static_cast<short>(x), static_cast<short>(r)), xvt_image_get_pixel(im, static_cast<short>(x), 0));
      }
    }
    if (interlaced) {
      // Without this, a decoder that never showed the coarse pass would skip the comparisons above
      // and still pass.
      EXPECT_TRUE(sawCoarse);
    }
    EXPECT_FALSE(GifBuilderFailed(b));
    std::vector<XvtImage> all;
    int16_t* delays = nullptr;
    // A null result means there is no frame list and im is the picture to compare and destroy.
    // Otherwise the last frame is compared, the same one WholeGif keeps.
    XvtImage* frames = GifBuilderTakeFrames(b, &delays);
    EXPECT_TRUE(SameRows(frames ? frames[GifBuilderFrameCount(b) - 1] : im, whole, 0, 32767));
    GifBuilderDelete(b);
    if (frames) {
      // The list ends with a null entry. The images, the list and the delays are freed separately,
      // after the builder has gone.
      for (XvtImage* f = frames; *f; ++f) xvt_image_destroy(*f);
      myfree(frames);
      myfree(delays);
    } else {
      xvt_image_destroy(im);
    }
    xvt_image_destroy(whole);
  }
}

TEST(GifProgressive, AnimationFramesDelaysAndTheirList) {
  const std::string& dir = OracleDir();
  if (dir.empty()) return;
  const std::vector<unsigned char> bytes = ReadBytes(dir + "/anim.gif");
  MemorySource mem;
  mem.data = bytes.data();
  mem.size = bytes.size();
  GifImageBuilder* b = GifBuilderNew(mem.source());
  GifBuilderPump(b);
  int16_t* delays = nullptr;
  XvtImage* frames = GifBuilderTakeFrames(b, &delays);
  ASSERT_NE(frames, nullptr);
  int n = 0;
  while (frames[n]) ++n;
  EXPECT_EQ(n, 4);
  // Four frames give five entries, the last a closing 0. The third frame's own delay is also 0, so
  // a 0 cannot be used to find the end of the list.
  const int16_t want[5] = {10, 20, 0, 30, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(delays[i], want[i]) << i;
  GifBuilderDelete(b);
  // An image object takes them; releasing it frees every frame once.
  ImageObject* obj = ImageNew(&ImageOpsXvt);
  // From here the object owns the frames and delays, so the test frees neither itself.
  ImageSetFrames(obj, frames, delays);
  EXPECT_EQ(obj->frameCount, 4);
  EXPECT_EQ(obj->image, frames[0]);
  EXPECT_TRUE(obj->flags & kImageReplaced);
  ImageRelease(obj);
}

TEST(JpegProgressive, ByteByByteEqualsWholeWithCoarsePassesFirst) {
  const std::string& dir = OracleDir();
  if (dir.empty()) return;
  for (const char* name : {"bigprog.jpg", "base.jpg", "grey.jpg"}) {
    SCOPED_TRACE(name);
    const std::vector<unsigned char> bytes = ReadBytes(dir + "/" + name);
    XvtImage whole = JpegReadMemory(bytes.data(), bytes.size());
    ASSERT_NE(whole, nullptr);
    MemorySource mem;
    mem.data = bytes.data();
    mem.complete = false;
    JpegStreamJob* job = JpegStreamNew(mem.source());
    ASSERT_NE(job, nullptr);
    XvtImage im = nullptr;
    int r = 0;
    int coarse = 0;
    const size_t step = std::string(name) == "bigprog.jpg" ? 1 : 3;
    // The bound goes one step past the size so that the last bytes are not left out: with 1000
    // bytes and a step of 3, n runs 999, then 1002, which is cut to 1000.
    for (size_t n = step; r == 0 && n <= bytes.size() + step; n += step) {
      mem.size = std::min(n, bytes.size());
      const int passes = JpegStreamPasses(job);
      r = JpegStreamPump(job, &im);
      // Counts a pump only if it finished a pass and the picture still differs from the final one,
      // so the last pass does not count as coarse.
      if (JpegStreamPasses(job) > passes && r == 0 && im && !SameRows(im, whole, 0, 32767)) ++coarse;
      if (n == bytes.size() / 2 && std::string(name) == "base.jpg") {
        // A baseline picture fills from the top: the top rows are final.
        EXPECT_TRUE(SameRows(im, whole, 0, 8));
        EXPECT_FALSE(SameRows(im, whole, 40, 46));
      }
    }
    // If the job is still waiting after the last byte, it is told that the data has ended and
    // pumped once more.
    if (r == 0) {
      JpegStreamEnd(job);
      r = JpegStreamPump(job, &im);
    }
    EXPECT_EQ(r, 1);
    if (std::string(name) == "bigprog.jpg") {
      EXPECT_GE(coarse, 2) << "coarse passes shown before the end";
    }
    EXPECT_TRUE(SameRows(im, whole, 0, 32767));
    JpegStreamDelete(job);
    xvt_image_destroy(im);
    xvt_image_destroy(whole);
  }
}

TEST(JpegProgressive, ShortTransferEndsWithWhatArrivedAndEmptyIsAnError) {
  const std::string& dir = OracleDir();
  if (dir.empty()) return;
  const std::vector<unsigned char> bytes = ReadBytes(dir + "/base.jpg");
  MemorySource mem;
  mem.data = bytes.data();
  mem.size = bytes.size() * 2 / 3;
  mem.complete = false;
  JpegStreamJob* job = JpegStreamNew(mem.source());
  XvtImage im = nullptr;
  // 0 means the job wants more data. Only after JpegStreamEnd does the same two thirds of the file
  // count as a finished picture.
  EXPECT_EQ(JpegStreamPump(job, &im), 0);
  JpegStreamEnd(job);
  EXPECT_EQ(JpegStreamPump(job, &im), 1);
  ASSERT_NE(im, nullptr);
  JpegStreamDelete(job);
  xvt_image_destroy(im);

  MemorySource empty;
  empty.complete = false;
  job = JpegStreamNew(empty.source());
  EXPECT_EQ(JpegStreamPump(job, &im), 0);
  JpegStreamEnd(job);
  EXPECT_EQ(JpegStreamPump(job, &im), -1);
  // im still held the handle destroyed above, so this passes only if a pump has set it to null.
  EXPECT_EQ(im, nullptr);
  JpegStreamDelete(job);
}

TEST(JpegProgressive, ArithmeticCodedPicturesAreRefused) {
  const std::string& dir = OracleDir();
  if (dir.empty()) return;
  const std::vector<unsigned char> bytes = ReadBytes(dir + "/arith.jpg");
  // A missing fixture would also decode to null, so the bytes must be there for the refusal to
  // mean anything.
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(JpegReadMemory(bytes.data(), bytes.size()), nullptr);
  const std::string path = dir + "/arith.jpg";
  // The two readers report failure differently: the one for memory returns null, the one for files
  // the broken-image picture.
  EXPECT_EQ(JpegReadFile(path.c_str()), ImageBrokenXvt());
}
