/*
 * Turns typed text, links, forms and page reloads into GET requests, each carrying a FetchJob as
 * user data. OpenURL and FollowURL lead to SubmitURL, which shows a page already in memory or goes
 * on to StartFetchJob; forms and PageFetch can also build jobs of their own. PageFetchDone is the
 * completion of these requests and FetchAborted their cleanup, and that completion is also how a
 * request is recognised as a page fetch. Window work goes through the shared hooks, so an unset
 * hook has to be allowed for at each call.
 */
#include "transfer/fetch.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/mem.h"
#include "base/encoding.h"
#include "base/namevalue.h"
#include "base/url.h"
#include "crud/queries.h"
#include "crud/request.h"
#include "crud/store.h"
#include "crud/task.h"
#include "document/page.h"
#include "resources/res.h"
#include "view/view.h"

namespace {

TransferHooks hooks;

// The copy comes from myalloc, as the job's other texts do, so FetchJobFree can release it with
// myfree.
char* DupN(const char* s, size_t n) {
  char* d = static_cast<char*>(myalloc(n + 1));
  std::memcpy(d, s, n);
  d[n] = 0;
  return d;
}

// Without the hook the answer is true, and kOpenServerParsed is then not added.
bool SsiAlways() { return hooks.ssiAlways ? hooks.ssiAlways() : true; }

// A page-fetch request, recognised by its completion.
bool ClassifyFetch(const CrudRequest* r, CrudJobInfo* out) {
  // The completion is what proves that user is a FetchJob, so it is tested before the cast. Copies
  // use the same completion and are told apart by copy_dest. The texts in out are borrowed from
  // the job.
  if (!r || r->on_complete != PageFetchDone || !r->user) return false;
  const auto* job = static_cast<const FetchJob*>(r->user);
  out->kind = CrudJobKind::PageFetch;
  out->job = job;
  out->window = job->window;
  out->completed = (job->flags & kFetchCompleted) != 0;
  out->style = job->style != nullptr;
  out->copy_dest = job->copy_dest;
  out->new_window = (job->flags & kFetchNewWindow) != 0;
  out->fetch_kind = job->kind;
  out->url = job->url;
  return true;
}

}  // namespace

void TransferHooksInstall(const TransferHooks& h) {
  // The whole set is replaced: a hook left unset in h is unset from now on.
  hooks = h;
  CrudQueryHooksGet()->classify = ClassifyFetch;
}

const TransferHooks& TransferHooksGet() { return hooks; }

View* FetchJobWindow(const CrudRequest* r) {
  if (!r || r->on_complete != PageFetchDone || !r->user) return nullptr;
  return static_cast<const FetchJob*>(r->user)->window;
}

char* UrlFromText(const char* text, char* buf, size_t size) {
  if (!text || !buf || size < 2) return nullptr;
  if (const char* rest = skip_prefix("file:", text)) text = rest;
  std::snprintf(buf, size, "%s", text);
  char* p = buf;
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (!*p) return nullptr;
  bool angle = false;
  if (*p == '<') {
    angle = true;
    ++p;
    if (const char* rest = skip_prefix("URL:", p)) p = const_cast<char*>(rest);
  }
  size_t n = std::strlen(p);
  while (n > 0 && std::isspace(static_cast<unsigned char>(p[n - 1]))) --n;
  if (angle && n > 0 && p[n - 1] == '>') --n;
  if (n == 0) return nullptr;
  // Source and target overlap in the same buffer, so this has to be memmove.
  std::memmove(buf, p, n);
  buf[n] = 0;
  return buf;
}

CrudRequest* OpenURL(const char* text, View* window, int flags, int32_t kind, const char* referer) {
  if (!SsiAlways()) flags |= kOpenServerParsed;
  return SubmitURL(text, window, flags, kind, referer);
}

CrudRequest* FollowURL(const char* url, View* window, const char* referer) {
  return OpenURL(url, window, 0, kFetchBrowse, referer);
}

