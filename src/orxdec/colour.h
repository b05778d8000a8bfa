// Output palettes and the mapping of RGB pixels onto them.
#pragma once

#include <cstdint>

namespace orxdec {

constexpr uint8_t kLazySentinel = 255;

// The built-in 3-3-2 palette as red, green, blue, 0 entries.
void BuiltInPalette(uint8_t out[256 * 4]);
// Index of the built-in palette nearest each channel.
uint8_t BuiltInIndex(uint8_t r, uint8_t g, uint8_t b);

// A 5-5-5 inverse colour map over a palette: filled cell by cell on first
// use (lazy), or completely when it is built.
struct InverseMap {
  uint8_t rgb[256 * 3];
  int count;  // lazy: at most 255, index 255 marks an entry not filled yet
  bool lazy;
  uint8_t map[32768];
};
void InverseMapInit(InverseMap *m, const uint8_t *palette_rgb0, int count);
// Fills every cell at once, over up to 256 entries.
void InverseMapBuild(InverseMap *m, const uint8_t *palette_rgb0, int count);
uint8_t InverseMapLookup(InverseMap *m, uint8_t r, uint8_t g, uint8_t b);

}  // namespace orxdec
