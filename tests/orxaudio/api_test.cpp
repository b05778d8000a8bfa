// orxaudio's interface: start-up, settings and profile, status codes, the
// standalone decoders, the self test and the direct device output.
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "audio_fixture.h"

namespace kxa {
// Engine internals declared by hand. The self test takes its time from this pointer, which lets a
// test put in a clock of its own.
extern uint32_t (*g_testClock)();
void ReadProfile(const char* path);
}  // namespace kxa

using namespace kxatest;

// Names match in any letter case. The rate and size take only known values, but a number may be
// followed by other text ("16bits" passes), and a backlog accepts even text with no number. An
// unknown name is refused with the same status as a bad value.
TEST_F(AudioTest, SettingsTable) {
  struct Case {
    const char* name;
    const char* value;
    int32_t want;
  } cases[] = {
      {"samplerate", "22", 0},       {"SampleRate", "16", KXA_BadData}, {"SAMPLESIZE", "8", 0},
      {"SampleSize", "12", KXA_BadData}, {"SampleSize", "16bits", 0},   {"MaxBacklog", "0", 0},
      {"OriginalBacklog", "abc", 0}, {"BreakBacklog", "7000", 0},       {"TestOutput", "/tmp/out", 0},
      {"TestOutput", "", 0},         {"Volume", "3", KXA_BadData},
  };
  for (const Case& c : cases) EXPECT_EQ(KxASet(c.name, c.value), c.want) << c.name << "=" << c.value;
  std::string longPath(81, 'a');
  EXPECT_EQ(KxASet("TestOutput", longPath.c_str()), KXA_BadData);
  // 80 characters is the longest path accepted; the 81 above are one too many.
  EXPECT_EQ(KxASet("TestOutput", std::string(80, 'a').c_str()), 0);
}

TEST_F(AudioTest, ProfileSettingsChooseTheFormat) {
  std::string ini = wav + ".ini";
  FILE* f = fopen(ini.c_str(), "w");
  fputs("[KXAWv10]\nSampleRate=11\nSampleSize=8\nMaxBacklog=junk\n", f);
  fclose(f);
  // The unreadable MaxBacklog line does not stop the two valid settings from taking effect.
  kxa::ReadProfile(ini.c_str());
  EncodeOptions o;
  uint32_t id = OpenWith(EncodeStream(Sine(2000, 960, 250, 8000), o));
  ASSERT_EQ(KxAStartPlay(id, 0), 0);
  auto st = Status();
  // Status words 6 and 7 hold the rate in kHz and the bits per sample of the format in use.
  EXPECT_EQ(st[6], 11);
  EXPECT_EQ(st[7], 8);
  // A stream's own parameters win over the settings.
  int32_t params[5] = {22, 16, 0, 0, 0};
  // The first two words are rate and sample size, so 22 and 16 replace the profile's 11 and 8. The
  // clock has not moved since the first start, so the second start replaces a play that is still
  // under way and changes its format.
  ASSERT_EQ(KxASetPlayParameters(id, params, sizeof params), 0);
  ASSERT_EQ(KxAStartPlay(id, 0), 0);
  st = Status();
  EXPECT_EQ(st[6], 22);
  EXPECT_EQ(st[7], 16);
}

TEST_F(AudioTest, StartUpsAreCounted) {
  // SetUp has already started the engine once, so this is the second start-up: the first shut-down
  // leaves one open and the next really ends the engine.
  ASSERT_EQ(KxAStartUp(), 0);
  EXPECT_EQ(KxAShutDown(), 0);
  int32_t st[8];
  EXPECT_EQ(KxAStatus(st, sizeof st), 0) << "one start-up is still open";
  EXPECT_EQ(KxAShutDown(), 0);
  EXPECT_EQ(KxAStatus(st, sizeof st), KXA_InitErr);
  uint32_t id = 0;
  EXPECT_EQ(KxAOpen(&id), KXA_InitErr);
  EXPECT_EQ(KxASet("SampleRate", "8"), KXA_InitErr);
  // Unlike the calls above, the heartbeat answers 0 with the engine down, so a timer may go on
  // calling it.
  EXPECT_EQ(KxAHeartbeat(), 0);
}

