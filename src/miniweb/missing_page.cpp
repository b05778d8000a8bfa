/*
 * Builds a blank page for a URL and finishes it either at once or after a fetch of the MiniWeb's
 * stationery page. The entry function finds or makes the page record, then calls the finishing
 * step directly or submits a request with a heap-allocated job. Both callbacks of that request run
 * the same finishing step and then delete the job. The page and the MiniWeb can go away during the
 * wait, so the callbacks look both up in the live lists before using them.
 */
#include "miniweb/missing_page.h"

#include <string>

#include "base/mem.h"
#include "base/url.h"
#include "crud/mime.h"
#include "crud/request.h"
#include "crud/store.h"
#include "document/page.h"
#include "miniweb/graph.h"
#include "miniweb/links.h"
#include "miniweb/miniweb.h"
#include "transfer/fetch.h"
#include "transfer/page_load.h"

namespace {

// The fetch of a MiniWeb's stationery page that a new page waits for.
struct StationeryJob {
  View* window = nullptr;
  DocInfo* page = nullptr;
  MiniWebDoc* miniweb = nullptr;
  std::string url;
};

// Compares addresses without reading through doc, so the pointer may be one whose page is already
// freed.
bool PageIsLive(const DocInfo* doc) {
  for (DocInfo* d = PageListHead(); d; d = d->next)
    if (d == doc) return true;
  return false;
}

// An empty result means there is no stationery to wait for.
std::string StationeryUrl(MiniWebDoc* mw) {
  if (!mw->templ || !*mw->templ || !mw->root) return {};
  return path_join(mw->root, mw->templ);
}

// Fills, binds and shows the new page (from the stationery when given).
void PageFinishMissing(DocInfo* doc, MiniWebDoc* mw, DocInfo* stationery, View* view) {
  // Without a MiniWeb the page stays unbound and blank, but is still marked modified and shown.
  if (mw) {
    if (stationery && stationery != doc && (stationery->flags & kDocHasContent)) {
      PageCopy(doc, stationery);
      doc->flags |= kDocEditApproved | kDocNewPage | kDocBlankMade;
    }
    myfree(doc->miniWebRoot);
    doc->miniWebRoot = mw->root ? mystrdup(mw->root) : nullptr;
    PageSetDefaultTitle(doc);
    DocBindPage(mw, path_basename(doc->url), doc);
    GraphPlaceNewParts(mw);
    if (MiniWebHooksGet().updateLinks) MiniWebHooksGet().updateLinks(mw);
    DocMarkModified(mw);
  }
  doc->flags |= kDocHasContent;
  doc->flags &= ~kDocFetching;
  PageSetModified(doc, true);
  ShowDocInWindow(view, doc, nullptr, false, nullptr, true);
  if (TransferHooksGet().docChanged) TransferHooksGet().docChanged(doc);
}

void StationeryLoaded(void* user, int32_t key) {
  auto* job = static_cast<StationeryJob*>(user);
  CrudDocInfo info{};
  DocStream* s = crud_open(key, &info);
  DocInfo* stationery = nullptr;
  // An answer outside 200 to 299 leaves stationery null, and the page is finished blank.
  if (s && info.status >= 200 && info.status < 300)
    stationery = PageLoadFromStream(s, &info, job->url.c_str(), nullptr, 0, nullptr, false, nullptr, true);
  if (s) crud_close(s);
  if (PageIsLive(job->page)) {
    MiniWebDoc* mw = MiniWebFromData(job->miniweb);
    PageFinishMissing(job->page, mw, stationery, job->window);
  }
  delete job;
}

// The fetch went without an answer: the page is made without stationery.
void StationeryFailed(void* user) {
  auto* job = static_cast<StationeryJob*>(user);
  if (PageIsLive(job->page)) PageFinishMissing(job->page, MiniWebFromData(job->miniweb), nullptr, job->window);
  delete job;
}

}  // namespace

DocInfo* PageCreateMissing(const char* url, View* view) {
  if (!url || !*url) return nullptr;
  DocInfo* doc = PageFind(url, "", nullptr);
  if (!doc) doc = PageNew(url, "", nullptr, nullptr);
  const char* type = mime_type_of(url);
  PageInitBlank(doc, type && skip_prefix("text/java", type), false);
  MiniWebDoc* mw = DocFindContaining(url);
  const std::string templ = mw ? StationeryUrl(mw) : std::string();
  // When the missing page is the stationery itself, fetching it would make the page wait for
  // itself.
  if (!templ.empty() && templ != doc->url) {
    DocInfo* open = PageFind(templ.c_str(), nullptr, nullptr);
    if (!open || !(open->flags & kDocHasContent)) {
      // The stationery is read first; the page is finished when it arrives.
      auto* job = new StationeryJob{view, doc, mw, templ};
      // Set before the submit, because PageFinishMissing clears it from the callback.
      doc->flags |= kDocFetching;
      crud_submit(crud_get(templ.c_str(), nullptr), StationeryLoaded, StationeryFailed, job, view);
      return doc;
    }
    PageFinishMissing(doc, mw, open, view);
    return doc;
  }
  PageFinishMissing(doc, mw, nullptr, view);
  return doc;
}
