// EMBED objects and the animation file.
#include "view/embed.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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
#include "view/inline_object.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

EmbedHooks hooks;
int32_t embedCounter = 0;
AnimatedImage* busy = nullptr;
bool busyTried = false;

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

void DrawBusy(EmbedObject* o, XvtWindow win, const XvtRect* box) {
  if (!busyTried) {
    busyTried = true;
    auto* a = new AnimatedImage;
    a->frames = new XvtImage[13];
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
  const std::vector<std::string> texts = std::move(pendingMessages);
  pendingMessages.clear();
  for (const std::string& t : texts) hooks.message(t.c_str());
}
const EmbedHooks& EmbedHooksGet() { return hooks; }

void AnimatedImageFree(AnimatedImage* a) {
  if (!a) return;
  for (int i = 0; i < a->frameCount; ++i) xvt_image_destroy(a->frames[i]);
  delete[] a->frames;
  delete a;
}

AnimatedImage* AnimationFileRead(const char* path) {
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
  auto* a = new AnimatedImage;
  a->frames = new XvtImage[static_cast<size_t>(n)];
  char temp[kFsysPathMax];
  const bool haveTemp = fsys_tempname(temp, sizeof temp) != nullptr;
  for (int i = 0; i < n && std::fgets(line, sizeof line, f); ++i) {
    char* end = nullptr;
    const long length = std::strtol(line, &end, 10);
    if (end == line || length < 0) break;  // no length: the rest cannot be found
    while (*end == ' ' || *end == '\t') ++end;
    const size_t len = std::strcspn(end, "\r\n");
    end[len] = '\0';
    const char* mime = MimeOfName(end);
    // The frame's bytes go to a temporary file for its reader; without one
    // they are still skipped, so the next entry is found.
    FILE* out = haveTemp ? std::fopen(temp, "wb") : nullptr;
    char buf[4096];
    long left = length;
    while (left > 0) {
      const size_t got = std::fread(buf, 1, static_cast<size_t>(left < 4096 ? left : 4096), f);
      if (got == 0) break;
      if (out) std::fwrite(buf, 1, got, out);
      left -= static_cast<long>(got);
    }
    if (!out) continue;
    std::fclose(out);
    XvtImage im = ReadAs(temp, mime);
    if (im) a->frames[a->frameCount++] = im;
  }
  if (haveTemp) std::remove(temp);
  std::fclose(f);
  if (a->frameCount == 0) {
    Message("Bad animation file %.100s", path);
    AnimatedImageFree(a);
    return nullptr;
  }
  xvt_image_get_dimensions(a->frames[0], &a->width, &a->height);
  return a;
}

EmbedObject* EmbedBind(EmbedObject* o, const char* path) {
  if (!o) return o;
  const char* dot = o->url ? std::strrchr(o->url, '.') : nullptr;
  if (dot && path) {
    for (const EmbedRow& r : kEmbedTypes) {
      if (std::strcmp(dot, r.ext) != 0) continue;
      if (r.kind == 0) {
        if (AnimatedImage* a = AnimationFileRead(path)) {
          o->data = a;
          o->draw = o->animate = DrawAnimation;
          o->destroy = DestroyAnimation;
        }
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
  EmbedLoad(o);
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
  const int32_t offset = vp->para && vp->para->text ? static_cast<int32_t>(item - vp->para->text) : 0;
  EmbedObject* o = mode == kInlineBuild ? nullptr : EmbedFind(vp, offset);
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
    const int64_t left = int64_t{x} - view->scrollX, bottom = int64_t{baseline} - view->scrollY;
    auto clamp = [](int64_t v) { return static_cast<short>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); };
    box.left = clamp(left);
    box.right = clamp(left + o->width);
    box.bottom = clamp(bottom);
    box.top = clamp(bottom - o->height);
    if (box.right > box.left && box.bottom > box.top) o->draw(o, view->drawWindow, &box);
  }
  if (lineAscent && *lineAscent < o->height) *lineAscent = o->height;
  return o->width;
}
