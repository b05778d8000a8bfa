// A test encoder for the lossless decompressor's blocks: stored blocks,
// dictionary-coded blocks and their partitions. Tests only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "orx_bits.h"
#include "orx_encoder.h"
#include "orx_layered_encoder.h"

namespace orxtest {

// A block header in the long form: `list` is the window list entry (0 stored).
inline Bytes LosslessHeader(uint32_t list, uint32_t length) {
  // A list of 7 would turn the first byte into 0xFF, the byte that opens a partition header; 3
  // gives 0xEF.
  return {static_cast<uint8_t>(0xE0 | (list << 2) | 3), static_cast<uint8_t>(length),
          static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
}
inline Bytes PartitionHeaderBytes(uint32_t length) {
  return {0xFF, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length >> 16),
          static_cast<uint8_t>(length >> 24)};
}

// The coded body of one block split into partitions of the given sizes:
// the code lengths, then each partition's symbols ending on a byte, the
// later ones after their partition headers.
inline Bytes LosslessCodedBody(const Bytes &data, int32_t p, const std::vector<size_t> &parts) {
  // A larger p lowers the shortest copy allowed: 65 gives 4, 5000 gives 3 and 8192 gives 2.
  const uint32_t minl = p > 8191 ? 2 : p < 4096 ? 4 : 3;
  static const uint32_t kDb[11] = {5, 9, 17, 33, 65, 129, 257, 513, 1025, 2049, 4097};
  auto lowest = [&](uint32_t j) { return j <= 4 ? j : kDb[j - 5]; };
  uint32_t csize = 0;
  // Indices 0 to 64 name recent distances and d + 64 names distance d. With p = 65 the highest
  // index is 129, so codes 0 to 10 are listed.
  for (uint32_t j = 0; j < 16; ++j) csize += lowest(j) <= 64u + static_cast<uint32_t>(p);
  struct Op {
    uint32_t sym, len_bits, len_extra, dist_bits, dist_extra;
  };
  std::vector<std::vector<Op>> ops(parts.size());
  std::vector<uint64_t> freq(433, 0);
  std::vector<uint32_t> recent(65);
  for (uint32_t i = 0; i < 65; ++i) recent[i] = i + 1;
  size_t pos = 0;
  for (size_t q = 0; q < parts.size(); ++q) {
    // The part sizes must add up to the data size: a larger sum would read past its end, a smaller
    // one would leave the tail uncoded.
    size_t end = pos + parts[q];
    while (pos < end) {
      // Candidates: the recent table, then direct distances up to p.
      uint32_t best_len = 0, best_index = 0;
      // A copy stops at the partition's end but may reach back into earlier partitions. Only a
      // strictly longer match replaces the best, so ties keep the lower index and prefer the
      // recent table.
      auto consider = [&](uint32_t d, uint32_t index) {
        if (d == 0 || d > pos || d > 8192) return;
        uint32_t len = 0;
        while (pos + len < end && len < 4000 && data[pos + len - d] == data[pos + len]) ++len;
        if (len >= minl && len > best_len) best_len = len, best_index = index;
      };
      for (uint32_t i = 0; i < 65; ++i) consider(recent[i], i);
      for (uint32_t d = 1; d <= static_cast<uint32_t>(p) && d <= 300; ++d) consider(d, d + 64);
      if (!best_len) {
        ops[q].push_back({data[pos], 0, 0, 0, 0});
        ++freq[data[pos]];
        ++pos;
        continue;
      }
      uint32_t v = best_len - minl, k = v <= 6 ? v : v <= 8 ? 7 : v <= 12 ? 8 : v <= 20 ? 9 : 10;
      Op op{0, 0, 0, 0, 0};
      if (k == 7) op.len_extra = v - 7, op.len_bits = 1;
      if (k == 8) op.len_extra = v - 9, op.len_bits = 2;
      if (k == 9) op.len_extra = v - 13, op.len_bits = 3;
      if (k == 10) {
        // With minl = 4, a length of 604 gives v = 600, sel = 2 and an extra value of 8192 + 3, in
        // 14 bits.
        uint32_t sel = v < 85 ? 0 : v < 597 ? 1 : v < 4693 ? 2 : 3;
        static const uint32_t kLb[4] = {21, 85, 597, 4693};
        static const uint32_t kLx[4] = {6, 9, 12, 15};
        op.len_extra = (sel << kLx[sel]) | (v - kLb[sel]), op.len_bits = 2 + kLx[sel];
      }
      uint32_t j = 0;
      for (uint32_t c = 0; c < 16; ++c)
        if (lowest(c) <= best_index) j = c;
      if (j > 4) op.dist_extra = best_index - lowest(j), op.dist_bits = j - 3;
      op.sym = 256 + 16 * k + j;
      ops[q].push_back(op);
      ++freq[op.sym];
      // The distance must be read before the erase moves the entries. A table hit moves to the
      // front and a direct distance pushes out the last entry, so the size stays 65. Using index 2
      // of 1, 2, 3, 4 gives 3, 1, 2, 4. Literals leave the table alone.
      uint32_t d = best_index < 65 ? recent[best_index] : best_index - 64;
      uint32_t from = best_index < 65 ? best_index : 64;
      recent.erase(recent.begin() + from);
      recent.insert(recent.begin(), d);
      pos += best_len;
    }
  }
  // One code serves all partitions, so the counts must be complete before anything is written.
  std::vector<uint8_t> lengths = HuffmanLengths(freq);
  std::vector<uint8_t> stream(lengths.begin(), lengths.begin() + 256);
  for (uint32_t k = 0; k < 11; ++k)
    for (uint32_t j = 0; j < csize; ++j) stream.push_back(lengths[256 + 16 * k + j]);
  auto codes = CanonicalCodes(lengths);
  BitWriter w;
  PutCodeLengths(w, stream);
  Bytes out;
  for (size_t q = 0; q < parts.size(); ++q) {
    // The first partition has no header of its own; later ones start on a byte boundary with their
    // size.
    if (q) {
      w.Align();
      Bytes h = PartitionHeaderBytes(static_cast<uint32_t>(parts[q]));
      for (uint8_t b : h) w.Put(b, 8);
    }
    for (const Op &op : ops[q]) {
      PutCode(w, codes, op.sym);
      w.Put(op.len_extra, static_cast<int>(op.len_bits));
      w.Put(op.dist_extra, static_cast<int>(op.dist_bits));
    }
  }
  return w.bytes();
}

}  // namespace orxtest
