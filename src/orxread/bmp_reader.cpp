// Windows and OS/2 bitmaps, uncompressed or run-length encoded, delivered
// bottom-up as they are stored (top-down files from the top).
#include <cstring>

#include "orxread/reader.h"

namespace orxread {
namespace {

// Parses a bitmap header into ReaderInfo, then turns pixel bytes that arrive in pieces of any size
// into rows passed to info->row. BmpCreate must succeed first: it allocates the state that
// BmpInput advances and reports how many header and palette bytes the caller should skip. Between
// calls BmpInput keeps its place, either as a byte count within the current row or as a step of
// the run-length decoder. Row numbers come from rows_left, which also tells when the image is
// complete. BmpDestroy gives back the state and its row buffer, while the palette stays with
// ReaderInfo for the dispatcher to release.
constexpr uint32_t kHeaderCopy = 1110;
// Rows longer than this are refused rather than allocated.
constexpr uint64_t kMaxRowBytes = 1u << 26;

// Which byte the run-length decoder expects next. The state outlives a call, so input may be cut
// between a count and its value or inside an absolute run.
enum class RleState { Count, Value, Escape, Absolute, Pad };

struct BmpState {
  int32_t width;
  int32_t height;  // rows, always positive
  bool top_down;
  int32_t bits;
  uint32_t compression;  // 0 none, 1 RLE8, 2 RLE4
  uint32_t padded;       // bytes of a stored row
  uint32_t row_bytes;    // bytes of pixel data in a row
  uint8_t *row;
  int32_t rows_left;
  uint32_t fill;       // uncompressed: bytes of the current row so far
  uint32_t skip;       // bytes between the palette and the pixel data
  // run-length decoding
  RleState state;
  uint32_t run;        // pixels left in a run
  uint8_t value;
  uint32_t x;          // next pixel in the row
  bool high_next;      // absolute RLE4 run: next nibble is the high one
  bool pad_pending;
};

uint32_t Le16(const uint8_t *p) { return p[0] | (p[1] << 8); }
uint32_t Le32(const uint8_t *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// Pixels past the width are counted but not stored, so an overlong run can't write outside the row
// buffer. RLE4 packs two pixels a byte with the even x in the high nibble: x 4 goes to the top
// half of row[2], x 5 to the bottom half, and the other half is preserved.
void PutPixel(BmpState *s, uint8_t v) {
  if (s->x >= static_cast<uint32_t>(s->width)) {
    ++s->x;
    return;
  }
  if (s->compression == 1) {
    s->row[s->x] = v;
  } else {
    uint8_t &b = s->row[s->x / 2];
    if (s->x % 2 == 0) b = static_cast<uint8_t>((b & 0x0F) | (v << 4));
    else b = static_cast<uint8_t>((b & 0xF0) | (v & 0x0F));
  }
  ++s->x;
}

// rows_left counts down, so with a height of 3 a bottom-up file yields 2, 1, 0 and a top-down file
// 0, 1, 2.
int32_t RowIndex(const BmpState *s) { return s->top_down ? s->height - s->rows_left : s->rows_left - 1; }

// The index has to be taken before rows_left drops. The count drops even when the callback fails.
uint32_t DeliverRow(BmpState *s, ReaderInfo *info) {
  uint32_t rc = info->row(info->row_user, RowIndex(s), s->row);
  --s->rows_left;
  return rc;
}

}  // namespace

// Answers RD_NEED_DATA while the header or palette is incomplete, so the caller tries again from
// the start with more bytes. Failures after *handle is set leave the state there for KxfirCreate
// to destroy.
uint32_t BmpCreate(void **handle, ReaderInfo *info, const uint8_t *data, uint32_t length, uint32_t *consumed) {
  if (!data || !consumed || !info->allocate || !info->release) return RD_BAD_ARG;
  if (length == 0) return RD_NEED_DATA;
  // The cap covers the largest accepted header, 14 + 40 + 256 * 4 = 1078 bytes, so it never hides
  // part of a palette.
  const uint32_t n = length < kHeaderCopy ? length : kHeaderCopy;
  const uint8_t *h = data;
  uint32_t avail = n;
  uint32_t file_header = 0;
  uint32_t data_offset = 0;
  if (avail >= 2 && h[0] == 'B' && h[1] == 'M') {
    if (avail < 14) return RD_NEED_DATA;
    data_offset = Le32(h + 10);
    file_header = 14;
    h += 14;
    avail -= 14;
  }
  int64_t width, height;
  uint32_t bits, compression = 0, colours = 0, entry, header;
  // A 40-byte header that is cut short goes to the other branch, where fewer than 40 bytes ask for
  // more data.
  if (avail >= 40 && Le32(h) == 40) {
    width = static_cast<int32_t>(Le32(h + 4));
    height = static_cast<int32_t>(Le32(h + 8));
    bits = Le16(h + 14);
    compression = Le32(h + 16);
    colours = Le32(h + 32);
    entry = 4;
    header = 40;
  } else {
    if (avail < 12) return RD_NEED_DATA;
    // This short header has unsigned 16-bit sizes, so it can't describe a top-down image, and its
    // palette entries take three bytes.
    if (Le32(h) == 12) {
      width = Le16(h + 4);
      height = Le16(h + 6);
      bits = Le16(h + 10);
      entry = 3;
      header = 12;
    } else {
      return avail < 40 ? RD_NEED_DATA : RD_NOT_MINE;
    }
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return RD_NOT_MINE;
  if (compression > 2) return RD_NOT_MINE;
  if (compression != 0 && !((compression == 1 && bits == 8) || (compression == 2 && bits == 4))) return RD_NOT_MINE;
  // The sizes are held in 64 bits, so negating the lowest 32-bit height gives 2147483648, which
  // the range check below refuses.
  bool top_down = height < 0;
  if (top_down) height = -height;
  if (width <= 0 || height <= 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return RD_NOT_MINE;
  // A count of zero means a full palette, so 4 bits give 16 entries. Above 8 bits a nonzero count
  // is still stepped over as palette bytes but not loaded.
  if (colours == 0 && bits <= 8) colours = 1u << bits;
  if (colours > 256) return RD_NOT_MINE;
  // Stored rows are rounded up to 4 bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 *
  // 4 gives 16 bytes.
  const uint64_t padded = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
  if (padded > kMaxRowBytes) return RD_NOT_MINE;
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxPixels) return RD_UNSUPPORTED;
  const uint32_t palette_bytes = colours * entry;
  if (avail < header + palette_bytes) return RD_NEED_DATA;

  auto *s = static_cast<BmpState *>(RdAllocZero(info, sizeof(BmpState)));
  if (!s) return RD_NO_MEMORY;
  *handle = s;
  s->width = static_cast<int32_t>(width);
  s->height = static_cast<int32_t>(height);
  s->top_down = top_down;
  s->bits = static_cast<int32_t>(bits);
  s->compression = compression;
  s->padded = static_cast<uint32_t>(padded);
  s->row_bytes = static_cast<uint32_t>((static_cast<uint64_t>(width) * bits + 7) / 8);
  s->rows_left = s->height;
  s->state = RleState::Count;
  s->row = static_cast<uint8_t *>(RdAllocZero(info, s->padded));
  if (!s->row) return RD_NO_MEMORY;

  // The table has 256 zeroed entries whatever the count, so a pixel index beyond the count still
  // lands inside it. The file stores blue first; the entries are turned to red first.
  if (bits <= 8) {
    info->palette = static_cast<uint8_t *>(RdAllocZero(info, 256 * 4));
    if (!info->palette) return RD_NO_MEMORY;
    const uint8_t *p = h + header;
    for (uint32_t i = 0; i < colours; ++i, p += entry) {
      info->palette[i * 4 + 0] = p[2];
      info->palette[i * 4 + 1] = p[1];
      info->palette[i * 4 + 2] = p[0];
      info->palette[i * 4 + 3] = 0;
    }
    info->palette_count = static_cast<int32_t>(colours);
  }
  const uint32_t used = file_header + header + palette_bytes;
  // A file header whose offset points past the palette says where the pixels begin.
  if (file_header && data_offset > used && data_offset - used < (1u << 24)) s->skip = data_offset - used;

  info->height = s->height;
  info->width = s->width;
  info->depth = s->bits;
  info->passes = 1;
  info->pass = 1;
  info->pass_height = s->height;
  info->pass_width = s->width;
  info->row_step = 1;
  info->bottom_up = top_down ? 0 : 1;
  *consumed = used;
  return 0;
}

uint32_t BmpInput(void *handle, ReaderInfo *info, const uint8_t *data, uint32_t length) {
  auto *s = static_cast<BmpState *>(handle);
  if (!s || !info || !info->row) return RD_BAD_ARG;
  uint32_t i = 0;
  uint32_t rc = 0;
  if (s->rows_left <= 0) {
    info->consumed = 0;
    return RD_IMAGE_DONE;
  }
  uint32_t gap = s->skip < length ? s->skip : length;
  s->skip -= gap;
  i = gap;
  if (s->compression == 0) {
    while (i < length) {
      // Take what completes the row or what is left, whichever is less. With 16-byte rows, 10
      // bytes filled and 20 at hand, it takes 6, delivers the row and starts the next one with 14.
      uint32_t take = s->padded - s->fill;
      if (take > length - i) take = length - i;
      std::memcpy(s->row + s->fill, data + i, take);
      s->fill += take;
      i += take;
      if (s->fill == s->padded) {
        s->fill = 0;
        rc = DeliverRow(s, info);
        if (rc) break;
        if (s->rows_left == 0) {
          rc = RD_IMAGE_DONE;
          break;
        }
      }
    }
    info->consumed = i;
    return rc;
  }
  while (i < length && rc == 0) {
    uint8_t b = data[i++];
    switch (s->state) {
      case RleState::Count:
        if (b) {
          s->run = b;
          s->state = RleState::Value;
        } else {
          s->state = RleState::Escape;
        }
        break;
      case RleState::Value:
        // The bound on x ends a run soon after the right edge. In RLE4 the two nibbles alternate:
        // a count of 5 with byte 0x3A gives 3, A, 3, A, 3.
        for (uint32_t k = 0; k < s->run && s->x <= static_cast<uint32_t>(s->width); ++k)
          PutPixel(s, s->compression == 1 ? b : static_cast<uint8_t>(k % 2 == 0 ? b >> 4 : b & 0x0F));
        s->state = RleState::Count;
        break;
      case RleState::Escape:
        // 0 ends the row and 1 ends the image, and both deliver the row in progress. After a 1 the
        // rows still missing are not delivered.
        if (b == 0 || b == 1) {
          s->x = 0;
          s->state = RleState::Count;
          rc = DeliverRow(s, info);
          if (rc == 0 && (b == 1 || s->rows_left == 0)) {
            s->rows_left = 0;
            rc = RD_IMAGE_DONE;
          }
        } else if (b == 2) {
          rc = RD_NOT_MINE;  // position jumps are not supported
        } else {
          s->run = b;
          s->high_next = true;
          // RLE8 runs take one byte a pixel, RLE4 runs two pixels a byte; odd byte counts are padded.
          uint32_t bytes = s->compression == 1 ? b : (b + 1u) / 2;
          // In RLE4, 5 pixels take 3 bytes, so a pad byte follows; 7 pixels take 4 bytes and none
          // follows.
          s->pad_pending = bytes % 2 == 1;
          s->state = RleState::Absolute;
        }
        break;
      case RleState::Absolute:
        if (s->compression == 1) {
          PutPixel(s, b);
          --s->run;
        } else {
          PutPixel(s, b >> 4);
          // With an odd count the low nibble of the last byte is filler and is not drawn.
          if (--s->run) {
            PutPixel(s, b & 0x0F);
            --s->run;
          }
        }
        if (s->run == 0) s->state = s->pad_pending ? RleState::Pad : RleState::Count;
        break;
      case RleState::Pad:
        s->state = RleState::Count;
        break;
    }
  }
  info->consumed = i;
  return rc;
}

// The row goes first because its pointer lives in the state. Clearing *handle makes a second call
// do nothing.
void BmpDestroy(void **handle, ReaderInfo *info) {
  auto *s = static_cast<BmpState *>(*handle);
  if (s) {
    RdFree(info, s->row);
    RdFree(info, s);
  }
  *handle = nullptr;
}

}  // namespace orxread
