// A test encoder for the block codec: writes code-table descriptions,
// symbol runs and DCT coefficients, and whole block-codec streams (image
// header, code tables, inline codebooks, progressive DC stream, bands,
// patch tables and refinements) from an RGB picture. Tests only; written
// from the record layouts apart from the decoder.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "orx_bits.h"
#include "orx_encoder.h"

namespace orxtest {

// ---- code tables ------------------------------------------------------------

// Code lengths (index = symbol) of a complete prefix code over the symbols
// with a non-zero count, at most 16 bits long. A lone symbol gets a partner.
inline std::vector<uint8_t> BlockCodeLengths(std::vector<uint32_t> freq, uint32_t partner) {
  int used = 0;
  for (uint32_t f : freq) used += f != 0;
  // A complete code needs two symbols. The partner is added first; if it is itself the lone
  // symbol, or nothing was counted at all, the loop below takes the lowest unused symbol from 1
  // up. The counts are a copy, so the caller's stay as they were.
  if (used < 2 && freq[partner] == 0) freq[partner] = 1, ++used;
  for (uint32_t s = 1; used < 2 && s < freq.size(); ++s)
    if (freq[s] == 0) freq[s] = 1, ++used;
  // Huffman's construction, repeated with flatter counts until no code is longer than 16 bits.
  for (;;) {
    // Groups of symbols keyed by their total count, lightest first. Equal counts stay in order of
    // insertion, so the same input gives the same lengths.
    std::multimap<uint64_t, std::vector<int>> heap;
    for (size_t s = 0; s < freq.size(); ++s)
      if (freq[s]) heap.insert({freq[s], {static_cast<int>(s)}});
    std::vector<uint8_t> len(freq.size(), 0);
    while (heap.size() > 1) {
      auto a = heap.begin();
      auto wa = a->first;
      auto sa = a->second;
      heap.erase(a);
      auto b = heap.begin();
      auto wb = b->first;
      auto sb = b->second;
      heap.erase(b);
      // Merging two groups pushes all their symbols one level deeper. Counts 1, 1, 2: the two ones
      // merge first, then join the 2, giving lengths 2, 2, 1.
      for (int s : sa) ++len[s];
      for (int s : sb) ++len[s];
      sa.insert(sa.end(), sb.begin(), sb.end());
      heap.insert({wa + wb, sa});
    }
    if (*std::max_element(len.begin(), len.end()) <= 16) return len;
    // Halving narrows the spread of the counts and so shortens the longest code. Adding 1 keeps a
    // used symbol from dropping to zero and losing its code: 1 stays 1, 1000 becomes 501.
    for (uint32_t &f : freq)
      if (f) f = f / 2 + 1;
  }
}

// The symbols of a code in the order the description carries them:
// shortest codes first, then by symbol.
inline std::vector<uint8_t> DescriptionOrder(const std::vector<uint8_t> &len) {
  std::vector<uint8_t> order;
  for (int l = 1; l <= 16; ++l)
    for (size_t s = 0; s < len.size(); ++s)
      if (len[s] == l) order.push_back(static_cast<uint8_t>(s));
  return order;
}

// One description: first length, counts (15 escapes to 8 bits), then the
// symbols plain (8 bits each) or against the previous symbol.
inline void PutDescription(BitWriter &w, const std::vector<uint8_t> &len, bool plain = false) {
  uint32_t count[17] = {};
  for (uint8_t l : len)
    if (l) ++count[l];
  // The first length is sent in three bits as 0 to 7, so the search ends at 8 even if that length
  // is unused; its count is then sent as zero.
  int first = 1;
  while (first < 8 && count[first] == 0) ++first;
  w.Put(static_cast<uint32_t>(first - 1), 3);
  // How many codes of the current length are still open. Lengths 1, 2, 2: two are open at length
  // 1, one is taken, the other splits into two at length 2, and both are taken, which ends the
  // list.
  uint32_t free_codes = 2u << (first - 1);
  for (int l = first;; ++l) {
    uint32_t d = count[l];
    // 15 is the escape itself, so a count of exactly 15 also takes the long form.
    if (d >= 15) {
      w.Put(15, 4);
      w.Put(d, 8);
    } else {
      w.Put(d, 4);
    }
    // The list has no end mark: a reader that tracks the same number of open codes stops at the
    // same length.
    if (d == free_codes || l == 16) break;
    free_codes = 2 * (free_codes - d);
  }
  w.Put(plain ? 1 : 0, 1);
  // Starting from 0 lets a first symbol of 1 use the short "next symbol" form.
  uint32_t prev = 0;
  for (uint8_t s : DescriptionOrder(len)) {
    if (plain) {
      w.Put(s, 8);
    } else if (s == ((prev + 1) & 0xFF)) {
      w.Put(1, 2);  // bits 0, 1
    } else if (((s - prev) & 0xFF) >= 2 && ((s - prev) & 0xFF) <= 5) {
      // Steps of 2 to 5 take two more bits. After symbol 1, symbol 4 is a step of 3 and is written
      // 00 01; symbol 20 after that needs a set bit and its full eight bits. Steps wrap at 256.
      w.Put(0, 2);
      w.Put((s - prev - 2) & 3u, 2);
    } else {
      w.Put(1, 1);
      w.Put(s, 8);
    }
    prev = s;
  }
}

// Three bits for a first length of 1 and a four-bit count of zero, so the slot holds no symbols.
inline void PutEmptyDescription(BitWriter &w) { w.Put(0, 7); }

// Codes in the description's order: canonical by (length, symbol).
inline std::vector<Code> DescriptionCodes(const std::vector<uint8_t> &len) { return CanonicalCodes(len); }

// ---- symbol runs ----------------------------------------------------------------

// Values into the tokens of the symbol decoder: literals, 240 for one zero,
// 241 to 255 for runs of 2 to 16 zeros. Wide mode splits values of 8 or more
// into a literal and 3 extra bits.
struct Token {
  uint32_t symbol;
  uint32_t extra;  // 3 bits in wide mode when symbol >= 8
};

// Values a symbol decoder can carry: up to 239 plain, 1863 wide.
inline bool Codable(uint32_t v, bool wide) { return v <= (wide ? 1863u : 239u); }

inline void Tokens(const std::vector<uint32_t> &values, bool wide, std::vector<Token> &out) {
  for (size_t i = 0; i < values.size();) {
    if (values[i] == 0) {
      size_t run = 0;
      while (i + run < values.size() && values[i + run] == 0 && run < 16) ++run;
      // A single zero is 240, two are 241 and sixteen are 255. Longer runs are split: 20 zeros
      // give 255 and then 243.
      out.push_back({run == 1 ? 240u : static_cast<uint32_t>(239 + run), 0});
      i += run;
      continue;
    }
    uint32_t v = values[i++];
    // Value 100 becomes symbol 100 / 8 + 7 = 19 with extra bits 4. The largest, 1863, becomes 239
    // with 7, just below the zero runs. Plain values above 239 would read as zero runs, so callers
    // check with Codable.
    if (wide && v >= 8) out.push_back({v / 8 + 7, v % 8});
    else out.push_back({v, 0});
  }
}

// A code over token symbols (general rule: 1 to 255).
struct TokenCode {
  std::vector<uint8_t> len;
  std::vector<Code> codes;
};

// Symbol 0 does not occur, because zeros are turned into run tokens, so the partner is 1. An empty
// token list still gives a complete code, over symbols 1 and 2.
inline TokenCode TokenCodeFor(const std::vector<Token> &tokens) {
  std::vector<uint32_t> freq(256, 0);
  for (const Token &t : tokens) ++freq[t.symbol];
  TokenCode c;
  c.len = BlockCodeLengths(freq, 1);
  c.codes = DescriptionCodes(c.len);
  return c;
}

inline void PutTokens(BitWriter &w, const TokenCode &c, const std::vector<Token> &tokens, bool wide) {
  for (const Token &t : tokens) {
    PutCode(w, c.codes, t.symbol);
    // The same condition as in Tokens: zero runs from 240 up have no extra bits.
    if (wide && t.symbol >= 8 && t.symbol < 240) w.Put(t.extra, 3);
  }
}

// Interleaves the signs so that small magnitudes stay small: 0, -1, 1, -2, 2 become 0, 1, 2, 3, 4.
inline uint32_t Fold(int32_t v) { return v >= 0 ? static_cast<uint32_t>(2 * v) : static_cast<uint32_t>(-2 * v - 1); }

// ---- DCT coefficients ------------------------------------------------------------

inline uint32_t SizeOf(int32_t v) {
  // The number of bits in the magnitude: 0 gives 0, 5 gives 3.
  uint32_t a = static_cast<uint32_t>(v < 0 ? -v : v), s = 0;
  while (a) ++s, a >>= 1;
  return s;
}

struct AcSymbol {
  // symbol holds the zero run in the high nibble and the size in the low one; bits is the value's
  // own bits, size of them, written right after the code.
  uint32_t symbol, bits, size;
};

// A block's coefficients 1.. (zigzag) as AC symbols: runs, sizes, ZRL, EOB.
inline void AcSymbols(const std::vector<int32_t> &ac, std::vector<AcSymbol> &out) {
  // Trailing zeros are cut off here and replaced by the end symbol at the bottom.
  size_t last = ac.size();
  while (last > 0 && ac[last - 1] == 0) --last;
  uint32_t run = 0;
  for (size_t k = 0; k < last; ++k) {
    if (ac[k] == 0) {
      ++run;
      continue;
    }
    while (run >= 16) out.push_back({240, 0, 0}), run -= 16;
    const uint32_t s = SizeOf(ac[k]);
    // Negative values are moved up by 2^size - 1, so their top bit is 0: 5 is written 101 and -5
    // is written 010.
    const uint32_t bits = ac[k] > 0 ? static_cast<uint32_t>(ac[k]) : static_cast<uint32_t>(ac[k] + (1 << s) - 1);
    out.push_back({(run << 4) | s, bits, s});
    run = 0;
  }
  // A block whose last coefficient is non-zero needs no end symbol; an all-zero block consists of
  // nothing else.
  if (last < ac.size()) out.push_back({0, 0, 0});
}

// ---- the picture encoder -------------------------------------------------------

struct Picture {
  int width, height;
  std::vector<uint8_t> rgb;  // top-down, 3 bytes a pixel
};

struct BlockEncodeOptions {
  uint32_t quality = 100;
  // The DC has its own step and does not go through the quality table.
  int32_t dc_step = 1;
  uint32_t band_rows = 1;
  uint32_t ac_count = 63;
  uint32_t extra = 0;         // coefficients carried in the progressive stream
  bool wide_extra = true;
  bool luma_vq = false;       // flat inline codebook for the luma residual
  bool chroma_vq = false;     // flat inline codebook for the chroma residual
  bool half_last = false;     // option bit 1
  bool keep_bands = false;    // option bit 3
  bool chroma = true;         // macroblock chroma values
  bool dc_in_band = false;    // DC symbols in the band records as well
  // Patches: (band, macroblock of the band) painted with codebook 1's flat
  // entry that adds `patch_levels`; in the band records, or through
  // refinement records when `refine` is set.
  std::vector<std::pair<uint32_t, uint32_t>> patches;
  int patch_levels = 10;
  bool refine = false;
  bool final_pass = false;    // a type-16 record after the refinements
  // Level tables (a type-8 record) in place of the quality table, with the
  // adjustment symbols it carries (1 next position, 0 skip a level, 2 end,
  // others add symbol - 115 to the level).
  bool levels = false;
  std::vector<uint32_t> level_adjust;
};

inline uint8_t ByteOf(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : std::lround(v)); }

