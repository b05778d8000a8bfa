// EMBED objects and the animation file.
#include "view/embed.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <algorithm>
#include <vector>

#include "base/mem.h"
#include "base/path.h"
#include "base/url.h"
#include "document/page.h"
#include "document/urls.h"
#include "html/lhtml.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_image.h"
#include "resources/res.h"
#include "view/draw.h"
#include "view/inline_object.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

EmbedHooks hooks;
int32_t embedCounter = 0;
// Built by the first DrawBusy and shared by the objects that wait. None of them holds it in data,
// so removing an object leaves it alive.
AnimatedImage* busy = nullptr;
// Set before the pictures are looked up, so a failed attempt is not repeated at every drawing.
bool busyTried = false;
// The view whose object is being created or drawn (objects do not know it).
View* embedView = nullptr;

// Messages of the readers run by the EMBED handler wait for
// EmbedPostMessages: the handler runs inside a layout or a redraw, where a
// modal box would stop the page half laid out and let the next pass start
// another under it.
std::vector<std::string> pendingMessages;
int inHandler = 0;

void Message(const char* fmt, const char* path) {
  char text[200];
  std::snprintf(text, sizeof text, fmt, path);
  if (!hooks.message) {
    std::fprintf(stderr, "%s\n", text);
    return;
  }
  if (!inHandler) {
    hooks.message(text);
    return;
  }
  for (const std::string& m : pendingMessages)
    if (m == text) return;
  pendingMessages.emplace_back(text);
}

const char* MimeOfName(const char* name) {
  const char* slash = std::strrchr(name, '/');
  const char* dot = std::strrchr(name, '.');
  if (!dot || (slash && dot < slash)) return nullptr;
  const std::string ext(dot + 1);
  if (ext == "jpg" || ext == "jpeg" || ext == "JPG" || ext == "JPEG") return "image/jpeg";
  if (ext == "gif" || ext == "GIF") return "image/gif";
  if (ext == "xbm" || ext == "XBM") return "image/x-xbitmap";
  return nullptr;
}

// With the hook installed it gets the null type too. Without it only a null type can be read, by
// the toolkit; a named type gives null.
XvtImage ReadAs(const char* path, const char* mime) {
  if (hooks.readImage) return hooks.readImage(path, mime);
  return mime ? nullptr : xvt_image_read(path);
}

void DrawScaled(XvtImage im, XvtWindow win, const XvtRect* box) {
  if (im) xvt_dwin_draw_image(win, im, box, nullptr);
}

// Corner to corner within the box (a point is vertical first).
void DrawCross(EmbedObject*, XvtWindow win, const XvtRect* box) {
  const XvtPoint a{.v = box->top, .h = box->left}, b{.v = box->bottom, .h = box->right};
  xvt_dwin_draw_set_pos(win, a);
  xvt_dwin_draw_line(win, b);
  const XvtPoint c{.v = box->bottom, .h = box->left}, d{.v = box->top, .h = box->right};
  xvt_dwin_draw_set_pos(win, c);
  xvt_dwin_draw_line(win, d);
}

void DrawImage(EmbedObject* o, XvtWindow win, const XvtRect* box) { DrawScaled(static_cast<XvtImage>(o->data), win, box); }
void DestroyImage(EmbedObject* o) { xvt_image_destroy(static_cast<XvtImage>(o->data)); }

void DrawAnimation(EmbedObject* o, XvtWindow win, const XvtRect* box) {
  auto* a = static_cast<AnimatedImage*>(o->data);
  if (a && a->frameCount > 0) DrawScaled(a->frames[(embedCounter / 2) % a->frameCount], win, box);
}
void DestroyAnimation(EmbedObject* o) { AnimatedImageFree(static_cast<AnimatedImage*>(o->data)); }

