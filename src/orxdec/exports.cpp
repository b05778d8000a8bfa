// orxdec's exports: contexts, decompressors, the DIBs they hand out and the
// probes that read a stream's information without decoding it.
#include <cstring>

#include "orxdec/decoder.h"
#include "orxdec/global_memory.h"
#include "orxdec/orxdec.h"

// Implements the C interface on top of the decoder object. A caller creates a decompressor,
// directly or from a context that keeps a converted palette, feeds it input blocks, fetches the
// image and mask DIBs and destroys it. Each block runs the decoder in a loop; finished regions are
// copied into bottom-up DIBs, made when a region first needs them, and the info structure records
// progress. An error is latched and returned by later calls for blocks, images and masks. The
// probes near the end work on raw bytes and need no decompressor.
struct DecompressContext {
  KxDecompressParams params;
  uint32_t *palette;  // converted to 0x00RRGGBB, owned
  uint8_t entries[256 * 4];  // the same as red, green, blue, 0 for the decompressors made from it
};

// The state behind one handle. The image and mask stay locked while held here, so the bits
// pointers remain valid between calls; ReleaseDibs unlocks them.
struct KxDecompressor {
  orxdec::DecoderContext *dc;
  KxHandle image;
  uint8_t *image_bits;
  bool image_taken;
  int32_t image_stride;
  KxHandle mask;
  uint8_t *mask_bits;
  bool mask_taken;
  int32_t mask_stride;
  uint32_t depth;
  KxDecompressInfo info;
  uint32_t flags;
  bool hold, complete;
  bool mask_switch;
  orxdec::ImageDescription desc;
  bool pending;  // a new image of a multi-image stream begins with the next region
};

