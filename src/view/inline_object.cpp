// Inline objects of laid-out lines: images, form fields, applets, marquees
// and block spacers; their creation, boxes, placement and drawing, and the
// one step every layout, drawing and hot-area walk takes for a tag item.
#include "view/inline_object.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/mem.h"
#include "platform/toolkit/xvt_mem.h"
#include "base/url.h"
#include "document/colour.h"
#include "document/page.h"
#include "document/paras.h"
#include "document/urls.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_image.h"
#include "platform/toolkit/xvt_win.h"
#include "view/draw.h"
#include "view/embed.h"
#include "view/floats.h"
#include "view/layout.h"
#include "view/stacks.h"
#include "view/style.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

InlineObjectHooks hooks;

// Grows a table whose entry count the layout bounds; its bytes may pass
// the 64 KB of one ordinary block (freed with myfree all the same).
void* GrowTable(void* block, size_t bytes) {
  return block ? xvtv_mem_realloc(block, bytes) : xvtv_mem_zalloc(bytes);
}

// Sizes taken from a page are kept to this, so no box can wrap 16 bits.
constexpr int kMaxObjectSize = 10000;
// Spaces and borders from a page: a box stays within 16 bits with them.
constexpr int kMaxObjectSpace = 1000;
constexpr int kMaxObjects = 32000;
// The character style links are drawn with.
constexpr int kAnchorCharStyle = 16;
constexpr unsigned char kOpenQuote = 147;
constexpr unsigned char kCloseQuote = 148;
// Marquees inside marquees are measured this deep, no deeper.
constexpr int kMaxMarqueeNesting = 20;
int marqueeNesting = 0;

int16_t Clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }
short ClampShort(int64_t v) { return static_cast<short>(std::clamp<int64_t>(v, -16000, 16000)); }

unsigned char U(const char* p, int i) { return static_cast<unsigned char>(p[i]); }

bool IsItem(const char* p) { return p && U(p, 0) == kTagByte; }

// The tag code of an item; for an end tag the code it ends, with *end set.
int ItemCode(const char* item, bool* end) {
  int code = html_item_code(item);
  *end = code == TAG_END;
  if (*end) code = html_item_attr_len(item) >= 1 ? U(item, 4) : -1;
  return code;
}

// The whole value of an attribute (any length), or false when absent.
bool AttrString(const char* item, const char* name, std::vector<char>* out) {
  const size_t size = static_cast<size_t>(html_item_attr_len(item)) + 1;
  out->assign(size, '\0');
  return html_item_attr(item, out->data(), static_cast<int>(size), name) != 0;
}

bool Attr(const char* item, const char* name, char* buf, int size) {
  buf[0] = '\0';
  return html_item_attr(item, buf, size, name) != 0;
}

// A leading decimal number of at most kMaxObjectSize (after blanks).
bool ReadNumber(const char* s, int64_t* value, const char** after) {
  while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r') ++s;
  if (*s < '0' || *s > '9') return false;
  int64_t v = 0;
  for (; *s >= '0' && *s <= '9'; ++s)
    if (v <= kMaxObjectSize) v = v * 10 + (*s - '0');
  *value = std::min<int64_t>(v, kMaxObjectSize);
  if (after) *after = s;
  return true;
}

// A signed number attribute cut to [lo, hi]; false when absent or no number.
bool IntAttr(const char* item, const char* name, int64_t lo, int64_t hi, int64_t* out) {
  char buf[50];
  if (!Attr(item, name, buf, sizeof buf)) return false;
  const char* s = buf;
  while (*s == ' ') ++s;
  bool negative = false;
  if (*s == '-' || *s == '+') negative = *s++ == '-';
  if (*s < '0' || *s > '9') {
    *out = std::clamp<int64_t>(0, lo, hi);  // read as a number: no digits is 0
    return true;
  }
  int64_t v = 0;
  for (; *s >= '0' && *s <= '9'; ++s)
    if (v < 1000000000) v = v * 10 + (*s - '0');
  *out = std::clamp<int64_t>(negative ? -v : v, lo, hi);
  return true;
}

int32_t OffsetOf(const vpara* vp, const char* item) {
  if (!vp || !vp->para || !vp->para->text || !item) return -1;
  return static_cast<int32_t>(item - vp->para->text);
}

// The tag item of an object, or null when its paragraph no longer holds one
// at its offset.
const char* ObjectItem(const InlineObject* obj) {
  if (!obj->para || !obj->para->text || obj->offset < 0 || obj->offset >= obj->para->length)
    return nullptr;
  const char* p = obj->para->text + obj->offset;
  return IsItem(p) ? p : nullptr;
}

const char* PageUrl(const View* view) {
  if (view->doc && view->doc->url) return view->doc->url;
  return view->pageUrl;
}
const char* PageBase(const View* view) { return view->doc ? view->doc->baseHref : nullptr; }

int PageLeftMargin(const View* view) {
  if (view->doc && view->doc->leftMargin >= 0) return std::min(view->doc->leftMargin, kMaxObjectSize);
  return view->pageMargin;
}
int PageTopMargin(const View* view) {
  if (view->doc && view->doc->topMargin >= 0) return std::min(view->doc->topMargin, kMaxObjectSize);
  return view->marginHeight;
}

bool InTable(const vpara* vp) {
  for (int depth = 0; vp && depth < 1000; vp = vp->parent, ++depth)
    if (vp->para && vp->para->code == TAG_TABLE) return true;
  return false;
}

// Whether the item is all its paragraph's text: such an object has no
// border unless the page gives one.
bool LoneItem(const vpara* tagVp, const char* item) {
  return tagVp && tagVp->para && tagVp->para->text == item && !item[html_item_len(item)];
}

bool IsImageKind(InlineObjectKind k) { return k == kObjImage || k == kObjImageInput; }

