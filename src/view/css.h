// The CSS declarations of STYLE attributes on SPAN and DIV.
#pragma once
#include <cstdint>

#include "platform/toolkit/xvt_types.h"

struct View;

// Paragraph settings a DIV's declarations change; the caller fills defaults.
struct CssParaSettings {
  int32_t marginLeft = 0;  // pixels
  int32_t marginTop = 0;   // pixels
  int32_t textIndent = 0;  // pixels
  int32_t align = 0;       // 0 left, 1 centre, 2 right, 3 justify
};

// Applies every declaration of `text` to `font` (and `settings` when given).
// Returns the colour text of the last "color" declaration (in a buffer the
// next call overwrites), or null.
const char* CssApplyDeclarations(const char* text, const View* view, XvtFont font,
                                 CssParaSettings* settings);
// A length in pixels, to the nearest integer.
int32_t CssLength(const char* value, XvtFont font, int dpi, int32_t percentBase);
// Sets the font's size; 0 when `keywordsOnly` and the value is no size
// word, or when a number does not start with a digit or ".".
int CssFontSize(const char* value, XvtFont font, int dpi, int keywordsOnly);
int CssTextAlign(const char* value);
