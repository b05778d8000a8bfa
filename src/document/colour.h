// Colour values and named colours. A colour is 0xIIRRGGBB: red, green and
// blue in the low three bytes, and in the top byte the toolkit's index for
// the standard colours it names (0 for others).
#pragma once
#include <cstdint>

using Colour = int32_t;

constexpr Colour kColourBlack = 0x07000000;
constexpr Colour kColourWhite = 0x0BFFFFFF;
constexpr Colour kColourLightGrey = 0x0AC0C0C0;

// The table value of the name (ASCII case folded), or -1.
Colour ColourByName(const char* name);
// Whether the text begins with any of the table's names.
bool ColourNameAtStart(const char* text);
// The colour of a style or attribute value; on failure -1 when fail is set,
// else black.
Colour ColourFromStyle(const char* text, bool fail);
// The colour of a BODY attribute value (0x00RRGGBB), or dflt.
Colour ColourFromAttr(const char* value, Colour dflt);
// Hands the table's names to add in order, leaving out the second spelling
// of each grey, and "Normal" last when asked.
using ColourListAdd = void (*)(void* list, const char* name);
void ColourListFill(ColourListAdd add, void* list, bool addNormal);
// |blue difference| + 6 |red difference| + 3 |green difference|.
int ColourDistance(Colour a, Colour b);
// Too close to tell apart: a distance below 20.
bool ColoursClose(Colour a, Colour b);
