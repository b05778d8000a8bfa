// The image renames a Save As with link relocation left on a page: the
// cache moves each image to its new name and the views follow.
#include "images/image_renames.h"

#include <cstring>

#include "base/namevalue.h"
#include "document/page.h"
#include "images/cache.h"
#include "view/image_renames.h"
#include "view/view.h"

void DocApplyImageRenames(DocInfo* doc) {
  if (!doc) return;
  doc->flags2 &= ~kDoc2ImageRenamesPending;
  NameValueList* list = doc->imageRenames;
  doc->imageRenames = nullptr;
  if (doc->views && list) {
    for (int i = 0; i < list->count; i++) {
      const char* oldUrl = list->entries[i].name;
      const char* newUrl = list->entries[i].value;
      if (!oldUrl || !newUrl || std::strcmp(oldUrl, newUrl) == 0) continue;
      ImageEntry* entry = ImageCacheRenameImage(newUrl, doc->url, oldUrl);
      ViewsRenameImage(doc, entry, oldUrl);
    }
  }
  nvlist_free(list);
  // The deferred layout redraws each view whole, which also brings back
  // the updates held back while the renames were pending.
  for (View* v = doc->views; v; v = v->nextView) v->needsFormat = true;
}