namespace orxdec {
namespace {

const ReaderCaps kOrxCaps[] = {
    {sizeof(ReaderCaps), KX_TAG_ORX, 0, ".orx", "Marbeck"},
    {0, 0, 0, nullptr, nullptr},
};

// Callers may pass a shorter structure: fields past its size read as 0. A longer one is cut off,
// and null yields all zeros.
KxDecompressParams CopyParams(const KxDecompressParams *p) {
  KxDecompressParams out;
  std::memset(&out, 0, sizeof out);
  if (p) std::memcpy(&out, p, p->size < sizeof out ? p->size : sizeof out);
  return out;
}

// Flag 1 excludes flags 2 and 4, which may be combined; each needs its own nonzero target.
bool ResizeFlagsValid(const KxDecompressParams &p) {
  uint32_t f = p.resize_flags;
  if ((f & 1) && (f & 2)) return false;
  if ((f & 1) && (f & 4)) return false;
  if ((f & 1) && p.longest_side == 0) return false;
  if ((f & 2) && p.target_width == 0) return false;
  if ((f & 4) && p.target_height == 0) return false;
  return true;
}

// Unlocks both DIBs but frees just those the caller has not fetched. Clearing the handles makes
// the next region allocate new ones.
void ReleaseDibs(KxDecompressor *d) {
  if (d->image) {
    KxGlobalUnlock(d->image);
    if (!d->image_taken) KxGlobalFree(d->image);
  }
  if (d->mask) {
    KxGlobalUnlock(d->mask);
    if (!d->mask_taken) KxGlobalFree(d->mask);
  }
  d->image = d->mask = nullptr;
  d->image_bits = d->mask_bits = nullptr;
  d->image_taken = d->mask_taken = false;
}

void PutLe32(uint8_t *p, uint32_t v) {
  p[0] = v & 0xFF, p[1] = (v >> 8) & 0xFF, p[2] = (v >> 16) & 0xFF, p[3] = v >> 24;
}

// A packed DIB: header, colour table for 8 bits or fewer, bottom-up rows.
KxHandle MakeDib(int32_t w, int32_t h, uint32_t bits, const uint8_t *rgb0_palette, int count, uint8_t **rows,
                 int32_t *stride) {
  // Rows are padded to 32 bits: 10 pixels of 24 bits are 240 bits, which take 8 words or 32 bytes.
  // The 64-bit arithmetic lets the limit test see totals that 32 bits could not hold.
  uint64_t s = (static_cast<uint64_t>(w) * bits + 31) / 32 * 4;
  uint32_t colours = bits <= 8 ? 1u << bits : 0;
  uint64_t total = 40 + colours * 4ull + s * static_cast<uint64_t>(h);
  if (total > (1ull << 31)) return nullptr;
  KxHandle g = GlobalAllocZero(static_cast<size_t>(total));
  if (!g) return nullptr;
  auto *p = static_cast<uint8_t *>(KxGlobalLock(g));
  PutLe32(p, 40);
  PutLe32(p + 4, static_cast<uint32_t>(w));
  PutLe32(p + 8, static_cast<uint32_t>(h));
  // Header fields not written here rely on the block being zeroed, as do table entries beyond
  // count. The positive height marks the rows as bottom-up.
  p[12] = 1;
  p[14] = static_cast<uint8_t>(bits);
  PutLe32(p + 20, static_cast<uint32_t>(s * h));
  for (uint32_t i = 0; i < colours && static_cast<int>(i) < count; ++i) {
    p[40 + i * 4] = rgb0_palette[i * 4 + 2];
    p[40 + i * 4 + 1] = rgb0_palette[i * 4 + 1];
    p[40 + i * 4 + 2] = rgb0_palette[i * 4];
  }
  *rows = p + 40 + colours * 4;
  *stride = static_cast<int32_t>(s);
  return g;
}

// Copies the decoder's current region into the DIBs, making them if needed, and widens the range
// of changed rows from top to bottom. The changed flag tells whether that range holds anything
// yet.
uint32_t DeliverRegion(KxDecompressor *d, bool *changed, int32_t *top, int32_t *bottom) {
  const Region &r = d->dc->region;
  const ImageDescription &desc = d->desc;
  if (!d->image) {
    static const uint8_t kNoPalette[4] = {0, 0, 0, 0};
    d->image = MakeDib(desc.width, desc.height, d->depth, desc.palette_mode ? desc.palette : kNoPalette,
                       desc.palette_mode ? desc.palette_count : 0, &d->image_bits, &d->image_stride);
    if (!d->image) return KX_ERR_MEMORY;
    KxDecompressInfo &i = d->info;
    i.palette_mode = desc.palette_mode;
    i.format_tag = desc.format_tag;
    i.transparent_index = static_cast<int32_t>(desc.transparent_index);
    i.palette_count = desc.palette_mode ? desc.palette_count : 0;
    i.loop_present = desc.loop_present, i.loop_count = desc.loop_count;
    i.delay = desc.delay, i.disposal = desc.disposal;
    bool multi = (d->flags & KX_F_MULTI) != 0;
    // Single-image output places the frame at the origin and takes the image size as the screen.
    i.frame_left = multi ? desc.left : 0, i.frame_top = multi ? desc.top : 0;
    i.frame_right = i.frame_left + desc.width, i.frame_bottom = i.frame_top + desc.height;
    i.screen_width = multi ? desc.screen_width : desc.width;
    i.screen_height = multi ? desc.screen_height : desc.height;
    i.background_present = desc.background >= 0;
    if (desc.background >= 0) {
      uint32_t b = static_cast<uint32_t>(desc.background);
      // Swaps red and blue: 0x00102030 becomes 0x00302010.
      i.background = ((b >> 16) & 0xFF) | (b & 0xFF00) | ((b & 0xFF) << 16);
    }
  }
  if (r.mask && d->mask_switch && !d->mask) {
    static const uint8_t kBlackWhite[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    d->mask = MakeDib(desc.width, desc.height, 1, kBlackWhite, 2, &d->mask_bits, &d->mask_stride);
    if (!d->mask) return KX_ERR_MEMORY;
  }
  int32_t w = r.width < desc.width ? r.width : desc.width;
  size_t row_bytes = (static_cast<size_t>(w) * d->depth + 7) / 8;
  for (int32_t k = 0; k < r.rows; ++k) {
    int32_t y = r.first_row + k;
    if (y < 0 || y >= desc.height) continue;
    // A stride of 0 reads the same source row for every k. The mask has no stride at all: its one
    // row serves the whole region.
    const uint8_t *src = r.pixels + static_cast<size_t>(r.stride) * k;
    // The top row lies last in memory: with height 100, y = 0 goes to stored row 99.
    std::memcpy(d->image_bits + static_cast<size_t>(desc.height - 1 - y) * d->image_stride, src, row_bytes);
    if (r.mask && d->mask)
      std::memcpy(d->mask_bits + static_cast<size_t>(desc.height - 1 - y) * d->mask_stride, r.mask,
                  (static_cast<size_t>(w) + 7) / 8);
  }
  int32_t last = r.first_row + r.rows - 1;
  if (!*changed || r.first_row < *top) *top = r.first_row;
  if (!*changed || last > *bottom) *bottom = last;
  *changed = true;
  // Reaching the bottom row counts as completion, whatever rows were delivered before.
  if (last >= desc.height - 1) d->complete = true;
  return 0;
}

// Records the code in the info and in the decoder, so both refuse further input with it, and hands
// it back for use in a return statement.
uint32_t Latch(KxDecompressor *d, uint32_t code) {
  d->info.error = 1;
  d->info.error_code = static_cast<int32_t>(code);
  d->dc->latched = code;
  return code;
}

// Both creation routes end here. DecoderCreate copies the palette, so p.palette need only live
// through this call.
uint32_t MakeDecompressor(KxDecompressorHandle *out, const KxDecompressParams &p) {
  *out = nullptr;
  if (p.depth != 4 && p.depth != 8 && p.depth != 16 && p.depth != 24 && p.depth != 32) return KX_ERR_PARAM;
  if (p.depth <= 8 && p.palette && (p.palette_count == 0 || p.palette_count > (p.depth == 4 ? 16u : 256u)))
    return KX_ERR_PARAM;
  if (p.resize_flags && !ResizeFlagsValid(p)) return KX_ERR_PARAM;
  // Tone curves and resizing are not part of this build.
  if (p.resize_flags) return KX_ERR_NOT_PROVIDED;
  if ((p.flags & KX_F_GAMMA) && p.gamma_source != p.gamma_display) return KX_ERR_NOT_PROVIDED;
  uint32_t flags = p.flags;
  if (p.incremental_level > 7) flags |= KX_F_INCREMENTAL;
  auto *d = static_cast<KxDecompressor *>(DxAlloc(sizeof(KxDecompressor)));
  if (!d) return KX_ERR_MEMORY;
  const uint8_t *palette = p.depth <= 8 ? p.palette : nullptr;
  if (uint32_t rc = DecoderCreate(&d->dc, p.depth, flags, palette, palette ? p.palette_count : 0)) {
    DxFree(d);
    return rc;
  }
  DecoderContext *dc = d->dc;
  if ((flags & KX_F_FORMAT) && p.format_tag) {
    dc->requested_tag = p.format_tag;
    // AUTO leaves the decoder to look at the first two bytes; the Orx tag skips that look, and
    // other tags go to the foreign reader.
    dc->current_tag = p.format_tag == KX_TAG_ORX ? KX_TAG_ORX : p.format_tag == KX_TAG_AUTO ? KX_TAG_AUTO : 0;
  }
  if (flags & KX_F_BACKGROUND) {
    dc->caller_background = true;
    dc->caller_background_rgb = p.background;
  }
  if (flags & KX_F_TRANSPARENT) dc->transparent_override = p.transparent_index;
  d->depth = p.depth;
  d->flags = dc->flags;
  d->info.size = sizeof(KxDecompressInfo);
  d->hold = p.hold && (flags & KX_F_INCREMENTAL) && (flags & KX_F_HOLD);
  d->mask_switch = (flags & KX_F_MASK) != 0;
  *out = d;
  return 0;
}

}  // namespace
}  // namespace orxdec

using namespace orxdec;

extern "C" {

// A null argument keeps the present callback. Blocks are freed through whichever release is
// installed at that time, so set a matching pair before creating objects.
uint32_t KxSetMemCallbacks(KxAllocateFn allocate, KxReleaseFn release) {
  if (allocate) g_env.allocate = allocate;
  if (release) g_env.release = release;
  return 0;
}

uint32_t KxGetDecompressCaps(const ReaderCaps **caps) {
  if (!caps) return KX_ERR_PARAM;
  *caps = kOrxCaps;
  using CapsFn = uint32_t (*)(const ReaderCaps **);
  // The built-in table is already in place, so it remains the answer when the export cannot be
  // had.
  if (auto fn = reinterpret_cast<CapsFn>(OrxreadLoader("KxfirGetReaderCaps"))) return fn(caps);
  return 0;
}

uint32_t KxCreateDecompressContext(DecompressContext **out, const KxDecompressParams *params) {
  if (!out || !params || params->size == 0) return KX_ERR_PARAM;
  *out = nullptr;
  KxDecompressParams p = CopyParams(params);
  if (p.depth <= 8 && (p.flags & KX_F_FIXED_PAL)) return KX_ERR_NOT_PROVIDED;  // palette maps
  auto *c = static_cast<DecompressContext *>(DxAlloc(sizeof(DecompressContext)));
  if (!c) return KX_ERR_MEMORY;
  if (p.depth <= 8 && p.palette) {
    uint32_t limit = p.depth == 4 ? 16 : 256;
    if (p.palette_count == 0 || p.palette_count > limit) {
      DxFree(c);
      return KX_ERR_PARAM;
    }
    c->palette = static_cast<uint32_t *>(DxAlloc(p.palette_count * 4));
    if (!c->palette) {
      DxFree(c);
      return KX_ERR_MEMORY;
    }
    for (uint32_t i = 0; i < p.palette_count; ++i)
      c->palette[i] = (p.palette[i * 4] << 16) | (p.palette[i * 4 + 1] << 8) | p.palette[i * 4 + 2];
  }
  if (!(p.flags & KX_F_GAMMA)) p.gamma_source = p.gamma_display = 100;
  c->params = p;
  if (c->palette) {
    for (uint32_t i = 0; i < p.palette_count; ++i) {
      c->entries[i * 4] = static_cast<uint8_t>(c->palette[i] >> 16);
      c->entries[i * 4 + 1] = static_cast<uint8_t>(c->palette[i] >> 8);
      c->entries[i * 4 + 2] = static_cast<uint8_t>(c->palette[i]);
    }
    // Points into the context itself, so the caller's palette is not needed after this call.
    c->params.palette = c->entries;
  } else {
    c->params.palette = nullptr;
    c->params.palette_count = 0;
  }
  *out = c;
  return 0;
}

uint32_t KxDestroyDecompressContext(DecompressContext *c) {
  if (!c) return KX_ERR_PARAM;
  DxFree(c->palette);
  DxFree(c);
  return 0;
}

uint32_t KxCreateDecompressor(KxDecompressorHandle *out, DecompressContext *c, const KxDecompressParams *params) {
  if (!out) return KX_ERR_PARAM;
  *out = nullptr;
  if (!c) return KX_ERR_PARAM;
  KxDecompressParams p = c->params;
  if (params) {
    // The new parameters replace depth and the other settings, but palette, gamma and the two
    // related flags stay the context's. MakeDecompressor checks the palette again: 256 entries at
    // a new depth of 4 are refused.
    p = CopyParams(params);
    p.palette = c->params.palette;
    p.palette_count = c->params.palette_count;
    p.gamma_source = c->params.gamma_source;
    p.gamma_display = c->params.gamma_display;
    p.flags = (p.flags & ~static_cast<uint32_t>(KX_F_FIXED_PAL | KX_F_GAMMA)) |
              (c->params.flags & (KX_F_FIXED_PAL | KX_F_GAMMA));
  }
  return MakeDecompressor(out, p);
}

uint32_t KxInitDecompress(KxDecompressorHandle *out, const KxDecompressParams *params) {
  if (!out) return KX_ERR_PARAM;
  *out = nullptr;
  if (!params || params->size == 0) return KX_ERR_PARAM;
  KxDecompressParams p = CopyParams(params);
  if (p.depth <= 8 && p.palette && (p.palette_count == 0 || p.palette_count > (p.depth == 4 ? 16u : 256u)))
    return KX_ERR_PARAM;
  return MakeDecompressor(out, p);
}

// Feeds n bytes and runs the decoder until it wants more input, an image or the stream ends, or an
// error occurs. The caller must look at info.consumed, since a stop at the next image can leave
// bytes unread that have to be passed again.
uint32_t KxDecompressImageBlock(KxDecompressorHandle d, const uint8_t *data, uint32_t n, int32_t *updated) {
  if (updated) *updated = 0;
  if (!d) return KX_ERR_PARAM;
  d->info.next_image = 0;
  if (d->info.error) return static_cast<uint32_t>(d->info.error_code);
  d->info.consumed = 0;  // also after the end, so a caller never re-reads a stale count
  if (d->info.end) return 0;
  d->info.updated = 0;
  if (!data) n = 0;
  bool changed = false;
  int32_t top = 0, bottom = 0;
  uint32_t pos = 0;
  for (;;) {
    uint32_t used = 0;
    uint32_t rc = DecoderInput(d->dc, data + pos * (data != nullptr), n - pos, &used);
    pos += used;
    d->info.consumed += static_cast<int32_t>(used);
    if (rc == KX_REGION_READY) {
      // The finished image stays available until the next one has a region, which lets the caller
      // fetch it between the calls.
      if (d->pending) {
        ReleaseDibs(d);
        d->pending = false;
        d->complete = false;
      }
      if (uint32_t e = DecoderDescribe(d->dc, &d->desc)) return Latch(d, e);
      if (uint32_t e = DeliverRegion(d, &changed, &top, &bottom)) return Latch(d, e);
      continue;
    }
    if (rc == KX_NEED_INPUT) {
      // With bytes left, go on only if the last step took some; otherwise the loop might never
      // end.
      if (pos >= n || used == 0) break;
      continue;
    }
    if (rc == KX_END) {
      d->info.end = 1;
      if ((d->flags & KX_F_MULTI) && !d->pending) d->info.next_image = 1;
      break;
    }
    if (rc == KX_NEXT_IMAGE) {
      if (d->flags & KX_F_MULTI) {
        d->info.next_image = 1;
        d->pending = true;
      } else {
        d->info.end = 1;
      }
      break;
    }
    // This code is not latched, so a later call can continue.
    if (rc == KX_ERR_INCOMPLETE) break;
    return Latch(d, rc == 0 ? KX_ERR_INTERNAL : rc);
  }
  if (changed) {
    KxDecompressInfo &i = d->info;
    // The first rectangle includes its last row and column, the second excludes them: rows 10 to
    // 19 at width 640 give bottom 19 and right 639, but x_bottom 20 and x_right 640.
    i.left = 0, i.top = top, i.right = d->desc.width - 1, i.bottom = bottom;
    i.x_left = 0, i.x_top = top, i.x_right = d->desc.width, i.x_bottom = bottom + 1;
    // Held rows were not reported as they came, so the report on completion covers the image from
    // its top.
    if (d->hold && d->complete) i.x_top = 0;
    bool show = !d->hold || d->complete;
    i.updated = show;
    if (updated) *updated = show;
  }
  return 0;
}

// A null DIB with result 0 means no image yet, or one still held. Fetching makes the caller
// responsible for freeing the handle, but it stays locked and later rows are still written into it
// until ReleaseDibs runs.
uint32_t KxGetImage(KxDecompressorHandle d, KxHandle *dib) {
  if (!d || !dib) return KX_ERR_PARAM;
  *dib = nullptr;
  if (d->info.error) return static_cast<uint32_t>(d->info.error_code);
  if (d->hold && !d->complete) return 0;
  *dib = d->image;
  if (d->image) d->image_taken = true;
  return 0;
}

uint32_t KxGetImageHandleDIB(KxDecompressorHandle d, KxHandle *dib) { return KxGetImage(d, dib); }

uint32_t KxGetMask(KxDecompressorHandle d, KxHandle *dib) {
  if (!d || !dib) return KX_ERR_PARAM;
  *dib = nullptr;
  if (d->info.error) return static_cast<uint32_t>(d->info.error_code);
  *dib = d->mask;
  if (d->mask) d->mask_taken = true;
  return 0;
}

uint32_t KxGetMaskDIB(KxDecompressorHandle d, KxHandle *dib) { return KxGetMask(d, dib); }

// The caller's size field limits the copy and is put back afterwards, since the copy overwrites
// it.
uint32_t KxGetDecompressInfo(KxDecompressorHandle d, KxDecompressInfo *info) {
  if (!d || !info || info->size == 0) return KX_ERR_PARAM;
  KxDecompressInfo copy = d->info;
  if (d->hold && !d->complete) copy.updated = 0;
  uint32_t size = info->size;
  uint32_t n = size < sizeof copy ? size : static_cast<uint32_t>(sizeof copy);
  std::memcpy(info, &copy, n);
  info->size = size;
  return 0;
}

// Fills the info even when the result reports a failure, with zeros for what is unknown; only the
// argument checks at the start leave it untouched.
uint32_t KxGetImageInfo(const uint8_t *data, uint32_t n, KxImageInfo *info) {
  if (!info || info->size == 0) return KX_ERR_PARAM;
  if (!data || n < 2) return KX_ERR_INCOMPLETE;
  KxImageInfo out;
  std::memset(&out, 0, sizeof out);
  uint8_t v2 = 0, v3 = 0;
  uint32_t rc = StreamProbe(data, n, &v2, &v3);
  if (rc == 0) {
    out.version2 = v2, out.version3 = v3;
    out.format_tag = KX_TAG_ORX;
    // A version out of range gives the version bytes only.
    rc = StreamVersionCheck(data, n) == 0 ? StreamImageInfo(data, n, &out) : 0;
  } else if (rc != KX_ERR_INCOMPLETE) {
    rc = ForeignInfo(data, n, &out);
  }
  if (out.screen_height == 0 || out.screen_width == 0) {
    out.screen_height = out.height;
    out.screen_width = out.width;
  }
  uint32_t size = info->size;
  std::memcpy(info, &out, size < sizeof out ? size : sizeof out);
  info->size = size;
  return rc;
}

uint32_t KxQueryOrxImage(const uint8_t *data, uint32_t n) {
  if (!data) return KX_ERR_SHORT_PROBE;
  return StreamVersionCheck(data, n);
}

uint32_t KxGetMiniatureOffset(const uint8_t *data, uint32_t n, uint32_t *offset) {
  if (!offset) return KX_ERR_PARAM;
  *offset = 0;
  if (!data) return KX_ERR_SHORT_PROBE;
  if (uint32_t rc = StreamProbe(data, n, nullptr, nullptr)) return rc;
  // The records start after 8 bytes. Each step moves by header plus payload, and a record that
  // does not fit has already ended the walk, so p does not pass n. The offset reported is that of
  // the byte after the record that stops the search.
  uint32_t p = 8;
  while (p < n) {
    uint32_t h, t, len;
    if (RecordHeaderRead(data + p, n - p, &h, &t, &len)) return KX_ERR_INCOMPLETE;
    p += h + len;
    if (t == 7 || t == 11 || (t == 0 && len == 0)) {
      *offset = p;
      return 0;
    }
  }
  return KX_ERR_INCOMPLETE;
}

uint32_t KxSetDebug(KxDecompressorHandle d, uint32_t value) {
  if (d && d->dc) d->dc->debug = value;
  return 0;
}

// Null is accepted. DIBs already fetched are unlocked but not freed, as they belong to the caller.
uint32_t KxDestroyDecompressor(KxDecompressorHandle d) {
  if (!d) return 0;
  ReleaseDibs(d);
  DecoderFree(d->dc);
  DxFree(d);
  return 0;
}

uint32_t KxDecompressDone(KxDecompressorHandle d) { return KxDestroyDecompressor(d); }

uint32_t KxGetDecoderVersion(char *text) {
  if (!text) return KX_ERR_PARAM;
  // The buffer needs room for 6 bytes: two strings, each with its terminator. The literal is split
  // because \0 followed directly by 0 would be read as one octal escape.
  std::memcpy(text, "1.2\0" "0\0", 6);
  return 0;
}

uint32_t KxSetDecompressResourceBuffer(uint32_t, uint32_t) { return 0; }
uint32_t KxGetMiniatureDIB(uint32_t, uint32_t) { return KX_ERR_NOT_PROVIDED; }
uint32_t KxNewDIBDepth(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return KX_ERR_NOT_PROVIDED; }
uint32_t KxGetOptimalPalette(uint32_t, uint32_t, uint32_t) { return KX_ERR_NOT_PROVIDED; }

}  // extern "C"