// Null does not always mean failure: it is also returned when the page was shown from memory and
// no request was needed. The anchor is split off for the lookup, so "p.html#top" finds the page
// "p.html" and jumps to "top".
CrudRequest* SubmitURL(const char* text, View* window, int flags, int32_t kind, const char* referer) {
  char buf[512];
  const char* url = UrlFromText(text, buf, sizeof buf);
  if (!url) return nullptr;
  crud_log("SubmitURL %s\n", url);
  std::string bare = url;
  std::string anchor;
  if (size_t hash = bare.find('#'); hash != std::string::npos) {
    anchor = bare.substr(hash + 1);
    bare.resize(hash);
  }
  DocInfo* doc = PageFind(bare.c_str(), "", nullptr);
  const char* base = path_basename(bare.c_str());
  // A last path component with "?" is a query, whose answer is fetched anew even when a page for
  // it is open.
  if (doc && !std::strchr(base ? base : "", '?') &&
      (kind == kFetchBrowse || kind == kFetchAsHtml || FetchKindIsCommand(kind))) {
    const uint32_t keep = kDocModified | kDocUntitled | kDocNewPage | kDocSavedOnce | kDocNotEditable;
    // A page shown from memory: changed here, made here, or still fresh in
    // the store. Anything else is fetched again.
    if ((doc->flags & keep) || skip_prefix("mailto:", bare.c_str()) || crud_is_fresh(bare.c_str()) ||
        (doc->flags & kDocLoading)) {
      // Lives on the stack just to carry the kind, so that a MiniWeb-wide command goes on once the
      // page is shown; nothing may keep its address.
      FetchJob shown;
      shown.kind = kind;
      ShowDocInWindow(window, doc, anchor.empty() ? nullptr : anchor.c_str(), (flags & kOpenNewWindow) != 0,
                      &shown, true);
      return nullptr;
    }
  }
  return StartFetchJob(url, window, flags, kind, referer);
}

// Keeps to one page fetch per URL. A second request either takes over a running background fetch
// or is turned down with null, with a message unless it is itself a background one.
CrudRequest* StartFetchJob(const char* url, View* window, int flags, int32_t kind, const char* referer) {
  if (CrudRequest* running = FindPageFetch(url)) {
    auto* old = static_cast<FetchJob*>(running->user);
    // Fetches for an image, a copy or a style sheet have their own use for the answer, so they
    // cannot be turned into a page load.
    const bool oldPlainBackground =
        old && (old->flags & kFetchBackground) && !old->image && !old->copy_dest && !old->style;
    if (!(flags & kOpenBackground)) {
      if (oldPlainBackground) {
        // The running request becomes a foreground one: it gets the new window, kind and owner,
        // and reports progress from here on.
        old->window = window;
        old->flags &= ~(kFetchNewWindow | kFetchBackground);
        if (flags & kOpenNewWindow) old->flags |= kFetchNewWindow;
        old->kind = kind;
        running->on_progress = FetchProgress;
        running->owner = window;
        return running;
      }
      if (hooks.msgLoadInProgress) hooks.msgLoadInProgress(url);
    }
    return nullptr;
  }
  auto* job = new FetchJob;
  const char* hash = std::strchr(url, '#');
  job->url = hash ? DupN(url, static_cast<size_t>(hash - url)) : mystrdup(url);
  if (hash) job->fragment = mystrdup(hash + 1);
  job->window = window;
  job->kind = kind;
  if (flags & kOpenNewWindow) job->flags |= kFetchNewWindow;
  if (flags & kOpenBackground) job->flags |= kFetchBackground;
  CrudRequest* r = crud_get(job->url, nullptr);
  if (!r) {
    FetchJobFree(job);
    return nullptr;
  }
  job->request = r;
  // Just the pointer is kept and kFetchOwnsReferer stays off, so the caller's text must last as
  // long as the request reads it.
  r->referer = referer;
  if (!(flags & kOpenBackground)) r->on_progress = FetchProgress;
  if (flags & kOpenServerParsed) r->flags |= kReqServerParsed;
  return crud_submit(r, PageFetchDone, FetchAborted, job, window);
}

