// JPEG, GIF and BMP input through liborxread.so, which is loaded from the
// folder of this library the first time foreign input needs it.
#include <dlfcn.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "orxdec/decoder.h"
#include "orxdec/tone_curve.h"

namespace orxdec {
namespace {

using CreateFn = uint32_t (*)(KxfirReader **, const KxfirOpenRecord *, KxfirFrame *, const uint8_t *, uint32_t,
                              uint32_t *);
using InputFn = uint32_t (*)(KxfirReader *, KxfirFrame *, const uint8_t *, uint32_t);
using DestroyFn = uint32_t (*)(KxfirReader *);
using InfoFn = uint32_t (*)(KxfirFrame *, const uint8_t *, uint32_t);
using SetEnvFn = uint32_t (*)(const KxEnvironment *);

CreateFn g_create;
InputFn g_input;
DestroyFn g_destroy;
InfoFn g_info;

// Null until OrxreadLoader first manages to open the library. A failed open leaves it null, so the
// next call tries again.
void *g_library;

// Binds the four reader functions, stopping at the first that is missing.
uint32_t ForeignBind() {
  // Pointers bound by an earlier call are kept, so repeated calls cost four null checks. After a
  // failure, the next call resumes at the first pointer that is still null.
  if (!g_create && !(g_create = reinterpret_cast<CreateFn>(OrxreadLoader("KxfirCreate")))) return KX_NO_READER;
  if (!g_input && !(g_input = reinterpret_cast<InputFn>(OrxreadLoader("KxfirInput")))) return KX_NO_READER;
  if (!g_destroy && !(g_destroy = reinterpret_cast<DestroyFn>(OrxreadLoader("KxfirDestroy")))) return KX_NO_READER;
  if (!g_info && !(g_info = reinterpret_cast<InfoFn>(OrxreadLoader("KxfirGetInfo")))) return KX_NO_READER;
  return 0;
}

struct Pair {
  uint32_t from, to;
};
// The {0, 0} pair ends the search in TranslateReaderCode, so new pairs go before it. Not each
// target is a failure: ForeignInput takes KX_ERR_INCOMPLETE as a request for more bytes, and
// KX_END and KX_NEXT_IMAGE as progress.
const Pair kReaderCodes[] = {
    {KXFIR_ERR_PARAM, KX_ERR_PARAM},         {KXFIR_ERR_DATA, KX_ERR_DATA},
    {KXFIR_ERR_MEMORY, KX_ERR_MEMORY},       {KXFIR_NEED_DATA, KX_ERR_INCOMPLETE},
    {KXFIR_UNKNOWN_FORMAT, KX_ERR_FOREIGN_UNKNOWN}, {KXFIR_IMAGE_DONE, KX_END},
    {KXFIR_UNSUPPORTED, KX_ERR_FOREIGN_UNSUPPORTED}, {KXFIR_FRAME_DONE, KX_NEXT_IMAGE},
    {0, 0},
};

// Makes room for at least need bytes without keeping the old contents, so a buffer must be
// refilled after it grows. A failed allocation leaves a null pointer with capacity 0, which keeps
// the pair consistent for a later attempt.
bool Grow(uint8_t **buf, size_t *cap, size_t need) {
  if (*cap >= need) return true;
  DxFree(*buf);
  *buf = static_cast<uint8_t *>(DxAlloc(need));
  *cap = *buf ? need : 0;
  return *buf != nullptr;
}

// Settles the palette mode of the image and its output palette.
uint32_t ChoosePalette(DecoderContext *dc) {
  ImageDescription &d = dc->desc;
  const KxfirFrame &f = dc->frame;
  int32_t mode = dc->base_mode;
  bool has_table = f.depth <= 8 && d.palette_count > 0;
  if (mode == 3 && dc->out_bits == 4) return KX_ERR_PARAM;
  // Sixteen entries are all that 4-bit output can index. An image with 200 colours switches to the
  // caller's palette, or fails if the caller gave none.
  if (mode == 1 && dc->out_bits == 4 && d.palette_count > 16) {
    if (!dc->caller_count) return KX_ERR_PARAM;
    mode = 2;
  }
  // Mode 1 uses the image's own table. A 24-bit image has none, so it falls back to the caller's
  // palette (2) or, without one, the built-in palette (3).
  if (mode == 1 && !has_table) mode = dc->caller_count ? 2 : 3;
  // Tested a second time because the fallback above can turn mode 1 into 3, and the 256 built-in
  // colours do not fit 4-bit output.
  if (mode == 3 && dc->out_bits == 4) return KX_ERR_PARAM;
  dc->mode = mode;
  d.palette_mode = mode;
  // Tone curves and scaling work on RGB values, so the image's indices can pass through only when
  // neither applies. SetUpImage must therefore set out.scaling before it calls this function.
  dc->keep_indices = mode == 1 && !dc->out.tone_set && !dc->out.scaling;
  // The image's table stays in the description for the pixels; the output palette replaces it below.
  std::memcpy(dc->source_palette, d.palette, sizeof d.palette);
  if (mode == 2) {
    // Cleared first so that entries beyond the caller's count are zero and not leftovers of the
    // image's table.
    std::memset(d.palette, 0, sizeof d.palette);
    std::memcpy(d.palette, dc->caller_palette, static_cast<size_t>(dc->caller_count) * 4);
    d.palette_count = dc->caller_count;
  } else if (mode == 3) {
    BuiltInPalette(d.palette);
    d.palette_count = 256;
  }
  return 0;
}

// The first frame of an image: its description and the row buffers.
uint32_t SetUpImage(DecoderContext *dc) {
  const KxfirFrame &f = dc->frame;
  ImageDescription &d = dc->desc;
  std::memset(&d, 0, sizeof d);
  if (f.width <= 0 || f.height <= 0) return KX_ERR_DATA;
  if (f.depth != 1 && f.depth != 4 && f.depth != 8 && f.depth != 16 && f.depth != 24 && f.depth != 32)
    return KX_ERR_PARAM;
  d.height = f.height, d.width = f.width;
  d.format_tag = f.tag;
  if (f.palette && f.depth <= 8) {
    // The count is clamped to 0..256, but the copy below takes all 256 entries whatever the count,
    // so the reader's table has to be that long.
    d.palette_count = f.palette_count < 0 ? 0 : f.palette_count > 256 ? 256 : f.palette_count;
    std::memcpy(d.palette, f.palette, 256 * 4);
  }
  // Resizing scales the logical screen; the frame and its offsets follow.
  const int32_t sw = f.screen_width ? f.screen_width : f.width, sh = f.screen_height ? f.screen_height : f.height;
  int32_t ow = sw, oh = sh;
  if (dc->out.resize_flags)
    OutputSize(dc->out, dc->out_bits, (dc->flags & KX_F_DITHER) != 0, sw, sh, &ow, &oh);
  // Rounds to nearest, in 64 bits so that the product cannot overflow. A frame 100 wide on a 300
  // wide screen resized to 200 gives (100 * 200 + 150) / 300 = 67, where plain division would give
  // 66.
  auto scale = [](int64_t v, int64_t to, int64_t from) { return static_cast<int32_t>((v * to + from / 2) / from); };
  d.width = scale(f.width, ow, sw), d.height = scale(f.height, oh, sh);
  // A narrow frame can round down to nothing: width 1 with the screen going from 300 to 100 gives
  // (100 + 150) / 300 = 0.
  if (d.width < 1) d.width = 1;
  if (d.height < 1) d.height = 1;
  // Compares the real sizes, so a resize request that leaves this frame's size unchanged still
  // takes the direct path in ConvertRow.
  dc->out.scaling = d.width != f.width || d.height != f.height;
  dc->out.bottom_up = f.bottom_up != 0;
  if (uint32_t rc = ChoosePalette(dc)) return rc;
  d.transparent_index = kNoIndex;
  // An override inside the palette wins over the frame's own index. The count tested is the one
  // ChoosePalette left behind, for example 256 in mode 3.
  if (dc->transparent_override < static_cast<uint32_t>(d.palette_count)) d.transparent_index = dc->transparent_override;
  else if (f.transparent) d.transparent_index = static_cast<uint32_t>(f.transparent_index);
  if (d.transparent_index != kNoIndex && dc->caller_background && d.transparent_index < 256) {
    // The image's own entries of the transparent colour show the caller's
    // background: in the pixels mapped from them, and in the table kept
    // with the indices.
    uint8_t *t = dc->source_palette + d.transparent_index * 4;
    // Copied out because the loop overwrites the very entry the key comes from; comparing against
    // the table itself would miss later duplicates of the colour.
    uint8_t key[3] = {t[0], t[1], t[2]};
    // Taken from the frame again, since d.palette_count may by now describe the caller's or the
    // built-in palette.
    const int count = f.palette_count < 0 ? 0 : f.palette_count > 256 ? 256 : f.palette_count;
    for (uint8_t *table : {dc->source_palette, dc->keep_indices ? d.palette : nullptr}) {
      for (int i = 0; table && i < count; ++i) {
        uint8_t *e = table + i * 4;
        if (e[0] == key[0] && e[1] == key[1] && e[2] == key[2]) {
          e[0] = dc->caller_background_rgb & 0xFF;
          e[1] = (dc->caller_background_rgb >> 8) & 0xFF;
          e[2] = (dc->caller_background_rgb >> 16) & 0xFF;
        }
      }
    }
  }
  d.loop_present = f.loop_present, d.loop_count = f.loop_count;
  d.control_present = f.control_present, d.delay = f.delay, d.disposal = f.disposal;
  d.left = scale(f.left, ow, sw), d.top = scale(f.top, oh, sh);
  d.screen_width = ow, d.screen_height = oh;
  d.background = f.background;
  // ConvertRow fills rgb at the source width while rows go out at the output width, so the buffers
  // are sized for the wider of the two.
  const size_t widest = static_cast<size_t>(f.width > d.width ? f.width : d.width);
  size_t out = (widest * dc->out_bits + 7) / 8 + 4;
  if (!Grow(&dc->row, &dc->row_cap, out)) return KX_ERR_MEMORY;
  // One bit per pixel, rounded up to whole 4-byte units: 33 pixels take 8 bytes.
  if (!Grow(&dc->mask_row, &dc->mask_cap, (widest + 31) / 32 * 4)) return KX_ERR_MEMORY;
  if (uint32_t rc = OutputSetUp(dc, d.width)) return rc;
  if (!Grow(&dc->out.rgb, &dc->out.rgb_cap, widest * 3 + 4)) return KX_ERR_MEMORY;
  if (dc->out.scaling)
    if (uint32_t rc = ScalingSetUp(dc, f.width, f.height)) return rc;
  // Set last, because it allows ForeignInput to call ScaledRow, which needs the buffers and
  // resamplers prepared above.
  dc->header_seen = true;
  dc->current_tag = f.tag;
  return 0;
}

// Source pixel x of a delivered row: its palette index (or -1) and colour.
void SourcePixel(const KxfirFrame &f, const uint8_t *source_palette, int x, int *index, uint8_t rgb[3]) {
  const uint8_t *p = f.row;
  *index = -1;
  switch (f.depth) {
    // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
    case 1: *index = (p[x / 8] >> (7 - x % 8)) & 1; break;
    case 4: *index = (p[x / 2] >> (x % 2 ? 0 : 4)) & 15; break;
    case 8: *index = p[x]; break;
    case 16: {
      uint32_t v = p[x * 2] | (p[x * 2 + 1] << 8);
      // 5-5-5, each channel times 8: the low three bits stay 0, as 16-bit output drops them.
      rgb[0] = static_cast<uint8_t>(((v >> 10) & 31) << 3);
      rgb[1] = static_cast<uint8_t>(((v >> 5) & 31) << 3);
      rgb[2] = static_cast<uint8_t>((v & 31) << 3);
      return;
    }
    // 24 and 32 bits are stored blue, green, red; a fourth byte is ignored. The index stays -1, so
    // ConvertRow treats these pixels as opaque.
    default: {
      const uint8_t *q = p + x * (f.depth / 8);
      rgb[0] = q[2], rgb[1] = q[1], rgb[2] = q[0];
      return;
    }
  }
  // Colours come from the image's saved table, not from d.palette, which may already hold the
  // output palette.
  const uint8_t *e = source_palette + (*index & 0xFF) * 4;
  rgb[0] = e[0], rgb[1] = e[1], rgb[2] = e[2];
}

// The next output row of the resamplers, as the region to report.
bool ScaledRow(DecoderContext *dc) {
  OutputState &o = dc->out;
  if (!o.scaling || !ResamplerTake(&o.colour, o.scaled)) return false;
  const ImageDescription &d = dc->desc;
  const int w = d.width;
  // Relies on produced already counting the row just taken. With a height of 10 and produced at 1,
  // y is 9 for a bottom-up image and 0 otherwise.
  const int32_t y = o.bottom_up ? d.height - o.colour.produced : o.colour.produced - 1;
  std::memset(dc->mask_row, 0, dc->mask_cap);
  if (ResamplerTake(&o.mask, o.mask_scaled)) {
    // A pixel stays opaque only where all it was made of was opaque.
    for (int x = 0; x < w; ++x)
      if (o.mask_scaled[x] == 255) dc->mask_row[x / 8] |= 0x80 >> (x % 8);
  }
  if (o.tone_set) ToneCurveApply(o.scaled, 1, 0, w, 3, o.tone);
  OutputEmitRow(dc, o.scaled, dc->row);
  // The region points into dc->row and dc->mask_row, which the next row overwrites, so it must be
  // used before decoding goes on.
  dc->region = {1, w, y, 0, static_cast<int32_t>(dc->out_bits), dc->row,
                dc->mask_switch && d.transparent_index != kNoIndex ? dc->mask_row : nullptr};
  return true;
}

// Converts the available row; true with the region set when an output row is ready.
bool ConvertRow(DecoderContext *dc) {
  const KxfirFrame &f = dc->frame;
  const ImageDescription &d = dc->desc;
  OutputState &o = dc->out;
  const int w = o.scaling ? f.width : d.width;
  uint8_t *rgb = o.rgb;
  std::memset(dc->mask_row, 0, dc->mask_cap);
  for (int x = 0; x < w; ++x) {
    int index;
    SourcePixel(f, dc->source_palette, x, &index, rgb + x * 3);
    const bool opaque = index < 0 || static_cast<uint32_t>(index) != d.transparent_index;
    if (o.scaling) o.mask_bytes[x] = opaque ? 255 : 0;
    else if (opaque) dc->mask_row[x / 8] |= 0x80 >> (x % 8);
    if (!dc->keep_indices) continue;
    // The image's own indices go out unchanged.
    uint8_t v = static_cast<uint8_t>(index);
    // With 4-bit output the even pixel writes the whole byte and the odd one adds the low half, so
    // x must run upwards: indices 5 and 12 give 0x50, then 0x5C.
    if (dc->out_bits == 8) dc->row[x] = v;
    else if (x % 2 == 0) dc->row[x / 2] = static_cast<uint8_t>(v << 4);
    else dc->row[x / 2] = static_cast<uint8_t>(dc->row[x / 2] | (v & 15));
  }
  if (o.scaling) {
    // Colour and mask are fed in step so that their output rows match. One source row may complete
    // no output row, in which case the result is false and ForeignInput goes on to the next.
    ResamplerFeed(&o.colour, rgb);
    ResamplerFeed(&o.mask, o.mask_bytes);
    return ScaledRow(dc);
  }
  if (!dc->keep_indices) {
    if (o.tone_set) ToneCurveApply(rgb, 1, 0, w, 3, o.tone);
    OutputEmitRow(dc, rgb, dc->row);
  }
  // A row of an early interlace pass stands for several rows, cut off at the bottom edge: height
  // 10, row 8 and step 8 report 2 rows.
  int32_t step = f.row_step > 1 ? f.row_step : 1;
  int32_t rows = d.height - f.row_index < step ? d.height - f.row_index : step;
  dc->region = {rows, d.width, f.row_index, 0, static_cast<int32_t>(dc->out_bits), dc->row,
                dc->mask_switch && d.transparent_index != kNoIndex ? dc->mask_row : nullptr};
  return true;
}

// Bytes waiting in the buffer go back to the caller when they came from this call.
void HandBack(DecoderContext *dc, uint32_t *consumed) {
  // The buffer's tail holds the newest bytes, so fill <= *consumed means all of them came from
  // this call. With 500 consumed and 120 waiting, 380 are reported; with only 50 consumed, some
  // are older and the buffer is kept.
  if (dc->fill && dc->fill <= *consumed) {
    *consumed -= dc->fill;
    dc->fill = 0;
  }
}

}  // namespace

// These three open the steps above to code outside the unnamed namespace. Set-up has to succeed
// before a row is converted, and pending scaled rows are taken before the next source row is fed.
uint32_t FrameSetUp(DecoderContext *dc) { return SetUpImage(dc); }
bool FrameConvertRow(DecoderContext *dc) { return ConvertRow(dc); }
bool FramePendingRow(DecoderContext *dc) { return ScaledRow(dc); }

// Looks up its own address to learn which file it was loaded from, then swaps the file name:
// /a/b/x.so leads to /a/b/liborxread.so. The full path keeps dlopen from searching the system's
// library folders.
void *OrxreadLoader(const char *name) {
  if (!g_library) {
    Dl_info self;
    if (!dladdr(reinterpret_cast<void *>(&OrxreadLoader), &self) || !self.dli_fname) return nullptr;
    std::string path = self.dli_fname;
    size_t slash = path.rfind('/');
    path = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/liborxread.so";
    g_library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!g_library) return nullptr;
    // Runs once, straight after loading and before any reader function is handed out. A library
    // without this symbol is still accepted.
    if (auto set_env = reinterpret_cast<SetEnvFn>(dlsym(g_library, "KxSetEnvironment"))) set_env(&g_env);
  }
  return dlsym(g_library, name);
}