struct BlockStreamParts {
  Bytes header_record;  // image header payload
  std::vector<std::pair<uint32_t, Bytes>> records;  // every record in order (type, payload)
};

// The constructor does all the picture analysis, and Records turns the stored coefficients into
// payloads. The picture is held by reference, so it must outlive the encoder.
class BlockEncoder {
 public:
  BlockEncoder(const Picture &pic, const BlockEncodeOptions &o) : pic_(pic), o_(o) {
    // Rounded up to whole macroblocks of 16 pixels: 100 becomes 112.
    wp_ = (pic.width + 15) / 16 * 16;
    hp_ = (pic.height + 15) / 16 * 16;
    bh_ = 16 * static_cast<int>(o.band_rows);
    // With two macroblock rows to a band, a height of 48 leaves half a band over. It is padded to
    // 64 unless half_last allows the short band.
    if (hp_ % bh_ && !o.half_last) hp_ += 16;
    bands_ = (hp_ + bh_ - 1) / bh_;
    mbw_ = wp_ / 16, mbh_ = hp_ / 16;
    Planes();
  }

  int Bands() const { return bands_; }
  // The blocks' coefficients as the decoder dequantises them, natural order.
  std::vector<std::vector<int16_t>> DequantisedBlocks() const {
    // Entry k is the natural place, row * 8 + column, of zigzag position k: position 2 maps to 8,
    // the start of the second row. Coefficients are stored in zigzag order, so this is applied
    // when they leave the encoder.
    static const int kZig[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    std::vector<std::vector<int16_t>> out;
    for (const auto &q : coef_) {
      std::vector<int16_t> b(64, 0);
      b[0] = static_cast<int16_t>(q[0] * o_.dc_step);
      for (uint32_t k = 1; k <= o_.ac_count; ++k) b[kZig[k]] = static_cast<int16_t>(Dequantise(q[k], static_cast<int>(k)));
      out.push_back(b);
    }
    return out;
  }
  int MacroblocksWide() const { return mbw_; }
  int MacroblocksHigh() const { return mbh_; }

  // False when a value of the picture was beyond what the stream can carry.
  bool ok() const { return ok_; }

  std::vector<std::pair<uint32_t, Bytes>> Records() {
    std::vector<std::pair<uint32_t, Bytes>> recs;
    recs.push_back({2, Header()});
    // Tables comes first among the payloads built with codes: it sets the codes that the level,
    // codebook and band records write with. In the same way PatchTables must precede the bands and
    // the refinements.
    recs.push_back({4, Tables()});
    if (o_.levels) recs.push_back({8, LevelRecord()});
    if (o_.luma_vq) recs.push_back({9, FlatCodebook(0, kLumaSteps)});
    if (o_.chroma_vq) recs.push_back({9, FlatCodebook(2, kChromaSteps)});
    if (!o_.patches.empty()) recs.push_back({9, FlatCodebook(1, {o_.patch_levels})});
    if (!o_.patches.empty()) recs.push_back({13, PatchTables()});
    // ok() has its final answer once this record has been built, since the range checks run in
    // Progressive.
    recs.push_back({12, Progressive()});
    for (int b = 1; b <= bands_; ++b) recs.push_back({10, Band(b)});
    if (o_.refine)
      for (int b = 1; b <= bands_; ++b)
        if (PatchCount(b)) recs.push_back({14, RefinePatches(b)});
    if (o_.final_pass) recs.push_back({16, {}});
    return recs;
  }

  Bytes Stream() {
    Bytes s = OrxHeader();
    for (auto &r : Records()) OrxRecord(s, r.first, r.second);
    OrxRecord(s, 11, {});
    return s;
  }

  uint32_t Features() const {
    // Bit 3 is for patches carried inside the bands. With refine it stays clear, and the first
    // byte of the patch tables announces the refinements instead. Chroma codebooks set two bits
    // together.
    return 0x1 | (o_.chroma ? 0x2 : 0) | (o_.luma_vq ? 0x4 : 0) | (!o_.patches.empty() && !o_.refine ? 0x8 : 0) |
           (o_.chroma_vq ? 0x30 : 0);
  }

  // The level of the first flat entry: entry i adds i - 24, so the chroma code can turn levels
  // into indices by subtraction. It must match the start of kLumaSteps.
  static constexpr int kFlatFirst = -24;
  static inline const std::vector<int> kLumaSteps = [] {
    std::vector<int> v;
    for (int s = -24; s <= 24; ++s) v.push_back(s);
    return v;
  }();
  // A copy of kLumaSteps, so it has to be declared after it to be initialised after it.
  static inline const std::vector<int> kChromaSteps = kLumaSteps;

 private:
  double Y(int x, int y) const { return Comp(x, y, 0); }
  // 0: Y, 1: Cb, 2: Cr of the pixel, edges repeated.
  double Comp(int x, int y, int c) const {
    // Clamping the coordinates repeats the last row and column, which fills the padding up to
    // whole macroblocks.
    x = std::clamp(x, 0, pic_.width - 1), y = std::clamp(y, 0, pic_.height - 1);
    const uint8_t *p = &pic_.rgb[(static_cast<size_t>(y) * pic_.width + x) * 3];
    const double r = p[0], g = p[1], b = p[2];
    if (c == 0) return 0.299 * r + 0.587 * g + 0.114 * b;
    // Cb and Cr are left without the usual offset of 128, so grey is about 0 and residuals can be
    // coded as signed values.
    if (c == 1) return -0.168736 * r - 0.331264 * g + 0.5 * b;
    return 0.5 * r - 0.418688 * g - 0.081312 * b;
  }

  void Planes() {
    const int lw = wp_ / 2, lh = hp_ / 2;
    luma_.assign(static_cast<size_t>(lw) * lh, 0);
    // Half-resolution sample k sits on full-resolution place 2k + 1.
    for (int y = 0; y < lh; ++y)
      for (int x = 0; x < lw; ++x) {
        double s = 0, wsum = 0;
        for (int dy = 0; dy <= 2; ++dy)
          for (int dx = 0; dx <= 2; ++dx) {
            // Weights 1, 2, 1 in both directions, 16 in all, over pixels 2k to 2k + 2. That
            // centres sample k on pixel 2k + 1.
            const double w = (dy == 1 ? 2 : 1) * (dx == 1 ? 2 : 1);
            s += w * Y(2 * x + dx, 2 * y + dy), wsum += w;
          }
        luma_[static_cast<size_t>(y) * lw + x] = s / wsum;
      }
    // Macroblock chroma k sits on full-resolution place 16k + 15.
    for (int c = 0; c < 2; ++c) {
      mb_[c].assign(static_cast<size_t>(mbw_) * mbh_, 0);
      for (int my = 0; my < mbh_; ++my)
        for (int mx = 0; mx < mbw_; ++mx) {
          // The mean of the 9 x 9 pixels around the centre; k ends at 81 and is the divisor.
          double s = 0;
          int k = 0;
          for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx, ++k) s += Comp(16 * mx + 15 + dx, 16 * my + 15 + dy, c + 1);
          mb_[c][static_cast<size_t>(my) * mbw_ + mx] = std::lround(s / k);
        }
    }
    // Quantised coefficients of every block (zigzag order, DC first).
    static const int kZig[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    // Quantise and Dequantise read the tables filled here, so this must come before the loop over
    // the blocks.
    Quant();
    coef_.assign(static_cast<size_t>(mbw_) * mbh_, std::vector<int32_t>(64, 0));
    recon_.assign(static_cast<size_t>(lw) * lh, 0);
    for (int my = 0; my < mbh_; ++my)
      for (int mx = 0; mx < mbw_; ++mx) {
        double f[64];
        for (int v = 0; v < 8; ++v)
          for (int u = 0; u < 8; ++u) {
            double s = 0;
            for (int y = 0; y < 8; ++y)
              for (int x = 0; x < 8; ++x)
                s += (luma_[static_cast<size_t>(my * 8 + y) * lw + mx * 8 + x] - 128) * std::cos((2 * x + 1) * u * M_PI / 16) *
                     std::cos((2 * y + 1) * v * M_PI / 16);
            // The orthonormal scaling: a flat block 10 levels above 128 gets a DC of 10 * 64 / 8 =
            // 80.
            f[v * 8 + u] = s * (u ? 0.5 : std::sqrt(0.125)) * (v ? 0.5 : std::sqrt(0.125));
          }
        std::vector<int32_t> &q = coef_[static_cast<size_t>(my) * mbw_ + mx];
        q[0] = static_cast<int32_t>(std::lround(f[0] / o_.dc_step));
        // Positions past ac_count are zeroed here already, so the reconstruction below lacks them
        // just as the decoded picture will.
        for (int k = 1; k < 64; ++k)
          q[k] = k <= static_cast<int>(o_.ac_count) ? Quantise(f[kZig[k]], k) : 0;
        // Extra coefficients of 8 bits hold -119 to 119 once folded.
        if (!o_.wide_extra)
          for (uint32_t k = 1; k <= o_.extra; ++k) q[k] = std::clamp(q[k], -119, 119);
        // The decoder's samples, for the residual the VQ codebooks carry.
        double g[64];
        for (int k = 0; k < 64; ++k) g[k] = 0;
        g[0] = q[0] * o_.dc_step;
        // Rebuilt from the quantised values and not from f, so that the residual contains the
        // quantisation error the codebooks are meant to correct.
        for (int k = 1; k < 64; ++k) g[kZig[k]] = Dequantise(q[k], k);
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) {
            double s = 0;
            for (int v = 0; v < 8; ++v)
              for (int u = 0; u < 8; ++u)
                s += (u ? 0.5 : std::sqrt(0.125)) * (v ? 0.5 : std::sqrt(0.125)) * g[v * 8 + u] *
                     std::cos((2 * x + 1) * u * M_PI / 16) * std::cos((2 * y + 1) * v * M_PI / 16);
            recon_[static_cast<size_t>(my * 8 + y) * lw + mx * 8 + x] = s + 128;
          }
      }
  }

