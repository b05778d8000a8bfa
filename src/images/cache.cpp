// The image cache, its deferred loads, the purge, and loading local files.
#include "images/cache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/mem.h"
#include "base/url.h"
#include "crud/store.h"
#include "document/page.h"
#include "document/urls.h"
#include "images/convert.h"
#include "images/image.h"
#include "images/orx_bridge.h"
#include "images/readers.h"
#include "view/view.h"

namespace {

ImageEntry* gHead = nullptr;
ImageCacheHooks gHooks;

struct DeferredImageLoad {
  DeferredImageLoad* next;
  ImageEntry* entry;
  void* window;
};
DeferredImageLoad* gDeferred = nullptr;
uint32_t gEpoch = 1;

void Resolve(const char* base, const char* url, const char* extra, char* out) {
  char frag[40];
  UrlResolve(url ? url : "", base, extra, out, frag, 500, sizeof frag);
}

ImageEntry* Find(const char* resolved) {
  for (ImageEntry* e = gHead; e; e = e->next)
    if (url_compare(e->url, resolved) == 0) return e;
  return nullptr;
}

ImageEntry* NewResolved(const char* resolved) {
  auto* e = static_cast<ImageEntry*>(myalloc(sizeof(ImageEntry)));
  if (!e) return nullptr;
  std::memset(e, 0, sizeof *e);
  e->url = mystrdup(resolved);
  if (!e->url) {
    myfree(e);
    return nullptr;
  }
  e->image = ImagePendingPlaceholder();
  e->next = gHead;
  gHead = e;
  return e;
}

View* AsView(void* window) {
  auto* v = static_cast<View*>(window);
  return v && v->kind == kViewKind ? v : nullptr;
}

void Fetch(ImageEntry* e, void* window, int sync) {
  if (ImageLoadLocal(e, window)) return;
  if (gHooks.fetch) {
    gHooks.fetch(e, window, sync);
    return;
  }
  static bool told = false;
  if (!told) {
    std::fprintf(stderr, "images: no image fetch is installed; %s stays a placeholder\n", e->url);
    told = true;
  }
}

void DeferredIdle(void*) {
  while (gDeferred && !(gHooks.beingWritten && gHooks.beingWritten(gDeferred->entry->url))) {
    DeferredImageLoad* n = gDeferred;
    gDeferred = n->next;
    n->entry->flags &= ~kEntryQueued;
    Fetch(n->entry, n->window, 0);
    myfree(n);
  }
  if (!gDeferred && gHooks.idleRemove) gHooks.idleRemove(DeferredIdle, nullptr);
}

bool HasDeferred(const ImageEntry* e) {
  for (const DeferredImageLoad* n = gDeferred; n; n = n->next)
    if (n->entry == e) return true;
  return false;
}

// Takes the entry's deferred load out of the list; false when it has none.
bool Undefer(ImageEntry* e) {
  bool found = false;
  for (DeferredImageLoad** p = &gDeferred; *p;) {
    if ((*p)->entry != e) {
      p = &(*p)->next;
      continue;
    }
    DeferredImageLoad* n = *p;
    *p = n->next;
    myfree(n);
    found = true;
  }
  if (!found) return false;
  e->flags &= ~kEntryQueued;
  if (!gDeferred && gHooks.idleRemove) gHooks.idleRemove(DeferredIdle, nullptr);
  return true;
}

void Defer(ImageEntry* e, void* window) {
  auto* n = static_cast<DeferredImageLoad*>(myalloc(sizeof(DeferredImageLoad)));
  if (!n || !gHooks.idleAdd) {
    myfree(n);
    if (gHooks.runTasksUntilDone) gHooks.runTasksUntilDone();
    Fetch(e, window, 0);
    return;
  }
  n->entry = e;
  n->window = window;
  n->next = gDeferred;
  gDeferred = n;
  e->flags |= kEntryQueued;
  gHooks.idleAdd(DeferredIdle, nullptr);
}

}  // namespace

void ImageCacheHooksInstall(const ImageCacheHooks& hooks) { gHooks = hooks; }
const ImageCacheHooks& ImageCacheHooksGet() { return gHooks; }

