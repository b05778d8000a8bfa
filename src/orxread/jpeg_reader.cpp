// JPEG over libjpeg in its suspending mode: bytes arrive in pieces, libjpeg's
// errors jump back here, multi-scan files use the buffered-image mode. Kept in
// plain C style: no object with a destructor lives in a frame that a jump
// crosses.
#include <csetjmp>
#include <cstdio>
#include <cstring>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

#include "orxread/reader.h"

namespace orxread {
namespace {

// libjpeg's own working memory for one image.
constexpr long kMaxJpegMemory = 512l << 20;

struct JpegCtx {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  jpeg_source_mgr src;
  jmp_buf jump;
  ReaderInfo *info;
  uint8_t *buf;      // bytes held for libjpeg; the unread part starts at src.next_input_byte
  size_t cap;
  size_t skip;       // bytes libjpeg asked to skip that have not arrived yet
  uint8_t *rowbuf;
  bool created;
  bool dead;
  bool buffered;
  bool input_done;
  bool in_output;
  bool finish_pending;
  int last_pass;
  bool row_out;  // this call delivered its row and more are to come
};

JpegCtx *Ctx(j_common_ptr c) {
  return reinterpret_cast<JpegCtx *>(reinterpret_cast<char *>(c) - offsetof(JpegCtx, cinfo));
}

void ErrorExit(j_common_ptr c) { longjmp(Ctx(c)->jump, 1); }
void Silent(j_common_ptr) {}

void InitSource(j_decompress_ptr) {}
boolean FillInput(j_decompress_ptr) { return FALSE; }  // suspend until more bytes are appended
void SkipInput(j_decompress_ptr d, long n) {
  if (n <= 0) return;
  jpeg_source_mgr *s = d->src;
  if (static_cast<size_t>(n) <= s->bytes_in_buffer) {
    s->next_input_byte += n;
    s->bytes_in_buffer -= static_cast<size_t>(n);
    return;
  }
  JpegCtx *ctx = Ctx(reinterpret_cast<j_common_ptr>(d));
  ctx->skip += static_cast<size_t>(n) - s->bytes_in_buffer;
  s->next_input_byte += s->bytes_in_buffer;
  s->bytes_in_buffer = 0;
}
void TermSource(j_decompress_ptr) {}

// Keeps the unread bytes and appends new ones after them.
bool Append(JpegCtx *ctx, const uint8_t *data, uint32_t length) {
  size_t unread = ctx->src.bytes_in_buffer;
  if (ctx->skip) {
    size_t drop = ctx->skip < length ? ctx->skip : length;
    ctx->skip -= drop;
    data += drop;
    length -= static_cast<uint32_t>(drop);
  }
  if (length == 0) return true;  // nothing to add: leave libjpeg's place alone
  size_t need = unread + length;
  if (need > ctx->cap) {
    size_t cap = ctx->cap ? ctx->cap : 4096;
    while (cap < need) cap *= 2;
    auto *nb = static_cast<uint8_t *>(RdAlloc(ctx->info, cap));
    if (!nb) return false;
    if (unread) std::memcpy(nb, ctx->src.next_input_byte, unread);
    RdFree(ctx->info, ctx->buf);
    ctx->buf = nb;
    ctx->cap = cap;
  } else if (unread && ctx->src.next_input_byte != ctx->buf) {
    std::memmove(ctx->buf, ctx->src.next_input_byte, unread);
  }
  if (length) std::memcpy(ctx->buf + unread, data, length);
  ctx->src.next_input_byte = ctx->buf;
  ctx->src.bytes_in_buffer = need;
  return true;
}

// Looks for the frame marker: arithmetic-coded, lossless and hierarchical files are refused.
uint32_t CheckFrameMarker(const uint8_t *d, uint32_t n) {
  if (n < 1) return RD_NEED_DATA;
  if (d[0] != 0xFF) return RD_NOT_MINE;
  if (n < 2) return RD_NEED_DATA;
  if (d[1] != 0xD8) return RD_NOT_MINE;
  uint32_t p = 2;
  for (;;) {
    if (p >= n) return RD_NEED_DATA;
    if (d[p] != 0xFF) return 0;  // not a marker: libjpeg decides
    while (p < n && d[p] == 0xFF) ++p;
    if (p >= n) return RD_NEED_DATA;
    uint8_t m = d[p++];
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC)
      return (m == 0xC0 || m == 0xC1 || m == 0xC2) ? 0 : RD_UNSUPPORTED;
    if (m == 0xD9 || m == 0xDA) return 0;
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;
    if (n - p < 2) return RD_NEED_DATA;
    p += (d[p] << 8) | d[p + 1];
  }
}

// One row a call: the caller takes one row a call anyway, and the bytes stay
// buffered here, so a whole file given at once is not decoded into a queue
// of every row.
uint32_t ReadRows(JpegCtx *ctx, ReaderInfo *info) {
  j_decompress_ptr c = &ctx->cinfo;
  if (c->output_scanline < c->output_height) {
    JSAMPROW rows[1] = {ctx->rowbuf};
    if (jpeg_read_scanlines(c, rows, 1) == 0) return 0;
    if (uint32_t rc = info->row(info->row_user, static_cast<int32_t>(c->output_scanline) - 1, ctx->rowbuf))
      return rc;
    if (c->output_scanline < c->output_height) ctx->row_out = true;
  }
  return 0;
}

uint32_t Absorb(JpegCtx *ctx) {
  for (;;) {
    int r = jpeg_consume_input(&ctx->cinfo);
    if (r == JPEG_SUSPENDED) return 0;
    if (r == JPEG_REACHED_EOI) return 1;
  }
}

// A multi-scan file without progressive display: one output pass once all scans are in.
uint32_t FinalPass(JpegCtx *ctx, ReaderInfo *info) {
  j_decompress_ptr c = &ctx->cinfo;
  if (!ctx->input_done) {
    if (!Absorb(ctx)) return 0;
    ctx->input_done = true;
  }
  if (!ctx->in_output) {
    if (!jpeg_start_output(c, c->input_scan_number)) return 0;
    ctx->in_output = true;
  }
  if (uint32_t rc = ReadRows(ctx, info)) return rc;
  if (c->output_scanline < c->output_height) return 0;
  if (!jpeg_finish_output(c)) return 0;
  return RD_IMAGE_DONE;
}

// Progressive display: one output pass per scan that has arrived.
uint32_t ScanPasses(JpegCtx *ctx, ReaderInfo *info) {
  j_decompress_ptr c = &ctx->cinfo;
  for (;;) {
    if (ctx->finish_pending) {
      if (!jpeg_finish_output(c)) return 0;
      ctx->finish_pending = false;
      ctx->in_output = false;
      if (jpeg_input_complete(c)) return RD_IMAGE_DONE;
    }
    if (!ctx->in_output) {
      Absorb(ctx);
      if (c->input_scan_number == 0) return 0;
      // The newest scan was already shown in full: wait for the next one.
      if (!jpeg_input_complete(c) && c->input_scan_number == ctx->last_pass &&
          c->input_iMCU_row >= c->total_iMCU_rows)
        return 0;
      if (!jpeg_start_output(c, c->input_scan_number)) return 0;
      ctx->in_output = true;
      ctx->last_pass = c->input_scan_number;
      info->pass = ctx->last_pass;
    }
    if (uint32_t rc = ReadRows(ctx, info)) return rc;
    if (c->output_scanline < c->output_height) return 0;
    ctx->finish_pending = true;
  }
}

uint32_t MapError(int code) {
  if (code == JERR_SOF_UNSUPPORTED) return RD_UNSUPPORTED;
  if (code == JERR_OUT_OF_MEMORY) return RD_NO_MEMORY;
  return RD_NOT_MINE;
}

void DropDecompressor(JpegCtx *ctx) {
  if (ctx->created) jpeg_destroy_decompress(&ctx->cinfo);
  ctx->created = false;
  ctx->dead = true;
}

uint32_t CreateUnderJump(JpegCtx *ctx, ReaderInfo *info, const uint8_t *data, uint32_t length) {
  j_decompress_ptr c = &ctx->cinfo;
  jpeg_create_decompress(c);
  ctx->created = true;
  c->mem->max_memory_to_use = kMaxJpegMemory;
  ctx->src.init_source = InitSource;
  ctx->src.fill_input_buffer = FillInput;
  ctx->src.skip_input_data = SkipInput;
  ctx->src.resync_to_restart = jpeg_resync_to_restart;
  ctx->src.term_source = TermSource;
  // The header is read where the bytes are: a creation that runs short is
  // made again from the start with more bytes, so nothing needs keeping.
  ctx->src.next_input_byte = data;
  ctx->src.bytes_in_buffer = length;
  c->src = &ctx->src;
  int r = jpeg_read_header(c, TRUE);
  if (r == JPEG_SUSPENDED) return RD_NEED_DATA;
  if (r != JPEG_HEADER_OK) return RD_NOT_MINE;
  int depth;
  if (c->jpeg_color_space == JCS_GRAYSCALE) {
    c->out_color_space = JCS_GRAYSCALE;
    depth = 8;
  } else if (c->jpeg_color_space == JCS_YCbCr || c->jpeg_color_space == JCS_RGB) {
    c->out_color_space = JCS_EXT_BGR;
    depth = 24;
  } else {
    return RD_NOT_MINE;  // CMYK and YCCK
  }
  if (static_cast<uint64_t>(c->image_width) * c->image_height > kMaxPixels) return RD_UNSUPPORTED;
  ctx->buffered = jpeg_has_multiple_scans(c);
  c->buffered_image = ctx->buffered ? TRUE : FALSE;
  jpeg_calc_output_dimensions(c);
  size_t row = (static_cast<size_t>(c->output_width) * c->output_components + 3) & ~static_cast<size_t>(3);
  ctx->rowbuf = static_cast<uint8_t *>(RdAllocZero(info, row));
  if (!ctx->rowbuf) return RD_NO_MEMORY;
  if (!jpeg_start_decompress(c)) return RD_NEED_DATA;
  info->height = static_cast<int32_t>(c->output_height);
  info->width = static_cast<int32_t>(c->output_width);
  info->depth = depth;
  if (depth == 8) {
    info->palette = static_cast<uint8_t *>(RdAlloc(info, 256 * 4));
    if (!info->palette) return RD_NO_MEMORY;
    for (int i = 0; i < 256; ++i) {
      info->palette[i * 4 + 0] = info->palette[i * 4 + 1] = info->palette[i * 4 + 2] = static_cast<uint8_t>(i);
      info->palette[i * 4 + 3] = 0;
    }
    info->palette_count = 256;
  }
  info->passes = 1;
  info->pass = 1;
  info->pass_height = info->height;
  info->pass_width = info->width;
  info->row_step = 1;
  info->bottom_up = 0;
  info->rows_kept = 1;  // one row a call, into rowbuf, which only the next call rewrites
  return 0;
}

}  // namespace