// Draws first and tries the load last, since EmbedLoad may replace the object's draw function and
// data. An object that already has data, such as one whose animation is still being read, passes
// through EmbedLoad unchanged.
void DrawBusy(EmbedObject* o, XvtWindow win, const XvtRect* box) {
  if (!busyTried) {
    busyTried = true;
    auto* a = new AnimatedImage;
    a->frames = new XvtImage[13];
    // The ids run 2000, 2010 and so on up to 2120. Missing pictures leave no gap, because
    // frameCount advances only on a hit; with none at all busy stays null and the cross is drawn.
    for (int i = 0; i < 13; ++i) {
      XvtImage im = xvt_res_get_image(2000 + 10 * i);
      if (im) a->frames[a->frameCount++] = im;
    }
    if (a->frameCount) busy = a;
    else AnimatedImageFree(a);
  }
  if (busy) DrawScaled(busy->frames[embedCounter % busy->frameCount], win, box);
  else DrawCross(o, win, box);
  // The data may have arrived meanwhile: bound at the next drawing.
  EmbedLoad(o);
}

struct EmbedRow {
  const char* ext;
  int kind;  // 0 animation file, 1 GIF, 2 JPEG, 3 XBM, 4 toolkit reader
};
const EmbedRow kEmbedTypes[] = {{".ani", 0}, {".gif", 1}, {".jpg", 2}, {".xbm", 3}, {".bmp", 4}};

}  // namespace

void EmbedHooksInstall(const EmbedHooks& h) { hooks = h; }

void EmbedPostMessages() {
  if (pendingMessages.empty() || !hooks.message) return;
  // The list is emptied before the first message is shown, so one queued while the hook runs waits
  // for the next call instead of changing the list being walked.
  const std::vector<std::string> texts = std::move(pendingMessages);
  pendingMessages.clear();
  for (const std::string& t : texts) hooks.message(t.c_str());
}
const EmbedHooks& EmbedHooksGet() { return hooks; }

void AnimatedImageFree(AnimatedImage* a) {
  if (!a) return;
  // Only the first frameCount slots have been set; the array may be longer, and its tail holds no
  // valid images.
  for (int i = 0; i < a->frameCount; ++i) xvt_image_destroy(a->frames[i]);
  delete[] a->frames;
  delete a;
}

// An animation file being read, one entry a step.
struct AnimationReader {
  FILE* file = nullptr;
  std::string path;
  int announced = 0;
  // Entries started so far, including those that gave no picture. Staying at or below announced
  // keeps frameCount inside the frames array.
  int entries = 0;
  AnimatedImage* anim = nullptr;
  char temp[kFsysPathMax] = {};
  bool haveTemp = false;
  bool refused = false;  // a frame did not fit the memory budget of pictures
  void* slice = nullptr;  // the frame being decoded in slices
  // The budget's refusal count just before a frame is decoded. A changed count tells a refused
  // frame from one that is merely unreadable.
  uint32_t refusedBefore = 0;
};

namespace {
// A frame's reader is done: the picture joins the animation; one the
// memory budget refused ends the reading.
int FrameRead(AnimationReader* r, XvtImage im) {
  if (im) r->anim->frames[r->anim->frameCount++] = im;
  else if (xvt_image_budget_refusals() != r->refusedBefore) r->refused = true;
  return r->refused ? 0 : 1;
}
}  // namespace

AnimationReader* AnimationReadBegin(const char* path) {
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) {
    Message("Can't open animation file %.100s", path ? path : "");
    return nullptr;
  }
  char line[500];
  int n = 0;
  if (!std::fgets(line, sizeof line, f) || std::sscanf(line, "Dunmarq Animation 1.0: %d", &n) != 1 || n < 1 ||
      n > 10000) {
    Message("Bad animation file %.100s", path);
    std::fclose(f);
    return nullptr;
  }
  auto* r = new AnimationReader;
  r->file = f;
  r->path = path;
  r->announced = n;
  r->anim = new AnimatedImage;
  r->anim->frames = new XvtImage[static_cast<size_t>(n)];
  r->haveTemp = fsys_tempname(r->temp, sizeof r->temp) != nullptr;
  return r;
}

