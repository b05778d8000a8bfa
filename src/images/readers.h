// The image readers: GIF (decoded while it arrives, every frame of an
// animation), JPEG (progressively while it arrives, or whole), PNG, TIFF,
// BMP, XBM, PNM, Sun raster and SGI. Whole-file readers return a toolkit
// image, or the broken placeholder's image when they cannot use the file;
// every size, offset and count of the file is checked before it is used.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/toolkit/xvt_image.h"

// Bytes that arrive over time: `available` says how many can be read now
// without waiting; `read` takes up to that many; `ended` says no more will
// come (null: ended once nothing is available).
struct ImageSource {
  void* context = nullptr;
  int32_t (*available)(void* context) = nullptr;
  int32_t (*read)(void* context, void* buffer, int32_t count) = nullptr;
  bool (*ended)(void* context) = nullptr;
};

// A source over bytes in memory whose visible length may grow (tests and
// whole files).
struct MemorySource {
  const unsigned char* data = nullptr;
  size_t size = 0;  // bytes visible so far
  size_t position = 0;
  bool complete = true;
  ImageSource source();
};

struct DocStream;
// A source over a document stream of the store.
ImageSource DocStreamSource(DocStream* stream);

// ---- GIF ----
struct GifImageBuilder;
GifImageBuilder* GifBuilderNew(const ImageSource& source);
XvtImage GifBuilderPump(GifImageBuilder* builder);
void GifBuilderNoProgressive(GifImageBuilder* builder);
// A new null-terminated list of every frame made and their delays (one more
// element, 0) when more than one frame was made; else null. The frames then
// belong to the caller.
XvtImage* GifBuilderTakeFrames(GifImageBuilder* builder, int16_t** delays);
// Frees the builder. Frames not taken, except the last one the pump
// returned, are destroyed with it.
void GifBuilderDelete(GifImageBuilder* builder);
// Whether the stream is not a GIF, or a frame was damaged.
bool GifBuilderFailed(const GifImageBuilder* builder);
int GifBuilderFrameCount(const GifImageBuilder* builder);
XvtImage GifReadFile(const char* path);
XvtImage GifReadMemory(const unsigned char* data, size_t size);

// ---- JPEG while it arrives ----
struct JpegStreamJob;
JpegStreamJob* JpegStreamNew(const ImageSource& source);
// 0 not finished, 1 complete, -1 error; *image the picture being filled
// (null before the header).
int JpegStreamPump(JpegStreamJob* job, XvtImage* image);
void JpegStreamEnd(JpegStreamJob* job);
// Frees the job (not its image unless it was never handed out).
void JpegStreamDelete(JpegStreamJob* job);
// The number of output passes shown so far (for tests).
int JpegStreamPasses(const JpegStreamJob* job);

// ---- Whole files ----
XvtImage JpegReadFile(const char* path);
XvtImage PngReadFile(const char* path);
XvtImage TiffReadFile(const char* path);
XvtImage BmpReadFile(const char* path);
XvtImage XbmReadFile(const char* path);
XvtImage PnmReadFile(const char* path);
XvtImage SunRasterReadFile(const char* path);
XvtImage SgiReadFile(const char* path);

// The same readers over bytes in memory (fuzzing and tests); null instead of
// the broken image.
XvtImage JpegReadMemory(const unsigned char* data, size_t size);
XvtImage PngReadMemory(const unsigned char* data, size_t size);
XvtImage TiffReadMemory(const unsigned char* data, size_t size);
XvtImage BmpReadMemory(const unsigned char* data, size_t size);
XvtImage XbmReadMemory(const unsigned char* data, size_t size);
XvtImage PnmReadMemory(const unsigned char* data, size_t size);
XvtImage SunRasterReadMemory(const unsigned char* data, size_t size);
XvtImage SgiReadMemory(const unsigned char* data, size_t size);
// A PNG as drawing it at drawWidth x drawHeight shows it: the pixels the
// drawing picks (nearest, as xvt_dwin_draw_image scales), so that the
// small picture drawn at that size gives the same pixels as the whole one.
// The whole picture when that saves nothing or the file is interlaced.
// The file's own size goes to *width, *height.
XvtImage PngReadMemorySampled(const unsigned char* data, size_t size, int drawWidth, int drawHeight, int* width,
                              int* height);

// Reads a whole file (at most `limit` bytes); false when it cannot.
bool ImageReadWholeFile(const char* path, size_t limit, unsigned char** data, size_t* size);
// Largest image file read whole.
constexpr size_t kImageMaxFileBytes = size_t{512} << 20;

// The reader of a MIME type (prefix tests without regard to case) or of a
// file name's extension; null when none.
using ImageFileReader = XvtImage (*)(const char* path);
ImageFileReader ImageReaderForMime(const char* mime);
const char* ImageMimeForPath(const char* path);
// Sniffs image bytes: a MIME type or null.
const char* ImageSniffMime(const unsigned char* data, size_t size);
