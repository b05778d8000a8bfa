// A slide-show library for the player's tests, loaded in place of orxshow
// from a folder of copies. A show is a stream that begins with "SHOW"; its
// picture (6 x 3 at 8 bits, pixel (x, y) = (x + 5y) mod 16) appears after 24
// bytes, and after 40 bytes the pixels of [1, 4) x [1, 3) become 15 and the
// show asks for the pause hook once. A byte 'X' is bad data. Every call is
// logged for the test to read.
#include <cstring>
#include <string>
#include <vector>

#include "orxshow/orxshow.h"

namespace {
std::string g_log;
KxSOpenParams g_open{};
std::vector<uint8_t> g_dib;
size_t g_fed = 0;
int g_stage = 0;  // 0 no picture, 1 first picture, 2 changed
KxSReport g_report{};

void Log(const std::string& s) { g_log += s + ";"; }

// A play control: logged, and one report word set.
int32_t Control(const char* name, uint32_t& word, uint32_t value) {
  Log(name);
  word = value;
  return 0;
}

void Put(void* block, size_t offset, uint32_t v) { std::memcpy(static_cast<char*>(block) + offset, &v, 4); }

void MakePicture() {
  const uint32_t header = 40, colours = 256, w = 6, h = 3, stride = 8;
  g_dib.assign(header + colours * 4 + stride * h, 0);
  Put(g_dib.data(), 0, header);
  Put(g_dib.data(), 4, w);
  Put(g_dib.data(), 8, h);
  g_dib[12] = 1, g_dib[14] = 8;
  Put(g_dib.data(), 32, colours);
  for (uint32_t i = 0; i < colours; ++i) {
    uint8_t* e = &g_dib[header + i * 4];
    e[0] = uint8_t(i), e[1] = uint8_t(255 - i), e[2] = uint8_t(i * 16);
  }
  uint8_t* rows = &g_dib[header + colours * 4];
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) rows[(h - 1 - y) * stride + x] = uint8_t((x + 5 * y) % 16);
}
}  // namespace

extern "C" {

__attribute__((visibility("default"))) const char* KxSTestLog() { return g_log.c_str(); }
__attribute__((visibility("default"))) const KxSOpenParams* KxSTestOpenBlock() { return &g_open; }

int32_t KxSGetStreamInfo(const void* data, int32_t length, void* info) {
  if (!data || length < 0 || !info) return KXS_BADARG;
  uint32_t size = 0;
  std::memcpy(&size, info, 4);
  if (size < 96) return KXS_BADARG;
  std::memset(static_cast<char*>(info) + 4, 0, 92);
  const size_t n = size_t(length) < 4 ? size_t(length) : 4;
  const bool show = std::memcmp(data, "SHOW", n) == 0;
  Put(info, 12, show && n < 4 ? 0 : 1);
  Put(info, 16, show ? 1 : 0);
  if (show && n == 4) {
    Put(info, 28, 9000), Put(info, 56, 1), Put(info, 80, 6), Put(info, 84, 3), Put(info, 88, 8);
  }
  return 0;
}

int32_t KxSOpen(uint32_t* show, const void* params) {
  std::memcpy(&g_open, params, sizeof g_open);
  Log("open");
  g_fed = 0, g_stage = 0, g_report = {};
  if (g_open.depth == 16) return 27584;  // not a depth this show draws
  *show = 7;
  return 0;
}

int32_t KxSInputStream(uint32_t, const void* data, int32_t length) {
  Log("input " + std::to_string(length));
  if (std::memchr(data, 'X', size_t(length))) return 27581;
  g_fed += size_t(length);
  if (g_stage == 0 && g_fed >= 24) {
    MakePicture();
    g_stage = 1;
    g_report.image_known = g_report.image_known_2 = g_report.new_image = 1;
    g_report.left = 0, g_report.top = 0, g_report.right = 6, g_report.bottom = 3;
  }
  if (g_stage == 1 && g_fed >= 40) {
    uint8_t* rows = &g_dib[40 + 256 * 4];
    for (int y = 1; y < 3; ++y)
      for (int x = 1; x < 4; ++x) rows[(2 - y) * 8 + x] = 15;
    g_stage = 2;
    g_report.new_image = 1, g_report.ask_pause = 1;
    g_report.left = 1, g_report.top = 1, g_report.right = 4, g_report.bottom = 3;
  }
  return 0;
}

int32_t KxSClose(uint32_t) {
  Log("close");
  return 0;
}
int32_t KxSStartShow(uint32_t) { return Control("start", g_report.playing, 1); }
int32_t KxSStopShow(uint32_t) { return Control("stop", g_report.playing, 0); }
int32_t KxSPauseShow(uint32_t) { return Control("pause", g_report.paused, 1); }
int32_t KxSResumeShow(uint32_t) { return Control("resume", g_report.paused, 0); }
int32_t KxSSound(uint32_t, int32_t on) {
  Log("sound " + std::to_string(on));
  return 0;
}
int32_t KxSSetTimePosition(uint32_t, int32_t ms) {
  if (ms > 9000) return 19402;
  Log("time " + std::to_string(ms));
  g_report.position = uint32_t(ms);
  return 0;
}
int32_t KxSGetTimePosition(uint32_t, int32_t* ms) {
  *ms = int32_t(g_report.position);
  return 0;
}
int32_t KxSGetReport(uint32_t, void* report) {
  KxSReport r = g_report;
  r.size = 88;
  std::memcpy(report, &r, sizeof r);
  g_report.new_image = g_report.ask_pause = 0;
  return 0;
}
int32_t KxSGetImage(uint32_t, void** dib) {
  *dib = g_stage ? g_dib.data() : nullptr;
  return g_stage ? 0 : 31685;
}

}  // extern "C"
