// Playing streams through the virtual device: recorded sound against the
// source, positions on the driven clock, backlog and stall rules.
#include <cstdio>

#include "audio_fixture.h"

using namespace kxatest;

namespace {

// Plays a whole stream at 8000 Hz and returns what the device recorded.
std::vector<int16_t> PlayAndRecord(AudioTest* t, const std::vector<uint8_t>& stream, int bits, int* rate,
                                   const std::string& wav) {
  (void)t;
  // Both settings must be in place before the play starts, because the format is chosen then.
  EXPECT_EQ(KxASet("SampleRate", "8"), 0);
  EXPECT_EQ(KxASet("SampleSize", bits == 8 ? "8" : "16"), 0);
  uint32_t id = 0;
  EXPECT_EQ(KxAOpen(&id), 0);
  int32_t used = 0;
  EXPECT_EQ(KxAInputStream(id, stream.data(), int32_t(stream.size()), &used), 0);
  EXPECT_EQ(KxAStartPlay(id, 0), 0);
  Report r{};
  // At most 400 steps of 100 ms, or 40 seconds on the driven clock. A play that never ends then
  // fails the state check below instead of hanging.
  for (int i = 0; i < 400; ++i) {
    xvt_wave_virtual_advance(100);
    KxAHeartbeat();
    KxAGetReport(id, &r, sizeof r);
    if (r.state == KXA_STATE_STOPPED) break;
  }
  EXPECT_EQ(r.state, KXA_STATE_STOPPED);
  EXPECT_EQ(r.reason, KXA_STOP_END);
  StopEngine();  // closes the device and completes the WAV file
  return SoxReadWav(wav, rate);
}

}  // namespace

TEST_F(AudioTest, AdpcmStreamPlaysTheSourceSound) {
  if (!HaveSox()) GTEST_SKIP() << "sox is not installed (scripts/setup installs it)";
  auto src = Sine(2000, 2400, 200, 12000);
  EncodeOptions o;
  auto out = [&] {
    int rate = 0;
    auto v = PlayAndRecord(this, EncodeStream(src, o), 16, &rate, wav);
    EXPECT_EQ(rate, 8000);
    return v;
  }();
  // Ten 240 ms blocks at 8000 Hz, exactly.
  ASSERT_EQ(out.size(), 19200u);
  auto ref = SoxResample(src, 2000, 8000, wav + ".src.raw");
  // The resampler's length may differ a little from the exact 19200, so only a lower bound is
  // checked. RmsDiff compares as far as the shorter one goes.
  ASSERT_GE(ref.size(), 19000u);
  // ADPCM and linear interpolation (which alone loses about 3% of a sine at a
  // tenth of the source rate) against sox's resampler: within 6% of the
  // amplitude (edges skipped for the resampler's filter).
  EXPECT_LT(RmsDiff(out, ref, 200), 720.0);
}

TEST_F(AudioTest, EightBitPcmStreamPlaysTheSourceSound) {
  if (!HaveSox()) GTEST_SKIP() << "sox is not installed (scripts/setup installs it)";
  auto src = Sine(1000, 1200, 100, 20000);
  EncodeOptions o;
  // Codec 0 stores plain 8-bit samples, so the loss comes from interpolation and rounding alone.
  o.codec = 0;
  o.rate = 1000;
  int rate = 0;
  auto out = PlayAndRecord(this, EncodeStream(src, o), 8, &rate, wav);
  EXPECT_EQ(rate, 8000);
  // 1200 ms at 8000 Hz.
  ASSERT_EQ(out.size(), 9600u);
  auto ref = SoxResample(src, 1000, 8000, wav + ".src.raw");
  // Interpolation loss as above plus 8-bit steps of 256: within 4.5% of the amplitude.
  EXPECT_LT(RmsDiff(out, ref, 200), 900.0);
}

