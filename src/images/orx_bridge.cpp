// The Orx bridge over liborxplay.so: the program's player settings, feeding
// and taking pictures, the DIB image operations, and the image fetch's hook.
#include "images/orx_bridge.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/internal_error.h"
#include "base/mem.h"
#include "base/url.h"
#include "crud/store.h"
#include "images/cache.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_image.h"
#include "orxplay/orxplay.h"
#include "resources/res.h"

namespace {

// The player's exports, bound by name at run time. They are called through
// pointers of their own declared types (a call through another type is
// undefined, and the sanitizers say so); the wrappers take the bridge's
// untyped handles.
struct OrxApi {
  bool tried = false, ok = false;
  decltype(&KxpOpen) open = nullptr;
  decltype(&KxpClose) close = nullptr;
  decltype(&KxpInputStream) input = nullptr;
  decltype(&KxpGetReport) getReport = nullptr;
  decltype(&KxpGetImage) getImage = nullptr;
  decltype(&KxpGetMask) getMask = nullptr;
  decltype(&KxGlobalLock) lock = nullptr;
  decltype(&KxGlobalUnlock) unlock = nullptr;
  decltype(&KxGlobalFree) free = nullptr;

  static KxpPlayer P(void* player) { return static_cast<KxpPlayer>(player); }
  static KxHandle H(void* handle) { return static_cast<KxHandle>(handle); }
  int32_t Open(void** player, const KxpOpenParams* params) const {
    // The export writes a handle of its own type, so it gets a typed local. The result is copied
    // back whatever the status, so callers must test the status.
    KxpPlayer made = nullptr;
    const int32_t status = open(&made, params);
    *player = made;
    return status;
  }
  int32_t Close(void* player) const { return close(P(player)); }
  int32_t Input(void* player, const void* bytes, int32_t count) const { return input(P(player), bytes, count); }
  int32_t GetReport(void* player, KxpReport* report) const { return getReport(P(player), report); }
  int32_t GetImage(void* player, void** image) const {
    KxHandle h = nullptr;
    const int32_t status = getImage(P(player), &h);
    *image = h;
    return status;
  }
  int32_t GetMask(void* player, void** mask) const {
    KxHandle h = nullptr;
    const int32_t status = getMask(P(player), &h);
    *mask = h;
    return status;
  }
  void* Lock(void* handle) const { return lock(H(handle)); }
  uint32_t Unlock(void* handle) const { return unlock(H(handle)); }
  uint32_t Free(void* handle) const { return free(H(handle)); }
};
OrxApi g_api;

// The first call loads both libraries and binds the names; later calls answer from the flags, so a
// failure is reported once and not retried. One missing export makes the whole player unavailable.
const OrxApi* Api() {
  if (g_api.tried) return g_api.ok ? &g_api : nullptr;
  g_api.tried = true;
  const std::string dir = xvt_fsys_program_dir();
  void* play = dlopen((dir + "/liborxplay.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  void* dec = dlopen((dir + "/liborxdec.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  bool ok = play && dec;
  auto get = [&](void* lib, auto& fn, const char* name) {
    // The cast takes its type from the pointer passed in. A null library is kept away from dlsym,
    // where a null handle can mean a search of the whole program.
    fn = lib ? reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name)) : nullptr;
    ok = ok && fn;
  };
  get(play, g_api.open, "KxpOpen");
  get(play, g_api.close, "KxpClose");
  get(play, g_api.input, "KxpInputStream");
  get(play, g_api.getReport, "KxpGetReport");
  get(play, g_api.getImage, "KxpGetImage");
  get(play, g_api.getMask, "KxpGetMask");
  get(dec, g_api.lock, "KxGlobalLock");
  get(dec, g_api.unlock, "KxGlobalUnlock");
  get(dec, g_api.free, "KxGlobalFree");
  g_api.ok = ok;
  if (!ok) std::fprintf(stderr, "images: the Orx player is not in %s; Orx pictures are not shown\n", dir.c_str());
  return ok ? &g_api : nullptr;
}

// A locked DIB's layout.
struct Dib {
  // The pointers lead into the locked block and hold until it is unlocked; the numbers are copies
  // and can be used afterwards.
  const uint8_t* base = nullptr;
  int32_t width = 0, height = 0, bits = 0, colours = 0;
  const uint8_t* table = nullptr;
  const uint8_t* rows = nullptr;
  size_t stride = 0;
  bool bottomUp = true;
};

void* Handle(const XvtImage im) { return reinterpret_cast<void*>(im); }

// When this returns true the caller owes an UnlockDib; when it returns false no lock is left
// behind.
bool LockDib(void* handle, Dib* d) {
  const OrxApi* a = Api();
  if (!a || !handle) return false;
  auto* p = static_cast<const uint8_t*>(a->Lock(handle));
  if (!p) return false;
  uint32_t header = 0, used = 0;
  uint16_t bits = 0;
  // These are the offsets of the Windows bitmap header. Copying the fields out makes no demand on
  // the alignment of p.
  std::memcpy(&header, p, 4);
  std::memcpy(&d->width, p + 4, 4);
  std::memcpy(&d->height, p + 8, 4);
  std::memcpy(&bits, p + 14, 2);
  std::memcpy(&used, p + 32, 4);
  if (header < 40 || d->width <= 0 || d->height == 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 16 &&
                                                         bits != 24 && bits != 32)) {
    a->Unlock(handle);
    return false;
  }
  d->base = p;
  d->bits = bits;
  d->bottomUp = d->height > 0;
  if (d->height < 0) d->height = -d->height;
  // A used count of 0 stands for the full table, 16 entries at 4 bits. The rows start right after
  // the table, so this count also places the pixels.
  d->colours = bits <= 8 ? (used ? int32_t(used) : 1 << bits) : 0;
  d->table = p + header;
  d->rows = d->table + size_t(d->colours) * 4;
  // Rows are padded to four bytes: 5 pixels of 24 bits make 120 bits, and (120 + 31) / 32 * 4 = 16
  // bytes.
  d->stride = (size_t(d->width) * bits + 31) / 32 * 4;
  return true;
}
void UnlockDib(void* handle) {
  if (const OrxApi* a = Api()) a->Unlock(handle);
}

