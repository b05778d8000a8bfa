// Streams with sound through the player over the driven virtual device: the
// backlog rule, play control and positions on the play clock, a stalled
// stream, and the recorded sound's rate and length.
#include "player_fixture.h"

#include <cstring>

#include "orx_encoder.h"
#include "sound_encoder.h"

namespace kxatest {  // sox helpers of the sound library's tests
bool HaveSox();
std::vector<int16_t> SoxResample(const std::vector<int16_t>& src, int srcRate, int outRate, const std::string& scratch);
double RmsDiff(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t skip);
}  // namespace kxatest

using namespace kxptest;
using orxtest::OrxHeader;
using orxtest::OrxRecord;

namespace {

constexpr int kBlocks = 10;  // of 240 ms: 2400 ms of sound

struct SoundStream {
  Bytes header;               // stream header and note (when any)
  std::vector<Bytes> records;  // one sound segment of four blocks (960 ms) each, then the end record
};

// A stream of 2400 ms of sound; with a note giving the backlog and length.
SoundStream MakeStream(bool withNote, uint32_t backlog = 500) {
  kxatest::EncodeOptions o;
  auto blocks = kxatest::EncodeBlocks(kxatest::Sine(2000, 240 * kBlocks, 200, 12000), o);
  SoundStream s;
  s.header = OrxHeader();
  if (withNote) {
    Bytes note = {2, 0x04, 0x01};
    PutNumber(note, backlog);
    PutNumber(note, 240 * kBlocks);
    OrxRecord(s.header, 56, note);
  }
  // the header block goes with the first segment; the end block with the last
  for (size_t from = 0; from < blocks.size(); from += 4) {
    size_t to = std::min(blocks.size(), from + 4);
    if (from == 0) to = 5;
    if (to + 1 == blocks.size()) to = blocks.size();
    Bytes rec;
    OrxRecord(rec, 55, kxatest::SegmentOf(blocks, from, to));
    s.records.push_back(rec);
    if (from == 0) from = 1;
    if (to == blocks.size()) break;
  }
  Bytes end;
  OrxRecord(end, 11, {});
  s.records.push_back(end);
  return s;
}

KxpOpenParams SoundParams() {
  KxpOpenParams p = ProgramParams();
  p.no_audio = 0;
  p.audio_format = 2;  // 11 kHz 16-bit
  return p;
}

void Feed(const Api& L, KxpPlayer pl, const Bytes& b) {
  EXPECT_EQ(L.KxpInputStream(pl, b.data(), int32_t(b.size())), 0);
}

}  // namespace

TEST_F(PlayerTest, NoteBacklogStartsPlayOnlyOnceEnoughIsBuffered) {
  SoundStream s = MakeStream(true, 500);  // threshold: never below 1000 ms
  KxpPlayer pl = Open(SoundParams());
  ASSERT_NE(pl, nullptr);
  EXPECT_EQ(L.KxpStartPlay(pl), 0);  // pending: no timed track yet
  EXPECT_EQ(Report(pl).playing, 1u);
  Feed(L, pl, s.header);
  Feed(L, pl, s.records[0]);  // 960 ms
  L.KxpHeartBeat(pl);
  EXPECT_EQ(AudioStatus()[2], 0);
  EXPECT_EQ(Report(pl).playing, 1u);
  Feed(L, pl, s.records[1]);  // 1920 ms: the next turn of the tracks starts it
  L.KxpHeartBeat(pl);
  EXPECT_EQ(AudioStatus()[2], 1);
  KxpReport r = Report(pl);
  EXPECT_EQ(r.playing, 1u);
  EXPECT_EQ(r.audio_device, 1u);
  L.KxpClose(pl);
}

TEST_F(PlayerTest, WithoutANoteThreeSecondsOrTheEndStartPlay) {
  SoundStream s = MakeStream(false);
  KxpPlayer pl = Open(SoundParams());
  Feed(L, pl, s.header);
  Feed(L, pl, s.records[0]);
  EXPECT_EQ(L.KxpStartPlay(pl), 0);
  Feed(L, pl, s.records[1]);
  Feed(L, pl, s.records[2]);  // all 2400 ms, below 3000 and no end yet
  EXPECT_EQ(AudioStatus()[2], 0);
  EXPECT_EQ(L.KxpSetEOFMark(pl), 0);
  L.KxpHeartBeat(pl);
  EXPECT_EQ(AudioStatus()[2], 1);
  L.KxpClose(pl);
}

TEST_F(PlayerTest, PlayPauseResumeStopAndPositionsFollowThePlayClock) {
  SoundStream s = MakeStream(true);
  KxpPlayer pl = Open(SoundParams());
  Feed(L, pl, s.header);
  for (const Bytes& r : s.records) Feed(L, pl, r);
  EXPECT_EQ(Report(pl).duration, 2400u);
  ASSERT_EQ(L.KxpStartPlay(pl), 0);
  Run(pl, 500);
  int32_t pos = 0;
  ASSERT_EQ(L.KxpGetPosition(pl, &pos), 0);
  EXPECT_NEAR(pos, 500, 40);
  ASSERT_EQ(L.KxpPausePlay(pl), 0);
  EXPECT_EQ(L.KxpPausePlay(pl), 0);  // already paused
  KxpReport r = Report(pl);
  EXPECT_EQ(r.paused, 1u);
  EXPECT_EQ(r.playing, 1u);
  int32_t held = int32_t(r.position);
  Run(pl, 400);
  EXPECT_EQ(int32_t(Report(pl).position), held);
  ASSERT_EQ(L.KxpResumePlay(pl), 0);
  EXPECT_EQ(L.KxpResumePlay(pl), 0);  // not paused
  Run(pl, 300);
  // The sound library restarts on its next whole block (240 ms).
  L.KxpGetPosition(pl, &pos);
  EXPECT_GE(pos, held + 300 - 40);
  EXPECT_LE(pos, held + 300 + 240);
  ASSERT_EQ(L.KxpStopPlay(pl), 0);
  r = Report(pl);
  EXPECT_EQ(r.playing, 0u);
  EXPECT_EQ(r.audio_device, 0u);
  EXPECT_EQ(int32_t(r.position), pos);
  EXPECT_EQ(L.KxpPausePlay(pl), KXP_ERR_NOTPLAYING);
  EXPECT_EQ(L.KxpSetPosition(pl, 5000), KXP_ERR_POSITION);
  ASSERT_EQ(L.KxpSetPosition(pl, 1200), 0);
  L.KxpGetPosition(pl, &pos);
  EXPECT_EQ(pos, 1200);
  ASSERT_EQ(L.KxpStartPlay(pl), 0);
  Run(pl, 1600);
  r = Report(pl);
  EXPECT_EQ(r.ended, 1u);
  EXPECT_EQ(r.complete, 1u);
  EXPECT_EQ(r.playing, 0u);
  L.KxpClose(pl);
}

