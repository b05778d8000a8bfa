// The players' reading of an Orx stream: record headers, the record reader,
// numbers, the note record, and the stream queries.
#include <cstdlib>

#include "orxplay/player.h"

namespace kxp {

// Cuts an Orx byte stream into records and answers queries about it. SplitRecord decodes one
// record header; the buffering reader applies it to bytes that arrive in pieces, while EachRecord
// walks a stream held whole in memory, starting after its first 8 bytes. FindNote and
// KxpGetORXNote are such walks, looking for types 56 and 20, and ParseNote decodes the former.
// KxpQueryStream asks the slide-show library first, then combines the note, the picture library's
// answer and the text note. Records point into the bytes they were cut from, so those bytes must
// outlive them.
bool SplitRecord(const uint8_t* p, size_t avail, Record* r) {
  if (avail < 1) return false;
  uint8_t b0 = p[0];
  size_t header, length;
  int type;
  if (b0 >= 0xC0) {
    header = 1, length = 0, type = b0 & 0x3F;
  } else if (b0 >= 0x80) {
    if (avail < 2) return false;
    header = 2, type = p[1] & 0x1F;
    // The three high bits of the second byte become bits 6 to 8 of the length: 0x85 0x43 gives 5 +
    // 0x40 * 2 = 133 payload bytes of type 3. The largest length in this form is 511.
    length = size_t(b0 & 0x3F) + size_t(p[1] & 0xE0) * 2;
  } else {
    if (avail < 2) return false;
    // Two zero bytes must be caught before the formula below, where 0 + 0 - 1 would wrap round to
    // a huge length.
    if (b0 == 0 && p[1] == 0) {
      header = 2, length = 0, type = kFiller;
    } else {
      if (avail < 3) return false;
      header = 3, type = p[2];
      // The stored number counts the type byte too, hence the minus one: 05 01 3E is type 62 with
      // 5 + 128 - 1 = 132 payload bytes. The largest record, 3 + 32766 bytes, fits in
      // kRecordBuffer.
      length = size_t(b0) + size_t(p[1]) * 128 - 1;
    }
  }
  // The output is untouched until the whole record is in hand, so the caller can retry from the
  // same place with more bytes.
  if (avail < header + length) return false;
  r->at = p;
  r->type = type;
  r->total = header + length;
  r->payload = length ? p + header : nullptr;
  r->length = length;
  return true;
}

bool RecordReader::Create(size_t size) {
  buf_ = static_cast<uint8_t*>(std::malloc(size));
  size_ = buf_ ? size : 0;
  fill_ = read_ = 0;
  // Append counts these 8 bytes down, over several calls if they arrive split.
  header_ = 8;
  return buf_ != nullptr;
}

void RecordReader::Destroy() {
  std::free(buf_);
  buf_ = nullptr;
  size_ = fill_ = read_ = 0;
}

// The result includes skipped header bytes and is below n when the buffer fills; the caller then
// drains records with Next and offers the remainder again. Unread bytes move to the front first,
// so records handed out earlier by Next no longer point at their own data.
size_t RecordReader::Append(const uint8_t* data, size_t n) {
  if (!buf_ || !data) return 0;
  size_t taken = 0;
  if (header_) {  // the stream header is skipped
    size_t k = n < header_ ? n : header_;
    header_ -= k, taken += k, data += k, n -= k;
  }
  if (read_) {
    std::memmove(buf_, buf_ + read_, fill_ - read_);
    fill_ -= read_;
    read_ = 0;
  }
  size_t k = size_ - fill_ < n ? size_ - fill_ : n;
  std::memcpy(buf_ + fill_, data, k);
  fill_ += k;
  return taken + k;
}

bool RecordReader::Next(Record* r) {
  // A partial record leaves read_ where it is and waits for the next Append.
  if (!buf_ || !SplitRecord(buf_ + read_, fill_ - read_, r)) return false;
  read_ += r->total;
  return true;
}

bool ReadNumber(const uint8_t*& p, const uint8_t* end, uint32_t* v) {
  uint32_t n = 0;
  for (int i = 0; i < 5; ++i) {
    if (p >= end) return false;
    uint8_t b = *p++;
    // 0x9F 0x20 gives 31 * 128 + 32 = 4000. Five groups carry 35 bits, so the top three bits of
    // the first are shifted out. On failure p has still moved, but the output is not written.
    n = (n << 7) | (b & 0x7F);
    if (!(b & 0x80)) {
      *v = n;
      return true;
    }
  }
  return false;
}

bool ParseNote(const uint8_t* p, size_t n, Note* note) {
  *note = Note{};
  if (!p || n < 2) return false;
  const uint8_t* end = p + n;
  note->version = p[0];
  if (note->version != 1 && note->version != 2) return false;
  // A version 2 note has a third fixed byte, and this check keeps the read of it inside the
  // payload.
  if (note->version == 2 && n == 2) return false;
  uint8_t f = p[1];
  note->lengthsAbsent = f & 1;
  note->hasImage = f & 2;
  note->hasAudio = f & 4;
  note->hasMidi = f & 8;
  bool hasCount = f & 0x10, hasMode = f & 0x20;
  note->hasAudioParams = f & 0x40;
  const uint8_t* q = p + 2;
  if (note->version == 2) {
    uint8_t g = *q++;
    note->bothFlag = g & 0x40;
    if ((g & 1) && !ReadNumber(q, end, &note->audioBacklog)) return false;
    if ((g & 2) && !ReadNumber(q, end, &note->midiBacklog)) return false;
  } else {
    // Version 1 carries no backlog fields, so its tracks get 4000; in version 2 a clear bit leaves
    // the backlog at 0. The numbers that follow have no tags, so they must be read in exactly this
    // order.
    if (note->hasAudio) note->audioBacklog = 4000;
    if (note->hasMidi) note->midiBacklog = 4000;
    note->bothFlag = note->hasAudio && note->hasMidi;
  }
  if (!note->lengthsAbsent) {
    if (note->hasAudio && !ReadNumber(q, end, &note->audioLength)) return false;
    if (note->hasMidi && !ReadNumber(q, end, &note->midiLength)) return false;
  }
  note->count = 1;
  if (hasCount && !ReadNumber(q, end, &note->count)) return false;
  if (hasMode) {
    if (q >= end || *q > 3) return false;
    note->mode = *q++;
    // Modes 2 and 3 are followed by a value; 0 and 1 stand alone.
    if (note->mode >= 2 && !ReadNumber(q, end, &note->modeValue)) return false;
  }
  if (note->hasAudioParams) {
    if (q >= end) return false;
    ++q;
    if (!ReadNumber(q, end, &note->maxBacklog) || !ReadNumber(q, end, &note->originalBacklog) ||
        !ReadNumber(q, end, &note->breakBacklog))
      return false;
  }
  // Leftover bytes make the note malformed, just as missing ones do. After a failure the note may
  // be partly filled.
  return q == end;
}

namespace {
bool IsOrx(const uint8_t* d, size_t n) { return n > 8 && d[0] == 'K' && d[1] == 'X'; }

// Visits the records after the header until visit answers true or the bytes end.
template <class F>
void EachRecord(const uint8_t* data, size_t n, F visit) {
  size_t at = 8;
  Record r{};
  // A cut-off last record ends the walk quietly. The total is at least 1, so the walk always
  // advances.
  while (at < n && SplitRecord(data + at, n - at, &r)) {
    if (visit(r)) return;
    at += r.total;
  }
}
}  // namespace

int FindNote(const uint8_t* data, size_t n, Note* note, bool* sawType64) {
  int result = 1;
  if (sawType64) *sawType64 = false;
  EachRecord(data, n, [&](const Record& r) {
    if (r.type == 64 && sawType64) *sawType64 = true;
    if (r.type != 56) return false;
    result = ParseNote(r.payload, r.length, note) ? 0 : -1;
    return true;
  });
  // The first walk stopped at the note, so this one starts over; with no note found, it had
  // already run to the end.
  if (sawType64 && result != 1)  // a type-64 record may follow the note
    EachRecord(data, n, [&](const Record& r) { return (*sawType64 = *sawType64 || r.type == 64); });
  return result;
}

}  // namespace kxp

