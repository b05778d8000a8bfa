// Portable any-maps (plain and raw P1 to P6, samples up to 65535), Sun
// raster files (standard and byte-encoded, with colour maps) and SGI image
// files (verbatim and RLE, one or two bytes a sample).
#include <algorithm>
#include <cstring>
#include <vector>

#include "images/bytes.h"
#include "images/convert.h"
#include "images/image.h"
#include "images/readers.h"

namespace {

// Skips blanks and comment lines of a PNM header.
void SkipBlanks(ByteCursor& c) {
  // The comment branch stops at the line end without consuming it; the next pass takes it as a
  // blank, so comments and blanks may alternate.
  while (c.pos < c.size) {
    const unsigned char b = c.data[c.pos];
    if (b == '#') {
      while (c.pos < c.size && c.data[c.pos] != '\n' && c.data[c.pos] != '\r') ++c.pos;
    } else if (b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == '\v' || b == '\f') {
      ++c.pos;
    } else {
      break;
    }
  }
}

// A decimal number (at most 9 digits); false when none is there.
bool Number(ByteCursor& c, long* out) {
  SkipBlanks(c);
  long v = 0;
  int digits = 0;
  while (c.pos < c.size && c.data[c.pos] >= '0' && c.data[c.pos] <= '9') {
    // Nine digits reach 999999999 at most, which fits even a 32-bit long; a tenth digit fails the
    // whole number and leaves *out as it was.
    if (++digits > 9) return false;
    v = v * 10 + (c.data[c.pos++] - '0');
  }
  *out = v;
  return digits > 0;
}

}  // namespace

// The header is checked in full before an image is created. A picture with an unreadable sample is
// destroyed again, so the caller gets a whole image or null.
XvtImage PnmReadMemory(const unsigned char* data, size_t size) {
  if (!data || size < 3 || data[0] != 'P' || data[1] < '1' || data[1] > '6') return nullptr;
  const int kind = data[1] - '0';
  const bool raw = kind >= 4;
  const int map = raw ? kind - 3 : kind;  // 1 bitmap, 2 grey, 3 pixel
  ByteCursor c(data, size);
  c.seek(2);
  long w = 0, h = 0, maxval = 1;
  if (!Number(c, &w) || !Number(c, &h)) return nullptr;
  if (map != 1 && (!Number(c, &maxval) || maxval < 1 || maxval > 65535)) return nullptr;
  if (!ImageSizeAcceptable(w, h)) return nullptr;
  if (raw) {
    if (c.pos >= size) return nullptr;
    // SkipBlanks would be wrong here: the first raw sample may itself have the value of a blank or
    // of '#', such as 0x20 or 0x23.
    ++c.pos;  // the one blank after the header
  }
  const int wide = maxval > 255 ? 2 : 1;
  // Raw samples take their bytes, plain ones at least a character each: a
  // pixel area too short for them is truncated.
  const uint64_t samples = static_cast<uint64_t>(w) * h * (map == 3 ? 3 : 1);
  // A raw bitmap of 10 by 4 needs (10 + 7) / 8 = 2 bytes a row, 8 in all; a raw 2 by 2 pixel map
  // with maxval 65535 needs 12 * 2 = 24.
  const uint64_t least = !raw ? samples : map == 1 ? static_cast<uint64_t>((w + 7) / 8) * h : samples * wide;
  if (least > c.left()) return nullptr;
  XvtImage im = nullptr;
  if (map == 1) {
    im = ImageCreateDecoded(8, static_cast<int>(w), static_cast<int>(h), true, 2, nullptr);
  } else if (map == 2) {
    // Up to maxval 255 the samples are stored unscaled, so maxval 15 asks for 16 levels. Above
    // that they are scaled to bytes and 256 levels do.
    im = ImageCreateDecoded(8, static_cast<int>(w), static_cast<int>(h), true, static_cast<int>(std::min(maxval + 1, 256L)), nullptr);
  } else {
    im = ImageCreateDecoded(32, static_cast<int>(w), static_cast<int>(h), false, 0, nullptr);
  }
  if (!im) return nullptr;
  // One sample, scaled to 0..255 when `scale`; -1 when it cannot be read.
  auto sample = [&](bool scale) -> long {
    long v = 0;
    if (raw) {
      if (!c.has(static_cast<size_t>(wide))) return -1;
      v = wide == 2 ? static_cast<long>(c.be16()) : static_cast<long>(c.u8());
    } else if (!Number(c, &v)) {
      return -1;
    }
    // A sample above maxval counts as maxval, which keeps the scaled result within 255 and the
    // unscaled one within the image's levels. With maxval 15 a 7 scales to 7 * 255 / 15 = 119.
    v = std::min(v, maxval);
    return scale && maxval != 255 ? v * 255 / maxval : v;
  };
  bool ok = true;
  for (long y = 0; y < h && ok; ++y) {
    unsigned char* row = xvt_image_get_scanline(im, static_cast<short>(y));
    auto* words = reinterpret_cast<uint32_t*>(row);
    if (map == 1 && raw) {
      const size_t bytes = static_cast<size_t>((w + 7) / 8);
      if (!c.has(bytes)) {
        ok = false;
        break;
      }
      // Bits are packed from the high end and rows start on a new byte: pixel 10 is bit 7 - 10 % 8
      // = 5 of the row's second byte. A set bit is black, so it becomes 0.
      for (long x = 0; x < w; ++x) row[x] = ((c.data[c.pos + x / 8] >> (7 - x % 8)) & 1) ? 0 : 1;
      c.skip(bytes);
      continue;
    }
    for (long x = 0; x < w && ok; ++x) {
      if (map == 1) {
        // Plain bitmap digits may stand together, as in 0110, which Number would read as a single
        // value; so one character is taken per pixel.
        SkipBlanks(c);
        if (c.pos >= size || (c.data[c.pos] != '0' && c.data[c.pos] != '1')) {
          ok = false;
          break;
        }
        row[x] = c.data[c.pos++] == '1' ? 0 : 1;
      } else if (map == 2) {
        const long v = sample(maxval > 255);
        if (v < 0) ok = false;
        else row[x] = static_cast<unsigned char>(v);
      } else {
        const long r = sample(true), g = sample(true), b = sample(true);
        if (r < 0 || g < 0 || b < 0) ok = false;
        else words[x] = static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
      }
    }
  }
  if (!ok) {
    xvt_image_destroy(im);
    return nullptr;
  }
  return im;
}

