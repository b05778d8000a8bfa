// The block codec's codebook library: the built-in records, the records a
// stream adds, and loading a codebook by its key from both.
//
// The built-in entries are this system's own definition. Each entry is a
// 4x4 block of bytes centred on 128: flat steps, ramps, edges, a checker and
// a centre bump at rising amplitudes, so that every codebook has smooth
// shapes to pick from. The first entry of each codebook is the near-flat
// block the stream format expects (luma: its top half one level down; patch:
// one level down in place 13; chroma: one level down in place 15). The
// records are laid out as the stream format has them: entries of ids 1 to
// 90 and key 1, ids 91 to 190 and key 2, ids 191 to 220 and key 3.
#include <array>
#include <cstring>

#include "orxdec/block.h"
#include "orxdec/decoder.h"

namespace orxdec {

namespace {

constexpr uint32_t kBuiltInLength = 8 + 3998;

// Shape k at (y, x), in thirds of the amplitude: -3 to 3.
int Shape(uint32_t k, int y, int x) {
  switch (k % 11) {
    case 0: return 3;
    case 1: return -3;
    case 2: return 2 * x - 3;
    case 3: return 2 * y - 3;
    case 4: return x + y - 3;
    case 5: return x - y;
    case 6: return x < 2 ? -3 : 3;
    case 7: return y < 2 ? -3 : 3;
    case 8: return (x + y) % 2 ? 3 : -3;
    case 9: return (x == 1 || x == 2) && (y == 1 || y == 2) ? 3 : -1;
    default: return (x == 1 || x == 2) && (y == 1 || y == 2) ? -3 : 1;
  }
}

// Entry bytes of id `id`, the first of its codebook being `first`, with
// amplitude steps of `scale` levels.
void Entry(uint32_t id, uint32_t first, int scale, uint8_t out[16]) {
  std::memset(out, 128, 16);
  if (id == first) {
    if (first == 1) std::memset(out, 127, 8), out[10] = out[11] = 127;
    else out[first == 91 ? 13 : 15] = 127;
    return;
  }
  uint32_t t = id - first - 1;
  int amp = scale * static_cast<int>(1 + t / 11);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      int v = 128 + amp * Shape(t, y, x) / 3;
      out[y * 4 + x] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

void Put16(uint8_t *p, uint32_t v) { p[0] = v & 0xFF, p[1] = static_cast<uint8_t>(v >> 8); }

// Appends a record in the framing's shortest form for its length.
uint8_t *PutRecord(uint8_t *out, uint32_t type, uint32_t n) {
  if (n == 0) {
    *out++ = static_cast<uint8_t>(0xC0 | type);
  } else if (n <= 511) {
    *out++ = static_cast<uint8_t>(0x80 | (n & 0x3F));
    *out++ = static_cast<uint8_t>(((n >> 1) & 0xE0) | type);
  } else {
    *out++ = static_cast<uint8_t>((n + 1) % 128);
    *out++ = static_cast<uint8_t>((n + 1) / 128);
    *out++ = static_cast<uint8_t>(type);
  }
  return out;
}

uint8_t *PutEntries(uint8_t *out, uint32_t first, uint32_t last, int scale) {
  const uint32_t a = last - first;
  out = PutRecord(out, 18, 4 + 16 * (a + 1));
  out[0] = 0, out[1] = static_cast<uint8_t>(a);
  Put16(out + 2, first);
  out += 4;
  for (uint32_t id = first; id <= last; ++id, out += 16) Entry(id, first, scale, out);
  return out;
}

uint8_t *PutKey(uint8_t *out, uint32_t key, uint32_t first, uint32_t last) {
  const uint32_t n = last - first + 1;
  out = PutRecord(out, 17, 4 + 2 * n);
  out[0] = 0;
  Put16(out + 1, key);
  out[3] = static_cast<uint8_t>(n - 1);
  out += 4;
  for (uint32_t id = first; id <= last; ++id, out += 2) Put16(out, id);
  return out;
}

std::array<uint8_t, kBuiltInLength> BuildLibrary() {
  std::array<uint8_t, kBuiltInLength> lib{};
  const uint8_t head[8] = {'K', 'X', 4, 12, 0, 0, 0, 0};
  std::memcpy(lib.data(), head, 8);
  uint8_t *p = lib.data() + 8;
  p = PutEntries(p, 1, 90, 3);
  p = PutKey(p, 1, 1, 90);
  p = PutEntries(p, 91, 190, 4);
  p = PutKey(p, 2, 91, 190);
  p = PutEntries(p, 191, 220, 2);
  PutKey(p, 3, 191, 220);
  return lib;
}

struct Source {
  const uint8_t *p;
  uint32_t n;
};

// Calls `fn(type, payload, length)` for each record of the store and then of
// the built-in library until it returns non-zero (1 stops with success).
template <typename Fn>
uint32_t Walk(const BlockDecoder *bd, Fn fn) {
  uint32_t builtin_length = 0;
  const uint8_t *builtin = BlockBuiltInLibrary(&builtin_length);
  const Source sources[2] = {{bd->library, bd->library_length}, {builtin + 8, builtin_length - 8}};
  for (const Source &s : sources) {
    uint32_t pos = 0;
    while (pos < s.n) {
      uint32_t h, t, len;
      if (RecordHeaderRead(s.p + pos, s.n - pos, &h, &t, &len) || h == 0) return kBlockErrLibrary;
      if (uint32_t rc = fn(t, s.p + pos + h, len)) return rc == 1 ? 0 : rc;
      pos += h + len;
    }
  }
  return 0;
}

}  // namespace

const uint8_t *BlockBuiltInLibrary(uint32_t *length) {
  static const std::array<uint8_t, kBuiltInLength> library = BuildLibrary();
  *length = kBuiltInLength;
  return library.data();
}

uint32_t BlockLibraryStore(BlockDecoder *bd, uint32_t type, const uint8_t *p, uint32_t n) {
  const uint32_t header = n == 0 ? 1 : n <= 511 ? 2 : 3;
  if (bd->library_length + header + n > kLibraryStoreLimit) return kBlockErrBits;
  if (!bd->library) bd->library = static_cast<uint8_t *>(PoolAllocLong(&bd->pool, kLibraryStoreLimit));
  if (!bd->library) return 0x212C;
  uint8_t *out = PutRecord(bd->library + bd->library_length, type, n);
  if (n) std::memcpy(out, p, n);
  bd->library_length += header + n;
  return 0;
}

uint32_t BlockLibraryLoad(BlockDecoder *bd, uint32_t key, uint32_t book) {
  uint16_t ids[256];
  uint32_t wanted = 0;
  uint32_t rc = Walk(bd, [&](uint32_t t, const uint8_t *p, uint32_t n) -> uint32_t {
    if (t != 17) return 0;
    if (n < 4) return kBlockErrLibrary;
    if (static_cast<uint32_t>(p[1] | (p[2] << 8)) != key) return 0;
    wanted = p[3] + 1u;
    if (n < 4 + 2 * wanted) return kBlockErrLibrary;
    for (uint32_t i = 0; i < wanted; ++i) ids[i] = static_cast<uint16_t>(p[4 + 2 * i] | (p[5 + 2 * i] << 8));
    return 1;
  });
  if (rc) return rc;
  if (!wanted) return kBlockNoKey;
  BlockBook loaded;
  bool found[256] = {};
  uint32_t left = wanted;
  rc = Walk(bd, [&](uint32_t t, const uint8_t *p, uint32_t n) -> uint32_t {
    if (t != 18) return 0;
    if (n < 4) return kBlockErrLibrary;
    const uint32_t a = p[1], f = p[2] | (p[3] << 8u);
    if (n < 16 * a + 20) return kBlockErrLibrary;
    for (uint32_t i = 0; i < wanted; ++i) {
      if (found[i] || ids[i] < f || ids[i] > f + a) continue;
      const uint8_t *e = p + 4 + 16 * (ids[i] - f);
      for (int k = 0; k < 16; ++k) loaded.entry[i][k] = static_cast<int16_t>(book == 1 ? 4 * e[k] - 512 : 4 * e[k]);
      found[i] = true;
      --left;
    }
    return left == 0 ? 1 : 0;
  });
  if (rc) return rc;
  if (left) return kBlockNoEntries;
  loaded.count = wanted;
  std::memcpy(&bd->book[book], &loaded, sizeof loaded);
  return 0;
}

}  // namespace orxdec
