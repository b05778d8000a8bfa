// The image cache: one entry per resolved URL, shared by every view that
// shows it, holding a placeholder until its picture arrives. Entries are
// never removed; the purge drops pictures nobody shows.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/toolkit/xvt_types.h"

struct ImageObject;

// ImageEntry::flags
constexpr uint32_t kEntryBroken = 0x1;
constexpr uint32_t kEntryLoaded = 0x2;
constexpr uint32_t kEntryQueued = 0x4;
constexpr uint32_t kEntryPurged = 0x8;
constexpr uint32_t kEntryInUse = 0x10;
constexpr uint32_t kEntryStoreSize = 0x20;
// Broken because the picture would not fit the memory budget: asked for
// again once nobody shows the entry, it is decoded anew.
constexpr uint32_t kEntryOverBudget = 0x40;
// Drawn at another size than its first IMG's: decoded whole from now on.
constexpr uint32_t kEntryWhole = 0x80;
// Reloaded while its fetch was running (the source changed meanwhile):
// loaded once more when that fetch ends.
constexpr uint32_t kEntryReloadAsked = 0x100;

struct ImageEntry {
  ImageEntry* next;
  char* url;
  uint32_t reserved;
  ImageObject* image;  // never null
  uint32_t flags;
  int32_t age;
  int16_t width;   // WIDTH and HEIGHT of the IMG that first asked, 0 when not given
  int16_t height;
  uint32_t epoch;  // the purge pass during which a page last asked for it
};

// The entry of a URL, loaded: a server's picture already loaded is used as
// it is (a broken one is tried again), a local file read again.
// Synchronously: the picture is there on return, one still arriving is
// waited for.
ImageEntry* ImageGet(const char* base, const char* url, const char* extra, void* window);
ImageEntry* ImageGetSync(const char* base, const char* url, const char* extra, void* window);
ImageEntry* ImageGetEx(const char* base, const char* url, const char* extra, void* window, int sync);
ImageEntry* ImageCacheFindOrAdd(const char* base, const char* url, const char* extra);
ImageEntry* ImageEntryNew(const char* base, const char* url, const char* extra);
ImageEntry* ImageCacheLookup(const char* base, const char* url, const char* extra);
int ImageIsKnown(const char* base, const char* url, const char* extra);
// The entry of newUrl takes the picture of oldUrl's entry (a page's picture
// moved). An old entry still loading keeps its load; the new one then
// loads on its own when asked.
ImageEntry* ImageCacheRenameImage(const char* newUrl, const char* oldBase, const char* oldUrl);
// The picture at that URL changed: its entry is loaded again. A load
// waiting for a write reads the new picture when it runs; a running fetch
// is left to end, and the entry is loaded once more after it.
void ImageReload(const char* url);
// The image fetch of the entry ended (whether or not a picture came): its
// queued mark goes, and a reload asked meanwhile is queued now.
void ImageEntryFetchEnded(ImageEntry* entry);
// Loads the entry (again); an entry already loading is left to it, or
// with sync waited for.
void ImageEntryLoad(ImageEntry* entry, void* window, int sync);
void ImageEntryDropImage(ImageEntry* entry);
// Puts a picture into the entry (releasing the old one unless it is a
// placeholder): the broken placeholder, or null, marks the entry broken.
void ImageEntrySetImage(ImageEntry* entry, ImageObject* image, bool broken);
void ImageCacheClearInUse();
void ImageCacheAgeAll();
ImageEntry* ImageCacheFirst();
// Drops the pictures that nobody shows and whose age and size make them
// worth freeing (entries marked in use, and entries being loaded, are
// kept); true when any went.
bool ImageCachePurge();
// Makes room within the memory budget: drops every picture that no page
// shows and that no page asked for since the last purge (a page being laid
// out keeps what it asked for, even before its objects are placed); true
// when any went.
bool ImageCacheMakeRoom();
// The bytes of the decoded pictures the entries hold (every frame of an
// animation; a picture two entries share once).
int64_t ImageCacheDecodedBytes();

// Records the size the IMG that first asks for the entry draws it at
// (both WIDTH and HEIGHT in pixels; else nothing); later askers change
// nothing.
void ImageEntryDeclareSize(ImageEntry* entry, int width, int height);
// Reads a whole-file picture for the entry (from data when given, else
// from the file): a PNG that its first IMG draws smaller than itself is
// decoded at that size only (ImageSetSampled), anything else whole. The
// broken placeholder when it cannot be read. A file that stays (the user's
// own, not the store's copy of a download) is kept as the picture's source.
ImageObject* ImageEntryReadFile(const ImageEntry* entry, XvtImage (*reader)(const char* path), const char* path,
                                const unsigned char* data, size_t size, bool fileStays);
// The entry's picture at its own size: a sampled picture is decoded whole
// first, from its file or the store's copy of its URL, and takes its place.
// Null when that cannot be done (nothing holds the bytes any more, the file
// changed, or the budget refuses it); the sampled picture then stays.
ImageObject* ImageEntryWholePicture(ImageEntry* entry);
// Something draws the entry's sampled picture at another size: the whole
// picture takes its place at once when its file is there, else the entry is
// loaded again (whole) on an idle pass; from now on it is decoded whole.
void ImageEntryNeedWhole(ImageEntry* entry);

// Reads a local file into the entry at once (by the type of its name or
// content); false when it is not a local path.
bool ImageLoadLocal(ImageEntry* entry, void* window);

// Services of the layers above.
struct ImageCacheHooks {
  // Loads a URL that is not a local file into the entry (the image fetch);
  // returns nonzero when it was already loading.
  int (*fetch)(ImageEntry* entry, void* window, int wait) = nullptr;
  // Whether a request is writing to that URL (a save or publish).
  bool (*beingWritten)(const char* url) = nullptr;
  // Waits for every running transfer.
  void (*runTasksUntilDone)() = nullptr;
  // Marks (kEntryInUse) the entries that an open page window shows.
  void (*markInUse)() = nullptr;
  // The windows are told that the entry's picture arrived or changed.
  void (*arrived)(ImageEntry* entry, bool changed) = nullptr;
  // Whether a page document has that URL as its URL or base.
  bool (*pageKnown)(const char* url) = nullptr;
  // An idle callback: registered and removed by the deferred loads.
  void (*idleAdd)(void (*callback)(void*), void* arg) = nullptr;
  void (*idleRemove)(void (*callback)(void*), void* arg) = nullptr;
};
void ImageCacheHooksInstall(const ImageCacheHooks& hooks);
const ImageCacheHooks& ImageCacheHooksGet();

// Test support: every entry and its picture freed.
void ImageCacheTestReset();
