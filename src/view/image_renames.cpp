// Images that a Save As moved: the views' objects take the new cache entry
// and name; and the repaint of a view whose visible links point at a page
// whose state changed.
#include <cstring>
#include <string>

#include "base/mem.h"
#include "base/url.h"
#include "document/page.h"
#include "document/urls.h"
#include "platform/toolkit/xvt_win.h"
#include "view/draw.h"
#include "view/image_renames.h"
#include "view/inline_object.h"
#include "view/position.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

// False when the entry is null, no URL hook is installed or either URL is null, so without the
// hook nothing gets renamed.
bool HasUrl(const ImageEntry* entry, const char* url) {
  const InlineObjectHooks& h = InlineObjectHooksGet();
  const char* u = entry && h.imageEntryUrl ? h.imageEntryUrl(entry) : nullptr;
  return u && url && std::strcmp(u, url) == 0;
}

// An object qualifies by the URL of its entry, not by its own name. It owns its name, so the old
// one is freed and each object gets a separate copy.
void Rename(InlineObject& o, ImageEntry* entry, const char* oldUrl, const char* newUrl) {
  if (!HasUrl(o.imageEntry, oldUrl)) return;
  o.imageEntry = entry;
  myfree(o.name);
  o.name = mystrdup(newUrl);
}

}  // namespace

void ViewsRenameImage(DocInfo* doc, ImageEntry* entry, const char* oldUrl) {
  if (!doc || !entry || !oldUrl) return;
  const InlineObjectHooks& h = InlineObjectHooksGet();
  const char* got = h.imageEntryUrl ? h.imageEntryUrl(entry) : nullptr;
  const std::string newUrl = got ? got : "";
  if (HasUrl(doc->background, oldUrl)) doc->background = entry;
  for (View* v = doc->views; v; v = v->nextView) {
    for (vpara* vp = v->vparaRoot; vp; vp = VparaNext(vp))
      for (int i = 0; i < vp->objectCount; i++) Rename(vp->objects[i], entry, oldUrl, newUrl.c_str());
    // A float already renamed through its line's array now has the new entry, so it is passed over
    // here unless both URLs are equal, when it just takes the same name again.
    for (InlineObject* f = v->leftFloats; f; f = f->nextFloat) Rename(*f, entry, oldUrl, newUrl.c_str());
    for (InlineObject* f = v->rightFloats; f; f = f->nextFloat) Rename(*f, entry, oldUrl, newUrl.c_str());
  }
}

void ViewRepaintLinksTo(View* view, DocInfo* doc) {
  if (!view || !doc || !doc->url || !view->linkAreas) return;
  const char* base = view->doc ? view->doc->url : view->pageUrl;
  const char* base2 = view->doc ? view->doc->baseHref : nullptr;
  for (int i = 0; i < view->linkCount; i++) {
    const LinkArea& a = view->linkAreas[i];
    // Vertical overlap in document coordinates, ends included: with scrollY 500 and a window 300
    // high, an area ending at 500 counts and one starting at 801 does not.
    if (a.bottom < view->scrollY || a.top > view->scrollY + view->windowHeight || !a.url) continue;
    char resolved[1024], frag[8];
    UrlResolve(a.url, base, base2, resolved, frag, sizeof resolved, sizeof frag);
    if (url_compare(resolved, doc->url) != 0) continue;
    // The null rectangle repaints the whole window, so the first matching link settles it.
    xvt_dwin_invalidate_rect(view->drawWindow, nullptr);
    return;
  }
}