uint32_t EntryFlags(const ImageEntry* entry) {
  return entry && hooks.imageEntryFlags ? hooks.imageEntryFlags(entry) : 0;
}

// Whether the object lies in vp's array.
bool OwnedBy(const vpara* vp, const InlineObject* obj) {
  if (!vp->objects || !obj) return false;
  auto a = reinterpret_cast<uintptr_t>(obj);
  auto b = reinterpret_cast<uintptr_t>(vp->objects);
  return a >= b && a < b + sizeof(InlineObject) * static_cast<size_t>(vp->objectCount);
}

// Takes every object of vp out of a chain linked through `link`.
void Unlink(const vpara* vp, InlineObject** head, InlineObject* InlineObject::*link) {
  for (InlineObject** slot = head; *slot;) {
    if (OwnedBy(vp, *slot)) *slot = (*slot)->*link;
    else slot = &((*slot)->*link);
  }
}

// Puts a floating object on vp's pending floats, once.
void PendFloat(vpara* vp, InlineObject* obj) {
  for (InlineObject* p = vp->PendingFloats(); p; p = p->pendingNext)
    if (p == obj) return;
  obj->pendingNext = vp->PendingFloats();
  vp->SetPendingFloats(obj);
}

// The view's top style entry: its bits and colour (0 and none when empty).
void TopStyle(const View* view, uint32_t* bits, int32_t* colour) {
  const size_t d = static_cast<size_t>(view->styleDepth);
  if (d > 0 && d <= view->styleBitsStack.size()) {
    *bits = static_cast<uint32_t>(view->styleBitsStack[d - 1]);
    *colour = view->colourStack[d - 1];
  } else {
    *bits = 0;
    *colour = kNoColour;
  }
}

// The ascent of an image of that box for the view's current font.
int16_t ImageAscent(View* view, const InlineObject* obj) {
  int leading = 0, ascent = 0, descent = 0;
  ViewFontMetrics(view, &leading, &ascent, &descent);
  switch (obj->valign) {
    case 0: return Clamp16(ascent);
    case 1: return Clamp16(obj->height / 2 + ascent / 2 - descent / 2);
    default: return Clamp16(obj->height - obj->vspace);
  }
}

InlineObject* FindOrMake(View* view, vpara* vp, const char* item, int mode,
                         InlineObject* (*make)(View*, vpara*, const char*)) {
  InlineObject* obj = nullptr;
  if (mode == kInlineBuild) {
    obj = make(view, vp, item);
  } else {
    obj = InlineObjectFind(vp, OffsetOf(vp, item));
    if (!obj && mode == kInlineRelayout) obj = make(view, vp, item);
    if (obj && mode == kInlineRelayout) obj->flags |= kObjMet;
  }
  return obj;
}

// The resolved SRC of an IMG (at most 500 bytes, as the page gave it).
bool ResolveSrc(View* view, const char* item, char* out, size_t size) {
  std::vector<char> src;
  if (!AttrString(item, "SRC", &src)) src.assign(1, '\0');
  char frag[500];
  UrlResolve(src.data(), PageUrl(view), PageBase(view), out, frag, size, sizeof frag);
  return true;
}

InlineObject* MakeImage(View* view, vpara* vp, const char* item) {
  char url[500];
  ResolveSrc(view, item, url, sizeof url);
  return ImgObjectCreate(view, vp, item, url, false);
}

// The code URL of an APPLET (CODE joined to CODEBASE) or a Java OBJECT
// (CODE), resolved against the page.
std::string AppletCodeUrl(View* view, const char* item) {
  std::vector<char> code, codebase;
  if (!AttrString(item, "CODE", &code)) code.assign(1, '\0');
  std::string joined = code.data();
  if (html_item_code(item) == TAG_APPLET && AttrString(item, "CODEBASE", &codebase) && codebase[0]) {
    std::vector<char> buf(std::strlen(codebase.data()) + std::strlen(code.data()) + 8);
    if (is_url(codebase.data())) {
      joined = url_join(codebase.data(), code.data(), buf.data(), buf.size());
    } else {
      char* base = UrlResolveDup(codebase.data(), PageUrl(view), PageBase(view));
      std::vector<char> full(std::strlen(base) + std::strlen(code.data()) + 8);
      url_join(base, code.data(), full.data(), full.size());
      myfree(base);
      char* rel = UrlMakeRelative(full.data(), PageUrl(view), PageBase(view));
      joined = rel ? rel : full.data();
      myfree(rel);
    }
  }
  char* resolved = UrlResolveDup(joined.c_str(), PageUrl(view), PageBase(view));
  std::string out = resolved ? resolved : joined;
  myfree(resolved);
  return out;
}

InlineObject* MakeApplet(View* view, vpara* vp, const char* item) {
  if (!hooks.appletObjectCreate) return nullptr;
  const std::string url = AppletCodeUrl(view, item);
  InlineObject* obj = hooks.appletObjectCreate(view, vp, item, url.c_str());
  if (obj) obj->flags |= kObjNew;
  return obj;
}

