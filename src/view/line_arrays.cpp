// One block for the per-line arrays of a view paragraph.
#include "view/line_arrays.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// The columns find their owner at their own address.
static_assert(std::is_standard_layout_v<LineArrays>);
// Each column reads the block through its own address recast as the owner's, so a column at any
// other offset would take its block pointer and capacity from the wrong bytes.
static_assert(offsetof(LineArrays, lineStart) == 0 && offsetof(LineArrays, lineY) == 0 &&
              offsetof(LineArrays, lineFlags) == 0);
static_assert(sizeof(LineArrays) == 2 * sizeof(void*));
// The columns' offsets are fixed numbers that assume 8-byte pointers: 8 + 4 + 6 * 2 + 1 = 25. A
// new column must change this sum and the offsets of the columns behind it.
static_assert(kLineBlockBytesPerLine == 25);

namespace {
size_t BlockBytes(size_t cap) { return kLineBlockBytesPerLine * cap; }

// Copies the first `keep` lines of one column between blocks.
template <typename Column>
void CopyColumn(Column& to, const Column& from, size_t keep) {
  std::memcpy(to.data(), from.data(), keep * sizeof(*from.data()));
}
}  // namespace

bool LineArrays::ResizeLines(size_t cap) {
  const size_t have = LineArraysCapacity();
  if (cap == have) return true;
  if (cap == 0) {
    *this = LineArrays();
    return true;
  }
  // lineCapacity is an int16_t, so a larger count could not be stored.
  if (cap > 32767) return false;
  auto* block = static_cast<unsigned char*>(std::calloc(1, BlockBytes(cap)));
  if (!block) return false;
  // The new block is filled on the side and moved in last, so a failed allocation leaves the old
  // lines as they were.
  LineArrays grown;
  grown.lineBlock = block;
  grown.lineCapacity = static_cast<int16_t>(cap);
  const size_t keep = have < cap ? have : cap;
  if (keep) {
    // A column starts at its per-line offset times the capacity, so each one moves when the
    // capacity changes: lineY starts at byte 80 with 10 lines and at 160 with 20. One copy of the
    // whole block would mix the columns up.
    CopyColumn(grown.lineStart, lineStart, keep);
    CopyColumn(grown.lineY, lineY, keep);
    CopyColumn(grown.lineAscent, lineAscent, keep);
    CopyColumn(grown.lineDescent, lineDescent, keep);
    CopyColumn(grown.lineWidth, lineWidth, keep);
    CopyColumn(grown.lineGaps, lineGaps, keep);
    CopyColumn(grown.lineLeft, lineLeft, keep);
    CopyColumn(grown.lineRight, lineRight, keep);
    CopyColumn(grown.lineFlags, lineFlags, keep);
  }
  *this = std::move(grown);
  return true;
}

LineArrays::LineArrays(const LineArrays& other) { *this = other; }

LineArrays::LineArrays(LineArrays&& other) noexcept { *this = std::move(other); }

LineArrays& LineArrays::operator=(const LineArrays& other) {
  if (this == &other) return *this;
  const size_t cap = other.LineArraysCapacity();
  if (cap == 0) {
    ResizeLines(0);
    return *this;
  }
  const size_t total = BlockBytes(cap);
  auto* block = static_cast<unsigned char*>(std::malloc(total));
  if (!block) throw std::bad_alloc();
  // Both blocks have the same capacity and so the same column offsets, which lets one copy do. The
  // copied lineStart values still point into the text the source uses.
  std::memcpy(block, other.lineBlock, total);
  std::free(lineBlock);
  lineBlock = block;
  lineCapacity = other.lineCapacity;
  return *this;
}

LineArrays& LineArrays::operator=(LineArrays&& other) noexcept {
  if (this == &other) return *this;
  std::free(lineBlock);
  lineBlock = other.lineBlock;
  lineCapacity = other.lineCapacity;
  other.lineBlock = nullptr;
  other.lineCapacity = 0;
  return *this;
}

LineArrays::~LineArrays() { std::free(lineBlock); }
