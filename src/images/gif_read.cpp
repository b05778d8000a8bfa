// GIF decoding from bytes that arrive over time: a bit reader over the data
// sub-blocks, an LZW decoder and the header state machine, each resuming
// exactly where the bytes ran out; the builder turns frames into toolkit
// images composed on the logical screen by their position and disposal.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "base/mem.h"
#include "images/convert.h"
#include "images/image.h"
#include "images/readers.h"

namespace {

// The most pixels all frames of one animation may hold together.
constexpr int64_t kMaxAnimationPixels = int64_t{1} << 27;

enum class Got { Ok, More, Fail };

bool Need(const ImageSource& s, int32_t n) { return s.available(s.context) >= n; }

void Take(const ImageSource& s, void* buf, int32_t n) {
  int32_t got = s.read(s.context, buf, n);
  if (got < n) std::memset(static_cast<unsigned char*>(buf) + std::max(got, 0), 0, static_cast<size_t>(n - std::max(got, 0)));
}

struct BitReader {
  ImageSource src;
  int pending = -1;  // length of the next sub-block once read
  unsigned char buf[2 + 255 + 4] = {};
  int pos = 16;
  int valid = 16;
  bool end = false;

  Got Refill() {
    if (end) return Got::Fail;
    if (pending < 0) {
      if (!Need(src, 1)) return Got::More;
      unsigned char n;
      Take(src, &n, 1);
      if (n == 0) {
        end = true;
        return Got::Fail;
      }
      pending = n;
    }
    if (!Need(src, pending)) return Got::More;
    const int bytes = valid / 8;
    buf[0] = buf[bytes - 2];
    buf[1] = buf[bytes - 1];
    Take(src, buf + 2, pending);
    pos -= valid - 16;
    valid = 8 * pending + 16;
    pending = -1;
    return Got::Ok;
  }

  Got Code(int n, int* out) {
    while (pos + n > valid) {
      Got g = Refill();
      if (g != Got::Ok) return g;
    }
    const int at = pos >> 3;
    uint32_t v = buf[at] | static_cast<uint32_t>(buf[at + 1]) << 8 | static_cast<uint32_t>(buf[at + 2]) << 16;
    *out = static_cast<int>((v >> (pos & 7)) & ((1u << n) - 1));
    pos += n;
    return Got::Ok;
  }
};

struct Lzw {
  int clear, endCode, initialSize, size, next, limit, prev = 0, first = 0;
  uint16_t prefix[4096];
  uint8_t suffix[4096];
  uint8_t stack[4096];
  int count = 0;
  bool firstPending = true;
  bool done = false;
  BitReader bits;