// Measures a marquee's content: printable runs at their width, a blank run
// as one blank, control characters skipped, nested items measured and
// applied; the stacks come back as they were.
void MarqueeMeasureContent(View* view, vpara* vp, const char* item) {
  const int32_t offset = OffsetOf(vp, item);
  const int fontDepth = view->fontDepth, styleDepth = view->styleDepth;
  const uint32_t wasInMarquee = view->layoutFlags & kLayoutInMarquee;
  view->layoutFlags |= kLayoutInMarquee;
  XvtWindow win = view->drawWindow;
  int leading = 0, ascent = 0, descent = 0;
  ViewFontMetrics(view, &leading, &ascent, &descent);
  int16_t maxAscent = Clamp16(ascent), maxDescent = Clamp16(descent + leading);
  int64_t width = 0;
  // Nested marquees, selects and the like are passed over whole, so the
  // first end of a MARQUEE met is this one's.
  const char* p = item + html_item_len(item);
  while (*p) {
    const unsigned char c = U(p, 0);
    if (c == kTagByte) {
      bool end = false;
      const int code = ItemCode(p, &end);
      if (code == TAG_MARQUEE && end) break;
      width += InlineObjectMeasure(view, vp, p, kInlineRelayout, 0, 0, &maxAscent, &maxDescent);
      const char* next = ViewApplyInlineTag(view, p);
      p = next > p ? next : p + html_item_len(p);
      ViewFontMetrics(view, &leading, &ascent, &descent);
      maxAscent = std::max(maxAscent, Clamp16(ascent));
      maxDescent = std::max(maxDescent, Clamp16(descent + leading));
    } else if (LineCharClass(c) == 1) {
      while (*p && LineCharClass(U(p, 0)) == 1) ++p;
      width += ViewBlankWidth(view);
    } else if (c < 0x20) {
      ++p;
    } else {
      const char* q = p;
      while (*q && U(q, 0) >= 0x20 && LineCharClass(U(q, 0)) == 3) ++q;
      for (const char* r = p; r < q; r += 1024)
        width += ViewTextWidth(win, r, static_cast<int>(std::min<ptrdiff_t>(q - r, 1024)));
      p = q;
    }
    width = std::min<int64_t>(width, 32767);
  }
  ViewRestoreNesting(view, fontDepth, styleDepth, false);
  if (!wasInMarquee) view->layoutFlags &= ~kLayoutInMarquee;
  // Nested objects may have moved the array: find the marquee again.
  if (InlineObject* obj = InlineObjectFind(vp, offset)) {
    obj->marqueeTextWidth = Clamp16(width);
    obj->marqueeTextAscent = maxAscent;
    obj->marqueeTextDescent = maxDescent;
  }
}

}  // namespace

void InlineObjectHooksInstall(const InlineObjectHooks& h) { hooks = h; }
const InlineObjectHooks& InlineObjectHooksGet() { return hooks; }

// ---- Records -----------------------------------------------------------------

InlineObject* InlineObjectAdd(View* view, vpara* vp, XvtWindow control, int controlId, int32_t x,
                              int32_t y, int width, int height, int ascent, int maxLength,
                              const char* name, const char* value, InlineObjectKind kind,
                              ImageEntry* entry, vpara* tagVp, const char* tag) {
  if (!vp) return nullptr;
  if (vp->objectCount >= vp->objectCapacity) {
    if (vp->objectCapacity >= kMaxObjects) return nullptr;
    const int cap = std::min(vp->objectCapacity + 10, kMaxObjects);
    InlineObject* old = vp->objects;
    void* grown = GrowTable(vp->objects, static_cast<size_t>(cap) * sizeof(InlineObject));
    if (!grown) return nullptr;
    vp->objects = static_cast<InlineObject*>(grown);
    vp->objectCapacity = static_cast<int16_t>(cap);
    // Chains that pointed into the old block follow the entries.
    if (old && old != vp->objects && view) ViewFloatsRelocate(view, vp, old, vp->objectCount);
  }
  InlineObject* obj = &vp->objects[vp->objectCount];
  *obj = InlineObject{};
  obj->y.band = vp->y.band;
  obj->name = name ? mystrdup(name) : nullptr;
  if (value && (kind == kObjRadio || kind == kObjCheckbox || kind == kObjSubmit || kind == kObjReset ||
                kind == kObjHidden))
    obj->value = mystrdup(value);
  ++vp->objectCount;
  obj->nativeControl = control;
  obj->controlId = static_cast<int16_t>(controlId);
  obj->x = x;
  obj->y = y;
  if (kind != kObjHidden) {
    obj->width = Clamp16(static_cast<int64_t>(width) + 6);
    obj->height = Clamp16(static_cast<int64_t>(height) + 6);
  }
  obj->ascent = Clamp16(static_cast<int64_t>(ascent) + 3);
  obj->maxLength = Clamp16(maxLength);
  obj->kind = kind;
  obj->shownKind = kind;
  obj->imageEntry = entry;
  if (tagVp && tagVp->para) {
    obj->para = tagVp->para;
    obj->offset = OffsetOf(tagVp, tag);
  }
  obj->vspace = 3;
  obj->hspace = 3;
  if (view && (view->layoutFlags & kLayoutInMarquee)) obj->flags = kObjInMarquee;
  return obj;
}

InlineObject* InlineObjectFind(vpara* vp, int32_t offset) {
  if (!vp) return nullptr;
  for (int i = 0; i < vp->objectCount; ++i)
    if (vp->objects[i].offset == offset) return &vp->objects[i];
  return nullptr;
}

