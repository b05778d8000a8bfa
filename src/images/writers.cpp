// GIF89a writing (still and animated, with transparency, delays and
// looping), BMP writing, and Save As in the four formats.
#include "images/writers.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "images/convert.h"
#include "images/image.h"
#include "base/internal_error.h"
#include "base/url.h"
#include "crud/store.h"
#include "document/urls.h"
#include "platform/sys/xvt_fsys.h"

namespace {

ImageConfirmHook gConfirm = nullptr;
ImageUploadHook gUpload = nullptr;

// The LZW coder of one image block.
struct GifCoder {
  std::vector<unsigned char>* out;
  int minCodeSize = 2, clearCode = 4, endCode = 5, codeSize = 3, maxCode = 7;
  int prefix = -1, nextCode = 6;
  uint32_t bitBuffer = 0;
  int bitCount = 0;
  unsigned char block[255];
  int blockCount = 0;
  int32_t prefixTable[4096], suffixTable[4096], chainTable[4096];
  int32_t hashHeads[1024];

  void FlushBlock() {
    if (!blockCount) return;
    out->push_back(static_cast<unsigned char>(blockCount));
    out->insert(out->end(), block, block + blockCount);
    blockCount = 0;
  }
  void Emit(int code) {
    bitBuffer |= static_cast<uint32_t>(code) << bitCount;
    bitCount += codeSize;
    while (bitCount >= 8) {
      block[blockCount++] = static_cast<unsigned char>(bitBuffer);
      bitBuffer >>= 8;
      bitCount -= 8;
      if (blockCount == 255) FlushBlock();
    }
  }
  void Reset() {
    codeSize = minCodeSize + 1;
    maxCode = (1 << codeSize) - 1;
    prefix = -1;
    for (int32_t& h : hashHeads) h = -1;
    nextCode = endCode + 1;
  }
  void Start(int mcs) {
    minCodeSize = mcs;
    clearCode = 1 << mcs;
    endCode = clearCode + 1;
    Reset();
    Emit(clearCode);
  }
  void Pixel(int v) {
    if (prefix < 0) {
      prefix = v;
      return;
    }
    const int slot = (prefix & 0x3FF) ^ v;
    for (int c = hashHeads[slot]; c >= 0; c = chainTable[c])
      if (prefixTable[c] == prefix && suffixTable[c] == v) {
        prefix = c;
        return;
      }
    Emit(prefix);
    const int code = nextCode;
    prefixTable[code] = prefix;
    suffixTable[code] = v;
    chainTable[code] = hashHeads[slot];
    hashHeads[slot] = code;
    if (code > maxCode && codeSize < 12) {
      ++codeSize;
      maxCode = (1 << codeSize) - 1;
    }
    ++nextCode;
    prefix = v;
    if (nextCode >= 4096) {
      Emit(v);
      Emit(clearCode);
      Reset();
    }
  }
  void Finish() {
    if (prefix >= 0) Emit(prefix);
    Emit(endCode);
    if (bitCount > 0) {
      block[blockCount++] = static_cast<unsigned char>(bitBuffer);
      bitBuffer = 0;
      bitCount = 0;
      if (blockCount == 255) FlushBlock();
    }
    FlushBlock();
    out->push_back(0);
  }
};

void Put16(std::vector<unsigned char>& o, int v) {
  o.push_back(static_cast<unsigned char>(v & 0xFF));
  o.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

void PutTable(std::vector<unsigned char>& o, const XvtColor* colours, int n, int bits) {
  for (int i = 0; i < (1 << bits); ++i) {
    const XvtColor c = i < n ? colours[i] : 0;
    o.push_back(static_cast<unsigned char>(c >> 16));
    o.push_back(static_cast<unsigned char>(c >> 8));
    o.push_back(static_cast<unsigned char>(c));
  }
}

bool SamePalette(XvtImage a, XvtImage b) {
  const int n = xvt_image_get_ncolors(a);
  if (n != xvt_image_get_ncolors(b)) return false;
  for (int i = 0; i < n; ++i)
    if ((xvt_image_get_clut_entry(a, i) & 0xFFFFFF) != (xvt_image_get_clut_entry(b, i) & 0xFFFFFF)) return false;
  return true;
}

}  // namespace

bool ImageWriteFileAtomic(const char* path, const void* data, size_t size) {
  return path && *path && xvt_fsys_write_file_atomic(path, data, size);
}

int cmap_bits(int n) {
  if (n < 2) {
    ReportInternalError("cmap_bits(): argument out of range");
    return 1;
  }
  int bits = 0;
  while ((1 << bits) < n) ++bits;
  return bits;
}

namespace {

// The value the packing gives a transparent pixel, beside indices 0..255.
constexpr int kHidden = 256;

// The pixel values of one row: the index, or kHidden where the picture is
// transparent (its mask, else its transparent index).
void RowValues(XvtImage f, short y, short w, std::vector<int>& out) {
  out.resize(static_cast<size_t>(w));
  const unsigned char* r = xvt_image_get_scanline(f, y);
  const unsigned char* shown = xvtk_image_get_mask_bits(f, y);
  const int32_t t = shown ? -1 : ImageGetTransparent(f);
  for (short x = 0; x < w; ++x)
    out[static_cast<size_t>(x)] = (shown ? !xvtk_mask_bit(shown, x) : r[x] == t) ? kHidden : r[x];
}

// The colour table of a group of frames that share one palette and the
// map from pixel values into it.
struct GifPacking {
  int map[kHidden + 1];
  XvtColor table[256];
  int n = 0;
  int transparent = -1;  // position of transparent pixels, -1 none
};

// Colours in the order the pixels first use them when few are used; else
// the whole palette, with a free index for transparent pixels.
void GifPack(const std::vector<XvtImage>& group, const XvtColor* clut, int count, bool transparency, GifPacking* p) {
  bool seen[kHidden + 1] = {};
  int list[kHidden + 1];
  int met = 0;
  bool many = false;
  std::vector<int> values;
  for (XvtImage f : group) {
    short w = 0, h = 0;
    xvt_image_get_dimensions(f, &w, &h);
    for (short y = 0; y < h; ++y) {
      RowValues(f, y, w, values);
      for (int v : values)
        if (!seen[v]) {
          seen[v] = true;
          if (met < 128) list[met] = v;
          ++met;
        }
    }
  }
  many = met > 128;
  transparency = transparency || seen[kHidden];
  const int32_t t0 = group.empty() ? -1 : ImageGetTransparent(group[0]);
  for (int& m : p->map) m = 0;
  if (many) {
    for (int i = 0; i < 256; ++i) p->map[i] = i;
    p->n = count;
    for (int i = 0; i < 256; ++i) p->table[i] = i < count ? clut[i] : 0;
    if (transparency) {
      // The transparent index when no shown pixel uses it, else the first
      // index none uses.
      int free = t0 >= 0 && t0 < 256 && !seen[t0] ? t0 : -1;
      for (int i = 0; i < 256 && free < 0; ++i)
        if (!seen[i]) free = i;
      p->transparent = free;
      p->map[kHidden] = free >= 0 ? free : 0;  // all 256 shown: none left for holes
      if (free >= count) {
        p->table[free] = 0;
        p->n = free + 1;
      }
    }
  } else {
    p->n = met;
    if (transparency && !seen[kHidden]) list[p->n++] = kHidden;
    for (int k = 0; k < p->n; ++k) {
      const int v = list[k];
      p->map[v] = k;
      p->table[k] = v == kHidden ? (t0 >= 0 && t0 < count ? clut[t0] : 0) : (v < count ? clut[v] : 0);
      if (v == kHidden) p->transparent = k;
    }
  }
  if (p->n < 2) {
    for (int k = p->n; k < 2; ++k) p->table[k] = 0;
    p->n = 2;
  }
}

// A true-colour frame of an animation as an indexed one of exactly its
// colours, transparent pixels on an index of their own; null when it uses
// more colours than a table holds.
XvtImage ExactIndexed(XvtImage f) {
  short w = 0, h = 0;
  xvt_image_get_dimensions(f, &w, &h);
  std::vector<XvtColor> colours;
  bool hidden = false;
  for (short y = 0; y < h; ++y) {
    const auto* r = reinterpret_cast<const uint32_t*>(xvt_image_get_scanline(f, y));
    for (short x = 0; x < w; ++x) {
      if (ImagePixelHidden(f, x, y)) {
        hidden = true;
        continue;
      }
      const XvtColor c = r[x] & 0xFFFFFF;
      if (std::find(colours.begin(), colours.end(), c) == colours.end()) {
        colours.push_back(c);
        if (colours.size() > 256) return nullptr;
      }
    }
  }
  if (colours.size() + (hidden ? 1 : 0) > 256) return nullptr;
  const int t = hidden ? static_cast<int>(colours.size()) : -1;
  const size_t used = colours.size();
  if (hidden) colours.push_back(0);
  while (colours.size() < 2) colours.push_back(0);
  XvtImage out = ImageCreate(8, w, h, false, static_cast<int>(colours.size()), colours.data());
  if (!out) return nullptr;
  for (short y = 0; y < h; ++y) {
    const auto* r = reinterpret_cast<const uint32_t*>(xvt_image_get_scanline(f, y));
    unsigned char* o = xvt_image_get_scanline(out, y);
    for (short x = 0; x < w; ++x)
      o[x] = ImagePixelHidden(f, x, y)
                 ? static_cast<unsigned char>(t)
                 : static_cast<unsigned char>(
                       std::find(colours.begin(), colours.begin() + static_cast<long>(used), r[x] & 0xFFFFFF) -
                       colours.begin());
  }
  ImageSetTransparent(out, t);
  return out;
}

}  // namespace

bool GifEncode(ImageObject* obj, bool dither, bool interlaced, const int16_t* delays, unsigned char** data,
               size_t* size) {
  *data = nullptr;
  *size = 0;
  // A picture decoded at a drawn size only is not the picture to write.
  if (!obj || ImageIsSampled(obj)) return false;
  std::vector<XvtImage> frames, owned;
  if (obj->frames) {
    for (XvtImage* f = obj->frames; *f; ++f) frames.push_back(*f);
  } else {
    XvtImage im = ImageXvtHandle(obj);
    if (!im) {
      im = ImageToXvt(obj);
      if (im) owned.push_back(im);
    }
    if (im) frames.push_back(im);
  }
  if (frames.empty()) return false;
  const bool animated = frames.size() > 1;
  for (XvtImage& f : frames)
    if (xvt_image_get_format(f) == XVT_IMAGE_RGB) {
      // An animation's true-colour frames (a GIF's frames over another
      // palette) keep their exact colours when a table holds them.
      XvtImage s = animated ? ExactIndexed(f) : nullptr;
      if (!s) s = ImageToStandardPalette(f, dither);
      if (!s) {
        for (XvtImage o : owned) xvt_image_destroy(o);
        return false;
      }
      owned.push_back(s);
      f = s;
    }
  XvtImage first = frames[0];
  short sw = 0, sh = 0;
  xvt_image_get_dimensions(first, &sw, &sh);
  // With transparency anywhere, every frame carries a transparent index,
  // and each frame is cleared away before the next (every frame is a whole
  // canvas): else the next frame's holes would show this one.
  bool transparency = false;
  for (XvtImage f : frames) transparency = transparency || ImageHasTransparency(f);
  const int disposal = animated && transparency ? 2 : 0;

  // Colour packing over the frames that share the first frame's palette.
  std::vector<XvtImage> shared;
  for (XvtImage f : frames)
    if (SamePalette(f, first)) shared.push_back(f);
  XvtColor firstClut[256] = {};
  const int firstCount = xvt_image_get_clut(first, firstClut, 256);
  auto* global = new GifPacking;
  GifPack(shared, firstClut, firstCount, transparency, global);
  const int bits = cmap_bits(global->n);

  std::vector<unsigned char> o;
  const char* head = "GIF89a";
  o.insert(o.end(), head, head + 6);
  Put16(o, sw);
  Put16(o, sh);
  o.push_back(static_cast<unsigned char>(0x80 | (bits - 1)));
  o.push_back(0);
  o.push_back(0);
  PutTable(o, global->table, global->n, bits);
  if (animated) {
    const unsigned char app[19] = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0xE8, 0x03, 0};
    o.insert(o.end(), app, app + 19);
  }
  auto* coder = new GifCoder;
  auto* local = new GifPacking;
  coder->out = &o;
  std::vector<int> values;
  for (size_t i = 0; i < frames.size(); ++i) {
    XvtImage f = frames[i];
    const bool isShared = SamePalette(f, first);
    if (!isShared) {
      XvtColor own[256] = {};
      const int count = xvt_image_get_clut(f, own, 256);
      *local = GifPacking{};
      GifPack({f}, own, count, transparency, local);
    }
    const GifPacking& pk = isShared ? *global : *local;
    const int tm = pk.transparent;
    if (animated || tm >= 0) {
      const int delay = animated ? (delays ? delays[i] : 10) : 0;
      const unsigned char gce[8] = {0x21, 0xF9, 4, static_cast<unsigned char>((tm >= 0 ? 1 : 0) | disposal << 2),
                                    static_cast<unsigned char>(delay & 0xFF), static_cast<unsigned char>((delay >> 8) & 0xFF),
                                    static_cast<unsigned char>(tm >= 0 ? tm : 0), 0};
      o.insert(o.end(), gce, gce + 8);
    }
    short w = 0, h = 0;
    xvt_image_get_dimensions(f, &w, &h);
    o.push_back(',');
    Put16(o, 0);
    Put16(o, 0);
    Put16(o, w);
    Put16(o, h);
    int blockBits = bits;
    if (isShared) {
      o.push_back(static_cast<unsigned char>(interlaced ? 0x40 : 0));
    } else {
      blockBits = cmap_bits(pk.n);
      o.push_back(static_cast<unsigned char>((interlaced ? 0x40 : 0) | 0x80 | (blockBits - 1)));
      PutTable(o, pk.table, pk.n, blockBits);
    }
    const int mcs = blockBits < 2 ? 2 : blockBits;
    o.push_back(static_cast<unsigned char>(mcs));
    coder->Start(mcs);
    auto row = [&](int y) {
      RowValues(f, static_cast<short>(y), w, values);
      for (int v : values) coder->Pixel(pk.map[v]);
    };
    if (interlaced) {
      static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
      for (int p = 0; p < 4; ++p)
        for (int y = kStart[p]; y < h; y += kStep[p]) row(y);
    } else {
      for (int y = 0; y < h; ++y) row(y);
    }
    coder->Finish();
  }
  delete coder;
  delete local;
  delete global;
  o.push_back(';');
  for (XvtImage x : owned) xvt_image_destroy(x);
  *data = static_cast<unsigned char*>(std::malloc(o.size()));
  if (!*data) return false;
  std::memcpy(*data, o.data(), o.size());
  *size = o.size();
  return true;
}