// Pixel (x, y) counted from the top, as 0x00RRGGBB.
XvtColor DibPixel(const Dib& d, int x, int y) {
  // In a bottom-up DIB of 10 rows, the top line y = 0 is stored row 9.
  const uint8_t* row = d.rows + size_t(d.bottomUp ? d.height - 1 - y : y) * d.stride;
  auto entry = [&](int i) -> XvtColor {
    if (i >= d.colours) return 0;
    const uint8_t* e = d.table + i * 4;
    return XvtColor(e[2]) << 16 | XvtColor(e[1]) << 8 | e[0];
  };
  switch (d.bits) {
    case 1: return entry((row[x / 8] >> (7 - x % 8)) & 1);
    case 4: return entry(x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4);
    case 8: return entry(row[x]);
    case 16: {
      uint32_t v = row[x * 2] | row[x * 2 + 1] << 8;
      // Each five-bit channel moves to the top of its byte and the low three bits stay 0, so a
      // full 31 becomes 248.
      return ((v >> 10) & 31) << 19 | ((v >> 5) & 31) << 11 | (v & 31) << 3;
    }
    default: {
      const uint8_t* q = row + size_t(x) * (d.bits / 8);
      return XvtColor(q[2]) << 16 | XvtColor(q[1]) << 8 | q[0];
    }
  }
}

void OrxGetSize(ImageObject* im, short* w, short* h) {
  *w = *h = 0;
  Dib d;
  if (!LockDib(Handle(im->image), &d)) return;
  *w = short(d.width > 32767 ? 32767 : d.width);
  *h = short(d.height > 32767 ? 32767 : d.height);
  UnlockDib(Handle(im->image));
}
void OrxGetFrameSize(ImageObject* im, short* w, short* h, int) { OrxGetSize(im, w, h); }

