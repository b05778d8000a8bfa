// Image fetches and decoding while the bytes arrive.
#include "transfer/image_fetch.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/mem.h"
#include "base/url.h"
#include "crud/mime.h"
#include "crud/queries.h"
#include "crud/request.h"
#include "crud/store.h"
#include "crud/task.h"
#include "document/page.h"
#include "images/cache.h"
#include "images/image.h"
#include "images/readers.h"
#include "images/writers.h"
#include "view/view.h"

namespace {

// Loads pictures into image cache entries, decoding them while the bytes arrive where the type
// allows. ImageFetchStart makes one job per load and either decodes a fresh stored copy at once or
// submits a request. For a request, Progress feeds GIF, JPEG and Orx bytes to their decoders as
// they come, and Done makes the final pass through ImageFetchDone and frees the job. The entry is
// the shared state: kEntryQueued marks a load under way, and its image object is what windows
// draw. ImageFetchInstall must run before the image cache can call any of this through its hooks.
const char* const kImageTypes[] = {"image/gif",   "image/jpeg",         "image/x-xbitmap", "image/x-xbm",
                                   "image/png",   "image/x-png",        "image/x-tiff",    "image/tiff",
                                   "image/x-cmu-raster", "image/x-ras", "image/x-rs",      "image/ras",
                                   "image/rs",    "image/x-rgb",        "image/rgb",       "image/bmp",
                                   "image/x-bmp", "image/x-portable-",  "image/x-pbm",     "image/x-pgm",
                                   "image/x-pnm", "image/x-ppm"};

// The job owns its decoders, the progress stream and both strings, and FreeJob releases them;
// window, entry and request are only borrowed. It is allocated with myalloc and zeroed with
// memset, so members must stay plain types without constructors.
struct ImageFetchJob {
  void* window;
  ImageEntry* entry;
  char* url;
  GifImageBuilder* gif;
  JpegStreamJob* jpeg;
  DocStream* progress;
  uint32_t flags;  // bit 0 background
  char* referer;
  uint32_t refusedBefore;  // the memory budget's refusals when the job began
  // The object this job's pictures went into: until then the entry's
  // object holds an earlier picture, which is the entry's own to free.
  ImageObject* filled;
  CrudRequest* request;  // while the request runs
};

// Keeps the arrived hook from being called; set only when a fresh stored copy is decoded for a
// caller that does not wait.
constexpr uint32_t kJobBackground = 1u << 0;
ImageOrxFeedFn gOrxFeed = nullptr;
// The jobs whose requests run, for whoever waits for an entry's picture.
std::vector<ImageFetchJob*> gRunning;

// The stream kept by Progress is preferred over the one passed in, so that the hook goes on with
// the stream it was fed from before.
void OrxFeed(ImageFetchJob* job, DocStream* stream, const char* mime, bool notify, bool final) {
  if (gOrxFeed) {
    gOrxFeed(job->entry, job->progress ? job->progress : stream, mime, notify, final);
    return;
  }
  static bool told = false;
  if (!told) std::fprintf(stderr, "images: no Orx decoder is installed; %s is not shown\n", job->url);
  told = true;
}

// Gives null for a window of another kind; callers then keep the current background colour and use
// the fixed referer.
View* AsView(void* window) {
  auto* v = static_cast<View*>(window);
  return v && v->kind == kViewKind ? v : nullptr;
}

void Notify(ImageEntry* e, bool changed) {
  if (ImageCacheHooksGet().arrived) ImageCacheHooksGet().arrived(e, changed);
}

void FreeJob(ImageFetchJob* job) {
  if (!job) return;
  // A job served from the store was never listed, and erasing it does nothing.
  std::erase(gRunning, job);
  // The decoders go before the progress stream is closed, because they read from it.
  GifBuilderDelete(job->gif);
  JpegStreamDelete(job->jpeg);
  if (job->progress) crud_close(job->progress);
  myfree(job->url);
  myfree(job->referer);
  myfree(job);
}

bool Is2xx(int32_t status) { return status >= 200 && status < 300; }

// Takes a new picture into the entry: an object that is not a placeholder
// has its picture replaced in place (windows holding the object draw the
// new one). The frames this job decoded before belong to its GIF reader
// until the end; a picture from before this job is freed.
void TakePicture(ImageFetchJob* job, XvtImage im, bool replaceInPlace) {
  ImageEntry* e = job->entry;
  // A decoder may hand back the picture the entry already holds; taking it again would release the
  // object still in use.
  if (!im || ImageIsXvtImage(e->image, im)) return;
  if (replaceInPlace && e->image && !ImageIsPlaceholder(e->image) && e->image->ops == &ImageOpsXvt) {
    // A second GIF frame only swaps the pointer, since the first still belongs to the builder. On
    // the job's first frame the object holds an older picture, so ImageReplaceXvt is used instead.
    if (e->image == job->filled) e->image->image = im;
    else ImageReplaceXvt(e->image, im);
    job->filled = e->image;
    e->image->flags |= kImageReplaced;
  } else {
    ImageObject* obj = ImageFromXvt(im);
    if (obj) {
      if (e->image != obj && !ImageIsPlaceholder(e->image)) ImageRelease(e->image);
      e->image = obj;
      job->filled = obj;
    }
  }
}

// Takes a picture object read whole into the entry.
void TakeObject(ImageFetchJob* job, ImageObject* obj) {
  ImageEntry* e = job->entry;
  // A failed read leaves the entry as it was; ImageFetchDone then judges by what the entry holds.
  if (!obj || obj == e->image) return;
  if (!ImageIsPlaceholder(e->image)) ImageRelease(e->image);
  e->image = obj;
}

// Called repeatedly for one job: the decoder is made on the first call and kept in the job, so
// each later call continues where the last stopped.
void ImageDecode(ImageFetchJob* job, DocStream* stream, const char* mime, bool notify, bool final) {
  DocStream* s = job->progress ? job->progress : stream;
  if (skip_prefix("image/gif", mime)) {
    // The background colour is global, so the page's own is set just for this pump and then put
    // back. The mask keeps the low 24 bits: 0x01FFFFFF becomes 0x00FFFFFF.
    const XvtColor saved = ImageBackgroundColour();
    View* v = AsView(job->window);
    if (v && v->doc) ImageSetBackgroundColour(static_cast<XvtColor>(v->doc->bgColor) & 0xFFFFFF);
    if (!job->gif) job->gif = GifBuilderNew(DocStreamSource(s));
    if (final) GifBuilderNoProgressive(job->gif);
    XvtImage im = GifBuilderPump(job->gif);
    ImageSetBackgroundColour(saved);
    TakePicture(job, im, true);
    if (notify && im) Notify(job->entry, true);
  } else if (skip_prefix("image/jpeg", mime) || skip_prefix("image/x-jpeg", mime)) {
    if (!job->jpeg) job->jpeg = JpegStreamNew(DocStreamSource(s));
    if (!job->jpeg) return;
    if (final) JpegStreamEnd(job->jpeg);
    XvtImage im = nullptr;
    const int r = JpegStreamPump(job->jpeg, &im);
    if (r < 0) {
      // What was decoded stays when there is some; else the broken picture.
      if (!im) im = ImageBrokenXvt();
    }
    TakePicture(job, im, false);
    if (notify && im) Notify(job->entry, true);
  } else {
    // Other formats are read whole from the store's file. Only the final pass gets here, as
    // Progress passes on nothing but GIF and JPEG.
    const char* path = crud_doc_file(stream, 0);
    ImageFileReader reader = path ? ImageReaderForMime(mime) : nullptr;
    if (reader) TakeObject(job, ImageEntryReadFile(job->entry, reader, path, nullptr, 0, false));
  }
}

void ImageDecodeEnd(ImageFetchJob* job, const char* mime) {
  if (job->gif && skip_prefix("image/gif", mime)) {
    int16_t* delays = nullptr;
    // The frames must be taken out before the builder is deleted below. A placeholder is never
    // given frames; the entry gets a new object first.
    XvtImage* frames = GifBuilderTakeFrames(job->gif, &delays);
    if (frames) {
      ImageEntry* e = job->entry;
      if (!e->image || ImageIsPlaceholder(e->image)) e->image = ImageNew(&ImageOpsXvt);
      if (e->image) ImageSetFrames(e->image, frames, delays);
    }
  }
  GifBuilderDelete(job->gif);
  job->gif = nullptr;
  JpegStreamDelete(job->jpeg);
  job->jpeg = nullptr;
}

void ImageFetchDone(CrudDocInfo* info, DocStream* stream, ImageFetchJob* job) {
  ImageEntry* e = job->entry;
  ImageObject* before = e->image;
  // Noted now because ImageDecodeEnd clears both decoder pointers.
  const bool progressive = job->gif || job->jpeg;
  bool failedDecoding = false;
  bool decoded = false;
  const char* mime = info->mime_type ? info->mime_type : "";
  char sniffedType[64] = "";
  // A successful answer not labelled as an image is sniffed from its first 512 bytes, and the
  // sniffed type is used only if the user agrees. Otherwise nothing is decoded and the entry gets
  // the broken picture.
  if (Is2xx(info->status) && !skip_prefix("image/", mime)) {
    unsigned char head[512];
    const int32_t n = crud_read(stream, head, sizeof head);
    crud_rewind(stream);
    const char* sniffed = n > 0 ? mime_sniff(head, static_cast<size_t>(n)) : nullptr;
    if (sniffed && IsImageMimeType(sniffed)) {
      char text[900];
      std::snprintf(text, sizeof text,
                    "The server claims that %.500s has an unexpected mime type (%.100s), I think it should be %.100s.  "
                    "Shall I use that?",
                    job->url, mime, sniffed);
      std::snprintf(sniffedType, sizeof sniffedType, "%s", sniffed);
      if (ImageConfirm("Bad Mime Type", text)) mime = sniffedType;
    }
  }
  if (Is2xx(info->status) && info->status != 204 && IsOrxMimeType(mime)) {
    OrxFeed(job, stream, mime, false, true);
    // Means only that decoding was tried; whether it worked is seen below from the entry still
    // having no picture of its own.
    decoded = true;
  } else if (Is2xx(info->status) && info->status != 204 && skip_prefix("image/", mime) && IsImageMimeType(mime)) {
    ImageDecode(job, stream, mime, false, true);
    ImageDecodeEnd(job, mime);
    decoded = true;
  }
  if (job->progress) {
    crud_close(job->progress);
    job->progress = nullptr;
  }
  // The object is unchanged and earlier passes have already announced it, so the last notice says
  // "not changed". A transparent picture is still reported as changed.
  const bool shownProgressively = progressive && e->image == before;
  if (decoded && (!e->image || ImageIsPlaceholder(e->image))) failedDecoding = true;
  // An error status, a 204 or an unusable type also ends here, but without kEntryBroken, which is
  // set only when decoding was tried and gave nothing.
  if (!decoded || failedDecoding) {
    if (!ImageIsPlaceholder(e->image)) ImageRelease(e->image);
    e->image = ImageBrokenPlaceholder();
  }
  // The refusal count is compared with the one at the job's start: 3 then and 4 now means the
  // budget turned a picture down meanwhile, so the failure is marked as over budget.
  const bool overBudget = failedDecoding && xvt_image_budget_refusals() != job->refusedBefore;
  e->flags = (e->flags & ~(kEntryQueued | kEntryPurged | kEntryOverBudget)) | kEntryLoaded |
             (failedDecoding ? kEntryBroken : 0u) | (overBudget ? kEntryOverBudget : 0u);
  if (!(job->flags & kJobBackground))
    Notify(e, !(shownProgressively && !(e->image->flags & kImageTransparent)));
}

void Progress(void* user, int32_t key) {
  auto* job = static_cast<ImageFetchJob*>(user);
  CrudDocInfo info{};
  DocStream* s = crud_open(key, &info);
  if (!s) return;
  // Each call opens the stream anew. The first is kept for the decoders, later ones with the same
  // key are closed, and a new key replaces the kept stream.
  if (job->progress && crud_stream_key(job->progress) != key) {
    crud_close(job->progress);
    job->progress = nullptr;
  }
  if (!job->progress) job->progress = s;
  else crud_close(s);
  // The body of an error answer must not reach a decoder.
  if (!Is2xx(info.status) || !job->entry || !info.mime_type) return;
  if (IsOrxMimeType(info.mime_type))
    OrxFeed(job, job->progress, info.mime_type, !(job->flags & kJobBackground), false);
  else if (skip_prefix("image/gif", info.mime_type) || skip_prefix("image/jpeg", info.mime_type))
    ImageDecode(job, job->progress, info.mime_type, !(job->flags & kJobBackground), false);
}

void Done(void* user, int32_t key) {
  auto* job = static_cast<ImageFetchJob*>(user);
  CrudDocInfo info{};
  DocStream* s = crud_open(key, &info);
  if (s) {
    ImageFetchDone(&info, s, job);
    crud_close(s);
  } else {
    // With no readable answer the entry keeps its picture but counts as loaded, so it does not
    // stay queued.
    job->entry->flags = (job->entry->flags & ~kEntryQueued) | kEntryLoaded;
  }
  ImageEntryFetchEnded(job->entry);
  FreeJob(job);
}

// Ends a job without decoding anything. Done and Cleanup both free the job, so only one of them
// may run for it.
void Cleanup(void* user) {
  auto* job = static_cast<ImageFetchJob*>(user);
  ImageEntryFetchEnded(job->entry);
  FreeJob(job);
}

void RunAll() { RunTasks(); }
bool BeingWritten(const char* url) { return IsURLBeingWritten(url) != 0; }

}  // namespace

