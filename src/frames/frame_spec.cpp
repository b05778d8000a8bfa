// ROWS and COLS: a list of fixed pixel sizes, percentages and "*" weights
// turned into the sizes of the cells of a FRAMESET in the length it has.
#include <cstdlib>
#include <cstring>

#include "frames/frames.h"

namespace {

enum class EntryKind { Fixed, Weight };

// The minimum of entry i: the largest needed size of the node's children
// in that row (or column), never below `smallest`.
int EntryMinimum(const FrameNode* node, bool rows, int i, int smallest) {
  if (!node || node->cols <= 0) return smallest;
  int m = smallest;
  int index = 0;
  for (const FrameNode* c = node->firstChild; c; c = c->next, ++index) {
    const int r = index / node->cols, col = index % node->cols;
    if (rows ? r != i : col != i) continue;
    const int need = rows ? c->neededHeight : c->neededWidth;
    if (need > m) m = need;
  }
  return m;
}

}  // namespace

int FrameSpecCount(const char* spec) {
  if (!spec || !*spec) return 1;
  int commas = 0;
  const char* last = spec;
  for (const char* p = spec; *p; ++p) {
    if (*p == ',') ++commas;
    if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') last = p;
  }
  if (*last == ',' && commas > 0) --commas;
  if (commas > kFrameMaxEntries - 1) commas = kFrameMaxEntries - 1;
  return commas + 1;
}

int FrameSpecParse(const char* spec, int length, const FrameNode* node, bool rows, int smallest, int16_t* out) {
  const int n = FrameSpecCount(spec);
  if (!spec || !*spec) {
    out[0] = static_cast<int16_t>(length < 0 ? 0 : length);
    return 1;
  }
  const int64_t avail = static_cast<int64_t>(length) - kFrameGap * (n - 1);
  int64_t v[kFrameMaxEntries];
  EntryKind kind[kFrameMaxEntries];
  int64_t minimum[kFrameMaxEntries];
  const char* p = spec;
  for (int i = 0; i < n; ++i) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    const bool negative = *p == '-';
    if (negative) ++p;
    int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
      // Past any window size the digits only keep the value large.
      if (value < 100000) value = value * 10 + (*p - '0');
      ++p;
    }
    if (negative) value = -value;
    if (value < 1) value = 1;
    kind[i] = EntryKind::Fixed;
    if (*p == '%') {
      value = value * avail / 100;
    } else if (*p == '*') {
      kind[i] = EntryKind::Weight;
    }
    while (*p && *p != ',') ++p;
    if (*p == ',') ++p;
    v[i] = value;
    minimum[i] = EntryMinimum(node, rows, i, smallest);
  }
  int64_t weights = 0, fixed = 0;
  for (int i = 0; i < n; ++i) {
    if (kind[i] == EntryKind::Fixed) {
      if (v[i] < minimum[i]) v[i] = minimum[i];
      fixed += v[i];
    } else {
      weights += v[i];
    }
  }
  if (weights > 0) {
    int64_t rest = avail - fixed;
    if (rest < weights) rest = weights;
    int64_t handed = 0;
    for (int i = 0; i < n; ++i) {
      if (kind[i] != EntryKind::Weight) continue;
      v[i] = v[i] * rest / weights;
      handed += v[i];
    }
    v[n - 1] += rest - handed;
  }
  for (int pass = 0; pass < 3; ++pass) {
    int64_t total = 0;
    for (int i = 0; i < n; ++i) {
      if (v[i] < minimum[i]) v[i] = minimum[i] + 1;
      total += v[i];
    }
    // Every entry is at least 1 here, so the total never is 0.
    if (total == avail || total <= 0) break;
    const int64_t d = avail - total;
    int64_t grown = 0;
    for (int i = 0; i < n; ++i) {
      const int64_t g = v[i] * d / total;
      v[i] += g;
      grown += g;
    }
    v[n - 1] += d - grown;
  }
  // A cell too small for its gaps (a window of a few pixels) gets no room
  // rather than a negative size.
  for (int i = 0; i < n; ++i) {
    int64_t x = v[i];
    if (x < 0) x = 0;
    if (x > 32767) x = 32767;
    out[i] = static_cast<int16_t>(x);
  }
  return n;
}