TEST_F(AudioTest, PositionsFollowTheDrivenClock) {
  EncodeOptions o;
  uint32_t id = OpenWith(EncodeStream(Sine(2000, 4800, 300, 8000), o));
  ASSERT_EQ(KxASet("SampleRate", "8"), 0);
  ASSERT_EQ(KxAStartPlay(id, 0), 0);
  EXPECT_EQ(Rep(id).state, KXA_STATE_PLAYING);
  EXPECT_EQ(Rep(id).position, 0);
  Run(500);
  EXPECT_EQ(Rep(id).position, 500);
  Run(700);  // past the end of the first 960 ms buffer
  EXPECT_EQ(Rep(id).position, 1200);
  int32_t pos = -1;
  ASSERT_EQ(KxATerminatePlay(id, &pos), 0);
  EXPECT_EQ(pos, 1200);
  EXPECT_EQ(Rep(id).state, KXA_STATE_STOPPED);
  EXPECT_EQ(Rep(id).reason, KXA_STOP_TERMINATED);
  Run(1000);
  EXPECT_EQ(Rep(id).position, 1200);  // stopped: the clock no longer counts
  // Resuming where it stopped.
  ASSERT_EQ(KxAStartPlay(id, pos), 0);
  EXPECT_EQ(Rep(id).position, 1200);
  Run(240);
  EXPECT_EQ(Rep(id).position, 1440);
  auto st = Status();
  // Words 2 and 3 show that a stream is playing and which one. Words 6 and 7 give its format, 8
  // kHz and 16 bits.
  EXPECT_EQ(st[2], 1);
  EXPECT_EQ(st[3], int32_t(id));
  EXPECT_EQ(st[6], 8);
  EXPECT_EQ(st[7], 16);
  // Ends by itself with reason 1 and never reports a position going back.
  int last = 0;
  // 3360 ms are left, so the 80 steps of 100 ms are more than enough and only guard against a play
  // that never ends.
  for (int i = 0; i < 80 && Rep(id).state == KXA_STATE_PLAYING; ++i) {
    Run(100);
    EXPECT_GE(Rep(id).position, last);
    last = Rep(id).position;
  }
  EXPECT_EQ(Rep(id).state, KXA_STATE_STOPPED);
  EXPECT_EQ(Rep(id).reason, KXA_STOP_END);
}

TEST_F(AudioTest, PlayStartsOnlyOnceTheOriginalBacklogIsBuffered) {
  EncodeOptions o;
  // Without this the encoded end would let the play start at once, whatever the backlog.
  o.end = false;
  auto blocks = EncodeBlocks(Sine(2000, 240 * 40, 250, 8000), o);
  uint32_t id = 0;
  ASSERT_EQ(KxAOpen(&id), 0);
  // Adds the entries from up to but not including to. Entry 0 is the header, so 17 entries hold 16
  // blocks. A failed ASSERT leaves only the lambda, not the test.
  auto feed = [&](size_t from, size_t to) {
    auto seg = SegmentOf(blocks, from, to);
    ASSERT_EQ(KxAInputSegment(id, 55, seg.data(), int32_t(seg.size())), 0);
  };
  feed(0, 17);  // header and 16 blocks: 3840 ms
  EXPECT_EQ(Rep(id).buffered, 3840);
  ASSERT_EQ(KxAStartPlay(id, 0), 0);
  Run(2000);
  // Status word 5 is the sound buffered but not yet decoded. It still holds all 3840 ms after 2000
  // ms of clock, although the start itself was accepted.
  EXPECT_EQ(Status()[5], 3840) << "nothing may be decoded below the original backlog";
  // Three more blocks make 19 x 240 = 4560 ms, just over the 4500 needed.
  feed(17, 20);  // 4560 ms
  Run(200);
  EXPECT_LT(Status()[5], 4560) << "play starts once 4500 ms are buffered";
}

TEST_F(AudioTest, AStallWaitsForTwiceTheBreakBacklog) {
  EncodeOptions o;
  o.end = false;
  auto blocks = EncodeBlocks(Sine(2000, 240 * 80, 250, 8000), o);
  uint32_t id = 0;
  ASSERT_EQ(KxAOpen(&id), 0);
  size_t fed = 0;
  // Continues from the last entry fed, so the blocks stay in order and the header goes in only
  // once.
  auto feedTo = [&](size_t to) {
    auto seg = SegmentOf(blocks, fed, to);
    ASSERT_EQ(KxAInputSegment(id, 55, seg.data(), int32_t(seg.size())), 0);
    fed = to;
  };
  feedTo(20);  // 19 blocks: 4560 ms
  ASSERT_EQ(KxAStartPlay(id, 0), 0);
  // 8000 ms is well past the 4560 buffered, so the stream runs out without an end mark and stalls.
  Run(8000);
  EXPECT_EQ(Status()[5], 0) << "all buffered sound was decoded and the stream ran dry";
  // 50 x 240 is exactly 12000 ms. The backlog has to exceed twice the break backlog, so reaching
  // it is not enough.
  feedTo(20 + 50);  // 12000 ms ahead: not more than 6000 x 2
  Run(3000);
  EXPECT_EQ(Status()[5], 12000) << "still waiting";
  // A stall is not a stop: the stream still counts as playing while it waits.
  EXPECT_EQ(Rep(id).state, KXA_STATE_PLAYING);
  // One block more passes the limit and the play resumes without another start.
  feedTo(20 + 51);  // 12240 ms ahead
  Run(1500);
  EXPECT_LT(Status()[5], 12240) << "resumed";
}

