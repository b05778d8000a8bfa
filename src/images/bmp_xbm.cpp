// Windows bitmap and X bitmap files.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "images/bytes.h"
#include "images/convert.h"
#include "images/image.h"
#include "images/readers.h"

namespace {

// Turns Windows bitmap and X bitmap bytes into images, and offers path-based readers for these and
// several other formats. The two memory decoders check the header first, then that the data is
// long enough where the coding allows it, and only then create an image and fill it scanline by
// scanline. They return null on bad input. The path-based readers at the end go through one helper
// that loads the file, runs a memory decoder and swaps a null result for the broken-image
// placeholder. Palette and monochrome pictures become 8-bit indices with a colour table, and other
// bitmaps become 32-bit pixels with red in the high byte.
struct Field {
  uint32_t mask = 0;
  int shift = 0;  // right shift to bring the field's top bit to bit 7 (negative: left)
};

// Finds the lowest set bit s and the length n of the run of ones from there, so s + n - 8 moves
// the run's top bit to bit 7. For 0x7C00, s is 10 and n is 5, giving a right shift of 7; for
// 0x001F it is -3, a left shift.
Field MakeField(uint32_t mask) {
  Field f;
  f.mask = mask;
  // A zero mask has no set bit, so the search below would never end properly; the empty field
  // makes Component return 0.
  if (!mask) return f;
  int s = 0;
  while (!(mask >> s & 1)) ++s;
  int n = 0;
  while (s + n < 32 && (mask >> (s + n) & 1)) ++n;
  f.shift = s + n - 8;
  return f;
}

// Narrow fields fill the high bits and leave the low ones zero: a full five-bit field gives 0xF8.
// Fields wider than eight bits keep their top eight.
uint32_t Component(uint32_t px, const Field& f) {
  const uint32_t v = px & f.mask;
  return (f.shift >= 0 ? v >> f.shift : v << -f.shift) & 0xFF;
}

// RLE8 or RLE4 pixels into `out` (width x height indices, rows in file order).
void DecodeRle(ByteCursor& c, bool four, int width, int height, std::vector<uint8_t>& out) {
  int x = 0, y = 0;
  // Writes outside the picture are dropped but x still advances, so jumps and over-long literal
  // runs cannot write past the buffer.
  auto put = [&](uint8_t v) {
    if (x < width && y < height) out[static_cast<size_t>(y) * width + x] = v;
    ++x;
  };
  while (y < height && c.has(2)) {
    const int n = static_cast<int>(c.u8());
    const int v = static_cast<int>(c.u8());
    if (n > 0) {
      // With four-bit pixels a run alternates the two nibbles, high first: count 3 and value 0x5A
      // give 5, A, 5.
      for (int i = 0; i < n && x < width; ++i) put(four ? static_cast<uint8_t>(i % 2 ? v & 0x0F : v >> 4) : static_cast<uint8_t>(v));
      continue;
    }
    if (v == 0) {
      x = 0;
      ++y;
    } else if (v == 1) {
      break;
    } else if (v == 2) {
      // A jump moves right and down without writing, so the skipped pixels keep whatever the
      // caller put in the buffer.
      if (!c.has(2)) break;
      x += static_cast<int>(c.u8());
      y += static_cast<int>(c.u8());
    } else {
      // Here v is 3 or more and counts literal pixels, not bytes: five four-bit pixels take 3
      // bytes.
      const int bytes = four ? (v + 1) / 2 : v;
      if (!c.has(static_cast<size_t>(bytes))) break;
      for (int i = 0; i < v; ++i) {
        const uint8_t b = c.data[c.pos + (four ? i / 2 : i)];
        put(four ? static_cast<uint8_t>(i % 2 ? b & 0x0F : b >> 4) : b);
      }
      // Literal data is padded to an even length, so 3 bytes are followed by one filler byte that
      // must be skipped to reach the next pair.
      c.skip(static_cast<size_t>(bytes + (bytes % 2)));
    }
  }
}

}  // namespace

