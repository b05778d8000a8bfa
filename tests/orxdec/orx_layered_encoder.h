// A test encoder for the layered lossless codec: layer headers, colour
// tables, code tables and data records of one plane, with per-row
// prediction and 2-D copies. Tests only, written apart from the decoder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <queue>
#include <vector>

#include "orx_bits.h"
#include "orx_encoder.h"

namespace orxtest {

// Turns the rows of one plane into a 12-byte header, a code table and a series of data records.
// EncodePlane first walks all rows, predicts each one, searches the residual bytes so far for
// copies, stores the resulting operations and counts their symbols. Only then can HuffmanLengths
// build the code, so a second pass writes the stored operations. EncDistanceTable and EncDistance
// turn a distance index into a byte distance that depends on how many rows lie above. One
// LayerShape drives both the header and the coding.
struct LayerShape {
  uint32_t model = 2;
  uint32_t flags = 0;        // besides the model bits
  uint32_t width = 1;        // row length in bytes
  uint32_t height = 1;
  // The header carries this only from model 4 up, while EncodePlane predicts by it for any model,
  // so lower models need 0 here.
  uint8_t prediction = 0;    // models 4 and 5
  uint8_t lengths = 0x20;    // byte 8: min 2, allowance 2
  // The high nibble limits the distance codes in general, the low nibble those of two-byte copies.
  uint8_t limits = 0x00;     // byte 9
  uint16_t match_switch = 1;
  uint32_t literals = 256;
  // Must be 1 to 256: with 0 the record loop would not advance, and a record stores its row count
  // minus one in 8 bits.
  uint32_t rows_per_record = 4;
};

inline Bytes LayerHeaderBytes(const LayerShape &s) {
  uint32_t f = s.flags | (s.model << 8);
  uint8_t b6 = s.model >= 4 ? s.prediction : 0;
  // Model 5 keeps only whether copies are on, in byte 7; other models store all 16 bits in bytes
  // 10 and 11, low byte first.
  uint8_t b7 = s.model == 5 ? static_cast<uint8_t>(s.match_switch ? 1 : 0) : 0;
  uint8_t b10 = s.model == 5 ? 0 : static_cast<uint8_t>(s.match_switch & 0xFF);
  uint8_t b11 = s.model == 5 ? 0 : static_cast<uint8_t>(s.match_switch >> 8);
  return {static_cast<uint8_t>(f), static_cast<uint8_t>(f >> 8), static_cast<uint8_t>(s.height),
          static_cast<uint8_t>(s.height >> 8), static_cast<uint8_t>(s.width), static_cast<uint8_t>(s.width >> 8),
          b6, b7, s.lengths, s.limits, b10, b11};
}

// Huffman code lengths (at most 16) for symbol counts; at least two codes.
inline std::vector<uint8_t> HuffmanLengths(std::vector<uint64_t> freq) {
  size_t used = 0;
  for (auto f : freq) used += f != 0;
  // A lone symbol would sit at the root with length 0, which means no code, so unused symbols get
  // a count of 1 until there are two.
  for (size_t s = 0; used < 2 && s < freq.size(); ++s)
    if (!freq[s]) freq[s] = 1, ++used;
  for (;;) {
    struct Node {
      uint64_t w;
      int a, b;
    };
    std::vector<Node> nodes;
    using Item = std::pair<uint64_t, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> q;
    for (size_t s = 0; s < freq.size(); ++s)
      if (freq[s]) {
        // A leaf stores symbol s as -1 - s, so a negative a marks a leaf even for symbol 0; inner
        // nodes hold child indices from 0 up.
        nodes.push_back({freq[s], -1 - static_cast<int>(s), 0});
        q.push({freq[s], static_cast<int>(nodes.size() - 1)});
      }
    while (q.size() > 1) {
      auto x = q.top();
      q.pop();
      auto y = q.top();
      q.pop();
      nodes.push_back({x.first + y.first, x.second, y.second});
      q.push({x.first + y.first, static_cast<int>(nodes.size() - 1)});
    }
    std::vector<uint8_t> len(freq.size(), 0);
    bool ok = true;
    std::vector<std::pair<int, int>> stack = {{q.top().second, 0}};
    while (!stack.empty()) {
      auto [n, d] = stack.back();
      stack.pop_back();
      if (nodes[n].a < 0) {
        len[-1 - nodes[n].a] = static_cast<uint8_t>(d);
        ok = ok && d <= 16;
      } else {
        stack.push_back({nodes[n].a, d + 1});
        stack.push_back({nodes[n].b, d + 1});
      }
    }
    if (ok) return len;
    // Halving narrows the gaps between counts, while the added 1 keeps used symbols above zero:
    // 1000 becomes 501 and 1 stays 1.
    for (auto &f : freq)
      if (f) f = f / 2 + 1;  // flatten and try again
  }
}

// The distance table, written out again from the format's description.
struct EncDistances {
  std::vector<uint32_t> entry;  // 65, 0 = unusable
  uint32_t base;
  std::vector<std::pair<int64_t, int64_t>> windows;
};
// Offsets into rows that do not exist yet are skipped, not left as gaps, so later ones move to
// lower indices. With five or more rows above, the offsets fill exactly 65 entries; on the first
// row they give only 1, 3, 2, 4, 5, 6, and 7 to 65 follow.
inline EncDistances EncDistanceTable(int64_t w, int64_t rows) {
  int64_t a = std::min<int64_t>(rows, 5);
  EncDistances t;
  auto add = [&](int64_t r, int64_t c) {
    // With w = 10, one row up and one column right is 9 bytes back. Results of 0 or less, possible
    // in narrow rows, are stored as 0 to hold their index.
    if (-r <= a && t.entry.size() < 65) t.entry.push_back(-r * w - c > 0 ? static_cast<uint32_t>(-r * w - c) : 0);
  };
  const int near[24][2] = {{-1, 0}, {0, -1}, {-2, 0}, {-1, -1}, {-1, 1}, {-2, -1}, {-3, 0}, {-1, -2},
                           {-2, 1}, {-1, 2}, {-1, -3}, {0, -3}, {0, -2}, {-2, -2}, {-2, 2}, {-3, -1},
                           {-3, 1}, {-3, -2}, {-3, 2}, {-1, 3}, {-2, -3}, {-2, 3}, {-3, -3}, {-3, 3}};
  for (auto &q : near) add(q[0], q[1]);
  for (int64_t j = 4; j <= 6; ++j) {
    for (int64_t r = 0; r >= -(std::min<int64_t>(j, 5) - 1); --r) add(r, -j);
    if (j < 6) {
      for (int64_t c = -j; c < j; ++c) add(-j, c);
      for (int64_t r = -j; r < 0; ++r) add(r, j);
    }
  }
  std::vector<std::pair<int64_t, int64_t>> win;
  // A window makes the count jump from its first value to its second, past distances around the
  // same column r rows up. With w = 100 the first is (94, 105), so 106 follows 94.
  for (int64_t r = 1; r <= a; ++r) win.push_back({r == 5 ? 5 * w - 7 : r * w - 6, r * w + 5});
  int64_t v = 6;
  size_t k = 0;
  while (true) {
    if (k < win.size() && v >= win[k].first) {
      v = std::max(v, win[k].second);
      ++k;
    } else if (t.entry.size() < 65) {
      t.entry.push_back(static_cast<uint32_t>(++v));
    } else {
      break;
    }
  }
  t.base = static_cast<uint32_t>(v);
  for (; k < win.size(); ++k)
    if (win[k].first >= v) t.windows.push_back(win[k]);
  return t;
}
inline uint32_t EncDistance(const EncDistances &t, uint32_t i) {
  if (i < 65) return t.entry[i];
  int64_t m = t.base + (i - 64);
  // The windows rise in order, and each shift must be applied before the next test, because it can
  // carry m into the next window.
  for (auto &w : t.windows)
    if (m > w.first) m += w.second - w.first;
  return static_cast<uint32_t>(m);
}

struct LayerStream {
  Bytes header, tables;
  std::vector<Bytes> data;
};

// Codes one plane (rows of s.width bytes) into its header, code-table and
// data records.
inline LayerStream EncodePlane(const LayerShape &s, const std::vector<Bytes> &rows) {
  const uint32_t w = s.width, minl = (s.lengths & 15u) + 2;
  static const uint32_t kAllow[10] = {0, 1, 2, 3, 4, 5, 6, 8, 12, 20};
  // 37460 is the largest excess over minl that length class 10 can express: 4693 plus 15 bits of
  // ones.
  const uint32_t maxl = minl + ((s.lengths >> 4) < 10 ? kAllow[s.lengths >> 4] : 37460u);
  auto limit_of = [](uint32_t v) { return v < 5 ? v + 1 : (8u << (v - 5)) | 1u; };
  const uint32_t lim = limit_of(s.limits >> 4), lim2 = limit_of(s.limits & 15u);
  auto thr = [](uint32_t j) { return j < 6 ? j + 1 : (8u << (j - 6)) | 2u; };
  const uint32_t base_of[11] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 13, 21};
  uint32_t dcount[11];
  for (uint32_t k = 0; k < 11; ++k) {
    uint32_t l = (k == 0 && minl == 2) ? lim2 : lim, c = 0;
    for (uint32_t j = 0; j < 16; ++j) c += thr(j) <= l;
    // Counts the distance codes whose lowest index, taken from 1, fits the limit: a nibble of 6
    // gives 17, which admits codes 0 to 6. Length classes that start beyond maxl get none.
    dcount[k] = (s.match_switch && minl + base_of[k] <= maxl) ? c : 0;
  }
  const uint32_t pixel = s.model == 5 ? 3 : 1;
  struct Op {
    bool copy;
    uint32_t sym;    // literal byte or the copy's symbol
    uint32_t extra_len, extra_len_bits, extra_dist, extra_dist_bits;
  };
  std::vector<std::vector<Op>> ops(rows.size());
  std::vector<uint32_t> modes(rows.size(), 0);
  std::vector<uint8_t> hist;  // residual bytes of the plane so far
  std::vector<uint64_t> freq(433, 0);
  for (size_t y = 0; y < rows.size(); ++y) {
    const Bytes &cur = rows[y];
    Bytes above = y ? rows[y - 1] : Bytes(w, 0);
    auto residuals = [&](uint32_t mode) {
      Bytes res(w);
      for (uint32_t x = 0; x < w; ++x) {
        uint32_t pred = 0;
        if (mode) {
          // The first pixel has no left neighbour, so it is predicted from above in each non-zero
          // mode.
          if (x < pixel || mode == 2) pred = above[x];
          else if (mode == 3) pred = cur[x - pixel];
          else pred = (cur[x - pixel] + above[x] + 1u) >> 1;
        }
        res[x] = static_cast<uint8_t>(cur[x] - pred);
      }
      return res;
    };
    uint32_t mode = 0;
    if (s.prediction == 1) {
      uint64_t best = ~0ull;
      for (uint32_t m : {2u, 3u, 4u}) {
        Bytes r = residuals(m);
        uint64_t cost = 0;
        // Residuals wrap modulo 256, so 255 counts as a distance of 1 from zero.
        for (uint8_t b : r) cost += std::min<uint32_t>(b, 256 - b);
        if (cost < best) best = cost, mode = m;
      }
    } else if (s.prediction >= 2) {
      // The first row has only zeros above it, so it uses the left neighbour. No mode is written
      // for a fixed prediction.
      mode = y == 0 ? 3 : s.prediction;
    }
    modes[y] = mode;
    Bytes res = residuals(mode);
    EncDistances dt = EncDistanceTable(w, static_cast<int64_t>(y));
    size_t start = hist.size();
    // The whole row goes in before the search, so a copy may overlap its own target: distance 1
    // repeats one byte.
    hist.insert(hist.end(), res.begin(), res.end());
    for (uint32_t x = 0; x < w;) {
      Op best{false, res[x], 0, 0, 0, 0};
      uint32_t best_len = 0;
      for (uint32_t i = 0; i < 65 + 80 && s.match_switch; ++i) {
        uint32_t d = EncDistance(dt, i);
        if (d == 0 || d > start + x || d > std::max<uint32_t>(lim, 5 * w + 8)) continue;
        uint32_t j = i <= 4 ? i : 0;
        static const uint32_t kDb[11] = {5, 9, 17, 33, 65, 129, 257, 513, 1025, 2049, 4097};
        // Index 40 falls in the range starting at 33, giving j = 8 and an extra value of 7 in 5
        // bits.
        if (i > 4)
          for (uint32_t q = 0; q < 11; ++q)
            if (i >= kDb[q]) j = q + 5;
        uint32_t len = 0;
        while (x + len < w && len < maxl && hist[start + x + len - d] == hist[start + x + len]) ++len;
        // The longest length that a class with this distance code allows.
        while (len >= minl) {
          uint32_t v = len - minl, k = v <= 6 ? v : v <= 8 ? 7 : v <= 12 ? 8 : v <= 20 ? 9 : 10;
          if (j < dcount[k]) break;
          --len;
        }
        if (len < minl || len <= best_len) continue;
        uint32_t v = len - minl, k = v <= 6 ? v : v <= 8 ? 7 : v <= 12 ? 8 : v <= 20 ? 9 : 10;
        Op op{true, 256 + 16 * k + j, 0, 0, 0, 0};
        if (k == 7) op.extra_len = v - 7, op.extra_len_bits = 1;
        if (k == 8) op.extra_len = v - 9, op.extra_len_bits = 2;
        if (k == 9) op.extra_len = v - 13, op.extra_len_bits = 3;
        if (k == 10) {
          // For v = 100, sel is 1 and the extra value is 512 + 15 = 527, in 11 bits.
          uint32_t sel = v < 85 ? 0 : v < 597 ? 1 : v < 4693 ? 2 : 3;
          static const uint32_t kLb[4] = {21, 85, 597, 4693};
          static const uint32_t kLx[4] = {6, 9, 12, 15};
          op.extra_len = (sel << kLx[sel]) | (v - kLb[sel]);
          op.extra_len_bits = 2 + kLx[sel];
        }
        if (j > 4) op.extra_dist = i - kDb[j - 5], op.extra_dist_bits = j - 3;
        best = op, best_len = len;
      }
      ops[y].push_back(best);
      ++freq[best.sym];
      x += best.copy ? best_len : 1;
    }
  }
  // Literals beyond the palette's colours have no code.
  for (uint32_t s2 = s.literals; s2 < 256; ++s2) freq[s2] = 0;
  std::vector<uint8_t> lengths = HuffmanLengths(freq);
  std::vector<uint8_t> stream(lengths.begin(), lengths.begin() + s.literals);
  // Only the admitted distance codes are listed, so the table's size follows from the header's
  // fields.
  for (uint32_t k = 0; k < 11; ++k)
    for (uint32_t j = 0; j < dcount[k]; ++j) stream.push_back(lengths[256 + 16 * k + j]);
  // Any code outside the stream would be lost: all used symbols are in it.
  LayerStream out;
  out.header = LayerHeaderBytes(s);
  BitWriter tw;
  tw.Put(0, 8), tw.Put(0, 8), tw.Put(0, 8);  // near mask: three empty bytes
  tw.Put(0, 1);                              // the unused top bit
  PutCodeLengths(tw, stream);
  out.tables = tw.bytes();
  auto codes = CanonicalCodes(lengths);
  for (size_t y0 = 0; y0 < rows.size(); y0 += s.rows_per_record) {
    size_t n = std::min<size_t>(s.rows_per_record, rows.size() - y0);
    BitWriter dw;
    dw.Put(static_cast<uint32_t>(n - 1), 8);
    for (size_t y = y0; y < y0 + n; ++y) {
      // The chosen mode precedes its row's symbols; the average takes one bit, the other two modes
      // take two.
      if (s.prediction == 1) {
        if (modes[y] == 4) dw.Put(0, 1);
        else dw.Put(modes[y] == 3 ? 2 : 3, 2);
      }
      for (const Op &op : ops[y]) {
        PutCode(dw, codes, op.sym);
        if (op.copy) {
          dw.Put(op.extra_len, static_cast<int>(op.extra_len_bits));
          dw.Put(op.extra_dist, static_cast<int>(op.extra_dist_bits));
        }
      }
    }
    out.data.push_back(dw.bytes());
  }
  return out;
}

}  // namespace orxtest
