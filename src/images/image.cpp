// Image objects, their toolkit-image operations, the one-bit and nibble
// constructors and the two placeholders.
#include "images/image.h"

#include <cstring>

#include "base/mem.h"
#include "images/convert.h"
#include "images/orx_bridge.h"
#include "images/readers.h"
#include "resources/res.h"

namespace {

// Wraps toolkit pictures in reference-counted objects and sends drawing, sizing and pixel access
// through the table of operations each object carries. Constructors build or receive a toolkit
// picture, and the wrapping step gives it an object holding one reference. From there the frame,
// sampling and replacement calls change what the object holds in place, so pointers to it stay
// good. The two placeholders are shared, made when first asked for and left out of the counting;
// they and the current colours are state for the whole program, and pictures built here copy the
// colours in force at that moment.
XvtColor gBackground = 0xC0C0C0;
XvtColor gForeground = 0x000000;
bool gLoadRemote = true;
ImageObject* gBroken = nullptr;
ImageObject* gPending = nullptr;

void XvtGetSize(ImageObject* im, short* w, short* h) { xvt_image_get_dimensions(im->image, w, h); }

// Frame -1 asks for the object's current picture even when it has a frame list. Any other number
// indexes the list unchecked, so ImageGetFrameSize brings it into range first.
void XvtGetFrameSize(ImageObject* im, short* w, short* h, int frame) {
  if (im->frames && frame != -1)
    xvt_image_get_dimensions(im->frames[frame], w, h);
  else
    xvt_image_get_dimensions(im->image, w, h);
}

void XvtDraw(XvtWindow win, ImageObject* im, const XvtRect* dest, const XvtRect* src) {
  xvt_dwin_draw_image(win, im->image, dest, src);
}

// Needs a frame list and a valid index; ImageDrawFrame ensures both before it dispatches here.
void XvtDrawFrame(XvtWindow win, ImageObject* im, int frame, const XvtRect* dest, const XvtRect* src) {
  xvt_dwin_draw_image(win, im->frames[frame], dest, src);
}

XvtColor XvtGetPixel(ImageObject* im, short x, short y) { return xvt_image_get_pixel(im->image, x, y); }
unsigned char* XvtGetScanline(ImageObject* im, short row) { return xvt_image_get_scanline(im->image, row); }
int XvtGetFormat(ImageObject* im) { return xvt_image_get_format(im->image); }

int XvtGetPalette(ImageObject* im, XvtColor colours[256]) {
  const int n = xvt_image_get_ncolors(im->image);
  // The caller's array has 256 slots, so a larger colour count is cut to that.
  return xvt_image_get_clut(im->image, colours, n > 256 ? 256 : n);
}

// Frees the object along with its picture. It does not look at a frame list, so ImageRelease
// handles animations itself.
void XvtDestroy(ImageObject* im) {
  if (im->image) xvt_image_destroy(im->image);
  myfree(im);
}

// Built-in one-bit fallbacks (rows of 4 bytes, least significant bit first).
// A torn page, an hourglass and a question sign, drawn as outlines.
void BuildFallback(int kind, unsigned char* bits, int width, int height) {
  // The drawing below only turns bits on, so the buffer must start at zero.
  std::memset(bits, 0, static_cast<size_t>((width + 7) / 8) * height);
  auto set = [&](int x, int y) {
    // Points outside the picture are dropped. For x = 10 the bit is in byte 1 of the row, with
    // mask 1 << 2.
    if (x >= 0 && y >= 0 && x < width && y < height) bits[y * ((width + 7) / 8) + x / 8] |= 1u << (x % 8);
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
      if (kind == 0) {  // torn page: a frame broken by a zigzag
        // The tear alternates every three columns: row 14 for x = 0 to 2, row 17 for x = 3 to 5,
        // then 14 again.
        const int zig = 14 + ((x / 3) % 2 ? 3 : 0);
        if ((edge && y != zig) || y == zig || (y == zig + 1 && x % 6 == 0)) set(x, y);
      } else if (kind == 1) {  // hourglass: two triangles
        const int half = height / 2;
        // Distance from the nearer of the top and bottom rows, which mirrors the lower half. In
        // the 27 by 32 picture, row 8 gives d = 8 and 8 * 27 / 32 = 6, so the sides are at x = 7
        // and x = 19; at rows 15 and 16 both meet at x = 13.
        const int d = y < half ? y : height - 1 - y;
        if (y == 0 || y == height - 1 || x == d * width / height / 1 + 1 || x == width - 2 - d * width / height)
          set(x, y);
      } else {  // question sign
        // With width 32 the centre is 16: the top bar spans x = 10 to 22, the hook comes down at
        // 22 and back to 16 on row 14, and the stem ends at row 20, leaving a gap before the dot
        // at rows 24 to 26.
        const int cx = width / 2;
        if (edge || (y >= 6 && y <= 8 && x >= cx - 6 && x <= cx + 6) || (x == cx + 6 && y >= 8 && y <= 14) ||
            (y == 14 && x >= cx && x <= cx + 6) || (x == cx && y >= 14 && y <= 20) || (x == cx && y >= 24 && y <= 26))
          set(x, y);
      }
    }
}

// The built-in picture through the Orx player, which reads GIF too; the
// one-bit fallback when that yields nothing.
ImageObject* MakePlaceholder(const char* resource, int fallback, int width, int height) {
  ImageObject* obj = ImageFromBuiltinResource(resource);
  if (!obj) {
    // Room for 32 rows of 4 bytes. The loop below steps 4 bytes a row while BuildFallback computes
    // its own stride, so the two agree only for widths of 25 to 32; 27 gives (27 + 7) / 8 = 4.
    unsigned char bits[4 * 32];
    BuildFallback(fallback, bits, width, height);
    XvtImage mono = xvt_image_create(XVT_IMAGE_MONO, static_cast<short>(width), static_cast<short>(height), 0);
    if (mono) {
      xvt_image_set_clut_entry(mono, 0, gBackground);
      xvt_image_set_clut_entry(mono, 1, gForeground);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          if (bits[y * 4 + x / 8] & (1u << (x % 8))) xvt_image_set_index(mono, static_cast<short>(x), static_cast<short>(y), 1);
      obj = ImageNew(&ImageOpsXvt);
      if (obj) obj->image = mono;
      else xvt_image_destroy(mono);
    }
  }
  return obj;
}

}  // namespace

