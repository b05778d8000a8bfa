// The slide-show track over orxshow, and the 4-bit copy of its pictures for
// players of depth 4 (the show itself draws at 8 bits).
#include "orxplay/show_track.h"

#include <algorithm>
#include <cstdlib>

#include "orxshow/orxshow.h"

namespace kxp {

namespace {

// Runs a slide show inside the orxshow library on behalf of a player and, at depth 4, keeps a
// 4-bit copy of its 8-bit picture. ShowInput opens the show, feeds it and carries out pending play
// requests. ShowReport translates the show's report and, when that announces a new image, has
// Update4 refresh the copy through Shape8 and Pack. ShowGetImage then hands out the copy, so at
// depth 4 its picture is as recent as the last ShowReport. ShowClose ends the show and frees the
// copy.
struct DibShape {
  uint32_t header, colours;
  int32_t width, height;  // height without its sign
  bool bottomUp;
  size_t stride;
};

// An 8-bit packed DIB's layout; false for anything else.
bool Shape8(const uint8_t* dib, DibShape* s) {
  uint16_t bits = 0;
  int32_t h = 0;
  std::memcpy(&s->header, dib, 4);
  std::memcpy(&s->width, dib + 4, 4);
  std::memcpy(&h, dib + 8, 4);
  std::memcpy(&bits, dib + 14, 2);
  std::memcpy(&s->colours, dib + 32, 4);
  // The lower bound of 40 also guarantees that the header fields Update4 writes, up to offset 39,
  // lie inside the copied header.
  if (s->header < 40 || s->header > 1024 || bits != 8 || s->width <= 0 || s->width > 65535 || h == 0 ||
      h < -65535 || h > 65535)
    return false;
  s->bottomUp = h > 0;
  s->height = h > 0 ? h : -h;
  // A colour count of 0 means the full table of 256; the count matters because the pixels begin
  // right after the table.
  if (s->colours == 0 || s->colours > 256) s->colours = 256;
  s->stride = (size_t(s->width) + 3) / 4 * 4;
  return true;
}

// Two pixels share a byte and rows are padded to 4 bytes: width 9 needs 5 bytes and takes 8.
size_t Stride4(int32_t width) { return ((size_t(width) + 1) / 2 + 3) / 4 * 4; }

// Packs the rows of [left, right) x [top, bottom) of the show's picture into
// the copy: two pixels a byte, the left one in the high nibble; at an odd
// edge only the nibble inside the rectangle changes.
void Pack(const uint8_t* src, uint8_t* dst, const DibShape& s, int32_t left, int32_t top, int32_t right,
          int32_t bottom) {
  // Clamping right against the clamped left turns an inverted rectangle into an empty one.
  left = std::clamp(left, 0, s.width), right = std::clamp(right, left, s.width);
  top = std::clamp(top, 0, s.height), bottom = std::clamp(bottom, top, s.height);
  const uint8_t* rows8 = src + s.header + size_t(s.colours) * 4;
  uint8_t* rows4 = dst + s.header + 16 * 4;
  for (int32_t y = top; y < bottom; ++y) {
    // Bottom-up pictures store the last row first: at height 100, y = 0 is stored row 99.
    const size_t row = size_t(s.bottomUp ? s.height - 1 - y : y);
    const uint8_t* a = rows8 + row * s.stride;
    uint8_t* b = rows4 + row * Stride4(s.width);
    for (int32_t x = left; x < right; ++x) {
      const uint8_t v = a[x] & 0x0F;
      uint8_t& byte = b[x / 2];
      // Pixel 3 goes into the low nibble of byte 1 and leaves pixel 2 in the high nibble alone.
      byte = x % 2 ? uint8_t((byte & 0xF0) | v) : uint8_t((byte & 0x0F) | v << 4);
    }
  }
}

// Brings the 4-bit copy up to date over the changed rectangle, making it
// (whole) the first time and whenever the show hands out another picture.
int32_t Update4(KxPlayer* pl, const KxSReport& s) {
  void* p = nullptr;
  if (int32_t rc = Libs().show.GetImage(pl->show, &p)) return TranslateShow(rc);
  if (!p) return KXP_ERR_NOTREADY;
  const auto* src = static_cast<const uint8_t*>(p);
  DibShape shape{};
  if (!Shape8(src, &shape)) return KXP_ERR_UNSUPPORTED;
  // A new picture is recognised by its address. While the address stays the same, just the
  // reported rectangle is repacked; the header and colours are copied in this branch alone.
  if (!pl->showImage4 || pl->showSource != src) {
    std::free(pl->showImage4);
    pl->showSource = nullptr;
    const size_t bytes = shape.header + 16 * 4 + Stride4(shape.width) * size_t(shape.height);
    pl->showImage4 = static_cast<uint8_t*>(std::calloc(1, bytes));
    if (!pl->showImage4) return KXP_ERR_MEM;
    pl->showSource = src;
    uint8_t* d = pl->showImage4;
    std::memcpy(d, src, shape.header);
    const uint16_t four = 4;
    const uint32_t used = 16, image = uint32_t(Stride4(shape.width) * size_t(shape.height));
    std::memcpy(d + 14, &four, 2);
    std::memcpy(d + 20, &image, 4);
    std::memcpy(d + 32, &used, 4);
    std::memcpy(d + 36, &used, 4);
    // A source table shorter than 16 leaves the remaining entries at the zeros from calloc.
    std::memcpy(d + shape.header, src + shape.header, std::min<size_t>(16, shape.colours) * 4);
    Pack(src, d, shape, 0, 0, shape.width, shape.height);
    return 0;
  }
  Pack(src, pl->showImage4, shape, int32_t(s.left), int32_t(s.top), int32_t(s.right), int32_t(s.bottom));
  return 0;
}

// Values 2 and 4 trade places between the two libraries' numberings, and unlisted values such as 3
// become 8.
uint32_t ShowAudioFormat(uint32_t f) {
  switch (f) {
    case 0: return 0;
    case 1: return 1;
    case 4: return 2;
    case 2: return 4;
    default: return 8;
  }
}

}  // namespace

int32_t ShowInput(KxPlayer* pl, const uint8_t* data, size_t n) {
  const ShowApi& S = Libs().show;
  if (!pl->show) {
    const KxpOpenParams& p = pl->params;
    KxSOpenParams o{};
    o.size = sizeof o;
    o.depth = p.depth == 4 ? 8 : p.depth;
    o.no_audio = p.no_audio, o.no_midi = p.no_midi, o.no_image = p.no_image;
    o.gamma = p.gamma == 1 || p.gamma == 2 ? p.gamma : 0;
    o.no_dither = p.no_dither;
    // The three background bytes are passed in reverse order.
    o.background[0] = p.background[2], o.background[1] = p.background[1], o.background[2] = p.background[0];
    if (pl->paletteSharing && pl->shared) o.palette = pl->shared->entries, o.palette_count = pl->shared->count;
    o.resize = p.resize == 1 || p.resize == 2 ? p.resize : 0;
    o.resize_width = p.resize_width, o.resize_height = p.resize_height;
    o.audio_format = ShowAudioFormat(p.audio_format);
    o.option_a = p.show_option_a ? 1 : 0;
    o.option_b = p.show_option_b;
    uint32_t id = 0;
    // A failed open returns before the pending flags are cleared, so a later call can still make
    // the start.
    if (int32_t rc = S.Open(&id, &o)) return TranslateShow(rc);
    pl->show = id;
  }
  int32_t rc = n ? S.Input(pl->show, data, int32_t(n)) : 0;
  // Input comes before the start, and the pause is tried only after a start that succeeded. With n
  // = 0 the call just opens the show and plays what is pending.
  if (!rc && pl->startPending) rc = S.Start(pl->show);
  if (!rc && pl->startPending && pl->pausePending) rc = S.Pause(pl->show);
  pl->startPending = pl->pausePending = false;
  if (rc) {
    ShowClose(pl);
    return TranslateShow(rc);
  }
  return 0;
}

void ShowClose(KxPlayer* pl) {
  if (pl->show) Libs().show.Close(pl->show);
  // Zeroing the id makes a second close harmless and lets ShowInput open a new show.
  pl->show = 0;
  std::free(pl->showImage4);
  pl->showImage4 = nullptr;
  pl->showSource = nullptr;
}

int32_t ShowReport(KxPlayer* pl, KxpReport* r, bool* askPause, bool* askResume) {
  *askPause = *askResume = false;
  KxSReport s{};
  s.size = sizeof s;
  if (int32_t rc = Libs().show.GetReport(pl->show, &s)) return TranslateShow(rc);
  r->image_known = s.image_known;
  r->position = s.position;
  r->duration = s.duration;
  r->audio_device = s.audio_device;
  r->midi_device = s.midi_device;
  r->reserved = s.word36;
  r->eof = s.eof;
  r->complete = s.complete;
  r->new_image = s.new_image;
  r->transparent = 0;
  r->changed_left = s.left, r->changed_top = s.top, r->changed_right = s.right, r->changed_bottom = s.bottom;
  r->ended = s.ended;
  r->image_known_2 = s.image_known_2;
  r->paused = s.playing ? s.paused : 0;
  r->playing = s.playing;
  // If the copy fails, the report is already filled in but both ask flags stay false, so no hook
  // is requested.
  if (s.new_image && pl->params.depth == 4)
    if (int32_t rc = Update4(pl, s)) return rc;
  *askPause = s.ask_pause != 0;
  *askResume = s.ask_resume != 0;
  return 0;
}

int32_t ShowGetImage(KxPlayer* pl, const uint8_t** dib) {
  *dib = nullptr;
  // Before the first copy exists, depth 4 falls through to the show's own 8-bit picture. The copy
  // belongs to the player, and Update4 or ShowClose may free it.
  if (pl->params.depth == 4 && pl->showImage4) {
    *dib = pl->showImage4;
    return 0;
  }
  void* p = nullptr;
  int32_t rc = Libs().show.GetImage(pl->show, &p);
  *dib = static_cast<const uint8_t*>(p);
  return rc;
}

}  // namespace kxp