// Checks the limits one by one: 128 open streams, 39996 bytes in a segment and 40 segments of that
// size in a stream. Each limit is first reached with success and then passed by one, so a change
// in either direction fails.
TEST_F(AudioTest, StreamTableAndSegmentLimits) {
  std::vector<uint32_t> ids;
  for (int i = 0; i < 128; ++i) {
    uint32_t id = 0;
    ASSERT_EQ(KxAOpen(&id), 0);
    EXPECT_EQ(id, uint32_t(i + 1));
    ids.push_back(id);
  }
  uint32_t extra = 0;
  EXPECT_EQ(KxAOpen(&extra), KXA_TooManySounds);
  for (uint32_t id : ids) ASSERT_EQ(KxAClose(id), 0);
  // A closed id is unknown at once, and a second close is reported instead of ignored.
  EXPECT_EQ(KxAClose(ids[0]), KXA_UnknownSound);

  uint32_t id = 0;
  ASSERT_EQ(KxAOpen(&id), 0);
  // A freed place in the table is used again but its id is not, so an old id cannot reach a newer
  // stream.
  EXPECT_EQ(id, 129u) << "ids keep counting";
  std::vector<uint8_t> big(39996, 0x11);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(KxAInputSegment(id, 56, big.data(), int32_t(big.size())), 0) << i;
  // The 40 segments before hold 1599840 bytes; the 41st no longer fits.
  EXPECT_EQ(KxAInputSegment(id, 56, big.data(), int32_t(big.size())), KXA_CellMemErr);
  std::vector<uint8_t> huge(39997, 0x11);
  // One byte over the segment limit has its own status, distinct from that of a full stream.
  EXPECT_EQ(KxAInputSegment(id, 57, huge.data(), int32_t(huge.size())), KXA_CheckSeg);
  EXPECT_EQ(KxAInputSegment(id, 40, big.data(), 10), 0) << "other types are ignored";

  uint32_t s = 0;
  ASSERT_EQ(KxAOpen(&s), 0);
  // The first byte of a block counts the bytes after it. Here it promises 5 but only 3 follow,
  // while the header below says 4 and has 4.
  const uint8_t bad[] = {5, 'D', 0, 240};  // the block runs past the segment
  EXPECT_EQ(KxAInputSegment(s, 55, bad, sizeof bad), KXA_BadStream);
  ASSERT_EQ(KxASetEOFMark(s), 0);
  const uint8_t hdr[] = {4, 'H', 1, 1, 20};
  // The header is well formed, so the refusal comes from the end mark alone. Nothing may be
  // appended after it.
  EXPECT_EQ(KxAInputSegment(s, 55, hdr, sizeof hdr), KXA_BadAppend);
  EXPECT_EQ(KxAInputSegment(999, 55, hdr, sizeof hdr), KXA_UnknownSound);
}

TEST_F(AudioTest, StreamInputTakesWholeRecordsOnly) {
  EncodeOptions o;
  auto stream = EncodeStream(Sine(2000, 2400, 250, 8000), o);
  int32_t ms = 0;
  ASSERT_EQ(KxAGetStreamInfo(stream.data(), int32_t(stream.size()), &ms), 0);
  EXPECT_EQ(ms, 2400);
  uint32_t id = 0;
  ASSERT_EQ(KxAOpen(&id), 0);
  size_t at = 0;
  int calls = 0;
  // Offer growing pieces; what is not taken is offered again.
  for (size_t end = 100; at < stream.size() && calls < 1000; end += 100, ++calls) {
    size_t e = std::min(end, stream.size());
    int32_t used = 0;
    ASSERT_EQ(KxAInputStream(id, stream.data() + at, int32_t(e - at), &used), 0);
    at += size_t(used);
  }
  EXPECT_EQ(at, stream.size());
  EXPECT_EQ(Rep(id).buffered, 2400);
  // The end came from the stream's own data, without a call to KxASetEOFMark.
  EXPECT_EQ(Rep(id).endMarked, 1);
  auto bad = stream;
  bad[0] = 'Q';
  uint32_t b = 0;
  ASSERT_EQ(KxAOpen(&b), 0);
  int32_t used = 0;
  EXPECT_EQ(KxAInputStream(b, bad.data(), int32_t(bad.size()), &used), KXA_BadData);
}

