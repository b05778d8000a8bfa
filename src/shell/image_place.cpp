#include "shell/image_place.h"

#include <cstring>
#include <string>

#include "base/mem.h"
#include "base/encoding.h"
#include "base/url.h"
#include "crud/store.h"
#include "document/page.h"
#include "edit/format.h"
#include "images/cache.h"
#include "images/image.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_dm.h"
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
  ImageGetSize(e->image, &sw, &sh);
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
  if (!got.Ok()) {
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

bool ViewPlaceImage(View* view, const char* src, const char* alt, bool reload, bool copy) {
  if (!view || !view->doc || !src || !*src || ViewEditRefused(view)) return false;
  DocInfo* doc = view->doc;
  std::string full = Resolved(doc, src);
  std::string name = src;
  const bool local = IsLocal(full.c_str());
  if (ImageEntry* e = ImageCacheLookup(nullptr, full.c_str(), nullptr)) {
    // A cached copy no page shows may be out of date: a local file is read
    // again, a remote picture asked of its server again if it changed.
    if (!EntryShown(e) || (reload && local)) {
      if (local) {
        ImageReload(full.c_str());
      } else {
        crud_flush_url(full.c_str());
        FetchURLIfModified(full.c_str(), view, e);
      }
    }
  }
  // The size of the picture itself, else of its copy.
  int w = 0, h = 0;
  const bool known = KnownSize(view, full, local, &w, &h);
  if (copy && doc->url) CopyBesidePage(doc, &full, &name);
  if (!known) KnownSize(view, full, IsLocal(full.c_str()), &w, &h);
  return ViewInsertImageSized(view, name.c_str(), alt, w, h);
}