bool GifWriteFile(ImageObject* obj, const char* path, bool dither, bool interlaced, const int16_t* delays) {
  unsigned char* data = nullptr;
  size_t size = 0;
  bool ok = GifEncode(obj, dither, interlaced, delays, &data, &size);
  if (ok && !ImageWriteFileAtomic(path, data, size)) {
    ReportInternalError("File create failed");
    ok = false;
  }
  std::free(data);
  return ok;
}

bool BmpWriteFile(ImageObject* obj, const char* path) {
  if (ImageIsSampled(obj)) return false;
  XvtImage im = ImageXvtHandle(obj);
  XvtImage copy = nullptr;
  if (!im && obj) im = copy = ImageToXvt(obj);
  short w = 0, h = 0;
  xvt_image_get_dimensions(im, &w, &h);
  if (!im || w < 1 || h < 1) {
    if (copy) xvt_image_destroy(copy);
    return false;
  }
  const bool indexed = xvt_image_get_format(im) != XVT_IMAGE_RGB;
  const int n = indexed ? xvt_image_get_ncolors(im) : 0;
  const int bits = indexed ? (n > 16 ? 8 : 4) : 24;
  const size_t stride = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
  std::vector<unsigned char> o;
  auto put32 = [&](int32_t v) {
    for (int k = 0; k < 4; ++k) o.push_back(static_cast<unsigned char>((static_cast<uint32_t>(v) >> (8 * k)) & 0xFF));
  };
  auto put16 = [&](int v) { Put16(o, v); };
  o.push_back('B');
  o.push_back('M');
  put32(0);
  put16(0);
  put16(0);
  put32(14 + 40 + 4 * n);
  put32(40);
  put32(w);
  put32(-h);
  put16(1);
  put16(bits);
  put32(0);
  put32(0);
  put32(3000);
  put32(3000);
  put32(n);
  put32(0);
  for (int i = 0; i < n; ++i) {
    const XvtColor c = xvt_image_get_clut_entry(im, i);
    o.push_back(static_cast<unsigned char>(c));
    o.push_back(static_cast<unsigned char>(c >> 8));
    o.push_back(static_cast<unsigned char>(c >> 16));
    o.push_back(0);
  }
  for (short y = 0; y < h; ++y) {
    const unsigned char* r = xvt_image_get_scanline(im, y);
    const size_t start = o.size();
    if (bits == 24) {
      for (short x = 0; x < w; ++x) {
        const uint32_t c = reinterpret_cast<const uint32_t*>(r)[x];
        o.push_back(static_cast<unsigned char>(c));
        o.push_back(static_cast<unsigned char>(c >> 8));
        o.push_back(static_cast<unsigned char>(c >> 16));
      }
    } else if (bits == 8) {
      o.insert(o.end(), r, r + w);
    } else {
      for (short x = 0; x < w; x += 2)
        o.push_back(static_cast<unsigned char>((r[x] & 0x0F) << 4 | (x + 1 < w ? r[x + 1] & 0x0F : 0)));
    }
    while (o.size() - start < stride) o.push_back(0);
  }
  if (copy) xvt_image_destroy(copy);
  return ImageWriteFileAtomic(path, o.data(), o.size());
}

