/*
 * Loads the sound, decoder and player libraries at run time and fills a table of function pointers
 * that the tests call through. That table is loaded once and shared, so the libraries keep their
 * state from one test to the next; SetUp and TearDown therefore shut the player and the sound
 * library down before they choose a device and start the player again. During a test, time passes
 * on the virtual device only when it is advanced, and Run pairs each advance with a heartbeat. The
 * remaining helpers build stream numbers and turn files, DIBs and WAV recordings into plain
 * vectors.
 */
#include "player_fixture.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace kxptest {

namespace {
// F is deduced from the table's member, so the symbol gets the type declared there. A missing
// library or symbol leaves null, which the tests assert on before they call.
template <class F>
void Get(void* lib, F& fn, const char* name) {
  fn = lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
}
}  // namespace

Api LoadApi(const std::string& dir) {
  // RTLD_LOCAL keeps one copy's symbols from serving another. The handles are never closed, so the
  // pointers stay valid until the process ends.
  auto open = [&](const char* name) { return dlopen((dir + "/" + name).c_str(), RTLD_NOW | RTLD_LOCAL); };
  Api x;
  // The sound library first, so its device is the test's before the player starts it.
  void* aud = open("liborxaudio.so");
  void* dec = open("liborxdec.so");
  void* play = open("liborxplay.so");
#define KXP_GET(name) Get(play, x.name, #name);
  KXP_GET(KxpStartUp) KXP_GET(KxpShutDown) KXP_GET(KxpOpen) KXP_GET(KxpClose) KXP_GET(KxpInputStream)
  KXP_GET(KxpSetEOFMark) KXP_GET(KxpHeartBeat) KXP_GET(KxpGetReport) KXP_GET(KxpGetImage) KXP_GET(KxpGetMask)
  KXP_GET(KxpGetPalette) KXP_GET(KxpStartPlay) KXP_GET(KxpStopPlay) KXP_GET(KxpPausePlay)
  KXP_GET(KxpResumePlay) KXP_GET(KxpReleaseSound) KXP_GET(KxpResumeSound) KXP_GET(KxpSetPosition)
  KXP_GET(KxpGetPosition) KXP_GET(KxpSetUiHook) KXP_GET(KxpGetUiHook) KXP_GET(KxpSetUiReportHook)
  KXP_GET(KxpSetUiLong) KXP_GET(KxpGetUiLong) KXP_GET(KxpAlloc) KXP_GET(KxpFree) KXP_GET(KxpReAlloc)
  KXP_GET(KxpQueryStream)
  KXP_GET(KxpGetORXNote) KXP_GET(KxpDoTest) KXP_GET(KxpLosslessQuery) KXP_GET(KxpLosslessCreate)
  KXP_GET(KxpLosslessDestroy) KXP_GET(KxpLosslessReset) KXP_GET(KxpLosslessBlock)
  KXP_GET(KxpLosslessPartitionReset)
#undef KXP_GET
  Get(dec, x.InitDecompress, "KxInitDecompress");
  Get(dec, x.DecompressBlock, "KxDecompressImageBlock");
  Get(dec, x.DecGetImage, "KxGetImage");
  Get(dec, x.DestroyDecompressor, "KxDestroyDecompressor");
  Get(dec, x.GlobalLock, "KxGlobalLock");
  Get(dec, x.GlobalUnlock, "KxGlobalUnlock");
  Get(dec, x.GlobalFree, "KxGlobalFree");
  Get(aud, x.AStartUp, "KxAStartUp");
  Get(aud, x.AShutDown, "KxAShutDown");
  Get(aud, x.AStatus, "KxAStatus");
  // These two are C++ functions, found by their mangled names; a change to their parameters
  // changes the name and leaves null here.
  Get(aud, x.UseVirtual, "_Z20xvt_wave_use_virtualPKcb");
  Get(aud, x.Advance, "_Z24xvt_wave_virtual_advancei");
  return x;
}

const Api& Lib() {
  static Api a = LoadApi(BRELVO_BINARY_DIR);
  return a;
}