XvtImage BmpReadMemory(const unsigned char* data, size_t size) {
  if (!data || size < 18 || data[0] != 'B' || data[1] != 'M') return nullptr;
  ByteCursor c(data, size);
  c.seek(10);
  const uint32_t offset = c.le32();
  const uint32_t hdr = c.le32();
  // Signed 64-bit values let the most negative 32-bit height be negated below without overflow.
  int64_t width = 0, height = 0;
  uint32_t bits = 0, coding = 0, used = 0;
  bool core = hdr == 12;
  if (core) {
    width = c.le16();
    height = static_cast<int16_t>(c.le16());
    c.le16();
    bits = c.le16();
  } else if (hdr >= 40 && hdr <= 1024) {
    width = static_cast<int32_t>(c.le32());
    height = static_cast<int32_t>(c.le32());
    c.le16();
    bits = c.le16();
    coding = c.le32();
    c.skip(12);
    used = c.le32();
    c.le32();
  } else {
    return nullptr;
  }
  // One test covers all the header reads above, so nothing read from the cursor is relied on
  // before this point.
  if (c.overrun) return nullptr;
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (!ImageSizeAcceptable(width, height)) return nullptr;
  const int w = static_cast<int>(width), h = static_cast<int>(height);

  // Masks: inside a longer header, or after a 40-byte one with bit fields.
  uint32_t masks[3] = {0, 0, 0};
  // The colour table follows the 14-byte file header and the info header. Masks stored after a
  // 40-byte header push it 12 bytes further; in longer headers they already lie inside hdr.
  size_t tableAt = 14 + hdr;
  const bool fields = coding == 3 || coding == 6;
  if (!core && fields) {
    ByteCursor m(data, size);
    m.seek(14 + 40);
    for (uint32_t& k : masks) k = m.le32();
    if (m.overrun) return nullptr;
    if (hdr == 40) tableAt += 12;
  }
  const bool ok = (coding == 0 && (bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 16 || bits == 32)) ||
                  (coding == 1 && bits == 8) || (coding == 2 && bits == 4) ||
                  (fields && (bits == 16 || bits == 32));
  if (!ok) return nullptr;
  if (coding == 0 && bits == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  if (coding == 0 && bits == 32) masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;

  const bool indexed = bits <= 8;
  XvtColor clut[256] = {};
  int ncolours = 0;
  if (indexed) {
    const uint32_t most = 1u << bits;
    ncolours = static_cast<int>(used ? used : most);
    // Zero means a full table. A larger count than the depth allows is refused before the loop,
    // which also keeps it within the 256 entries of clut.
    if (used > most) return nullptr;
    ByteCursor t(data, size);
    if (!t.seek(tableAt)) return nullptr;
    for (int i = 0; i < ncolours; ++i) {
      const uint32_t b = t.u8(), g = t.u8(), r = t.u8();
      // Entries are three bytes with the 12-byte header and four with the others, the fourth being
      // ignored.
      if (!core) t.u8();
      clut[i] = r << 16 | g << 8 | b;
    }
    if (t.overrun) return nullptr;
  }
  if (offset >= size) return nullptr;
  ByteCursor px(data, size);
  px.seek(offset);
  // Rows are padded to a multiple of four bytes: 5 pixels at 24 bits are 120 bits, which round up
  // to 16 bytes.
  const size_t stride = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
  const bool rle = coding == 1 || coding == 2;
  // Dividing instead of multiplying avoids overflow. Run-length data has no fixed size, so
  // DecodeRle does its own length checks.
  if (!rle && px.left() / stride < static_cast<size_t>(h)) return nullptr;  // a short pixel area

  XvtImage im = ImageCreateDecoded(indexed ? 8 : 32, w, h, false, std::max(ncolours, 2), clut);
  if (!im) return nullptr;
  auto outRow = [&](int fileRow) {
    // A positive height means rows are stored bottom first: with h = 3, file row 0 goes to
    // scanline 2.
    return xvt_image_get_scanline(im, static_cast<short>(topDown ? fileRow : h - 1 - fileRow));
  };
  if (rle) {
    std::vector<uint8_t> buf;
    try {
      // Zero filling gives index 0 to pixels that the coded data skips or never reaches.
      buf.assign(static_cast<size_t>(w) * h, 0);
    } catch (...) {
      // The image already exists here, so a failed allocation must release it before returning.
      xvt_image_destroy(im);
      return nullptr;
    }
    DecodeRle(px, coding == 2, w, h, buf);
    for (int y = 0; y < h; ++y) std::memcpy(outRow(y), buf.data() + static_cast<size_t>(y) * w, static_cast<size_t>(w));
    return im;
  }
  const Field f[3] = {MakeField(masks[0]), MakeField(masks[1]), MakeField(masks[2])};
  for (int y = 0; y < h; ++y) {
    const unsigned char* in = data + offset + static_cast<size_t>(y) * stride;
    unsigned char* out = outRow(y);
    auto* words = reinterpret_cast<uint32_t*>(out);
    switch (bits) {
      case 1:
        for (int x = 0; x < w; ++x) out[x] = (in[x / 8] >> (7 - x % 8)) & 1;
        break;
      case 4:
        for (int x = 0; x < w; ++x) out[x] = x % 2 ? in[x / 2] & 0x0F : in[x / 2] >> 4;
        break;
      case 8: std::memcpy(out, in, static_cast<size_t>(w)); break;
      case 24:
        for (int x = 0; x < w; ++x)
          words[x] = static_cast<uint32_t>(in[3 * x + 2]) << 16 | static_cast<uint32_t>(in[3 * x + 1]) << 8 | in[3 * x];
        break;
      case 16:
        for (int x = 0; x < w; ++x) {
          const uint32_t p = in[2 * x] | static_cast<uint32_t>(in[2 * x + 1]) << 8;
          words[x] = Component(p, f[0]) << 16 | Component(p, f[1]) << 8 | Component(p, f[2]);
        }
        break;
      case 32:
        for (int x = 0; x < w; ++x) {
          const uint32_t p = in[4 * x] | static_cast<uint32_t>(in[4 * x + 1]) << 8 |
                             static_cast<uint32_t>(in[4 * x + 2]) << 16 | static_cast<uint32_t>(in[4 * x + 3]) << 24;
          words[x] = Component(p, f[0]) << 16 | Component(p, f[1]) << 8 | Component(p, f[2]);
        }
        break;
    }
  }
  return im;
}

XvtImage XbmReadMemory(const unsigned char* data, size_t size) {
  if (!data) return nullptr;
  // The copy is null-terminated, which the strtol and strtoul calls below need, and its length is
  // capped at 64 MiB.
  const std::string text(reinterpret_cast<const char*>(data), std::min(size, size_t{64} << 20));
  auto defineValue = [&](const char* suffix, long* out) {
    size_t at = 0;
    while ((at = text.find("#define", at)) != std::string::npos) {
      const size_t eol = std::min(text.find('\n', at), text.size());
      const std::string line = text.substr(at, eol - at);
      const size_t name = line.find(suffix);
      // A matching line with no number after the suffix is passed over and the search goes on with
      // the next define.
      if (name != std::string::npos) {
        const char* p = line.c_str() + name + std::strlen(suffix);
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end != p) {
          *out = v;
          return true;
        }
      }
      at = eol;
    }
    return false;
  };
  long w = 0, h = 0;
  if (!defineValue("_width", &w) || !defineValue("_height", &h) || !ImageSizeAcceptable(w, h)) return nullptr;
  const size_t brace = text.find('{');
  if (brace == std::string::npos) return nullptr;
  // The search runs backwards from the brace, so only the text up to it decides between 16-bit and
  // 8-bit units.
  const bool shorts = text.rfind("short", brace) != std::string::npos;
  const int unitBits = shorts ? 16 : 8;
  // Each row starts on a new unit: a width of 10 with 8-bit units takes 2 per row.
  const size_t perRow = static_cast<size_t>((w + unitBits - 1) / unitBits);
  // Each unit takes at least "0x" and a digit: text too short for them all
  // is truncated.
  if (perRow * static_cast<size_t>(h) > (text.size() - brace) / 3) return nullptr;
  XvtColor clut[2] = {ImageBackgroundColour(), ImageForegroundColour()};
  XvtImage im = ImageCreateDecoded(8, static_cast<int>(w), static_cast<int>(h), false, 2, clut);
  if (!im) return nullptr;
  const char* p = text.c_str() + brace + 1;
  const char* end = text.c_str() + text.size();
  unsigned long value = 0;
  for (long y = 0; y < h; ++y) {
    unsigned char* row = xvt_image_get_scanline(im, static_cast<short>(y));
    for (size_t u = 0; u < perRow; ++u) {
      // The next hexadecimal number; an unreadable one keeps the previous value.
      while (p < end && !(p[0] == '0' && p + 1 < end && (p[1] == 'x' || p[1] == 'X')) && *p != '}') ++p;
      // At the closing brace p stays put, so the remaining units repeat the last value.
      if (p < end && *p == '0') {
        char* stop = nullptr;
        value = std::strtoul(p + 2, &stop, 16);
        p = stop && stop > p + 2 ? stop : p + 2;
      }
      for (int k = 0; k < unitBits; ++k) {
        // The lowest bit is the leftmost pixel: 0x05 sets pixels 0 and 2. Padding bits beyond the
        // width are dropped.
        const long x = static_cast<long>(u) * unitBits + k;
        if (x < w) row[x] = (value >> k) & 1;
      }
    }
  }
  return im;
}

