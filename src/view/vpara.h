// View paragraphs: the laid-out form of one paragraph node or table cell,
// with parallel per-line arrays.
#pragma once
#include <cstdint>
#include <vector>

struct Para;
struct InlineObject;

struct vpara {
  vpara* next = nullptr;
  vpara* parent = nullptr;
  Para* para = nullptr;
  vpara* firstChild = nullptr;
  std::vector<const char*> lineStart;  // where each line begins in the paragraph's text
  std::vector<int32_t> lineY;          // relative to y
  std::vector<int16_t> lineAscent;
  std::vector<int16_t> lineDescent;    // leading included
  std::vector<int16_t> lineWidth;
  std::vector<int16_t> lineGaps;
  std::vector<int16_t> lineLeft;
  std::vector<int16_t> lineRight;
  std::vector<uint8_t> lineFlags;
  int16_t lineCapacity = 0;
  int16_t lineCount = 0;
  int16_t minWidth = 0;
  int16_t maxWidth = 0;
  int32_t height = 0;
  int32_t y = 0;
  int16_t firstIndent = 0;
  int16_t leftIndent = 0;
  int16_t spaceBefore = 0;
  int32_t align = 0;  // 0 left, 1 centre, 2 right, 3 justify
  InlineObject* objects = nullptr;
  int16_t objectCount = 0;
  int16_t objectCapacity = 0;
  int32_t itemNumber = 0;
};

// Most lines one view paragraph holds; the 16-bit count never wraps.
constexpr int kVparaMaxLines = 32000;

// Appends a line beginning at `start` at height `lineY`; false (and nothing
// added) when the paragraph already holds the most lines.
bool VparaAddLine(vpara* vp, const char* start, int32_t lineY);