// Draws the picture; with a mask, only its opaque pixels (the page shows
// through the rest), in runs along each row.
void OrxDraw(XvtWindow win, ImageObject* im, const XvtRect* dest, const XvtRect* src) {
  // The picture is first converted to a temporary RGB image, so the DIB can be unlocked before
  // drawing and the toolkit does the scaling. Exits between the lock and that point must unlock.
  Dib d, m;
  void* h = Handle(im->image);
  if (!LockDib(h, &d)) return;
  if (!ImageSizeAcceptable(d.width, d.height)) return UnlockDib(h);
  XvtImage rgb = xvt_image_create(XVT_IMAGE_RGB, short(d.width), short(d.height), 0);
  if (!rgb) return UnlockDib(h);
  for (int y = 0; y < d.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(xvt_image_get_scanline(rgb, short(y)));
    for (int x = 0; x < d.width; ++x) row[x] = DibPixel(d, x, y);
  }
  UnlockDib(h);
  XvtRect whole;
  whole.right = short(d.width), whole.bottom = short(d.height);
  const XvtRect s = src ? *src : whole;
  XvtRect to = dest ? *dest : s;
  // Right and bottom must be reduced before left and top are cleared: a source of 10, 20, 30, 50
  // is drawn at 0, 0, 20, 30.
  if (!dest) to.right = short(to.right - to.left), to.bottom = short(to.bottom - to.top), to.left = to.top = 0;
  // Without a mask that can be locked, the picture is drawn whole.
  bool masked = (im->flags & kImageTransparent) && im->mask && LockDib(im->mask, &m);
  if (!masked) {
    xvt_dwin_draw_image(win, rgb, &to, &s);
  } else {
    const int sw = s.right - s.left, sh = s.bottom - s.top, dw = to.right - to.left, dh = to.bottom - to.top;
    // The tests of sw and sh also keep the divisions below from dividing by zero.
    for (int y = s.top; sw > 0 && sh > 0 && y < s.bottom && y < d.height && y < m.height; ++y) {
      for (int x = s.left; x < s.right && x < d.width;) {
        auto opaque = [&](int px) { return px < m.width && (DibPixel(m, px, y) & 0xFFFFFF) != 0; };
        if (!opaque(x)) {
          ++x;
          continue;
        }
        int end = x;
        while (end < s.right && end < d.width && opaque(end)) ++end;
        XvtRect a, b;
        a.left = short(x), a.right = short(end), a.top = short(y), a.bottom = short(y + 1);
        // Ends and starts are rounded by the same formula, so the bottom of one row is the top of
        // the next and no gaps appear. Scaling 10 columns to 25, the run from 2 to 5 covers 5 to
        // 12. When shrinking, a run can come out empty and is not drawn.
        b.left = short(to.left + (x - s.left) * dw / sw), b.right = short(to.left + (end - s.left) * dw / sw);
        b.top = short(to.top + (y - s.top) * dh / sh), b.bottom = short(to.top + (y + 1 - s.top) * dh / sh);
        if (b.right > b.left && b.bottom > b.top) xvt_dwin_draw_image(win, rgb, &b, &a);
        x = end;
      }
    }
    UnlockDib(im->mask);
  }
  xvt_image_destroy(rgb);
}

void OrxDrawFrame(XvtWindow win, ImageObject* im, int, const XvtRect* dest, const XvtRect* src) {
  OrxDraw(win, im, dest, src);
  ReportInternalError("Bad call for kx image");
}

XvtColor OrxGetPixel(ImageObject* im, short x, short y) {
  Dib d;
  if (!LockDib(Handle(im->image), &d)) return 0xFFFFFF;
  XvtColor c = x >= 0 && y >= 0 && x < d.width && y < d.height ? DibPixel(d, x, y) : 0xFFFFFF;
  UnlockDib(Handle(im->image));
  return c;
}