int AnimationReadStep(AnimationReader* r) {
  if (!r || !r->file || r->refused) return 0;
  if (r->slice) {
    XvtImage im = nullptr;
    if (hooks.sliceStep(r->slice, &im) > 0) return 1;
    // The step hook has freed the job by now; clearing the pointer keeps AnimationReadCancel from
    // freeing it again.
    r->slice = nullptr;
    return FrameRead(r, im);
  }
  char line[500];
  if (r->entries >= r->announced || !std::fgets(line, sizeof line, r->file)) return 0;
  ++r->entries;
  char* end = nullptr;
  // An entry is a line with a length and a name, then that many bytes. For "1200 a.gif" length is
  // 1200, end moves past the blank to "a.gif", and MimeOfName gives "image/gif". A missing name
  // gives a null type.
  const long length = std::strtol(line, &end, 10);
  if (end == line || length < 0) return 0;  // no length: the rest cannot be found
  while (*end == ' ' || *end == '\t') ++end;
  const size_t len = std::strcspn(end, "\r\n");
  end[len] = '\0';
  const char* mime = MimeOfName(end);
  // The frame's bytes go to a temporary file for its reader; without one
  // they are still skipped, so the next entry is found.
  FILE* out = r->haveTemp ? std::fopen(r->temp, "wb") : nullptr;
  char buf[4096];
  long left = length;
  while (left > 0) {
    // Reading exactly length bytes leaves the file at the next entry's line: 10000 bytes go as
    // 4096, 4096 and 1808. A file that ends early stops the loop, and what was copied still goes
    // to the reader.
    const size_t got = std::fread(buf, 1, static_cast<size_t>(left < 4096 ? left : 4096), r->file);
    if (got == 0) break;
    if (out) std::fwrite(buf, 1, got, out);
    left -= static_cast<long>(got);
  }
  if (!out) return 1;
  std::fclose(out);
  // Every frame read stays decoded beside the others and the page's
  // pictures: a frame the memory budget cannot take refuses the whole
  // animation, the frames after it are not decoded.
  r->refusedBefore = xvt_image_budget_refusals();
  if (hooks.sliceBegin && hooks.sliceStep && hooks.sliceCancel && (r->slice = hooks.sliceBegin(r->temp, mime)))
    return 1;
  return FrameRead(r, ReadAs(r->temp, mime));
}

bool AnimationReadRefused(const AnimationReader* r) { return r && r->refused; }

void AnimationReadCancel(AnimationReader* r) {
  if (!r) return;
  if (r->slice) hooks.sliceCancel(r->slice);
  if (r->haveTemp) std::remove(r->temp);
  if (r->file) std::fclose(r->file);
  AnimatedImageFree(r->anim);
  delete r;
}

AnimatedImage* AnimationReadFinish(AnimationReader* r) {
  if (!r) return nullptr;
  AnimatedImage* a = r->anim;
  const bool refused = r->refused;
  const std::string path = r->path;
  // Takes the frames out of the reader, so that AnimationReadCancel frees the rest without them.
  r->anim = nullptr;
  AnimationReadCancel(r);
  // No message here: a caller that wants to know must ask AnimationReadRefused before finishing,
  // since the reader is already freed.
  if (refused) {
    AnimatedImageFree(a);
    return nullptr;
  }
  if (a->frameCount == 0) {
    Message("Bad animation file %.100s", path.c_str());
    AnimatedImageFree(a);
    return nullptr;
  }
  xvt_image_get_dimensions(a->frames[0], &a->width, &a->height);
  return a;
}

AnimatedImage* AnimationFileRead(const char* path) {
  AnimationReader* r = AnimationReadBegin(path);
  if (!r) return nullptr;
  while (AnimationReadStep(r) > 0) {
  }
  return AnimationReadFinish(r);
}