namespace {
// The buffer is owned here and freed after decoding, so a reader must not keep pointers into it.
// If loading fails, the reader is not called.
XvtImage FromFile(const char* path, XvtImage (*reader)(const unsigned char*, size_t)) {
  unsigned char* data = nullptr;
  size_t size = 0;
  XvtImage im = nullptr;
  if (ImageReadWholeFile(path, kImageMaxFileBytes, &data, &size)) im = reader(data, size);
  delete[] data;
  return im ? im : ImageBrokenXvt();
}
}  // namespace

XvtImage BmpReadFile(const char* path) { return FromFile(path, BmpReadMemory); }
XvtImage XbmReadFile(const char* path) { return FromFile(path, XbmReadMemory); }
XvtImage PnmReadFile(const char* path) { return FromFile(path, PnmReadMemory); }
XvtImage SunRasterReadFile(const char* path) { return FromFile(path, SunRasterReadMemory); }
XvtImage SgiReadFile(const char* path) { return FromFile(path, SgiReadMemory); }
XvtImage PngReadFile(const char* path) { return FromFile(path, PngReadMemory); }
XvtImage JpegReadFile(const char* path) {
  // This open only tests that the file can be read, so that a message can be printed; FromFile
  // then loads it by path again.
  FILE* f = std::fopen(path ? path : "", "rb");
  if (!f) {
    std::fprintf(stderr, "can't open %s\n", path ? path : "");
    return ImageBrokenXvt();
  }
  std::fclose(f);
  return FromFile(path, JpegReadMemory);
}
XvtImage TiffReadFile(const char* path) { return FromFile(path, TiffReadMemory); }
