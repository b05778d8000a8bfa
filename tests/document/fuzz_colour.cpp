// Fuzzes the colour parsers of style and attribute values.
#include <cstdint>
#include <string>

#include "document/colour.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));
  Colour c = ColourFromStyle(text.c_str(), true);
  // A colour is -1 or an RGB value with at most a standard-colour index on top.
  if (c != -1 && (c < 0 || (c >> 24) > 0x0B)) __builtin_trap();
  if (c == -1 && ColourFromStyle(text.c_str(), false) != kColourBlack) __builtin_trap();
  Colour a = ColourFromAttr(text.c_str(), 0x123456);
  if (a < 0 || a > 0xFFFFFF) __builtin_trap();
  ColourNameAtStart(text.c_str());
  return 0;
}