namespace {

// An EMBED's animation file read on the idle passes, one frame a pass, so
// a large file never holds the window; the object shows the busy animation
// meanwhile and takes the frames at its next drawing.
struct PendingAnimation {
  AnimationReader* reader = nullptr;
  View* view = nullptr;
  AnimatedImage* result = nullptr;
  bool done = false;
};
// Oldest read first. A finished record stays here until its object is drawn or destroyed; the
// object's data points at the same record.
std::vector<PendingAnimation*> pending;

bool ViewReading(const View* view) {
  for (const PendingAnimation* p : pending)
    if (!p->done && p->view == view) return true;
  return false;
}

// The objects take what was read at their next drawing (which may free the
// record: nothing touches it after the redraw).
void RedrawReaders(std::vector<View*> views) {
  // A view with several objects can be listed once per read; sorting brings equal pointers
  // together, so that each view is redrawn once.
  std::sort(views.begin(), views.end());
  views.erase(std::unique(views.begin(), views.end()), views.end());
  for (View* v : views) {
    if (!v) continue;
    if (hooks.busy && !ViewReading(v)) hooks.busy(v, false);
    ViewRedrawAll(v);
  }
}

void ReadIdle(void*) {
  // The oldest read first; one frame per pass.
  PendingAnimation* p = nullptr;
  for (PendingAnimation* q : pending)
    if (!q->done) {
      p = q;
      break;
    }
  if (p && AnimationReadStep(p->reader) <= 0) {
    // The result and done are set before the redraw, because DrawReading looks at them to bind the
    // frames.
    p->result = AnimationReadFinish(p->reader);
    p->reader = nullptr;
    p->done = true;
    RedrawReaders({p->view});
  }
  if (!EmbedReadsPending(nullptr) && hooks.idleRemove) hooks.idleRemove(ReadIdle, nullptr);
}

void DrawReading(EmbedObject* o, XvtWindow win, const XvtRect* box) {
  auto* p = static_cast<PendingAnimation*>(o->data);
  if (!p->done) {
    DrawBusy(o, win, box);
    return;
  }
  AnimatedImage* a = p->result;
  // The object takes the frames over from the record, which then leaves the list and is freed.
  // From here data is an AnimatedImage or null, so draw and destroy must change with it.
  p->result = nullptr;
  pending.erase(std::find(pending.begin(), pending.end(), p));
  delete p;
  o->data = a;
  o->destroy = a ? DestroyAnimation : nullptr;
  o->draw = o->animate = a ? DrawAnimation : DrawCross;
  if (!a) o->animate = nullptr;
  o->draw(o, win, box);
}

// Serves both stages: a running read has a reader and no result, a finished one no reader and
// perhaps a result, and both free functions accept null. The idle callback may stay installed;
// ReadIdle removes it when it finds nothing left to read.
void DestroyReading(EmbedObject* o) {
  auto* p = static_cast<PendingAnimation*>(o->data);
  if (!p) return;
  pending.erase(std::find(pending.begin(), pending.end(), p));
  AnimationReadCancel(p->reader);
  AnimatedImageFree(p->result);
  delete p;
  o->data = nullptr;
}

// Binds the object to an animation file: read at once without idle passes
// (tools and tests), else started in slices.
void BindAnimation(EmbedObject* o, const char* path, View* view) {
  if (!hooks.idleAdd) {
    if (AnimatedImage* a = AnimationFileRead(path)) {
      o->data = a;
      o->draw = o->animate = DrawAnimation;
      o->destroy = DestroyAnimation;
    }
    return;
  }
  AnimationReader* r = AnimationReadBegin(path);
  if (!r) return;
  auto* p = new PendingAnimation;
  p->reader = r;
  p->view = view;
  pending.push_back(p);
  o->data = p;
  o->draw = o->animate = DrawReading;
  o->destroy = DestroyReading;
  hooks.idleAdd(ReadIdle, nullptr);
  if (view && hooks.busy) hooks.busy(view, true);
}

}  // namespace

int EmbedReadsPending(const View* view) {
  int n = 0;
  for (const PendingAnimation* p : pending) n += !p->done && (!view || p->view == view) ? 1 : 0;
  return n;
}

