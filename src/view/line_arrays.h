// The per-line arrays of a view paragraph, kept in one allocation: a page
// holds tens of thousands of paragraphs of a line or two, and nine blocks
// of their own (each with the allocator's overhead) cost more than the
// lines they hold.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// Bytes before each array in the block: its capacity.
constexpr size_t kLineColumnHeader = 4;

// One array inside the block: indexed like a vector; size() is the line
// capacity. It does not own its storage and is not copied on its own.
template <typename T>
class LineColumn {
 public:
  LineColumn() = default;
  LineColumn(const LineColumn&) = delete;
  LineColumn& operator=(const LineColumn&) = delete;

  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  // The capacity is kept in the block just before each array's first line,
  // so that a column is one pointer.
  size_t size() const {
    if (!data_) return 0;
    uint32_t n;
    std::memcpy(&n, reinterpret_cast<const unsigned char*>(data_) - kLineColumnHeader, sizeof n);
    return n;
  }
  bool empty() const { return data_ == nullptr; }
  T* data() { return data_; }
  const T* data() const { return data_; }

 private:
  friend class LineArrays;
  T* data_ = nullptr;
};

// The nine arrays of a vpara, sharing one block sized to the capacity.
// Copies are deep; a moved-from set is empty.
class LineArrays {
 public:
  LineArrays() = default;
  LineArrays(const LineArrays& other);
  LineArrays(LineArrays&& other) noexcept;
  LineArrays& operator=(const LineArrays& other);
  LineArrays& operator=(LineArrays&& other) noexcept;
  ~LineArrays();

  // Makes every array hold cap lines, keeping the first lines and zeroing
  // the new ones; false (nothing changed) when memory runs out.
  bool ResizeLines(size_t cap);
  size_t LineArraysCapacity() const { return lineStart.size(); }

  LineColumn<const char*> lineStart;  // where each line begins in the paragraph's text
  LineColumn<int32_t> lineY;          // relative to y
  LineColumn<int16_t> lineAscent;
  LineColumn<int16_t> lineDescent;    // leading included
  LineColumn<int16_t> lineWidth;
  LineColumn<int16_t> lineGaps;
  LineColumn<int16_t> lineLeft;
  LineColumn<int16_t> lineRight;
  LineColumn<uint8_t> lineFlags;

 private:
  void Place(unsigned char* block, size_t cap);
  unsigned char* Block() const;
};
