// What an Orx stream's first image header tells without decoding: the
// block codec's image header (type 2), the subband header (64), the layered
// codec's geometry record (32) and layer header (22), and the screen
// record (91).
#include <cstring>

#include "orxdec/block.h"
#include "orxdec/decoder.h"
#include "orxdec/entropy.h"
#include "orxdec/layered.h"

namespace orxdec {

namespace {

// Walks a stream's records from byte 8 and stops at the first short one that tells a size, filling
// the caller's structure from it. OrxImageInfo does the walking and bounds checks, while
// FromRecord reads a single record body. A result of 0 does not mean that anything was found, and
// the structure is not cleared here, so the caller has to prepare it.
constexpr uint32_t kLargestInfoRecord = 40;

uint32_t Word(const uint8_t *p) { return p[0] | (p[1] << 8); }

// 0 with *found set when the record told the image's size.
uint32_t FromRecord(uint32_t type, const uint8_t *p, uint32_t n, KxImageInfo *out, bool *found) {
  *found = false;
  // Types 2, 64 and 91 that do not parse are passed over and the walk goes on; a bad 32 or 22 ends
  // it with an error.
  switch (type) {
    case 2: {
      bool transparent = false;
      if (BlockInfoRead(p, n, &out->height, &out->width, &transparent)) return 0;
      out->transparent = transparent;
      out->bits = 24;
      break;
    }
    case 64:
      if (n < 6 || p[0] != 21) return 0;
      out->width = static_cast<int32_t>(Word(p + 2)), out->height = static_cast<int32_t>(Word(p + 4));
      out->bits = (p[1] & 1) ? 24 : 8;
      break;
    case 32:
      if (n < 6) return KX_ERR_DATA;
      // Height comes before width here, the reverse of type 64.
      out->height = static_cast<int32_t>(Word(p + 2)), out->width = static_cast<int32_t>(Word(p + 4));
      out->bits = p[1] > 15 ? 24 : 8;
      break;
    case 22: {
      LayerHeader h;
      if (LayerHeaderParse(p, n, &h)) return KX_ERR_DATA;
      out->height = static_cast<int32_t>(h.height);
      // A model-5 width counts bytes, three a pixel: 960 gives 320. LayerHeaderParse has already
      // refused widths that do not divide.
      out->width = static_cast<int32_t>(h.model == 5 ? h.width / 3 : h.width);
      out->bits = 8;
      break;
    }
    case 91: {
      Cursor c{p, n};
      ScreenRecord s{};
      s.size = sizeof s;
      if (ScreenRecordRead(c, &s)) return 0;
      out->screen_width = static_cast<int32_t>(s.width), out->screen_height = static_cast<int32_t>(s.height);
      out->loop_present = (s.flags & 2u) ? 0 : 1;
      out->loop_count = static_cast<int32_t>(s.optional);
      *found = true;
      return 0;
    }
    default:
      return 0;
  }
  // Only image headers get here; a screen record returns earlier and leaves has_image alone.
  out->has_image = 1;
  *found = true;
  return 0;
}

}  // namespace

uint32_t OrxImageInfo(const uint8_t *data, uint32_t n, KxImageInfo *out) {
  uint32_t p = 8;
  while (p < n) {
    uint32_t h, t, len;
    if (RecordHeaderRead(data + p, n - p, &h, &t, &len) && (h == 0 || h > n - p)) return KX_ERR_INCOMPLETE;
    if (t == 11) return 0;
    if (len == 0) return 0;
    // The body must lie wholly inside the buffer before FromRecord may read it; longer records are
    // stepped over unread.
    if (len <= kLargestInfoRecord && h + len <= n - p) {
      bool found;
      if (uint32_t rc = FromRecord(t, data + p + h, len, out, &found)) return rc;
      if (found) return 0;
    }
    p += h + len;
  }
  return 0;
}

}  // namespace orxdec
