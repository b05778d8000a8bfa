// The image writers and Save As. Files are made in memory and written
// beside the target, then renamed over it, so a failed save never replaces
// a good file.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/toolkit/xvt_image.h"

struct ImageObject;

bool ImageWriteFileAtomic(const char* path, const void* data, size_t size);

// GIF89a, still or animated (delays: the object's delay list or null).
// Returns false when the file could not be written.
bool GifWriteFile(ImageObject* image, const char* path, bool dither, bool interlaced, const int16_t* delays);
// The writer's bytes, for tests: false when nothing could be encoded.
bool GifEncode(ImageObject* image, bool dither, bool interlaced, const int16_t* delays, unsigned char** data,
               size_t* size);
int cmap_bits(int n);
int JpegWriteFile(ImageObject* image, const char* path, int quality, bool progressive);
bool PngWriteFile(ImageObject* image, const char* path, bool interlaced);
// The PNG writer's bytes of a toolkit image (freed with free), for tests.
bool PngEncode(XvtImage image, bool interlaced, unsigned char** data, size_t* size);
bool BmpWriteFile(ImageObject* image, const char* path);

// Save As formats.
enum ImageSaveFormat { kSaveGif = 0, kSaveJpeg = 1, kSavePng = 2, kSaveBmp = 3 };
// The confirmations of Save As (an OK/Cancel alert): true to go on. Unset,
// every confirmation is refused with a message on the standard error stream.
using ImageConfirmHook = bool (*)(const char* title, const char* text);
void ImageSetConfirmHook(ImageConfirmHook hook);
// Asks through the hook (also the image fetch's question about a server's
// wrong type); false when no hook is installed.
bool ImageConfirm(const char* title, const char* text);
// Uploads a written file to a URL with its MIME type (the request layer
// installs it); unset, saving to a URL fails with a message.
using ImageUploadHook = bool (*)(const char* file, const char* url, const char* mime);
void ImageSetUploadHook(ImageUploadHook hook);
// Saves the picture to a local path, or to a URL through a private
// temporary file that is uploaded and then removed, in the format; false
// when cancelled or the file could not be written.
bool ImageSaveAs(ImageObject* image, const char* path, int format, bool interlaced, int quality, bool dither);