  // The reconstruction level k of AC position j (0 to 62) in level mode.
  int32_t Level(int j, uint32_t k) const {
    static const uint8_t kCounts[12] = {35, 35, 30, 30, 30, 30, 25, 25, 20, 20, 20, 20};
    // How many levels of a position come from the table: 35 down to 20 for the first twelve, then
    // 15, 10 and 5. Levels past that count follow the formula and take no adjustment.
    const uint32_t n = j < 12 ? kCounts[j] : j < 32 ? 15 : j < 48 ? 10 : 5;
    return k < n ? level_[j][k] : LevelFormula(j, k);
  }
  // Quality 0 leaves the coefficients unquantised: level k is k.
  int32_t LevelFormula(int j, uint32_t k) const {
    // A rounded division, with j + 1 stepping over the DC entry. Quality 50, j = 0, k = 2: (25 + 2
    // * 11 * 50) / 50 = 22.
    return o_.quality ? static_cast<int32_t>((o_.quality / 2 + k * kBaseQuant()[j + 1] * 50) / o_.quality)
                      : static_cast<int32_t>(k);
  }
  static const uint16_t *kBaseQuant() {
    static const uint16_t kBase[64] = {16, 11, 12, 14, 12, 18, 20, 18,  14,  16, 24, 16,  11,  23,  21,  40,
                                       22, 12, 12, 16, 40, 30, 15, 15,  20,  18, 18, 30,  33,  29,  26,  24,
                                       29, 30, 31, 40, 55, 45, 40, 43,  48,  43, 39, 40,  80,  109, 81,  87,
                                       95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 150};
    return kBase;
  }
  void Levels() {
    // Fixed corrections to the first five levels of the first four AC positions. At quality 50,
    // position 0, level 1 goes from 11 to 7. The symbol adjustments are added on top of these.
    static const int kFix[4][5] = {{0, -4, -3, -1, -2}, {0, -3, -2, -1, -3}, {0, -5, -4, -1, -4}, {0, -4, -4, 0, -6}};
    for (int j = 0; j < 63; ++j)
      for (uint32_t k = 0; k < 35; ++k)
        level_[j][k] = LevelFormula(j, k) + (j < 4 && k < 5 ? kFix[j][k] : 0);
    uint32_t j = 0, k = 0;
    // Walks the table as a reader of the record would. The symbols 116, 0, 113 add 1 to level 0,
    // skip level 1 and take 2 from level 2. At most 35 skips and adjustments may fall on one
    // position, the width of level_.
    for (uint32_t d : o_.level_adjust) {
      if (d == 2 || j >= 63) break;
      if (d == 1) ++j, k = 0;
      else if (d == 0) ++k;
      else level_[j][k++] += static_cast<int32_t>(d) - 115;
    }
  }
  // Coefficient f of zigzag position l quantised, and its value back.
  int32_t Quantise(double f, int l) const {
    // A step can round to zero: quality 99 with base 11 gives (11 * 1 * 2 + 50) / 100 = 0. The
    // coefficient is then dropped instead of divided by zero.
    if (!o_.levels) return quant_[l] ? static_cast<int32_t>(std::lround(f / quant_[l])) : 0;
    const double a = std::fabs(f), step = o_.quality ? kBaseQuant()[l] * 50.0 / o_.quality : 1;
    // A first guess from the even spacing. Corrections and adjustments move the levels off that
    // spacing, so the neighbours up to three either side are compared too, and level 0 as the
    // starting choice. A tie keeps the lower level.
    const uint32_t around = static_cast<uint32_t>(a / step);
    uint32_t best = 0;
    for (uint32_t k = around > 3 ? around - 3 : 1; k < around + 4; ++k)
      if (std::fabs(Level(l - 1, k) - a) < std::fabs(Level(l - 1, best) - a)) best = k;
    return f < 0 ? -static_cast<int32_t>(best) : static_cast<int32_t>(best);
  }
  int32_t Dequantise(int32_t v, int l) const {
    if (!o_.levels) return v * quant_[l];
    // Levels are stored for magnitudes, and the sign is put back here. Zero stays zero whatever
    // level 0 holds.
    return v > 0 ? Level(l - 1, static_cast<uint32_t>(v)) : v < 0 ? -Level(l - 1, static_cast<uint32_t>(-v)) : 0;
  }