// The entries are positional and must follow the order of the fields in ImageOps. The table's
// address also marks an object as a toolkit image, which is what the handle functions and
// ImageReplaceXvt test.
const ImageOps ImageOpsXvt = {XvtGetSize,   XvtGetFrameSize, XvtDraw,       XvtDrawFrame, XvtGetPixel,
                              XvtGetScanline, XvtGetFormat,  XvtGetPalette, XvtDestroy};

ImageObject* ImageNew(const ImageOps* ops) {
  auto* im = static_cast<ImageObject*>(myalloc(sizeof(ImageObject)));
  if (!im) return nullptr;
  // Zeroing leaves no picture, frames, delays, source or flags, so the release and replace code
  // can test these fields. The one reference belongs to the caller.
  std::memset(im, 0, sizeof *im);
  im->ops = ops;
  im->refs = 1;
  return im;
}

void ImageGetSize(ImageObject* im, short* w, short* h) {
  *w = *h = 0;
  if (im) im->ops->getSize(im, w, h);
}
namespace {
// A frame the object does not have (its animation was replaced by one of
// fewer frames since a window last stepped it) is the first.
int FrameOf(const ImageObject* im, int frame) {
  // Without a frame list the number passes through unchanged. With three frames, 2 stays 2, while
  // 3 and -1 become 0.
  return im->frames && (frame < 0 || frame >= im->frameCount) ? 0 : frame;
}
}  // namespace

void ImageGetFrameSize(ImageObject* im, short* w, short* h, int frame) {
  *w = *h = 0;
  // -1 bypasses FrameOf, which would turn it into frame 0 for an animation.
  if (im) im->ops->getFrameSize(im, w, h, frame == -1 ? -1 : FrameOf(im, frame));
}
void ImageDraw(XvtWindow win, ImageObject* im, const XvtRect* dest, const XvtRect* src) {
  if (im) im->ops->draw(win, im, dest, src);
}
void ImageDrawFrame(XvtWindow win, ImageObject* im, int frame, const XvtRect* dest, const XvtRect* src) {
  if (!im) return;
  frame = FrameOf(im, frame);
  if (im->frames)
    im->ops->drawFrame(win, im, frame, dest, src);
  else
    im->ops->draw(win, im, dest, src);
}
XvtColor ImageGetPixel(ImageObject* im, short x, short y) { return im ? im->ops->getPixel(im, x, y) : 0; }
unsigned char* ImageGetScanline(ImageObject* im, short row) { return im ? im->ops->getScanline(im, row) : nullptr; }
int ImageGetFormat(ImageObject* im) { return im ? im->ops->getFormat(im) : 0; }
int ImageGetPalette(ImageObject* im, XvtColor colours[256]) { return im ? im->ops->getPalette(im, colours) : 0; }