  Lzw(int minSize, const ImageSource& s) {
    clear = 1 << minSize;
    endCode = clear + 1;
    initialSize = minSize + 1;
    bits.src = s;
    Reset();
  }
  void Reset() {
    std::memset(prefix, 0, sizeof prefix);
    for (int i = 0; i < 4096; ++i) suffix[i] = i < clear ? static_cast<uint8_t>(i) : 0;
    size = initialSize;
    next = clear + 2;
    limit = 2 * clear;
    count = 0;
  }
  // Reads the first code after a start or a clear code.
  Got First() {
    for (;;) {
      int code;
      Got g = bits.Code(size, &code);
      if (g != Got::Ok) {
        if (g == Got::Fail) done = true;
        return g;
      }
      if (code == clear) {
        Reset();
        continue;
      }
      if (code == endCode || code >= clear) {
        // An end code, or a string code with nothing before it.
        done = true;
        return Got::Fail;
      }
      prev = first = code;
      stack[count++] = static_cast<uint8_t>(code);
      firstPending = false;
      return Got::Ok;
    }
  }
  Got Decode() {
    int code;
    Got g = bits.Code(size, &code);
    if (g != Got::Ok) {
      if (g == Got::Fail) done = true;
      count = 0;
      return g;
    }
    if (code == endCode) {
      done = true;
      count = 0;
      return Got::Fail;
    }
    if (code == clear) {
      Reset();
      firstPending = true;
      return First();
    }
    const int in = code;
    if (code >= next) {
      stack[count++] = static_cast<uint8_t>(first);
      code = prev;
    }
    while (code >= clear) {
      if (count >= 4095) {
        count = 0;
        done = true;
        return Got::Fail;
      }
      stack[count++] = suffix[code];
      code = prefix[code];
    }
    first = code;
    stack[count++] = static_cast<uint8_t>(code);
    if (next < 4096) {
      prefix[next] = static_cast<uint16_t>(prev);
      suffix[next] = static_cast<uint8_t>(first);
      ++next;
      if (next >= limit && limit < 4096) {
        limit *= 2;
        ++size;
      }
    }
    prev = in;
    return Got::Ok;
  }
  // Fills up to n pixels; returns how many, with *state Fail when the data
  // can give no more.
  int Fill(uint8_t* out, int n, Got* state) {
    int k = 0;
    *state = Got::Ok;
    while (k < n) {
      if (done) {
        *state = Got::Fail;
        return k;
      }
      if (firstPending) {
        Got g = First();
        if (g != Got::Ok) {
          *state = g;
          return k;
        }
      }
      if (count == 0) {
        Got g = Decode();
        if (g != Got::Ok) {
          *state = g;
          return k;
        }
      }
      while (count > 0 && k < n) out[k++] = stack[--count];
    }
    return k;
  }
};

struct Decoder {
  int state = 0;
  ImageSource src;
  int screenW = 0, screenH = 0;
  int left = 0, top = 0, width = 0, height = 0;
  int globalColours = 0, localColours = 0;
  bool hasGlobal = false;
  Lzw* lzw = nullptr;
  int column = 0, row = 0, pass = 0;
  int blockLength = 0;
  uint32_t flags = 0;  // 1 graphic control, 2 table follows, 4 interlaced
  uint8_t red[256] = {}, green[256] = {}, blue[256] = {};
  uint8_t gRed[256] = {}, gGreen[256] = {}, gBlue[256] = {};
  int tableSize = 0;  // entries of the table in use
  int transparent = -1;
  int delay = 10;
  int disposal = 0;
  bool error = false;
  bool skippingData = false;  // pixels complete: skipping to the terminator

  ~Decoder() { delete lzw; }

