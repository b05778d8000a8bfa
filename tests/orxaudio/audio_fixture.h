// A fresh orxaudio engine over the driven virtual device, recording to a WAV
// file, and helpers to read recordings and source PCM through sox.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "orxaudio/orxaudio.h"
#include "platform/sound/xvt_wave.h"
#include "sound_encoder.h"

namespace kxatest {

inline void StopEngine() {
  int32_t st[8];
  while (KxAStatus(st, sizeof st) != KXA_InitErr) KxAShutDown();
}

struct Report {
  int32_t state, position, buffered, endMarked, reason, error;
};

class AudioTest : public ::testing::Test {
 protected:
  std::string wav;
  void SetUp() override {
    wav = std::string(BRELVO_BINARY_DIR) + "/orxaudio_" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wav";
    StopEngine();
    xvt_wave_use_virtual(wav.c_str(), true);
    ASSERT_EQ(KxAStartUp(), 0);
  }
  void TearDown() override {
    StopEngine();
    xvt_wave_use_virtual(nullptr, true);
    xvt_wave_virtual_caps(nullptr);
  }
  Report Rep(uint32_t id) {
    Report r{};
    EXPECT_EQ(KxAGetReport(id, &r, sizeof r), 0);
    return r;
  }
  std::vector<int32_t> Status() {
    std::vector<int32_t> w(8);
    EXPECT_EQ(KxAStatus(w.data(), 32), 0);
    return w;
  }
  // Drives the clock in steps with a heartbeat after each.
  void Run(int ms, int step = 100) {
    for (int t = 0; t < ms; t += step) {
      xvt_wave_virtual_advance(step < ms - t ? step : ms - t);
      KxAHeartbeat();
    }
  }
  uint32_t OpenWith(const std::vector<uint8_t>& stream) {
    uint32_t id = 0;
    EXPECT_EQ(KxAOpen(&id), 0);
    int32_t used = 0;
    EXPECT_EQ(KxAInputStream(id, stream.data(), int32_t(stream.size()), &used), 0);
    EXPECT_EQ(used, int32_t(stream.size()));
    return id;
  }
};

// Runs a command and returns its standard output.
std::string Capture(const std::string& cmd);
bool HaveSox();
// Samples of a WAV file as sox reads them (16-bit), and its rate.
std::vector<int16_t> SoxReadWav(const std::string& path, int* rate);
// Source PCM resampled by sox from srcRate to outRate.
std::vector<int16_t> SoxResample(const std::vector<int16_t>& src, int srcRate, int outRate,
                                 const std::string& scratch);
double RmsDiff(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t skip = 0);

}  // namespace kxatest