// The header is eight big-endian words, followed by the colour map, if there is one, and the
// pixels. Byte-encoded pixels are unpacked first, so the loop at the end reads one layout.
XvtImage SunRasterReadMemory(const unsigned char* data, size_t size) {
  if (!data || size < 32) return nullptr;
  ByteCursor c(data, size);
  if (c.be32() != 0x59A66A95u) return nullptr;
  const uint32_t w = c.be32(), h = c.be32(), depth = c.be32();
  c.be32();  // length
  const uint32_t type = c.be32(), mapType = c.be32(), mapLength = c.be32();
  if (type > 3 || mapType > 1 || mapLength > 768 || (mapType == 0 && mapLength != 0)) return nullptr;
  if (depth != 1 && depth != 8 && depth != 24 && depth != 32) return nullptr;
  if (depth >= 24 && mapLength) return nullptr;
  if (!ImageSizeAcceptable(w, h)) return nullptr;
  XvtColor clut[256] = {};
  const int entries = static_cast<int>(mapLength / 3);
  if (mapLength) {
    if (!c.has(mapLength)) return nullptr;
    // The map is stored by plane, all reds, then greens, then blues: 6 bytes make 2 entries, and
    // entry 1 takes bytes 1, 3 and 5.
    for (int i = 0; i < entries; ++i)
      clut[i] = static_cast<uint32_t>(c.data[c.pos + i]) << 16 | static_cast<uint32_t>(c.data[c.pos + entries + i]) << 8 |
                c.data[c.pos + 2 * entries + i];
    c.skip(mapLength);
  }
  // Rows are padded to 16 bits: 17 one-bit pixels take 4 bytes, and 5 pixels of 24 bits take 16
  // instead of 15.
  const size_t rowBytes = depth == 1 ? (w + 15) / 16 * 2 : (static_cast<size_t>(w) * (depth / 8) + 1) / 2 * 2;
  const size_t total = rowBytes * h;
  // Pixel bytes the file cannot hold (byte-encoding makes at most 256 of
  // three) mean a truncated file.
  if (total > (type == 2 ? c.left() / 3 * 256 + 256 : c.left())) return nullptr;
  // The pixel bytes, decoded first when byte-encoded.
  std::vector<uint8_t> decoded;
  const uint8_t* px = c.data + c.pos;
  size_t have = c.left();
  if (type == 2) {
    try {
      decoded.assign(total, 0);
    } catch (...) {
      return nullptr;
    }
    size_t o = 0;
    while (o < total && c.left() > 0) {
      const uint8_t b = static_cast<uint8_t>(c.u8());
      // 0x80 is the escape byte. Followed by 0 it stands for itself; followed by n and v it gives
      // n + 1 copies of v, so 80 03 41 yields four bytes of 41. Runs may cross row ends.
      if (b != 0x80) {
        decoded[o++] = b;
        continue;
      }
      if (!c.has(1)) break;
      const uint32_t n = c.u8();
      if (n == 0) {
        decoded[o++] = 0x80;
        continue;
      }
      if (!c.has(1)) break;
      const uint8_t v = static_cast<uint8_t>(c.u8());
      for (uint32_t i = 0; i <= n && o < total; ++i) decoded[o++] = v;
    }
    px = decoded.data();
    have = o;
  }
  // Encoded data may end early. Direct-colour pictures are then refused, while for indexed ones
  // get() supplies 0 for the missing bytes.
  if (depth >= 24 && have < total) return nullptr;
  const bool indexed = depth <= 8;
  // A one-bit raster without a colour map is paper and ink: 0 white, 1
  // black, as every program that writes them has it.
  static const XvtColor kPaperInk[2] = {0xFFFFFF, 0x000000};
  XvtImage im = !indexed ? ImageCreateDecoded(32, static_cast<int>(w), static_cast<int>(h), false, 0, nullptr)
                : mapLength ? ImageCreateDecoded(8, static_cast<int>(w), static_cast<int>(h), false, std::max(entries, 2), clut)
                : depth == 1 ? ImageCreateDecoded(8, static_cast<int>(w), static_cast<int>(h), false, 2, kPaperInk)
                             : ImageCreateDecoded(8, static_cast<int>(w), static_cast<int>(h), true, 256, nullptr);
  if (!im) return nullptr;
  const bool rgbOrder = type == 3;
  for (uint32_t y = 0; y < h; ++y) {
    unsigned char* out = xvt_image_get_scanline(im, static_cast<short>(y));
    auto* words = reinterpret_cast<uint32_t*>(out);
    const size_t at = static_cast<size_t>(y) * rowBytes;
    auto get = [&](size_t i) -> uint8_t { return at + i < have ? px[at + i] : 0; };
    for (uint32_t x = 0; x < w; ++x) {
      switch (depth) {
        case 1: out[x] = (get(x / 8) >> (7 - x % 8)) & 1; break;
        case 8: out[x] = get(x); break;
        case 24: {
          const uint8_t a = get(3 * x), b = get(3 * x + 1), d = get(3 * x + 2);
          words[x] = rgbOrder ? static_cast<uint32_t>(a) << 16 | b << 8 | d : static_cast<uint32_t>(d) << 16 | b << 8 | a;
          break;
        }
        case 32: {
          const uint8_t a = get(4 * x + 1), b = get(4 * x + 2), d = get(4 * x + 3);
          words[x] = rgbOrder ? static_cast<uint32_t>(a) << 16 | b << 8 | d : static_cast<uint32_t>(d) << 16 | b << 8 | a;
          break;
        }
      }
    }
  }
  return im;
}