uint32_t TranslateReaderCode(uint32_t code) {
  if (code == 0) return 0;
  for (const Pair *p = kReaderCodes; p->from; ++p)
    if (p->from == code) return p->to;
  // Non-zero codes absent from the table all end up here.
  return KX_ERR_INTERNAL;
}

// Starts from a zeroed frame. On a reader error only format_tag is written to info; the other
// fields keep what the caller had in them.
uint32_t ForeignInfo(const uint8_t *data, uint32_t length, KxImageInfo *info) {
  if (uint32_t rc = ForeignBind()) return rc;
  KxfirFrame f{};
  f.size = KXFIR_FRAME_FULL_SIZE;
  uint32_t rc = TranslateReaderCode(g_info(&f, data, length));
  info->format_tag = f.tag;
  if (rc) return rc;
  info->height = f.height, info->width = f.width, info->has_image = 1;
  info->transparent = f.transparent != 0;
  info->bits = f.depth;
  info->several = f.passes > 1;
  info->loop_present = f.loop_present, info->loop_count = f.loop_count;
  info->screen_height = f.screen_height, info->screen_width = f.screen_width;
  return 0;
}

// Gathers bytes in dc->buf until g_create accepts them, then loops until there is a row, an image
// boundary, an error or a lack of input. Each turn first drains scaled rows, then reports a
// boundary, then converts a waiting row, and only then feeds the reader.
uint32_t ForeignInput(DecoderContext *dc, const uint8_t *data, uint32_t n, uint32_t *consumed) {
  *consumed = 0;
  if (!dc->reader) {
    if (uint32_t rc = ForeignBind()) return rc;
    for (;;) {
      uint32_t k = n - *consumed;
      if (k > kForeignPiece) k = kForeignPiece;
      if (k > kInputBuffer - dc->fill) k = kInputBuffer - dc->fill;
      std::memcpy(dc->buf + dc->fill, data + *consumed, k);
      dc->fill += k, *consumed += k;
      // Resized rows are made in their final order: no pass-by-pass rows then.
      bool passes = (dc->flags & KX_F_INCREMENTAL) && !dc->out.resize_flags;
      KxfirOpenRecord open = {sizeof open, passes ? 1u : 0u, dc->requested_tag};
      std::memset(&dc->frame, 0, sizeof dc->frame);
      dc->frame.size = KXFIR_FRAME_FULL_SIZE;
      uint32_t used = 0;
      uint32_t rc = TranslateReaderCode(g_create(&dc->reader, &open, &dc->frame, dc->buf, dc->fill, &used));
      if (rc == KX_ERR_INCOMPLETE) {
        // A full buffer leaves no room to add anything, so asking for more input would never get
        // further.
        if (dc->fill == kInputBuffer) return KX_ERR_DATA;
        if (*consumed == n) return KX_NEED_INPUT;
        continue;
      }
      if (rc) return rc;
      if (used > dc->fill) used = dc->fill;
      std::memmove(dc->buf, dc->buf + used, dc->fill - used);
      dc->fill -= used;
      dc->current_tag = dc->requested_tag = dc->frame.tag;
      dc->new_image = true;
      break;
    }
  }
  for (;;) {
    // Enlarging can yield several output rows from one source row; they are drained one per call
    // before the next source row is fed.
    if (dc->header_seen && ScaledRow(dc)) {
      HandBack(dc, consumed);
      return KX_REGION_READY;
    }
    // Waits until the last row has been converted, as the reader can deliver a row together with
    // the end code. end_seen stays set, so further calls report KX_END again, while next_seen is
    // used up here.
    if (!dc->frame_avail && (dc->end_seen || dc->next_seen)) {
      HandBack(dc, consumed);
      if (dc->end_seen) return KX_END;
      dc->next_seen = false;
      dc->new_image = true;
      return KX_NEXT_IMAGE;
    }
    if (dc->frame_avail) {
      dc->frame_avail = false;
      if (dc->new_image) {
        if (uint32_t rc = SetUpImage(dc)) {
          ForeignDestroy(dc);
          return rc;
        }
        dc->new_image = false;
      }
      const KxfirFrame &f = dc->frame;
      // When scaling, desc holds the output size, so the source size is read from the resampler.
      const int32_t src_w = dc->out.scaling ? dc->out.colour.src_w : dc->desc.width;
      const int32_t src_h = dc->out.scaling ? dc->out.colour.src_rows : dc->desc.height;
      // The buffers were sized by the image's first frame, so rows of another width or outside its
      // height are dropped.
      if (f.width != src_w || f.row_index < 0 || f.row_index >= src_h) continue;
      if (!ConvertRow(dc)) continue;
      HandBack(dc, consumed);
      return KX_REGION_READY;
    }
    const uint8_t *offer;
    uint32_t count;
    // Buffered bytes precede those still in data, so they are offered first to keep the stream in
    // order.
    bool from_buffer = dc->fill > 0;
    if (from_buffer) {
      offer = dc->buf, count = dc->fill;
    } else {
      offer = data + *consumed;
      count = n - *consumed < kForeignPiece ? n - *consumed : kForeignPiece;
    }
    dc->frame.size = KXFIR_FRAME_FULL_SIZE;
    // Carries the number offered into the call and the number used out of it, so it is set again
    // each time.
    dc->frame.consumed = static_cast<int32_t>(count);
    uint32_t rc = TranslateReaderCode(g_input(dc->reader, &dc->frame, offer, count));
    uint32_t used = dc->frame.consumed < 0 ? 0 : static_cast<uint32_t>(dc->frame.consumed);
    if (used > count) used = count;
    if (from_buffer) {
      std::memmove(dc->buf, dc->buf + used, dc->fill - used);
      dc->fill -= used;
    } else {
      *consumed += used;
    }
    // More bytes are needed, or the reader took none of these: add to what it left.
    if (rc == KX_ERR_INCOMPLETE || (rc == 0 && used == 0 && !dc->frame.row_present)) {
      if (!from_buffer && used < count) {  // keep what the reader left and add to it
        // The buffer is empty on this path, so the rest goes to its start. It fits as long as
        // kForeignPiece does not exceed kInputBuffer.
        std::memcpy(dc->buf, data + *consumed, count - used);
        dc->fill = count - used;
        *consumed += count - used;
      }
      uint32_t k = n - *consumed;
      if (k > kForeignPiece) k = kForeignPiece;
      if (k > kInputBuffer - dc->fill) k = kInputBuffer - dc->fill;
      // Nothing could be added: either the buffer is full and the reader still makes no progress,
      // or the caller's input has run out.
      if (k == 0) return dc->fill == kInputBuffer ? KX_ERR_DATA : KX_NEED_INPUT;
      std::memcpy(dc->buf + dc->fill, data + *consumed, k);
      dc->fill += k, *consumed += k;
      continue;
    }
    // Only noted here, so that a row arriving with the same code is still converted before the
    // boundary is reported.
    if (rc == KX_END) dc->end_seen = true;
    else if (rc == KX_NEXT_IMAGE) dc->next_seen = true;
    else if (rc) {
      ForeignDestroy(dc);
      return rc;
    }
    if (dc->frame.row_present) dc->frame_avail = true;
  }
}

// Can be called repeatedly, as the reader is cleared afterwards. A waiting row is dropped with its
// reader, while buffered bytes and the end flags are left as they are.
void ForeignDestroy(DecoderContext *dc) {
  if (dc->reader && g_destroy) g_destroy(dc->reader);
  dc->reader = nullptr;
  dc->frame_avail = false;
}

}  // namespace orxdec
