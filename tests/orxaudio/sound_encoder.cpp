/*
 * Turns 16-bit samples into length-prefixed sound blocks and wraps them in records to make a whole
 * test stream. EncodeStream calls EncodeBlocks, which hands compressed data to Ima, then joins
 * groups of blocks with SegmentOf and frames each group with AppendRecord. Predictor and step
 * index run on from one data block to the next, so blocks must be encoded in order.
 */
#include "sound_encoder.h"

#include <algorithm>
#include <cmath>

namespace kxatest {
namespace {

const int kSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Bit 3 of a code is only the sign, so both halves match: codes 0 to 3 shrink the step, 4 to 7
// enlarge it.
const int kIndex[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// IMA ADPCM of n samples, the encoder tracking the decoder's state.
void Ima(const int16_t* s, int n, int& pred, int& index, std::vector<uint8_t>& out) {
  // The state before the first sample goes out first, high byte of the predictor leading, so a
  // decoder can begin at this block.
  out.push_back(uint8_t(uint16_t(pred) >> 8));
  out.push_back(uint8_t(pred));
  out.push_back(uint8_t(index));
  size_t base = out.size();
  out.resize(base + size_t((n + 1) / 2), 0);
  for (int i = 0; i < n; ++i) {
    int step = kSteps[index];
    int diff = s[i] - pred;
    int code = 0;
    if (diff < 0) { code = 8; diff = -diff; }
    // Delta is rebuilt from the code bits as a decoder would, so rounding errors don't build up.
    // From predictor 0 and step 7, sample 11 gives code 7 and 0 + 7 + 3 + 1 = 11.
    int delta = step >> 3;
    if (diff >= step) { code |= 4; diff -= step; delta += step; }
    if (diff >= step >> 1) { code |= 2; diff -= step >> 1; delta += step >> 1; }
    if (diff >= step >> 2) { code |= 1; delta += step >> 2; }
    pred += (code & 8) ? -delta : delta;
    pred = std::clamp(pred, -32768, 32767);
    index = std::clamp(index + kIndex[code], 0, 88);
    // Even samples take the low nibble; an odd count leaves the last high nibble 0.
    out[base + size_t(i / 2)] |= uint8_t(code << ((i & 1) * 4));
  }
}

}  // namespace

std::vector<std::vector<uint8_t>> EncodeBlocks(const std::vector<int16_t>& src, const EncodeOptions& o) {
  std::vector<std::vector<uint8_t>> blocks;
  const uint8_t r100 = uint8_t(o.rate / 100);
  blocks.push_back({4, 'H', 1, uint8_t(o.codec), r100});
  const int per = o.rate * o.blockMs / 1000;
  int pred = 0, index = 0;
  for (size_t at = 0, k = 0; at < src.size(); at += size_t(per), ++k) {
    int n = int(std::min<size_t>(size_t(per), src.size() - at));
    int ms = n * 1000 / o.rate;
    // Only whole milliseconds are sent: 7 samples left at 2000 Hz make 3 ms, so 6 are encoded.
    n = ms * o.rate / 1000;
    if (n == 0) break;
    bool brk = std::find(o.breaks.begin(), o.breaks.end(), int(k)) != o.breaks.end();
    std::vector<uint8_t> b = {0, 'D', uint8_t(brk ? 1 : 0), uint8_t(ms), uint8_t(o.codec), r100};
    if (o.codec == 0) {
      for (int i = 0; i < n; ++i) b.push_back(uint8_t((src[at + size_t(i)] >> 8) + 128));
    } else {
      Ima(src.data() + at, n, pred, index, b);
    }
    // The length byte doesn't count itself and must stay within 255: at most 250 PCM or 494 ADPCM
    // samples.
    b[0] = uint8_t(b.size() - 1);
    blocks.push_back(b);
  }
  if (o.end) blocks.push_back({1, 'E'});
  return blocks;
}

std::vector<uint8_t> SegmentOf(const std::vector<std::vector<uint8_t>>& blocks, size_t from, size_t to) {
  std::vector<uint8_t> p;
  for (size_t i = from; i < to && i < blocks.size(); ++i) p.insert(p.end(), blocks[i].begin(), blocks[i].end());
  return p;
}

void AppendRecord(std::vector<uint8_t>& out, int type, const std::vector<uint8_t>& payload) {
  size_t n = payload.size();
  if (n == 0 && type < 64) {
    out.push_back(uint8_t(0xC0 | type));
    return;
  }
  // The long form stores n + 1 in base 128, low digit first: 300 bytes of type 55 give 45, 2, 55.
  if (type >= 32 || n >= 510) {
    size_t l = n + 1;
    out.push_back(uint8_t(l % 128));
    out.push_back(uint8_t(l / 128));
    out.push_back(uint8_t(type));
  } else {
    out.push_back(uint8_t(0x80 | (n & 0x3F)));
    out.push_back(uint8_t(((n >> 6) << 5) | type));
  }
  out.insert(out.end(), payload.begin(), payload.end());
}

std::vector<uint8_t> EncodeStream(const std::vector<int16_t>& src, const EncodeOptions& o) {
  auto blocks = EncodeBlocks(src, o);
  std::vector<uint8_t> s = {'K', 'X', 3, 0, 0, 0, 0, 0};
  // The header block counts towards the first record; blocksPerRecord must be positive for the
  // loop to advance.
  for (size_t i = 0; i < blocks.size(); i += size_t(o.blocksPerRecord))
    AppendRecord(s, 55, SegmentOf(blocks, i, i + size_t(o.blocksPerRecord)));
  return s;
}

std::vector<int16_t> Sine(int rate, int ms, double freq, double amplitude) {
  std::vector<int16_t> v(size_t(rate) * size_t(ms) / 1000);
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * freq * double(i) / rate)));
  return v;
}

}  // namespace kxatest