ImageEntry* ImageEntryNew(const char* base, const char* url, const char* extra) {
  char resolved[500];
  Resolve(base, url, extra, resolved);
  return NewResolved(resolved);
}

ImageEntry* ImageCacheFindOrAdd(const char* base, const char* url, const char* extra) {
  char resolved[500];
  Resolve(base, url, extra, resolved);
  ImageEntry* e = Find(resolved);
  if (!e) e = NewResolved(resolved);
  if (e) e->epoch = gEpoch;
  return e;
}

ImageEntry* ImageGetEx(const char* base, const char* url, const char* extra, void* window, int sync) {
  ImageEntry* e = ImageCacheFindOrAdd(base, url, extra);
  // A server's picture once loaded is used as it is: fetching it again
  // would replace the picture the pages show. A broken one is tried again,
  // and a local file is read again (it may have changed).
  const bool local = e && (!is_url(e->url) || std::strncmp(e->url, "file:", 5) == 0);
  const bool loaded = e && (e->flags & kEntryLoaded) && !(e->flags & (kEntryQueued | kEntryBroken));
  if (e && (local || !loaded)) ImageEntryLoad(e, window, sync);
  return e;
}
ImageEntry* ImageGet(const char* base, const char* url, const char* extra, void* window) {
  return ImageGetEx(base, url, extra, window, 0);
}
ImageEntry* ImageGetSync(const char* base, const char* url, const char* extra, void* window) {
  return ImageGetEx(base, url, extra, window, 1);
}

ImageEntry* ImageCacheLookup(const char* base, const char* url, const char* extra) {
  char resolved[500];
  Resolve(base, url, extra, resolved);
  ImageEntry* e = Find(resolved);
  return e && e->image ? e : nullptr;
}

int ImageIsKnown(const char* base, const char* url, const char* extra) {
  if (ImageCacheLookup(base, url, extra)) return 1;
  char resolved[500];
  Resolve(base, url, extra, resolved);
  return gHooks.pageKnown && gHooks.pageKnown(resolved) ? 1 : 0;
}

ImageEntry* ImageCacheRenameImage(const char* newUrl, const char* oldBase, const char* oldUrl) {
  ImageEntry* have = ImageCacheLookup(nullptr, newUrl, nullptr);
  if (have && !ImageIsPlaceholder(have->image)) return have;
  char resolved[500];
  Resolve(oldBase, oldUrl, nullptr, resolved);
  ImageEntry* old = Find(resolved);
  if (!old) return nullptr;
  ImageEntry* e = have ? have : ImageEntryNew(nullptr, newUrl, nullptr);
  if (!e) return nullptr;
  // A picture still arriving fills the old entry's object; moved, the new
  // entry would be marked loaded with a picture that never comes, and the
  // old one lose the mark its fetch ends with. The new entry is left to
  // load itself.
  if (old->flags & kEntryQueued) return e;
  e->image = old->image;
  e->flags |= kEntryLoaded;
  e->width = old->width;
  e->height = old->height;
  old->image = ImagePendingPlaceholder();
  old->flags = (old->flags & ~(kEntryLoaded | kEntryQueued)) | kEntryPurged;
  return e;
}

void ImageReload(const char* url) {
  ImageEntry* e = ImageCacheLookup(nullptr, url, nullptr);
  if (!e) return;
  // A deferred load has yet to read the picture: it reads the new one.
  if (HasDeferred(e)) return;
  // A fetch running keeps its mark (a second would fill the same entry);
  // what it brings may be the old picture, so the entry loads again after.
  if (e->flags & kEntryQueued) {
    e->flags |= kEntryReloadAsked;
    return;
  }
  e->flags &= ~kEntryLoaded;
  if (!is_url(e->url) || std::strncmp(e->url, "file:", 5) == 0) {
    ImageLoadLocal(e, nullptr);
  } else if (ImageLoadRemote() && gHooks.fetch) {
    gHooks.fetch(e, nullptr, 0);
  }
}

