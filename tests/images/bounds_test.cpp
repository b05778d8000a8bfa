// A GIF stream ends at its trailer, so no frame can start that nobody owns.
#include <gtest/gtest.h>

#include <string>

#include "image_test_util.h"

using namespace imgtest;

namespace {

// A 1 x 1 frame at the origin: no table, LZW codes clear, 1, end.
const unsigned char kFrame[] = {',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0};

std::vector<unsigned char> GifOf(int framesBefore, int framesAfterTrailer) {
  std::vector<unsigned char> b = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
  for (int i = 0; i < framesBefore; ++i) b.insert(b.end(), kFrame, kFrame + sizeof kFrame);
  b.push_back(';');
  for (int i = 0; i < framesAfterTrailer; ++i) b.insert(b.end(), kFrame, kFrame + sizeof kFrame);
  return b;
}

}  // namespace

TEST(GifStreamEnd, NoFrameStartsAfterTheTrailerNorAfterTheFramesAreTaken) {
  const std::vector<unsigned char> bytes = GifOf(2, 2);
  // All at once, then pumped again as a download's last call does.
  MemorySource mem;
  mem.data = bytes.data();
  mem.size = bytes.size();
  GifImageBuilder* b = GifBuilderNew(mem.source());
  GifBuilderPump(b);
  int16_t* delays = nullptr;
  XvtImage* frames = GifBuilderTakeFrames(b, &delays);
  ASSERT_NE(frames, nullptr);
  XvtImage again = GifBuilderPump(b);
  EXPECT_EQ(GifBuilderFrameCount(b), 2);
  EXPECT_TRUE(again == frames[0] || again == frames[1]);
  GifBuilderDelete(b);
  for (XvtImage* f = frames; *f; ++f) xvt_image_destroy(*f);
  myfree(frames);
  myfree(delays);

  // A byte at a time: every pump after the trailer reads nothing more.
  mem.size = 0;
  mem.position = 0;
  mem.complete = false;
  b = GifBuilderNew(mem.source());
  while (mem.size < bytes.size()) {
    ++mem.size;
    GifBuilderPump(b);
  }
  EXPECT_EQ(GifBuilderFrameCount(b), 2);
  EXPECT_FALSE(GifBuilderFailed(b));
  frames = GifBuilderTakeFrames(b, &delays);
  GifBuilderDelete(b);
  ASSERT_NE(frames, nullptr);
  for (XvtImage* f = frames; *f; ++f) xvt_image_destroy(*f);
  myfree(frames);
  myfree(delays);

  // One frame before the trailer stays a still picture.
  std::vector<XvtImage> one = GifFrames(GifOf(1, 3));
  ASSERT_EQ(one.size(), 1u);
  xvt_image_destroy(one[0]);
}
