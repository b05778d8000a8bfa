// GIF87a and GIF89a in pieces of any size: LZW image data into 8-bit rows of
// colour indexes, interlaced images in final order or pass by pass, animated
// files frame by frame.
#include <cstring>

#include "orxread/reader.h"

namespace orxread {
namespace {

// Decodes images from input cut at any byte and passes rows of palette indexes to info->row.
// GifCreate reads the header and the blocks up to the first image; GifInput then alternates
// between image data and the blocks ahead of the next frame, as phase says. Image bytes go through
// a bit buffer to TakeCode, which expands codes into the current row; RowDone delivers or stores
// that row, and FinishFrame hands out what remains. Block headers are parsed whole or not at all,
// whereas the LZW state survives between calls. Interlaced frames need a store because their even
// rows arrive before the odd ones.
constexpr int kMaxCodes = 4096;
// First row of each interlace pass, with the distance between its rows in the next table. At
// height 9 the passes bring rows 0 8, then 4, then 2 6, then 1 3 5 7.
constexpr int kPassStart[4] = {0, 4, 2, 1};
constexpr int kPassStep[4] = {8, 8, 4, 2};
// Distance between delivered rows when passes are shown one by one. New rows and rows stored by
// earlier passes together fill this grid.
constexpr int kShowStep[4] = {8, 4, 2, 1};

// The state starts zeroed, which matches no phase; ReadBlocks sets kImageData once a frame's
// header is complete. Nothing leads out of kFailed.
enum Phase { kBetweenFrames = 1, kImageData = 2, kFailed = 3 };

struct GifState {
  uint32_t screen_w, screen_h;
  uint8_t global[256 * 4];
  int32_t global_count;
  bool has_global;
  bool seen_image;
  int phase;
  // current frame
  uint32_t fw, fh;
  bool interlaced;
  uint8_t *row;
  size_t row_cap;
  uint8_t *store;  // the even rows of an interlaced frame, row r in slot r / 2
  size_t store_cap;
  int pass;
  uint32_t cur_row;
  uint32_t rows_decoded;
  uint32_t next_even;    // next stored row to deliver in final order
  int64_t last_stored;   // highest even row stored so far, -1 for none
  bool all_rows;
  uint32_t x;
  uint32_t sub_left;
  // LZW
  bool lzw_ended;
  int clear, end, next_free, code_size;
  uint32_t bits;
  int nbits;
  int prev;
  uint8_t prev_first;
  // Entry c stands for the string of code prefix[c] followed by the byte suffix[c]. Entries from
  // clear + 2 up to but not including next_free are valid.
  uint16_t prefix[kMaxCodes];
  uint8_t suffix[kMaxCodes];
  uint8_t stack[kMaxCodes + 1];
};

// Whole-or-nothing reads from the current call's bytes.
struct Cursor {
  const uint8_t *d;
  uint32_t len, pos;
  // Byte and Word don't check for themselves. As long as callers ask here first, pos never passes
  // len and the unsigned difference can't wrap.
  bool Has(uint32_t n) const { return len - pos >= n; }
  uint8_t Byte() { return d[pos++]; }
  uint32_t Word() {
    uint32_t v = d[pos] | (d[pos + 1] << 8);
    pos += 2;
    return v;
  }
};

// Reads a table of 2^(n+1) triples into 4-byte entries.
bool ReadTable(Cursor *c, uint8_t packed, uint8_t *table, int32_t *count) {
  // A packed byte of 0x82 gives 2 << 2 = 8 entries, or 24 bytes. Neither the table nor the cursor
  // changes until all of them are there.
  uint32_t n = 2u << (packed & 7);
  if (!c->Has(n * 3)) return false;
  std::memset(table, 0, 256 * 4);
  for (uint32_t i = 0; i < n; ++i) {
    table[i * 4 + 0] = c->d[c->pos + i * 3 + 0];
    table[i * 4 + 1] = c->d[c->pos + i * 3 + 1];
    table[i * 4 + 2] = c->d[c->pos + i * 3 + 2];
  }
  c->pos += n * 3;
  *count = static_cast<int32_t>(n);
  return true;
}

// Walks a chain of sub-blocks; the first two are handed to `first` for a look.
template <typename F>
bool SkipSubBlocks(Cursor *c, F &&look) {
  // A false return leaves the cursor inside the chain, and look may already have run, so the
  // caller has to start over from its old position.
  for (int k = 0;; ++k) {
    if (!c->Has(1)) return false;
    uint8_t n = c->Byte();
    if (n == 0) return true;
    if (!c->Has(n)) return false;
    look(k, c->d + c->pos, n);
    c->pos += n;
  }
}

// Old contents are lost, since the old buffer is released before the new allocation. On failure
// the capacity becomes 0 to agree with the null pointer.
uint32_t GrowBuffer(ReaderInfo *info, uint8_t **buf, size_t *cap, size_t need) {
  if (*cap >= need && *buf) return 0;
  RdFree(info, *buf);
  *buf = static_cast<uint8_t *>(RdAllocZero(info, need));
  *cap = *buf ? need : 0;
  return *buf ? 0 : RD_NO_MEMORY;
}

// A minimum size of 8 gives clear 256, end 257, first free code 258 and 9-bit codes. A prev of -1
// says there is no string yet to extend.
void LzwReset(GifState *s, int min_size) {
  s->clear = 1 << min_size;
  s->end = s->clear + 1;
  s->next_free = s->clear + 2;
  s->code_size = min_size + 1;
  s->prev = -1;
}

// A nonzero option asks for interlaced frames pass by pass. Otherwise the frame is announced as a
// single pass, and RowDone sorts the rows into final order.
void SetPassLayout(GifState *s, ReaderInfo *info) {
  info->passes = 1;
  info->pass = 1;
  info->pass_height = static_cast<int32_t>(s->fh);
  info->pass_width = static_cast<int32_t>(s->fw);
  info->row_step = 1;
  info->bottom_up = 0;
  if (s->interlaced && info->option) {
    info->passes = 4;
    info->pass_height = 0;
    info->row_step = 8;
  }
}

// Blocks up to an image descriptor and its minimum code size, all present or none used.
uint32_t ReadBlocks(GifState *s, ReaderInfo *info, Cursor *c) {
  for (;;) {
    if (!c->Has(1)) return RD_NEED_DATA;
    uint8_t intro = c->Byte();
    // 0x3B is the GIF trailer; a zero byte or '<' ends the file in the same way.
    if (intro == 0x3B || intro == 0 || intro == '<') return RD_IMAGE_DONE;
    if (intro == 0x21) {
      if (!c->Has(1)) return RD_NEED_DATA;
      uint8_t label = c->Byte();
      bool netscape = false;
      bool ok = SkipSubBlocks(c, [&](int k, const uint8_t *p, uint8_t n) {
        if (label == 0xF9 && k == 0 && n >= 4) {
          info->control_present = 1;
          // The file counts in hundredths of a second, so a stored 7 becomes 70 milliseconds.
          info->delay = static_cast<int32_t>((p[1] | (p[2] << 8)) * 10);
          info->transparent = p[0] & 1;
          info->transparent_index = p[3];
          info->disposal = (p[0] >> 2) & 7;
        } else if (label == 0xFF && k == 0) {
          // Only the first 8 of the 11 name bytes are compared. The loop count follows in the next
          // sub-block, so the answer is kept for that call.
          netscape = n == 11 && std::memcmp(p, "NETSCAPE", 8) == 0;
        } else if (label == 0xFF && k == 1 && netscape && n >= 3) {
          info->loop_present = 1;
          info->loop_count = p[1] | (p[2] << 8);
        }
      });
      if (!ok) return RD_NEED_DATA;
      continue;
    }
    if (intro != 0x2C) return RD_NOT_MINE;
    if (!c->Has(9)) return RD_NEED_DATA;
    uint32_t left = c->Word(), top = c->Word(), w = c->Word(), h = c->Word();
    // The product is taken in 64 bits and checked before any buffer is sized from it.
    if (uint64_t{w} * h > kMaxPixels) return RD_UNSUPPORTED;
    uint8_t packed = c->Byte();
    if (packed & 0x80) {
      if (!ReadTable(c, packed, info->palette, &info->palette_count)) return RD_NEED_DATA;
      info->palette_changed = 1;
    } else if (s->has_global) {
      // Brings the global table back, since an earlier frame may have put its own into
      // info->palette.
      std::memcpy(info->palette, s->global, sizeof s->global);
      info->palette_count = s->global_count;
      info->palette_changed = 1;
    }
    if (!c->Has(1)) return RD_NEED_DATA;
    int min_size = c->Byte();
    if (min_size < 2 || min_size > 9) return RD_NOT_MINE;
    // The last check for missing input is behind, so the state may change from here on. Only the
    // first image can enlarge the screen: 100 by 50 on a 0 by 0 screen makes it 100 by 50.
    if (!s->seen_image) {
      s->seen_image = true;
      if (s->screen_w < w) s->screen_w = w;
      if (s->screen_h < h) s->screen_h = h;
      if (uint64_t{s->screen_w} * s->screen_h > kMaxPixels) return RD_UNSUPPORTED;
    }
    // An index outside the palette names no colour, so transparency is dropped for this frame.
    if (info->transparent && info->transparent_index >= info->palette_count) {
      info->transparent = 0;
      info->transparent_index = 0;
    }
    s->fw = w;
    s->fh = h;
    s->interlaced = (packed & 0x40) != 0;
    info->width = static_cast<int32_t>(w);
    info->height = static_cast<int32_t>(h);
    info->depth = 8;
    info->left = static_cast<int32_t>(left);
    info->top = static_cast<int32_t>(top);
    info->screen_width = static_cast<int32_t>(s->screen_w);
    info->screen_height = static_cast<int32_t>(s->screen_h);
    if (uint32_t rc = GrowBuffer(info, &s->row, &s->row_cap, w + 4)) return rc;
    if (s->interlaced) {
      // Only even rows are stored: a height of 5 needs slots for rows 0, 2 and 4, and (5 + 1) / 2
      // gives 3.
      if (uint32_t rc = GrowBuffer(info, &s->store, &s->store_cap, static_cast<size_t>((h + 1) / 2) * w))
        return rc;
    }
    // Reads fw, fh and interlaced, so those have to be set first.
    SetPassLayout(s, info);
    LzwReset(s, min_size);
    s->bits = 0;
    s->nbits = 0;
    s->lzw_ended = false;
    s->pass = 0;
    s->cur_row = 0;
    s->rows_decoded = 0;
    s->next_even = 0;
    s->last_stored = -1;
    // A frame without area counts as complete at once, so TakeCode never writes a pixel for it.
    s->all_rows = w == 0 || h == 0;
    s->x = 0;
    s->sub_left = 0;
    s->phase = kImageData;
    return 0;
  }
}

uint32_t Deliver(ReaderInfo *info, uint32_t row, const uint8_t *pixels) {
  return info->row(info->row_user, static_cast<int32_t>(row), pixels);
}

// Meant for even rows only, as 6 and 7 would share slot 3.
uint8_t *StoreRow(GifState *s, uint32_t r) { return s->store + static_cast<size_t>(r / 2) * s->fw; }

// Delivers the stored rows that come before `upto` in final order.
uint32_t DeliverStored(GifState *s, ReaderInfo *info, int64_t upto) {
  // next_even moves on only after a successful delivery. The second limit keeps the walk within
  // the rows reached so far.
  while (static_cast<int64_t>(s->next_even) <= upto && static_cast<int64_t>(s->next_even) <= s->last_stored) {
    if (uint32_t rc = Deliver(info, s->next_even, StoreRow(s, s->next_even))) return rc;
    s->next_even += 2;
  }
  return 0;
}

// One row of the frame is complete in s->row.
uint32_t RowDone(GifState *s, ReaderInfo *info) {
  // Passes 0 to 2 hold the even rows and pass 3 the odd ones. In final order nothing goes out
  // before pass 3: at height 5, row 1 brings out rows 0 and 1, row 3 brings out 2 and 3, and row 4
  // is left for FinishFrame.
  uint32_t r = s->cur_row;
  uint32_t rc = 0;
  if (!s->interlaced) {
    rc = Deliver(info, r, s->row);
  } else {
    if (info->option) {
      info->pass = s->pass + 1;
      info->row_step = kShowStep[s->pass];
      info->pass_height = s->pass == 3 ? static_cast<int32_t>(s->fh) : 0;
      if (s->pass > 0) {
        // The grid row just above was stored by an earlier pass: in pass 2, row 6 is preceded by
        // row 4.
        uint32_t above = r - static_cast<uint32_t>(kShowStep[s->pass]);
        rc = Deliver(info, above, StoreRow(s, above));
      }
      if (!rc) rc = Deliver(info, r, s->row);
    } else if (s->pass == 3) {
      rc = DeliverStored(s, info, static_cast<int64_t>(r) - 1);
      if (!rc) rc = Deliver(info, r, s->row);
    }
    if (s->pass < 3) {
      // Rows of pass 3 are not stored, because no later pass needs them and the store has no slot
      // for odd rows.
      std::memcpy(StoreRow(s, r), s->row, s->fw);
      if (static_cast<int64_t>(r) > s->last_stored) s->last_stored = r;
    }
  }
  ++s->rows_decoded;
  s->x = 0;
  if (s->rows_decoded >= s->fh) {
    s->all_rows = true;
    return rc;
  }
  if (!s->interlaced) {
    ++s->cur_row;
  } else {
    s->cur_row += static_cast<uint32_t>(kPassStep[s->pass]);
    // Short frames have empty passes. At height 3 the step after row 0 gives 8, pass 1 would start
    // at 4, and pass 2 goes on at row 2.
    while (s->cur_row >= s->fh && s->pass < 3) {
      ++s->pass;
      s->cur_row = static_cast<uint32_t>(kPassStart[s->pass]);
    }
    if (s->cur_row >= s->fh) s->all_rows = true;
  }
  return rc;
}

// Takes one code; answers RD_CODE_BAD for a code the table cannot hold.
uint32_t TakeCode(GifState *s, ReaderInfo *info, int code) {
  if (code == s->clear) {
    // clear is a power of two, so its trailing zeros give back the minimum size: 256 gives 8.
    LzwReset(s, s->code_size > 0 ? __builtin_ctz(static_cast<unsigned>(s->clear)) : 2);
    return 0;
  }
  if (code == s->end) {
    s->lzw_ended = true;
    return 0;
  }
  // A code equal to next_free names the entry about to be made, which needs a previous string to
  // build on.
  if (code > s->next_free || (code == s->next_free && s->prev < 0)) return RD_CODE_BAD;
  int sp = 0;
  int c = code;
  // That entry is the previous string plus its own first byte. The byte ends the string, so it is
  // pushed first, and the stack is read back from the top.
  if (code == s->next_free) {
    s->stack[sp++] = s->prev_first;
    c = s->prev;
  }
  // Each prefix is lower than the entry it belongs to, so the walk comes down to a code below
  // clear, which is a pixel value itself.
  while (c >= s->clear) {
    if (sp >= kMaxCodes) return RD_CODE_BAD;
    s->stack[sp++] = s->suffix[c];
    c = s->prefix[c];
  }
  s->stack[sp++] = static_cast<uint8_t>(c);
  uint8_t first = static_cast<uint8_t>(c);
  // The new entry is the previous string plus the first byte of this one. When next_free reaches
  // 512 the next code is read with 10 bits; the width stops at 12 bits and the table at 4096
  // entries.
  if (s->prev >= 0 && s->next_free < kMaxCodes) {
    s->prefix[s->next_free] = static_cast<uint16_t>(s->prev);
    s->suffix[s->next_free] = first;
    ++s->next_free;
    if (s->next_free == (1 << s->code_size) && s->code_size < 12) ++s->code_size;
  }
  s->prev = code;
  s->prev_first = first;
  while (sp > 0) {
    uint8_t v = s->stack[--sp];
    // Pixels after the last row are popped and dropped, because there is no row left to hold them.
    if (s->all_rows) continue;
    s->row[s->x++] = v;
    if (s->x >= s->fw) {
      if (uint32_t rc = RowDone(s, info)) return rc;
    }
  }
  return 0;
}

// The frame's data ended: deliver what was decoded and not yet handed out.
uint32_t FinishFrame(GifState *s, ReaderInfo *info) {
  if (s->all_rows && !s->interlaced) return 0;
  if (!s->all_rows && s->x > 0) {
    // The rest of a row cut short becomes index 0, so nothing of the row before it shows through.
    std::memset(s->row + s->x, 0, s->fw - s->x);
    uint32_t r = s->cur_row;
    if (s->interlaced && s->pass < 3) {
      std::memcpy(StoreRow(s, r), s->row, s->fw);
      if (static_cast<int64_t>(r) > s->last_stored) s->last_stored = r;
    } else if (uint32_t rc = Deliver(info, r, s->row)) {
      return rc;
    }
    s->x = 0;
  }
  // Passing fh takes in every stored row still waiting, such as an even last row with no odd row
  // after it.
  if (s->interlaced && !info->option) return DeliverStored(s, info, s->fh);
  return 0;
}

}  // namespace

// On success *consumed points at the first frame's LZW sub-blocks. A short read leaves the state
// in *handle; KxfirCreate destroys it, and the next attempt parses from the start.
uint32_t GifCreate(void **handle, ReaderInfo *info, const uint8_t *data, uint32_t length, uint32_t *consumed) {
  if (!data || !consumed) return RD_BAD_ARG;
  if (!info->allocate || !info->release || !info->move) return RD_BAD_ARG;
  if (length == 0) return RD_NEED_DATA;
  auto *s = static_cast<GifState *>(RdAllocZero(info, sizeof(GifState)));
  if (!s) return RD_NO_MEMORY;
  *handle = s;
  RdClearFrameFields(info);
  Cursor c{data, length, 0};
  // Takes either letter case. The signature is checked byte by byte, so a wrong first letter is
  // refused even when only one byte is there.
  auto letter = [](uint8_t b, char up) { return b == up || b == up + 32; };
  for (int i = 0; i < 3; ++i) {
    if (!c.Has(1)) return RD_NEED_DATA;
    if (!letter(c.Byte(), "GIF"[i])) return RD_NOT_MINE;
  }
  if (!c.Has(3)) return RD_NEED_DATA;
  const uint8_t *v = c.d + c.pos;
  // The signature has matched by now, so RD_UNSUPPORTED ends the search in KxfirCreate instead of
  // passing the data on to another reader.
  if (v[0] != '8' || (v[1] != '7' && v[1] != '9') || (v[2] != 'a' && v[2] != 'A')) return RD_UNSUPPORTED;
  c.pos += 3;
  if (!c.Has(7)) return RD_NEED_DATA;
  s->screen_w = c.Word();
  s->screen_h = c.Word();
  uint8_t packed = c.Byte();
  uint8_t bg = c.Byte();
  c.Byte();  // aspect
  info->palette = static_cast<uint8_t *>(RdAllocZero(info, 256 * 4));
  if (!info->palette) return RD_NO_MEMORY;
  if (packed & 0x80) {
    if (!ReadTable(&c, packed, s->global, &s->global_count)) return RD_NEED_DATA;
    s->has_global = true;
    std::memcpy(info->palette, s->global, sizeof s->global);
    info->palette_count = s->global_count;
    // An index outside the table leaves the background at -1. Red goes on top: 255, 128, 0 becomes
    // 0xFF8000.
    if (bg < s->global_count)
      info->background = (s->global[bg * 4] << 16) | (s->global[bg * 4 + 1] << 8) | s->global[bg * 4 + 2];
  }
  uint32_t rc = ReadBlocks(s, info, &c);
  if (rc == RD_IMAGE_DONE) return RD_NOT_MINE;  // a file without any image
  if (rc) return rc;
  *consumed = c.pos;
  return 0;
}

// Returns at the end of a frame even with input left over; the caller passes the rest again from
// info->consumed on.
uint32_t GifInput(void *handle, ReaderInfo *info, const uint8_t *data, uint32_t length) {
  auto *s = static_cast<GifState *>(handle);
  if (!s || !info || !info->row || !data) return RD_BAD_ARG;
  if (s->phase == kBetweenFrames) {
    int32_t bg = info->background;
    // Control data belongs to one frame, so it is cleared before the blocks of the next one are
    // read.
    info->control_present = info->delay = info->disposal = 0;
    info->transparent = info->transparent_index = 0;
    info->palette_changed = 0;
    info->background = bg;
    Cursor c{data, length, 0};
    uint32_t rc = ReadBlocks(s, info, &c);
    if (rc == RD_NEED_DATA) {
      // The caller must offer the same bytes again with more after them, as the parse restarts
      // from the first block.
      info->consumed = 0;
      return rc;
    }
    info->consumed = c.pos;
    if (rc) return rc;
    data += c.pos;
    length -= c.pos;
    // phase is now kImageData, so this call doesn't nest further. It counts from the moved
    // pointer, hence the addition below.
    uint32_t more = GifInput(s, info, data, length);
    info->consumed += c.pos;
    return more;
  }
  if (s->phase != kImageData) return RD_BAD_STATE;
  uint32_t i = 0;
  while (i < length) {
    if (s->sub_left == 0) {
      uint8_t n = data[i++];
      // An empty sub-block closes the image data. The position after it is where the next frame's
      // blocks begin.
      if (n == 0) {
        uint32_t rc = FinishFrame(s, info);
        info->consumed = i;
        if (rc) return rc;
        s->phase = kBetweenFrames;
        return RD_FRAME_DONE;
      }
      s->sub_left = n;
      continue;
    }
    uint32_t take = s->sub_left < length - i ? s->sub_left : length - i;
    for (uint32_t k = 0; k < take; ++k) {
      // Once the image is complete, the remaining bytes are counted but not decoded until the
      // closing sub-block.
      if (s->lzw_ended || s->all_rows) continue;
      // Codes are packed from the low bit up. Fewer than 12 bits are left over at this point, so 8
      // more fit easily into 32.
      s->bits |= static_cast<uint32_t>(data[i + k]) << s->nbits;
      s->nbits += 8;
      while (s->nbits >= s->code_size && !s->lzw_ended && !s->all_rows) {
        // TakeCode may change code_size, so the mask and shift are taken before it runs. At 9 bits
        // the mask is 511.
        int code = static_cast<int>(s->bits & ((1u << s->code_size) - 1));
        s->bits >>= s->code_size;
        s->nbits -= s->code_size;
        uint32_t rc = TakeCode(s, info, code);
        // What was decoded is handed on first. After that, later calls answer RD_BAD_STATE.
        if (rc == RD_CODE_BAD) {
          FinishFrame(s, info);
          s->phase = kFailed;
          info->consumed = i + k + 1;
          return RD_NOT_MINE;
        }
        if (rc) {
          info->consumed = i + k + 1;
          return rc;
        }
      }
    }
    s->sub_left -= take;
    i += take;
  }
  info->consumed = i;
  return 0;
}

// The two buffers are released before the state that holds their pointers. The palette is left to
// the owner of info.
void GifDestroy(void **handle, ReaderInfo *info) {
  auto *s = static_cast<GifState *>(*handle);
  if (s) {
    RdFree(info, s->row);
    RdFree(info, s->store);
    RdFree(info, s);
  }
  *handle = nullptr;
}

}  // namespace orxread
