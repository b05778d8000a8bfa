// Prefetching: the HTML pages a loaded page links to are fetched in the
// background, in page order, while the request scheduler has room, so that
// following a link finds its page in the document store.
#include <string>

#include "base/url.h"
#include "crud/mime.h"
#include "crud/request.h"
#include "document/urls.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "transfer/page_load.h"

void PrefetchURL(const char* url, const char* base, const char* link) {
  if (!link || !*link) return;
  std::string fragment;
  const std::string full = UrlResolveString(link, url ? url : "", base, &fragment);
  if (full.empty()) return;
  const char* type = mime_type_of(full.c_str());
  if (type && skip_prefix(type, "text/html")) crud_prefetch(full.c_str());
}

void PrefetchLinks(const Para* para, const char* url, const char* base) {
  for (const Para* p = para; p; p = p->next) {
    for (const char* q = p->text; q && *q;) {
      if (static_cast<unsigned char>(*q) == kTagByte && html_item_code(q) == TAG_A) {
        char href[512] = {};
        if (html_item_attr(q, href, sizeof href, "HREF")) PrefetchURL(url, base, href);
        // Nothing inside the link is visited.
        const char* after = html_skip_element(q);
        q = after > q ? after : q + html_item_len(q);
        continue;
      }
      q += html_item_len(q);
    }
    PrefetchLinks(p->child, url, base);
  }
}