uint32_t JpegCreate(void **handle, ReaderInfo *info, const uint8_t *data, uint32_t length, uint32_t *consumed) {
  if (!data || !consumed) return RD_BAD_ARG;
  if (length == 0) return RD_NEED_DATA;
  if (!info->allocate || !info->release || !info->move) return RD_BAD_ARG;
  if (uint32_t rc = CheckFrameMarker(data, length)) return rc;
  auto *ctx = static_cast<JpegCtx *>(RdAllocZero(info, sizeof(JpegCtx)));
  if (!ctx) return RD_NO_MEMORY;
  *handle = ctx;
  ctx->info = info;
  RdClearFrameFields(info);
  ctx->cinfo.err = jpeg_std_error(&ctx->err);
  ctx->err.error_exit = ErrorExit;
  ctx->err.output_message = Silent;
  if (setjmp(ctx->jump)) {
    uint32_t rc = MapError(ctx->err.msg_code);
    DropDecompressor(ctx);
    return rc;
  }
  uint32_t rc = CreateUnderJump(ctx, info, data, length);
  if (rc) return rc;
  // Bytes beyond the header go back to the caller, who offers them to input.
  *consumed = static_cast<uint32_t>(ctx->src.next_input_byte - data);
  ctx->src.bytes_in_buffer = 0;
  ctx->src.next_input_byte = ctx->buf;
  return 0;
}

