// Image fetches: the images of a page fetched through the request path for
// the image cache, GIF and JPEG decoded while their bytes arrive, the other
// types from the finished answer, and the windows told when a picture
// arrives.
#pragma once
#include <cstdint>

struct ImageEntry;

// Loads an image into its cache entry; nonzero when it was already loading
// (with wait set: the result of waiting for the request).
int ImageFetch(ImageEntry* entry, void* window, int wait);
// Fetches the entry's picture again with a conditional GET (the server may
// answer that it did not change).
int ImageFetchIfModified(ImageEntry* entry, void* window);
int IsImageMimeType(const char* type);
int IsOrxMimeType(const char* type);
int IsDecodableImageType(const char* type, int all);
// Feeds an Orx picture's bytes to the Orx decoder (the Orx layer installs
// it); unset, Orx answers leave their entries as they are, with a message.
struct DocStream;
using ImageOrxFeedFn = void (*)(ImageEntry* entry, DocStream* stream, const char* mime, bool notify, bool final);
void ImageFetchSetOrxHook(ImageOrxFeedFn fn);
// Installs ImageFetch and the request layer's services into the image
// cache (call once at start-up, after ImagesInstallHooks).
void ImageFetchInstall();