using namespace kxp;

extern "C" {

int32_t KxpGetORXNote(const void* data, int32_t length, KxpNote* note, char* text) {
  if (!data || !note) return KXP_ERR_BADARG;
  if (length <= 8) return KXP_ERR_NOTREADY;
  if (note->size < 12) return KXP_ERR_SMALLBLOCK;
  // This clears the caller's size field as well. It is set again only once a text note is found,
  // so after KXP_ERR_NONOTE it reads 0.
  std::memset(note, 0, note->size);
  auto d = static_cast<const uint8_t*>(data);
  if (d[0] != 'K' || d[1] != 'X' || (d[2] != 3 && d[2] != 4)) return KXP_ERR_NONOTE;
  const Record* found = nullptr;
  Record hit{};
  EachRecord(d, size_t(length), [&](const Record& r) {
    if (r.type != 20) return false;
    // Copied because r belongs to the walk and is gone when it returns; the payload still points
    // into the caller's data.
    hit = r, found = &hit;
    return true;
  });
  if (!found) return KXP_ERR_NONOTE;
  note->size = 12;
  // A text note too short for its flag byte reports no flags and no text.
  if (hit.length >= 5) {
    note->first_flag = hit.payload[4] & 1;
    note->second_flag = (hit.payload[4] >> 1) & 1;
  }
  if (text) {
    size_t n = hit.length > 5 ? hit.length - 5 : 0;
    // The text starts after four skipped bytes and the flag byte. The caller's buffer needs 201
    // bytes: up to 200 of text and the closing zero.
    if (n > 200) n = 200;
    if (n) std::memcpy(text, hit.payload + 5, n);
    text[n] = 0;
  }
  return 0;
}

int32_t KxpQueryStream(const void* data, int32_t length, KxpStreamInfo* info) {
  if (!data || !info || length < 0) return KXP_ERR_BADARG;
  if (length <= 8) return KXP_ERR_NOTREADY;
  if (info->size < 64) return KXP_ERR_SMALLBLOCK;
  if (!LoadLibraries()) return KXP_ERR_CODECHECK;
  KxpStreamInfo out{};
  out.size = 64;
  std::memset(info, 0, info->size);
  auto d = static_cast<const uint8_t*>(data);
  size_t n = size_t(length);
  Libraries& L = Libs();
  // The slide-show library's answer decides first.
  uint32_t showInfo[24] = {96};
  int32_t st = L.show.StreamInfo(d, length, showInfo);
  if (st != 0 && TranslateShow(st) != KXP_ERR_UNSUPPORTED) return TranslateShow(st);
  // Success with a zero fifth word is not treated as a show and falls through to the picture and
  // note route, as an unsupported stream does.
  if (st == 0 && showInfo[4]) {
    const uint32_t* w = showInfo;  // by byte offset / 4
    out.kind = 4;
    out.image_header = w[4];
    out.format_tag = KX_TAG_ORX;
    out.flags = (w[14] ? 0x1 : 0) | (w[15] ? 0x2 : 0) | (w[16] ? 0x4 : 0) | (w[15] || w[16] ? 0x20 : 0) |
                (w[17] ? 0x60 : 0) | (w[11] ? 0xA0 : 0) | (w[9] ? 0x30 : 0);
    out.play_ms = w[7];
    out.left = w[18], out.top = w[19], out.width = w[20], out.height = w[21];
    out.bits = w[22];
    out.rate_a = w[5], out.rate_b = w[6], out.reserved = w[23], out.show_word = w[8];
    std::memcpy(info, &out, 64);
    return 0;
  }
  bool sound = false, type64 = false, orx = IsOrx(d, n);
  Note note{};
  bool haveNote = false;
  if (orx) {
    int f = FindNote(d, n, &note, &type64);
    if (f < 0) return KXP_ERR_BADDATA;
    haveNote = f == 0;
    if (haveNote && (note.hasAudio || note.hasMidi || !note.hasImage)) sound = true;
  }
  bool skipImage = haveNote && !note.hasImage;
  if (!skipImage) {
    KxImageInfo ii{};
    ii.size = sizeof ii;
    uint32_t rc = L.dec.ImageInfo(d, uint32_t(n), &ii);
    if (rc == KX_NO_READER || rc == KX_ERR_FOREIGN_UNSUPPORTED || rc == KX_ERR_FOREIGN_UNKNOWN)
      return KXP_ERR_UNSUPPORTED;
    if (rc == KX_ERR_INCOMPLETE) return KXP_ERR_NOTREADY;
    if (rc != 0) return TranslateDec(rc);
    uint32_t tag = ii.format_tag;
    if (tag != KX_TAG_ORX && tag != KX_TAG_JPEG && tag != KX_TAG_GIF && tag != KX_TAG_BMP) return KXP_ERR_UNSUPPORTED;
    out.image_header = ii.has_image ? 1 : 0;
    out.format_tag = tag;
    out.flags = ii.has_image ? 0x1 : 0;
    out.width = uint32_t(ii.width), out.height = uint32_t(ii.height);
    out.bits = uint32_t(ii.bits);
    // Pictures in the other formats have no records to look at, so they leave here with kind still
    // 0.
    if (tag != KX_TAG_ORX) {
      std::memcpy(info, &out, 64);
      return 0;
    }
  } else {
    out.image_header = 1;
  }
  out.format_tag = KX_TAG_ORX;
  out.rate_b = 14400;
  KxpNote tn{12, 0, 0};
  int32_t nt = KxpGetORXNote(d, length, &tn, nullptr);
  if (nt == 0) out.flags |= 0x8;
  else if (nt != KXP_ERR_NONOTE) return nt;
  if (haveNote) {
    if (!note.hasImage) out.flags &= ~0x1u, out.width = out.height = 0;
    if (note.hasAudio) out.rate_a = 250, out.flags |= 0xA2;
    if (note.hasMidi) out.rate_a = 250, out.flags |= 0xA4;
    // The longer track sets the play time: 5000 of sound and 8000 of MIDI give 8000.
    uint32_t play = note.audioLength > note.midiLength ? note.audioLength : note.midiLength;
    if (play) out.play_ms = play, out.rate_a = 250, out.flags |= 0xA0;
  }
  // A type-64 record alone gives kind 3 with subkind 0; sound gives kind 3 with subkind 5.
  out.kind = sound ? 3 : type64 ? 3 : 2;
  out.subkind = sound ? 5 : 0;
  std::memcpy(info, &out, 64);
  return 0;
}

}  // extern "C"