void ImageEntryFetchEnded(ImageEntry* e) {
  if (!e) return;
  e->flags &= ~kEntryQueued;
  if (!(e->flags & kEntryReloadAsked)) return;
  e->flags &= ~kEntryReloadAsked;
  // Not from inside the fetch's own completion: on the next idle pass, and
  // past the store's copy of what the fetch just brought.
  if (is_url(e->url) && std::strncmp(e->url, "file:", 5) != 0) crud_flush_url(e->url);
  // Without idle passes it waits, unloaded, for the next page that asks.
  e->flags &= ~kEntryLoaded;
  if (gHooks.idleAdd) Defer(e, nullptr);
}

void ImageEntryLoad(ImageEntry* e, void* window, int sync) {
  if (!e) return;
  e->epoch = gEpoch;
  if (View* v = AsView(window); v && (v->flags & 0x1000)) return;
  if (e->flags & kEntryQueued) {
    if (!sync) return;
    // Waited for: a load deferred for a save is taken out and done now;
    // else the running fetch is waited for.
    if (!Undefer(e)) {
      if (gHooks.fetch) gHooks.fetch(e, window, sync);
      return;
    }
  }
  const bool local = !is_url(e->url) || std::strncmp(e->url, "file:", 5) == 0;
  if (!ImageLoadRemote() && !local) return;
  bool busy = gHooks.beingWritten && gHooks.beingWritten(e->url);
  if (sync && busy) {
    if (gHooks.runTasksUntilDone) gHooks.runTasksUntilDone();
    busy = false;
  }
  if (busy) Defer(e, window);
  else Fetch(e, window, sync);
}

void ImageEntrySetImage(ImageEntry* e, ImageObject* image, bool broken) {
  if (!e) return;
  if (!image || image == ImageBrokenPlaceholder() || image == ImagePendingPlaceholder()) {
    broken = true;
    image = ImageBrokenPlaceholder();
  }
  if (e->image != image) ImageRelease(e->image);
  e->image = image;
  e->flags = (e->flags & ~(kEntryPurged | kEntryQueued | kEntryBroken | kEntryOverBudget)) | kEntryLoaded |
             (broken ? kEntryBroken : 0u);
}

void ImageEntryDropImage(ImageEntry* e) {
  if (!e) return;
  if (!ImageIsPlaceholder(e->image)) ImageRelease(e->image);
  e->image = ImagePendingPlaceholder();
  e->flags &= ~(kEntryLoaded | kEntryQueued);
}

void ImageCacheClearInUse() {
  for (ImageEntry* e = gHead; e; e = e->next) e->flags &= ~kEntryInUse;
}

void ImageCacheAgeAll() {
  for (ImageEntry* e = gHead; e; e = e->next) e->age = 1000;
}

ImageEntry* ImageCacheFirst() { return gHead; }

bool ImageCacheMakeRoom() {
  ImageCacheClearInUse();
  if (!gHooks.markInUse) return false;  // without it, what a page shows is not known
  gHooks.markInUse();
  bool freed = false;
  for (ImageEntry* e = gHead; e; e = e->next) {
    if ((e->flags & (kEntryInUse | kEntryQueued)) || !(e->flags & kEntryLoaded) || e->epoch == gEpoch ||
        ImageIsPlaceholder(e->image))
      continue;
    ImageEntryDropImage(e);
    e->flags |= kEntryPurged;
    freed = true;
  }
  return freed;
}

bool ImageCachePurge() {
  ++gEpoch;
  ImageCacheClearInUse();
  if (gHooks.markInUse) gHooks.markInUse();
  bool freed = false;
  for (ImageEntry* e = gHead; e; e = e->next) {
    if ((e->flags & kEntryInUse) || !(e->flags & kEntryLoaded)) {
      e->age = 0;
      continue;
    }
    // Being fetched (again) or waiting to be: the running fetch's reader
    // fills the entry's picture object, which must outlive it.
    if (e->flags & kEntryQueued) continue;
    if (e->flags & kEntryOverBudget) {
      // Refused for memory: the next page that asks tries again.
      ImageEntryDropImage(e);
      e->flags &= ~(kEntryOverBudget | kEntryBroken);
      continue;
    }
    if (e->age < 1000) ++e->age;
    short w = 0, h = 0;
    ImageGetSize(e->image, &w, &h);
    int64_t size = int64_t{w} * h * (e->image && e->image->frameCount > 0 ? e->image->frameCount : 1);
    if (ImageIsPlaceholder(e->image) || size <= 1) continue;
    if (int64_t{e->age} * e->age * size > 0x100000) {
      ImageEntryDropImage(e);
      e->flags |= kEntryPurged;
      freed = true;
    }
  }
  return freed;
}

