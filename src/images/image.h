// Image objects: the one record every picture of the program is handed
// around as (page images, placeholders, icons), with a table of nine
// operations so that callers draw, size, read and save pictures without
// knowing what holds them. Animated GIFs are the same object with a frame
// list. Toolkit images keep their transparent colour in their resolution
// pair: (value, 1) names it, value -1 or a second number of 0 means none.
#pragma once
#include <cstdint>

#include "platform/toolkit/xvt_image.h"
#include "platform/toolkit/xvt_types.h"

struct ImageObject;

// The operations of one kind of image, in slot order.
struct ImageOps {
  void (*getSize)(ImageObject* image, short* width, short* height);
  void (*getFrameSize)(ImageObject* image, short* width, short* height, int frame);
  void (*draw)(XvtWindow win, ImageObject* image, const XvtRect* dest, const XvtRect* src);
  void (*drawFrame)(XvtWindow win, ImageObject* image, int frame, const XvtRect* dest, const XvtRect* src);
  XvtColor (*getPixel)(ImageObject* image, short x, short y);
  unsigned char* (*getScanline)(ImageObject* image, short row);
  int (*getFormat)(ImageObject* image);
  int (*getPalette)(ImageObject* image, XvtColor colours[256]);
  void (*destroy)(ImageObject* image);
};

// ImageObject::flags
constexpr uint32_t kImageTransparent = 1u << 0;  // a transparent colour (or a mask)
constexpr uint32_t kImageTicked = 1u << 2;       // cleared by every animation tick
constexpr uint32_t kImageReplaced = 1u << 3;     // replaced in place while loading, or animated
// Decoded at the size a page draws it, not its own (see ImageSetSampled).
constexpr uint32_t kImageSampled = 1u << 4;

struct ImageObject {
  const ImageOps* ops;
  XvtImage image;
  void* mask;  // Orx pictures only
  uint32_t flags;
  int32_t refs;
  XvtImage* frames;  // null, or a null-terminated list of frame images
  int16_t* delays;   // null, or a delay per frame in hundredths of a second
  int16_t frameCount;
  int16_t currentFrame;
  // A sampled picture: the file's own size and the file it came from (an
  // own copy), for the whole picture when something needs it.
  int16_t naturalWidth;
  int16_t naturalHeight;
  char* source;
};

extern const ImageOps ImageOpsXvt;

// Dispatch.
ImageObject* ImageNew(const ImageOps* ops);
void ImageGetSize(ImageObject* image, short* width, short* height);
void ImageGetFrameSize(ImageObject* image, short* width, short* height, int frame);
void ImageDraw(XvtWindow win, ImageObject* image, const XvtRect* dest, const XvtRect* src);
void ImageDrawFrame(XvtWindow win, ImageObject* image, int frame, const XvtRect* dest, const XvtRect* src);
XvtColor ImageGetPixel(ImageObject* image, short x, short y);
unsigned char* ImageGetScanline(ImageObject* image, short row);
int ImageGetFormat(ImageObject* image);
int ImageGetPalette(ImageObject* image, XvtColor colours[256]);
// Drops one reference; the last frees the picture (every frame of an
// animation once) and the object. The two placeholders are never freed.
void ImageRelease(ImageObject* image);
// Takes one more reference, for a holder that outlives the cache entry's
// hold (ImageRelease gives it back); nothing for null or a placeholder.
void ImageRetain(ImageObject* image);

// Toolkit images.
ImageObject* ImageFromXvt(XvtImage image);
int ImageIsXvtImage(const ImageObject* image, XvtImage xvt);
XvtImage ImageXvtHandle(const ImageObject* image);
ImageObject* ImageFromResource(long id);
ImageObject* ImageFromNibbles(const unsigned char* data, int width, int height);
ImageObject* ImageFromBitmap(const unsigned char* data, int width, int height);
// A picture decoded only at the size a page draws it: its pixels are what
// drawing the whole picture at that size shows, its own size and file are
// kept. Sizes for layout, dialogs and the page's attributes come from
// ImageGetNaturalSize; whoever needs the picture's own pixels (saving it,
// copying it, drawing it at another size) has the entry decode it whole
// first (ImageEntryWholePicture); the writers refuse a sampled picture.
void ImageSetSampled(ImageObject* image, int width, int height, const char* source);
bool ImageIsSampled(const ImageObject* image);
// The picture's own size: the file's for a sampled picture, else GetSize.
void ImageGetNaturalSize(ImageObject* image, short* width, short* height);
// Puts a new toolkit picture into a toolkit-image object in place of all it
// held (its picture, an animation's frames and delays, a sampled picture's
// file), which is freed: whoever draws the object draws the new picture.
void ImageReplaceXvt(ImageObject* image, XvtImage picture);
// Hands an animation's frames to an object: frames (null-terminated, owned
// from now on) and delays (owned, may be null); the image becomes frame 0.
void ImageSetFrames(ImageObject* image, XvtImage* frames, int16_t* delays);

// The program's current background and foreground colours (0x00RRGGBB):
// transparent GIF pixels, XBM pictures and one-bit pictures take them.
XvtColor ImageBackgroundColour();
XvtColor ImageForegroundColour();
void ImageSetBackgroundColour(XvtColor colour);
void ImageSetForegroundColour(XvtColor colour);

// Placeholders: made on first use and kept for the whole run.
ImageObject* ImageBrokenPlaceholder();
ImageObject* ImagePendingPlaceholder();
bool ImageIsPlaceholder(const ImageObject* image);
// The broken placeholder's toolkit image: what a reader returns when it
// cannot use a file.
XvtImage ImageBrokenXvt();
// Whether remote images load (decides the pending placeholder at its first
// use).
void ImageSetLoadRemote(bool on);
bool ImageLoadRemote();

// Largest width or height a reader accepts, and the largest picture.
constexpr int kImageMaxSide = 16384;
constexpr int64_t kImageMaxPixels = int64_t{1} << 26;
inline bool ImageSizeAcceptable(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= kImageMaxSide && height <= kImageMaxSide &&
         width * height <= kImageMaxPixels;
}