TEST_F(PlayerTest, RecordedSoundHasTheRateAndLengthAsked) {
  SoundStream s = MakeStream(true);
  KxpPlayer pl = Open(SoundParams());
  Feed(L, pl, s.header);
  for (const Bytes& r : s.records) Feed(L, pl, r);
  ASSERT_EQ(L.KxpStartPlay(pl), 0);
  Run(pl, 3000);
  EXPECT_EQ(Report(pl).ended, 1u);
  L.KxpClose(pl);
  L.KxpShutDown();  // closes the device, which completes the file
  int32_t st[8];
  while (L.AStatus(st, sizeof st) == 0) L.AShutDown();
  int rate = 0;
  auto samples = ReadWav(wav, &rate);
  EXPECT_EQ(rate, 11025);
  EXPECT_EQ(samples.size(), size_t(kBlocks) * 2646);  // 240 ms at 11025 Hz a block
  if (!kxatest::HaveSox()) GTEST_SKIP() << "sox is not installed (scripts/setup installs it)";
  auto ref = kxatest::SoxResample(kxatest::Sine(2000, 240 * kBlocks, 200, 12000), 2000, 11025, wav + ".src.raw");
  // ADPCM and the sound library's linear resampling against sox's: within 6%
  // of the amplitude, the resampler's edges skipped (as the sound library's
  // own tests bound it).
  EXPECT_LT(kxatest::RmsDiff(samples, ref, 300), 720.0);
}

TEST_F(PlayerTest, AStalledStreamWaitsAndGoesOnWhenMoreArrives) {
  SoundStream s = MakeStream(true);
  KxpPlayer pl = Open(SoundParams());
  Feed(L, pl, s.header);
  Feed(L, pl, s.records[0]);
  Feed(L, pl, s.records[1]);
  ASSERT_EQ(L.KxpStartPlay(pl), 0);
  ASSERT_EQ(AudioStatus()[2], 1);
  Run(pl, 3000);  // well past the 1920 ms held
  KxpReport r = Report(pl);
  EXPECT_LE(r.position, 1920u);
  EXPECT_EQ(r.ended, 0u);
  for (size_t i = 2; i < s.records.size(); ++i) Feed(L, pl, s.records[i]);
  Run(pl, 3000);
  r = Report(pl);
  EXPECT_EQ(r.ended, 1u);
  EXPECT_EQ(r.position, 2400u);
  L.KxpClose(pl);
}

TEST_F(PlayerTest, VolumeRecordsAreCheckedAndKeptToTwenty) {
  KxpPlayer pl = Open(SoundParams());
  orxtest::Bytes s = OrxHeader();
  for (int i = 0; i < 21; ++i) OrxRecord(s, 57, {0x41, 0, 0, 0, 0, 10, 20});
  Feed(L, pl, s);
  orxtest::Bytes bad;
  OrxRecord(bad, 57, {0x01, 0, 0, 0, 0, 10});
  EXPECT_EQ(L.KxpInputStream(pl, bad.data(), int32_t(bad.size())), 0);  // a 21st is skipped unread
  L.KxpClose(pl);
  pl = Open(SoundParams());
  orxtest::Bytes t = OrxHeader();
  OrxRecord(t, 57, {0x01, 0, 0, 0, 0, 10});
  EXPECT_EQ(L.KxpInputStream(pl, t.data(), int32_t(t.size())), KXP_ERR_VOLUME);
  L.KxpClose(pl);
}

TEST_F(PlayerTest, ReleasedSoundKeepsThePositionAndComesBack) {
  SoundStream s = MakeStream(true);
  KxpPlayer pl = Open(SoundParams());
  Feed(L, pl, s.header);
  for (const Bytes& r : s.records) Feed(L, pl, r);
  ASSERT_EQ(L.KxpStartPlay(pl), 0);
  Run(pl, 500);
  ASSERT_EQ(L.KxpReleaseSound(pl), 0);
  KxpReport r = Report(pl);
  EXPECT_EQ(r.audio_device, 0u);
  EXPECT_EQ(r.paused, 1u);  // playing with the sound released
  int32_t kept = int32_t(r.position);
  EXPECT_NEAR(kept, 500, 40);
  Run(pl, 500);
  EXPECT_EQ(int32_t(Report(pl).position), kept);
  ASSERT_EQ(L.KxpResumeSound(pl), 0);
  r = Report(pl);
  EXPECT_EQ(r.audio_device, 1u);
  EXPECT_EQ(r.paused, 0u);
  Run(pl, 3000);
  EXPECT_EQ(Report(pl).ended, 1u);
  L.KxpClose(pl);
}
