// Toolkit images: 8-bit indexed, 32-bit colour and 1-bit pictures held by
// the layer, their pixels, rows, colour tables and resolution pair, reading
// Windows bitmap files, and drawing them scaled into any drawable.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_set>
#include <vector>

#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/draw_internal.h"
#include "platform/toolkit/xvt_image.h"

struct XvtImageRec {
  int format = XVT_IMAGE_NONE;
  int width = 0, height = 0;
  long rowbytes = 0;
  // Words rather than bytes, so that rows of 32-bit pixels can be accessed as uint32_t. Rows
  // follow each other without padding: an 8-bit image 5 pixels wide has rows at bytes 0, 5 and 10.
  std::vector<uint32_t> store;  // rows of rowbytes, word-aligned
  int ncolors = 0;
  // Entries are 0xRRGGBB. For 32-bit images ncolors stays 0 and the table is not consulted, since
  // the pixel is the colour itself.
  uint32_t clut[256] = {};
  long hres = 0, vres = 0;
  std::vector<uint8_t> mask;  // a bit a pixel in rows of maskRowBytes, 0 hidden; empty: all shown
  long maskRowBytes = 0;

  unsigned char* row(int y) {
    return reinterpret_cast<unsigned char*>(store.data()) + static_cast<size_t>(y) * rowbytes;
  }
  const unsigned char* row(int y) const {
    return reinterpret_cast<const unsigned char*>(store.data()) + static_cast<size_t>(y) * rowbytes;
  }
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  bool shown(int x, int y) const {
    return mask.empty() || xvtk_mask_bit(mask.data() + static_cast<size_t>(y) * static_cast<size_t>(maskRowBytes), x);
  }
};