TEST_F(AudioTest, ABreakPointPausesUntilTwiceTheBreakBacklog) {
  EncodeOptions o;
  o.end = false;
  // Blocks count from 0, so 16 blocks or 3840 ms play before the break. Of the 4800 ms fed first,
  // 960 are then left.
  o.breaks = {16};
  auto blocks = EncodeBlocks(Sine(2000, 240 * 80, 250, 8000), o);
  uint32_t id = 0;
  ASSERT_EQ(KxAOpen(&id), 0);
  size_t fed = 0;
  auto feedTo = [&](size_t to) {
    auto seg = SegmentOf(blocks, fed, to);
    ASSERT_EQ(KxAInputSegment(id, 55, seg.data(), int32_t(seg.size())), 0);
    fed = to;
  };
  feedTo(21);  // 20 blocks: 4800 ms; the break point is block 16
  ASSERT_EQ(KxAStartPlay(id, 0), 0);
  Run(6000);
  // Taken with 960 ms ahead and no further break point: held there.
  EXPECT_EQ(Status()[5], 960);
  // 46 blocks add 11040 ms to the 960 held back. The total is again exactly 12000, so the play
  // keeps waiting.
  feedTo(21 + 46);  // 12000 ms ahead
  Run(2000);
  EXPECT_EQ(Status()[5], 12000);
  // The 47th block brings 12240 ms, and decoding goes on.
  feedTo(21 + 47);
  Run(1500);
  EXPECT_LT(Status()[5], 12240) << "resumed after the break";
}

TEST_F(AudioTest, AHeldDeviceEndsThePlayWithoutClosing) {
  EncodeOptions o;
  uint32_t id = OpenWith(EncodeStream(Sine(2000, 480, 250, 8000), o));
  // Taking the device before the play makes the stream its holder, so the end of the play leaves
  // it open. A second request from the holder then answers KXA_DeviceActive.
  ASSERT_EQ(KxAGetDevice(id), 0);
  ASSERT_EQ(KxAStartPlay(id, 0), 0);
  Run(3000);
  EXPECT_EQ(Rep(id).state, KXA_STATE_STOPPED);
  EXPECT_EQ(Rep(id).reason, KXA_STOP_END);
  EXPECT_EQ(KxAGetDevice(id), KXA_DeviceActive) << "still held open";
  EXPECT_EQ(KxAReleaseDevice(id), 0);
}

TEST_F(AudioTest, AMarkedEndStartsAtOnce) {
  EncodeOptions o;
  o.end = false;
  auto blocks = EncodeBlocks(Sine(2000, 480, 250, 8000), o);
  uint32_t id = 0;
  ASSERT_EQ(KxAOpen(&id), 0);
  auto seg = SegmentOf(blocks, 0, blocks.size());
  ASSERT_EQ(KxAInputSegment(id, 55, seg.data(), int32_t(seg.size())), 0);
  ASSERT_EQ(KxASetEOFMark(id), 0);
  ASSERT_EQ(KxAStartPlay(id, 0), 0);
  // Checked before the clock moves. The 480 ms are far below the original backlog but fit in the
  // first 960 ms buffer, and the end mark says no more will come.
  EXPECT_EQ(Status()[5], 0) << "both blocks decoded in the first fill";
  Run(3000);
  EXPECT_EQ(Rep(id).state, KXA_STATE_STOPPED);
  EXPECT_EQ(Rep(id).reason, KXA_STOP_END);
}