void PlayerTest::SetUp() {
  ASSERT_TRUE(L.KxpOpen && L.KxpDoTest && L.InitDecompress && L.UseVirtual && L.Advance) << dlerror();
  // Named after the running test, so that tests do not overwrite each other's recordings.
  wav = std::string(BRELVO_BINARY_DIR) + "/orxplay_" +
        ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wav";
  // The player goes down first, then the sound library is shut down until its status call stops
  // answering 0. The device can then be chosen before the player starts the sound library again.
  L.KxpShutDown();
  int32_t st[8];
  while (L.AStatus(st, sizeof st) == 0) L.AShutDown();
  L.UseVirtual(wav.c_str(), true);
  ASSERT_EQ(L.KxpStartUp(nullptr), 0);
}

void PlayerTest::TearDown() {
  L.KxpShutDown();
  int32_t st[8];
  while (L.AStatus(st, sizeof st) == 0) L.AShutDown();
  // Leaves the player library started on a virtual device with no file, so later code does not
  // record into this test's file.
  L.UseVirtual(nullptr, true);
  L.KxpStartUp(nullptr);
}

KxpPlayer PlayerTest::Open(KxpOpenParams p) {
  KxpPlayer pl = nullptr;
  EXPECT_EQ(L.KxpOpen(&pl, &p), 0);
  return pl;
}

KxpReport PlayerTest::Report(KxpPlayer pl) {
  KxpReport r{};
  r.size = sizeof r;
  EXPECT_EQ(L.KxpGetReport(pl, &r), 0);
  return r;
}

void PlayerTest::Run(KxpPlayer pl, int ms, int step) {
  // The last step is cut to fit: 250 ms in steps of 100 runs 100, 100 and 50. The step must be
  // above 0.
  for (int t = 0; t < ms; t += step) {
    L.Advance(step < ms - t ? step : ms - t);
    L.KxpHeartBeat(pl);
  }
}

std::vector<int32_t> PlayerTest::AudioStatus() {
  std::vector<int32_t> w(8);
  L.AStatus(w.data(), 32);
  return w;
}

KxpOpenParams ProgramParams() {
  KxpOpenParams p{};
  p.size = sizeof p;
  p.depth = 24;
  p.no_audio = p.no_midi = 1;
  p.make_mask = 1;
  p.background[0] = p.background[1] = p.background[2] = 255;
  p.palette_count = 256;
  p.palette_mode = 2;
  p.transparent_index = 0xFFFF;
  p.show_option_a = 1;
  return p;
}

Bytes ReadFile(const std::string& path) {
  // A file that cannot be opened gives an empty vector, not an error.
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
std::string Fixture(const std::string& name) { return std::string(BRELVO_FIXTURES) + "/orxread/" + name; }

Bytes DibRgb(const Api& L, KxHandle h, int* w, int* hh) {
  // The pixels are copied out while the handle is locked; freeing it stays with the caller.
  Bytes rgb = DibBytesRgb(static_cast<const uint8_t*>(L.GlobalLock(h)), w, hh);
  L.GlobalUnlock(h);
  return rgb;
}

// Collects groups from the low end and writes them from the high end, with the top bit set on all
// but the last: 500 is 3 * 128 + 116 and becomes 0x83 0x74. The do loop makes 0 one byte, and five
// groups hold any 32-bit value.
void PutNumber(Bytes& out, uint32_t v) {
  uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = v & 0x7F;
    v >>= 7;
  } while (v);
  while (n--) out.push_back(static_cast<uint8_t>(groups[n] | (n ? 0x80 : 0)));
}

std::vector<int16_t> ReadWav(const std::string& path, int* rate) {
  Bytes b = ReadFile(path);
  std::vector<int16_t> out;
  // Anything shorter than the 44-byte header, or not RIFF, gives no samples and leaves the rate
  // untouched.
  if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0) return out;
  uint32_t r = 0;
  std::memcpy(&r, b.data() + 24, 4);
  *rate = int(r);
  // Little-endian pairs; an odd byte at the end is dropped.
  for (size_t i = 44; i + 1 < b.size(); i += 2) out.push_back(int16_t(b[i] | (b[i + 1] << 8)));
  return out;
}

}  // namespace kxptest
