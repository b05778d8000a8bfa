// Font family mapping: turns the family names of style files, FONT FACE and
// CSS (from any platform of the period) into fonts this machine can show.
#pragma once
#include <cstdint>

#include "platform/toolkit/xvt_types.h"

// Maps the font's requested family to an installed or generic one; may add
// bold (0x1) or italic (0x2) to *styleBits; *exact is 1 when the requested
// family was usable, 0 when a generic family replaced it.
void FontFamilyMap(XvtFont font, uint32_t* styleBits, int* exact);
// The cached font for a comma-separated FACE or font-family list; the font
// belongs to the cache. *styleBits receives the bits the mapping added.
XvtFont FontFaceList(const char* faceText, uint32_t* styleBits);
// Builds the installed-family list when it does not exist; returns its size.
int FontFamilyList();
const char* FontFamilyListName(int index);
// The window fonts are mapped against and text is measured in.
XvtWindow StyleGetJunkWindow();
// True when `name` contains `part`, blanks skipped on both sides, letters
// compared without case.
bool FontNameContains(const char* name, const char* part);
// Frees the FONT FACE cache (at quit).
void FontFaceCacheFree();