  // Runs the header states; true once a frame's pixels can be decoded.
  bool Headers() {
    for (;;) {
      if (error) return false;
      switch (state) {
        case 0: {
          if (!Need(src, 13)) return false;
          unsigned char h[13];
          Take(src, h, 13);
          if (std::memcmp(h, "GIF87a", 6) != 0 && std::memcmp(h, "GIF89a", 6) != 0) {
            error = true;
            return false;
          }
          screenW = h[6] | h[7] << 8;
          screenH = h[8] | h[9] << 8;
          globalColours = 1 << ((h[10] & 7) + 1);
          hasGlobal = (h[10] & 0x80) != 0;
          flags = hasGlobal ? 2 : 0;
          state = 1;
          break;
        }
        case 1:
          if (flags & 2) {
            if (!Need(src, 3 * globalColours)) return false;
            for (int i = 0; i < globalColours; ++i) {
              unsigned char c[3];
              Take(src, c, 3);
              gRed[i] = c[0];
              gGreen[i] = c[1];
              gBlue[i] = c[2];
            }
          }
          flags &= ~2u;
          state = 2;
          break;
        case 2: {
          if (!Need(src, 1)) return false;
          unsigned char b;
          Take(src, &b, 1);
          if (b == ',') state = 6;
          else if (b == '!') state = 3;
          else state = 10;  // the trailer, or junk: no more frames, whatever follows
          break;
        }
        case 3: {
          if (!Need(src, 1)) return false;
          unsigned char b;
          Take(src, &b, 1);
          if (b == 0xF9) flags |= 1;
          state = 4;
          break;
        }
        case 4: {
          if (!Need(src, 1)) return false;
          unsigned char b;
          Take(src, &b, 1);
          blockLength = b;
          state = b ? 5 : 2;
          break;
        }
        case 5: {
          if (!Need(src, blockLength)) return false;
          unsigned char b[255];
          Take(src, b, blockLength);
          if (flags & 1) {
            flags &= ~1u;
            if (blockLength >= 4) {
              if (b[0] & 1) transparent = b[3];
              delay = b[1] | b[2] << 8;
              disposal = (b[0] >> 2) & 7;
            }
          }
          state = 4;
          break;
        }
        case 6: {
          if (!Need(src, 9)) return false;
          unsigned char d[9];
          Take(src, d, 9);
          left = d[0] | d[1] << 8;
          top = d[2] | d[3] << 8;
          width = std::max(1, d[4] | d[5] << 8);
          height = std::max(1, d[6] | d[7] << 8);
          flags = (flags & ~6u) | (d[8] & 0x40 ? 4u : 0u) | (d[8] & 0x80 ? 2u : 0u);
          localColours = 1 << ((d[8] & 7) + 1);
          state = 7;
          break;
        }
        case 7:
          if (flags & 2) {
            if (!Need(src, 3 * localColours)) return false;
            for (int i = 0; i < localColours; ++i) {
              unsigned char c[3];
              Take(src, c, 3);
              red[i] = c[0];
              green[i] = c[1];
              blue[i] = c[2];
            }
            tableSize = localColours;
          } else {
            std::memcpy(red, gRed, 256);
            std::memcpy(green, gGreen, 256);
            std::memcpy(blue, gBlue, 256);
            tableSize = hasGlobal ? globalColours : 256;
            if (!hasGlobal)  // no table at all: a grey ramp
              for (int i = 0; i < 256; ++i) red[i] = green[i] = blue[i] = static_cast<uint8_t>(i);
          }
          state = 8;
          break;
        case 8: {
          if (!Need(src, 1)) return false;
          unsigned char m;
          Take(src, &m, 1);
          if (m < 1 || m > 8 || int64_t{width} * height > kImageMaxPixels) {
            error = true;
            return false;
          }
          lzw = new (std::nothrow) Lzw(m, src);
          if (!lzw) {
            error = true;
            return false;
          }
          column = row = pass = 0;
          skippingData = false;
          state = 9;
          break;
        }
        case 9: return true;
        default: return false;  // the stream has ended
      }
    }
  }

  // Advances to the next row; -1 once the frame is complete.
  void NextRow() {
    static const int kStep[4] = {8, 8, 4, 2}, kStart[4] = {0, 4, 2, 1};
    column = 0;
    if (!(flags & 4)) {
      if (++row >= height) row = -1;
      return;
    }
    row += kStep[pass];
    while (row >= height) {
      if (++pass >= 4) {
        row = -1;
        return;
      }
      row = kStart[pass];
    }
  }

  // After the pixels: skips what is left of the data to its terminator.
  // True once the terminator has been read.
  bool FrameEnd() {
    BitReader& b = lzw->bits;
    if (b.end) return true;
    for (;;) {
      if (b.pending < 0) {
        if (!Need(src, 1)) return false;
        unsigned char n;
        Take(src, &n, 1);
        if (n == 0) {
          b.end = true;
          return true;
        }
        b.pending = n;
      }
      if (!Need(src, b.pending)) return false;
      unsigned char junk[255];
      Take(src, junk, b.pending);
      b.pending = -1;
    }
  }
};

struct FrameBase {
  std::vector<uint32_t> palette;  // raw colours of the frame's table
  int transparent = -1;
  bool indexed = true;
};

}  // namespace

