// orxmidi and orxshow: MIDI segments are taken and nothing plays; no stream
// is a slide show.
#include <gtest/gtest.h>

#include "orxmidi/orxmidi.h"
#include "orxshow/orxshow.h"

TEST(OrxStubs, MidiTakesSegmentsAndSaysItCannotPlay) {
  ASSERT_EQ(KxMDStartUp(), 0);
  uint32_t s = 0;
  ASSERT_EQ(KxMDOpen(&s), 0);
  const uint8_t seg[] = {1, 2, 3};
  EXPECT_EQ(KxMDInputSegment(s, 62, seg, 3), 0);
  EXPECT_EQ(KxMDSetEOFMark(s), 0);
  EXPECT_EQ(KxMDGetDevice(s), KXMD_NOTAVAILABLE);
  EXPECT_EQ(KxMDStartPlay(s, 0), KXMD_NOTAVAILABLE);
  // Filled with nines so that the zero read back must come from the call; 24 is the array's size
  // in bytes.
  int32_t report[6] = {9, 9, 9, 9, 9, 9};
  EXPECT_EQ(KxMDGetReport(s, report, 24), 0);
  EXPECT_EQ(report[0], 0);
  EXPECT_EQ(KxMDClose(s), 0);
  // The closed stream's number is refused, while the same segment was accepted when it was open.
  EXPECT_EQ(KxMDInputSegment(s, 62, seg, 3), KXMD_BADSTREAM);
  EXPECT_EQ(KxMDShutDown(), 0);
}

TEST(OrxStubs, ShowFindsNoShow) {
  int32_t info[24] = {96};
  // A nonzero start shows that the call clears this word. Words are named by byte offset, so word
  // 16 is info[4].
  info[4] = 7;
  const uint8_t data[] = {'K', 'X', 3, 0, 0, 0, 0, 0};
  ASSERT_EQ(KxSGetStreamInfo(data, 8, info), 0);
  EXPECT_EQ(info[0], 96);
  EXPECT_EQ(info[4], 0) << "word 16: not a slide show";
  EXPECT_EQ(info[3], 1) << "word 12: the question is settled";
  // Preset to 5 to show that a failed open still zeroes the handle.
  uint32_t show = 5;
  EXPECT_EQ(KxSOpen(&show, nullptr), KXS_NOTAVAILABLE);
  EXPECT_EQ(show, 0u);
}
