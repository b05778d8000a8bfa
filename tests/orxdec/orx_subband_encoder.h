// A test encoder for the subband codec: CDF 9/7 analysis by lifting in
// floating point, quantised bands, the base band's predicted differences,
// the detail levels' runs and values, each byte stream in one lossless
// block (stored, or dictionary-coded), and the data records shared out
// among the components as the decoder expects them. Tests only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "orx_encoder.h"
#include "orx_lossless_encoder.h"

namespace orxtest {

struct SubbandOptions {
  int base_step = 1;
  int steps[3] = {1, 1, 1};  // bands 1 to 3; 0 leaves the band out
  bool coded = false;        // dictionary-coded blocks (one record a level)
  std::vector<int> splits;   // rows each record completes, repeated; empty: one record a level
  std::vector<int> empty_levels;  // detail levels sent as the single byte 0
};

namespace subband_detail {

inline int Mirror(int p, int n) {
  if (n == 1) return 0;
  for (;;) {
    if (p < 0) p = -p;
    else if (p > n - 1) p = 2 * (n - 1) - p;
    else return p;
  }
}

// One dimension: low (n + 1) / 2 and high n / 2, scaled to the decoder's
// synthesis taps (low by sqrt 2 / K, high by K / sqrt 2).
inline void Analyse(const std::vector<double> &x, std::vector<double> &low, std::vector<double> &high) {
  const double a = -1.586134342059924, b = -0.052980118572961, g = 0.882911075530934, d = 0.443506852043971,
               K = 1.230174104914001;
  const int n = static_cast<int>(x.size());
  std::vector<double> y = x;
  auto at = [&](int i) { return y[Mirror(i, n)]; };
  if (n > 1) {
    for (int i = 1; i < n; i += 2) y[i] += a * (at(i - 1) + at(i + 1));
    for (int i = 0; i < n; i += 2) y[i] += b * (at(i - 1) + at(i + 1));
    for (int i = 1; i < n; i += 2) y[i] += g * (at(i - 1) + at(i + 1));
    for (int i = 0; i < n; i += 2) y[i] += d * (at(i - 1) + at(i + 1));
  }
  low.clear(), high.clear();
  // A lone sample is its own low band, which synthesis scales by 46340 / 65536.
  const double sl = n > 1 ? std::sqrt(2.0) / K : 65536.0 / 46340.0, sh = K / std::sqrt(2.0);
  for (int i = 0; i < n; ++i) (i % 2 ? high : low).push_back(y[i] * (i % 2 ? sh : sl));
}

using Plane = std::vector<std::vector<double>>;  // rows

inline int Half(int n) { return (n + 1) / 2; }

struct Level {
  Plane band[3];  // P rows each: band 1 (floor(w/2)), 2 (ceil(w/2)), 3 (floor(w/2))
};

// Splits a plane w x h into its low band and the three detail bands.
inline Plane Split(const Plane &in, Level *lv) {
  const int h = static_cast<int>(in.size()), w = static_cast<int>(in[0].size()), P = Half(h);
  Plane lo(h), hi(h);
  for (int y = 0; y < h; ++y) Analyse(in[y], lo[y], hi[y]);
  auto columns = [&](const Plane &src, Plane &vl, Plane &vh) {
    const int cw = static_cast<int>(src[0].size());
    vl.assign(P, std::vector<double>(cw, 0.0));
    vh.assign(P, std::vector<double>(cw, 0.0));  // an odd height leaves the last high row 0
    for (int x = 0; x < cw; ++x) {
      std::vector<double> col(h), l, r;
      for (int y = 0; y < h; ++y) col[y] = src[y][x];
      Analyse(col, l, r);
      for (size_t i = 0; i < l.size(); ++i) vl[i][x] = l[i];
      for (size_t i = 0; i < r.size(); ++i) vh[i][x] = r[i];
    }
  };
  Plane ll, lh, hl, hh;
  columns(lo, ll, lh);
  if (w > 1) {
    columns(hi, hl, hh);
  } else {
    hl.assign(P, {});
    hh.assign(P, {});
  }
  lv->band[0] = hl, lv->band[1] = lh, lv->band[2] = hh;
  return ll;
}

inline void Word(Bytes &b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Number(Bytes &b, uint32_t v) {
  if (v < 128) {
    b.push_back(static_cast<uint8_t>(v));
  } else {
    b.push_back(static_cast<uint8_t>(0x80 | (v & 0x7F)));
    b.push_back(static_cast<uint8_t>(v >> 7));
  }
}

// The base band's differences: runs of zeros and single differences.
inline void BaseZeros(Bytes &s, uint32_t n) {
  while (n) {
    uint32_t k = std::min<uint32_t>(n, 65535);
    if (k <= 25) s.push_back(static_cast<uint8_t>(k + 1));
    else if (k <= 255) s.push_back(0), s.push_back(static_cast<uint8_t>(k));
    else s.push_back(1), Word(s, k);
    n -= k;
  }
}
inline void BaseDifference(Bytes &s, int d) {
  if (d >= -112 && d <= 112) s.push_back(static_cast<uint8_t>(d + 139));
  else if (d < 0 && d >= -255) s.push_back(252), s.push_back(static_cast<uint8_t>(-d));
  else if (d < 0) s.push_back(253), Word(s, static_cast<uint32_t>(-d));
  else if (d <= 255) s.push_back(254), s.push_back(static_cast<uint8_t>(d));
  else s.push_back(255), Word(s, static_cast<uint32_t>(d));
}

inline void RunLength(Bytes &s, uint32_t n) {
  if (n >= 1 && n <= 255) s.push_back(static_cast<uint8_t>(n - 1));
  else s.push_back(255), Word(s, n);
}
inline void Value(Bytes &s, int v) {
  if (v >= 1 && v <= 127) s.push_back(static_cast<uint8_t>(v - 1));
  else if (v >= -128 && v <= -1) s.push_back(static_cast<uint8_t>(v + 256));
  else s.push_back(127), Word(s, static_cast<uint16_t>(static_cast<int16_t>(v)));
}

// One stream in one lossless block, and the block's bytes for a prefix
// of the stream (stored blocks only; a coded block goes whole).
struct Block {
  Bytes bytes;
  size_t header = 0;
  bool coded = false;
};
inline Block MakeBlock(const Bytes &data, bool coded) {
  Block b;
  if (data.empty()) return b;  // never read: no block at all
  b.coded = coded;
  Bytes h = LosslessHeader(b.coded ? 3 : 0, static_cast<uint32_t>(data.size()));
  b.header = h.size();
  b.bytes = h;
  Bytes body = b.coded ? LosslessCodedBody(data, 65, {data.size()}) : data;
  b.bytes.insert(b.bytes.end(), body.begin(), body.end());
  return b;
}
inline size_t BlockPrefix(const Block &b, size_t data_bytes) {
  return b.coded ? b.bytes.size() : std::min(b.bytes.size(), b.header + data_bytes);
}

struct Record {
  int rows;
  Bytes payload;
};

// The records of one component, level by level. `x` holds the samples
// in the decoder's units (4 times the pixel).
inline std::vector<std::vector<Record>> Component(const Plane &x, const SubbandOptions &o) {
  std::vector<Level> levels(5);
  std::vector<Plane> ll(6);
  ll[5] = x;
  for (int k = 5; k >= 2; --k) ll[k - 1] = Split(ll[k], &levels[k - 1]);
  std::vector<std::vector<Record>> out(6);
  auto row_counts = [&](int h) {
    std::vector<int> r;
    if (o.splits.empty() || o.coded) return std::vector<int>{h};
    int left = h;
    for (size_t i = 0; left > 0; ++i) {
      int k = std::min(left, o.splits[i % o.splits.size()]);
      r.push_back(k);
      left -= k;
    }
    return r;
  };
  // Base band: closed-loop differences in the decoder's order.
  {
    const Plane &b = ll[1];
    const int h = static_cast<int>(b.size()), w = static_cast<int>(b[0].size()), step = o.base_step;
    std::vector<std::vector<int>> rec(h, std::vector<int>(w, 0));
    Bytes s;
    uint32_t zeros = 0;
    std::vector<size_t> upto(h + 1, 0);  // stream bytes needed for rows 0 to r - 1
    auto put = [&](int x0, int y0, int pred) {
      int d = static_cast<int>(std::lround((b[y0][x0] - pred) / step));
      rec[y0][x0] = static_cast<int16_t>(pred + d * step);
      if (d == 0) {
        ++zeros;
        return;
      }
      BaseZeros(s, zeros);
      zeros = 0;
      BaseDifference(s, d);
    };
    rec[0][0] = static_cast<int16_t>(std::lround(b[0][0]));
    for (int y = 1; y < h; ++y) put(0, y, rec[y - 1][0]);
    for (int x1 = 1; x1 < w; ++x1) put(x1, 0, rec[0][x1 - 1]);
    // Bytes to decode rows 0 to r - 1: a pending run goes out when it ends,
    // in at most 3 bytes.
    auto mark = [&](int r) { upto[r] = s.size() + 3; };
    mark(1);
    for (int y = 1; y < h; ++y) {
      for (int x1 = 1; x1 < w; ++x1) put(x1, y, rec[y][x1 - 1] + rec[y - 1][x1] - rec[y - 1][x1 - 1]);
      mark(y + 1);
    }
    BaseZeros(s, zeros);
    Block blk = MakeBlock(s, o.coded);
    size_t sent = 0;
    int done = 0;
    for (int r : row_counts(h)) {
      Record rc{r, {}};
      Number(rc.payload, static_cast<uint32_t>(r));
      if (done == 0) {
        Word(rc.payload, static_cast<uint16_t>(rec[0][0]));
        Number(rc.payload, static_cast<uint32_t>(step));
      }
      done += r;
      size_t want = done == h ? blk.bytes.size() : std::min(blk.bytes.size(), BlockPrefix(blk, upto[done]));
      rc.payload.insert(rc.payload.end(), blk.bytes.begin() + sent, blk.bytes.begin() + want);
      sent = want;
      out[1].push_back(rc);
    }
  }
  // Detail levels: values in pair order, bands 1, 2, 3 within a pair.
  for (int k = 2; k <= 5; ++k) {
    const int h = static_cast<int>(ll[k].size()), P = static_cast<int>(levels[k - 1].band[0].size());
    if (std::find(o.empty_levels.begin(), o.empty_levels.end(), k) != o.empty_levels.end()) {
      out[k].push_back({h, Bytes{0}});
      continue;
    }
    std::vector<int> values;
    std::vector<size_t> pair_end(P);
    for (int j = 0; j < P; ++j) {
      for (int bnd = 0; bnd < 3; ++bnd) {
        if (!o.steps[bnd]) continue;
        for (double c : levels[k - 1].band[bnd][j]) {
          long v = std::lround(c / o.steps[bnd]);
          values.push_back(static_cast<int>(std::clamp(v, -32768L, 32767L)));
        }
      }
      pair_end[j] = values.size();
    }
    // Alternating runs; each run's length goes out where the run starts.
    Bytes zs, rs, vs;
    std::vector<size_t> zo(P), ro(P), vo(P);
    size_t i = 0, pj = 0;
    auto note = [&]() {
      while (pj < static_cast<size_t>(P) && pair_end[pj] <= i) zo[pj] = zs.size(), ro[pj] = rs.size(), vo[pj] = vs.size(), ++pj;
    };
    note();
    const bool starts_with_values = !values.empty() && values[0] != 0;
    while (i < values.size()) {
      const bool nz = values[i] != 0;
      size_t e = i;
      while (e < values.size() && (values[e] != 0) == nz) ++e;
      size_t n = e - i;
      while (n > 65535) {  // a long run in pieces, with empty runs of the other kind between
        RunLength(nz ? rs : zs, 65535);
        RunLength(nz ? zs : rs, 0);
        for (size_t q = 0; q < 65535; ++q) {
          if (nz) Value(vs, values[i]);
          ++i;
          note();
        }
        n -= 65535;
      }
      RunLength(nz ? rs : zs, static_cast<uint32_t>(n));
      for (; i < e; ++i) {
        if (nz) Value(vs, values[i]);
        note();
      }
      note();
    }
    note();
    Block bz = MakeBlock(zs, o.coded), br = MakeBlock(rs, o.coded), bv = MakeBlock(vs, o.coded);
    size_t sz = 0, sr = 0, sv = 0;
    int done = 0;
    for (int r : row_counts(h)) {
      done += r;
      const int need = std::min((done - 1) / 2 + 2, P - 1);
      const bool all = done == h;
      size_t wz = all ? bz.bytes.size() : BlockPrefix(bz, zo[need]);
      size_t wr = all ? br.bytes.size() : BlockPrefix(br, ro[need]);
      size_t wv = all ? bv.bytes.size() : BlockPrefix(bv, vo[need]);
      wz = std::max(wz, sz), wr = std::max(wr, sr), wv = std::max(wv, sv);
      Record rc{r, {}};
      Number(rc.payload, static_cast<uint32_t>(r));
      Number(rc.payload, static_cast<uint32_t>(wv - sv));
      Number(rc.payload, static_cast<uint32_t>(wr - sr));
      if (sz == 0 && sr == 0 && sv == 0) {
        uint8_t f = starts_with_values ? 8 : 0;
        for (int bnd = 0; bnd < 3; ++bnd) f |= o.steps[bnd] ? (1 << bnd) : 0;
        rc.payload.push_back(f);
        for (int bnd = 0; bnd < 3; ++bnd)
          if (o.steps[bnd]) Number(rc.payload, static_cast<uint32_t>(o.steps[bnd]));
      }
      rc.payload.insert(rc.payload.end(), bv.bytes.begin() + sv, bv.bytes.begin() + wv);
      rc.payload.insert(rc.payload.end(), br.bytes.begin() + sr, br.bytes.begin() + wr);
      rc.payload.insert(rc.payload.end(), bz.bytes.begin() + sz, bz.bytes.begin() + wz);
      sz = wz, sr = wr, sv = wv;
      out[k].push_back(rc);
    }
  }
  return out;
}

}  // namespace subband_detail

// A whole stream for an image of 1 or 3 components (each w x h bytes, row
// by row), ending with the end record. flags: header bits (1 three
// components, 2 YCbCr).
inline Bytes SubbandStream(int w, int h, const std::vector<Bytes> &comps, uint8_t flags, const SubbandOptions &o = {}) {
  using namespace subband_detail;
  Bytes s = OrxHeader(4, 12);
  Bytes head = {21, flags};
  Word(head, static_cast<uint32_t>(w));
  Word(head, static_cast<uint32_t>(h));
  OrxRecord(s, 64, head);
  std::vector<std::vector<std::vector<Record>>> per;
  for (const Bytes &c : comps) {
    Plane x(h, std::vector<double>(w));
    for (int y = 0; y < h; ++y)
      for (int i = 0; i < w; ++i) x[y][i] = 4.0 * c[static_cast<size_t>(y) * w + i];
    per.push_back(Component(x, o));
  }
  const int n = static_cast<int>(comps.size());
  for (int k = 1; k <= 5; ++k) {
    // First each component once, then the one with the least row credit.
    std::vector<size_t> next(n, 0);
    std::vector<int> credit(n, 0);
    for (int c = 0; c < n; ++c) {
      const Record &r = per[c][k][next[c]++];
      OrxRecord(s, 65, r.payload);
      credit[c] += r.rows;
    }
    for (;;) {
      int least = 0;
      for (int c = 1; c < n; ++c)
        if (credit[c] < credit[least]) least = c;
      if (next[least] == per[least][k].size()) break;
      const int by = credit[least];
      for (int c = 0; c < n; ++c) credit[c] -= by;
      const Record &r = per[least][k][next[least]++];
      OrxRecord(s, 65, r.payload);
      credit[least] += r.rows;
    }
  }
  OrxRecord(s, 11, {});
  return s;
}

}  // namespace orxtest
