// The Orx stream framing: the 8-byte stream header, record headers in three
// forms, and the record pump that hands whole records to the codecs.
#include <cstring>

#include "orxdec/block.h"
#include "orxdec/decoder.h"

namespace orxdec {

uint32_t StreamProbe(const uint8_t *data, uint32_t length, uint8_t *v2, uint8_t *v3) {
  if (v2) *v2 = 0;
  if (v3) *v3 = 0;
  if (length < 2) return KX_ERR_SHORT_PROBE;
  if (data[0] != 'K' || data[1] != 'X') return KX_ERR_DATA;
  if (length < 8) return KX_ERR_INCOMPLETE;
  if (v2) *v2 = data[2];
  if (v3) *v3 = data[3];
  return 0;
}

uint32_t StreamVersionCheck(const uint8_t *data, uint32_t length) {
  uint8_t v2, v3;
  if (uint32_t rc = StreamProbe(data, length, &v2, &v3)) return rc;
  if (v2 > 4) return KX_ERR_VERSION2;
  if (v3 < 12) return KX_ERR_VERSION3;
  return 0;
}

bool RecordHeaderRead(const uint8_t *d, uint32_t avail, uint32_t *header, uint32_t *type, uint32_t *payload) {
  uint32_t b0 = avail > 0 ? d[0] : 0, b1 = avail > 1 ? d[1] : 0, b2 = avail > 2 ? d[2] : 0;
  if (b0 >= 0xC0) {
    *header = 1, *type = b0 & 0x3F, *payload = 0;
  } else if (b0 >= 0x80) {
    *header = 2, *type = b1 & 0x1F, *payload = (b0 & 0x3F) | ((b1 & 0xE0) << 1);
  } else if (b0 == 0 && b1 == 0) {
    *header = 2, *type = 0, *payload = 0;
  } else {
    *header = 3, *type = b2, *payload = b0 + b1 * 128 - 1;
  }
  // A header whose deciding bytes have not arrived is not known yet.
  if (avail < 2 && b0 < 0xC0) {
    *header = 0;
    return true;
  }
  return *header + *payload > avail;
}

namespace {

uint32_t Dispatch(DecoderContext *dc, uint32_t type, const uint8_t *p, uint32_t n) {
  if (type == 11) return KX_END;
  if (type == 27 || type == 37) {
    if (n >= 1 && p[0] == 0) {
      dc->background_present = false;
      return 0;
    }
    if (n >= 4 && p[0] == 1) {
      dc->background_bgr[0] = p[1], dc->background_bgr[1] = p[2], dc->background_bgr[2] = p[3];
      dc->background_bgr[3] = 0;
      dc->background_present = true;
      return 0;
    }
    return KX_ERR_DATA;
  }
  const bool layered = type >= 22 && type <= 36 && type != 26 && type != 27;
  const bool subband = type == 64 || type == 65;
  const bool block = type >= 2 && type <= 19 && type != 5 && type != 6 && type != 7 && type != 11 && type != 15;
  // One codec decodes the stream's image: its rows are described by the
  // frame it set up, which another codec's header would replace under it.
  if ((layered && (dc->subband || dc->block)) || (subband && (dc->layered || dc->block)) ||
      (block && (dc->layered || dc->subband)))
    return KX_ERR_DATA;
  if (layered) return LayeredRecord(dc, type, p, n);
  if (subband) return SubbandRecord(dc, type, p, n);
  if (block) return BlockRecord(dc, type, p, n);
  return 0;  // filler, miniature end, notes, screen record, unassigned
}

}  // namespace

// Checks that a first block given whole is a whole number of records.
uint32_t StreamScanWhole(const uint8_t *d, uint32_t n) {
  if (StreamVersionCheck(d, n) != 0) return KX_ERR_DATA;
  uint32_t p = 8;
  while (p < n) {
    uint32_t h, t, len;
    if (RecordHeaderRead(d + p, n - p, &h, &t, &len)) return KX_ERR_DATA;
    p += h + len;
    if (t == 11) return 0;
  }
  return 0;
}

bool StreamHoldsRecord(const uint8_t *d, uint32_t n, uint32_t type) {
  if (StreamVersionCheck(d, n) != 0) return false;
  for (uint32_t p = 8; p < n;) {
    uint32_t h, t, len;
    if (RecordHeaderRead(d + p, n - p, &h, &t, &len)) return false;
    if (t == type) return true;
    if (t == 11) return false;
    p += h + len;
  }
  return false;
}

namespace {

// Rows a codec has ready for the output: KX_REGION_READY, 0 or an error.
uint32_t RowsPending(DecoderContext *dc) {
  if (LayeredRowReady(dc) || SubbandRowReady(dc)) return KX_REGION_READY;
  return BlockPending(dc);
}

}  // namespace

uint32_t OrxFraming(DecoderContext *dc, const uint8_t *data, uint32_t n, uint32_t *consumed) {
  *consumed = 0;
  dc->begun = true;
  if (dc->latched) return dc->latched;
  if (uint32_t rc = RowsPending(dc)) return rc;
  uint32_t pos = 0;
  while (pos < n) {
    if (!dc->header_complete) {
      uint32_t k = 8 - dc->fill < n - pos ? 8 - dc->fill : n - pos;
      std::memcpy(dc->buf + dc->fill, data + pos, k);
      dc->fill += k, pos += k;
      *consumed = pos;
      uint32_t rc = StreamVersionCheck(dc->buf, dc->fill);
      if (rc == KX_ERR_SHORT_PROBE || rc == KX_ERR_INCOMPLETE) return KX_NEED_INPUT;
      if (rc) return rc;
      dc->version3 = dc->buf[3];
      dc->fill = 0;
      dc->header_complete = true;
      continue;
    }
    if (!dc->have_record) {
      uint32_t k = 3 - dc->fill < n - pos ? 3 - dc->fill : n - pos;
      std::memcpy(dc->buf + dc->fill, data + pos, k);
      uint32_t h, t, len;
      RecordHeaderRead(dc->buf, dc->fill + k, &h, &t, &len);
      if (h == 0 || h > dc->fill + k) {
        dc->fill += k, pos += k;
        *consumed = pos;
        continue;
      }
      pos += h - dc->fill;  // bytes copied beyond the header go back
      dc->fill = 0;
      dc->have_record = true;
      dc->rec_header = h, dc->rec_type = t, dc->rec_payload = len, dc->need = len;
    }
    uint32_t k = dc->need < n - pos ? dc->need : n - pos;
    std::memcpy(dc->buf + dc->fill, data + pos, k);
    dc->fill += k, pos += k, dc->need -= k;
    *consumed = pos;
    if (dc->rec_type == 12) {
      // The progressive stream is decoded while it arrives.
      bool closed = false;
      if (uint32_t rc = BlockProgressiveStep(dc, dc->need == 0, &closed)) return rc;
      if (closed) {
        dc->fill = 0;
        dc->have_record = false;
      }
      if (uint32_t rc = RowsPending(dc)) return rc;
    } else if (dc->need == 0) {
      uint32_t rc = Dispatch(dc, dc->rec_type, dc->buf, dc->rec_payload);
      dc->fill = 0;
      dc->have_record = false;
      if (rc) return rc;
      if (uint32_t rc2 = RowsPending(dc)) return rc2;
    }
  }
  *consumed = pos;
  return KX_NEED_INPUT;
}

}  // namespace orxdec