  void Quant() {
    if (o_.levels) Levels();
    static const uint16_t kBase[64] = {16, 11, 12, 14, 12, 18, 20, 18,  14,  16, 24, 16,  11,  23,  21,  40,
                                       22, 12, 12, 16, 40, 30, 15, 15,  20,  18, 18, 30,  33,  29,  26,  24,
                                       29, 30, 31, 40, 55, 45, 40, 43,  48,  43, 39, 40,  80,  109, 81,  87,
                                       95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 150};
    const int32_t q = static_cast<int32_t>(o_.quality);
    for (int k = 0; k < 64; ++k) {
      // Base 11 gives a step of 22 at quality 25, 11 at 50 and 6 at 75. Quality 0 or 100 keeps a
      // step of 1.
      if (q == 0 || q >= 100) quant_[k] = 1;
      else if (q <= 50) quant_[k] = (kBase[k] * 50 + q / 2) / q;
      else quant_[k] = (kBase[k] * (100 - q) * 2 + 50) / 100;
    }
  }

  Bytes Header() const {
    Bytes h(14, 0);
    const uint32_t options = (o_.half_last ? 2 : 0) | (o_.keep_bands ? 8 : 0);
    h[0] = options & 0xFF;
    // Two-byte fields are stored low byte first.
    h[2] = pic_.height & 0xFF, h[3] = static_cast<uint8_t>(pic_.height >> 8);
    h[4] = pic_.width & 0xFF, h[5] = static_cast<uint8_t>(pic_.width >> 8);
    h[6] = static_cast<uint8_t>(o_.quality);
    // The step is folded like any signed value, so a step of 1 is stored as 2.
    const uint32_t step = Fold(o_.dc_step);
    h[8] = step & 0xFF, h[9] = static_cast<uint8_t>(step >> 8);
    h[10] = static_cast<uint8_t>(Features());
    h[11] = static_cast<uint8_t>(o_.band_rows);
    h[12] = static_cast<uint8_t>(o_.ac_count);
    return h;
  }

