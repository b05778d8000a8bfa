// A test encoder for the Orx stream framing: the stream header and records
// in the three header forms. Tests only; the decoder never shares it.
#pragma once

#include <cstdint>
#include <vector>

namespace orxtest {

using Bytes = std::vector<uint8_t>;

inline Bytes OrxHeader(uint8_t v2 = 4, uint8_t v3 = 12) { return {'K', 'X', v2, v3, 0, 0, 0, 0}; }

// form 0 picks the shortest form that holds the record; 1, 2 or 3 forces one.
inline void OrxRecord(Bytes &out, uint32_t type, const Bytes &payload, int form = 0) {
  size_t n = payload.size();
  if (form == 0) form = (n == 0 && type < 64) ? 1 : (n <= 511 && type < 32) ? 2 : 3;
  if (form == 1) {
    out.push_back(static_cast<uint8_t>(0xC0 | type));
  } else if (form == 2) {
    out.push_back(static_cast<uint8_t>(0x80 | (n & 0x3F)));
    out.push_back(static_cast<uint8_t>(((n >> 1) & 0xE0) | type));
  } else {
    uint32_t v = static_cast<uint32_t>(n) + 1;
    out.push_back(static_cast<uint8_t>(v % 128));
    out.push_back(static_cast<uint8_t>(v / 128));
    out.push_back(static_cast<uint8_t>(type));
  }
  out.insert(out.end(), payload.begin(), payload.end());
}

}  // namespace orxtest
