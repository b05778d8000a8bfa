// The slide-show track, through copies of the libraries in a folder of their
// own whose slide-show library knows a show (test_show.cpp): the stream goes
// to the show, the report, picture and play controls come from it, a depth-4
// player gets a 4-bit copy of its pictures, and failures close the show.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "orxshow/orxshow.h"
#include "player_fixture.h"

using namespace kxptest;

namespace {

struct ShowLibs {
  Api api;
  const char* (*Log)() = nullptr;
  const KxSOpenParams* (*OpenBlock)() = nullptr;
};

// The player and the libraries it loads, copied beside the test's show
// library so that the player loads that one.
const ShowLibs& Libs() {
  static ShowLibs s = [] {
    namespace fs = std::filesystem;
    // One folder a test process: ctest runs the cases in parallel processes.
    const fs::path from = BRELVO_BINARY_DIR, to = from / ("orxplay_show_libs_" + std::to_string(getpid()));
    fs::create_directories(to);
    static const struct Remove {
      fs::path dir;
      ~Remove() {
        std::error_code ec;
        fs::remove_all(dir, ec);
      }
    } remove{to};
    for (const char* name : {"liborxplay.so", "liborxdec.so", "liborxread.so", "liborxaudio.so", "liborxsdec.so",
                             "liborxmidi.so"})
      fs::copy_file(from / name, to / name, fs::copy_options::overwrite_existing);
    fs::copy_file(from / "liborxshow_test.so", to / "liborxshow.so", fs::copy_options::overwrite_existing);
    setenv("BRELVO_WAVE_DEVICE", "none", 0);  // the copies need no sound
    ShowLibs x;
    x.api = LoadApi(to.string());
    void* show = dlopen((to / "liborxshow.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (show) {
      x.Log = reinterpret_cast<const char* (*)()>(dlsym(show, "KxSTestLog"));
      x.OpenBlock = reinterpret_cast<const KxSOpenParams* (*)()>(dlsym(show, "KxSTestOpenBlock"));
    }
    return x;
  }();
  return s;
}

class ShowTrack : public ::testing::Test {
 protected:
  const Api& L = Libs().api;
  std::string logged;  // the show's log up to the last Calls()
  void SetUp() override { ASSERT_TRUE(L.KxpOpen && Libs().Log) << dlerror(); }
  // The show's calls since the last time asked.
  std::string Calls() {
    std::string all = Libs().Log();
    std::string fresh = all.substr(logged.size());
    logged = all;
    return fresh;
  }
  KxpPlayer Open(uint32_t depth) {
    KxpOpenParams p = ProgramParams();
    p.depth = depth;
    p.background[0] = 1, p.background[1] = 2, p.background[2] = 3;
    p.audio_format = 4;
    if (depth == 4) p.palette_mode = 0;  // the built-in 16 colours, shared with the show
    KxpPlayer pl = nullptr;
    EXPECT_EQ(L.KxpOpen(&pl, &p), 0);
    return pl;
  }
  int32_t Feed(KxpPlayer pl, const std::string& bytes) { return L.KxpInputStream(pl, bytes.data(), int32_t(bytes.size())); }
  KxpReport Report(KxpPlayer pl, int32_t want = 0) {
    KxpReport r{};
    r.size = sizeof r;
    EXPECT_EQ(L.KxpGetReport(pl, &r), want);
    return r;
  }
};

int g_pauseHooks = 0;

}  // namespace

TEST_F(ShowTrack, TheStreamPlaysThroughTheShowLibrary) {
  Calls();
  KxpPlayer pl = Open(24);
  ASSERT_NE(pl, nullptr);
  ASSERT_EQ(L.KxpStartPlay(pl), 0);  // pending until the show is open
  EXPECT_EQ(Feed(pl, "SH"), 0);
  EXPECT_EQ(Calls(), "") << "the show library cannot tell yet";
  EXPECT_EQ(Feed(pl, "OW" + std::string(20, 'a')), 0);
  EXPECT_EQ(Calls(), "open;input 24;start;");
  const KxSOpenParams* o = Libs().OpenBlock();
  EXPECT_EQ(o->depth, 24u);
  EXPECT_EQ(o->no_audio, 1u);
  EXPECT_EQ(o->background[0], 3);
  EXPECT_EQ(o->background[2], 1);
  EXPECT_EQ(o->audio_format, 2u);
  EXPECT_EQ(o->option_a, 1u);
  EXPECT_EQ(o->palette, nullptr);

  KxpReport r = Report(pl);
  EXPECT_EQ(r.image_known, 1u);
  EXPECT_EQ(r.new_image, 1u);
  EXPECT_EQ(r.playing, 1u);
  EXPECT_EQ(r.changed_right, 6u);
  EXPECT_EQ(r.changed_bottom, 3u);
  KxHandle image = nullptr, mask = reinterpret_cast<KxHandle>(1);
  ASSERT_EQ(L.KxpGetImage(pl, &image), 0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(image)[14], 8) << "the show's own picture";
  EXPECT_EQ(L.KxpGetMask(pl, &mask), 0);
  EXPECT_EQ(mask, nullptr);
  int32_t count = 0;
  uint8_t* palette = nullptr;
  ASSERT_EQ(L.KxpGetPalette(pl, &palette, &count), 0);
  EXPECT_EQ(count, 256);
  EXPECT_EQ(palette[5 * 4], 80);  // entry 5 is red 80, green 250, blue 5
  EXPECT_EQ(palette[5 * 4 + 2], 5);
  L.KxpFree(pl, palette);

  // Every play control goes to the show.
  EXPECT_EQ(L.KxpPausePlay(pl), 0);
  EXPECT_EQ(Report(pl).paused, 1u);
  EXPECT_EQ(L.KxpResumePlay(pl), 0);
  EXPECT_EQ(L.KxpSetPosition(pl, 500), 0);
  int32_t at = 0;
  EXPECT_EQ(L.KxpGetPosition(pl, &at), 0);
  EXPECT_EQ(at, 500);
  EXPECT_EQ(L.KxpSetPosition(pl, 9500), KXP_ERR_POSITION);
  EXPECT_EQ(L.KxpReleaseSound(pl), 0);
  EXPECT_EQ(L.KxpResumeSound(pl), 0);
  EXPECT_EQ(L.KxpStopPlay(pl), 0);
  EXPECT_EQ(Calls(), "pause;resume;time 500;sound 0;sound 1;stop;");

  // Later bytes go straight to the show; it may ask for the pause hook.
  g_pauseHooks = 0;
  ASSERT_EQ(L.KxpSetUiHook([](KxpPlayer, int32_t s) { return ++g_pauseHooks, s; }, KXP_HOOK_PAUSE), 0);
  EXPECT_EQ(Feed(pl, std::string(20, 'b')), 0);
  EXPECT_EQ(Calls(), "input 20;");
  r = Report(pl);
  EXPECT_EQ(r.new_image, 1u);
  EXPECT_EQ(r.changed_left, 1u);
  EXPECT_EQ(g_pauseHooks, 1);
  Report(pl);
  EXPECT_EQ(g_pauseHooks, 1) << "asked once";
  L.KxpSetUiHook(nullptr, KXP_HOOK_PAUSE);
  EXPECT_EQ(L.KxpSetEOFMark(pl), 0);
  EXPECT_EQ(L.KxpClose(pl), 0);
  EXPECT_EQ(Calls(), "close;");
}

TEST_F(ShowTrack, DepthFourPlayersGetAFourBitCopy) {
  KxpPlayer pl = Open(4);
  ASSERT_NE(pl, nullptr);
  Calls();
  EXPECT_EQ(Feed(pl, "SHOW" + std::string(20, 'a')), 0);
  const KxSOpenParams* o = Libs().OpenBlock();
  EXPECT_EQ(o->depth, 8u) << "the show draws at 8 bits for a 4-bit player";
  EXPECT_NE(o->palette, nullptr);
  EXPECT_EQ(o->palette_count, 16u);
  auto pixels = [&](const uint8_t* dib, int x, int y) {
    uint32_t header = 0;
    std::memcpy(&header, dib, 4);
    const uint8_t* row = dib + header + 16 * 4 + size_t(2 - y) * 4;  // rows of 4 bytes, bottom-up
    return x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
  };
  Report(pl);
  KxHandle image = nullptr;
  ASSERT_EQ(L.KxpGetImage(pl, &image), 0);
  const auto* dib = reinterpret_cast<const uint8_t*>(image);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(dib[14], 4);
  uint32_t used = 0;
  std::memcpy(&used, dib + 32, 4);
  EXPECT_EQ(used, 16u);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(pixels(dib, x, y), (x + 5 * y) % 16) << x << "," << y;
  // The change of [1, 4) x [1, 3) is packed in place, its odd edges alone.
  EXPECT_EQ(Feed(pl, std::string(20, 'b')), 0);
  Report(pl);
  KxHandle again = nullptr;
  ASSERT_EQ(L.KxpGetImage(pl, &again), 0);
  EXPECT_EQ(again, image);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool inside = x >= 1 && x < 4 && y >= 1;
      EXPECT_EQ(pixels(dib, x, y), inside ? 15 : (x + 5 * y) % 16) << x << "," << y;
    }
  EXPECT_EQ(L.KxpClose(pl), 0);
}

