#include "shell/image_place.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/mem.h"
#include "base/namevalue.h"
#include "base/encoding.h"
#include "base/url.h"
#include "crud/store.h"
#include "document/page.h"
#include "document/undo.h"
#include "edit/attr_list.h"
#include "edit/format.h"
#include "edit/text_edit.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "images/cache.h"
#include "images/image.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/url_copy.h"
#include "transfer/fetch.h"
#include "view/edit.h"
#include "view/inline_object.h"
#include "view/position.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

int importSetting = -1;  // unset until the user chooses

bool IsLocal(const char* url) { return !is_url(url) || std::strncmp(url, "file:", 5) == 0; }

// The page's own location for resolving and copying: its BASE, else its URL.
const char* PageBase(const DocInfo* doc) { return doc->baseHref && *doc->baseHref ? doc->baseHref : doc->url; }

// The picture's full name. A path naming a file of this machine stays a
// path even in a page from a server (where it would read as a server path).
std::string Resolved(const DocInfo* doc, const char* src) {
  XvtFileAttr attr;
  if (src[0] == '/' && xvt_fsys_get_file_attr(src, &attr)) return src;
  char* full = PageResolveUrl(src, doc);
  std::string out = full ? full : src;
  myfree(full);
  return out;
}

// Some page view shows the cached picture.
bool EntryShown(const ImageEntry* e) {
  for (DocInfo* d = PageListHead(); d; d = d->next)
    for (View* v = d->views; v; v = v->nextView)
      for (vpara* vp = v->vparaRoot; vp; vp = VparaNext(vp))
        for (int i = 0; i < vp->objectCount; ++i)
          if (vp->objects[i].imageEntry == e) return true;
  return false;
}

// The file name of a path or URL: after its last "/", before a query.
std::string FileName(const std::string& url) {
  std::string name = url.substr(url.find_last_of('/') == std::string::npos ? 0 : url.find_last_of('/') + 1);
  const size_t cut = name.find_first_of("?#");
  if (cut != std::string::npos) name.resize(cut);
  return name;
}

// The size of a picture that can be read now: a local one read at once, a
// remote one only when the cache has it.
bool KnownSize(View* view, const std::string& full, bool local, int* w, int* h) {
  *w = *h = 0;
  ImageEntry* e = local ? ImageGetSync(nullptr, full.c_str(), nullptr, view)
                        : ImageCacheLookup(nullptr, full.c_str(), nullptr);
  if (!e || !e->image || (e->flags & kEntryBroken) || ImageIsPlaceholder(e->image)) return false;
  short sw = 0, sh = 0;
  ImageGetNaturalSize(e->image, &sw, &sh);
  *w = sw;
  *h = sh;
  return sw > 0 && sh > 0;
}

// Copies the picture into the page's folder under its own file name; the
// copy's URL and SRC come back. A different file of that name there is
// replaced only when the user says so.
void CopyBesidePage(const DocInfo* doc, std::string* full, std::string* src) {
  const std::string base = PageBase(doc);
  const std::string file = FileName(*full);
  const std::string local = url_unescape(file.c_str());
  if (file.empty() || local == "." || local == ".." || local.find_first_of("/\\") != std::string::npos) return;
  const std::string folder = base.substr(0, base.find_last_of('/') + 1);
  const std::string dest = folder + (is_url(base.c_str()) ? file : local);
  if (dest == *full) return;
  const UrlAnswer got = UrlFetchWait(full->c_str());
  if (!got.Fetched()) {
    xvt_dm_post_error("Cannot read %.200s", full->c_str());
    return;
  }
  std::string there;
  if (!is_url(dest.c_str()) && xvt_fsys_read_file(dest.c_str(), &there) && there != got.bytes &&
      xvt_dm_post_ask("Replace", "Keep", nullptr, "%.200s is already in the page's folder.  Replace it?",
                      local.c_str()) != 1)
    return;
  const UrlAnswer put = UrlPutWait(dest.c_str(), got.bytes, got.type.c_str());
  if (!put.Ok()) xvt_dm_post_error("The picture could not be copied to %.200s", dest.c_str());
  *full = dest;
  *src = file;
}

// Pictures placed before their size was known: the page and the SRC as
// written. When such a picture arrives its size goes into the IMG items
// of that page that have none.
struct PendingSize {
  DocInfo* doc;
  std::string url;  // the picture's full URL
  std::string src;  // SRC as written in the page
};
std::vector<PendingSize> pending;
void (*arrivedBefore)(ImageEntry* entry, bool changed) = nullptr;