void ImageRetain(ImageObject* im) {
  if (im && im != gBroken && im != gPending) ++im->refs;
}

void ImageRelease(ImageObject* im) {
  if (!im || im == gBroken || im == gPending) return;
  // The count is compared before it drops: 2 becomes 1 and the object stays, 1 becomes 0 and it is
  // freed.
  if (im->refs-- != 1) return;
  myfree(im->source);
  im->source = nullptr;
  // For an animation the current picture is one of the frames, so the loop already frees it;
  // calling destroy as well would free it twice.
  if (im->frames) {
    for (XvtImage* f = im->frames; *f; ++f) xvt_image_destroy(*f);
    myfree(im->frames);
    myfree(im->delays);
    myfree(im);
  } else {
    im->ops->destroy(im);
  }
}

ImageObject* ImageFromXvt(XvtImage image) {
  if (!image) return nullptr;
  // A placeholder's own handle, such as the one ImageBrokenXvt gives a failing reader, comes back
  // as the shared object. A second object around it would free the placeholder's picture on
  // release.
  if (gBroken && gBroken->image == image) return gBroken;
  if (gPending && gPending->image == image) return gPending;
  ImageObject* im = ImageNew(&ImageOpsXvt);
  if (!im) return nullptr;
  im->image = image;
  if (ImageHasTransparency(image)) im->flags |= kImageTransparent;
  return im;
}

int ImageIsXvtImage(const ImageObject* im, XvtImage xvt) {
  return im && im->ops == &ImageOpsXvt && im->image == xvt ? 1 : 0;
}

// Null also means the object is of another kind; JpegWriteFile then converts it to a toolkit
// picture. The handle stays owned by the object.
XvtImage ImageXvtHandle(const ImageObject* im) { return im && im->ops == &ImageOpsXvt ? im->image : nullptr; }

ImageObject* ImageFromResource(long id) { return ImageFromXvt(xvt_res_get_image(id, gBackground)); }

ImageObject* ImageFromNibbles(const unsigned char* data, int width, int height) {
  if (!data || !ImageSizeAcceptable(width, height)) return nullptr;
  XvtColor clut[16];
  // An even grey ramp, where 5 becomes 0x555555; three entries are then overridden, for instance 4
  // from 0x444444 to 0x404040.
  for (int i = 0; i < 16; ++i) clut[i] = static_cast<XvtColor>(i) * 0x111111u;
  clut[4] = 0x404040;
  clut[11] = 0xC0C0C0;
  clut[13] = 0xE0E0E0;
  XvtImage xvt = ImageCreate(8, width, height, false, 16, clut);
  if (!xvt) return nullptr;
  // Rows start on whole bytes, so a width of 5 takes 3 bytes and the last low nibble is unused.
  const int stride = (width + 1) / 2;
  for (int y = 0; y < height; ++y) {
    unsigned char* row = xvt_image_get_scanline(xvt, static_cast<short>(y));
    const unsigned char* in = data + static_cast<size_t>(y) * stride;
    // The high nibble is the left pixel: byte 0xA3 gives indices 10 and 3.
    for (int x = 0; x < width; ++x) row[x] = x % 2 ? in[x / 2] & 0x0F : in[x / 2] >> 4;
  }
  return ImageFromXvt(xvt);
}

ImageObject* ImageFromBitmap(const unsigned char* data, int width, int height) {
  if (!data || !ImageSizeAcceptable(width, height)) return nullptr;
  XvtImage mono = xvt_image_create(XVT_IMAGE_MONO, static_cast<short>(width), static_cast<short>(height), 0);
  if (!mono) return nullptr;
  // Clear bits take the background and set bits the foreground. The values are copied, so later
  // colour changes do not reach this picture.
  xvt_image_set_clut_entry(mono, 0, gBackground);
  xvt_image_set_clut_entry(mono, 1, gForeground);
  const int stride = (width + 7) / 8;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (data[static_cast<size_t>(y) * stride + x / 8] & (1u << (x % 8)))
        xvt_image_set_index(mono, static_cast<short>(x), static_cast<short>(y), 1);
  return ImageFromXvt(mono);
}

