// The decoder object: creation, the input step that routes bytes to the Orx
// framing or to orxread, and the image description.
#include <cstdlib>
#include <cstring>

#include "orxdec/block.h"
#include "orxdec/decoder.h"

namespace orxdec {

namespace {
// Creates, feeds and frees the decoder context. DecoderCreate checks the output format and settles
// the palette mode; DecoderInput then takes the stream in pieces of any size, uses the first two
// bytes to choose a reader when no format was set, and passes the rest to that reader. The choice,
// the buffered bytes and the error latch live in the context, so they carry over between calls.
// Memory comes from the replaceable callbacks in g_env.
void *HeapAllocate(size_t n) { return std::malloc(n); }
void HeapRelease(void *p) { std::free(p); }
}  // namespace

KxEnvironment g_env = {sizeof(KxEnvironment), HeapAllocate, HeapRelease};

void *DxAlloc(size_t bytes) {
  // A size of 0 asks for one byte, so a null result can be read as failure. DecoderCreate relies
  // on the zeroing for the fields it does not set.
  void *p = g_env.allocate(bytes ? bytes : 1);
  if (p) std::memset(p, 0, bytes ? bytes : 1);
  return p;
}

void DxFree(void *p) {
  if (p) g_env.release(p);
}

uint32_t DecoderCreate(DecoderContext **out, uint32_t depth, uint32_t flags, const uint8_t *palette,
                       uint32_t count) {
  *out = nullptr;
  if (depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) return KX_ERR_PARAM;
  if (depth > 8) palette = nullptr, count = 0;
  if (palette && (count == 0 || count > (depth == 4 ? 16u : 256u))) return KX_ERR_PARAM;
  int32_t mode = 0;
  if (depth <= 8) {
    if (palette) mode = (flags & KX_F_FIXED_PAL) ? 2 : 1;
    else mode = (flags & KX_F_FIXED_PAL) ? 3 : 1;
    // Mode 3 needs all 256 entries of the built-in palette, which 4-bit output cannot index.
    if (mode == 3 && depth != 8) return KX_ERR_PARAM;
  }
  auto *dc = static_cast<DecoderContext *>(DxAlloc(sizeof(DecoderContext)));
  if (!dc) return KX_ERR_MEMORY;
  dc->out_bits = depth;
  dc->base_mode = mode;
  if (palette) {
    for (uint32_t i = 0; i < count; ++i) {
      dc->caller_palette[i * 4] = palette[i * 4];
      dc->caller_palette[i * 4 + 1] = palette[i * 4 + 1];
      dc->caller_palette[i * 4 + 2] = palette[i * 4 + 2];
    }
    dc->caller_count = static_cast<int32_t>(count);
  }
  // Whole wins over incremental when both are set.
  dc->flags = (flags & KX_F_WHOLE) ? (flags & ~static_cast<uint32_t>(KX_F_INCREMENTAL)) : flags;
  dc->mask_switch = (flags & KX_F_MASK) != 0;
  dc->debug = 34;
  dc->requested_tag = dc->current_tag = KX_TAG_AUTO;
  dc->transparent_override = kNoIndex;
  dc->desc.background = -1;
  *out = dc;
  return 0;
}

uint32_t DecoderInput(DecoderContext *dc, const uint8_t *data, uint32_t n, uint32_t *consumed) {
  *consumed = 0;
  dc->begun = true;
  // The latched code is returned before any byte is taken, so a failed stream stays failed.
  if (dc->latched) return dc->latched;
  if (!dc->first_scanned) {
    dc->first_scanned = true;
    // A stream promised whole must be whole records from the start.
    if ((dc->flags & KX_F_WHOLE) && n >= 2 && data[0] == 'K' && data[1] == 'X' && StreamScanWhole(data, n))
      return dc->latched = KX_ERR_DATA;
    if (dc->flags & KX_F_WHOLE) dc->whole_has_refinement = StreamHoldsRecord(data, n, 14);
  }
  if (dc->current_tag == KX_TAG_AUTO) {
    // Two bytes decide: the Orx signature, or a file for orxread.
    uint32_t k = 0;
    while (dc->fill < 2 && k < n) dc->buf[dc->fill++] = data[k++];
    *consumed = k;
    // A one-byte piece ends here with that byte kept in buf; the next call supplies the second.
    if (dc->fill < 2) return KX_NEED_INPUT;
    if (dc->buf[0] == 'K' && dc->buf[1] == 'X') {
      dc->current_tag = KX_TAG_ORX;  // the framing goes on with the two bytes buffered
    } else {
      dc->current_tag = 0;  // foreign, named once orxread identifies it
    }
    data += k, n -= k;
  }
  uint32_t used = 0;
  uint32_t rc = dc->current_tag == KX_TAG_ORX ? OrxFraming(dc, data, n, &used) : ForeignInput(dc, data, n, &used);
  *consumed += used;
  return rc;
}

uint32_t DecoderDescribe(const DecoderContext *dc, ImageDescription *out) {
  if (!dc->header_seen) return KX_ERR_NO_HEADER;
  *out = dc->desc;
  return 0;
}

void DecoderFree(DecoderContext *dc) {
  if (!dc) return;
  // The helpers take the context, so it must be released last.
  ForeignDestroy(dc);
  LayeredFree(dc);
  SubbandFree(dc);
  BlockDecoderFree(dc);
  DxFree(dc->row);
  DxFree(dc->mask_row);
  DxFree(dc->imap);
  OutputFree(&dc->out);
  DxFree(dc);
}

}  // namespace orxdec
