// The sound block format by hand-made bytes: what orxsdec reads from them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "orxsdec/orxsdec.h"

namespace {

struct Decoded {
  int32_t answer, produced;
  uint32_t status;
  std::vector<int16_t> samples;
};

// Runs one block, given without its length byte, through a fresh decoder, so no state carries over
// between calls. The work buffer belongs to this function and outlives the decoder, which is
// destroyed before return.
Decoded Decode(const std::vector<uint8_t>& block, int mode = 0, int flags = 0, int pause = 0) {
  KxaDecodeHook();
  KxaDecodeParams p{mode, flags};
  int32_t need = 0;
  EXPECT_EQ(KxaDecodeWorkSpaceNeeded(&need, &p), 0);
  std::vector<uint8_t> work(static_cast<size_t>(need));
  KxaDecoder* d = nullptr;
  EXPECT_EQ(KxaDecodeCreate(&d, &p, work.data()), 0);
  std::vector<int16_t> out(22050);
  Decoded r{};
  r.answer = KxaDecodeBlock(d, block.data(), int32_t(block.size()), out.data(), &r.produced, &r.status, pause);
  // The decoder reports bytes, hence the halving for 16-bit samples; nothing produced leaves the
  // vector empty.
  out.resize(size_t(r.produced > 0 ? r.produced / 2 : 0));
  r.samples = out;
  KxaDecodeDestroy(d);
  return r;
}

}  // namespace

TEST(SoundFormat, Pcm8BlockIsInterpolatedToTheOutputRate) {
  // 10 ms at 1000 Hz: 10 samples, 0x80 then 0x90 (0 and 4096).
  std::vector<uint8_t> b = {'D', 0, 10, 0, 10, 0x80, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90};
  Decoded r = Decode(b);
  ASSERT_EQ(r.answer, 0);
  EXPECT_EQ(r.status, KXA_DEC_TIME);
  // 80 samples for 10 ms means 8000 Hz output, eight for each source sample.
  ASSERT_EQ(r.samples.size(), 80u);
  EXPECT_EQ(r.samples[0], 0);
  // Halfway between source samples 0 and 1, which land on outputs 0 and 8: (0 + 4096) / 2.
  EXPECT_EQ(r.samples[4], 2048);
  EXPECT_EQ(r.samples[8], 4096);
  EXPECT_EQ(r.samples[79], 4096);
}

TEST(SoundFormat, ImaBlockDecodesByHand) {
  // 5 ms at 2000 Hz: 10 samples from predictor 0, step index 0. Code 7 adds
  // 0 + 1 + 3 + 7 = 11 (index 8); code 0 adds 16 >> 3 = 2 (index 7).
  std::vector<uint8_t> b = {'D', 0, 5, 1, 20, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00};
  Decoded r = Decode(b);
  ASSERT_EQ(r.answer, 0);
  ASSERT_EQ(r.samples.size(), 40u);
  EXPECT_EQ(r.samples[0], 11);
  // Four outputs come from each source sample here, so output 4 is the second one, taken from the
  // high nibble of 0x07.
  EXPECT_EQ(r.samples[4], 13);
}

TEST(SoundFormat, QueriesAndMalformedBlocks) {
  struct Case {
    std::vector<uint8_t> block;
    int32_t answer;
    uint32_t flags;
    int32_t ms;
  } cases[] = {
      {{'H', 1, 1, 20}, 0, 0, 0},
      {{'D', 1, 240, 0, 10}, 0, KXA_BLOCK_BREAK, 240},
      {{'E'}, 0, KXA_BLOCK_END, 0},
      {{'Z', 0}, KXA_SD_BADBLOCK, 0, 0},
      {{'D', 0}, KXA_SD_BADBLOCK, 0, 0},
  };
  for (const Case& c : cases) {
    // Starting at 99 shows that an accepted query really writes its zeros.
    uint32_t flags = 99;
    int32_t ms = 99;
    EXPECT_EQ(KxaDBlockQuery(c.block.data(), int32_t(c.block.size()), &flags, &ms), c.answer);
    if (c.answer == 0) {
      EXPECT_EQ(flags, c.flags);
      EXPECT_EQ(ms, c.ms);
    }
  }
  KxaSoundHeader h{};
  // The last byte is the rate in hundreds of Hz: 20 is accepted as 2000, 41 is refused.
  const uint8_t good[] = {'H', 1, 1, 20}, v2[] = {'H', 2, 1, 20}, rate[] = {'H', 1, 1, 41};
  EXPECT_EQ(KxaSpeechHeaderUnpack(good, 4, &h), 0);
  EXPECT_EQ(h.rate, 2000);
  EXPECT_EQ(h.codec, 1);
  EXPECT_EQ(KxaSpeechHeaderUnpack(v2, 4, &h), KXA_SD_BADBLOCK);
  EXPECT_EQ(KxaSpeechHeaderUnpack(rate, 4, &h), KXA_SD_BADBLOCK);
  // Data of the wrong length, a duration that is no whole number of samples,
  // a step index out of range.
  EXPECT_EQ(Decode({'D', 0, 10, 0, 10, 0x80}).answer, KXA_SD_BADBLOCK);
  // 3 ms at 500 Hz would be 1.5 samples.
  EXPECT_EQ(Decode({'D', 0, 3, 0, 5, 0x80}).answer, KXA_SD_BADBLOCK);
  // The length is right, 3 state bytes and 5 bytes for 10 samples, so only index 89, one past the
  // last step, can cause the refusal.
  EXPECT_EQ(Decode({'D', 0, 5, 1, 20, 0, 0, 89, 0, 0, 0, 0, 0}).answer, KXA_SD_BADBLOCK);
  Decoded end = Decode({'E'});
  EXPECT_EQ(end.produced, 0);
  EXPECT_EQ(end.status, KXA_DEC_END);
  // A held block: 240 ms of silence that does not advance time (8-bit: 0x80).
  KxaDecodeHook();
  KxaDecodeParams p{5, 8192};
  int32_t need = 0;
  ASSERT_EQ(KxaDecodeWorkSpaceNeeded(&need, &p), 0);
  // Zero filling lets the 0x80 checks at both ends prove that silence was written.
  std::vector<uint8_t> work(static_cast<size_t>(need)), out(3000, 0);
  KxaDecoder* d = nullptr;
  ASSERT_EQ(KxaDecodeCreate(&d, &p, work.data()), 0);
  const uint8_t held[] = {'D', 1, 240, 0, 10};
  int32_t produced = 0;
  uint32_t status = 0;
  ASSERT_EQ(KxaDecodeBlock(d, held, 5, out.data(), &produced, &status, 1), 0);
  // 240 ms at 11025 Hz, one byte a sample, is 2646 bytes, though the block carries no data.
  EXPECT_EQ(produced, 2646);
  EXPECT_EQ(status, KXA_DEC_NOTIME);
  EXPECT_EQ(out[0], 0x80);
  EXPECT_EQ(out[2645], 0x80);
}