// Types match by prefix, so "image/x-portable-" covers "image/x-portable-pixmap" and a type
// followed by parameters still counts.
int IsImageMimeType(const char* type) {
  if (!type) return 0;
  for (const char* t : kImageTypes)
    if (skip_prefix(t, type)) return 1;
  return 0;
}

// These types are not in kImageTypes, so callers have to test for them separately.
int IsOrxMimeType(const char* type) {
  return type && (skip_prefix("image/orx", type) || skip_prefix("image/x-orx", type) || skip_prefix("x-orx", type)) ? 1 : 0;
}

int IsDecodableImageType(const char* type, int all) {
  if (all) return IsImageMimeType(type);
  return type && (skip_prefix("image/gif", type) || skip_prefix("image/jpeg", type)) ? 1 : 0;
}

namespace {
int ImageFetchStart(ImageEntry* entry, void* window, int wait, bool conditional);
}

int ImageFetch(ImageEntry* entry, void* window, int wait) { return ImageFetchStart(entry, window, wait, false); }

int ImageFetchIfModified(ImageEntry* entry, void* window) { return ImageFetchStart(entry, window, 0, true); }

namespace {
// Returns 1 when the entry is already queued and no running request is waited for, and SyncLoop's
// result when one is. A 0 means submitted, served from the store or failed alike, so callers must
// look at the entry's flags.
int ImageFetchStart(ImageEntry* entry, void* window, int wait, bool conditional) {
  if (!entry || !entry->url) return 0;
  crud_log("Image readin of %s\n", entry->url);
  if (entry->flags & kEntryQueued) {
    if (!wait) return 1;
    // Waited for: the request already loading the entry.
    for (ImageFetchJob* running : gRunning)
      if (running->entry == entry && running->request) return SyncLoop(running->request);
    return 1;
  }
  auto* job = static_cast<ImageFetchJob*>(myalloc(sizeof(ImageFetchJob)));
  if (!job) return 0;
  std::memset(job, 0, sizeof *job);
  job->window = window;
  job->entry = entry;
  job->url = mystrdup(entry->url);
  // Taken before any decoding, so that refusals during this job can be told from earlier ones.
  job->refusedBefore = xvt_image_budget_refusals();
  entry->flags |= kEntryQueued;
  // A fresh stored copy is decoded within this call and no request is made; a conditional fetch
  // skips this and always asks the server. If the copy cannot be opened, the normal request
  // follows.
  if (!conditional && crud_is_fresh(job->url)) {
    const int32_t key = crud_cached_key(job->url, nullptr, 0);
    CrudDocInfo info{};
    DocStream* s = key ? crud_open(key, &info) : nullptr;
    if (s) {
      if (!wait) job->flags |= kJobBackground;
      ImageFetchDone(&info, s, job);
      crud_close(s);
      FreeJob(job);
      entry->flags |= kEntryLoaded;
      return 0;
    }
  }
  CrudRequest* r = crud_get(job->url, nullptr);
  if (!r) {
    // Left set, the flag would make later calls return 1 for a request that does not exist.
    entry->flags &= ~kEntryQueued;
    FreeJob(job);
    return 0;
  }
  View* v = AsView(window);
  job->referer = mystrdup(v && v->doc && v->doc->url ? v->doc->url : "Brelvo Image Load");
  // The request borrows the job's string, which therefore has to live until the job is freed.
  r->referer = job->referer;
  r->accept = "image/gif, image/png, image/jpeg, image/xbm";
  if (conditional) r->flags |= kReqConditional;
  crud_submit(r, Done, Cleanup, job, window);
  r->on_progress = Progress;
  job->request = r;
  gRunning.push_back(job);
  // Done or Cleanup may free the job during the wait, so it must not be touched after this.
  if (wait) return SyncLoop(r);
  return 0;
}
}  // namespace

void ImageFetchSetOrxHook(ImageOrxFeedFn fn) { gOrxFeed = fn; }

void ImageFetchInstall() {
  // Starts from the installed hooks so that those not set here, such as arrived, are kept.
  ImageCacheHooks h = ImageCacheHooksGet();
  h.fetch = ImageFetch;
  h.beingWritten = BeingWritten;
  h.runTasksUntilDone = RunAll;
  h.idleAdd = IdleTaskAdd;
  h.idleRemove = IdleTaskRemove;
  ImageCacheHooksInstall(h);
}