  // Blocks of band b (1-based), macroblock indices.
  std::vector<int> BandBlocks(int b) const {
    std::vector<int> blocks;
    // The bound on mbh_ shortens the last band: with two rows to a band and three rows in all,
    // band 2 holds row 2 alone.
    for (int r = (b - 1) * static_cast<int>(o_.band_rows); r < b * static_cast<int>(o_.band_rows) && r < mbh_; ++r)
      for (int x = 0; x < mbw_; ++x) blocks.push_back(r * mbw_ + x);
    return blocks;
  }

  std::vector<AcSymbol> BandAc(int b) const {
    std::vector<AcSymbol> syms;
    for (int m : BandBlocks(b)) {
      // The first extra coefficients travel in the progressive stream and are left out here, so
      // extra must not exceed ac_count.
      std::vector<int32_t> ac(coef_[m].begin() + 1 + o_.extra, coef_[m].begin() + 1 + o_.ac_count);
      // The gap is made up with zeros at the end, so when extra is set each block closes with the
      // end symbol. Band cuts and pads in the same way; if the two differed, a symbol could turn
      // up without a code.
      ac.resize(o_.ac_count, 0);
      AcSymbols(ac, syms);
    }
    return syms;
  }

  std::vector<uint8_t> AcLengths() const {
    std::vector<uint32_t> freq(256, 0);
    for (int b = 1; b <= bands_; ++b)
      for (const AcSymbol &s : BandAc(b)) ++freq[s.symbol];
    return BlockCodeLengths(freq, 0);
  }

  // The DC symbols that the band records may carry (the decoder takes the
  // DC image's values instead).
  std::vector<uint8_t> DcLengths() const {
    std::vector<uint32_t> freq(16, 0);
    for (const auto &c : coef_) ++freq[SizeOf(c[0])];
    // Counted over all blocks, so one code serves all bands. A picture with a single size still
    // gets a second symbol.
    return BlockCodeLengths(freq, 0);
  }

  // The flat entry nearest a residual in levels.
  static int Nearest(const std::vector<int> &steps, double d) {
    int best = 0;
    for (size_t i = 0; i < steps.size(); ++i)
      if (std::fabs(steps[i] - d) < std::fabs(steps[best] - d)) best = static_cast<int>(i);
    return best;
  }

