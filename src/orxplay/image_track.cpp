// The image track: a player's image records (or a foreign image file) turned
// into DIBs through orxdec, and the palette players opened together share.
#include <cstdlib>
#include <new>

#include "orxplay/image_track.h"

namespace kxp {

namespace {
// Entries use the byte order of the palettes passed in. ImageTrackCreate exchanges the first and
// third bytes for the player's table, so entry 1 arrives there as 128, 0, 0.
const uint8_t kBuiltin16[16][3] = {{0, 0, 0},       {0, 0, 128},     {0, 128, 0},     {0, 128, 128},
                                   {128, 0, 0},     {128, 0, 128},   {128, 128, 0},   {192, 192, 192},
                                   {128, 128, 128}, {0, 0, 255},     {0, 255, 0},     {0, 255, 255},
                                   {255, 0, 0},     {255, 0, 255},   {255, 255, 0},   {255, 255, 255}};
// Static storage, because the pointer Builtin returns goes into the decoder parameters and must
// outlive that call.
uint8_t g_builtin[64];

const uint8_t* Builtin() {
  for (int i = 0; i < 16; ++i) {
    g_builtin[i * 4] = kBuiltin16[i][0];
    g_builtin[i * 4 + 1] = kBuiltin16[i][1];
    g_builtin[i * 4 + 2] = kBuiltin16[i][2];
    g_builtin[i * 4 + 3] = 0;
  }
  return g_builtin;
}

// Reads the size out of the DIB's BITMAPINFOHEADER: width at byte 4, height at 8, bit count at 14.
// If the lock fails the handle is still recorded, with a size of 0.
void Hold(ImageHolder& h, KxHandle handle) {
  h = ImageHolder{handle, 0, 0, 0};
  if (!handle) return;
  auto* p = static_cast<const uint8_t*>(Libs().dec.Lock(handle));
  if (!p) return;
  std::memcpy(&h.width, p + 4, 4);
  std::memcpy(&h.height, p + 8, 4);
  uint16_t bits = 0;
  std::memcpy(&bits, p + 14, 2);
  h.bits = bits;
  Libs().dec.Unlock(handle);
}
}  // namespace

int32_t ImageTrackCreate(KxPlayer* pl, const KxpOpenParams& o, ImageTrack* sharedTrack) {
  DecApi& D = Libs().dec;
  auto* t = new (std::nothrow) ImageTrack{};
  if (!t) return KXP_ERR_MEM;
  KxDecompressParams& p = t->params;
  p.size = sizeof p;
  p.depth = o.depth;
  p.flags = 0x38;
  if (o.gamma && !sharedTrack) {
    if (o.gamma != 1 && o.gamma != 2) return delete t, KXP_ERR_BADARG;
    p.gamma_source = o.gamma == 1 ? 100 : 250;
    p.gamma_display = o.gamma == 1 ? 250 : 100;
    // This assignment replaces the flags set above, so it has to stay ahead of the lines that OR
    // further bits in.
    p.flags = 0x438;
  }
  if (o.make_mask) p.flags |= KX_F_MASK;
  if (!o.no_dither) p.flags |= KX_F_DITHER;
  p.incremental_level = o.no_incremental ? 0 : 100;
  // 0xFFFF means no transparent index. The range check depends on the depth: 0 to 255 at 8 bits, 0
  // to 15 at 4 bits.
  if (o.palette_mode == 0 && o.transparent_index != 0xFFFF) {
    if ((o.depth == 8 && o.transparent_index >= 256) || (o.depth == 4 && o.transparent_index > 15))
      return delete t, KXP_ERR_BADARG;
    p.transparent_index = o.transparent_index;
    p.flags |= KX_F_TRANSPARENT;
  }
  const uint8_t* palette = nullptr;
  uint32_t count = 0;
  KxHandle locked = nullptr;
  if ((o.depth == 4 || o.depth == 8) && !sharedTrack) {
    if (o.palette_mode == 2) {
      p.flags |= KX_F_FIXED_PAL;
      if (o.depth == 4) palette = Builtin(), count = 16, pl->paletteSharing = true;
    } else if (o.palette_mode <= 1) {
      // Mode 1 insists on a caller palette and fixes it; mode 0 uses one if given, and otherwise
      // falls back to the built-in colours at depth 4 only.
      if (o.palette_mode == 1) {
        if (!o.palette) return delete t, KXP_ERR_BADARG;
        p.flags |= KX_F_FIXED_PAL;
      }
      if (o.palette) {
        palette = static_cast<const uint8_t*>(D.Lock(o.palette));
        if (!palette) return delete t, KXP_ERR_MEM;
        locked = o.palette;
        count = o.palette_count;
        pl->paletteSharing = true;
      } else if (o.depth == 4) {
        palette = Builtin(), count = 16, pl->paletteSharing = true;
      }
    } else {
      return delete t, KXP_ERR_BADARG;
    }
    p.palette = palette;
    p.palette_count = count;
    if (pl->paletteSharing && pl->paletteTable) {
      // Mode 2 at depth 8 arrives with a null palette and count 0, so the loop does not run and
      // nothing is read through it.
      uint32_t k = count > 256 ? 256 : count;
      for (uint32_t i = 0; i < k; ++i) {
        pl->paletteTable[i * 4] = palette[i * 4 + 2];
        pl->paletteTable[i * 4 + 1] = palette[i * 4 + 1];
        pl->paletteTable[i * 4 + 2] = palette[i * 4];
        pl->paletteTable[i * 4 + 3] = 0;
      }
      pl->paletteCount = k;
    }
  }
  // Each exit after the palette lock goes through this. The lock is held until CreateContext
  // returns because the parameters point into the locked memory.
  auto unlock = [&] {
    if (locked) D.Unlock(locked), locked = nullptr;
  };
  if (o.resize == 1 || o.resize == 2) {
    p.resize_flags = o.resize == 1 ? 6 : 8;
    p.target_width = o.resize_width;
    p.target_height = o.resize_height;
  } else if (o.resize) {
    unlock();
    return delete t, KXP_ERR_BADARG;
  }
  // Byte 0 goes lowest: 1, 2, 3 pack to 0x030201.
  p.background = o.background[0] + o.background[1] * 256u + o.background[2] * 65536u;
  if (!sharedTrack) {
    t->context = new (std::nothrow) ImageTrack::Context{nullptr, 1};
    if (!t->context) return unlock(), delete t, KXP_ERR_MEM;
    uint32_t rc = D.CreateContext(&t->context->handle, &p);
    if (rc) {
      unlock();
      delete t->context;
      delete t;
      return TranslateDec(rc);
    }
  } else {
    if (!sharedTrack->context || !sharedTrack->context->handle || sharedTrack->context->uses == 0) {
      unlock();
      return delete t, KXP_ERR_PREVIOUS;
    }
    t->context = sharedTrack->context;
    // Counted before the decoder is created, so that the failure path below, through
    // ImageTrackRelease, takes back exactly this use.
    t->context->uses += 1;
  }
  unlock();
  uint32_t rc = D.Create(&t->dec, t->context->handle, sharedTrack ? &p : nullptr);
  if (rc) {
    // ImageTrackRelease works from the player, so the track is attached first; the null decoder
    // makes it skip Destroy while still dropping the context use.
    t->dec = nullptr;
    pl->track = t;
    ImageTrackRelease(pl);
    return TranslateDec(rc);
  }
  pl->track = t;
  return 0;
}

void ImageTrackRelease(KxPlayer* pl) {
  ImageTrack* t = pl->track;
  if (!t) return;
  DecApi& D = Libs().dec;
  // The decoder goes before the context it was created from. Tracks sharing a context each hold
  // one use, and the last one released destroys it.
  if (t->dec) D.Destroy(t->dec);
  if (t->context && --t->context->uses == 0) {
    if (t->context->handle) D.DestroyContext(t->context->handle);
    delete t->context;
  }
  // The image and mask handles belong to whoever asked for them.
  delete t;
  pl->track = nullptr;
}

int32_t ImageTrackFeed(KxPlayer* pl, const uint8_t* data, size_t n, ImageProgress* pr) {
  *pr = ImageProgress{};
  ImageTrack* t = pl->track;
  if (!t) return KXP_ERR_INIT;
  if (!t->context || !t->dec) return KXP_ERR_PREVIOUS;
  DecApi& D = Libs().dec;
  int32_t ready = 0;
  // An empty feed skips the decoder and only reports the current state, with ready left at 0.
  if (n) {
    uint32_t rc = D.Block(t->dec, data, uint32_t(n), &ready);
    if (rc) return TranslateDec(rc);
  }
  KxDecompressInfo info{};
  info.size = sizeof info;
  D.GetInfo(t->dec, &info);
  pr->complete = info.end;
  pr->tag = info.format_tag;
  pr->transparent = info.transparent_index;
  if (!ready) {
    // An image exists but this data changed nothing in it: valid is set, changed stays false.
    if (t->produced) pr->valid = true;
    return 0;
  }
  pr->valid = pr->changed = true;
  // The first ready result fetches the handles and reports the whole image as changed. A negative
  // height marks a top-down DIB, so -240 gives a bottom of 240.
  if (!t->produced) {
    KxHandle img = nullptr, mask = nullptr;
    D.GetImage(t->dec, &img);
    D.GetMask(t->dec, &mask);
    Hold(t->image, img);
    Hold(t->mask, mask);
    // Without an image handle this stays false, and the next ready block tries to fetch again.
    t->produced = img != nullptr;
    pr->left = pr->top = 0;
    pr->right = t->image.width;
    pr->bottom = t->image.height < 0 ? -t->image.height : t->image.height;
  } else {
    pr->left = info.left, pr->top = info.top;
    // The decoder's right and bottom are inclusive while the progress rectangle excludes them:
    // columns 0 to 99 become left 0, right 100.
    pr->right = info.right + 1, pr->bottom = info.bottom + 1;
  }
  return 0;
}

}  // namespace kxp