TEST_F(AudioTest, RawDecodingGivesTheFormatsBlocks) {
  EncodeOptions o;
  uint32_t id = OpenWith(EncodeStream(Sine(2000, 2400, 250, 8000), o));
  struct Case {
    int format, block, bytesPerBlock;
  } cases[] = {{1, 3000, 2646}, {2, 6000, 5292}, {4, 6000, 5292}, {8, 12000, 10584}, {16, 2000, 1920}, {32, 4000, 3840}};
  for (const Case& c : cases) {
    KxaRawDecode* h = nullptr;
    int32_t block = 0, skipped = 0;
    ASSERT_EQ(KxARawDecodeInit(id, c.format, 500, &block, &skipped, &h), 0) << c.format;
    EXPECT_EQ(block, c.block);
    // A start at 500 ms moves up to the next 240 ms block boundary, 720 ms. That leaves 1680 of
    // the 2400 ms, the 7 blocks counted below.
    EXPECT_EQ(skipped, 720);
    std::vector<uint8_t> buf(size_t(block) * 3);
    int total = 0, st = 0;
    while (st == 0) {
      int32_t n = 0;
      st = KxARawDecodeGetData(h, int32_t(buf.size()), buf.data(), &n);
      // Added before the status is looked at, so bytes that come along with KXA_EOF count too.
      total += n;
    }
    EXPECT_EQ(st, KXA_EOF);
    EXPECT_EQ(total, 7 * c.bytesPerBlock) << c.format;
    EXPECT_EQ(KxARawDecodeDone(h), 0);
  }
  KxaRawDecode* h = nullptr;
  int32_t block = 0, skipped = 0;
  // 3 joins two format bits, and a decoder takes exactly one.
  EXPECT_EQ(KxARawDecodeInit(id, 3, 0, &block, &skipped, &h), KXA_BadData);
  // Starting at the stream's full length leaves nothing to decode, which is an error here and not
  // an empty result.
  EXPECT_EQ(KxARawDecodeInit(id, 1, 2400, &block, &skipped, &h), KXA_OutOfData);
}