void ImageSetSampled(ImageObject* im, int width, int height, const char* source) {
  // Placeholders are shared by many users, so one caller's size and file must not be recorded on
  // them.
  if (!im || ImageIsPlaceholder(im)) return;
  myfree(im->source);
  im->source = source ? mystrdup(source) : nullptr;
  im->naturalWidth = static_cast<int16_t>(width);
  im->naturalHeight = static_cast<int16_t>(height);
  im->flags |= kImageSampled;
}

bool ImageIsSampled(const ImageObject* im) { return im && (im->flags & kImageSampled); }

void ImageGetNaturalSize(ImageObject* im, short* width, short* height) {
  if (ImageIsSampled(im)) {
    if (width) *width = im->naturalWidth;
    if (height) *height = im->naturalHeight;
    return;
  }
  // Locals are needed because ImageGetSize writes through both pointers, while here either may be
  // null.
  short w = 0, h = 0;
  if (im) ImageGetSize(im, &w, &h);
  if (width) *width = w;
  if (height) *height = h;
}

void ImageReplaceXvt(ImageObject* im, XvtImage picture) {
  if (!im || ImageIsPlaceholder(im) || im->ops != &ImageOpsXvt || !picture || im->image == picture) return;
  // The object's picture is one of its frames, or its own.
  bool isFrame = false;
  if (im->frames) {
    for (XvtImage* f = im->frames; *f; ++f) {
      isFrame |= *f == im->image;
      // The new picture may itself be one of the old frames, and is then spared.
      if (*f != picture) xvt_image_destroy(*f);
    }
    myfree(im->frames);
    myfree(im->delays);
  }
  // A picture found among the frames was destroyed in the loop above, so only one outside the list
  // is freed here.
  if (im->image && !isFrame) xvt_image_destroy(im->image);
  im->frames = nullptr;
  im->delays = nullptr;
  im->frameCount = 0;
  im->currentFrame = 0;
  myfree(im->source);
  im->source = nullptr;
  im->flags &= ~kImageSampled;
  im->naturalWidth = im->naturalHeight = 0;
  im->image = picture;
  if (ImageHasTransparency(picture)) im->flags |= kImageTransparent;
  else im->flags &= ~kImageTransparent;
}

void ImageSetFrames(ImageObject* im, XvtImage* frames, int16_t* delays) {
  if (!im || !frames || !frames[0]) return;
  int n = 0;
  while (frames[n]) ++n;
  // The object's own picture, when it is not one of the frames, goes.
  bool member = false;
  // If the current picture is in the new list it now belongs to that list and must survive.
  for (int i = 0; i < n; ++i) member |= frames[i] == im->image;
  if (im->image && !member && im->ops == &ImageOpsXvt) xvt_image_destroy(im->image);
  im->frames = frames;
  im->delays = delays;
  // The count is capped to fit 16 bits. Freeing walks to the list's null end instead, so frames
  // past the cap are still released.
  im->frameCount = static_cast<int16_t>(n > 32767 ? 32767 : n);
  im->currentFrame = 0;
  im->image = frames[0];
  im->flags |= kImageReplaced;
}

XvtColor ImageBackgroundColour() { return gBackground; }
XvtColor ImageForegroundColour() { return gForeground; }
// Keeps the low 24 bits: 0xFF123456 is stored as 0x123456.
void ImageSetBackgroundColour(XvtColor c) { gBackground = c & 0xFFFFFF; }
void ImageSetForegroundColour(XvtColor c) { gForeground = c & 0xFFFFFF; }

ImageObject* ImageBrokenPlaceholder() {
  // If making it fails the pointer stays null, so callers must accept null, and the next call
  // tries again.
  if (!gBroken) gBroken = MakePlaceholder("broken.gif", 0, 32, 32);
  return gBroken;
}

ImageObject* ImagePendingPlaceholder() {
  if (!gPending)
    gPending = gLoadRemote ? MakePlaceholder("image.gif", 1, 27, 32) : MakePlaceholder("question.gif", 2, 32, 32);
  return gPending;
}

bool ImageIsPlaceholder(const ImageObject* im) { return im && (im == gBroken || im == gPending); }

XvtImage ImageBrokenXvt() {
  ImageObject* b = ImageBrokenPlaceholder();
  return b ? b->image : nullptr;
}

void ImageSetLoadRemote(bool on) { gLoadRemote = on; }
bool ImageLoadRemote() { return gLoadRemote; }
