// The image services of the page view and the document layer, and the
// animation tick of a view.
#include "images/view_hooks.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <cstdio>
#include <cstring>

#include "base/url.h"
#include "crud/store.h"
#include "document/services.h"
#include "images/cache.h"
#include "images/image_renames.h"
#include "images/image.h"
#include "images/readers.h"
#include "platform/toolkit/xvt_draw.h"
#include "view/embed.h"
#include "document/page.h"
#include "view/draw.h"
#include "view/layout.h"
#include "view/table.h"
#include "view/vpara.h"
#include "view/inline_object.h"
#include "view/view.h"

namespace {

// Window coordinates of document positions, kept within 16 bits.
short ClampShort(int64_t v) { return static_cast<short>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

ImageEntry* EntryFor(View* view, const char* url, bool noLoad) {
  ImageEntry* e = ImageCacheFindOrAdd(nullptr, url, nullptr);
  if (e && !noLoad && !(e->flags & (kEntryLoaded | kEntryQueued))) ImageEntryLoad(e, view, 0);
  return e;
}

// The first IMG to ask gives the entry the size it draws the picture at.
ImageEntry* EntryForSized(View* view, const char* url, bool noLoad, int width, int height) {
  const bool known = ImageCacheLookup(nullptr, url, nullptr) != nullptr;
  ImageEntry* e = ImageCacheFindOrAdd(nullptr, url, nullptr);
  if (e && !known) ImageEntryDeclareSize(e, width, height);
  if (e && !noLoad && !(e->flags & (kEntryLoaded | kEntryQueued))) ImageEntryLoad(e, view, 0);
  return e;
}

uint32_t EntryFlags(const ImageEntry* e) { return e ? e->flags : 0; }

bool EntrySize(const ImageEntry* e, int* w, int* h) {
  if (!e || !e->image) return false;
  short sw = 0, sh = 0;
  ImageGetNaturalSize(e->image, &sw, &sh);
  *w = sw;
  *h = sh;
  return sw > 0 && sh > 0;
}

const char* EntryUrl(const ImageEntry* e) { return e ? e->url : nullptr; }
void EntryLoad(ImageEntry* e, View* view) { ImageEntryLoad(e, view, 0); }

int FrameCount(const ImageEntry* e) {
  return e && e->image && e->image->frames ? e->image->frameCount : 1;
}

bool DrawFrame(XvtWindow win, const ImageEntry* e, int frame, const XvtRect* dest) {
  if (!e || !e->image) return false;
  if (ImageIsSampled(e->image) && dest) {
    // A picture decoded at one drawn size is drawn at another: the whole
    // picture is decoded first, where anything of it shows.
    short w = 0, h = 0;
    ImageGetSize(e->image, &w, &h);
    XvtRect clip{};
    xvt_dwin_get_clip(win, &clip);
    const bool shows = dest->left < clip.right && clip.left < dest->right && dest->top < clip.bottom &&
                       clip.top < dest->bottom;
    if (shows && (dest->right - dest->left != w || dest->bottom - dest->top != h))
      ImageEntryNeedWhole(const_cast<ImageEntry*>(e));
  }
  ImageDrawFrame(win, e->image, frame, dest, nullptr);
  return true;
}

ImageEntry* DocEntryFor(const char* url) { return ImageCacheFindOrAdd(nullptr, url, nullptr); }
bool DocKnows(const char* url) { return ImageIsKnown(nullptr, url, nullptr) != 0; }

// EMBED readers: pictures the object owns (never a placeholder's).
XvtImage EmbedRead(const char* path, const char* mime) {
  if (!mime) return xvt_image_read(path);
  unsigned char* data = nullptr;
  size_t size = 0;
  if (!ImageReadWholeFile(path, kImageMaxFileBytes, &data, &size)) return nullptr;
  XvtImage im = nullptr;
  if (skip_prefix("image/gif", mime)) im = GifReadMemory(data, size);
  else if (skip_prefix("image/jpeg", mime)) im = JpegReadMemory(data, size);
  else if (skip_prefix("image/x-xbitmap", mime)) im = XbmReadMemory(data, size);
  delete[] data;
  return im;
}

// A GIF frame of an animation file decoded a slice of its bytes at a time:
// however many pixels its few bytes make, one slice holds the window only
// briefly.
constexpr size_t kFrameSliceBytes = 4096;
struct SlicedFrame {
  unsigned char* data = nullptr;
  size_t size = 0;
  MemorySource mem;
  GifImageBuilder* gif = nullptr;
  XvtImage last = nullptr;  // what the builder last handed out (ours to free)
};

void EmbedSliceCancel(void* job) {
  auto* j = static_cast<SlicedFrame*>(job);
  if (!j) return;
  GifBuilderDelete(j->gif);
  if (j->last) xvt_image_destroy(j->last);
  delete[] j->data;
  delete j;
}

void* EmbedSliceBegin(const char* path, const char* mime) {
  if (!mime || !skip_prefix("image/gif", mime)) return nullptr;
  auto* j = new SlicedFrame;
  if (!ImageReadWholeFile(path, kImageMaxFileBytes, &j->data, &j->size)) {
    delete j;
    return nullptr;
  }
  j->mem.data = j->data;
  j->mem.size = 0;
  j->mem.complete = false;
  j->gif = GifBuilderNew(j->mem.source());
  if (!j->gif) {
    EmbedSliceCancel(j);
    return nullptr;
  }
  return j;
}

int EmbedSliceStep(void* job, XvtImage* out) {
  auto* j = static_cast<SlicedFrame*>(job);
  *out = nullptr;
  j->mem.size = std::min(j->size, j->mem.size + kFrameSliceBytes);
  j->mem.complete = j->mem.size == j->size;
  if (j->mem.complete) GifBuilderNoProgressive(j->gif);
  j->last = GifBuilderPump(j->gif);
  if (!j->mem.complete && !GifBuilderFailed(j->gif)) return 1;
  // The last frame is the picture (as the whole-file reader gives it).
  *out = GifBuilderFailed(j->gif) && !j->last ? nullptr : j->last;
  j->last = nullptr;
  if (!*out) {
    EmbedSliceCancel(j);
    return 0;
  }
  GifBuilderDelete(j->gif);
  j->gif = nullptr;
  EmbedSliceCancel(j);
  return 0;
}

bool EmbedLocalFile(const char* url, char* path, size_t size) {
  CrudDocInfo info{};
  DocStream* s = crud_open_url(url, &info);
  if (!s) return false;
  const char* file = crud_doc_file(s, 0);
  const bool ok = file && std::strlen(file) < size;
  if (ok) std::snprintf(path, size, "%s", file);
  crud_close(s);
  return ok;
}

// Every object of a view's laid-out tree, and the tiles behind its tables
// and cells.
template <typename Fn>
void ForEachPictureOf(View* v, Fn fn) {
  std::vector<vpara*> stack;
  if (v->vparaRoot) stack.push_back(v->vparaRoot);
  while (!stack.empty()) {
    vpara* vp = stack.back();
    stack.pop_back();
    if (vp->next) stack.push_back(vp->next);
    if (vp->firstChild) stack.push_back(vp->firstChild);
    for (int i = 0; i < vp->objectCount; ++i) fn(vp->objects[i].imageEntry);
    if (TableMetrics* m = vp->Table()) {
      fn(m->tile);
      for (TableCellPlace& c : m->cells) fn(c.tile);
    }
  }
  if (v->doc) fn(v->doc->background);
}

// Without the windows' own marking (tools and tests): every view of every
// page counts as shown.
void MarkInUse() {
  for (DocInfo* d = PageListHead(); d; d = d->next)
    for (View* v = d->views; v; v = v->nextView) ImagesMarkViewInUse(v);
}

// Past the budget, every picture nobody shows goes before a new one is
// refused.
bool BudgetRelief() { return ImageCacheMakeRoom(); }

}  // namespace

bool ImagePurgeStep() { return ImageCachePurge(); }

void ImagesMarkViewInUse(View* view) {
  if (!view) return;
  ForEachPictureOf(view, [](ImageEntry* e) {
    if (e) e->flags |= kEntryInUse;
  });
}

void ImagesViewReloadPurged(View* view) {
  if (!view) return;
  std::vector<ImageEntry*> again;
  ForEachPictureOf(view, [&](ImageEntry* e) {
    if (e && (e->flags & kEntryPurged) && !(e->flags & (kEntryLoaded | kEntryQueued))) again.push_back(e);
  });
  for (ImageEntry* e : again) ImageEntryLoad(e, view, 0);
}

int64_t ImagesMemoryLimit() { return xvt_image_budget(); }
void ImagesSetMemoryLimit(int64_t bytes) { xvt_image_set_budget(bytes); }

void ImagesInstallHooks() {
  ImageCacheHooks c = ImageCacheHooksGet();
  c.markInUse = MarkInUse;
  ImageCacheHooksInstall(c);
  xvt_image_set_budget_relief(BudgetRelief);
  EmbedHooks e = EmbedHooksGet();
  e.readImage = EmbedRead;
  e.localFile = EmbedLocalFile;
  e.sliceBegin = EmbedSliceBegin;
  e.sliceStep = EmbedSliceStep;
  e.sliceCancel = EmbedSliceCancel;
  EmbedHooksInstall(e);
  InlineObjectHooks h = InlineObjectHooksGet();
  h.imageEntryFor = EntryFor;
  h.imageEntryForSized = EntryForSized;
  h.imageEntryFlags = EntryFlags;
  h.imageEntrySize = EntrySize;
  h.imageEntryUrl = EntryUrl;
  h.imageEntryLoad = EntryLoad;
  h.imageFrameCount = FrameCount;
  h.imageDrawFrame = DrawFrame;
  h.loadImages = ImageLoadRemote();
  InlineObjectHooksInstall(h);
  DocServices& d = DocServicesGet();
  d.imageEntryFor = DocEntryFor;
  d.imageCacheKnows = DocKnows;
  d.imageCacheAgeAll = ImageCacheAgeAll;
  d.imageCachePurge = ImageCachePurge;
  d.docApplyImageRenames = DocApplyImageRenames;
}

void ViewAnimateImageStep(View* view, InlineObject* obj) {
  if (!view || !obj || !obj->imageEntry) return;
  ImageObject* im = obj->imageEntry->image;
  if ((view->viewFlags & kViewFlagMouseDown) || !im || !im->frames || im->frameCount < 1) return;
  if (obj->y > view->scrollY + view->windowHeight || obj->y + obj->height < view->scrollY) return;
  ++obj->frameTicks;
  if (obj->frameIndex < 0 || obj->frameIndex >= im->frameCount) obj->frameIndex = 0;
  if (!im->delays || im->delays[obj->frameIndex] <= obj->frameTicks * 5) {
    obj->frameTicks = 0;
    if (++obj->frameIndex >= im->frameCount) obj->frameIndex = 0;
  } else {
    return;  // the same frame stays: nothing to draw
  }
  short fw = 0, fh = 0;
  ImageGetFrameSize(im, &fw, &fh, obj->frameIndex);
  const int64_t left = int64_t{obj->x} + obj->hspace - view->scrollX;
  const int64_t top = int64_t{obj->y} + obj->vspace - view->scrollY;
  const int64_t w = obj->width ? obj->width : fw;
  const int64_t h = obj->height ? obj->height : fh;
  XvtRect r;
  r.left = ClampShort(left);
  r.top = ClampShort(top);
  r.right = ClampShort(left + w);
  r.bottom = ClampShort(top + h);
  ViewInvalidateRect(view, &r);
}

void ViewAnimationTick(View* view) {
  if (!view) return;
  for (InlineObject* m = view->marquees; m; m = m->nextFloat) ViewMarqueeStep(view, m);
  for (InlineObject* a = view->animatedImages; a; a = a->nextAnimated)
    if (a->imageEntry && a->imageEntry->image) a->imageEntry->image->flags &= ~kImageTicked;
  for (InlineObject* a = view->animatedImages; a; a = a->nextAnimated) ViewAnimateImageStep(view, a);
}

namespace {

// Every object of the view's laid-out tree that shows the entry.
template <typename Fn>
void ForEachObjectOf(View* view, const ImageEntry* e, Fn fn) {
  std::vector<vpara*> stack;
  if (view->vparaRoot) stack.push_back(view->vparaRoot);
  while (!stack.empty()) {
    vpara* vp = stack.back();
    stack.pop_back();
    if (vp->next) stack.push_back(vp->next);
    if (vp->firstChild) stack.push_back(vp->firstChild);
    for (int i = 0; i < vp->objectCount; ++i)
      if (vp->objects[i].imageEntry == e) fn(&vp->objects[i]);
  }
}

void ArrivedHook(ImageEntry* e, bool changed) { ImagesViewsImageArrived(e, changed); }

}  // namespace

int ViewImageArrived(View* v, ImageEntry* e, bool changed) {
  if (!v || !e) return 0;
  short iw = 0, ih = 0;
  ImageGetNaturalSize(e->image, &iw, &ih);
  bool relayout = false, any = false;
  ForEachObjectOf(v, e, [&](InlineObject* o) {
    any = true;
    // The box holds twice the spaces and, without a declared size, the
    // picture's own.
    const int w = o->width - 2 * o->hspace, h = o->height - 2 * o->vspace;
    if ((o->flags & kObjNew) || (changed && (w != iw || h != ih) && !(o->flags & kObjBothSizes))) {
      o->flags |= kObjNew;
      relayout = true;
    }
  });
  if (v->doc && v->doc->background == e) any = relayout = true;
  if (!any && TableTilesUse(v->vparaRoot, e)) {
    // Tiles behind tables and cells take no room: a redraw shows them.
    ViewRedrawAll(v);
    return 1;
  }
  if (!any) return 0;
  if (relayout) {
    ViewRelayout(v);
    ViewRedrawAll(v);
    return 2;
  }
  ForEachObjectOf(v, e, [&](InlineObject* o) {
    XvtRect r;
    r.left = ClampShort(int64_t{o->x} - v->scrollX);
    r.top = ClampShort(int64_t{o->y} - v->scrollY);
    r.right = ClampShort(int64_t{o->x} + o->width - v->scrollX);
    r.bottom = ClampShort(int64_t{o->y} + o->height - v->scrollY);
    ViewInvalidateRect(v, &r);
  });
  return 1;
}

int ImagesViewsImageArrived(ImageEntry* e, bool changed) {
  int touched = 0;
  for (DocInfo* d = PageListHead(); d; d = d->next)
    for (View* v = d->views; v; v = v->nextView) touched += ViewImageArrived(v, e, changed) ? 1 : 0;
  return touched;
}

void ImagesInstallArrivalHook() {
  ImageCacheHooks h = ImageCacheHooksGet();
  h.arrived = ArrivedHook;
  ImageCacheHooksInstall(h);
}