TEST_F(AudioTest, PcmDecoderFedByteByByteMatchesOneCall) {
  EncodeOptions o;
  o.breaks = {1, 3, 5, 6, 8};
  auto stream = EncodeStream(Sine(2000, 2400, 250, 8000), o);
  KxaPcmDecoder* d = nullptr;
  KxAPCMSettings bad{16, 0, 16, 44100};
  EXPECT_EQ(KxAPCMOpen(&d, &bad), KXA_BadData);
  // A refused open leaves the handle null, so there is nothing to close.
  EXPECT_EQ(d, nullptr);
  // Decodes the whole stream in pieces of at most the given size and returns the PCM, so that
  // different piece sizes can be compared byte for byte.
  auto decodeAll = [&](size_t piece) {
    KxaPcmDecoder* dec = nullptr;
    EXPECT_EQ(KxAPCMOpen(&dec, nullptr), 0);  // 16-bit at 8000 Hz
    std::vector<uint8_t> out, buf(8000);
    // Calls go on after the input is used up: the decoder holds a gathered record.
    for (size_t at = 0;;) {
      // Becomes 0 once the input is used up; those calls only draw out what the decoder still
      // holds.
      size_t n = std::min(piece, stream.size() - at);
      int32_t produced = 0, taken = 0;
      EXPECT_EQ(KxAPCMDecode(dec, stream.data() + at, int32_t(n), buf.data(), int32_t(buf.size()), &produced, &taken),
                0);
      out.insert(out.end(), buf.begin(), buf.begin() + produced);
      at += size_t(taken);
      // No output alone is not the end: with one-byte pieces most calls take a byte and produce
      // nothing. The loop stops when there is no output and the input is finished or no longer
      // accepted.
      if (produced == 0 && (at >= stream.size() || taken == 0)) break;
    }
    int32_t p = 0, t = 0;
    EXPECT_EQ(KxAPCMDecode(dec, buf.data(), 4099, buf.data(), 4099, &p, &t), KXA_BadData);
    KxAPCMClose(dec);
    return out;
  };
  auto whole = decodeAll(stream.size());
  // Ten blocks of 240 ms at 8000 Hz are 1920 samples each, at 2 bytes a sample: 38400 bytes.
  EXPECT_EQ(whole.size(), 10u * 1920 * 2);
  EXPECT_EQ(decodeAll(1), whole);
  // The null handle is reported before the other null arguments matter, and closing a null handle
  // is no error.
  EXPECT_EQ(KxAPCMDecode(nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr), KXA_BadHandle);
  EXPECT_EQ(KxAPCMClose(nullptr), 0);

  KxaPcmDecoder* aux = nullptr;
  ASSERT_EQ(KxAAuxOpen(&aux), 0);
  int32_t ms = 0, breaks[2] = {}, count = 0, taken = 0;
  // There is room for two break points though the stream has five, so the count stops at 2. Blocks
  // count from 0 and last 240 ms, which puts blocks 1 and 3 at 240 and 720 ms.
  ASSERT_EQ(KxAAuxDecode(aux, stream.data(), int32_t(stream.size()), 2, &ms, breaks, &count, &taken), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(breaks[0], 240);
  EXPECT_EQ(breaks[1], 720);
  KxAAuxClose(aux);
  ASSERT_EQ(KxAAuxOpen(&aux), 0);
  // A fresh decoder starts from the beginning again. With no room for break points it accepts a
  // null array and runs through the whole stream to give its length.
  ASSERT_EQ(KxAAuxDecode(aux, stream.data(), int32_t(stream.size()), 0, &ms, nullptr, &count, &taken), 0);
  EXPECT_EQ(ms, 2400);
  EXPECT_EQ(taken, int32_t(stream.size()));
  KxAAuxClose(aux);
}

namespace {
uint32_t g_slow = 1;
// Every reading is 20000 later than the one before, so whatever is timed seems very slow and the
// load reaches its upper limit.
uint32_t SlowClock() { return g_slow += 20000; }
}  // namespace

TEST_F(AudioTest, SelfTestReportsItsFourLoads) {
  int32_t loads[6];
  // Filled with a pattern so that the zero found in word 4 must have been written by the call.
  std::memset(loads, 0x55, sizeof loads);
  ASSERT_EQ(KxADoTest(loads, sizeof loads), 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_GE(loads[i], 0);
    EXPECT_LE(loads[i], 1000);
  }
  EXPECT_EQ(loads[4], 0) << "the rest of the block is zeroed";
  std::printf("self test loads (per cent of real time, formats 1 4 2 8): %d %d %d %d\n", loads[0], loads[1],
              loads[2], loads[3]);
  auto saved = kxa::g_testClock;
  kxa::g_testClock = SlowClock;
  // 16 bytes are exactly the four loads, the smallest block used here. All of them come out at the
  // cap of 1000.
  ASSERT_EQ(KxADoTest(loads, 16), 0);
  // The pointer is global and outlives this test, so the real clock has to go back.
  kxa::g_testClock = saved;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(loads[i], 1000);
}

TEST_F(AudioTest, DirectOutputRingAndPosition) {
  // The first field of these structures is their own size in bytes: 12 for the capabilities, 16
  // for the settings and the report.
  KxADeviceCaps caps{12, 0, 0};
  ASSERT_EQ(KxADeviceGetCaps(&caps), 0);
  EXPECT_EQ(caps.present, 1);
  EXPECT_EQ(caps.formats, 1 | 2 | 4 | 8 | 16 | 32);
  KxaDirectDevice* d = nullptr;
  KxADeviceSettings s{16, 0, 0, 0};
  ASSERT_EQ(KxADeviceOpen(&d, &s), 0);  // 8000 Hz 8-bit: 2000-byte buffers
  std::vector<uint8_t> pcm(3000, 0x80);
  int32_t taken = 0;
  ASSERT_EQ(KxADeviceInputPCM(d, pcm.data(), int32_t(pcm.size()), 1, &taken), 0);
  // One call fills one buffer at most. The caller has to offer the remaining 1000 bytes again.
  EXPECT_EQ(taken, 2000);
  ASSERT_EQ(KxADeviceStartPlay(d), 0);
  xvt_wave_virtual_advance(100);
  KxADeviceReport r{16, 0, 0, 0};
  ASSERT_EQ(KxADeviceGetReport(d, &r), 0);
  EXPECT_EQ(r.started, 1);
  EXPECT_EQ(r.positionMs, 100);
  // A 2000-byte buffer lasts 250 ms at this format, so after 100 ms it is still playing and the
  // other three are free.
  EXPECT_EQ(r.freeBuffers, 3);
  ASSERT_EQ(KxADevicePausePlay(d), 0);
  xvt_wave_virtual_advance(100);
  KxADeviceGetReport(d, &r);
  EXPECT_EQ(r.positionMs, 100) << "paused";
  ASSERT_EQ(KxADeviceResumePlay(d), 0);
  xvt_wave_virtual_advance(50);
  KxADeviceGetReport(d, &r);
  EXPECT_EQ(r.positionMs, 150);
  int32_t pos = 0;
  ASSERT_EQ(KxADeviceStopPlay(d, &pos), 0);
  EXPECT_EQ(pos, 150);
  ASSERT_EQ(KxADeviceStartPlay(d), 0);
  KxADeviceGetReport(d, &r);
  EXPECT_EQ(r.positionMs, 0) << "a new start counts from 0";
  EXPECT_EQ(KxADeviceClose(d), 0);
  // 64 lies outside the six format bits reported by the capabilities.
  KxADeviceSettings eight{16, 0, 0, 64};
  EXPECT_EQ(KxADeviceOpen(&d, &eight), KXA_BadCaps);
}

TEST_F(AudioTest, AlsaNullDeviceSmoke) {
  // The device is chosen before the engine starts, so the engine from SetUp has to stop first.
  StopEngine();
  xvt_wave_use_alsa("null");
  if (std::string(xvt_wave_backend()) != "alsa" || xvt_wave_count() == 0)
    GTEST_SKIP() << "ALSA is not built in or its null device does not open";
  ASSERT_EQ(KxAStartUp(), 0);
  if (Status()[0] == 0) GTEST_SKIP() << "ALSA's null device offers no usable format";
  EncodeOptions o;
  uint32_t id = OpenWith(EncodeStream(Sine(2000, 960, 250, 8000), o));
  ASSERT_EQ(KxAStartPlay(id, 0), 0);
  Report r{};
  // This device runs in real time, so the test sleeps instead of driving the clock. 250 rounds of
  // 20 ms allow about 5 seconds for 960 ms of sound.
  for (int i = 0; i < 250 && r.state != KXA_STATE_STOPPED; ++i) {
    usleep(20000);
    KxAHeartbeat();
    r = Rep(id);
  }
  EXPECT_EQ(r.state, KXA_STATE_STOPPED);
  EXPECT_EQ(r.reason, KXA_STOP_END);
}
