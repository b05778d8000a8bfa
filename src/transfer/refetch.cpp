// Fetching again: a page's refresh (client pull) and the conditional GETs
// that ask the server only for what changed since the cached copy.
#include <cstring>

#include "base/mem.h"
#include "crud/request.h"
#include "crud/store.h"
#include "document/page.h"
#include "transfer/fetch.h"
#include "transfer/image_fetch.h"
#include "view/view.h"

void ClientPull(const char* url, View* window) {
  if (!url || !*url) return;
  const DocInfo* doc = window ? window->doc : nullptr;
  if (!doc || !doc->url || std::strcmp(doc->url, url) != 0) {
    if (CrudRequest* r = StartFetchJob(url, window, 0, kFetchBrowse, "Brelvo: Client Pull"))
      r->flags |= kReqConditional;
    return;
  }
  const TransferHooks& h = TransferHooksGet();
  if (h.reloadWindow) {
    h.reloadWindow(window);
  } else {
    crud_flush_url(doc->url);
    PageFetch(window->doc, true, false);
  }
}

CrudRequest* FetchURLIfModified(const char* url, View* window, ImageEntry* image) {
  if (image) {
    ImageFetchIfModified(image, window);
    return nullptr;
  }
  if (!url || !*url) return nullptr;
  const TransferHooks& h = TransferHooksGet();
  const bool ssi = h.ssiAlways ? h.ssiAlways() : true;
  // The referer is the URL itself; the job keeps its own copy.
  char* referer = mystrdup(url);
  CrudRequest* r = StartFetchJob(url, window, ssi ? 0 : kOpenServerParsed, kFetchBrowse, referer);
  if (!r || r->referer != referer) {
    myfree(referer);
    return r;
  }
  auto* job = static_cast<FetchJob*>(r->user);
  job->flags |= kFetchOwnsReferer;
  r->flags |= kReqConditional;
  r->on_progress = nullptr;
  return r;
}
