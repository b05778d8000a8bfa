// The pictures the drawing tests tile with: a box painted in two colours,
// split side by side or one above the other, inside the window's clip.
#pragma once
#include <algorithm>
#include <cstdint>

#include "platform/toolkit/xvt_draw.h"
#include "view/inline_object.h"

inline void PaintTwoHalves(XvtWindow win, const XvtRect& dest, bool stacked, uint32_t first, uint32_t second) {
  XvtRect clip{};
  xvt_dwin_get_clip(win, &clip);
  const short midX = static_cast<short>(dest.left + (dest.right - dest.left) / 2);
  const short midY = static_cast<short>(dest.top + (dest.bottom - dest.top) / 2);
  const XvtRect halves[2] = {
      stacked ? XvtRect{dest.top, dest.left, midY, dest.right} : XvtRect{dest.top, dest.left, dest.bottom, midX},
      stacked ? XvtRect{midY, dest.left, dest.bottom, dest.right} : XvtRect{dest.top, midX, dest.bottom, dest.right}};
  for (int i = 0; i < 2; i++) {
    XvtRect r = halves[i];
    r.top = std::max(r.top, clip.top);
    r.left = std::max(r.left, clip.left);
    r.bottom = std::min(r.bottom, clip.bottom);
    r.right = std::min(r.right, clip.right);
    if (r.bottom <= r.top || r.right <= r.left) continue;
    xvt_dwin_set_clip(win, &r);
    xvt_dwin_clear(win, i == 0 ? first : second);
  }
  xvt_dwin_set_clip(win, &clip);
}

// The image hooks' one fake picture, `width` x `height`, painted in two
// halves (red, then blue) side by side or, `stacked`, one above the other.
// Every URL names it; `draws` counts its drawings.
struct FakePicture {
  static inline int entry = 0;
  static inline int draws = 0;
  static inline int width = 30;
  static inline int height = 10;
  static inline bool stacked = false;
  static uint32_t Flags(const ImageEntry*) { return kImageLoaded; }
  static ImageEntry* For(View*, const char*, bool) { return reinterpret_cast<ImageEntry*>(&entry); }
  static bool Size(const ImageEntry*, int* w, int* h) {
    *w = width;
    *h = height;
    return true;
  }
  static bool Draw(XvtWindow win, const ImageEntry*, int, const XvtRect* dest) {
    ++draws;
    PaintTwoHalves(win, *dest, stacked, 0xFF0000, 0x0000FF);
    return true;
  }
  static InlineObjectHooks Hooks() {
    InlineObjectHooks h;
    h.imageEntryFor = For;
    h.imageEntryFlags = Flags;
    h.imageEntrySize = Size;
    h.imageDrawFrame = Draw;
    return h;
  }
  // Back to the picture the drawing tests expect.
  static void Reset() {
    draws = 0;
    width = 30;
    height = 10;
    stacked = false;
  }
};
