// Drives orxread's exports over a whole file the way orxdec does and keeps
// every delivered row, for comparing with reference decodes.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "orxread/orxread.h"

namespace orxtest {

// A file that cannot be opened gives an empty vector and no error, because the iterators of a
// failed stream start at the end.
inline std::vector<uint8_t> ReadFile(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

inline std::string Fixture(const std::string &name) { return std::string(BRELVO_FIXTURES) + "/orxread/" + name; }

struct Row {
  int frame;
  // A plain copy, so its row and palette pointers still refer to the reader's memory. Use the two
  // vectors below once Decode has returned.
  KxfirFrame header;  // the frame record handed out with the row
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> palette;  // copied: the reader's table goes with it
};

struct Decoded {
  uint32_t create_rc = 0;
  KxfirFrame first{};
  std::vector<Row> rows;
  std::vector<uint32_t> ends;  // KXFIR_FRAME_DONE / KXFIR_IMAGE_DONE in order
  uint32_t last_rc = 0;
  // Starts at 1 and goes up at each frame end, so during decoding frames - 1 is the zero-based
  // index of the current frame.
  int frames = 1;
  size_t first_row_at = 0;  // bytes offered when the first row came out
};

// Offers `chunk` new bytes a call (0 = all at once).
inline Decoded Decode(const std::vector<uint8_t> &data, uint32_t option = 0, size_t chunk = 0,
                      uint32_t frame_size = KXFIR_FRAME_FULL_SIZE, uint32_t tag = KX_TAG_AUTO) {
  Decoded d;
  if (chunk == 0) chunk = data.size() ? data.size() : 1;
  KxfirOpenRecord open = {sizeof open, option, tag};
  KxfirReader *r = nullptr;
  size_t offered = 0;
  uint32_t used = 0;
  // Each retry offers a longer piece from the start of the file, not the next piece, and resets
  // the frame record. The loop ends on any status but KXFIR_NEED_DATA, or when the whole file has
  // been offered.
  for (;;) {
    offered = std::min(data.size(), offered + chunk);
    d.first = {};
    d.first.size = frame_size;
    d.create_rc = KxfirCreate(&r, &open, &d.first, data.data(), static_cast<uint32_t>(offered), &used);
    if (d.create_rc != KXFIR_NEED_DATA || offered == data.size()) break;
  }
  // Here rows is empty and last_rc is still 0, so a caller has to look at create_rc to notice the
  // failure.
  if (d.create_rc != 0) return d;
  size_t pos = used;
  size_t window = std::min(chunk, data.size() - pos);
  bool seen_row = false;
  // The bound keeps a reader that makes no progress from hanging the test.
  for (int guard = 0; guard < 10000000; ++guard) {
    KxfirFrame f{};
    f.size = frame_size;
    uint32_t rc = KxfirInput(r, &f, data.data() + pos, static_cast<uint32_t>(window));
    // A frame record too short to hold the consumed field cannot report a count, so the whole
    // window is taken as used.
    size_t took = frame_size >= KXFIR_FRAME_CONSUMED_END ? static_cast<size_t>(f.consumed) : window;
    pos += took;
    if (f.row_present) {
      if (!seen_row) d.first_row_at = pos;
      seen_row = true;
      // Rounds up to whole bytes: 3 pixels at 4 bits are (12 + 7) / 8 = 2 bytes.
      size_t bytes = (static_cast<size_t>(f.width) * f.depth + 7) / 8;
      std::vector<uint8_t> pal;
      if (f.palette) pal.assign(f.palette, f.palette + 256 * 4);
      d.rows.push_back({d.frames - 1, f, std::vector<uint8_t>(f.row, f.row + bytes), pal});
    }
    if (rc == KXFIR_FRAME_DONE) {
      d.ends.push_back(rc);
      ++d.frames;
    } else if (rc == KXFIR_IMAGE_DONE) {
      // A GIF ends each frame, the trailer then ends the image.
      if (!d.ends.empty() && d.ends.back() == KXFIR_FRAME_DONE) --d.frames;
      // Two GIF frames take the count from 1 to 3, and the trailer brings it back to 2. An image
      // that ends without a frame end before it stays at 1.
      d.ends.push_back(rc);
      d.last_rc = rc;
      break;
    } else if (rc == KXFIR_NEED_DATA) {
      if (pos + window >= data.size()) {
        d.last_rc = rc;
        break;
      }
      window += chunk;
      continue;
    } else if (rc != 0) {
      d.last_rc = rc;
      break;
    }
    // No row, no bytes taken and nothing more to offer: another call would be the same, so this is
    // recorded as running out of data.
    if (!f.row_present && took == 0 && rc == 0 && pos + window >= data.size()) {
      d.last_rc = KXFIR_NEED_DATA;
      break;
    }
    // Once all bytes are taken the window is 0, and the calls go on so that rows the reader still
    // holds can come out.
    window = std::min(chunk, data.size() - pos);
  }
  KxfirDestroy(r);
  return d;
}

// The final picture of one frame as top-down RGB, each row placed by its index.
inline std::vector<uint8_t> FrameRgb(const Decoded &d, int frame, int *w = nullptr, int *h = nullptr) {
  // Ends up at the frame's last delivered row, whose header gives the picture size. A frame
  // without rows gives an empty result.
  const Row *any = nullptr;
  for (const Row &r : d.rows)
    if (r.frame == frame) any = &r;
  if (!any) return {};
  int width = any->header.width, height = any->header.height;
  if (w) *w = width;
  if (h) *h = height;
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (const Row &r : d.rows) {
    // A row index delivered more than once keeps its last version, and rows that never came stay
    // black.
    if (r.frame != frame || r.header.row_index < 0 || r.header.row_index >= height) continue;
    const KxfirFrame &f = r.header;
    uint8_t *out = rgb.data() + static_cast<size_t>(f.row_index) * width * 3;
    for (int x = 0; x < width; ++x) {
      const uint8_t *p = r.pixels.data();
      uint8_t rr = 0, gg = 0, bb = 0;
      if (f.depth >= 24) {
        const uint8_t *px = p + x * (f.depth / 8);
        // True-colour pixels are stored blue first, while the palette entries read below are red
        // first.
        bb = px[0], gg = px[1], rr = px[2];
      } else {
        // Packed pixels start at the high bits: at 1 bit, x = 9 is bit 6 of byte 1.
        int index;
        if (f.depth == 8) index = p[x];
        else if (f.depth == 4) index = (p[x / 2] >> (x % 2 ? 0 : 4)) & 15;
        else index = (p[x / 8] >> (7 - x % 8)) & 1;
        if (r.palette.empty()) continue;
        rr = r.palette[index * 4], gg = r.palette[index * 4 + 1], bb = r.palette[index * 4 + 2];
      }
      out[x * 3] = rr, out[x * 3 + 1] = gg, out[x * 3 + 2] = bb;
    }
  }
  return rgb;
}

// Differing sizes give 256, more than two bytes can differ, so no tolerance up to 255 accepts
// them. Two empty pictures give 0.
inline int MaxDiff(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
  if (a.size() != b.size()) return 256;
  int m = 0;
  for (size_t i = 0; i < a.size(); ++i) m = std::max(m, std::abs(int(a[i]) - int(b[i])));
  return m;
}

}  // namespace orxtest