unsigned char* OrxGetScanline(ImageObject* im, short row) {
  Dib d;
  if (!LockDib(Handle(im->image), &d)) return nullptr;
  unsigned char* p = row >= 0 && row < d.height ? const_cast<unsigned char*>(d.rows + size_t(row) * d.stride) : nullptr;
  UnlockDib(Handle(im->image));
  return p;
}

int OrxGetFormat(ImageObject* im) {
  Dib d;
  if (!LockDib(Handle(im->image), &d)) return 0;
  UnlockDib(Handle(im->image));
  return d.bits < 24 ? 1 : 2;
}

int OrxGetPalette(ImageObject* im, XvtColor colours[256]) {
  Dib d;
  if (!LockDib(Handle(im->image), &d)) return 0;
  int n = d.colours > 256 ? 256 : d.colours;
  for (int i = 0; i < n; ++i) {
    const uint8_t* e = d.table + i * 4;
    colours[i] = XvtColor(e[2]) << 16 | XvtColor(e[1]) << 8 | e[0];
  }
  UnlockDib(Handle(im->image));
  return d.colours;
}

void FreeHandles(ImageObject* im) {
  // Both blocks came from the player and go back through its own free. The fields are then
  // cleared, so a second call finds nothing to free.
  if (const OrxApi* a = Api()) {
    if (im->image) a->Free(Handle(im->image));
    if (im->mask) a->Free(im->mask);
  }
  im->image = nullptr;
  im->mask = nullptr;
}

void OrxDestroy(ImageObject* im) {
  FreeHandles(im);
  myfree(im);
}

// Players of the pictures now arriving, by cache entry.
struct Feeding {
  // A record is made at the entry's first feed and holds its player, with the decoding state,
  // until the final one.
  ImageEntry* entry;
  void* player;
};
std::vector<Feeding> g_feeding;

}  // namespace

// The functions must follow the member order of ImageOps. The address of this table also marks an
// image as holding Orx handles, which OrxDecoderGetImage tests.
const ImageOps ImageOpsOrx = {OrxGetSize,     OrxGetFrameSize, OrxDraw,       OrxDrawFrame, OrxGetPixel,
                              OrxGetScanline, OrxGetFormat,    OrxGetPalette, OrxDestroy};

// The caller owns the player and must pass it to DelKx. Null means that the libraries are
// unavailable or the open failed.
void* OrxDecoderOpen() {
  const OrxApi* a = Api();
  if (!a) return nullptr;
  KxpOpenParams p{};
  p.size = sizeof p;
  p.depth = 24;  // the toolkit draws in direct colour
  p.no_audio = p.no_midi = 1;
  p.make_mask = 1;
  p.background[0] = p.background[1] = p.background[2] = 255;
  p.palette_count = 256;
  p.palette_mode = 2;
  p.transparent_index = 0xFFFF;
  p.show_option_a = 1;
  void* player = nullptr;
  return a->Open(&player, &p) == 0 ? player : nullptr;
}

void OrxDecoderFeed(void* player, const unsigned char* bytes, int32_t count) {
  if (const OrxApi* a = Api(); a && player) a->Input(player, bytes, count);
}