bool DocOpen(const DocInfo* doc) {
  for (DocInfo* d = PageListHead(); d; d = d->next)
    if (d == doc) return true;
  return false;
}

// Moves the positions behind `offset` of the paragraph by `delta` bytes.
void ShiftPositions(DocInfo* doc, const Para* para, int32_t offset, int32_t delta) {
  for (View* v = doc->views; v; v = v->nextView)
    for (ViewPosition* p : {&v->selection.anchor, &v->selection.end, &v->caretPos})
      if (p->vp && p->vp->para == para && p->offset > offset) p->offset += delta;
}

// Writes WIDTH and HEIGHT into the page's IMG items of `src` that have
// neither; whether any changed.
bool WriteSizes(DocInfo* doc, const std::string& src, int w, int h) {
  bool any = false;
  for (Para* p = doc->root; p;) {
    if (p->text && p->length) {
      std::string text(p->text, p->length);
      bool changed = false;
      for (size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) != kTagByte) {
          ++i;
          continue;
        }
        const size_t len = static_cast<size_t>(html_item_len(text.c_str() + i));
        char value[501] = {};
        const char* item = text.c_str() + i;
        if (html_item_code(item) == TAG_IMG && html_item_attr(item, value, sizeof value, "SRC") && src == value &&
            !html_item_attr(item, nullptr, 0, "WIDTH") && !html_item_attr(item, nullptr, 0, "HEIGHT")) {
          std::string attrs(item + 4, static_cast<size_t>(html_item_attr_len(item)));
          attrs = edit_text::AttrsWith(TAG_IMG, attrs.c_str(), "WIDTH", std::to_string(w).c_str());
          attrs = edit_text::AttrsWith(TAG_IMG, attrs.c_str(), "HEIGHT", std::to_string(h).c_str());
          const std::string sized = edit_text::StartItem(TAG_IMG, attrs.c_str());
          text.replace(i, len, sized);
          ShiftPositions(doc, p, static_cast<int32_t>(i), static_cast<int32_t>(sized.size()) - static_cast<int32_t>(len));
          changed = true;
          i += sized.size();
          continue;
        }
        i += len ? len : 1;
      }
      if (changed) {
        // A step of its own, apart from any typing going on.
        UndoBreakTyping(doc);
        ParaSetTextRecorded(doc, p, text, false);
        UndoBreakTyping(doc);
        any = true;
      }
    }
    // The next node in document order.
    if (p->child) {
      p = p->child;
    } else {
      while (p && !p->next) p = p->parent;
      if (p) p = p->next;
    }
  }
  return any;
}

void SizeArrived(ImageEntry* e, bool changed) {
  if (arrivedBefore) arrivedBefore(e, changed);
  if (!e || !(e->flags & kEntryStoreSize)) return;
  short w = 0, h = 0;
  if (e->image && !(e->flags & kEntryBroken) && !ImageIsPlaceholder(e->image)) ImageGetNaturalSize(e->image, &w, &h);
  if (w <= 0 || h <= 0) return;  // not there yet
  e->flags &= ~kEntryStoreSize;
  for (size_t i = 0; i < pending.size();) {
    const PendingSize q = pending[i];
    if (q.url != (e->url ? e->url : "")) {
      ++i;
      continue;
    }
    pending.erase(pending.begin() + static_cast<long>(i));
    if (!DocOpen(q.doc) || !WriteSizes(q.doc, q.src, w, h)) continue;
    PageSetModified(q.doc, true);
    for (View* v = q.doc->views; v; v = v->nextView) {
      v->needsFormat = true;
      if (v->win) xvt_dwin_invalidate_rect(v->win, nullptr);
    }
  }
}

// The picture's size is written into the page when it arrives.
void StoreSizeOnArrival(View* view, const std::string& full, const std::string& src) {
  // In front of the views' own arrival step (installed again at each start).
  ImageCacheHooks hooks = ImageCacheHooksGet();
  if (hooks.arrived != SizeArrived) {
    arrivedBefore = hooks.arrived;
    hooks.arrived = SizeArrived;
    ImageCacheHooksInstall(hooks);
  }
  ImageEntry* e = ImageCacheLookup(nullptr, full.c_str(), nullptr);
  if (!e) return;
  e->flags |= kEntryStoreSize;
  pending.push_back(PendingSize{view->doc, e->url ? e->url : full, src});
}

}  // namespace

