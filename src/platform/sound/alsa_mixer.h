// The playback volume of an ALSA device, through the mixer of its card.
#pragma once
#include <cstdint>
#include <string>

namespace wave_mixer {
// Levels are 0-65535 a channel; a one-channel control reads the same on both.
// Both answer false when ALSA is not built in or the device's card has no
// control with a playback volume.
bool Get(const std::string& pcm, uint32_t* left, uint32_t* right);
bool Set(const std::string& pcm, uint32_t left, uint32_t right);
}  // namespace wave_mixer