TEST_F(AudioTest, BusyOrMissingDeviceGivesItsStatus) {
  EncodeOptions o;
  uint32_t id = OpenWith(EncodeStream(Sine(2000, 480, 250, 8000), o));
  // Only the next open fails. The stream keeps its sound, so the same start succeeds below.
  xvt_wave_fail_next_open();
  EXPECT_EQ(KxAStartPlay(id, 0), KXA_BadOpen);
  Report r = Rep(id);
  EXPECT_EQ(r.state, KXA_STATE_STOPPED);
  EXPECT_EQ(r.reason, KXA_STOP_ERROR);
  EXPECT_EQ(r.error, KXA_BadOpen);
  EXPECT_EQ(KxAStartPlay(id, 0), 0) << "a later try opens the device";
  // Holding the device.
  EXPECT_EQ(KxAGetDevice(id), KXA_DeviceActive);
  StopEngine();
  xvt_wave_use_none();
  // The engine starts even with no device, and streams can still be filled. Only playing and the
  // volume call report the lack of one.
  ASSERT_EQ(KxAStartUp(), 0);
  EXPECT_EQ(Status()[0], 0);
  id = OpenWith(EncodeStream(Sine(2000, 480, 250, 8000), o));
  EXPECT_EQ(KxAStartPlay(id, 0), KXA_HardwareFail);
  uint32_t vol[2];
  EXPECT_EQ(KxAGetVolume(vol), KXA_InitErr);
}

TEST_F(AudioTest, HeldDeviceStaysOpenBetweenPlays) {
  EncodeOptions o;
  uint32_t a = OpenWith(EncodeStream(Sine(2000, 960, 250, 8000), o));
  uint32_t b = OpenWith(EncodeStream(Sine(2000, 960, 250, 8000), o));
  ASSERT_EQ(KxAGetDevice(a), 0);
  // Only the stream that took the device may give it back.
  EXPECT_EQ(KxAReleaseDevice(b), KXA_DeviceHeld);
  ASSERT_EQ(KxAStartPlay(a, 0), 0);
  Run(300);
  int32_t pos = 0;
  ASSERT_EQ(KxATerminatePlay(a, &pos), 0);
  EXPECT_EQ(pos, 300);
  // The held device serves other streams too: b plays on it though a is the holder, and its
  // position counts from its own start.
  ASSERT_EQ(KxAStartPlay(b, 0), 0);
  Run(200);
  EXPECT_EQ(Rep(b).position, 200);
  EXPECT_EQ(KxAReleaseDevice(a), 0);
  EXPECT_EQ(KxAReleaseDevice(a), 0) << "not active: nothing to do";
}

TEST_F(AudioTest, FormatChoiceFollowsTheDeviceAndTheSettings) {
  StopEngine();
  // Leaves the device only its 8-bit formats at 11025 and 8000 Hz, which are bits 1 and 16 in the
  // status word.
  WaveCaps only11k8{true, false, false, false, true, 1};
  xvt_wave_virtual_caps(&only11k8);
  ASSERT_EQ(KxAStartUp(), 0);
  EXPECT_EQ(Status()[1], 1 | 16);
  EncodeOptions o;
  uint32_t id = OpenWith(EncodeStream(Sine(2000, 960, 250, 8000), o));
  // The rate of 0 leaves that choice open, but 16 bits is a demand. The device has no 16-bit
  // format, so the start fails instead of falling back to 8 bits.
  int32_t params[5] = {0, 16, 0, 0, 0};
  ASSERT_EQ(KxASetPlayParameters(id, params, sizeof params), 0);
  EXPECT_EQ(KxAStartPlay(id, 0), KXA_BadCaps);
  EXPECT_EQ(Rep(id).error, KXA_BadCaps);
  StopEngine();
  xvt_wave_virtual_caps(nullptr);
  ASSERT_EQ(KxAStartUp(), 0);
  EXPECT_EQ(Status()[1], 1 | 2 | 4 | 8 | 16 | 32);
  id = OpenWith(EncodeStream(Sine(2000, 960, 250, 8000), o));
  ASSERT_EQ(KxASet("SampleRate", "11"), 0);
  ASSERT_EQ(KxAStartPlay(id, 0), 0);
  EXPECT_EQ(Status()[6], 11);
  EXPECT_EQ(Status()[7], 16);
  // The end position is optional, so a null pointer is accepted. The play is stopped so that the
  // next start picks its format again.
  KxATerminatePlay(id, nullptr);
  ASSERT_EQ(KxASet("SampleRate", "22"), 0);
  ASSERT_EQ(KxAStartPlay(id, 0), 0);
  EXPECT_EQ(Status()[6], 22) << "unset size: 16-bit before 8-bit";
  EXPECT_EQ(Status()[7], 16);
}
