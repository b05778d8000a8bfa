// Stream bytes through a player in pieces, the report and image getters, and
// the two stream queries.
#include <cstddef>
#include <cstdint>

#include "orxplay/orxplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KxpStreamInfo info{};
  info.size = sizeof info;
  KxpQueryStream(data, int32_t(size), &info);
  KxpNote note{};
  note.size = sizeof note;
  // Room for the 200 characters a text note yields at most, and the terminator.
  char text[201];
  KxpGetORXNote(data, int32_t(size), &note, text);
  KxpOpenParams p{};
  p.size = sizeof p;
  // The input's own low bit picks the depth; size is tested first because an empty input has no
  // data[0].
  p.depth = size && (data[0] & 1) ? 8 : 24;
  p.no_midi = 1;
  p.make_mask = 1;
  p.palette_mode = 2;
  p.transparent_index = 0xFFFF;
  KxpPlayer pl = nullptr;
  if (KxpOpen(&pl, &p) != 0) return 0;
  // At most three pieces and never a piece of 0: 10 bytes go in as 4, 4 and 2.
  size_t at = 0, piece = size / 3 + 1;
  while (at < size) {
    size_t n = piece < size - at ? piece : size - at;
    if (KxpInputStream(pl, data + at, int32_t(n)) != 0) break;
    at += n;
  }
  KxpSetEOFMark(pl);
  KxpHeartBeat(pl);
  KxpReport r{};
  r.size = sizeof r;
  KxpGetReport(pl, &r);
  // The handles belong to the caller and outlive the player, so they are freed after the close.
  KxHandle img = nullptr, mask = nullptr;
  KxpGetImage(pl, &img);
  KxpGetMask(pl, &mask);
  KxpClose(pl);
  if (img) KxGlobalFree(img);
  if (mask) KxGlobalFree(mask);
  return 0;
}
