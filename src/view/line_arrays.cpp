// One block for the per-line arrays of a view paragraph.
#include "view/line_arrays.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace {
constexpr size_t Align4(size_t n) { return (n + 3) & ~size_t{3}; }

// Bytes of each array's part of the block, in order: the first holds the
// pointers, 8-aligned after 4 bytes of padding and its header; every
// other part is its header and its lines, 4-aligned.
constexpr size_t kFirstPad = 8 - kLineColumnHeader;
struct Layout {
  size_t part[9];
  size_t total;
  explicit Layout(size_t cap) {
    const size_t sizes[9] = {sizeof(const char*), sizeof(int32_t), sizeof(int16_t), sizeof(int16_t), sizeof(int16_t),
                             sizeof(int16_t),     sizeof(int16_t), sizeof(int16_t), sizeof(uint8_t)};
    total = 0;
    for (int i = 0; i < 9; ++i) {
      part[i] = (i == 0 ? kFirstPad : 0) + kLineColumnHeader + Align4(sizes[i] * cap);
      total += part[i];
    }
  }
};
}  // namespace

unsigned char* LineArrays::Block() const {
  return lineStart.data_ ? reinterpret_cast<unsigned char*>(lineStart.data_) - kLineColumnHeader - kFirstPad
                         : nullptr;
}

void LineArrays::Place(unsigned char* block, size_t cap) {
  const Layout layout(cap);
  unsigned char* at = block;
  const uint32_t n = static_cast<uint32_t>(cap);
  auto place = [&](auto& column, int i) {
    if (i == 0) {
      std::memset(at, 0, kFirstPad);
      at += kFirstPad;
    }
    std::memcpy(at, &n, sizeof n);
    column.data_ = reinterpret_cast<std::remove_reference_t<decltype(*column.data_)>*>(at + kLineColumnHeader);
    at += layout.part[i] - (i == 0 ? kFirstPad : 0);
  };
  place(lineStart, 0);
  place(lineY, 1);
  place(lineAscent, 2);
  place(lineDescent, 3);
  place(lineWidth, 4);
  place(lineGaps, 5);
  place(lineLeft, 6);
  place(lineRight, 7);
  place(lineFlags, 8);
}

bool LineArrays::ResizeLines(size_t cap) {
  const size_t have = LineArraysCapacity();
  if (cap == have) return true;
  if (cap == 0) {
    *this = LineArrays();
    return true;
  }
  auto* block = static_cast<unsigned char*>(std::calloc(1, Layout(cap).total));
  if (!block) return false;
  LineArrays grown;
  grown.Place(block, cap);
  const size_t keep = have < cap ? have : cap;
  if (keep) {
    std::memcpy(grown.lineStart.data_, lineStart.data_, keep * sizeof(const char*));
    std::memcpy(grown.lineY.data_, lineY.data_, keep * sizeof(int32_t));
    std::memcpy(grown.lineAscent.data_, lineAscent.data_, keep * sizeof(int16_t));
    std::memcpy(grown.lineDescent.data_, lineDescent.data_, keep * sizeof(int16_t));
    std::memcpy(grown.lineWidth.data_, lineWidth.data_, keep * sizeof(int16_t));
    std::memcpy(grown.lineGaps.data_, lineGaps.data_, keep * sizeof(int16_t));
    std::memcpy(grown.lineLeft.data_, lineLeft.data_, keep * sizeof(int16_t));
    std::memcpy(grown.lineRight.data_, lineRight.data_, keep * sizeof(int16_t));
    std::memcpy(grown.lineFlags.data_, lineFlags.data_, keep * sizeof(uint8_t));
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
  const size_t total = Layout(cap).total;
  auto* block = static_cast<unsigned char*>(std::malloc(total));
  if (!block) throw std::bad_alloc();
  std::memcpy(block, other.Block(), total);
  std::free(Block());
  Place(block, cap);
  return *this;
}

LineArrays& LineArrays::operator=(LineArrays&& other) noexcept {
  if (this == &other) return *this;
  std::free(Block());
  lineStart.data_ = other.lineStart.data_;
  lineY.data_ = other.lineY.data_;
  lineAscent.data_ = other.lineAscent.data_;
  lineDescent.data_ = other.lineDescent.data_;
  lineWidth.data_ = other.lineWidth.data_;
  lineGaps.data_ = other.lineGaps.data_;
  lineLeft.data_ = other.lineLeft.data_;
  lineRight.data_ = other.lineRight.data_;
  lineFlags.data_ = other.lineFlags.data_;
  other.lineStart.data_ = nullptr;
  other.lineY.data_ = nullptr;
  other.lineAscent.data_ = nullptr;
  other.lineDescent.data_ = nullptr;
  other.lineWidth.data_ = nullptr;
  other.lineGaps.data_ = nullptr;
  other.lineLeft.data_ = nullptr;
  other.lineRight.data_ = nullptr;
  other.lineFlags.data_ = nullptr;
  return *this;
}

LineArrays::~LineArrays() { std::free(Block()); }