int EmbedStopReads(const View* view) {
  std::vector<View*> views;
  for (PendingAnimation* p : pending) {
    if (p->done || (view && p->view != view)) continue;
    // The frames read so far are freed and result stays null, which makes DrawReading switch to
    // the cross.
    AnimationReadCancel(p->reader);
    p->reader = nullptr;
    p->done = true;
    views.push_back(p->view);
  }
  const int n = static_cast<int>(views.size());
  if (!EmbedReadsPending(nullptr) && hooks.idleRemove) hooks.idleRemove(ReadIdle, nullptr);
  // Done outside the loop, since a redraw can take finished records out of pending.
  RedrawReaders(std::move(views));
  return n;
}

EmbedObject* EmbedBind(EmbedObject* o, const char* path) {
  if (!o) return o;
  // The extension comes from the URL, not from path, so a local copy may have any name. The match
  // is exact: "pic.gif?x" ends in ".gif?x" and finds no row.
  const char* dot = o->url ? std::strrchr(o->url, '.') : nullptr;
  if (dot && path) {
    for (const EmbedRow& r : kEmbedTypes) {
      if (std::strcmp(dot, r.ext) != 0) continue;
      if (r.kind == 0) {
        BindAnimation(o, path, embedView);
      } else {
        static const char* const kMime[] = {nullptr, "image/gif", "image/jpeg", "image/x-xbitmap", nullptr};
        if (XvtImage im = ReadAs(path, kMime[r.kind])) {
          o->data = im;
          o->draw = DrawImage;
          o->animate = nullptr;
          o->destroy = DestroyImage;
        }
      }
      break;
    }
  }
  // A missing path, an unknown extension and a failed read all end here. With the cross as draw,
  // DrawBusy no longer runs for the object and the load is not tried again from there.
  if (!o->data) {
    o->draw = DrawCross;
    o->animate = nullptr;
  }
  return o;
}

void EmbedLoad(EmbedObject* o) {
  if (!o || !o->url || o->data) return;
  if (is_url(o->url) && std::strncmp(o->url, "file:", 5) != 0) {
    char path[kFsysPathMax];
    // Until the data is there the object is left as it is, and DrawBusy asks again at later
    // drawings.
    if (hooks.localFile && hooks.localFile(o->url, path, sizeof path)) EmbedBind(o, path);
    return;
  }
  char path[kFsysPathMax];
  if (std::strncmp(o->url, "file:", 5) == 0) {
    if (!FileUrlToPath(path, o->url, sizeof path)) return;
  } else {
    std::snprintf(path, sizeof path, "%s", o->url);
  }
  EmbedBind(o, path);
}

EmbedObject* EmbedCreate(View* view, vpara* vp, const char* src, int width, int height, int32_t textOffset) {
  if (!vp || !src) return nullptr;
  VparaRare& r = vp->rareMut();
  // Growing by 5 moves the records, so pointers from earlier calls go stale. The copies keep url
  // and data, so only the old block is freed. Capacity stops at 32000, within int16_t: 31995 still
  // grows, 32000 does not.
  if (r.embedCount >= r.embedCapacity) {
    if (r.embedCapacity > 32000 - 5) return nullptr;
    const int cap = r.embedCapacity + 5;
    auto* grown = static_cast<EmbedObject*>(myalloc(sizeof(EmbedObject) * static_cast<size_t>(cap)));
    if (!grown) return nullptr;
    if (r.embedCount) std::memcpy(grown, r.embeds, sizeof(EmbedObject) * static_cast<size_t>(r.embedCount));
    myfree(r.embeds);
    r.embeds = grown;
    r.embedCapacity = static_cast<int16_t>(cap);
  }
  EmbedObject* o = &r.embeds[r.embedCount++];
  *o = EmbedObject{};
  o->y.band = vp->y.band;
  o->width = static_cast<int16_t>(width < 0 ? 0 : width > 10000 ? 10000 : width);
  o->height = static_cast<int16_t>(height < 0 ? 0 : height > 10000 ? 10000 : height);
  DocInfo* doc = view ? view->doc : nullptr;
  o->url = UrlResolveDup(src, doc ? doc->url : nullptr, doc ? doc->baseHref : nullptr);
  o->textOffset = textOffset;
  o->draw = o->animate = DrawBusy;
  // BindAnimation learns the view through embedView; the former value is put back afterwards for
  // an enclosing call.
  View* const outer = embedView;
  embedView = view;
  EmbedLoad(o);
  embedView = outer;
  // A fetch starts only if the load neither bound data nor settled on the cross.
  if (!o->data && o->draw != DrawCross && hooks.fetch && view) hooks.fetch(view, o->url);
  return o;
}