// The form is taken on every path: freed here, or handed to the job, whose FetchJobFree then
// releases it.
CrudRequest* SubmitFormToWindow(NameValueList* form, View* window, int flags, const char* referer) {
  if (!form) return nullptr;
  if (!form->value || !*form->value) {
    nvlist_free(form);
    return nullptr;
  }
  // A mail form's pairs ride with the request, whatever its method: the
  // mail layer sends them (a mailto: URL fetched alone opens the compose
  // page instead).
  if (form->kind == 0 && !skip_prefix("mailto:", form->value)) {
    // A GET form is the action URL with the pairs as its query.
    const char* q = formdata_to_query(form);
    // The query text is copied before the form goes; after that q is only compared with null.
    std::string url = q ? q : "";
    nvlist_free(form);
    if (!q) {
      if (hooks.message) hooks.message("The form's answers are too long to be sent in a URL.");
      return nullptr;
    }
    CrudRequest* r = StartFetchJob(url.c_str(), window, flags, kFetchBrowse, nullptr);
    // No referer was passed on above because that call would keep the bare pointer. A copy is
    // attached here instead, provided the request has none yet and is the job's own, since
    // FetchJobFree reaches the text through job->request.
    if (r && !r->referer && referer) {
      auto* job = static_cast<FetchJob*>(r->user);
      if (job && job->request == r) {
        r->referer = mystrdup(referer);
        job->flags |= kFetchOwnsReferer;
      }
    }
    return r;
  }
  auto* job = new FetchJob;
  job->url = mystrdup(form->value);
  job->window = window;
  job->kind = kFetchBrowse;
  job->form = form;  // the request reads it; the page it makes keeps it
  if (flags & kOpenNewWindow) job->flags |= kFetchNewWindow;
  CrudRequest* r = crud_get(nullptr, form);
  if (!r) {
    FetchJobFree(job);
    return nullptr;
  }
  job->request = r;
  if (referer) {
    r->referer = mystrdup(referer);
    job->flags |= kFetchOwnsReferer;
  }
  r->on_progress = FetchProgress;
  return crud_submit(r, PageFetchDone, FetchAborted, job, window);
}

void PageFetch(DocInfo* doc, bool makeWindow, bool refreshPart) {
  if (!doc || !doc->url) return;
  View* window = nullptr;
  // Takes the first view still showing in a window. With none and makeWindow false, the fetch runs
  // without a window.
  for (View* v = doc->views; v && !window; v = v->nextView)
    if (!hooks.viewIsLive || hooks.viewIsLive(v)) window = v;
  if (!window && makeWindow) {
    window = hooks.pageWinOpen ? hooks.pageWinOpen(doc) : nullptr;
    if (!window) {
      doc->flags &= ~kDocFetching;
      return;
    }
  }
  doc->flags |= kDocFetching;
  auto* job = new FetchJob;
  job->url = mystrdup(doc->url);
  job->window = window;
  job->kind = kFetchBrowse;
  if (!makeWindow) job->flags |= kFetchBackground;
  if (refreshPart) job->flags |= kFetchRefreshPart;
  CrudRequest* r = crud_get(job->url, nullptr);
  if (!r) {
    doc->flags &= ~kDocFetching;
    FetchJobFree(job);
    return;
  }
  job->request = r;
  if (!SsiAlways()) r->flags |= kReqServerParsed;
  // Shown while it arrives, like any page the user asked for.
  if (makeWindow) r->on_progress = FetchProgress;
  // Set before the submit, so that FetchAborted can compare it with its job's request and clear it
  // if the fetch ends early.
  doc->loadRequest = r;
  crud_submit(r, PageFetchDone, FetchAborted, job, window);
}