XvtImage SgiReadMemory(const unsigned char* data, size_t size) {
  if (!data || size < 512) return nullptr;
  ByteCursor c(data, size);
  if (c.be16() != 474) return nullptr;
  const uint32_t storage = c.u8(), bpc = c.u8(), dimension = c.be16();
  const uint32_t xs = c.be16(), ys0 = c.be16(), zs0 = c.be16();
  const uint32_t minv = c.be32(), maxv = c.be32();
  c.seek(104);
  const uint32_t colormap = c.be32();
  if (storage > 1 || (bpc != 1 && bpc != 2) || dimension < 1 || dimension > 3 || colormap != 0) return nullptr;
  const uint32_t ys = dimension == 1 ? 1 : ys0;
  const uint32_t zs = dimension < 3 ? 1 : zs0;
  if (zs != 1 && zs != 3 && zs != 4) return nullptr;
  // A maxv of 0 must be refused because scale() divides by it.
  if (minv > maxv || maxv > 65535 || maxv == 0 || (bpc == 1 && maxv > 255)) return nullptr;
  if (!ImageSizeAcceptable(xs, ys)) return nullptr;
  const uint64_t need = 512 + static_cast<uint64_t>(xs) * ys * zs * bpc;
  const uint64_t tables = static_cast<uint64_t>(ys) * zs * 4;
  // An RLE file has two tables of 4-byte entries, one entry per row and channel: offsets, then
  // lengths. The loop below uses just the offsets; the cursor's own bounds limit the row data.
  if (storage == 0 ? need > size : 512 + 2 * tables > size) return nullptr;
  const bool colour = zs >= 3;
  XvtImage im = colour ? ImageCreateDecoded(32, static_cast<int>(xs), static_cast<int>(ys), false, 0, nullptr)
                       : ImageCreateDecoded(8, static_cast<int>(xs), static_cast<int>(ys), true, 256, nullptr);
  if (!im) return nullptr;
  // A fourth channel counts in the size checks but is not decoded.
  const int channels = colour ? 3 : 1;
  std::vector<uint8_t> row(xs);
  auto scale = [&](uint32_t v) -> uint8_t {
    v = std::min(v, maxv);
    return static_cast<uint8_t>(bpc == 1 && maxv == 255 ? v : v * 255 / maxv);
  };
  auto store = [&](uint32_t r, int ch) {
    // The file stores its rows from the bottom up, so row 0 goes to the last scanline.
    unsigned char* out = xvt_image_get_scanline(im, static_cast<short>(ys - 1 - r));
    if (!colour) {
      std::memcpy(out, row.data(), xs);
      return;
    }
    auto* words = reinterpret_cast<uint32_t*>(out);
    const int shift = 16 - 8 * ch;
    // Channels arrive as whole planes, one after another, so a pass replaces just its own byte of
    // the pixel and keeps what earlier passes stored.
    for (uint32_t x = 0; x < xs; ++x) words[x] = (words[x] & ~(0xFFu << shift)) | static_cast<uint32_t>(row[x]) << shift;
  };
  if (storage == 0) {
    for (int ch = 0; ch < channels; ++ch)
      for (uint32_t r = 0; r < ys; ++r) {
        const unsigned char* in = data + 512 + ((static_cast<size_t>(ch) * ys + r) * xs) * bpc;
        for (uint32_t x = 0; x < xs; ++x) row[x] = scale(bpc == 2 ? (in[2 * x] << 8 | in[2 * x + 1]) : in[x]);
        store(r, ch);
      }
    return im;
  }
  for (int ch = 0; ch < channels; ++ch)
    for (uint32_t r = 0; r < ys; ++r) {
      ByteCursor t(data, size);
      t.seek(512 + (static_cast<size_t>(ch) * ys + r) * 4);
      const uint32_t at = t.be32();
      // The buffer is shared by all rows, so it must be cleared: a row whose offset is bad or
      // whose data ends early then stays 0 from there on instead of repeating its predecessor.
      std::fill(row.begin(), row.end(), 0);
      ByteCursor u(data, size);
      if (u.seek(at)) {
        uint32_t x = 0;
        auto unit = [&]() -> uint32_t { return bpc == 2 ? u.be16() : u.u8(); };
        while (!u.overrun && u.left() >= bpc) {
          const uint32_t head = unit();
          // The low seven bits are a count and 0 ends the row. With the high bit set that many
          // samples follow, so 0x83 copies three; without it one sample is repeated, so 0x03
          // writes the next one three times. In two-byte files the heads are two bytes as well.
          const uint32_t count = head & 0x7F;
          if (count == 0) break;
          if (head & 0x80) {
            for (uint32_t i = 0; i < count && !u.overrun; ++i) {
              const uint32_t v = unit();
              if (x < xs) row[x++] = scale(v);
            }
          } else {
            const uint32_t v = unit();
            for (uint32_t i = 0; i < count && x < xs; ++i) row[x++] = scale(v);
          }
          if (x >= xs) break;
        }
      }
      store(r, ch);
    }
  return im;
}