void InlineObjectSetBox(vpara* tagVp, InlineObject* obj, const char* item, View* view) {
  if (!obj || !item || !view) return;
  const int scaleX = std::max<int>(1, view->printScaleX), scaleY = std::max<int>(1, view->printScaleY);
  // 1. The content size: the image's, else the box without its spaces.
  int64_t cw = obj->width / scaleX - 2 * obj->hspace;
  int64_t ch = obj->height / scaleY - 2 * obj->vspace;
  int iw = 0, ih = 0;
  if (obj->imageEntry && hooks.imageEntrySize && hooks.imageEntrySize(obj->imageEntry, &iw, &ih) && iw > 0 &&
      ih > 0) {
    cw = iw;
    ch = ih;
  }
  obj->flags &= ~kObjPercent;
  // 2, 3. WIDTH and HEIGHT, in pixels or in percent of the window; inside
  // a table a percentage is the table layout's to resolve.
  char buf[50];
  bool haveWidth = false, haveHeight = false;
  int64_t n = 0;
  const char* after = nullptr;
  if (Attr(item, "WIDTH", buf, sizeof buf) && buf[0] >= '0' && buf[0] <= '9' && ReadNumber(buf, &n, &after)) {
    while (*after == ' ' || *after == '\t') ++after;
    if (*after == '%') {
      obj->flags |= kObjPercent;
      if (!InTable(tagVp)) {
        const int64_t avail = static_cast<int64_t>(view->windowWidth) - 2 * PageLeftMargin(view);
        cw = n * avail / 100;
        haveWidth = true;
      }
    } else {
      cw = n;
      haveWidth = true;
    }
    if (haveWidth) cw = std::clamp<int64_t>(cw, 1, kMaxObjectSize);
  }
  if (Attr(item, "HEIGHT", buf, sizeof buf) && buf[0] >= '0' && buf[0] <= '9' && ReadNumber(buf, &n, &after)) {
    while (*after == ' ' || *after == '\t') ++after;
    if (*after == '%') {
      obj->flags |= kObjPercent;
      if (!InTable(tagVp)) {
        const int64_t avail = static_cast<int64_t>(view->windowHeight) - PageTopMargin(view);
        ch = n * avail / 100;
        haveHeight = true;
      }
    } else {
      ch = n;
      haveHeight = true;
    }
    if (haveHeight) ch = std::clamp<int64_t>(ch, 1, kMaxObjectSize);
  }
  cw = std::clamp<int64_t>(cw, 0, kMaxObjectSize);
  ch = std::clamp<int64_t>(ch, 0, kMaxObjectSize);
  // 4, 5. Both sizes, float and vertical alignment.
  if (haveWidth && haveHeight) obj->flags |= kObjBothSizes;
  else obj->flags &= ~kObjBothSizes;
  obj->flags &= ~kObjFloats;
  obj->valign = 2;
  if (Attr(item, "ALIGN", buf, sizeof buf)) {
    if (!mystricmp(buf, "TOP") || !mystricmp(buf, "TEXTTOP")) obj->valign = 0;
    else if (!mystricmp(buf, "MIDDLE") || !mystricmp(buf, "ABSMIDDLE")) obj->valign = 1;
    else if (!mystricmp(buf, "RIGHT")) obj->flags |= kObjRightFloat;
    else if (!mystricmp(buf, "LEFT")) obj->flags |= kObjLeftFloat;
  }
  // A marquee is kept on the view's marquee chain through the link floats
  // use, so it never floats.
  if (obj->kind == kObjMarquee) obj->flags &= ~kObjFloats;
  const bool floats = (obj->flags & kObjFloats) != 0;
  // 6. USEMAP, spaces and border; a lone IMG in its paragraph has none.
  const bool usemap = Attr(item, "USEMAP", buf, sizeof buf);
  if (usemap) obj->flags |= kObjUsemap;
  else obj->flags &= ~kObjUsemap;
  int64_t vspace = floats ? 4 : 0, hspace = floats ? 4 : 0, border = 2;
  const bool lone = LoneItem(tagVp, item) && !usemap;
  if (lone) border = 0;
  obj->flags = (obj->flags & ~kObjLoneItem) | kObjBoxed | (lone ? kObjLoneItem : 0);
  // 7. VSPACE, HSPACE and BORDER; a border widens the spaces of an inline object.
  IntAttr(item, "VSPACE", 0, kMaxObjectSpace, &vspace);
  IntAttr(item, "HSPACE", 0, kMaxObjectSpace, &hspace);
  IntAttr(item, "BORDER", 0, kMaxObjectSpace, &border);
  if (!floats && border != 0) {
    hspace += border + 1;
    vspace += border;
  }
  obj->vspace = static_cast<int16_t>(vspace);
  obj->hspace = static_cast<int16_t>(hspace);
  obj->border = static_cast<int16_t>(border);
  // 8. The box.
  obj->width = Clamp16(cw + 2 * hspace);
  obj->height = Clamp16(ch + 2 * vspace);
  // 9. The ascent from the view's font.
  obj->ascent = ImageAscent(view, obj);
  // 10. A scaled view scales the box, not the ascent.
  if (scaleX > 1 || scaleY > 1) {
    obj->width = Clamp16(static_cast<int64_t>(obj->width) * scaleX);
    obj->height = Clamp16(static_cast<int64_t>(obj->height) * scaleY);
  }
  // 11. ISMAP; an image still loading is measured again when it arrives.
  if (Attr(item, "ISMAP", buf, sizeof buf)) obj->flags |= kObjIsmap;
  else obj->flags &= ~kObjIsmap;
  if (obj->imageEntry && !(EntryFlags(obj->imageEntry) & (kImageLoaded | kImageFailed))) obj->flags |= kObjNew;
}

namespace {
// A size attribute given in pixels (not in percent); 0 otherwise.
int PixelAttr(const char* item, const char* name) {
  char buf[50];
  int64_t n = 0;
  const char* after = nullptr;
  if (!Attr(item, name, buf, sizeof buf) || buf[0] < '0' || buf[0] > '9' || !ReadNumber(buf, &n, &after)) return 0;
  while (*after == ' ' || *after == '\t') ++after;
  return *after == '%' ? 0 : static_cast<int>(std::clamp<int64_t>(n, 0, kMaxObjectSize));
}
}  // namespace