int64_t ImageCacheDecodedBytes() {
  // A mask's bits count with the pixels, as the budget counts them.
  auto bytes = [](XvtImage im) {
    short w = 0, h = 0;
    xvt_image_get_dimensions(im, &w, &h);
    int64_t n = xvt_image_bytes_for(xvt_image_get_format(im), w, h);
    if (xvtk_image_is_masked(im)) n += int64_t{xvtk_image_get_mask_rowbytes(im)} * h;
    return n;
  };
  int64_t total = 0;
  std::vector<const ImageObject*> seen;
  for (ImageEntry* e = gHead; e; e = e->next) {
    const ImageObject* o = e->image;
    if (!o || ImageIsPlaceholder(o) || std::find(seen.begin(), seen.end(), o) != seen.end()) continue;
    seen.push_back(o);
    bool counted = false;
    if (o->frames)
      for (XvtImage* f = o->frames; *f; ++f) {
        total += bytes(*f);
        counted |= *f == o->image;
      }
    if (!counted) total += bytes(o->image);
  }
  return total;
}

void ImageEntryDeclareSize(ImageEntry* e, int width, int height) {
  if (!e || e->width || e->height || width < 1 || height < 1 || width > 32767 || height > 32767) return;
  e->width = static_cast<int16_t>(width);
  e->height = static_cast<int16_t>(height);
}

ImageObject* ImageEntryReadFile(const ImageEntry* e, XvtImage (*reader)(const char* path), const char* path,
                                const unsigned char* data, size_t size, bool fileStays) {
  if (!reader) return nullptr;
  // Only a still PNG is decoded row by row at a smaller size: the other
  // readers fill their pictures in an order (passes, strips, frames) that a
  // sample of rows cannot follow.
  if (reader != PngReadFile || !e || e->width < 1 || e->height < 1 || (e->flags & kEntryWhole))
    return ImageFromXvt(reader(path));
  unsigned char* own = nullptr;
  if (!data) {
    if (!ImageReadWholeFile(path, kImageMaxFileBytes, &own, &size)) return ImageBrokenPlaceholder();
    data = own;
  }
  int w = 0, h = 0;
  XvtImage im = PngReadMemorySampled(data, size, e->width, e->height, &w, &h);
  delete[] own;
  if (!im) return ImageBrokenPlaceholder();
  ImageObject* obj = ImageFromXvt(im);
  short sw = 0, sh = 0;
  xvt_image_get_dimensions(im, &sw, &sh);
  if (obj && (sw != w || sh != h)) ImageSetSampled(obj, w, h, fileStays ? path : nullptr);
  return obj;
}

ImageObject* ImageEntryWholePicture(ImageEntry* e) {
  if (!e || !e->image) return nullptr;
  ImageObject* sampled = e->image;
  if (!ImageIsSampled(sampled)) return sampled;
  const short naturalW = sampled->naturalWidth, naturalH = sampled->naturalHeight;
  unsigned char* data = nullptr;
  size_t size = 0;
  if (sampled->source) {
    const std::string source = sampled->source;
    if (!ImageReadWholeFile(source.c_str(), kImageMaxFileBytes, &data, &size)) return nullptr;
  } else {
    // A download: the store's copy of the URL, while it keeps one.
    CrudDocInfo info{};
    const int32_t key = e->url ? crud_cached_key(e->url, nullptr, 0) : 0;
    DocStream* s = key ? crud_open(key, &info) : nullptr;
    if (!s) return nullptr;
    const int32_t n = crud_remaining(s);
    data = n > 0 && static_cast<size_t>(n) <= kImageMaxFileBytes ? new (std::nothrow) unsigned char[n] : nullptr;
    if (data) size = static_cast<size_t>(std::max(crud_read(s, data, n), 0));
    crud_close(s);
    if (!data) return nullptr;
  }
  // The budget's relief may drop pictures nobody shows while this decodes.
  XvtImage im = PngReadMemory(data, size);
  delete[] data;
  short w = 0, h = 0;
  xvt_image_get_dimensions(im, &w, &h);
  // A file that changed since is not this picture (the next load reads
  // it), and an entry whose sample went meanwhile has nothing to replace.
  if (!im || w != naturalW || h != naturalH || e->image != sampled) {
    if (im) xvt_image_destroy(im);
    return nullptr;
  }
  ImageObject* whole = ImageFromXvt(im);
  if (!whole) {
    xvt_image_destroy(im);
    return nullptr;
  }
  ImageRelease(sampled);
  e->image = whole;
  return whole;
}

