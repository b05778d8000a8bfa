// The device volume: kept by the virtual device, set on the card's mixer
// through ALSA, refused where an ALSA device has no mixer.
#include <cstdlib>

#include "audio_fixture.h"

using namespace kxatest;

TEST_F(AudioTest, VirtualDeviceKeepsItsVolume) {
  uint32_t set[2] = {1000, 60000}, got[2] = {};
  ASSERT_EQ(KxASetVolume(set), 0);
  ASSERT_EQ(KxAGetVolume(got), 0);
  EXPECT_EQ(got[0], 1000u);
  EXPECT_EQ(got[1], 1000u) << "a one-channel device reads the left level on both";
  set[0] = set[1] = 0xFFFF;
  ASSERT_EQ(KxASetVolume(set), 0);
}

TEST_F(AudioTest, AlsaDeviceWithoutAMixerRefusesTheVolume) {
  StopEngine();
  xvt_wave_use_alsa("null");
  if (std::string(xvt_wave_backend()) != "alsa" || xvt_wave_count() == 0)
    GTEST_SKIP() << "ALSA is not built in or its null device does not open";
  uint32_t l = 0, r = 0;
  EXPECT_EQ(xvt_wave_get_volume(0, &l, &r), WAVE_ERR_FAIL);
  EXPECT_EQ(xvt_wave_set_volume(0, 100, 100), WAVE_ERR_FAIL);
  ASSERT_EQ(KxAStartUp(), 0);
  if (Status()[0] == 0) GTEST_SKIP() << "ALSA's null device offers no usable format";
  uint32_t words[2] = {5, 5};
  EXPECT_EQ(KxAGetVolume(words), KXA_SysErr);
  EXPECT_EQ(KxASetVolume(words), KXA_SysErr);
}

// The default device's card mixer, or BRELVO_TEST_ALSA_MIXER's device. The
// levels are put back afterwards.
TEST_F(AudioTest, AlsaVolumeGoesToTheMixer) {
  StopEngine();
  const char* dev = std::getenv("BRELVO_TEST_ALSA_MIXER");
  xvt_wave_use_alsa(dev && *dev ? dev : "default");
  if (std::string(xvt_wave_backend()) != "alsa" || xvt_wave_count() == 0)
    GTEST_SKIP() << "ALSA is not built in or its default device does not open";
  uint32_t was[2] = {};
  if (xvt_wave_get_volume(0, &was[0], &was[1]) != WAVE_OK)
    GTEST_SKIP() << "the ALSA device's card has no mixer control with a playback volume";
  ASSERT_EQ(xvt_wave_set_volume(0, 20000, 45000), WAVE_OK);
  uint32_t l = 0, r = 0;
  ASSERT_EQ(xvt_wave_get_volume(0, &l, &r), WAVE_OK);
  // A mixer has its own steps: within one step of a control of 30 or more.
  EXPECT_NEAR(double(l), 20000.0, 2200.0);
  if (r != l) {
    EXPECT_NEAR(double(r), 45000.0, 2200.0);
  }
  EXPECT_EQ(xvt_wave_set_volume(0, was[0], was[1]), WAVE_OK);
}