InlineObject* InlineImageCreate(View* view, vpara* vp, const char* item, const char* url, const char* name,
                                InlineObjectKind kind, bool noLoad, vpara* tagVp) {
  if (!view || !vp || !item) return nullptr;
  ImageEntry* entry = nullptr;
  if (url && hooks.imageEntryForSized) {
    int dw = PixelAttr(item, "WIDTH"), dh = PixelAttr(item, "HEIGHT");
    if (dw < 1 || dh < 1) dw = dh = 0;
    entry = hooks.imageEntryForSized(view, url, noLoad, dw, dh);
  } else if (url && hooks.imageEntryFor) {
    entry = hooks.imageEntryFor(view, url, noLoad);
  }
  int w = 0, h = 0;
  if (!(entry && hooks.imageEntrySize && hooks.imageEntrySize(entry, &w, &h) && w > 0 && h > 0)) {
    int64_t aw = 0, ah = 0;
    IntAttr(item, "WIDTH", -32768, 32767, &aw);
    IntAttr(item, "HEIGHT", -32768, 32767, &ah);
    w = static_cast<int>(std::min<int64_t>(aw, kMaxObjectSize));
    h = static_cast<int>(std::min<int64_t>(ah, kMaxObjectSize));
    if (w < 1 || h < 1) w = h = 0;
  }
  // Without an image entry nothing gives a size later: the size the page
  // declares, else a placeholder's.
  int cw = w + 8, ch = h + 8;
  if (!entry) {
    cw = w ? w : kPlaceholderSize;
    ch = h ? h : kPlaceholderSize;
  }
  InlineObject* obj =
      InlineObjectAdd(view, vp, NULL_WIN, 0, -1000, -1000, cw, ch, 0, 0, name, nullptr, kind, entry, tagVp, item);
  if (!obj) return nullptr;
  InlineObjectSetBox(tagVp, obj, item, view);
  obj->flags |= kObjNew;
  return obj;
}

InlineObject* ImgObjectCreate(View* view, vpara* vp, const char* item, const char* src, bool noLoad) {
  return InlineImageCreate(view, vp, item, src, src, kObjImage, noLoad, vp);
}

InlineObject* SpacerObjectCreate(View* view, vpara* vp, const char* item) {
  if (!view || !vp || !item) return nullptr;
  char type[50];
  if (!Attr(item, "TYPE", type, sizeof type) || mystricmp(type, "Block") != 0) return nullptr;
  InlineObject* obj = InlineObjectAdd(view, vp, NULL_WIN, 0, -4000, -4000, 20, 20, 0, 0, nullptr, nullptr,
                                      kObjSpacer, nullptr, vp, item);
  if (!obj) return nullptr;
  InlineObjectSetBox(vp, obj, item, view);
  obj->flags |= kObjNew;
  return obj;
}

InlineObject* MarqueeObjectCreate(View* view, vpara* vp, const char* item) {
  if (!view || !vp || !item) return nullptr;
  int64_t w = std::clamp<int64_t>(static_cast<int64_t>(view->windowWidth) - 2 * PageLeftMargin(view), 1,
                                  kMaxObjectSize);
  int64_t h = 20, n = 0;
  if (IntAttr(item, "WIDTH", 1, kMaxObjectSize, &n)) w = n;
  if (IntAttr(item, "HEIGHT", 1, kMaxObjectSize, &n)) h = n;
  InlineObject* obj = InlineObjectAdd(view, vp, NULL_WIN, 0, -4000, -4000, static_cast<int>(w),
                                      static_cast<int>(h), 0, 0, nullptr, nullptr, kObjMarquee, nullptr, vp, item);
  if (!obj) return nullptr;
  InlineObjectSetBox(vp, obj, item, view);
  obj->flags |= kObjNew;
  char buf[50];
  obj->marqueeBehaviour = 0;
  if (Attr(item, "BEHAVIOR", buf, sizeof buf)) {
    if (!mystricmp(buf, "SLIDE")) obj->marqueeBehaviour = 1;
    else if (!mystricmp(buf, "ALTERNATE")) obj->marqueeBehaviour = 2;
  }
  obj->background = Attr(item, "BGCOLOR", buf, sizeof buf) ? ColourFromAttr(buf, -1) : -1;
  if (Attr(item, "DIRECTION", buf, sizeof buf) && !mystricmp(buf, "RIGHT")) obj->flags |= kObjDirectionRight;
  else obj->flags &= ~kObjDirectionRight;
  obj->marqueeLoops = 1;
  if (Attr(item, "LOOP", buf, sizeof buf)) {
    if (!mystricmp(buf, "infinite")) {
      obj->marqueeLoops = -1;
    } else if (IntAttr(item, "LOOP", -1, 32767, &n)) {
      obj->marqueeLoops = static_cast<int16_t>(n);
    }
  }
  obj->marqueeAmount = 6;
  if (IntAttr(item, "SCROLLAMOUNT", -32768, kMaxObjectSize, &n)) obj->marqueeAmount = static_cast<int16_t>(n);
  if (obj->marqueeAmount < 1) obj->marqueeAmount = 1;
  int64_t delay = 5;
  IntAttr(item, "SCROLLDELAY", -32768, 32767, &delay);
  obj->marqueeDelay = static_cast<int16_t>(std::max<int64_t>(delay, 50));
  // On the view's marquee chain, once.
  bool chained = false;
  for (InlineObject* m = view->marquees; m; m = m->nextFloat)
    if (m == obj) chained = true;
  if (!chained) {
    obj->nextFloat = view->marquees;
    view->marquees = obj;
  }
  return obj;
}

void VparaUnlinkCellFloats(View* view, vpara* vp) {
  if (!view || !vp || !vp->objects) return;
  InlineObject** left = nullptr;
  InlineObject** right = nullptr;
  ViewFloatListsOf(view, vp, &left, &right);
  if (left) Unlink(vp, left, &InlineObject::nextFloat);
  if (right) Unlink(vp, right, &InlineObject::nextFloat);
}