EmbedObject* EmbedFind(vpara* vp, int32_t textOffset) {
  if (!vp) return nullptr;
  const VparaRare& r = vp->rare();
  for (int i = 0; i < r.embedCount; ++i)
    if (r.embeds[i].textOffset == textOffset) return &r.embeds[i];
  return nullptr;
}

void EmbedRemove(vpara* vp, int index) {
  if (!vp || index < 0 || index >= vp->rare().embedCount) return;
  VparaRare& r = vp->rareMut();
  EmbedObject* o = &r.embeds[index];
  if (o->destroy) o->destroy(o);
  myfree(o->url);
  // Removing index 1 of 4 moves two records down, so pointers to the later objects and their
  // indexes change.
  std::memmove(o, o + 1, sizeof(EmbedObject) * static_cast<size_t>(r.embedCount - index - 1));
  --r.embedCount;
}

void EmbedFreeAll(vpara* vp) {
  if (!vp || !vp->rareFields) return;
  while (vp->rareFields->embedCount > 0) EmbedRemove(vp, vp->rareFields->embedCount - 1);
  VparaRare& r = *vp->rareFields;
  myfree(r.embeds);
  r.embeds = nullptr;
  r.embedCount = r.embedCapacity = 0;
}

int EmbedItemHandler(View* view, vpara* vp, const char* item, int mode, int x, int baseline, int16_t* lineAscent) {
  if (!view || !vp || !item) return 0;
  struct Inside {
    Inside() { ++inHandler; }
    ~Inside() { --inHandler; }
  } inside;
  char src[256];
  if (html_item_attr(item, src, sizeof src, "SRC") <= 0 || !src[0]) return 0;
  // The tag's offset in the paragraph text is the object's key, so item must point into that text.
  const int32_t offset = vp->para && vp->para->text ? static_cast<int32_t>(item - vp->para->text) : 0;
  EmbedObject* o = mode == kInlineBuild ? nullptr : EmbedFind(vp, offset);
  // A build reuses the object at this offset if there is one, keeping its size and data; a
  // relayout creates only a missing one. The other modes give 0 when there is no object.
  if (mode == kInlineBuild || (mode == kInlineRelayout && !o)) {
    char w[256], h[256];
    const int width = html_item_attr(item, w, sizeof w, "WIDTH") > 0 ? std::atoi(w) : 0;
    const int height = html_item_attr(item, h, sizeof h, "HEIGHT") > 0 ? std::atoi(h) : 0;
    o = EmbedFind(vp, offset);
    if (!o) o = EmbedCreate(view, vp, src, width, height, offset);
  }
  if (!o) return 0;
  if (mode == kInlinePlace) {
    o->x = x;
    o->y = baseline;
  }
  if (mode == kInlineDraw && o->draw) {
    XvtRect box;
    // The object stands on the baseline: with baseline 400, scrollY 300 and height 40 the box runs
    // from 60 to 100. The sums are made in 64 bits and then cut to the range of short.
    const int64_t left = int64_t{x} - view->scrollX, bottom = int64_t{baseline} - view->scrollY;
    auto clamp = [](int64_t v) { return static_cast<short>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); };
    box.left = clamp(left);
    box.right = clamp(left + o->width);
    box.bottom = clamp(bottom);
    box.top = clamp(bottom - o->height);
    // Far outside the window both edges can clamp to the same value, 40000 and 40050 both to
    // 32767; such an empty box is not drawn.
    if (box.right > box.left && box.bottom > box.top) {
      View* const outer = embedView;
      embedView = view;
      o->draw(o, view->drawWindow, &box);
      embedView = outer;
    }
  }
  if (lineAscent && *lineAscent < o->height) *lineAscent = o->height;
  return o->width;
}
