/*
 * Asks again for a page's pictures by walking the inline objects of its paragraphs, with a set of
 * URLs so that an inline picture used twice is fetched once. Loading everything is the same walk
 * with the global image switch turned on around it.
 */
#include "shell/load_images.h"

#include <cstring>
#include <set>
#include <string>

#include "base/url.h"
#include "crud/store.h"
#include "document/page.h"
#include "images/cache.h"
#include "images/image.h"
#include "transfer/fetch.h"
#include "view/inline_object.h"
#include "view/position.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

bool IsLocal(const char* url) { return !is_url(url) || std::strncmp(url, "file:", 5) == 0; }

// The stored copy is flushed before the request goes out, so that the request does not find it
// there.
void Refetch(View* view, ImageEntry* e) {
  if (!e || !e->url) return;
  if (IsLocal(e->url)) {
    ImageReload(e->url);
  } else {
    crud_flush_url(e->url);
    FetchURLIfModified(e->url, view, e);
  }
}

}  // namespace

void ViewRefetchImages(View* view) {
  if (!view || !view->doc) return;
  const bool all = ImageLoadRemote();
  if (all && view->doc->background) Refetch(view, view->doc->background);
  std::set<std::string> seen;
  for (vpara* vp = view->vparaRoot; vp; vp = VparaNext(vp)) {
    for (int i = 0; i < vp->objectCount; ++i) {
      InlineObject& o = vp->objects[i];
      if ((o.kind != kObjImage && o.kind != kObjImageInput) || !o.imageEntry || !o.imageEntry->url) continue;
      if (!all && !(o.imageEntry->flags & kEntryLoaded)) continue;
      if (seen.insert(o.imageEntry->url).second) Refetch(view, o.imageEntry);
    }
  }
}

void ViewLoadImages(View* view) {
  // The user's setting is saved here and put back after the walk.
  const bool was = ImageLoadRemote();
  ImageSetLoadRemote(true);
  ViewRefetchImages(view);
  ImageSetLoadRemote(was);
}