void VparaReleaseObjects(View* view, vpara* vp) {
  if (!vp) return;
  if (view) {
    Unlink(vp, &view->leftFloats, &InlineObject::nextFloat);
    Unlink(vp, &view->rightFloats, &InlineObject::nextFloat);
    Unlink(vp, &view->marquees, &InlineObject::nextFloat);
    Unlink(vp, &view->animatedImages, &InlineObject::nextAnimated);
    Unlink(vp, &view->liveObjects, &InlineObject::nextLive);
  }
  if (vp->rareFields) {
    Unlink(vp, &vp->rareFields->leftFloats, &InlineObject::nextFloat);
    Unlink(vp, &vp->rareFields->rightFloats, &InlineObject::nextFloat);
    Unlink(vp, &vp->rareFields->pendingFloats, &InlineObject::pendingNext);
  }
  for (int i = 0; i < vp->objectCount; ++i) {
    InlineObject& o = vp->objects[i];
    if (o.kind == kObjApplet && o.nativeControl && hooks.appletRelease) hooks.appletRelease(view, &o);
    if (o.nativeControl && hooks.formControlDestroy) hooks.formControlDestroy(o.nativeControl, o.kind);
    myfree(o.name);
    myfree(o.value);
    myfree(o.ownedText);
    if (o.controlPicture) xvt_image_destroy(o.controlPicture);
  }
  myfree(vp->objects);
  vp->objects = nullptr;
  vp->objectCount = vp->objectCapacity = 0;
}

void InlineObjectDrop(View* view, vpara* vp, int index) {
  if (!vp || index < 0 || index >= vp->objectCount) return;
  InlineObject* o = &vp->objects[index];
  if (o->flags & (kObjLeftFloat | kObjRightFloat)) ViewRemoveFloat(view, vp, o);
  if (view) {
    auto unlinkOne = [o](InlineObject** head, InlineObject* InlineObject::*link) {
      for (InlineObject** p = head; *p; p = &((*p)->*link))
        if (*p == o) {
          *p = o->*link;
          break;
        }
    };
    unlinkOne(&view->marquees, &InlineObject::nextFloat);
    unlinkOne(&view->animatedImages, &InlineObject::nextAnimated);
    unlinkOne(&view->liveObjects, &InlineObject::nextLive);
  }
  if (o->kind == kObjApplet && o->nativeControl && hooks.appletRelease) hooks.appletRelease(view, o);
  if (o->nativeControl && hooks.formControlDestroy) hooks.formControlDestroy(o->nativeControl, o->kind);
  myfree(o->name);
  myfree(o->value);
  myfree(o->ownedText);
  if (o->controlPicture) xvt_image_destroy(o->controlPicture);
  const int after = vp->objectCount - index - 1;
  if (after > 0) std::memmove(static_cast<void*>(o), o + 1, sizeof(InlineObject) * static_cast<size_t>(after));
  --vp->objectCount;
  std::memset(static_cast<void*>(&vp->objects[vp->objectCount]), 0, sizeof(InlineObject));
  ViewFloatsRebase(view, vp, index, 1);
}

namespace {
void PlaceControlsIn(View* view, vpara* vp) {
  for (; vp; vp = vp->next) {
    for (int i = 0; i < vp->objectCount; ++i)
      if (vp->objects[i].nativeControl) hooks.formControlPlace(view, &vp->objects[i], view->scrollY, view->scrollX);
    PlaceControlsIn(view, vp->firstChild);
  }
}
void ParkControlsIn(vpara* vp) {
  for (; vp; vp = vp->next) {
    for (int i = 0; i < vp->objectCount; ++i)
      if (XvtWindow c = vp->objects[i].nativeControl) {
        XvtRect r;
        xvt_vobj_get_outer_rect(c, &r);
        const int w = r.right - r.left, h = r.bottom - r.top;
        r.left = r.top = -16000;
        r.right = static_cast<short>(-16000 + w);
        r.bottom = static_cast<short>(-16000 + h);
        xvt_vobj_move(c, &r);
      }
    ParkControlsIn(vp->firstChild);
  }
}
}  // namespace

void ViewPlaceControls(View* view) {
  if (!view || !hooks.formControlPlace || (view->viewFlags & kViewFlagControlsFixed)) return;
  PlaceControlsIn(view, view->vparaRoot);
}

void ViewParkControls(View* view) {
  if (view) ParkControlsIn(view->vparaRoot);
}

// ---- The step of every walk ---------------------------------------------------

