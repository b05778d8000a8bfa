// The page view record: the part of it the style, font-stack and layout
// code reads so far.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/toolkit/xvt_types.h"

struct StyleSheet;

struct View {
  XvtWindow win = NULL_WIN;
  XvtWindow drawWindow = NULL_WIN;  // where text is measured and drawn; holds the current font
  StyleSheet* styleSheet = nullptr;
  int32_t dpiX = 96;
  int32_t dpiY = 96;
  int32_t windowWidth = 0;  // pixels; the base of CSS percentages
  uint32_t layoutFlags = 0;  // bit 21 print mode
  int32_t textColour = 0;    // the page's text colour (0x00RRGGBB)
  const char* linkText = nullptr;   // the page's link colour text, or null
  const char* vlinkText = nullptr;  // the page's visited-link colour text, or null
  const char* pageUrl = nullptr;    // for resolving links

  // Font and style stacks.
  std::vector<XvtFont> fontStack;  // owned copies of the window's font at each push
  int16_t fontDepth = 0;
  std::vector<int32_t> styleBitsStack;
  std::vector<int32_t> colourStack;
  std::vector<int16_t> htmlSizeStack;
  std::vector<int16_t> pointSizeStack;
  std::vector<int16_t> subSupBaseStack;
  std::vector<uint8_t> fontPushedStack;
  int16_t styleDepth = 0;
  uint32_t baseStyleBits = 0;  // the window's style before the first push
  int16_t paraFontDepth = 0;
  int16_t paraStyleDepth = 0;
  int32_t centreDepth = 0;
  int16_t nobrDepth = 0;
  // Pushes refused past the depth limit, answered by no-op pops.
  int32_t fontOverflow = 0;
  int32_t styleOverflow = 0;

  // Internal errors raised by page content are shown once per page load.
  bool layoutErrorReported = false;
};