void ImageEntryNeedWhole(ImageEntry* e) {
  if (!e) return;
  e->flags |= kEntryWhole;
  if (!ImageIsSampled(e->image) || ImageEntryWholePicture(e)) return;
  // Not while drawing: the load tells the windows, which may lay out again.
  if (gHooks.idleAdd && !(e->flags & kEntryQueued)) Defer(e, nullptr);
}

bool ImageLoadLocal(ImageEntry* e, void* window) {
  if (!e || !e->url) return false;
  char path[1100];
  if (std::strncmp(e->url, "file:", 5) == 0) {
    if (!FileUrlToPath(path, e->url, sizeof path)) return false;
  } else if (!is_url(e->url)) {
    std::snprintf(path, sizeof path, "%s", e->url);
  } else {
    return false;
  }
  unsigned char* data = nullptr;
  size_t size = 0;
  ImageObject* obj = nullptr;
  const uint32_t refusedBefore = xvt_image_budget_refusals();
  if (ImageReadWholeFile(path, kImageMaxFileBytes, &data, &size)) {
    const char* mime = ImageSniffMime(data, size);
    if (!mime) mime = ImageMimeForPath(path);
    if (mime && skip_prefix("image/gif", mime)) {
      // Transparent GIF pixels take the page's background (only GIF's: the
      // other readers keep the program's colours, as when fetched).
      const XvtColor saved = ImageBackgroundColour();
      View* v = AsView(window);
      if (v && v->doc) ImageSetBackgroundColour(static_cast<XvtColor>(v->doc->bgColor) & 0xFFFFFF);
      MemorySource mem;
      mem.data = data;
      mem.size = size;
      GifImageBuilder* b = GifBuilderNew(mem.source());
      if (b) {
        GifBuilderNoProgressive(b);
        XvtImage last = GifBuilderPump(b);
        int16_t* delays = nullptr;
        XvtImage* frames = GifBuilderTakeFrames(b, &delays);
        if (frames) {
          obj = ImageNew(&ImageOpsXvt);
          if (obj) ImageSetFrames(obj, frames, delays);
          else {
            for (XvtImage* f = frames; *f; ++f) xvt_image_destroy(*f);
            myfree(frames);
            myfree(delays);
          }
        } else if (last) {
          obj = ImageFromXvt(last);
        }
        GifBuilderDelete(b);
      }
      ImageSetBackgroundColour(saved);
    } else if (ImageMimeIsOrx(mime)) {
      obj = ImageFromOrxBytes(data, size);
    } else if (ImageFileReader reader = ImageReaderForMime(mime)) {
      obj = ImageEntryReadFile(e, reader, path, data, size, true);
    }
    delete[] data;
  }
  const bool broken = !obj || obj == ImageBrokenPlaceholder();
  ImageEntrySetImage(e, obj, broken);
  if (broken && xvt_image_budget_refusals() != refusedBefore) e->flags |= kEntryOverBudget;
  if (gHooks.arrived) gHooks.arrived(e, true);
  return true;
}

void ImageCacheTestReset() {
  while (gDeferred) {
    DeferredImageLoad* n = gDeferred;
    gDeferred = n->next;
    myfree(n);
  }
  while (gHead) {
    ImageEntry* e = gHead;
    gHead = e->next;
    if (!ImageIsPlaceholder(e->image)) ImageRelease(e->image);
    myfree(e->url);
    myfree(e);
  }
}