int InlineObjectMeasure(View* view, vpara* vp, const char* item, int mode, int x, int baseline,
                        int16_t* lineAscent, int16_t* lineDescent) {
  if (!view || !vp || !IsItem(item)) return 0;
  bool end = false;
  const int code = ItemCode(item, &end);
  // 1. The quotation signs of Q.
  if (code == TAG_Q) {
    const char c = static_cast<char>(end ? kCloseQuote : kOpenQuote);
    if (mode == kInlineDraw)
      xvt_dwin_draw_text(view->drawWindow, x - view->scrollX, baseline - view->scrollY, &c, 1);
    return ViewTextWidth(view->drawWindow, &c, 1);
  }
  if (end) return 0;
  InlineObject* obj = nullptr;
  const int32_t offset = OffsetOf(vp, item);
  switch (code) {
    case TAG_EMBED:
      // 2. EMBED objects have a handler of their own.
      return EmbedItemHandler(view, vp, item, mode, x, baseline, lineAscent);
    case TAG_INPUT:
    case TAG_SELECT:
    case TAG_TEXTAREA: {
      // 3. Form fields: the forms layer makes and finds their controls.
      InlineObjectKind kind = code == TAG_TEXTAREA ? kObjTextArea : kObjSelect;
      if (code == TAG_INPUT) {
        if (!hooks.formControlKindOf) return 0;
        kind = hooks.formControlKindOf(item);
      }
      // The control is made with its NAME (empty when none) and VALUE (for
      // radio buttons and check boxes "on" when none; other kinds but
      // hidden fields and buttons pass no value).
      auto make = [&]() -> InlineObject* {
        if (!hooks.formControlCreate) return nullptr;
        std::vector<char> value, name;
        const bool haveValue = AttrString(item, "VALUE", &value);
        const char* v = nullptr;
        if (kind == kObjRadio || kind == kObjCheckbox) v = haveValue ? value.data() : "on";
        else if ((kind == kObjHidden || kind == kObjSubmit || kind == kObjReset) && haveValue) v = value.data();
        if (!AttrString(item, "NAME", &name)) name.assign(1, '\0');
        return hooks.formControlCreate(view, vp, item, kind, name.data(), v, false);
      };
      if (mode == kInlineBuild) {
        obj = make();
      } else if (hooks.formFindControlAt) {
        obj = hooks.formFindControlAt(vp, offset);
        if (!obj && mode == kInlineRelayout) obj = make();
        if (obj && mode == kInlineRelayout) obj->flags |= kObjMet;
      }
      if (obj) {
        obj->para = vp->para;
        obj->offset = offset;
      }
      break;
    }
    case TAG_SPACER:
      // 4. A block spacer.
      obj = FindOrMake(view, vp, item, mode, SpacerObjectCreate);
      if (obj && (obj->flags & kObjFloats) && mode != kInlineDraw && mode != kInlineHotAreas &&
          mode != kInlinePlace)
        PendFloat(vp, obj);
      break;
    case TAG_MARQUEE:
      // 5. A marquee, with its content measured while the layout builds.
      obj = FindOrMake(view, vp, item, mode, MarqueeObjectCreate);
      if (obj && (mode == kInlineBuild || mode == kInlineRelayout) && marqueeNesting < kMaxMarqueeNesting) {
        ++marqueeNesting;
        MarqueeMeasureContent(view, vp, item);
        --marqueeNesting;
        obj = InlineObjectFind(vp, offset);
      }
      break;
    case TAG_APPLET:
    case TAG_OBJECT:
      // 6. Applets, while they are shown.
      if (!showJavaWindows || (code == TAG_OBJECT && !ParaItemIsJavaApplet(item))) return 0;
      obj = FindOrMake(view, vp, item, mode, MakeApplet);
      if (obj && (obj->flags & kObjFloats) && mode != kInlineDraw && mode != kInlineHotAreas &&
          mode != kInlinePlace)
        PendFloat(vp, obj);
      break;
    case TAG_IMG: {
      // 7. Images.
      obj = FindOrMake(view, vp, item, mode, MakeImage);
      if (!obj) break;
      if (mode == kInlineBuild) obj->flags |= kObjNew;
      if ((mode == kInlineRelayout || mode == kInlineMeasure) && (obj->flags & kObjPercent))
        InlineObjectSetBox(vp, obj, item, view);
      const uint32_t ef = EntryFlags(obj->imageEntry);
      if (obj->imageEntry && mode != kInlineDraw && hooks.loadImages && hooks.imageEntryLoad &&
          (ef & kImagePurged) && !(ef & (kImageLoaded | kImageQueued)))
        hooks.imageEntryLoad(obj->imageEntry, view);
      if ((obj->flags & kObjFloats) && mode != kInlineDraw && mode != kInlineHotAreas && mode != kInlinePlace)
        PendFloat(vp, obj);
      TopStyle(view, &obj->styleBits, &obj->colour);
      if ((obj->styleBits & (kStyleUnderline | kStyleDashedUnderline)) && obj->border == 0)
        InlineObjectSetBox(vp, obj, item, view);
      if (mode == kInlineHotAreas && (obj->flags & kObjFloats)) ImageHotArea(view, obj);
      break;
    }
    default:
      // 8. Nothing else is an object.
      return 0;
  }
  // A box kept from an earlier layout is made again when the text around
  // its item changed whether the item stands alone (that decides its
  // border), so a re-layout gives what a fresh layout gives.
  if (obj && (mode == kInlineRelayout || mode == kInlineMeasure) && (obj->flags & kObjBoxed) &&
      ((obj->flags & kObjLoneItem) != 0) != (LoneItem(vp, item) && !(obj->flags & kObjUsemap)))
    InlineObjectSetBox(vp, obj, item, view);
  if (!obj || (obj->flags & kObjFloats)) return 0;
  // 9. A new image is sized again in this line's font.
  if (IsImageKind(obj->kind)) {
    if ((obj->flags & kObjNew) && lineAscent) {
      obj->flags &= ~kObjNew;
      InlineObjectSetBox(vp, obj, item, view);
    }
    obj->ascent = ImageAscent(view, obj);
  }
  obj->offset = offset;
  // 10. Placing: the position, and a native control moved with it.
  if (mode == kInlinePlace) {
    const int32_t top = baseline - obj->ascent;
    if (obj->x != x || obj->y != top) {
      obj->x = x;
      obj->y = top;
      if (obj->nativeControl && hooks.formControlPlace && !(view->viewFlags & kViewFlagControlsFixed))
        hooks.formControlPlace(view, obj, view->scrollY, view->scrollX);
    }
  }
  // An animated image steps with the view's animation tick.
  if (mode == kInlinePlace && IsImageKind(obj->kind) && obj->imageEntry && hooks.imageFrameCount &&
      hooks.imageFrameCount(obj->imageEntry) > 1) {
    bool linked = false;
    for (InlineObject* a = view->animatedImages; a && !linked; a = a->nextAnimated) linked = a == obj;
    if (!linked) {
      obj->nextAnimated = view->animatedImages;
      view->animatedImages = obj;
    }
  }
  // 11. The line grows to hold the object.
  if (lineAscent) *lineAscent = std::max(*lineAscent, obj->ascent);
  if (lineDescent)
    *lineDescent =
        std::max(*lineDescent, Clamp16(static_cast<int64_t>(obj->height) + obj->descentExtra - obj->ascent));
  // 12. Drawing.
  if (mode == kInlineDraw) {
    if (IsImageKind(obj->kind) || obj->kind == kObjPicture) ViewDrawImage(view, obj);
    else if (obj->kind == kObjMarquee) ViewDrawMarquee(view, vp, obj);
  }
  // 13.
  return obj->width;
}

// ---- Drawing -------------------------------------------------------------------