// Returns 1 when a picture was taken; on 0, *image is unchanged. On 1, *image may point to a new
// object, and the one it replaced is left for the caller to release.
int OrxDecoderGetImage(void* player, ImageObject** image) {
  const OrxApi* a = Api();
  if (!a || !player || !image) return 0;
  KxpReport r{};
  r.size = sizeof r;
  if (a->GetReport(player, &r) != 0 || !r.new_image) return 0;
  void* dib = nullptr;
  if (a->GetImage(player, &dib) != 0 || !dib) return 0;
  ImageObject* obj = *image;
  // An Orx object already in place is reused and just gets the new handles. A placeholder or an
  // image with other operations cannot hold them, so a new object is made.
  if (!obj || ImageIsPlaceholder(obj) || obj->ops != &ImageOpsOrx) {
    obj = ImageNew(&ImageOpsOrx);
    if (!obj) return 0;
    if (r.transparent < 256) obj->flags |= kImageTransparent;
  }
  // A refinement hands out the same DIBs again: only new ones replace the old.
  if (Handle(obj->image) != dib) {
    if (obj->image) a->Free(Handle(obj->image));
    obj->image = reinterpret_cast<XvtImage>(dib);
  }
  if (obj->flags & kImageTransparent) {
    void* mask = nullptr;
    // The mask is exchanged by the same rule as the picture. If the player gives none, the old one
    // is freed and OrxDraw falls back to drawing the whole picture.
    a->GetMask(player, &mask);
    if (mask != obj->mask) {
      if (obj->mask) a->Free(obj->mask);
      obj->mask = mask;
    }
  }
  *image = obj;
  return 1;
}

void DelKx(void* player) {
  const OrxApi* a = Api();
  if (a && player && a->Close(player) != 0) ReportInternalError("DelKx");
}

ImageObject* ImageFromOrxBytes(const unsigned char* bytes, size_t length) {
  // The player takes its byte count as an int32_t, so longer data is refused, not cut.
  if (!bytes || length == 0 || length > INT32_MAX) return nullptr;
  void* player = OrxDecoderOpen();
  if (!player) return nullptr;
  OrxDecoderFeed(player, bytes, int32_t(length));
  ImageObject* obj = nullptr;
  OrxDecoderGetImage(player, &obj);
  // The object outlives the player: it keeps the DIB handles, which OrxDestroy frees later.
  DelKx(player);
  return obj;
}

ImageObject* ImageFromBuiltinResource(const char* name) {
  long length = 0;
  const unsigned char* bytes = name ? ResBuiltinLoad(name, &length) : nullptr;
  if (!bytes || length <= 0) return nullptr;
  return ImageFromOrxBytes(bytes, size_t(length));
}

bool ImageMimeIsOrx(const char* mime) {
  return mime && (skip_prefix("image/orx", mime) || skip_prefix("image/x-orx", mime) || skip_prefix("x-orx", mime));
}

void ImageOrxFeed(ImageEntry* entry, DocStream* stream, const char* mime, bool notify, bool final) {
  (void)mime;
  if (!entry || !stream) return;
  // After the search i is the record's index or the vector's size, and the latter is where
  // push_back puts the new record. The lookup and the erase below rely on this.
  size_t i = 0;
  while (i < g_feeding.size() && g_feeding[i].entry != entry) ++i;
  if (i == g_feeding.size()) {
    void* player = OrxDecoderOpen();
    if (!player) return;  // no picture: the fetch shows the broken placeholder
    g_feeding.push_back({entry, player});
  }
  void* player = g_feeding[i].player;
  unsigned char buf[4096];
  // The stream is drained until a read gives nothing or fails; the player keeps its state between
  // calls.
  for (int32_t n; (n = crud_read(stream, buf, sizeof buf)) > 0;) OrxDecoderFeed(player, buf, n);
  ImageObject* before = entry->image;
  if (OrxDecoderGetImage(player, &entry->image)) {
    // The old image is released here because OrxDecoderGetImage leaves that to its caller. If the
    // object was reused, releasing it would take away the one the entry still holds.
    if (before != entry->image && !ImageIsPlaceholder(before)) ImageRelease(before);
    entry->image->flags |= kImageReplaced;
    if (notify && ImageCacheHooksGet().arrived) ImageCacheHooksGet().arrived(entry, true);
  }
  if (final) {
    // The player is closed even when no picture came of it. A later feed for the same entry would
    // start with a new one.
    DelKx(player);
    g_feeding.erase(g_feeding.begin() + long(i));
  }
}
