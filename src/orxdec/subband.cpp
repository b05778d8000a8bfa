// The subband codec's component decoder. Record layouts, in this system's
// own reading where the format leaves them open:
// - a base-band record after the first carries R and then more bytes of
//   the base-band stream, which continues where the last one stopped;
// - a level of odd height is made from as many row pairs as the previous
//   level has rows; the last pair's high rows are decoded and not used
//   (the signal mirrors about its last row);
// - the rows a record completes must be decodable from the bytes given so
//   far: row y needs the row pairs up to y / 2 + 2 of the level.
#include "orxdec/subband.h"

#include <cstring>
#include <initializer_list>

#include "orxdec/decoder.h"
#include "orxdec/lossless.h"
#include "orxdec/wavelet.h"

namespace orxdec {

namespace {

constexpr uint32_t kTag = 0x5342;

template <typename T>
T *Take(size_t count) {
  return static_cast<T *>(DxAlloc(count * sizeof(T)));
}

uint32_t StreamOpen(SubbandStream *s) {
  if (s->ll) {
    LosslessReset(s->ll);
  } else if (LosslessCreate(&s->ll)) {
    return kSbNoMemory;
  }
  s->len = s->pos = 0;
  s->out_len = s->out_pos = 0;
  return 0;
}

void StreamClose(SubbandStream *s) {
  LosslessDestroy(s->ll);
  DxFree(s->in);
  std::memset(s, 0, sizeof *s);
}

uint32_t StreamAppend(SubbandStream *s, const uint8_t *p, uint32_t n) {
  if (s->pos) {
    std::memmove(s->in, s->in + s->pos, s->len - s->pos);
    s->len -= s->pos, s->pos = 0;
  }
  if (s->len + n > s->cap) {
    uint32_t cap = (s->len + n) * 2 + 64;
    auto *in = Take<uint8_t>(cap);
    if (!in) return kSbNoMemory;
    if (s->len) std::memcpy(in, s->in, s->len);
    DxFree(s->in);
    s->in = in, s->cap = cap;
  }
  if (n) std::memcpy(s->in + s->len, p, n);
  s->len += n;
  return 0;
}

// The next decompressed byte; false when the stream has none left (or is bad).
bool StreamByte(SubbandStream *s, uint32_t *b) {
  if (s->out_pos == s->out_len) {
    KxLosslessStatus st{};
    st.size = sizeof st;
    if (!s->ll || LosslessDecode(s->ll, s->in + s->pos, s->len - s->pos, s->out, sizeof s->out, &st)) return false;
    s->pos += st.call_consumed;
    s->out_len = st.call_produced, s->out_pos = 0;
    if (s->out_len == 0) return false;
  }
  *b = s->out[s->out_pos++];
  return true;
}

bool StreamWord(SubbandStream *s, uint32_t *v) {
  uint32_t lo, hi;
  if (!StreamByte(s, &lo) || !StreamByte(s, &hi)) return false;
  *v = lo | (hi << 8);
  return true;
}

// A record's variable numbers: one byte below 128, else two.
bool Number(const uint8_t *p, uint32_t n, uint32_t *at, uint32_t *v) {
  if (*at >= n) return false;
  uint32_t b = p[(*at)++];
  if (b < 128) {
    *v = b;
    return true;
  }
  if (*at >= n) return false;
  *v = (b & 0x7F) | (static_cast<uint32_t>(p[(*at)++]) << 7);
  return true;
}

// The next base-band difference.
bool BaseDifference(SubbandComponent *c, int32_t *d) {
  for (;;) {
    if (c->base_run) {
      --c->base_run;
      *d = 0;
      return true;
    }
    uint32_t b, v;
    if (!StreamByte(&c->zero, &b)) return false;
    if (b == 0) {
      if (!StreamByte(&c->zero, &v)) return false;
      c->base_run = v;
    } else if (b == 1) {
      if (!StreamWord(&c->zero, &v)) return false;
      c->base_run = v;
    } else if (b <= 26) {
      c->base_run = b - 1;
    } else if (b <= 251) {
      *d = static_cast<int32_t>(b) - 139;
      return true;
    } else {
      bool ok = b == 252 || b == 254 ? StreamByte(&c->zero, &v) : StreamWord(&c->zero, &v);
      if (!ok) return false;
      *d = b <= 253 ? -static_cast<int32_t>(v) : static_cast<int32_t>(v);
      return true;
    }
  }
}

// Base-band samples in stream order up to the end of row `rows` - 1: the
// first column, the first row, then the other rows left to right.
uint32_t BaseRows(SubbandComponent *c, int rows) {
  const int w = c->width, h = c->height;
  const uint32_t want = rows == 0 ? 1 : static_cast<uint32_t>(h + rows * (w - 1));
  int16_t *s = c->cur;
  while (c->base_pos < want) {
    const uint32_t i = c->base_pos;
    int x, y;
    int32_t pred;
    if (i < static_cast<uint32_t>(h)) {
      x = 0, y = static_cast<int>(i);
      pred = s[(y - 1) * w];
    } else if (i < static_cast<uint32_t>(h + w - 1)) {
      x = static_cast<int>(i) - h + 1, y = 0;
      pred = s[x - 1];
    } else {
      uint32_t k = i - static_cast<uint32_t>(h + w - 1);
      y = 1 + static_cast<int>(k / static_cast<uint32_t>(w - 1));
      x = 1 + static_cast<int>(k % static_cast<uint32_t>(w - 1));
      pred = s[y * w + x - 1] + s[(y - 1) * w + x] - s[(y - 1) * w + x - 1];
    }
    int32_t d;
    if (!BaseDifference(c, &d)) return kSbRows;
    s[y * w + x] = static_cast<int16_t>(pred + d * c->base_step);
    ++c->base_pos;
  }
  return 0;
}

// The next detail value of the alternating runs, not yet dequantised.
bool DetailValue(SubbandComponent *c, int32_t *v) {
  while (c->need_length) {
    uint32_t b, len;
    SubbandStream *s = c->value_run ? &c->runs : &c->zero;
    if (!StreamByte(s, &b)) return false;
    if (b < 255) {
      len = b + 1;
    } else if (!StreamWord(s, &len)) {
      return false;
    }
    c->run_left = len;
    c->need_length = false;
    if (len == 0) c->value_run = !c->value_run, c->need_length = true;
  }
  int32_t value = 0;
  if (c->value_run) {
    uint32_t b, w;
    if (!StreamByte(&c->values, &b)) return false;
    if (b >= 128) {
      value = static_cast<int32_t>(b) - 256;
    } else if (b == 127) {
      if (!StreamWord(&c->values, &w)) return false;
      value = static_cast<int16_t>(w);
    } else {
      value = static_cast<int32_t>(b) + 1;
    }
  }
  if (--c->run_left == 0) c->value_run = !c->value_run, c->need_length = true;
  *v = value;
  return true;
}

int32_t Dequantise(int32_t v, int32_t s) {
  if (v > 0) return static_cast<int16_t>(v * s + s / 5);
  if (v < 0) return static_cast<int16_t>(v * s - s / 5);
  return 0;
}

// Ring row j: the previous level's row j with band 1 (the low part), bands
// 2 and 3 (the high part).
uint32_t Synthesise(SubbandComponent *c, int j) {
  const int w = c->width, pw = SubbandLevelSize(c->image_width, c->level - 1);
  for (int x = 0; x < pw; ++x) c->band[0][x] = c->prev[j * pw + x];
  for (int b = 0; b < 3; ++b) {
    const int count = b == 1 ? (w + 1) / 2 : w / 2;
    for (int x = 0; x < count; ++x) {
      int32_t v = 0;
      if ((c->bands >> b) & 1u) {
        if (!DetailValue(c, &v)) return kSbRows;
        v = Dequantise(v, c->step[b]);
      }
      c->band[b + 1][x] = v;
    }
  }
  Synthesis1D(c->band[0], c->band[1], w, c->ring_low[j % kSubbandRing]);
  Synthesis1D(c->band[2], c->band[3], w, c->ring_high[j % kSubbandRing]);
  return 0;
}

// Rows of a detail level up to `rows` - 1, each from the five ring rows
// around its pair, down the columns.
uint32_t DetailRows(SubbandComponent *c, int from, int rows) {
  const int w = c->width, h = c->height, pairs = SubbandLevelSize(c->image_height, c->level - 1);
  const bool last = c->level == kSubbandLevels;
  for (int y = from; y < rows; ++y) {
    const int need = y / 2 + 2 < pairs - 1 ? y / 2 + 2 : pairs - 1;
    while (c->synthesised <= need) {
      if (uint32_t rc = Synthesise(c, c->synthesised)) return rc;
      ++c->synthesised;
    }
    for (int x = 0; x < w; ++x) {
      int64_t s = 0;
      for (int t = -4; t <= 4; ++t) {
        const int q = SynthesisMirror(y - t, h), a = t < 0 ? -t : t;
        if ((q & 1) == 0) {
          if (a <= 3) s += static_cast<int64_t>(kSynthesisLow[a]) * c->ring_low[(q / 2) % kSubbandRing][x];
        } else if (h > 1) {
          s += static_cast<int64_t>(kSynthesisHigh[a]) * c->ring_high[((q - 1) / 2) % kSubbandRing][x];
        }
      }
      if (last) {
        int64_t v = (s + 131072) >> 18;
        c->bytes[y * w + x] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      } else {
        c->cur[y * w + x] = static_cast<int16_t>((s + 32768) >> 16);
      }
    }
  }
  return 0;
}

// Moves the component on to its next level.
uint32_t LevelStart(SubbandComponent *c) {
  const int level = c->level + 1;
  const int w = SubbandLevelSize(c->image_width, level), h = SubbandLevelSize(c->image_height, level);
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  DxFree(c->prev);
  c->prev = c->cur, c->cur = nullptr;
  if (level == kSubbandLevels) {
    if (!(c->bytes = Take<uint8_t>(count))) return kSbNoMemory;
  } else if (!(c->cur = Take<int16_t>(count))) {
    return kSbNoMemory;
  }
  if (level > 1 && !c->ring_low[0]) {
    for (int k = 0; k < kSubbandRing; ++k)
      if (!(c->ring_low[k] = Take<int32_t>(static_cast<size_t>(c->image_width))) ||
          !(c->ring_high[k] = Take<int32_t>(static_cast<size_t>(c->image_width))))
        return kSbNoMemory;
    for (auto &b : c->band)
      if (!(b = Take<int32_t>(static_cast<size_t>(c->image_width) / 2 + 1))) return kSbNoMemory;
  }
  c->level = level, c->width = w, c->height = h;
  c->rows_done = 0;
  c->synthesised = 0;
  return 0;
}

}  // namespace

uint32_t SubbandComponentInit(SubbandComponent *c, int width, int height) {
  std::memset(c, 0, sizeof *c);
  c->tag = kTag;
  c->image_width = width, c->image_height = height;
  return 0;
}

uint32_t SubbandComponentRecord(SubbandComponent *c, const uint8_t *p, uint32_t n, int *rows) {
  *rows = 0;
  if (!c || c->tag != kTag) return kSbNotComponent;
  uint32_t at = 0, r;
  const bool first = c->level == 0 || SubbandLevelDone(c);
  if (first && c->level == kSubbandLevels) return kSbRows;
  if (first && c->level > 0 && n == 1 && p[0] == 0) {
    // A level without detail data: interpolated only.
    if (uint32_t rc = LevelStart(c)) return rc;
    c->bands = 0;
    *rows = c->height;
    if (uint32_t rc = DetailRows(c, 0, c->height)) return rc;
    c->rows_done = c->height;
    return 0;
  }
  if (!Number(p, n, &at, &r)) return kSbShortRecord;
  if (first) {
    if (uint32_t rc = LevelStart(c)) return rc;
  }
  const int from = c->rows_done;
  if (static_cast<uint64_t>(from) + r > static_cast<uint64_t>(c->height)) return c->level == 1 ? kSbBaseRows : kSbRows;
  if (c->level == 1) {
    if (first) {
      uint32_t step;
      if (n - at < 2) return kSbShortRecord;
      c->cur[0] = static_cast<int16_t>(p[at] | (p[at + 1] << 8));
      at += 2;
      if (!Number(p, n, &at, &step)) return kSbShortRecord;
      c->base_step = static_cast<int32_t>(step);
      c->base_pos = 1, c->base_run = 0;
      if (uint32_t rc = StreamOpen(&c->zero)) return rc;
    }
    if (uint32_t rc = StreamAppend(&c->zero, p + at, n - at)) return rc;
    if (uint32_t rc = BaseRows(c, from + static_cast<int>(r))) return rc;
  } else {
    uint32_t v, nr;
    if (!Number(p, n, &at, &v) || !Number(p, n, &at, &nr)) return kSbShortRecord;
    if (first) {
      if (at >= n) return kSbShortRecord;
      const uint32_t f = p[at++];
      c->bands = f & 7u;
      for (int b = 0; b < 3; ++b) {
        uint32_t s = 0;
        if (((f >> b) & 1u) && !Number(p, n, &at, &s)) return kSbShortRecord;
        c->step[b] = static_cast<int32_t>(s);
      }
      c->value_run = (f & 8u) != 0;
      c->need_length = true;
      c->run_left = 0;
      for (SubbandStream *s : {&c->values, &c->runs, &c->zero})
        if (uint32_t rc = StreamOpen(s)) return rc;
    }
    if (static_cast<uint64_t>(v) + nr > n - at) return kSbShortRecord;
    if (uint32_t rc = StreamAppend(&c->values, p + at, v)) return rc;
    if (uint32_t rc = StreamAppend(&c->runs, p + at + v, nr)) return rc;
    if (uint32_t rc = StreamAppend(&c->zero, p + at + v + nr, n - at - v - nr)) return rc;
    if (uint32_t rc = DetailRows(c, from, from + static_cast<int>(r))) return rc;
  }
  c->rows_done = from + static_cast<int>(r);
  *rows = static_cast<int>(r);
  return 0;
}

uint8_t SubbandComponentByte(const SubbandComponent *c, int x, int y) {
  if (c->level == kSubbandLevels) return c->bytes[y * c->width + x];
  int32_t v = c->cur[y * c->width + x] >> (kSubbandLevels - c->level + 2);
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

void SubbandComponentFree(SubbandComponent *c) {
  if (!c || c->tag != kTag) return;
  StreamClose(&c->zero);
  StreamClose(&c->runs);
  StreamClose(&c->values);
  DxFree(c->prev);
  DxFree(c->cur);
  DxFree(c->bytes);
  for (int k = 0; k < kSubbandRing; ++k) DxFree(c->ring_low[k]), DxFree(c->ring_high[k]);
  for (auto *b : c->band) DxFree(b);
  std::memset(c, 0, sizeof *c);
}

}  // namespace orxdec
