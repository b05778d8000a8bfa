// The per-line arrays of a view paragraph, kept in one allocation found
// from one pointer: a page holds tens of thousands of paragraphs of a line
// or two, and a block (or a pointer) per array costs more than the lines
// they hold.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

class LineArrays;

// The block: the arrays one after the other in the order of LineArrays'
// columns, each holding the owner's lineCapacity lines. The pointers come
// first so each array stays aligned to its element.
// Bytes of one line across every array.
constexpr size_t kLineBlockBytesPerLine =
    sizeof(const char*) + sizeof(int32_t) + 6 * sizeof(int16_t) + sizeof(uint8_t);

// One array inside the owner's block: indexed like a vector; size() is the
// line capacity. It holds nothing of its own (its address is its owner's),
// so a paragraph pays for one pointer, not nine.
template <typename T, size_t kBefore>
class LineColumn {
 public:
  LineColumn() = default;
  LineColumn(const LineColumn&) = delete;
  LineColumn& operator=(const LineColumn&) = delete;

  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }
  size_t size() const;
  bool empty() const;
  T* data();
  const T* data() const;

 private:
  const LineArrays& Owner() const { return *reinterpret_cast<const LineArrays*>(this); }
};

// The nine arrays of a vpara in one block. Copies are deep; a moved-from
// set is empty.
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
  size_t LineArraysCapacity() const { return lineBlock ? static_cast<size_t>(lineCapacity) : 0; }

  // The block (null when no lines); the columns below find their lines in
  // it. Public only so that the columns share its address.
  unsigned char* lineBlock = nullptr;
  // Lines each array holds, set by ResizeLines; at most 32767. (An owner
  // may place its narrow fields right after it, in this record's tail.)
  int16_t lineCapacity = 0;
  // A column's second argument: the bytes one line takes in the arrays
  // before it, which places it in the block.
  [[no_unique_address]] LineColumn<const char*, 0> lineStart;  // where each line begins in the paragraph's text
  [[no_unique_address]] LineColumn<int32_t, 8> lineY;          // relative to y
  [[no_unique_address]] LineColumn<int16_t, 12> lineAscent;
  [[no_unique_address]] LineColumn<int16_t, 14> lineDescent;   // leading included
  [[no_unique_address]] LineColumn<int16_t, 16> lineWidth;
  [[no_unique_address]] LineColumn<int16_t, 18> lineGaps;
  [[no_unique_address]] LineColumn<int16_t, 20> lineLeft;
  [[no_unique_address]] LineColumn<int16_t, 22> lineRight;
  [[no_unique_address]] LineColumn<uint8_t, 24> lineFlags;
};

template <typename T, size_t kBefore>
size_t LineColumn<T, kBefore>::size() const {
  return Owner().LineArraysCapacity();
}
template <typename T, size_t kBefore>
bool LineColumn<T, kBefore>::empty() const {
  return Owner().lineBlock == nullptr;
}
template <typename T, size_t kBefore>
const T* LineColumn<T, kBefore>::data() const {
  const unsigned char* block = Owner().lineBlock;
  if (!block) return nullptr;
  return reinterpret_cast<const T*>(block + kBefore * Owner().LineArraysCapacity());
}
template <typename T, size_t kBefore>
T* LineColumn<T, kBefore>::data() {
  return const_cast<T*>(static_cast<const LineColumn*>(this)->data());
}