TEST_F(ShowTrack, FailuresOfTheShowCloseIt) {
  KxpPlayer pl = Open(24);
  ASSERT_NE(pl, nullptr);
  Calls();
  EXPECT_EQ(Feed(pl, "SHOW"), 0);
  KxHandle image = nullptr;
  EXPECT_EQ(L.KxpGetImage(pl, &image), 31685) << "the show's code, untranslated";
  EXPECT_EQ(Feed(pl, "abXc"), KXP_ERR_BADDATA);
  EXPECT_EQ(Calls(), "open;input 4;input 4;close;");
  EXPECT_EQ(L.KxpClose(pl), 0);
  EXPECT_EQ(Calls(), "") << "closed once";
  // A show the library cannot open.
  pl = Open(16);
  ASSERT_NE(pl, nullptr);
  EXPECT_EQ(Feed(pl, "SHOW"), KXP_ERR_UNSUPPORTED);
  EXPECT_EQ(L.KxpClose(pl), 0);
}

TEST_F(ShowTrack, TheQueryDescribesAShow) {
  const std::string show = "SHOW" + std::string(20, 'a');
  KxpStreamInfo info{};
  info.size = sizeof info;
  ASSERT_EQ(L.KxpQueryStream(show.data(), int32_t(show.size()), &info), 0);
  EXPECT_EQ(info.kind, 4u);
  EXPECT_EQ(info.format_tag, uint32_t(KX_TAG_ORX));
  EXPECT_EQ(info.image_header, 1u);
  EXPECT_EQ(info.flags, 0x1u);
  EXPECT_EQ(info.play_ms, 9000u);
  EXPECT_EQ(info.width, 6u);
  EXPECT_EQ(info.height, 3u);
  EXPECT_EQ(info.bits, 8u);
}