  std::vector<uint32_t> LumaIndices(int b) const {
    std::vector<uint32_t> idx;
    const int lw = wp_ / 2;
    for (int r = (b - 1) * static_cast<int>(o_.band_rows); r < b * static_cast<int>(o_.band_rows) && r < mbh_; ++r)
      for (int bx = 0; bx < lw / 8; ++bx)
        for (int q = 0; q < 4; ++q) {
          // Each 8 x 8 block is split into four 4 x 4 quarters, left to right and then down. The
          // index is that of the flat entry nearest the quarter's mean error.
          double d = 0;
          for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
              const size_t at = static_cast<size_t>(r * 8 + (q / 2) * 4 + y) * lw + bx * 8 + (q % 2) * 4 + x;
              d += luma_[at] - recon_[at];
            }
          idx.push_back(static_cast<uint32_t>(Nearest(kLumaSteps, d / 16)));
        }
    return idx;
  }

  // The decoder's chroma at a pixel: macroblock values placed on 16k + 15,
  // linear between them and flat before the first.
  double MbChroma(int c, int x, int y) const {
    auto axis = [](int p, int n, int *k0, int *k1, double *t) {
      // Pixel 15 is the place of value 0 and pixel 31 that of value 1, so pixel 23 is halfway
      // between them. Pixels before 15 would give a negative place and are held at value 0.
      double f = (p - 15) / 16.0;
      if (f < 0) f = 0;
      *k0 = std::min(static_cast<int>(f), n - 1), *k1 = std::min(*k0 + 1, n - 1), *t = f - *k0;
    };
    int x0, x1, y0, y1;
    double tx, ty;
    axis(x, mbw_, &x0, &x1, &tx), axis(y, mbh_, &y0, &y1, &ty);
    auto at = [&](int mx, int my) { return static_cast<double>(mb_[c][static_cast<size_t>(my) * mbw_ + mx]); };
    return (1 - ty) * ((1 - tx) * at(x0, y0) + tx * at(x1, y0)) + ty * ((1 - tx) * at(x0, y1) + tx * at(x1, y1));
  }

  // Chroma residual of each 4x4 chroma block (16 x 16 pixels) against the
  // decoder's interpolation of the macroblock values.
  std::vector<uint32_t> ChromaIndices(int b, int plane) const {
    std::vector<uint32_t> out;
    for (int r = (b - 1) * static_cast<int>(o_.band_rows); r < b * static_cast<int>(o_.band_rows) && r < mbh_; ++r)
      for (int g = 0; g < mbw_; ++g) {
        double du = 0, dv = 0;
        for (int y = 0; y < 16; ++y)
          for (int x = 0; x < 16; ++x) {
            const int px = 16 * g + x, py = 16 * r + y;
            du += Comp(px, py, 1) - MbChroma(0, px, py);
            dv += Comp(px, py, 2) - MbChroma(1, px, py);
          }
        // Back from an index to the level it adds, because the second plane is expressed relative
        // to this one.
        const int su = Nearest(kChromaSteps, du / 256) + kFlatFirst;
        // The second plane carries the sum of both residuals, built on the rounded su so that its
        // error is not counted twice. With su = 3 and a mean dv of -5, sv is -2 and its index 22.
        // The clamp keeps it within the flat entries.
        const int sv = std::clamp(su + static_cast<int>(std::lround(dv / 256)), kFlatFirst, -kFlatFirst);
        out.push_back(static_cast<uint32_t>((plane ? sv : su) - kFlatFirst));
      }
    return out;
  }

  std::vector<Token> BandTokens(int b, int which) const {
    std::vector<Token> t;
    if (which == 0) Tokens(LumaIndices(b), false, t);
    else Tokens(ChromaIndices(b, which - 1), false, t);
    return t;
  }

  std::vector<Token> AllTokens(int which) const {
    std::vector<Token> all;
    for (int b = 1; b <= bands_; ++b) {
      // Tokens are made band by band and then joined, so no zero run crosses a band. The counts
      // therefore match what Band writes.
      auto t = BandTokens(b, which);
      all.insert(all.end(), t.begin(), t.end());
    }
    return all;
  }

  Bytes Tables(bool plain = false) {
    BitWriter w;
    // The slots have fixed places: DC, AC, luma, two for chroma, levels, codebooks. A slot that is
    // not needed gets an empty description if a later one is used.
    ac_len_ = AcLengths();
    ac_codes_ = DescriptionCodes(ac_len_);
    if (o_.dc_in_band) {
      dc_len_ = DcLengths();
      dc_codes_ = DescriptionCodes(dc_len_);
      PutDescription(w, dc_len_, true);
    } else {
      PutEmptyDescription(w);
    }
    PutDescription(w, ac_len_, plain);
    uint32_t n = 2;
    if (o_.luma_vq || o_.chroma_vq) {
      // Without luma indices a placeholder token keeps the code valid; the slot itself is then
      // written empty.
      luma_code_ = TokenCodeFor(o_.luma_vq ? AllTokens(0) : std::vector<Token>{{1, 0}});
      if (o_.luma_vq) PutDescription(w, luma_code_.len);
      else PutEmptyDescription(w);
      n = 3;
    }
    if (o_.chroma_vq) {
      for (int c = 0; c < 2; ++c) {
        chroma_code_[c] = TokenCodeFor(AllTokens(1 + c));
        PutDescription(w, chroma_code_[c].len);
      }
      n = 5;
    }
    // Codebooks and levels sit in the last two slots, so the ones before them are padded with
    // empty descriptions.
    const bool books = o_.luma_vq || o_.chroma_vq || !o_.patches.empty();
    if (books || o_.levels) {
      while (n < 5) PutEmptyDescription(w), ++n;
      std::vector<Token> t;
      Tokens(o_.level_adjust, false, t);
      level_code_ = TokenCodeFor(t);
      if (o_.levels) PutDescription(w, level_code_.len);
      else PutEmptyDescription(w);
      ++n;
    }
    if (books) {
      // Slot 6 codes the inline codebooks.
      std::vector<Token> t;
      // All flat steps and the patch level are counted together, whichever codebooks are used, so
      // the one code can write any of them.
      for (int s : kLumaSteps) FlatTokens(s, t);
      FlatTokens(o_.patch_levels, t);
      book_code_ = TokenCodeFor(t);
      PutDescription(w, book_code_.len, true);
      ++n;
    }
    Bytes out{static_cast<uint8_t>(n)};
    out.insert(out.end(), w.bytes().begin(), w.bytes().end());
    // A payload under four bytes is rebuilt with the AC symbols in plain form, which takes more
    // room. The flag also ends the recursion after one retry.
    if (out.size() < 4 && !plain) return Tables(true);
    return out;
  }

  Bytes LevelRecord() const {
    const uint32_t c = static_cast<uint32_t>(o_.level_adjust.size());
    // The count is of adjustment symbols before they are packed, so a run of skips that becomes a
    // single token still counts in full.
    Bytes p{static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8)};
    std::vector<Token> t;
    Tokens(o_.level_adjust, false, t);
    BitWriter w;
    PutTokens(w, level_code_, t, false);
    p.insert(p.end(), w.bytes().begin(), w.bytes().end());
    return p;
  }

  static void FlatTokens(int s, std::vector<Token> &t) {
    // Sixteen equal values make one 4 x 4 entry. Negative levels are stored as 240 + s, so -1 is
    // 239 and -24 is 216, still below the zero-run tokens. A level of 0 becomes the single token
    // 255.
    std::vector<uint32_t> values(16, s >= 0 ? static_cast<uint32_t>(s) : static_cast<uint32_t>(240 + s));
    Tokens(values, false, t);
  }

  // An inline codebook of flat entries: entry i adds steps[i] levels.
  Bytes FlatCodebook(int book, const std::vector<int> &steps) {
    // The low bits of the first byte name the codebook, and the second byte is its number of
    // entries, 49 for the luma steps.
    Bytes p{static_cast<uint8_t>(0x10 | book), static_cast<uint8_t>(steps.size())};
    std::vector<Token> t;
    for (int s : steps) FlatTokens(s, t);
    BitWriter w;
    PutTokens(w, book_code_, t, false);
    p.insert(p.end(), w.bytes().begin(), w.bytes().end());
    return p;
  }

  uint32_t PatchCount(int b) const {
    uint32_t n = 0;
    for (auto &pt : o_.patches) n += static_cast<int>(pt.first) == b;
    return n;
  }

  // Positions as skips between painted macroblocks, and 16 indices each.
  void PatchSymbols(int b, std::vector<uint32_t> &pos, std::vector<uint32_t> &idx) const {
    std::vector<uint32_t> ms;
    for (auto &pt : o_.patches)
      if (static_cast<int>(pt.first) == b) ms.push_back(pt.second);
    // Skips are unsigned, so the macroblocks must be in rising order and each listed once in a
    // band.
    std::sort(ms.begin(), ms.end());
    uint32_t m = 0;
    for (uint32_t at : ms) {
      // The number of unpainted macroblocks since the last painted one: 2, 3, 7 give 2, 0, 3.
      pos.push_back(at - m);
      m = at + 1;
      // Codebook 1 has one entry, so each of the sixteen indices is 0.
      for (int k = 0; k < 16; ++k) idx.push_back(0);
    }
  }

  Bytes PatchTables() {
    // Seed tokens give both codes two symbols from the start, whatever the patches are.
    std::vector<Token> pos_t{{1, 0}, {2, 0}}, idx_t{{240, 0}, {255, 0}};
    for (int b = 1; b <= bands_; ++b) {
      std::vector<uint32_t> pos, idx;
      PatchSymbols(b, pos, idx);
      Tokens(pos, false, pos_t);
      Tokens(idx, false, idx_t);
    }
    pos_code_ = TokenCodeFor(pos_t);
    idx_code_ = TokenCodeFor(idx_t);
    // With refinements the patch count of each band is listed here, in band order. Without them
    // each band record carries its own count.
    Bytes p{static_cast<uint8_t>(o_.refine ? 1 : 0)};
    if (o_.refine)
      for (int b = 1; b <= bands_; ++b) p.push_back(static_cast<uint8_t>(PatchCount(b)));
    BitWriter w;
    PutDescription(w, pos_code_.len);
    PutDescription(w, idx_code_.len);
    p.insert(p.end(), w.bytes().begin(), w.bytes().end());
    while (p.size() < 6) p.push_back(0);
    return p;
  }

  void PutPatches(BitWriter &w, int b) const {
    // The symbols are split band by band exactly as in PatchTables, so each token has a code. All
    // positions come first, then all indices.
    std::vector<uint32_t> pos, idx;
    PatchSymbols(b, pos, idx);
    std::vector<Token> pt, it;
    Tokens(pos, false, pt);
    Tokens(idx, false, it);
    PutTokens(w, pos_code_, pt, false);
    PutTokens(w, idx_code_, it, false);
  }

  Bytes RefinePatches(int b) const {
    BitWriter w;
    PutPatches(w, b);
    return w.bytes();
  }

  Bytes Band(int b) const {
    Bytes p;
    const bool inline_patches = !o_.patches.empty() && !o_.refine;
    // Written even when the band has no patches, because the reader expects the byte in each band
    // record.
    if (inline_patches) p.push_back(static_cast<uint8_t>(PatchCount(b)));
    BitWriter w;
    const auto blocks = BandBlocks(b);
    std::vector<AcSymbol> all;
    for (int m : blocks) {
      if (o_.dc_in_band) {
        const int32_t dcv = coef_[m][0];
        const uint32_t s = SizeOf(dcv);
        PutCode(w, dc_codes_, s);
        // The DC is written as its size and then its bits, the value itself and not a difference.
        // A DC of 0 has size 0 and adds no bits.
        w.Put(dcv > 0 ? static_cast<uint32_t>(dcv) : static_cast<uint32_t>(dcv + (1 << s) - 1), static_cast<int>(s));
      }
      std::vector<int32_t> ac(coef_[m].begin() + 1 + o_.extra, coef_[m].begin() + 1 + o_.ac_count);
      ac.resize(o_.ac_count, 0);
      std::vector<AcSymbol> syms;
      AcSymbols(ac, syms);
      for (const AcSymbol &s : syms) {
        PutCode(w, ac_codes_, s.symbol);
        w.Put(s.bits, static_cast<int>(s.size));
      }
    }
    // Indices follow the coefficients of the whole band: luma, then both chroma planes, then the
    // patches.
    if (o_.luma_vq) PutTokens(w, luma_code_, BandTokens(b, 0), false);
    if (o_.chroma_vq)
      for (int c = 0; c < 2; ++c) PutTokens(w, chroma_code_[c], BandTokens(b, 1 + c), false);
    if (inline_patches && PatchCount(b)) PutPatches(w, b);
    p.insert(p.end(), w.bytes().begin(), w.bytes().end());
    return p;
  }

  // DC, extra and chroma rows with the decoder's prediction undone.
  Bytes Progressive() {
    auto residuals = [&](const std::vector<int32_t> &plane) {
      std::vector<std::vector<int32_t>> out(mbh_, std::vector<int32_t>(mbw_));
      for (int y = 0; y < mbh_; ++y)
        for (int x = 0; x < mbw_; ++x) {
          const int32_t v = plane[static_cast<size_t>(y) * mbw_ + x];
          int32_t pred;
          // The first row predicts from the left, the first column from above, and the very first
          // value from 0.
          if (y == 0) pred = x ? plane[x - 1] : 0;
          else if (x == 0) pred = plane[static_cast<size_t>(y - 1) * mbw_];
          else {
            const int32_t s = plane[static_cast<size_t>(y) * mbw_ + x - 1] + plane[static_cast<size_t>(y - 1) * mbw_ + x];
            // The mean of left and above, with halves rounded away from zero: a sum of 5 gives 3
            // and -5 gives -3. Plain integer division would round towards zero and not match the
            // decoder's prediction.
            pred = s >= 0 ? (s + 1) / 2 : (s - 1) / 2;
          }
          out[y][x] = v - pred;
        }
      return out;
    };
    std::vector<int32_t> dcp, a, sum;
    for (const auto &c : coef_) dcp.push_back(c[0]);
    // The second chroma plane is sent as Cb + Cr, in the same way as the chroma codebook indices.
    for (size_t i = 0; i < mb_[0].size(); ++i) a.push_back(mb_[0][i]), sum.push_back(mb_[0][i] + mb_[1][i]);
    auto dres = residuals(dcp), ares = residuals(a), sres = residuals(sum);
    std::vector<Token> dc_t, ex_t, ch_t;
    std::vector<std::vector<Token>> row_dc(mbh_), row_ex(mbh_), row_ch(mbh_);
    for (int y = 0; y < mbh_; ++y) {
      std::vector<uint32_t> d, e, c;
      for (int x = 0; x < mbw_; ++x) {
        d.push_back(Fold(dres[y][x]));
        // The mask for 8-bit extras changes nothing, since Planes has limited them to 119 and they
        // fold to 238 at most.
        for (uint32_t k = 0; k < o_.extra; ++k) e.push_back(Fold(coef_[static_cast<size_t>(y) * mbw_ + x][1 + k]) & (o_.wide_extra ? 0xFFFFu : 0xFFu));
        c.push_back(Fold(ares[y][x]));
        c.push_back(Fold(sres[y][x]));
      }
      // Once false, ok_ stays false. The wide limit of 1863 allows residuals from -932 to 931.
      for (uint32_t v : d) ok_ = ok_ && Codable(v, true);
      for (uint32_t v : c) ok_ = ok_ && Codable(v, true);
      for (uint32_t v : e) ok_ = ok_ && Codable(v, o_.wide_extra);
      // Each row is tokenised on its own because the three kinds alternate row by row in the
      // stream; a zero run must not pass the end of a row.
      Tokens(d, true, row_dc[y]);
      Tokens(e, o_.wide_extra, row_ex[y]);
      Tokens(c, true, row_ch[y]);
      dc_t.insert(dc_t.end(), row_dc[y].begin(), row_dc[y].end());
      ex_t.insert(ex_t.end(), row_ex[y].begin(), row_ex[y].end());
      ch_t.insert(ch_t.end(), row_ch[y].begin(), row_ch[y].end());
    }
    // The codes cover all rows, so they can be built only after the loop and before anything is
    // written.
    const TokenCode dcc = TokenCodeFor(dc_t), exc = TokenCodeFor(ex_t), chc = TokenCodeFor(ch_t);
    // The number of extra coefficients, with the top bit set when they use wide tokens.
    Bytes p{static_cast<uint8_t>(o_.extra | (o_.wide_extra ? 0x80 : 0))};
    BitWriter w;
    PutDescription(w, dcc.len);
    if (o_.extra) PutDescription(w, exc.len);
    if (o_.chroma) PutDescription(w, chc.len);
    for (int y = 0; y < mbh_; ++y) {
      PutTokens(w, dcc, row_dc[y], true);
      if (o_.extra) PutTokens(w, exc, row_ex[y], o_.wide_extra);
      if (o_.chroma) PutTokens(w, chc, row_ch[y], true);
    }
    p.insert(p.end(), w.bytes().begin(), w.bytes().end());
    return p;
  }

  const Picture &pic_;
  BlockEncodeOptions o_;
  int wp_, hp_, bh_, bands_, mbw_, mbh_;
  // Lowered in Progressive when a folded value has no token; the stream is still written, so
  // callers have to ask.
  bool ok_ = true;
  std::vector<double> luma_, recon_;
  std::vector<int32_t> mb_[2];
  // Quantised values, one block for each macroblock in row order, zigzag with the DC first.
  std::vector<std::vector<int32_t>> coef_;
  int32_t quant_[64];
  // A row for each AC position, starting after the DC, and 35 levels in each, the largest count in
  // use.
  int32_t level_[63][35] = {};
  std::vector<uint8_t> ac_len_, dc_len_;
  std::vector<Code> ac_codes_, dc_codes_;
  // Filled by Tables and PatchTables, and read by the methods that write the later records.
  TokenCode luma_code_, chroma_code_[2], book_code_, pos_code_, idx_code_, level_code_;
};

}  // namespace orxtest