ImageCopyChoice ImageImportDefault(View* view, const char* src) {
  ImageCopyChoice c;
  if (!view || !view->doc || !src || !std::strchr(src, '/')) return c;
  const DocInfo* doc = view->doc;
  const std::string full = Resolved(doc, src);
  const char* base = PageBase(doc);
  if (!base || path_same_dir_strict(full.c_str(), base)) return c;
  const bool local = IsLocal(full.c_str());
  if (local && !IsLocal(base)) {
    c.on = true;  // a server's page cannot show a file of this machine
    return c;
  }
  c.offered = true;
  c.on = importSetting < 0 ? local : importSetting != 0;
  return c;
}

void ImageImportRemember(bool on) { importSetting = on ? 1 : 0; }

namespace {

// The steps before the IMG is written: a stale cached copy refreshed, the
// picture's size read, the picture copied beside the page when asked, a
// remote one asked for. *name is the SRC to write, *w and *h its size (0
// when not known yet); *remote says its size may come later.
void PrepareImage(View* view, const char* src, bool reload, bool copy, std::string* full, std::string* name,
                  int* w, int* h, bool* remote) {
  DocInfo* doc = view->doc;
  *full = Resolved(doc, src);
  *name = src;
  const bool local = IsLocal(full->c_str());
  if (ImageEntry* e = ImageCacheLookup(nullptr, full->c_str(), nullptr)) {
    // A cached copy no page shows may be out of date: a local file is read
    // again, a remote picture asked of its server again if it changed.
    if (!EntryShown(e) || (reload && local)) {
      if (local) {
        ImageReload(full->c_str());
      } else {
        crud_flush_url(full->c_str());
        FetchURLIfModified(full->c_str(), view, e);
      }
    }
  }
  // The size of the picture itself, else of its copy.
  const bool known = KnownSize(view, *full, local, w, h);
  if (copy && doc->url) CopyBesidePage(doc, full, name);
  *remote = !IsLocal(full->c_str());
  // A remote picture not in the cache is asked for now (it may already be
  // in the document store).
  if (!known && *remote) ImageGet(nullptr, full->c_str(), nullptr, view);
  if (!known && !KnownSize(view, *full, !*remote, w, h)) *w = *h = 0;
}

}  // namespace

bool ViewPlaceImage(View* view, const char* src, const char* alt, bool reload, bool copy, const char* align) {
  if (!view || !view->doc || !src || !*src || ViewEditRefused(view)) return false;
  std::string full, name;
  int w = 0, h = 0;
  bool remote = false;
  PrepareImage(view, src, reload, copy, &full, &name, &w, &h, &remote);
  if (!ViewInsertImageSized(view, name.c_str(), alt, w, h, align)) return false;
  if (w <= 0 && remote) StoreSizeOnArrival(view, full, name);
  return true;
}

std::string ImageCopyToPage(View* view, const char* src) {
  if (!view || !view->doc || !view->doc->url || !src || !*src) return src ? src : "";
  std::string full = Resolved(view->doc, src), name = src;
  CopyBesidePage(view->doc, &full, &name);
  return name;
}

bool ViewPlaceImageTag(View* view, NameValueList* list, bool reload, bool copy) {
  if (!view || !view->doc || !list || ViewEditRefused(view)) return false;
  char src[1001] = {};
  html_attr_list_get(list, src, sizeof src, "SRC");
  std::string full, name;
  int w = 0, h = 0;
  bool remote = false;
  if (src[0]) PrepareImage(view, src, reload, copy, &full, &name, &w, &h, &remote);
  const char* escaped = url_escape_8bit(name.c_str());
  AttrListSet(list, "SRC", escaped ? escaped : name.c_str(), true);
  // A size the user gave stands; otherwise the picture's own.
  const bool sized = html_attr_list_get(list, nullptr, 0, "WIDTH") || html_attr_list_get(list, nullptr, 0, "HEIGHT");
  if (!sized && w > 0 && h > 0) {
    AttrListSetInt(list, "WIDTH", w, true);
    AttrListSetInt(list, "HEIGHT", h, true);
  }
  UndoBreakTyping(view->doc);
  ViewInsertTagItem(view, list, nullptr, 0, false);
  UndoBreakTyping(view->doc);
  if (!sized && w <= 0 && remote) StoreSizeOnArrival(view, full, name);
  return true;
}
