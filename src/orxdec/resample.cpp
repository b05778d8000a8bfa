// Both passes share one layout. Reducing S samples to O, output j covers
// source samples [j S / O, (j + 1) S / O) and is their rounded average.
// Enlarging, with n = O / S: `lead` copies of the first sample, then the
// O - n samples between source neighbours shared out over the S - 1 gaps
// (gap k gets (k + 1) M / (S - 1) - k M / (S - 1) of them, each gap starting
// at its left sample), then n - lead copies of the last sample. Sharpened
// enlargement first passes rows or samples through a five-tap filter.
#include "orxdec/resample.h"

#include <cstring>

namespace orxdec {
namespace {

struct Layout {
  int src, out, lead, shared;
};

Layout Enlarging(int src, int out, int lead) { return {src, out, lead, out - out / src}; }

int GapStart(const Layout &l, int k) { return static_cast<int>(static_cast<int64_t>(k) * l.shared / (l.src - 1)); }

uint8_t Between(int p, int q, int t, int m) {
  const int inc = ((q - p) * 128 / m) * 2;
  return static_cast<uint8_t>((p * 256 + 128 + t * inc) >> 8);
}

// The five-tap filter (x[-2] + x[2] - 5 (x[-1] + x[1]) + 24 x[0] + 8) / 16,
// clamped; beyond either end the end sample stands in.
uint8_t FiveTap(int m2, int m1, int c, int p1, int p2) {
  int v = (m2 + p2 - 5 * (m1 + p1) + 24 * c + 8) >> 4;
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

int VerticalLead(int n, uint32_t flags) { return (flags & kResampleEndRows) ? n - 1 : n / 2; }
int HorizontalLead(int d, uint32_t flags) { return d - ((flags & kResampleStartCols) ? d - 1 : d / 2) - 1; }

void Horizontal(const Resampler *r, const uint8_t *in, uint8_t *out) {
  const int S = r->src_w, O = r->out_w, st = r->step;
  if (S == O) {
    std::memcpy(out, in, static_cast<size_t>(S) * st);
    return;
  }
  if (O < S) {
    for (int j = 0; j < O; ++j) {
      const int a = static_cast<int>(static_cast<int64_t>(j) * S / O);
      const int b = static_cast<int>(static_cast<int64_t>(j + 1) * S / O);
      const int n = b - a;
      for (int c = 0; c < st; ++c) {
        uint32_t sum = 0;
        for (int i = a; i < b; ++i) sum += in[i * st + c];
        out[j * st + c] = static_cast<uint8_t>((sum + n / 2) / n);
      }
    }
    return;
  }
  if (r->flags & kResampleRepeat) {
    for (int j = 0; j < O; ++j) {
      const int i = static_cast<int>(static_cast<int64_t>(j) * S / O);
      std::memcpy(out + j * st, in + i * st, st);
    }
    return;
  }
  if (r->flags & kResampleSharpenCols) {
    auto at = [&](int i, int c) { return in[(i < 0 ? 0 : i >= S ? S - 1 : i) * st + c]; };
    for (int i = 0; i < S; ++i)
      for (int c = 0; c < st; ++c)
        r->wide[i * st + c] = FiveTap(at(i - 2, c), at(i - 1, c), at(i, c), at(i + 1, c), at(i + 2, c));
    in = r->wide;
  }
  const Layout l = Enlarging(S, O, HorizontalLead(O / S, r->flags));
  int j = 0;
  for (; j < l.lead; ++j) std::memcpy(out + j * st, in, st);
  for (int k = 0; k + 1 < S; ++k) {
    const int m = GapStart(l, k + 1) - GapStart(l, k);
    for (int t = 0; t < m; ++t, ++j)
      for (int c = 0; c < st; ++c) out[j * st + c] = Between(in[k * st + c], in[(k + 1) * st + c], t, m);
  }
  for (; j < O; ++j) std::memcpy(out + j * st, in + (S - 1) * st, st);
}

}  // namespace

size_t ResamplerBytes(int src_w, int step) {
  const size_t n = static_cast<size_t>(src_w) * step;
  return n * sizeof(uint32_t) + 12 * n;
}

namespace {

// Row k of the source after the vertical filter, from the ring of the last six rows fed.
const uint8_t *SharpRow(Resampler *r, int k, uint8_t *out) {
  const size_t n = static_cast<size_t>(r->src_w) * r->step;
  auto row = [&](int i) {
    i = i < 0 ? 0 : i >= r->src_rows ? r->src_rows - 1 : i;
    return r->ring + static_cast<size_t>(i % 6) * n;
  };
  const uint8_t *a = row(k - 2), *b = row(k - 1), *c = row(k), *d = row(k + 1), *e = row(k + 2);
  for (size_t s = 0; s < n; ++s) out[s] = FiveTap(a[s], b[s], c[s], d[s], e[s]);
  return out;
}

// Source rows that must have been fed before filtered row k can be made.
int SharpNeed(const Resampler *r, int k) { return k + 3 < r->src_rows ? k + 3 : r->src_rows; }

}  // namespace

bool ResamplerInit(Resampler *r, int src_rows, int src_w, int out_rows, int out_w, int step, uint32_t flags,
                   void *cells) {
  if (src_rows < 1 || src_w < 1 || out_rows < 1 || out_w < 1 || step < 1) return false;
  if (out_rows > 128ll * src_rows || out_w > 128ll * src_w) return false;
  std::memset(r, 0, sizeof *r);
  r->src_rows = src_rows, r->src_w = src_w, r->out_rows = out_rows, r->out_w = out_w, r->step = step;
  r->flags = flags;
  const size_t n = static_cast<size_t>(src_w) * step;
  std::memset(cells, 0, ResamplerBytes(src_w, step));
  r->sum = static_cast<uint32_t *>(cells);
  r->prev = reinterpret_cast<uint8_t *>(r->sum + n);
  r->cur = r->prev + n;
  r->row = r->cur + n;
  r->ring = r->row + n;
  r->sharp[0] = r->ring + 6 * n;
  r->sharp[1] = r->sharp[0] + n;
  r->wide = r->sharp[1] + n;
  return true;
}

void ResamplerFeed(Resampler *r, const uint8_t *row) {
  if (r->fed >= r->src_rows) return;
  const size_t n = static_cast<size_t>(r->src_w) * r->step;
  ++r->fed;
  if (r->out_rows < r->src_rows) {
    for (size_t i = 0; i < n; ++i) r->sum[i] += row[i];
    return;
  }
  uint8_t *t = r->prev;
  r->prev = r->cur;
  r->cur = t;
  std::memcpy(r->cur, row, n);
  if (r->flags & kResampleSharpenRows) std::memcpy(r->ring + static_cast<size_t>((r->fed - 1) % 6) * n, row, n);
}

bool ResamplerTake(Resampler *r, uint8_t *out) {
  const int S = r->src_rows, O = r->out_rows, i = r->produced;
  if (i >= O) return false;
  const size_t n = static_cast<size_t>(r->src_w) * r->step;
  if (O == S) {
    if (r->fed <= i) return false;
    Horizontal(r, r->cur, out);
  } else if (O < S) {
    const int b = static_cast<int>(static_cast<int64_t>(i + 1) * S / O);
    if (r->fed < b) return false;
    const uint32_t k = static_cast<uint32_t>(b - static_cast<int>(static_cast<int64_t>(i) * S / O));
    for (size_t s = 0; s < n; ++s) r->row[s] = static_cast<uint8_t>((r->sum[s] + k / 2) / k);
    std::memset(r->sum, 0, n * sizeof(uint32_t));
    Horizontal(r, r->row, out);
  } else {
    const Layout l = Enlarging(S, O, VerticalLead(O / S, r->flags));
    const bool sharp = (r->flags & kResampleSharpenRows) != 0;
    const int g = i - l.lead;
    const uint8_t *src;
    if (g < 0) {
      if (r->fed < (sharp ? SharpNeed(r, 0) : 1)) return false;
      src = sharp ? SharpRow(r, 0, r->row) : r->cur;  // the first row
    } else if (S > 1 && g < l.shared) {
      // Gap k holds output rows [GapStart(k), GapStart(k + 1)).
      int k = static_cast<int>(static_cast<int64_t>(g) * (S - 1) / l.shared);
      while (k > 0 && GapStart(l, k) > g) --k;
      while (k + 1 < S - 1 && GapStart(l, k + 1) <= g) ++k;
      if (r->fed < (sharp ? SharpNeed(r, k + 1) : k + 2)) return false;
      const uint8_t *p = r->prev, *q = r->cur;
      if (sharp) p = SharpRow(r, k, r->sharp[0]), q = SharpRow(r, k + 1, r->sharp[1]);
      const int t = g - GapStart(l, k), m = GapStart(l, k + 1) - GapStart(l, k);
      for (size_t s = 0; s < n; ++s) r->row[s] = Between(p[s], q[s], t, m);
      src = r->row;
    } else {
      if (r->fed < S) return false;
      src = sharp ? SharpRow(r, S - 1, r->row) : r->cur;  // the last row
    }
    Horizontal(r, src, out);
  }
  ++r->produced;
  return true;
}

}  // namespace orxdec