namespace {

// Largest image area: 64 M pixels.
constexpr int64_t kMaxImageArea = int64_t{1} << 26;

std::unordered_set<const XvtImageRec*>& LiveImages() {
  static std::unordered_set<const XvtImageRec*> live;
  return live;
}
// The lookup compares addresses and does not read the record, so a handle whose image was
// destroyed can still be asked about. The public functions that take an image test it here before
// touching its fields.
bool ImageIsLive(const XvtImageRec* im) { return im && LiveImages().count(im) != 0; }

long RowBytes(int format, int width) {
  switch (format) {
    case XVT_IMAGE_CL8: return width;
    case XVT_IMAGE_RGB: return static_cast<long>(width) * 4;
    // Eight pixels to a byte, rounded up: 9 pixels take (9 + 7) / 8 = 2 bytes.
    case XVT_IMAGE_MONO: return (width + 7) / 8;
    default: return 0;
  }
}

// The colour-table entry nearest a colour (the first of equal distance).
int NearestEntry(const XvtImageRec& im, uint32_t rgb) {
  int best = 0;
  int64_t bestDist = INT64_MAX;
  for (int i = 0; i < im.ncolors; ++i) {
    // Widening to a signed type before subtracting lets a channel difference go negative. Distance
    // is the sum of the squared channel differences: from 0x000000 to 0x030400 it is 9 + 16 + 0 =
    // 25.
    const int64_t dr = static_cast<int64_t>((im.clut[i] >> 16) & 0xFF) - ((rgb >> 16) & 0xFF);
    const int64_t dg = static_cast<int64_t>((im.clut[i] >> 8) & 0xFF) - ((rgb >> 8) & 0xFF);
    const int64_t db = static_cast<int64_t>(im.clut[i] & 0xFF) - (rgb & 0xFF);
    const int64_t d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the lowest index among equals. With an empty table the loop does
    // not run and the result is 0.
    if (d < bestDist) {
      bestDist = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

// Gives the stored value, not a colour: a table index for 8-bit and 1-bit images, the 24-bit
// colour for 32-bit ones. Coordinates are not checked here, so callers test inside() first or pass
// known positions.
long RawIndex(const XvtImageRec& im, int x, int y) {
  const unsigned char* r = im.row(y);
  switch (im.format) {
    case XVT_IMAGE_CL8: return r[x];
    case XVT_IMAGE_RGB: return static_cast<long>(reinterpret_cast<const uint32_t*>(r)[x] & 0xFFFFFFu);
    // The leftmost pixel is the high bit of its byte: x = 10 reads byte 1 shifted right by 7 - 2 =
    // 5.
    case XVT_IMAGE_MONO: return (r[x / 8] >> (7 - x % 8)) & 1;
    default: return -1;
  }
}

void SetRawIndex(XvtImageRec& im, int x, int y, long v) {
  unsigned char* r = im.row(y);
  switch (im.format) {
    // Values are cut to what the format can hold: 8-bit pixels keep the low byte, so 256 becomes
    // 0, 32-bit ones the low 24 bits and 1-bit ones the lowest bit.
    case XVT_IMAGE_CL8: r[x] = static_cast<unsigned char>(v); break;
    case XVT_IMAGE_RGB: reinterpret_cast<uint32_t*>(r)[x] = static_cast<uint32_t>(v) & 0xFFFFFFu; break;
    case XVT_IMAGE_MONO: {
      const unsigned char bit = static_cast<unsigned char>(0x80u >> (x % 8));
      if (v & 1)
        r[x / 8] |= bit;
      else
        r[x / 8] &= static_cast<unsigned char>(~bit);
      break;
    }
    default: break;
  }
}

uint32_t ColorAt(const XvtImageRec& im, int x, int y) {
  const long v = RawIndex(im, x, y);
  if (im.format == XVT_IMAGE_RGB) return static_cast<uint32_t>(v);
  // The index may lie past ncolors, because the lookup goes to the full 256-entry table. A
  // negative value from an unknown format becomes black.
  return v >= 0 ? im.clut[v & 0xFF] : 0;
}

}  // namespace

namespace {
constexpr int64_t kDefaultBudget = int64_t{512} << 20;
int64_t bytesInUse = 0;
int64_t budget = kDefaultBudget;
bool (*budgetRelief)() = nullptr;
uint32_t refusals = 0;
bool inRelief = false;

// The one measure for both adding to and subtracting from bytesInUse. It counts pixel rows and
// mask but not the rounding of the store to whole words; creation and destruction must keep using
// the same sum or the total drifts.
int64_t BytesOf(const XvtImageRec* im) {
  return int64_t{im->rowbytes} * im->height + static_cast<int64_t>(im->mask.size());
}
}  // namespace

int64_t xvt_image_bytes_in_use() { return bytesInUse; }
int64_t xvt_image_budget() { return budget; }
// Zero or a negative size restores the default of 512 MiB.
void xvt_image_set_budget(int64_t bytes) { budget = bytes > 0 ? bytes : kDefaultBudget; }
void xvt_image_set_budget_relief(bool (*relief)()) { budgetRelief = relief; }
uint32_t xvt_image_budget_refusals() { return refusals; }

// Tells the cost before an image exists, in 64 bits so that large sizes do not overflow a long. An
// RGB picture of 100 by 50 costs 400 * 50 = 20000 bytes. Formats other than RGB and MONO are
// counted at one byte a pixel.
int64_t xvt_image_bytes_for(int format, int64_t width, int64_t height) {
  if (width < 1 || height < 1) return 0;
  const int64_t row = format == XVT_IMAGE_MONO ? (width + 7) / 8 : format == XVT_IMAGE_RGB ? width * 4 : width;
  return row * height;
}

// A question only: nothing is reserved, and xvt_image_create does not ask it. Callers ask before
// they decode or create, and the total grows when the image is made.
bool xvt_image_budget_fits(int64_t bytes) {
  if (bytes < 0) bytes = 0;
  if (bytesInUse + bytes <= budget) return true;
  // The relief may free pictures, never decode new ones; it is not entered
  // again from inside itself.
  if (budgetRelief && !inRelief) {
    inRelief = true;
    budgetRelief();
    inRelief = false;
    // Measured afresh, because the relief lowers bytesInUse by destroying images. A call made from
    // inside the relief skips this block and is counted as a refusal if it does not fit.
    if (bytesInUse + bytes <= budget) return true;
  }
  ++refusals;
  return false;
}

XvtImage xvt_image_create(int format, short width, short height, long /*reserved*/) {
  if (format != XVT_IMAGE_CL8 && format != XVT_IMAGE_RGB && format != XVT_IMAGE_MONO) return nullptr;
  if (width < 1 || height < 1) return nullptr;
  // The area limit bites before the side limit of a short: 32767 by 2048 is 67106816 pixels and
  // passes, 32767 by 2049 is 67139583 and exceeds 67108864.
  if (int64_t{width} * height > kMaxImageArea) return nullptr;
  auto* im = new (std::nothrow) XvtImageRec;
  if (!im) return nullptr;
  im->format = format;
  im->width = width;
  im->height = height;
  im->rowbytes = RowBytes(format, width);
  const size_t bytes = static_cast<size_t>(im->rowbytes) * static_cast<size_t>(height);
  try {
    // Rounded up to whole words, so 15 bytes take 4 words. Zero filling makes a new image black in
    // the three formats, as entry 0 of both default tables is black.
    im->store.assign((bytes + 3) / 4, 0);
  } catch (const std::bad_alloc&) {
    delete im;
    return nullptr;
  }
  if (format == XVT_IMAGE_CL8) {
    im->ncolors = 256;
    // The default table is a grey ramp: index 0x80 becomes 0x808080. Readers and
    // xvt_image_set_clut overwrite the entries they have colours for, and the rest keep their
    // grey.
    for (int i = 0; i < 256; ++i) im->clut[i] = static_cast<uint32_t>(i) * 0x010101u;
  } else if (format == XVT_IMAGE_MONO) {
    im->ncolors = 2;
    im->clut[0] = 0x000000;
    im->clut[1] = 0xFFFFFF;
  }
  // Registered only when complete, so the failure paths above have neither the live set nor the
  // byte count to undo.
  LiveImages().insert(im);
  bytesInUse += BytesOf(im);
  return im;
}

void xvt_image_destroy(XvtImage image) {
  // Makes destroying null or an already destroyed image harmless, since the address is looked up
  // before the record is read.
  if (!ImageIsLive(image)) return;
  LiveImages().erase(image);
  // Must come before the delete, as the size is taken from the record; it includes the mask if
  // there is one.
  bytesInUse -= BytesOf(image);
  delete image;
}

void xvt_image_get_dimensions(XvtImage image, short* width, short* height) {
  const bool live = ImageIsLive(image);
  if (width) *width = live ? static_cast<short>(image->width) : 0;
  if (height) *height = live ? static_cast<short>(image->height) : 0;
}

int xvt_image_get_format(XvtImage image) { return ImageIsLive(image) ? image->format : XVT_IMAGE_NONE; }

int xvt_image_get_ncolors(XvtImage image) { return ImageIsLive(image) ? image->ncolors : 0; }

void xvt_image_set_ncolors(XvtImage image, int ncolors) {
  if (!ImageIsLive(image)) return;
  // Changes the count alone, within 2 to 256. Pixels and table entries stay, so a pixel with an
  // index past the new count keeps its colour, but colour matching no longer chooses that entry.
  if (image->format == XVT_IMAGE_CL8) image->ncolors = std::clamp(ncolors, 2, 256);
}

int xvt_image_get_clut(XvtImage image, XvtColor* colors, int max) {
  if (!ImageIsLive(image) || !colors || max <= 0) return 0;
  // For a 32-bit image ncolors is 0, so nothing is copied and the result is 0.
  const int n = std::min(max, image->ncolors);
  for (int i = 0; i < n; ++i) colors[i] = image->clut[i];
  return n;
}

void xvt_image_set_clut(XvtImage image, const XvtColor* colors, int n) {
  if (!ImageIsLive(image) || !colors) return;
  // Surplus colours are ignored, and a negative count copies nothing because the loop does not
  // start.
  n = std::min(n, image->ncolors);
  for (int i = 0; i < n; ++i) image->clut[i] = xvt_color_get_rgb(colors[i]);
}

XvtColor xvt_image_get_clut_entry(XvtImage image, int index) {
  if (!ImageIsLive(image) || index < 0 || index >= image->ncolors) return 0;
  return image->clut[index];
}

void xvt_image_set_clut_entry(XvtImage image, int index, XvtColor color) {
  if (!ImageIsLive(image) || index < 0 || index >= image->ncolors) return;
  image->clut[index] = xvt_color_get_rgb(color);
}

XvtColor xvt_image_get_pixel(XvtImage image, short x, short y) {
  // The 0 for a dead image or an outside position equals black; xvt_image_get_index tells them
  // apart by returning -1.
  if (!ImageIsLive(image) || !image->inside(x, y)) return 0;
  return ColorAt(*image, x, y);
}

void xvt_image_set_pixel(XvtImage image, short x, short y, XvtColor color) {
  if (!ImageIsLive(image) || !image->inside(x, y)) return;
  const uint32_t rgb = xvt_color_get_rgb(color);
  // A 32-bit image takes the colour exactly; the others store the index of the nearest table
  // entry, so reading the pixel back may give a different colour.
  if (image->format == XVT_IMAGE_RGB)
    SetRawIndex(*image, x, y, rgb);
  else
    SetRawIndex(*image, x, y, NearestEntry(*image, rgb));
}

long xvt_image_get_index(XvtImage image, short x, short y) {
  if (!ImageIsLive(image) || !image->inside(x, y)) return -1;
  return RawIndex(*image, x, y);
}

void xvt_image_set_index(XvtImage image, short x, short y, long value) {
  if (!ImageIsLive(image) || !image->inside(x, y)) return;
  SetRawIndex(*image, x, y, value);
}

// The pointer leads into the image's own store, so writing through it changes the picture. It
// holds until the image is destroyed, because the store is not resized after creation. On refusal
// the row length is set to 0.
unsigned char* xvt_image_get_scanline(XvtImage image, short row, long* rowbytes) {
  if (rowbytes) *rowbytes = 0;
  if (!ImageIsLive(image) || row < 0 || row >= image->height) return nullptr;
  if (rowbytes) *rowbytes = image->rowbytes;
  return image->row(row);
}

long xvt_image_get_rowbytes(XvtImage image) { return ImageIsLive(image) ? image->rowbytes : 0; }

void xvt_image_get_resolution(XvtImage image, long* hres, long* vres) {
  const bool live = ImageIsLive(image);
  if (hres) *hres = live ? image->hres : 0;
  if (vres) *vres = live ? image->vres : 0;
}

void xvt_image_set_resolution(XvtImage image, long hres, long vres) {
  if (!ImageIsLive(image)) return;
  image->hres = hres;
  image->vres = vres;
}

bool xvtk_image_set_masked(XvtImage image, bool on) {
  if (!ImageIsLive(image)) return false;
  if (!on) {
    bytesInUse -= static_cast<int64_t>(image->mask.size());
    // Swapping with an empty vector gives the memory back, which clear() would not have to do. The
    // byte count above must be lowered while the size is still known.
    std::vector<uint8_t>().swap(image->mask);
    image->maskRowBytes = 0;
    return true;
  }
  // Turning on a mask that exists keeps its bits; a fresh one starts with the whole picture shown.
  if (!image->mask.empty()) return true;
  const long rowBytes = (image->width + 7) / 8;
  try {
    // Every bit set, the padding bits of each row's last byte too.
    image->mask.assign(static_cast<size_t>(rowBytes) * static_cast<size_t>(image->height), 0xFF);
  } catch (const std::bad_alloc&) {
    return false;
  }
  image->maskRowBytes = rowBytes;
  bytesInUse += static_cast<int64_t>(image->mask.size());
  return true;
}

bool xvtk_image_is_masked(XvtImage image) { return ImageIsLive(image) && !image->mask.empty(); }

unsigned char* xvtk_image_get_mask_bits(XvtImage image, short row) {
  if (!ImageIsLive(image) || image->mask.empty() || row < 0 || row >= image->height) return nullptr;
  return image->mask.data() + static_cast<size_t>(row) * static_cast<size_t>(image->maskRowBytes);
}

// Worked out from the width, so it answers for a live image without a mask too and can be used to
// lay out mask rows beforehand.
long xvtk_image_get_mask_rowbytes(XvtImage image) { return ImageIsLive(image) ? (image->width + 7) / 8 : 0; }

bool xvtk_image_pixel_shown(XvtImage image, short x, short y) {
  if (!ImageIsLive(image) || !image->inside(x, y)) return false;
  return image->shown(x, y);
}

// The span runs from `from` up to but not including `to`. For 3 to 21, bits 3 to 7 and 20 down to
// 16 are set singly, leaving byte 1 for memset. For 3 to 6 the first loop does everything and no
// whole byte remains.
void xvtk_mask_set_span(unsigned char* bits, int from, int to, bool shown) {
  if (!bits || from >= to) return;
  // The partial bytes at either end bit by bit, whole bytes between at once.
  while (from < to && (from & 7)) xvtk_mask_set_bit(bits, from++, shown);
  while (to > from && (to & 7)) xvtk_mask_set_bit(bits, --to, shown);
  if (from < to) std::memset(bits + (from >> 3), shown ? 0xFF : 0, static_cast<size_t>((to - from) >> 3));
}

// Source and destination use the same bit positions, so whole bytes can be copied without
// shifting; both pointers are to the start of a row.
void xvtk_mask_copy_span(unsigned char* dest, const unsigned char* src, int from, int to) {
  if (!dest || !src || from >= to) return;
  while (from < to && (from & 7)) {
    xvtk_mask_set_bit(dest, from, xvtk_mask_bit(src, from));
    ++from;
  }
  while (to > from && (to & 7)) {
    --to;
    xvtk_mask_set_bit(dest, to, xvtk_mask_bit(src, to));
  }
  if (from < to) std::memcpy(dest + (from >> 3), src + (from >> 3), static_cast<size_t>((to - from) >> 3));
}

// A null row stands for a picture without a mask and counts as shown, and so does an empty span.
// The ends are tested bit by bit, the bytes between against 0xFF.
bool xvtk_mask_span_shown(const unsigned char* bits, int from, int to) {
  if (!bits) return true;
  while (from < to && (from & 7))
    if (!xvtk_mask_bit(bits, from++)) return false;
  while (to > from && (to & 7))
    if (!xvtk_mask_bit(bits, --to)) return false;
  for (int at = from >> 3; at < (to >> 3); ++at)
    if (bits[at] != 0xFF) return false;
  return true;
}

namespace {
uint32_t LittleEndian(const QByteArray& b, int at, int n) {
  uint32_t v = 0;
  // Goes from the last byte to the first, so the first ends up lowest: 28 00 00 00 gives 0x28 =
  // 40. The cast to uint8_t keeps bytes above 0x7F from being sign-extended. The caller must have
  // checked that at + n lies within the data.
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
  return v;
}

// Whether an uncompressed bitmap holds all the pixel rows its header
// promises (the reader would fill a short file's missing rows with
// nothing and call it a picture). Compressed and unknown layouts are left
// to the reader.
// Only a regular file is read as a picture: a FIFO or device named as one
// would hold the program or feed it without end.
bool IsRegularFile(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool BitmapRowsPresent(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // The 14-byte file header and the 40-byte info header, which hold the fields read below; a
  // shorter file is no bitmap.
  const QByteArray h = file.read(54);
  if (h.size() < 54 || h[0] != 'B' || h[1] != 'M') return false;
  const uint32_t offBits = LittleEndian(h, 10, 4);
  const uint32_t infoSize = LittleEndian(h, 14, 4);
  if (infoSize < 40) return true;  // old core header: left to the reader
  const int64_t width = static_cast<int32_t>(LittleEndian(h, 18, 4));
  // Read as signed, because a negative height marks rows stored from the top down; the row count
  // is its absolute value.
  const int64_t height = static_cast<int32_t>(LittleEndian(h, 22, 4));
  const int64_t bpp = LittleEndian(h, 28, 2);
  const uint32_t compression = LittleEndian(h, 30, 4);
  if (compression != 0 && compression != 3) return true;
  if (width <= 0 || height == 0 || bpp <= 0 || bpp > 32) return false;
  // Sizes no image may have are refused before the arithmetic below.
  if (width > XVT_IMAGE_MAX_SIDE || height > XVT_IMAGE_MAX_SIDE || height < -XVT_IMAGE_MAX_SIDE) return false;
  // Bitmap rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
  // words, 16 bytes. Ten such rows starting at offset 54 need a file of at least 214 bytes.
  const int64_t rowbytes = ((width * bpp + 31) / 32) * 4;
  const int64_t need = static_cast<int64_t>(offBits) + rowbytes * (height < 0 ? -height : height);
  return need <= file.size();
}
}  // namespace

// The checks go from cheap to costly: file type, header and row bytes, size limits, budget, and
// only then decoding. Null is returned at the first that fails. The caller owns the result and
// gives it up with xvt_image_destroy.
XvtImage xvt_image_read(const char* path) {
  if (!path || !*path || !IsRegularFile(path)) return nullptr;
  const QString name = QString::fromLocal8Bit(path);
  if (!BitmapRowsPresent(name)) return nullptr;
  QImageReader reader(name, "bmp");
  // Together with the fixed format name this keeps the reader to bitmaps, whatever other picture
  // format the content may look like.
  reader.setDecideFormatFromContent(false);
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > XVT_IMAGE_MAX_SIDE || size.height() > XVT_IMAGE_MAX_SIDE ||
                         int64_t{size.width()} * size.height() > kMaxImageArea))
    return nullptr;
  if (size.isValid()) {
    const QImage::Format f = reader.imageFormat();
    // Bitmaps of 1 bit a pixel are counted as 8-bit, since they are expanded to CL8 below and not
    // kept as MONO.
    const bool small = f == QImage::Format_Indexed8 || f == QImage::Format_Mono || f == QImage::Format_MonoLSB;
    if (!xvt_image_budget_fits(xvt_image_bytes_for(small ? XVT_IMAGE_CL8 : XVT_IMAGE_RGB, size.width(), size.height())))
      return nullptr;
  }
  QImage q = reader.read();
  // Repeated on the decoded picture because the reader may not have known the size beforehand. The
  // sides must fit the short parameters of xvt_image_create.
  if (q.isNull() || q.width() > XVT_IMAGE_MAX_SIDE || q.height() > XVT_IMAGE_MAX_SIDE) return nullptr;
  // A picture without a usable colour table goes the 32-bit way instead.
  const bool indexed = (q.format() == QImage::Format_Indexed8 || q.format() == QImage::Format_Mono ||
                        q.format() == QImage::Format_MonoLSB) &&
                       q.colorCount() >= 1 && q.colorCount() <= 256;
  XvtImage im = xvt_image_create(indexed ? XVT_IMAGE_CL8 : XVT_IMAGE_RGB, static_cast<short>(q.width()),
                                 static_cast<short>(q.height()), 0);
  if (!im) return nullptr;
  if (indexed) {
    q = q.convertToFormat(QImage::Format_Indexed8);
    const QList<QRgb> table = q.colorTable();
    // At least 2 colours are reported: a table of one colour leaves entry 1 at its default grey
    // 0x010101.
    im->ncolors = std::clamp(static_cast<int>(table.size()), 2, 256);
    for (int i = 0; i < static_cast<int>(table.size()) && i < 256; ++i) im->clut[i] = table[i] & 0xFFFFFFu;
    // Copied row by row because the two layouts differ: Qt pads rows to 4 bytes, so a width of 5
    // takes 8 bytes there and 5 here.
    for (int y = 0; y < im->height; ++y)
      std::copy_n(q.constScanLine(y), im->width, im->row(y));
  } else {
    q = q.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < im->height; ++y) {
      const auto* from = reinterpret_cast<const uint32_t*>(q.constScanLine(y));
      auto* to = reinterpret_cast<uint32_t*>(im->row(y));
      // Qt's RGB32 carries 0xFF in the top byte; it is cleared to keep pixels in the plain
      // 0xRRGGBB form.
      for (int x = 0; x < im->width; ++x) to[x] = from[x] & 0xFFFFFFu;
    }
  }
  return im;
}

void xvt_dwin_draw_image(XvtWindow win, XvtImage image, const XvtRect* dest_rect,
                         const XvtRect* src_rect) {
  XvtSurface* s = DrawSurface(win);
  if (!s || !ImageIsLive(image)) return;
  const QRect all(0, 0, image->width, image->height);
  QRect src = src_rect ? RectToQRect(*src_rect) : all;
  // Without a destination the picture goes to the origin at the size of the source rectangle,
  // unscaled.
  QRect dst = dest_rect ? RectToQRect(*dest_rect) : QRect(QPoint(0, 0), src.size());
  if (src.isEmpty() || dst.isEmpty()) return;
  // A source entirely outside the picture draws nothing; one partly outside gets white for the
  // missing pixels through fetch.
  if (!all.intersects(src)) return;
  const XvtImageRec& im = *image;
  auto fetch = [&](int x, int y) -> uint32_t { return im.inside(x, y) ? ColorAt(im, x, y) : 0xFFFFFFu; };
  if (im.mask.empty()) {
    DrawBlitScaled(win, *s, dst, src, fetch);
    return;
  }
  // Positions outside the picture count as shown, so they come out white just as they do without a
  // mask.
  DrawBlitScaledMasked(win, *s, dst, src, fetch, [&](int x, int y) { return !im.inside(x, y) || im.shown(x, y); });
}

// ---- PNG files (developer tools and golden-image tests) ---------------------------

bool xvtk_dwin_write_png(XvtWindow win, const char* path) {
  if (!path || !*path || !win || !window_is_live(win)) return false;
  const QImage& img = surface_image(win->surface);
  if (img.isNull()) return false;
  // Encoded in memory, then written beside the target and renamed over it,
  // so a failed write leaves whatever was there before and errno says why.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!img.convertToFormat(QImage::Format_RGB32).save(&buffer, "PNG")) {
    // Encoding happens in memory and may leave errno untouched, so a value is set for callers that
    // report it.
    errno = ENOMEM;
    return false;
  }
  return xvt_fsys_write_file_atomic(path, bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Unlike the bitmap reader this one requires a size known before decoding, and the result is
// 32-bit even for a PNG with a palette. Transparency is not carried over into a mask.
XvtImage xvtk_image_read_png(const char* path) {
  if (!path || !*path || !IsRegularFile(path)) return nullptr;
  QImageReader reader(QString::fromLocal8Bit(path), "png");
  reader.setDecideFormatFromContent(false);
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > XVT_IMAGE_MAX_SIDE || size.height() > XVT_IMAGE_MAX_SIDE ||
      int64_t{size.width()} * size.height() > kMaxImageArea)
    return nullptr;
  QImage q = reader.read();
  if (q.isNull() || q.width() > XVT_IMAGE_MAX_SIDE || q.height() > XVT_IMAGE_MAX_SIDE) return nullptr;
  q = q.convertToFormat(QImage::Format_RGB32);
  XvtImage im = xvt_image_create(XVT_IMAGE_RGB, static_cast<short>(q.width()), static_cast<short>(q.height()), 0);
  if (!im) return nullptr;
  for (int y = 0; y < im->height; ++y) {
    const auto* from = reinterpret_cast<const uint32_t*>(q.constScanLine(y));
    auto* to = reinterpret_cast<uint32_t*>(im->row(y));
    for (int x = 0; x < im->width; ++x) to[x] = from[x] & 0xFFFFFFu;
  }
  return im;
}
