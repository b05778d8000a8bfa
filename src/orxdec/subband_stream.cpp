// The subband codec inside the Orx stream: the header record, data records
// shared out among the components, and the passes of output rows, one for
// each level while the stream arrives, or the last level alone when the
// stream came whole.
#include <cstring>

#include "orxdec/decoder.h"
#include "orxdec/subband.h"
#include "orxdec/ycbcr.h"

namespace orxdec {

namespace {
constexpr uint32_t kSubbandKind = 21;
constexpr uint32_t kThreeComponents = 0x1, kYCbCr = 0x2;
constexpr uint64_t kSubbandPixelLimit = 64u << 20;  // as orxread: beyond this, no buffers are tried
}  // namespace

struct SubbandImage {
  uint32_t flags;
  int width, height, components;
  SubbandComponent comp[3];
  int taken[3];         // rows of the pass level the output took from each component
  uint32_t first_mask;  // components still waiting for their first record of the pass
  int credit[3];
  int pass_level;  // the level the output shows now
  int out_row;     // next output row of the pass
  uint8_t *pixels;
  bool done;
  bool rescale;  // a resized image's next pass needs fresh resamplers
};

namespace {

uint32_t Translate(uint32_t rc) {
  switch (rc) {
    case 0: return 0;
    case 0x87D1: case 0x87D2: case kSbNotComponent: return KX_ERR_PARAM;
    case kSbHeaderShort: case 0x47D4: case kSbShortRecord: case kSbBaseRows: case kSbRows: case kSbBadKind:
    case kSbUndelivered:
      return KX_ERR_DATA;
    case kSbNoMemory: case 0x47D9: return KX_ERR_MEMORY;
    default: return KX_ERR_INTERNAL;
  }
}

void Release(SubbandImage *sb) {
  for (auto &c : sb->comp) SubbandComponentFree(&c);
  DxFree(sb->pixels);
  sb->pixels = nullptr;
}

uint32_t Header(DecoderContext *dc, const uint8_t *p, uint32_t n) {
  if (dc->subband) return KX_ERR_DATA;  // one subband image a stream
  if (n < 6) return Translate(kSbHeaderShort);
  if (p[0] != kSubbandKind) return Translate(kSbBadKind);
  const int w = p[2] | (p[3] << 8), h = p[4] | (p[5] << 8);
  if (w == 0 || h == 0) return KX_ERR_DATA;
  if (static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > kSubbandPixelLimit) return KX_ERR_MEMORY;
  auto *sb = static_cast<SubbandImage *>(DxAlloc(sizeof(SubbandImage)));
  if (!sb) return KX_ERR_MEMORY;
  dc->subband = sb;
  sb->flags = p[1];
  sb->width = w, sb->height = h;
  sb->components = (p[1] & kThreeComponents) ? 3 : 1;
  for (int k = 0; k < sb->components; ++k) SubbandComponentInit(&sb->comp[k], w, h);
  sb->first_mask = (1u << sb->components) - 1;
  sb->pass_level = (dc->flags & KX_F_WHOLE) ? kSubbandLevels : 1;
  if (!(sb->pixels = static_cast<uint8_t *>(DxAlloc(static_cast<size_t>(w) * 3)))) return KX_ERR_MEMORY;
  KxfirFrame &f = dc->frame;
  std::memset(&f, 0, sizeof f);
  f.size = KXFIR_FRAME_FULL_SIZE;
  f.tag = KX_TAG_ORX;
  f.height = h, f.width = w;
  f.depth = 24;
  f.row = sb->pixels;
  return FrameSetUp(dc);
}

// The component that takes the next record: first each in turn, then the
// one with the least row credit. A pass's first records begin once every
// component has completed its level, and the credits start afresh there.
int Receiver(SubbandImage *sb) {
  bool level_done = true;
  for (int k = 0; k < sb->components; ++k) level_done = level_done && SubbandLevelDone(&sb->comp[k]);
  if (sb->first_mask == 0 && level_done) {
    sb->first_mask = (1u << sb->components) - 1;
    std::memset(sb->credit, 0, sizeof sb->credit);
  }
  for (int k = 0; k < sb->components; ++k)
    if (sb->first_mask & (1u << k)) {
      sb->first_mask &= ~(1u << k);
      return k;
    }
  int least = 0;
  for (int k = 1; k < sb->components; ++k)
    if (sb->credit[k] < sb->credit[least]) least = k;
  const int by = sb->credit[least];
  for (int k = 0; k < sb->components; ++k) sb->credit[k] -= by;
  return least;
}

uint32_t Data(DecoderContext *dc, const uint8_t *p, uint32_t n) {
  SubbandImage *sb = dc->subband;
  if (!sb || sb->done) return KX_ERR_DATA;
  const int k = Receiver(sb);
  SubbandComponent *c = &sb->comp[k];
  // While the stream arrives, a component's rows are shown before it moves on.
  if (!(dc->flags & KX_F_WHOLE) && c->level == sb->pass_level && sb->taken[k] < c->rows_done)
    return Translate(kSbUndelivered);
  int rows = 0;
  if (uint32_t rc = SubbandComponentRecord(c, p, n, &rows)) return Translate(rc);
  sb->credit[k] += rows;
  return 0;
}

}  // namespace

uint32_t SubbandRecord(DecoderContext *dc, uint32_t type, const uint8_t *p, uint32_t n) {
  uint32_t rc = type == 64 ? Header(dc, p, n) : Data(dc, p, n);
  if (rc && dc->subband) Release(dc->subband);
  return rc;
}

bool SubbandRowReady(DecoderContext *dc) {
  SubbandImage *sb = dc->subband;
  if (!sb) return false;
  // A resized image may have further output rows from the rows given so far.
  if (FramePendingRow(dc)) return true;
  for (;;) {
    if (sb->done || !sb->pixels) return false;
    const int level = sb->pass_level, shift = kSubbandLevels - level, y = sb->out_row, sy = y >> shift;
    for (int k = 0; k < sb->components; ++k) {
      const SubbandComponent &c = sb->comp[k];
      if (c.level != level || sy >= c.rows_done) return false;
    }
    // Each pass is resized from its first row again.
    if (sb->rescale) {
      sb->rescale = false;
      if (ScalingSetUp(dc, sb->width, sb->height)) return false;
    }
    // Lower levels are enlarged to the image by repeating their samples.
    uint8_t *px = sb->pixels;
    for (int x = 0; x < sb->width; ++x)
      for (int k = 0; k < 3; ++k)
        px[x * 3 + k] = k < sb->components ? SubbandComponentByte(&sb->comp[k], x >> shift, sy) : px[x * 3];
    for (int k = 0; k < sb->components; ++k)
      if (sb->taken[k] < sy + 1) sb->taken[k] = sy + 1;
    if (sb->components == 3 && (sb->flags & kYCbCr)) YuvRowsToRgb(px, 1, sb->width, 0, 3);
    dc->frame.row = px;
    dc->frame.row_index = y;
    // The output stage sets the region (of the output size when resizing).
    const bool ready = FrameConvertRow(dc);
    if (++sb->out_row == sb->height) {
      sb->out_row = 0;
      std::memset(sb->taken, 0, sizeof sb->taken);
      if (level == kSubbandLevels) {
        sb->done = true;
        Release(sb);
      } else {
        ++sb->pass_level;
        sb->rescale = dc->out.scaling;
      }
    }
    if (ready) return true;
  }
}

void SubbandFree(DecoderContext *dc) {
  if (!dc->subband) return;
  Release(dc->subband);
  DxFree(dc->subband);
  dc->subband = nullptr;
}

}  // namespace orxdec
