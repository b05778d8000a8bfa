// The layered codec's planes: header checks, colour tables, code tables,
// the distance table and the row decoder.
#include <algorithm>
#include <cstring>

#include "orxdec/layered.h"

namespace orxdec {

namespace {

// Decodes one plane of lossless rows from checked headers, code tables and data records.
// LayerPlaneInit must follow LayerHeaderParse, and coded data needs a code from
// LayerCodeTablesRead first. LayerDataDecode then writes each row's residuals into a sliding
// window, where copies find their source, and Reconstruct turns them into pixels using the row
// above. The window thus holds residuals, while finished rows live in two buffers that swap roles.
// The distance table depends on how many rows are done, so it is rebuilt during the first rows.
uint32_t DistanceLimit(uint32_t v) { return v < 5 ? v + 1 : (8u << (v - 5)) | 1u; }

// Lowest distance index + 1 of each distance code: the limit admits a code
// when this is at most the limit.
uint32_t DistanceThreshold(uint32_t j) { return j < 6 ? j + 1 : (8u << (j - 6)) | 2u; }

// The shortest length CopyLength can return for class k; the two must agree.
uint32_t ClassBase(uint32_t k) { return k < 8 ? k : k == 8 ? 9 : k == 9 ? 13 : 21; }

}  // namespace

uint32_t LayerHeaderParse(const uint8_t *p, uint32_t n, LayerHeader *h) {
  std::memset(h, 0, sizeof *h);
  if (n < kLayerHeaderSize) return kLayerBadHeader;
  h->flags = p[0] | (p[1] << 8);
  h->height = p[2] | (p[3] << 8);
  h->width = p[4] | (p[5] << 8);
  h->model = (h->flags >> 8) & 15;
  if (h->model > 5 || h->height == 0 || h->width == 0) return kLayerBadHeader;
  if (h->model >= 4) {
    h->prediction = p[6];
    if (h->prediction > 4) return kLayerBadHeader;
  } else {
    h->prediction_word = p[6] | (p[7] << 8);
    if (h->prediction_word & 0xF000u) return kLayerBadHeader;
  }
  static const uint32_t kAllowance[10] = {0, 1, 2, 3, 4, 5, 6, 8, 12, 20};
  // The allowances match the ends of CopyLength's classes, up to 4693 + 32767 = 37460 for the
  // last. A byte of 0x31 gives lengths 3 to 6, which admits classes 0 to 3.
  h->min_length = (p[8] & 15u) + 2;
  uint32_t a = p[8] >> 4;
  h->max_length = h->min_length + (a < 10 ? kAllowance[a] : 37460u);
  // A limit counts distance indices: nibble 4 gives 5, nibble 5 gives 9, nibble 15 gives 8193.
  h->limit = DistanceLimit(p[9] >> 4);
  h->limit_short = DistanceLimit(p[9] & 15u);
  if (h->limit < h->limit_short) return kLayerBadHeader;
  if (h->model == 5) {
    h->params[0] = p[10], h->params[1] = p[11], h->params[2] = p[7];
    h->matches = h->params[0] || h->params[1] || h->params[2];
    if (h->width % 3) return kLayerBadHeader;  // three channels a pixel
  } else {
    h->match_switch = p[10] | (p[11] << 8);
    h->matches = h->match_switch != 0;
  }
  if ((h->model == 1 || h->model == 2) && ((h->flags >> 4) & 15u)) return kLayerBadHeader;
  return 0;
}

uint32_t ColourTableRead(const uint8_t *p, uint32_t n, ColourTable *t) {
  std::memset(t, 0, sizeof *t);
  if (n < 2) return kLayerBadHeader;
  t->count = p[0] + 1u;
  uint32_t how = p[1];
  BitReader r(p + 2, n - 2);
  // The three depths are base-9 digits of one number; the default 728 is 8, 8, 8. Ten bits can
  // reach 1023, so only the first digit can exceed 8 and needs the check.
  uint32_t d = (how & 8u) ? r.Bits(10) : 728;
  uint32_t depth[3] = {d / 81, (d / 9) % 9, d % 9};
  if (depth[0] > 8) return kLayerBadHeader;
  for (int c = 0; c < 3; ++c) {
    uint32_t k = depth[c];
    bool raw = (how >> (2 - c)) & 1u;
    uint32_t range_mask = (1u << k) - 1;
    auto store = [&](uint32_t i, uint32_t v) {
      // Places v in the top bits and sets the next bit below, the middle of its step: depth 5 and
      // v = 3 give 28, within 24 to 31.
      t->entries[i][c] = static_cast<uint8_t>((v << (8 - k)) | (128u >> k));
    };
    if (k == 0) {
      for (uint32_t i = 0; i < t->count; ++i) t->entries[i][c] = 128;
      continue;
    }
    if (raw) {
      for (uint32_t i = 0; i < t->count; ++i) store(i, r.Bits(static_cast<int>(k)));
      continue;
    }
    uint32_t present = r.Bits(16);
    uint8_t lengths[16] = {};
    for (int s = 0; s < 16; ++s)
      if (present & (0x8000u >> s)) lengths[s] = static_cast<uint8_t>(r.Bits(4) + 1);
    PrefixCode code;
    if (r.overrun || CodeFromLengths(lengths, 16, 8, &code)) return kLayerBadHeader;
    uint32_t v = r.Bits(static_cast<int>(k));
    store(0, v);
    for (uint32_t i = 1; i < t->count; ++i) {
      for (;;) {
        int32_t s = CodeDecode(r, code);
        if (s < 0 || r.overrun) return kLayerBadHeader;
        // Symbols 0 to 14 are downward steps that wrap at the depth: with 5 bits, 3 less 7 becomes
        // 28.
        if (s < 15) {
          v = (v - static_cast<uint32_t>(s)) & range_mask;
          break;
        }
        // Symbol 15 is an escape: a fresh value for components 1 and 2. For component 0 it
        // subtracts 15 and reads on, so 40 followed by 15, 15, 3 becomes 7.
        if (c != 0) {
          v = r.Bits(static_cast<int>(k));
          break;
        }
        if (v < 15) return kLayerBadHeader;
        v -= 15;
      }
      store(i, v);
    }
  }
  r.Align();
  if (r.overrun || r.p != r.end) return kLayerBadHeader;
  return 0;
}

void DistanceTableBuild(uint32_t w, uint32_t rows, uint32_t mask, DistanceTable *t) {
  std::memset(t, 0, sizeof *t);
  const int64_t a = rows < 5 ? rows : 5, width = w;
  int n = 0;
  // Distances that do not point back into the window (tiny rows) stay 0: unusable.
  auto add = [&](int64_t r, int64_t c) {
    // A neighbour above the decoded rows takes no slot, so later ones move up; one with an
    // unusable distance keeps its slot as 0.
    if (-r > a || n >= kDistanceEntries) return;
    int64_t d = -r * width - c;
    t->entry[n++] = d > 0 ? static_cast<uint32_t>(d) : 0;
  };
  static const int8_t kNear[24][2] = {{-1, 0},  {0, -1},  {-2, 0},  {-1, -1}, {-1, 1},  {-2, -1},
                                      {-3, 0},  {-1, -2}, {-2, 1},  {-1, 2},  {-1, -3}, {0, -3},
                                      {0, -2},  {-2, -2}, {-2, 2},  {-3, -1}, {-3, 1},  {-3, -2},
                                      {-3, 2},  {-1, 3},  {-2, -3}, {-2, 3},  {-3, -3}, {-3, 3}};
  for (const auto &q : kNear) add(q[0], q[1]);
  // Rings of neighbours further out. With five rows available these and the 24 near ones fill all
  // 65 entries exactly.
  for (int64_t j = 4; j <= 6; ++j) {
    for (int64_t r = 0; r > -std::min<int64_t>(j, 5); --r) add(r, -j);
    if (j == 6) break;
    for (int64_t c = -j; c <= j - 1; ++c) add(-j, c);
    for (int64_t r = -j; r <= -1; ++r) add(r, j);
  }
  int64_t lo[5], hi[5];
  for (int64_t r = 1; r <= a; ++r) {
    lo[r - 1] = r == 5 ? 5 * width - 7 : r * width - 6;
    hi[r - 1] = r * width + 5;
  }
  // Distances 1 to 6 in the current row are already listed, so the fill begins at 7.
  int64_t v = 6;
  int wi = 0;
  for (;;) {
    // Spare entries take plain distances, stepping over each row's window. With w = 100 the first
    // window has lo 94 and hi 105, so 106 follows 94.
    if (wi >= a || v < lo[wi]) {
      if (n >= kDistanceEntries) break;
      t->entry[n++] = static_cast<uint32_t>(v + 1);
      ++v;
    } else {
      v = std::max(v, hi[wi]);
      ++wi;
    }
  }
  t->far_base = static_cast<uint32_t>(v);
  for (; wi < a; ++wi)
    if (lo[wi] >= v) {
      t->lo[t->windows] = static_cast<uint32_t>(lo[wi]);
      t->hi[t->windows++] = static_cast<uint32_t>(hi[wi]);
    }
  uint32_t first[24], k = 0;
  // A stable partition: entries whose mask bit is set move to the front and both groups keep their
  // order. A mask with only bit 21 puts entry 2 first, then 0, 1, 3 and so on.
  for (int i = 0; i < 24; ++i)
    if (mask & (1u << (23 - i))) first[k++] = t->entry[i];
  for (int i = 0; i < 24; ++i)
    if (!(mask & (1u << (23 - i)))) first[k++] = t->entry[i];
  std::memcpy(t->entry, first, sizeof first);
}

uint32_t DistanceOf(const DistanceTable &t, uint32_t index) {
  if (index < kDistanceEntries) return t.entry[index];
  // Far distances go on from where the table's fill stopped, skipping the
  // row windows the table covers, just as the fill does.
  uint32_t m = t.far_base + (index - (kDistanceEntries - 1));
  // Windows must be in ascending order, because each test uses the distance already moved by
  // earlier skips. With w = 100 and five rows done, index 153 starts as 95 and becomes 106.
  for (int k = 0; k < t.windows; ++k)
    if (m > t.lo[k]) m += t.hi[k] - t.lo[k];
  return m;
}

uint32_t LayerPlaneInit(Pool *pool, LayerPlane *pl, const LayerHeader &h, uint32_t literals) {
  std::memset(pl, 0, sizeof *pl);
  pl->h = h;
  if (literals < 1 || literals > 256) return kLayerBadHeader;
  pl->literals = literals;
  uint32_t general = 0, shortest = 0;
  // Counts the distance codes whose lowest index is within the limit: a limit of 9 admits codes 0
  // to 5. Only class 0 can mean length 2, so only it uses the short limit.
  for (uint32_t j = 0; j < 16; ++j) {
    general += DistanceThreshold(j) <= h.limit;
    shortest += DistanceThreshold(j) <= (h.min_length == 2 ? h.limit_short : h.limit);
  }
  for (uint32_t k = 0; k < kLengthClasses; ++k) {
    bool usable = h.matches && h.min_length + ClassBase(k) <= h.max_length;
    pl->classes[k] = usable ? (k == 0 ? shortest : general) : 0;
  }
  const size_t w = h.width;
  // The near neighbours reach back as far as 5 * w + 5 bytes, so five rows and a margin must
  // survive each slide.
  pl->history = std::max<size_t>(h.limit, 5 * w + 8);
  uint32_t rows = (h.flags & 0x8000u) ? 32 : 16;
  while (rows > 0 && pl->history + rows * w + 2 * w > kLayerDecoderLimit) --rows;
  // Window and both row buffers share one budget, and rows per record shrink to fit it. A row
  // wider than 2729 bytes leaves no room for even one.
  if (rows == 0) return kLayerBadHeader;
  pl->rows_max = rows;
  pl->window_size = pl->history + rows * w;
  pl->window = static_cast<uint8_t *>(PoolAllocShort(pool, pl->window_size));
  pl->above = static_cast<uint8_t *>(PoolAllocShort(pool, w));
  pl->row = static_cast<uint8_t *>(PoolAllocShort(pool, w));
  if (!pl->window || !pl->above || !pl->row) {
    LayerPlaneFree(pool, pl);
    return kLayerNoMemory;
  }
  DistanceTableBuild(h.width, 0, 0, &pl->dist);
  return 0;
}

void LayerPlaneFree(Pool *pool, LayerPlane *pl) {
  PoolFree(pool, pl->window);
  PoolFree(pool, pl->above);
  PoolFree(pool, pl->row);
  pl->window = pl->above = pl->row = nullptr;
}

// The mask takes up to three bytes but stops once five bits are set, so a first byte of 0xF8 is
// the whole mask. What follows, if anything, is the code.
uint32_t LayerCodeTablesRead(LayerPlane *pl, const uint8_t *p, uint32_t n) {
  uint32_t i = 0, set = 0, mask = 0;
  while (i < 3 && i < n) {
    mask |= static_cast<uint32_t>(p[i]) << (16 - 8 * i);
    set += static_cast<uint32_t>(__builtin_popcount(p[i]));
    ++i;
    if (set >= 5) break;
  }
  pl->mask = mask;
  // Before the first row no rebuild is needed, since LayerDataDecode builds the table itself then.
  if (pl->rows_done) DistanceTableBuild(pl->h.width, pl->rows_done, mask, &pl->dist);
  if (i == n) return 0;  // the previous code stays
  BitReader r(p + i, n - i);
  r.bit = 6;
  // Lengths are sent only for symbols this plane can use, 432 at the very most, so they fit in
  // got.
  uint32_t total = pl->literals;
  for (uint32_t c : pl->classes) total += c;
  uint8_t got[kLayerAlphabet];
  if (CodeLengthsRead(r, total, got) || r.Used(p + i) != n - i) return kLayerBadHeader;
  // Spreads the lengths to fixed places: copies start at 256 even with fewer literals, and unused
  // symbols keep length 0. LayerDataDecode relies on this to split a symbol with a shift and a
  // mask.
  uint8_t lengths[kLayerAlphabet] = {};
  std::memcpy(lengths, got, pl->literals);
  uint32_t k = pl->literals;
  for (uint32_t c = 0; c < kLengthClasses; ++c)
    for (uint32_t j = 0; j < pl->classes[c]; ++j) lengths[256 + 16 * c + j] = got[k++];
  if (CodeFromLengths(lengths, kLayerAlphabet, 4, &pl->code)) return kLayerBadHeader;
  pl->has_code = true;
  return 0;
}

namespace {

// Reconstructs a row from its residuals by the row's mode (0: none).
void Reconstruct(const uint8_t *res, const uint8_t *above, uint8_t *out, uint32_t w, uint32_t pixel, uint32_t mode) {
  if (mode == 0) {
    std::memcpy(out, res, w);
    return;
  }
  for (uint32_t x = 0; x < w; ++x) {
    uint32_t pred;
    // The first pixel has no left neighbour, so it is predicted from above in modes 2 to 4.
    if (x < pixel) pred = above[x];
    else if (mode == 2) pred = above[x];
    else if (mode == 3) pred = out[x - pixel];
    else pred = (out[x - pixel] + above[x] + 1u) >> 1;
    // The sum wraps at 256: in mode 4, left 10 and above 13 predict 12, and a residual of 250
    // gives 6.
    out[x] = static_cast<uint8_t>(pred + res[x]);
  }
}

uint32_t CopyLength(BitReader &r, uint32_t k) {
  static const uint32_t kBase[4] = {21, 85, 597, 4693};
  static const int kExtra[4] = {6, 9, 12, 15};
  if (k <= 6) return k;
  if (k == 7) return 7 + r.Bit();
  if (k == 8) return 9 + r.Bits(2);
  if (k == 9) return 13 + r.Bits(3);
  // Class 10 picks one of four adjoining ranges with two bits: 21 to 84, 85 to 596, 597 to 4692
  // and 4693 to 37460.
  uint32_t v = r.Bits(2);
  return kBase[v] + r.Bits(kExtra[v]);
}

uint32_t DistanceIndex(BitReader &r, uint32_t j) {
  if (j <= 4) return j;
  static const uint32_t kBase[11] = {5, 9, 17, 33, 65, 129, 257, 513, 1025, 2049, 4097};
  // Ranges adjoin here too: code 5 covers indices 5 to 8, code 15 covers 4097 to 8192.
  return kBase[j - 5] + r.Bits(static_cast<int>(j - 3));
}

}  // namespace

uint32_t LayerDataDecode(LayerPlane *pl, const uint8_t *p, uint32_t n, LayerRowFn out, void *ctx) {
  if (n < 1) return kLayerOutOfData;
  const uint32_t w = pl->h.width;
  const bool raw = (p[0] & 0x80u) != 0;
  const uint32_t rows = (p[0] & 31u) + 1;
  if (rows > pl->rows_max || rows > pl->h.height - pl->rows_done) return kLayerOutOfData;
  if (raw && n != 1 + static_cast<uint64_t>(rows) * w) return kLayerOutOfData;
  if (!raw && !pl->has_code) return kLayerOutOfData;
  const uint32_t pixel = pl->h.model == 5 ? 3 : 1;
  BitReader r(p + 1, n - 1);
  for (uint32_t y = 0; y < rows; ++y) {
    if (pl->window_fill + w > pl->window_size) {
      // Keeps the last history bytes. The window has room for history and at least one row, so
      // when it is full the fill is past history and the source offset is not negative.
      std::memmove(pl->window, pl->window + pl->window_fill - pl->history, pl->history);
      pl->window_fill = pl->history;
    }
    // More rows above become usable until five are done; after that the table no longer changes
    // with the row count.
    if (pl->rows_done <= 5) DistanceTableBuild(w, pl->rows_done, pl->mask, &pl->dist);
    uint8_t *res = pl->window + pl->window_fill;
    uint32_t mode = 0;
    if (raw) {
      std::memcpy(res, p + 1 + static_cast<size_t>(y) * w, w);
    } else {
      // Bit 0 means mode 4, bits 1 0 mode 3 and bits 1 1 mode 2, read ahead of the row's symbols.
      // A fixed mode gives way to mode 3 in the first row, which has no row above.
      if (pl->h.prediction == 1) mode = r.Bit() == 0 ? 4 : r.Bit() == 0 ? 3 : 2;
      else if (pl->h.prediction >= 2) mode = pl->rows_done == 0 ? 3 : pl->h.prediction;
      for (uint32_t x = 0; x < w;) {
        int32_t s = CodeDecode(r, pl->code);
        if (s < 0 || r.overrun) return kLayerOutOfData;
        if (s < 256) {
          res[x++] = static_cast<uint8_t>(s);
          continue;
        }
        uint32_t k = static_cast<uint32_t>(s - 256) >> 4, j = static_cast<uint32_t>(s - 256) & 15u;
        // The length's extra bits come before the distance's in the stream, so these two reads
        // must keep their order.
        uint32_t len = CopyLength(r, k) + pl->h.min_length;
        uint32_t d = DistanceOf(pl->dist, DistanceIndex(r, j));
        if (r.overrun) return kLayerOutOfData;
        // A copy may start in an earlier row but must end in this one.
        if (len > w - x || d == 0 || d > pl->window_fill + x) return kLayerBadCopy;
        // Goes byte by byte because source and target may overlap: distance 1 repeats the last
        // byte len times. Negative indices reach earlier rows, which lie directly before this one.
        for (uint32_t e = 0; e < len; ++e, ++x) res[x] = res[static_cast<int64_t>(x) - d];
      }
    }
    // Raw rows hold the plane's bytes themselves: no prediction applies.
    Reconstruct(res, pl->above, pl->row, w, pixel, mode);
    // After the swap, above is the finished row, both for the callback and for predicting the next
    // one.
    std::swap(pl->above, pl->row);
    pl->window_fill += w;
    ++pl->rows_done;
    out(ctx, pl->above, w);
  }
  // Rows have already been handed out by now, so a caller can receive them and still get an error
  // for the record.
  if (!raw) {
    r.Align();
    if (r.overrun || r.p != r.end) return kLayerOutOfData;
  }
  return 0;
}

}  // namespace orxdec