uint32_t JpegInput(void *handle, ReaderInfo *info, const uint8_t *data, uint32_t length) {
  auto *ctx = static_cast<JpegCtx *>(handle);
  if (!ctx || !info || !info->row || !data) return RD_BAD_ARG;
  if (ctx->dead) return RD_NOT_MINE;
  ctx->info = info;
  info->consumed = length;
  if (setjmp(ctx->jump)) {
    DropDecompressor(ctx);
    return RD_NOT_MINE;
  }
  // With nothing held back, libjpeg reads the caller's bytes where they are;
  // only what it cannot finish is copied, and bytes beyond the row go back.
  bool direct = ctx->src.bytes_in_buffer == 0 && ctx->skip == 0;
  if (direct) {
    ctx->src.next_input_byte = data;
    ctx->src.bytes_in_buffer = length;
  } else if (!Append(ctx, data, length)) {
    return RD_NO_MEMORY;
  }
  ctx->row_out = false;
  j_decompress_ptr c = &ctx->cinfo;
  uint32_t rc;
  if (!ctx->buffered) {
    rc = ReadRows(ctx, info);
    if (!rc && c->output_scanline >= c->output_height) rc = RD_IMAGE_DONE;
  } else {
    rc = info->option ? ScanPasses(ctx, info) : FinalPass(ctx, info);
  }
  if (direct) {
    size_t left = ctx->src.bytes_in_buffer;
    if (rc == 0 && ctx->row_out) {
      info->consumed = length - static_cast<uint32_t>(left);
      ctx->src.bytes_in_buffer = 0;
    } else {
      const uint8_t *from = ctx->src.next_input_byte;
      ctx->src.bytes_in_buffer = 0;
      ctx->src.next_input_byte = ctx->buf;
      if (left && !Append(ctx, from, static_cast<uint32_t>(left))) return RD_NO_MEMORY;
    }
  }
  return rc;
}

void JpegDestroy(void **handle, ReaderInfo *info) {
  auto *ctx = static_cast<JpegCtx *>(*handle);
  if (ctx) {
    if (ctx->created) jpeg_destroy_decompress(&ctx->cinfo);
    RdFree(info, ctx->buf);
    RdFree(info, ctx->rowbuf);
    RdFree(info, ctx);
  }
  *handle = nullptr;
}

}  // namespace orxread