struct GifImageBuilder {
  Decoder dec;
  XvtImage image = nullptr;  // frame in progress
  XvtImage lastDone = nullptr;
  XvtImage lastReturned = nullptr;
  std::vector<XvtImage> frames;
  std::vector<int16_t> delays;
  std::vector<FrameBase> infos;
  std::vector<int> disposals;
  std::vector<XvtRect> rects;
  XvtImage restore = nullptr;  // canvas before the frame that disposes to previous
  FrameBase restoreInfo;
  bool replicate = true;
  bool taken = false;
  bool failed = false;
  bool frameStuck = false;
  int canvasW = 0, canvasH = 0;
  int originX = 0, originY = 0;  // screen position of the canvas's corner
  int frameX = 0, frameY = 0;    // the frame's corner on the canvas
  uint32_t hiddenValue = 0;
  int lastRow = -1;
  int frameTransparent = -1;
  bool frameIndexed = true;
  std::vector<uint8_t> rowBuf;
  uint32_t colours[256] = {};

  void WriteRow(int r, int from, int to);
  bool StartFrame();
  void Replicate(int r);
  void Hide(XvtImage im, const XvtRect& r, bool indexed);
};

namespace {

void FillRect(XvtImage im, const XvtRect& r, uint32_t value, bool indexed) {
  for (int y = r.top; y < r.bottom; ++y) {
    unsigned char* row = xvt_image_get_scanline(im, static_cast<short>(y));
    if (!row) continue;
    for (int x = r.left; x < r.right; ++x) {
      if (indexed) row[x] = static_cast<unsigned char>(value);
      else reinterpret_cast<uint32_t*>(row)[x] = value;
    }
  }
}

int NearestIndex(const uint32_t* pal, int n, uint32_t c) {
  int best = 0;
  long bestD = -1;
  for (int i = 0; i < n; ++i) {
    const long dr = static_cast<long>((pal[i] >> 16) & 0xFF) - ((c >> 16) & 0xFF);
    const long dg = static_cast<long>((pal[i] >> 8) & 0xFF) - ((c >> 8) & 0xFF);
    const long db = static_cast<long>(pal[i] & 0xFF) - (c & 0xFF);
    const long d = dr * dr + dg * dg + db * db;
    if (bestD < 0 || d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

}  // namespace

bool GifImageBuilder::StartFrame() {
  Decoder& d = dec;
  const bool firstFrame = frames.empty();
  if (firstFrame) {
    // The canvas: the logical screen, grown to hold the first frame. A
    // screen no picture could have is no reason to refuse the frames: the
    // canvas is then bounded by the first frame instead.
    canvasW = std::max<int>(d.screenW, d.left + d.width);
    canvasH = std::max<int>(d.screenH, d.top + d.height);
    originX = originY = 0;
    if (!ImageSizeAcceptable(canvasW, canvasH)) {
      canvasW = d.left + d.width;
      canvasH = d.top + d.height;
      if (!ImageSizeAcceptable(canvasW, canvasH)) {
        originX = d.left;
        originY = d.top;
        canvasW = d.width;
        canvasH = d.height;
      }
    }
    if (!ImageSizeAcceptable(canvasW, canvasH)) return false;
  }
  // Every frame is a whole canvas: an animation stops growing at a bound.
  if (static_cast<int64_t>(frames.size() + 1) * canvasW * canvasH > kMaxAnimationPixels) return false;
  const int n = std::clamp(d.tableSize, 2, 256);
  FrameBase info;
  info.palette.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    info.palette[i] = static_cast<uint32_t>(d.red[i]) << 16 | static_cast<uint32_t>(d.green[i]) << 8 | d.blue[i];
  info.transparent = d.transparent < n ? d.transparent : -1;
  const XvtColor bg = ImageBackgroundColour();

  // What the frame is drawn over.
  XvtImage base = nullptr;
  const FrameBase* baseInfo = nullptr;
  int prevDisposal = 0;
  XvtRect prevRect{};
  if (!firstFrame) {
    prevDisposal = disposals.back();
    prevRect = rects.back();
    if (prevDisposal == 3 && restore) {
      base = restore;
      baseInfo = &restoreInfo;
      prevDisposal = 0;
    } else {
      base = frames.back();
      baseInfo = &infos.back();
    }
  }
  // Frames stay indexed while they share the colours of what they are
  // drawn over; transparency is the mask's, whatever the pixels hold.
  info.indexed = firstFrame || (baseInfo->indexed && baseInfo->palette == info.palette &&
                                baseInfo->transparent == info.transparent);
  for (int i = 0; i < n; ++i) colours[i] = info.palette[i];
  if (info.transparent >= 0) colours[info.transparent] = bg;
  XvtImage im = ImageCreateDecoded(info.indexed ? 8 : 32, canvasW, canvasH, false, n, colours);
  if (!im) return false;
  if (!xvtk_image_set_masked(im, true)) {
    xvt_image_destroy(im);
    return false;
  }
  // Pixels nobody shows hold the page colour (the transparent index of an
  // indexed frame when it has one), for whoever ignores the mask.
  hiddenValue = info.indexed ? static_cast<uint32_t>(info.transparent >= 0 ? info.transparent : NearestIndex(colours, n, bg))
                             : bg;
  if (!base) {
    XvtRect all{0, 0, static_cast<short>(canvasH), static_cast<short>(canvasW)};
    Hide(im, all, info.indexed);
  } else {
    if (info.indexed) {
      for (int y = 0; y < canvasH; ++y)
        std::memcpy(xvt_image_get_scanline(im, static_cast<short>(y)), xvt_image_get_scanline(base, static_cast<short>(y)),
                    static_cast<size_t>(canvasW));
    } else {
      for (int y = 0; y < canvasH; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(xvt_image_get_scanline(im, static_cast<short>(y)));
        for (int x = 0; x < canvasW; ++x) out[x] = xvt_image_get_pixel(base, static_cast<short>(x), static_cast<short>(y));
      }
    }
    const size_t maskBytes = static_cast<size_t>(xvtk_image_get_mask_rowbytes(im));
    for (int y = 0; y < canvasH; ++y) {
      unsigned char* m = xvtk_image_get_mask_bits(im, static_cast<short>(y));
      if (const unsigned char* from = xvtk_image_get_mask_bits(base, static_cast<short>(y)))
        std::memcpy(m, from, maskBytes);
    }
    if (!info.indexed)  // the base's hidden pixels hold the page colour here too
      for (int y = 0; y < canvasH; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(xvt_image_get_scanline(im, static_cast<short>(y)));
        const unsigned char* m = xvtk_image_get_mask_bits(im, static_cast<short>(y));
        for (int x = 0; x < canvasW; ++x)
          if (!xvtk_mask_bit(m, x)) out[x] = bg;
      }
  }
  if (base && prevDisposal == 2) Hide(im, prevRect, info.indexed);
  if (info.indexed && info.transparent >= 0) ImageSetTransparent(im, info.transparent);

  // Keep the canvas this frame is drawn over when it disposes to previous.
  if (d.disposal == 3) {
    if (restore) xvt_image_destroy(restore);
    restore = ImageDuplicate(im);
    restoreInfo = info;
  }
  // The frame's place on the canvas, and the part of it that lies there.
  frameX = d.left - originX;
  frameY = d.top - originY;
  XvtRect r;
  r.left = static_cast<short>(std::clamp(frameX, 0, canvasW));
  r.top = static_cast<short>(std::clamp(frameY, 0, canvasH));
  r.right = static_cast<short>(std::clamp(frameX + d.width, 0, canvasW));
  r.bottom = static_cast<short>(std::clamp(frameY + d.height, 0, canvasH));
  image = im;
  frameTransparent = info.transparent;
  frameIndexed = info.indexed;
  frames.push_back(im);
  delays.push_back(static_cast<int16_t>(std::min(d.delay, 32767)));
  infos.push_back(std::move(info));
  disposals.push_back(d.disposal);
  rects.push_back(r);
  rowBuf.assign(static_cast<size_t>(d.width), 0);
  lastRow = -1;
  return true;
}

// Hides a part of the frame image: mask cleared, pixels given the hidden
// value.
void GifImageBuilder::Hide(XvtImage im, const XvtRect& r, bool indexed) {
  FillRect(im, r, hiddenValue, indexed);
  for (int y = r.top; y < r.bottom; ++y)
    xvtk_mask_set_span(xvtk_image_get_mask_bits(im, static_cast<short>(y)), r.left, r.right, false);
}

// Writes pixels from..to of frame row r into the canvas: the frame's
// transparent pixels leave what is under them.
void GifImageBuilder::WriteRow(int r, int from, int to) {
  const int y = frameY + r;
  if (y < 0 || y >= canvasH || from >= to) return;
  unsigned char* row = xvt_image_get_scanline(image, static_cast<short>(y));
  unsigned char* shown = xvtk_image_get_mask_bits(image, static_cast<short>(y));
  if (!row || !shown) return;
  const int first = std::max(from, -frameX);
  const int end = std::min(to, canvasW - frameX);
  const int t = frameTransparent;
  if (t < 0) {
    // Every pixel of the span shows: its mask bits are set together.
    for (int x = first; x < end; ++x) {
      const uint8_t v = rowBuf[x];
      if (frameIndexed) row[frameX + x] = v;
      else reinterpret_cast<uint32_t*>(row)[frameX + x] = colours[v];
    }
    xvtk_mask_set_span(shown, frameX + first, frameX + end, true);
    return;
  }
  for (int x = first; x < end; ++x) {
    const uint8_t v = rowBuf[x];
    if (v == t) continue;
    const int cx = frameX + x;
    if (frameIndexed) row[cx] = v;
    else reinterpret_cast<uint32_t*>(row)[cx] = colours[v];
    xvtk_mask_set_bit(shown, cx, true);
  }
}

void GifImageBuilder::Replicate(int r) {
  const int y = frameY + r;
  if (y < 0 || y >= canvasH) return;
  const int x0 = std::max(frameX, 0), x1 = std::min(frameX + dec.width, canvasW);
  if (x1 <= x0) return;
  const size_t px = frameIndexed ? 1 : 4;
  const unsigned char* from = xvt_image_get_scanline(image, static_cast<short>(y));
  const unsigned char* mask = xvtk_image_get_mask_bits(image, static_cast<short>(y));
  for (int k = 1; k < 8 && r + k < dec.height && y + k < canvasH; ++k) {
    std::memcpy(xvt_image_get_scanline(image, static_cast<short>(y + k)) + x0 * px, from + x0 * px,
                static_cast<size_t>(x1 - x0) * px);
    if (mask) xvtk_mask_copy_span(xvtk_image_get_mask_bits(image, static_cast<short>(y + k)), mask, x0, x1);
  }
}

// A frame whose every pixel shows needs no mask.
static void DropFullMask(XvtImage im) {
  short w = 0, h = 0;
  xvt_image_get_dimensions(im, &w, &h);
  for (short y = 0; y < h; ++y) {
    const unsigned char* m = xvtk_image_get_mask_bits(im, y);
    if (!m || !xvtk_mask_span_shown(m, 0, w)) return;
  }
  xvtk_image_set_masked(im, false);
}

GifImageBuilder* GifBuilderNew(const ImageSource& source) {
  auto* b = new (std::nothrow) GifImageBuilder;
  if (!b) return nullptr;
  b->dec.src = source;
  return b;
}

void GifBuilderNoProgressive(GifImageBuilder* b) {
  if (b) b->replicate = false;
}

XvtImage GifBuilderPump(GifImageBuilder* b) {
  if (!b) return nullptr;
  Decoder& d = b->dec;
  // Once the frames are handed over, no frame may start that nobody owns.
  if (b->taken) return b->lastReturned;
  for (;;) {
    if (!b->image) {
      if (b->failed || !d.Headers()) {
        if (d.error) b->failed = true;
        b->lastReturned = b->lastDone;
        return b->lastDone;
      }
      if (!b->StartFrame()) {
        b->failed = true;
        d.error = true;
        b->lastReturned = b->lastDone;
        return b->lastDone;
      }
    }
    if (b->frameStuck) break;
    // Pixels, row by row.
    bool stalled = false;
    while (d.row != -1) {
      Got state;
      const int got = d.lzw->Fill(b->rowBuf.data() + d.column, d.width - d.column, &state);
      const int from = d.column;
      d.column += got;
      b->WriteRow(d.row, from, d.column);
      if (d.column < d.width) {
        if (state == Got::Fail) b->frameStuck = true;  // damaged data: keep what was decoded
        stalled = true;
        break;
      }
      const int r = d.row;
      const bool firstPass = (d.flags & 4) && d.pass == 0;
      if (firstPass && b->replicate && (b->frames.size() == 1 || b->frameTransparent < 0)) b->Replicate(r);
      b->lastRow = r;
      d.NextRow();
    }
    if (stalled) break;
    if (!d.FrameEnd()) break;
    // The frame is complete.
    DropFullMask(b->image);
    b->lastDone = b->image;
    b->image = nullptr;
    delete d.lzw;
    d.lzw = nullptr;
    d.state = 2;
    d.transparent = -1;
    d.disposal = 0;
    d.row = 0;
    d.pass = 0;
  }
  b->lastReturned = b->image ? b->image : b->lastDone;
  return b->lastReturned;
}

bool GifBuilderFailed(const GifImageBuilder* b) { return !b || b->failed || b->frameStuck; }
int GifBuilderFrameCount(const GifImageBuilder* b) { return b ? static_cast<int>(b->frames.size()) : 0; }

XvtImage* GifBuilderTakeFrames(GifImageBuilder* b, int16_t** delays) {
  *delays = nullptr;
  if (!b || b->frames.size() < 2 || b->taken) return nullptr;
  const size_t n = b->frames.size();
  auto* list = static_cast<XvtImage*>(myalloc((n + 1) * sizeof(XvtImage)));
  auto* dl = static_cast<int16_t*>(myalloc((n + 1) * sizeof(int16_t)));
  if (!list || !dl) {
    myfree(list);
    myfree(dl);
    return nullptr;
  }
  for (size_t i = 0; i < n; ++i) {
    list[i] = b->frames[i];
    dl[i] = b->delays[i];
  }
  list[n] = nullptr;
  dl[n] = 0;
  b->taken = true;
  *delays = dl;
  return list;
}

void GifBuilderDelete(GifImageBuilder* b) {
  if (!b) return;
  if (!b->taken)
    for (XvtImage f : b->frames)
      if (f != b->lastReturned) xvt_image_destroy(f);
  if (b->restore) xvt_image_destroy(b->restore);
  delete b;
}

XvtImage GifReadMemory(const unsigned char* data, size_t size) {
  MemorySource mem;
  mem.data = data;
  mem.size = size;
  GifImageBuilder* b = GifBuilderNew(mem.source());
  if (!b) return nullptr;
  GifBuilderNoProgressive(b);
  XvtImage im = GifBuilderPump(b);
  GifBuilderDelete(b);
  return im;
}

XvtImage GifReadFile(const char* path) {
  unsigned char* data = nullptr;
  size_t size = 0;
  if (!ImageReadWholeFile(path, kImageMaxFileBytes, &data, &size)) return nullptr;
  XvtImage im = GifReadMemory(data, size);
  delete[] data;
  return im;
}
