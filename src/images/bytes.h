// A bounds-checked cursor over bytes in memory, shared by the readers.
#pragma once
#include <cstddef>
#include <cstdint>

// Reads bytes and integers from memory it does not own; running past the end sets overrun, which
// no method clears, so one check after several reads is enough.
struct ByteCursor {
  const unsigned char* data;
  size_t size;
  size_t pos = 0;
  bool overrun = false;

  ByteCursor(const unsigned char* d, size_t n) : data(d), size(n) {}
  size_t left() const { return pos < size ? size - pos : 0; }
  bool has(size_t n) const { return left() >= n; }
  int byte() {
    if (pos >= size) {
      overrun = true;
      return -1;
    }
    return data[pos++];
  }
  uint32_t u8() {
    const int b = byte();
    // Past the end this gives 0, like a real zero byte; only overrun tells them apart.
    return b < 0 ? 0 : static_cast<uint32_t>(b);
  }
  uint32_t le16() { return u8() | u8() << 8; }
  uint32_t le32() { return le16() | le16() << 16; }
  uint32_t be16() {
    const uint32_t a = u8();
    return a << 8 | u8();
  }
  uint32_t be32() {
    const uint32_t a = be16();
    return a << 16 | be16();
  }
  bool seek(size_t at) {
    // Seeking to exactly size is allowed; a refused seek leaves pos unmoved.
    if (at > size) {
      overrun = true;
      return false;
    }
    pos = at;
    return true;
  }
  void skip(size_t n) {
    // Comparing with left() avoids computing pos + n, which could wrap.
    if (n > left()) {
      pos = size;
      overrun = true;
    } else {
      pos += n;
    }
  }
};