void ImageSetConfirmHook(ImageConfirmHook hook) { gConfirm = hook; }
void ImageSetUploadHook(ImageUploadHook hook) { gUpload = hook; }

bool ImageConfirm(const char* title, const char* text) {
  if (gConfirm) return gConfirm(title, text);
  std::fprintf(stderr, "images: no confirmation hook installed for \"%s\"; answered no\n", title);
  return false;
}

bool ImageSaveAs(ImageObject* obj, const char* path, int format, bool interlaced, int quality, bool dither) {
  if (!obj || !path || ImageIsSampled(obj)) return false;
  XvtImage look = ImageXvtHandle(obj);
  XvtImage copy = nullptr;
  if (!look) look = copy = ImageToXvt(obj);
  if (!look) return false;
  bool go = true;
  if (obj->frames && format != kSaveGif)
    go = ImageConfirm("No animations",
                 "The image format you have selected does not support animations (use GIF for that), if you continue "
                 "only the first image will be saved.  Continue?");
  if (go && format == kSaveJpeg && ImageHasTransparency(look))
    go = ImageConfirm("No transparent images",
                 "The JPEG image format does not support transparent images, if you continue the transparent portions "
                 "of the image will be a random color.  Continue?");
  if (go && format == kSaveGif && xvt_image_get_format(look) == XVT_IMAGE_RGB)
    go = ImageConfirm("No true color",
                 "The GIF image format does not support true color images, if you continue some color information "
                 "will be lost.  Continue?");
  bool ok = false;
  if (go) {
    ImageObject* still = obj;
    ImageObject* wrap = nullptr;
    if (copy || (obj->frames && format != kSaveGif)) {
      wrap = ImageFromXvt(copy ? copy : ImageDuplicate(look));
      still = wrap;
      copy = nullptr;
    }
    static const char* const kMime[] = {"image/gif", "image/jpeg", "image/png", "image/bmp"};
    static const char* const kExt[] = {".gif", ".jpeg", ".png", ".bmp"};
    const int f = format >= 0 && format <= 2 ? format : 3;
    char local[1100];
    const bool remote = is_url(path) && std::strncmp(path, "file:", 5) != 0;
    const char* target = path;
    if (remote) {
      target = crud_default_tempname(kExt[f], local, sizeof local);
    } else if (std::strncmp(path, "file:", 5) == 0) {
      target = FileUrlToPath(local, path, sizeof local);
    }
    if (!target) {
      std::fprintf(stderr, "images: no temporary file for saving %s\n", path);
    } else {
      switch (f) {
        case kSaveGif: ok = GifWriteFile(still, target, dither, interlaced, obj->frames ? obj->delays : nullptr); break;
        case kSaveJpeg: ok = JpegWriteFile(still, target, quality, interlaced) != 0; break;
        case kSavePng: ok = PngWriteFile(still, target, interlaced); break;
        default: ok = BmpWriteFile(still, target); break;
      }
      if (remote) {
        if (ok && !gUpload) std::fprintf(stderr, "images: no upload is installed; %s is not saved\n", path);
        ok = ok && gUpload && gUpload(target, path, kMime[f]);
        std::remove(target);
      }
    }
    ImageRelease(wrap);
  }
  if (copy) xvt_image_destroy(copy);
  return ok;
}
