// The Orx bridge: Orx pictures (and the foreign pictures the Orx player also
// reads) decoded by liborxplay.so into packed DIBs, and the image objects
// that draw and inspect such DIBs. The player is loaded from the program's
// folder on first use; without it no Orx picture is shown (with a message).
#pragma once
#include <cstddef>
#include <cstdint>

#include "images/image.h"

struct ImageEntry;
struct DocStream;

extern const ImageOps ImageOpsOrx;

// A still-image player with the program's settings, or null.
void* OrxDecoderOpen();
void OrxDecoderFeed(void* player, const unsigned char* bytes, int32_t count);
// Takes a ready picture into *image (a new object when it is null or a
// placeholder); 1 when it did, 0 when no picture is ready.
int OrxDecoderGetImage(void* player, ImageObject** image);
void DelKx(void* player);
// A whole picture in memory decoded through the player, or null.
ImageObject* ImageFromOrxBytes(const unsigned char* bytes, size_t length);
// A built-in picture decoded through the player, or null.
ImageObject* ImageFromBuiltinResource(const char* name);
// True for the MIME types of Orx pictures.
bool ImageMimeIsOrx(const char* mime);
// The image fetch's Orx hook: feeds an entry's arriving bytes to its player.
void ImageOrxFeed(ImageEntry* entry, DocStream* stream, const char* mime, bool notify, bool final);