// Waits until the page's fetch is over, starting one if none is running; 1 means it succeeded.
int PageEnsureFetch(DocInfo* doc) {
  if (!doc) return 0;
  if (!doc->loadRequest) PageFetch(doc, true, false);
  CrudRequest* r = doc->loadRequest;
  if (!r) return 0;
  const int ok = SyncLoop(r);
  // The page may have been freed during the wait. The pointer is therefore only compared with the
  // list and not read; a page that is gone gives 0.
  for (DocInfo* d = PageListHead(); d; d = d->next)
    if (d == doc) return ok ? 1 : 0;
  return 0;
}

// The page is released from its loading state first, since finding it needs job->url, and the job
// is freed last. loadRequest is cleared only if it is this request, so a newer one stays recorded.
void FetchAborted(void* user) {
  auto* job = static_cast<FetchJob*>(user);
  if (!job) return;
  if (job->kind == kFetchApplet && hooks.appletParamEndWait) hooks.appletParamEndWait(job->window);
  if (job->url) {
    if (DocInfo* doc = PageFind(job->url, "", nullptr)) {
      if (doc->loadRequest == job->request) doc->loadRequest = nullptr;
      doc->flags &= ~(kDocFetching | kDocLoading);
      if (hooks.docChanged) hooks.docChanged(doc);
    }
  }
  FetchJobFree(job);
}

// window, image, style, copy_context and decoder are not freed. An owned referer hangs on the
// request, so job->request must still be valid or null here; it is nulled to leave no dangling
// pointer behind.
void FetchJobFree(FetchJob* job) {
  if (!job) return;
  if (job->progress_stream) crud_close(job->progress_stream);
  nvlist_free(job->form);
  myfree(job->url);
  myfree(job->alt_url);
  myfree(job->copy_dest);
  myfree(job->fragment);
  myfree(job->mime_type);
  if ((job->flags & kFetchOwnsReferer) && job->request && job->request->referer) {
    myfree(const_cast<char*>(job->request->referer));
    job->request->referer = nullptr;
  }
  delete job;
}

// Called with final false for a page still arriving and true for the whole one. The view returned
// may differ from the one passed in, so callers should go on with the result.
View* ShowDocInWindow(View* window, DocInfo* doc, const char* anchor, bool newWindow, FetchJob* job, bool final) {
  if (!doc) return nullptr;
  if (final) doc->flags2 &= ~kDoc2ShownPartial;
  else doc->flags2 |= kDoc2ShownPartial;
  View* view = window;
  if (newWindow || !view || view->kind != kViewKind || (hooks.viewIsLive && !hooks.viewIsLive(view))) {
    view = hooks.pageWinOpen ? hooks.pageWinOpen(doc) : nullptr;
    if (!view) return nullptr;
  }
  // A page already in the view with no anchor needs no showing, but a pending command below still
  // runs. The status text is the resource text plus the URL for a newly shown page and "#" with
  // the anchor, so a jump within the page adds just "#top".
  if (view->doc != doc || anchor) {
    char done[64];
    xvt_res_get_str(21, done, sizeof done);
    std::string text = done;
    if (view->doc != doc) {
      if (hooks.showDoc) view = hooks.showDoc(view, doc, final);
      if (!view) return nullptr;
      text += doc->url ? doc->url : "";
    }
    if (anchor && *anchor) {
      text += "#";
      text += anchor;
      myfree(view->pendingFragment);
      view->pendingFragment = mystrdup(anchor);
      view->linksStale = true;
    }
    if (final && hooks.setStatus) hooks.setStatus(view, text.c_str());
  }
  // Waits for the final call, so the command does not start on a page that is only partly there.
  if (final && job && FetchKindIsCommand(job->kind) && hooks.commandPageShown) hooks.commandPageShown(view, job->kind);
  return view;
}