void ViewDrawObjectBorder(View* view, const XvtRect* rect, uint32_t styleBits, int32_t colour, int width) {
  if (!view || !rect || !(styleBits & (kStyleUnderline | kStyleDashedUnderline)) || width <= 0) return;
  XvtWindow win = view->drawWindow;
  XvtDrawTools saved;
  xvt_dwin_get_draw_ctools(win, &saved);
  XvtDrawTools t = saved;
  t.pen.width = 1;
  t.pen.pattern = XVT_PAT_SOLID;
  t.pen.style = (styleBits & kStyleDashedUnderline) ? XVT_PEN_DASH : XVT_PEN_SOLID;
  t.pen.color = static_cast<XvtColor>(colour);
  t.brush.pattern = XVT_PAT_HOLLOW;
  xvt_dwin_set_draw_ctools(win, &t);
  const int64_t limit = view->windowWidth;
  for (int k = width; k >= 1; --k) {
    const int64_t left = static_cast<int64_t>(rect->left) - k, right = static_cast<int64_t>(rect->right) + k;
    if (right <= 0 || left >= limit) continue;
    XvtRect r;
    r.left = ClampShort(left);
    r.right = ClampShort(right);
    r.top = ClampShort(static_cast<int64_t>(rect->top) - k);
    r.bottom = ClampShort(static_cast<int64_t>(rect->bottom) + k);
    xvt_dwin_draw_rect(win, &r);
  }
  xvt_dwin_set_draw_ctools(win, &saved);
}

void ViewDrawImage(View* view, InlineObject* obj) {
  if (!view || !obj) return;
  XvtWindow win = view->drawWindow;
  // The box without its spaces, in window coordinates.
  const int64_t left = static_cast<int64_t>(obj->x) + obj->hspace - view->scrollX;
  const int64_t top = static_cast<int64_t>(obj->y) + obj->vspace - view->scrollY;
  XvtRect box;
  box.left = ClampShort(left);
  box.top = ClampShort(top);
  box.right = ClampShort(left + obj->width - 2 * obj->hspace);
  box.bottom = ClampShort(top + obj->height - 2 * obj->vspace);
  if (obj->kind == kObjPicture) {
    // A form field of a printed page: the picture made of its control.
    if (obj->controlPicture && box.right > box.left && box.bottom > box.top)
      xvt_dwin_draw_image(win, obj->controlPicture, &box, nullptr);
    return;
  }
  const uint32_t ef = EntryFlags(obj->imageEntry);
  const bool real = obj->imageEntry && hooks.imageDrawFrame && (ef & kImageLoaded) && !(ef & kImageFailed);
  bool drawn = false;
  if (real && box.right > box.left && box.bottom > box.top) {
    int frames = hooks.imageFrameCount ? hooks.imageFrameCount(obj->imageEntry) : 1;
    if (obj->frameIndex >= frames || obj->frameIndex < 0) obj->frameIndex = 0;
    int iw = 0, ih = 0;
    XvtRect dest = box;
    if (hooks.imageEntrySize && hooks.imageEntrySize(obj->imageEntry, &iw, &ih)) {
      // The image at its own size unless the page gave the object a size.
      const char* item = ObjectItem(obj);
      char buf[50];
      const bool givenW = item && Attr(item, "WIDTH", buf, sizeof buf);
      const bool givenH = item && Attr(item, "HEIGHT", buf, sizeof buf);
      if (!givenW) dest.right = ClampShort(left + static_cast<int64_t>(iw) * std::max<int>(1, view->printScaleX));
      if (!givenH) dest.bottom = ClampShort(top + static_cast<int64_t>(ih) * std::max<int>(1, view->printScaleY));
    }
    drawn = hooks.imageDrawFrame(win, obj->imageEntry, obj->frameIndex, &dest);
  }
  if (!drawn && box.right > box.left && box.bottom > box.top) {
    // A placeholder: the page background, then a light grey box with a
    // darker frame.
    XvtRect clip;
    xvt_dwin_get_clip(win, &clip);
    XvtRect inner = box;
    inner.left = std::max(inner.left, clip.left);
    inner.top = std::max(inner.top, clip.top);
    inner.right = std::min(inner.right, clip.right);
    inner.bottom = std::min(inner.bottom, clip.bottom);
    if (inner.right > inner.left && inner.bottom > inner.top) {
      xvt_dwin_set_clip(win, &inner);
      ViewDrawBackground(view);
      XvtDrawTools saved;
      xvt_dwin_get_draw_ctools(win, &saved);
      XvtDrawTools t = saved;
      t.mode = XVT_DRAW_COPY;
      t.pen.width = 1;
      t.pen.pattern = XVT_PAT_SOLID;
      t.pen.style = XVT_PEN_SOLID;
      t.pen.color = 0x808080;
      t.brush.pattern = XVT_PAT_SOLID;
      t.brush.color = 0xC0C0C0;
      xvt_dwin_set_draw_ctools(win, &t);
      xvt_dwin_draw_rect(win, &box);
      xvt_dwin_set_draw_ctools(win, &saved);
      xvt_dwin_set_clip(win, &clip);
    }
  }
  // The border: a USEMAP image in the link style and colour, others in
  // their own style.
  if (obj->border > 0) {
    uint32_t bits = obj->styleBits;
    int32_t colour = obj->colour;
    if (obj->flags & kObjUsemap) {
      const StyleSheet* sheet = view->styleSheet ? view->styleSheet : BuiltinStyleSheet();
      const CharacterStyle& cs = sheet->charStyles[kAnchorCharStyle];
      bits = cs.styleBits;
      const char* text = view->doc && view->doc->linkText ? view->doc->linkText : cs.colour;
      colour = text ? (ColourFromStyle(text, false) & 0xFFFFFF) : kNoColour;
    }
    ViewDrawObjectBorder(view, &box, bits, colour, obj->border);
  }
}
