// The completion of every page fetch: what the answer becomes.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/encoding.h"
#include "base/mem.h"
#include "base/url.h"
#include "crud/mime.h"
#include "crud/request.h"
#include "crud/store.h"
#include "crud/task.h"
#include "document/filenames.h"
#include "document/page.h"
#include "resources/res.h"
#include "transfer/download_start.h"
#include "transfer/fetch.h"
#include "transfer/image_fetch.h"
#include "transfer/input_filter.h"
#include "images/orx_bridge.h"
#include "platform/sys/xvt_clock.h"
#include "transfer/page_load.h"
#include "transfer/probes.h"
#include "transfer/style_fetch.h"
#include "view/view.h"

namespace {

bool IsHtmlType(const char* type) {
  return type && (skip_prefix("text/html", type) || skip_prefix("text/x-server-parsed-html", type));
}

void SetStatus(View* view, const char* text) {
  const TransferHooks& h = TransferHooksGet();
  if (view && h.setStatus && (!h.viewIsLive || h.viewIsLive(view))) h.setStatus(view, text);
}

// The URL the answer is for: the request's (after redirects).
const char* FetchedUrl(const FetchJob* job) {
  if (job->request && job->request->url) return job->request->url;
  return job->url;
}

// Whether a missing page may be offered for creation: an HTML name, a
// folder we may write in and a name the file system takes.
bool MayCreate(const char* url, const CrudDocInfo& info) {
  const char* type = mime_type_of(url);
  if (!type || !(IsHtmlType(type) || skip_prefix("text/java", type))) return false;
  if (!(info.flags & 1u)) return false;
  const char* name = path_basename(url);
  return name && *name && !FileNameInvalid(name, nullptr, nullptr, 0);
}

std::string StatusText(int32_t status, const DocInfo* doc) {
  char buf[300];
  std::snprintf(buf, sizeof buf, "HTTP %d%s%.200s", static_cast<int>(status), doc && doc->title ? ": " : "",
                doc && doc->title ? doc->title : "");
  return buf;
}

bool EndsWith(const char* text, const char* end) {
  const size_t a = std::strlen(text), b = std::strlen(end);
  return a >= b && std::strcmp(text + a - b, end) == 0;
}

bool EndsWithNoCase(const char* text, const char* end) {
  const size_t a = std::strlen(text), b = std::strlen(end);
  return a >= b && mystricmp(text + a - b, end) == 0;
}

const char* Tail(const char* text, size_t n) {
  if (!text) return "";
  const size_t len = std::strlen(text);
  return len > n ? text + (len - n) : text;
}

// Progressive display stops once this much has arrived; the completion
// shows the whole page.
constexpr int32_t kProgressiveLimit = 8192;

}  // namespace

namespace {
DownloadStartFn downloadStart = nullptr;
}  // namespace

void DownloadStartInstall(DownloadStartFn start) { downloadStart = start; }

bool DownloadWanted(const char* type) {
  if (!type || !*type) return false;
  if (skip_prefix("text/", type) || skip_prefix("application/x-wenddoc", type)) return false;
  if (ImageMimeIsOrx(type) || IsImageMimeType(type)) return false;
  const TransferHooks& h = TransferHooksGet();
  return !(h.hasViewer && h.hasViewer(type));
}

bool DownloadStartCall(FetchJob* job, const char* mime) {
  if (!downloadStart) return false;
  downloadStart(job, mime);
  return true;
}

namespace {

// The page branch of a finished fetch: the whole page parsed, shown and
// announced.
void ShowPage(FetchJob* job, DocStream* stream, const CrudDocInfo& info, int32_t status, const char* fetched,
              const char* asked, CrudRequest* req, DocInfo** openDoc) {
  const TransferHooks& h = TransferHooksGet();
  crud_rewind(stream);
  DocInfo* doc = PageLoadFromStream(stream, &info, fetched, asked, job->kind, job->form, false, job->window, false);
  if (doc && doc->postData == job->form) job->form = nullptr;
  *openDoc = doc;
  if (!job->window && doc) {
    for (View* v = doc->views; v && !job->window; v = v->nextView)
      if (!h.viewIsLive || h.viewIsLive(v)) job->window = v;
  }
  if (req && req->fragment) {
    myfree(job->fragment);
    job->fragment = mystrdup(req->fragment);
  }
  if (!(job->flags & kFetchBackground) && doc) {
    View* shown = ShowDocInWindow(job->window, doc, job->fragment, (job->flags & kFetchNewWindow) != 0, job, true);
    doc->flags2 |= kDoc2ShownByFetch;
    if (shown && h.metaRefresh) h.metaRefresh(shown, req ? req->refresh : nullptr);
    if (shown && (status < 200 || status > 299)) SetStatus(shown, StatusText(status, doc).c_str());
    else if (shown && !job->fragment) {
      char done[64];
      xvt_res_get_str(21, done, sizeof done);
      SetStatus(shown, (std::string(done) + (doc->url ? doc->url : "")).c_str());
    }
  }
  if (doc && h.pageLoaded) h.pageLoaded(doc, job->window, &info);
}

// A long local page shows its first screen from its first part; the whole
// is parsed on an idle pass after that screen is painted (or after
// kRestWaitMs when it never is), so the first screen does not wait for the
// parse of the rest. Shorter pages parse in less time than a paint takes.
constexpr int32_t kFirstPartFrom = 256 * 1024;
constexpr size_t kFirstPartTarget = 48 * 1024;
constexpr size_t kFirstPartMost = 192 * 1024;
constexpr uint32_t kRestWaitMs = 1000;

struct RestOfPage {
  FetchJob* job = nullptr;
  DocStream* stream = nullptr;
  CrudDocInfo info{};
  int32_t status = 0;
  std::string fetched, asked;
  DocInfo* doc = nullptr;
  View* view = nullptr;
  uint32_t since = 0;
};
std::vector<RestOfPage*> restOfPages;

bool DocListed(const DocInfo* doc) {
  for (DocInfo* d = PageListHead(); d; d = d->next)
    if (d == doc) return true;
  return false;
}

// The rest of a page shown from its first part: the whole page parsed as
// any finished fetch's, in the view that shows it; a view that went or
// shows another page meanwhile gets nothing, the page record is still made
// whole; a page closed meanwhile is not made again.
void FinishRest(RestOfPage* r) {
  const TransferHooks& h = TransferHooksGet();
  std::erase(restOfPages, r);
  FetchJob* job = r->job;
  const bool listed = DocListed(r->doc) && r->doc->url && r->fetched == r->doc->url;
  if (listed && (r->doc->flags2 & kDoc2RestPending)) {
    const bool live = r->view && (!h.viewIsLive || h.viewIsLive(r->view)) && r->view->doc == r->doc;
    job->window = live ? r->view : nullptr;
    if (!live) job->flags |= kFetchBackground;
    DocInfo* openDoc = r->doc;
    DebugLog("rest of the page parsed (%s)\n", live ? "shown" : "not shown");
    ShowPage(job, r->stream, r->info, r->status, r->fetched.c_str(), r->asked.c_str(), nullptr, &openDoc);
    if (openDoc && DocListed(openDoc)) {
      openDoc->flags &= ~kDocFetching;
      if (h.docChanged) h.docChanged(openDoc);
    }
  }
  crud_close(r->stream);
  FetchJobFree(job);
  delete r;
}

void RestIdle(void* arg) {
  auto* r = static_cast<RestOfPage*>(arg);
  const TransferHooks& h = TransferHooksGet();
  const bool shown = r->view && (!h.viewIsLive || h.viewIsLive(r->view)) && r->view->doc == r->doc &&
                     DocListed(r->doc) && (r->doc->flags2 & kDoc2RestPending);
  if (shown && !(r->doc->flags2 & kDoc2FirstScreenShown) && xvt_time_get_ticks() - r->since < kRestWaitMs) return;
  IdleTaskRemove(RestIdle, r);
  FinishRest(r);
}

// Shows the first part of a long local HTML page opened afresh and leaves
// the rest to an idle pass, which takes the job and the stream over; false
// (nothing done) when the page is not such a page or has no place to cut.
bool ShowFirstPart(FetchJob* job, DocStream* stream, const CrudDocInfo& info, int32_t status, const char* fetched,
                   const char* asked) {
  const TransferHooks& h = TransferHooksGet();
  if (status != 200 || (job->flags & kFetchBackground) || job->form || (job->fragment && *job->fragment) ||
      !(job->kind == kFetchBrowse || job->kind == kFetchAsHtml) || !IsHtmlType(info.mime_type) || !fetched ||
      !(fetched[0] == '/' || skip_prefix("file:", fetched)) || info.length < kFirstPartFrom)
    return false;
  if (CrudRequest* req = job->request; req && ((req->fragment && *req->fragment) || req->refresh)) return false;
  // A frame's page is drawn by its frameset's window: it comes whole.
  if (job->window && job->window->frameParent) return false;
  // Only a page opened afresh: one shown already keeps its content until
  // the whole new one is there.
  for (const char* url : {fetched, asked})
    if (DocInfo* d = url ? PageFind(url, "", nullptr) : nullptr; d && (d->flags & (kDocHasContent | kDocModified)))
      return false;
  const char* last = path_basename(fetched);
  if (last && std::strncmp(last, ".odo.", 5) == 0) return false;
  crud_rewind(stream);
  std::string head(kFirstPartMost, '\0');
  size_t got = 0;
  for (int32_t n; got < head.size() && (n = crud_read(stream, head.data() + got, static_cast<int32_t>(head.size() - got))) > 0;)
    got += static_cast<size_t>(n);
  crud_rewind(stream);
  const size_t cut = FirstScreenCut(head.data(), got, kFirstPartTarget);
  DebugLog("first part: %zu of %d bytes\n", cut, static_cast<int>(info.length));
  if (!cut) return false;
  DocInfo* doc = PageLoadFirstPart(head.data(), cut, &info, fetched, asked, job->kind, job->window);
  if (!doc) return false;
  if (job->window && h.viewIsLive && !h.viewIsLive(job->window)) job->window = nullptr;
  if (!job->window) {
    for (View* v = doc->views; v && !job->window; v = v->nextView)
      if (!h.viewIsLive || h.viewIsLive(v)) job->window = v;
  }
  View* shown = ShowDocInWindow(job->window, doc, nullptr, (job->flags & kFetchNewWindow) != 0, job, false);
  if (!shown) {
    // Nowhere to show it: the whole page is parsed now, as any other.
    doc->flags2 &= ~kDoc2RestPending;
    return false;
  }
  doc->flags2 |= kDoc2ShownByFetch;
  job->window = shown;
  job->flags &= ~kFetchNewWindow;
  job->request = nullptr;  // the finished request is freed after this fetch's end
  if (h.docChanged) h.docChanged(doc);
  auto* r = new RestOfPage;
  r->job = job;
  r->stream = stream;
  r->info = info;
  r->status = status;
  r->fetched = fetched;
  r->asked = asked ? asked : fetched;
  r->doc = doc;
  r->view = shown;
  r->since = xvt_time_get_ticks();
  restOfPages.push_back(r);
  IdleTaskAdd(RestIdle, r);
  return true;
}

}  // namespace

bool PageRestPending() { return !restOfPages.empty(); }

void PageRestFinishNow(View* view) {
  const std::vector<RestOfPage*> all = restOfPages;
  for (RestOfPage* r : all) {
    if (view && r->view != view) continue;
    IdleTaskRemove(RestIdle, r);
    FinishRest(r);
  }
}

void PageRestDropAll() {
  const std::vector<RestOfPage*> all = restOfPages;
  restOfPages.clear();
  for (RestOfPage* r : all) {
    IdleTaskRemove(RestIdle, r);
    crud_close(r->stream);
    FetchJobFree(r->job);
    delete r;
  }
}

void FetchProgress(void* user, int32_t key) {
  auto* job = static_cast<FetchJob*>(user);
  const TransferHooks& h = TransferHooksGet();
  CrudDocInfo info{};
  DocStream* s = crud_open(key, &info);
  if (!s) return;
  if (job->progress_stream && crud_stream_key(job->progress_stream) != key) {
    crud_close(job->progress_stream);
    job->progress_stream = nullptr;
  }
  if (!job->progress_stream) job->progress_stream = s;
  if (job->window && h.viewIsLive && !h.viewIsLive(job->window)) job->window = nullptr;
  const bool ok = info.status >= 200 && info.status <= 299;
  const bool html = IsHtmlType(info.mime_type);
  // An answer the editor cannot show goes to a local file while it arrives.
  if (ok && job->kind == kFetchBrowse && !(job->flags & kFetchBackground) && !job->image && !job->style &&
      !job->copy_dest && s == job->progress_stream) {
    const char* url = job->request && job->request->url ? job->request->url : job->url;
    std::string type = info.mime_type ? info.mime_type : "";
    if (type == "*/*") {
      const char* byName = url ? mime_type_of(url) : nullptr;
      type = byName ? byName : "*/*";
    }
    if (type == "*/*") {
      char head[256];
      const int32_t n = crud_read(s, head, sizeof head);
      crud_rewind(s);
      const char* sniffed = n > 0 ? mime_sniff(head, static_cast<size_t>(n)) : nullptr;
      if (sniffed) type = sniffed;
    }
    if (DownloadWanted(type.c_str()) && DownloadStartCall(job, type.c_str())) return;
  }
  if (ok && !(job->flags & kFetchBackground) && info.length < kProgressiveLimit &&
      (job->kind == kFetchAsHtml || job->kind == kFetchAsText ||
       ((job->kind == kFetchBrowse || FetchKindIsCommand(job->kind)) && html))) {
    crud_rewind(s);
    const char* url = job->request && job->request->url ? job->request->url : job->url;
    DocInfo* doc = PageLoadFromStream(s, &info, url, job->alt_url ? job->alt_url : job->url, job->kind, nullptr,
                                      true, job->window, false);
    if (doc) {
      if (!job->window) {
        for (View* v = doc->views; v && !job->window; v = v->nextView)
          if (!h.viewIsLive || h.viewIsLive(v)) job->window = v;
      }
      View* shown =
          ShowDocInWindow(job->window, doc, job->fragment, (job->flags & kFetchNewWindow) != 0, job, false);
      doc->flags2 |= kDoc2ShownByFetch;
      if (shown) {
        job->window = shown;
        if (job->request) job->request->owner = shown;
      }
      job->flags &= ~kFetchNewWindow;
      if (h.docChanged) h.docChanged(doc);
    }
  }
  if (s != job->progress_stream) crud_close(s);
}

void PageFetchDone(void* user, int32_t key) {
  auto* job = static_cast<FetchJob*>(user);
  const TransferHooks& h = TransferHooksGet();
  CrudDocInfo info{};
  DocStream* stream = crud_open(key, &info);
  CrudRequest* req = job->request;
  if ((job->flags & kFetchOwnsReferer) && req) {
    myfree(const_cast<char*>(req->referer));
    req->referer = nullptr;
  }
  job->flags |= kFetchCompleted;
  if (job->window && h.viewIsLive && !h.viewIsLive(job->window)) job->window = nullptr;
  int32_t status = stream ? info.status : 500;
  if (status == 200 && req && req->content_length > 0 && info.length < req->content_length) status = 1401;
  const char* fetched = FetchedUrl(job);
  const char* asked = job->alt_url ? job->alt_url : job->url;
  DocInfo* openDoc = fetched ? PageFind(fetched, "", nullptr) : nullptr;
  if (openDoc && req && openDoc->loadRequest == req) openDoc->loadRequest = nullptr;

  // A parameter description's fetch that ends without one lets the Applet
  // dialog stop waiting, whatever way it ends.
  bool appletAnswered = false;
  auto end = [&]() {
    if (job->kind == kFetchApplet && !appletAnswered && h.appletParamEndWait) h.appletParamEndWait(job->window);
    if (stream) crud_close(stream);
    if (job->progress_stream) {
      crud_close(job->progress_stream);
      job->progress_stream = nullptr;
    }
    if (openDoc) {
      openDoc->flags &= ~kDocFetching;
      for (DocInfo* d = PageListHead(); d; d = d->next)
        if (d == openDoc && h.docChanged) h.docChanged(openDoc);
    }
    FetchJobFree(job);
  };

  if (!stream) {
    SetStatus(job->window, "The answer could not be read");
    end();
    return;
  }
  if (status == 204) {
    if (job->style && !job->image) StyleFetchFailed(static_cast<StyleSheet*>(job->style), fetched);
    char text[80];
    xvt_res_get_str(43, text, sizeof text);
    SetStatus(job->window, text);
    end();
    return;
  }
  if (status == 304) {
    if (job->window && job->window->doc && !(job->window->doc->flags & kDocHasContent)) {
      job->window->doc->flags |= kDocHasContent;
      if (h.docChanged) h.docChanged(job->window->doc);
    }
    end();
    return;
  }
  const bool plainJob = !job->copy_dest && !job->image && !job->style;
  if ((status == 400 || status == 404) && plainJob && (job->kind == kFetchBrowse || job->kind == kFetchAsHtml) &&
      fetched && MayCreate(fetched, info) && h.askCreateFile) {
    if (h.askCreateFile(fetched) == 1) {
      if (h.createMissingPage) h.createMissingPage(fetched, job->window);
      end();
      return;
    }
    if (!PageFind(fetched, "", nullptr)) {
      end();
      return;
    }
  }

  const char* type = info.mime_type ? info.mime_type : "";
  auto say = [&](const char* text) {
    if (h.message) h.message(text);
    else SetStatus(job->window, text);
  };
  // What the server is and accepts: the known-sites list, and its PUT and
  // LOCK from this answer or else from one OPTIONS probe.
  if (fetched) {
    const bool otherAsked = asked && std::strcmp(asked, fetched) != 0;
    if (info.flags & kDocGrisby) {
      SiteListAddURL(fetched);
      if (otherAsked) SiteListAddURL(asked);
    }
    if (info.flags & (kDocPutAllowed | kDocLockAllowed)) {
      ServerCapsRecord(fetched, &info);
      if (otherAsked) ServerCapsRecord(asked, &info);
    } else if (plainJob && !job->form && !(req && req->form) &&
               skip_prefix("text/", info.mime_type ? info.mime_type : "")) {
      // Only a page the editor may save needs to know; a download, picture,
      // style sheet or a form's answer sends no probe to its server.
      ServerProbe(fetched, asked);
    }
  }
  // A preference file is offered to the preferences before anything else.
  if (fetched && h.prefsFileFetched && EndsWith(fetched, ".prf")) {
    crud_rewind(stream);
    if (h.prefsFileFetched(fetched, stream)) {
      end();
      return;
    }
  }
  if (job->copy_dest) {
    crud_rewind(stream);
    if (h.copyDone) h.copyDone(job, stream, &info);
    else say("Copy is not available in this version");
    end();
    return;
  }
  // An applet's parameter file; one that is missing gives way to the Java
  // source of the same name, which is scanned for the names it asks for.
  if (job->kind == kFetchApplet) {
    if (status >= 200 && status <= 299) {
      appletAnswered = h.appletParamFileLoaded != nullptr;
      crud_rewind(stream);
      if (h.appletParamFileLoaded) h.appletParamFileLoaded(job->window, job->url, stream, &info);
    } else if (const char* byName = job->url ? mime_type_of(job->url) : nullptr;
               byName && EndsWithNoCase(job->url, ".param") &&
               (!std::strcmp(byName, "application/x-wendparam") || !std::strcmp(byName, "*/*"))) {
      std::string java = job->url;
      java.erase(java.size() - std::strlen(".param"));
      java += ".java";
      appletAnswered = OpenURL(java.c_str(), job->window, kOpenBackground, kFetchApplet,
                               "Dunmarq Java Param Search") != nullptr;
    }
    end();
    return;
  }
  // A page's style sheet is read into its sheet (or, being none, goes).
  if (job->style) {
    StyleFetchDone(job, stream, info, status, fetched);
    end();
    return;
  }
  // Style maps and SLA answers stay in the document store, shown nowhere.
  if (job->kind == kFetchBrowse &&
      (skip_prefix("application/x-wendstyle", type) || skip_prefix("application/SLA", type))) {
    end();
    return;
  }
  // The source window's reload of its page's file.
  if (job->kind == kFetchSource) {
    crud_rewind(stream);
    if (h.sourceFetched) h.sourceFetched(job->window, stream);
    else say("The HTML source window is not available in this version");
    end();
    return;
  }
  const bool manifestType = skip_prefix("application/x-wenddoc", type) != nullptr;
  if (job->kind == kFetchToFile && manifestType) {
    say("Please use Save As to copy miniwebs");
    end();
    return;
  }
  if (job->kind == kFetchMiniWeb || (job->kind == kFetchBrowse && manifestType)) {
    crud_rewind(stream);
    if (h.miniWebFetched) h.miniWebFetched(job, stream, &info);
    else if (!(job->flags & kFetchBackground)) say("MiniWebs are not available in this version");
    end();
    return;
  }
  // A picture asked for as a page opens in the image editor, unless a
  // browsed one has a viewer of its own.
  const bool viewed = job->kind == kFetchBrowse && h.hasViewer && h.hasViewer(type);
  if (skip_prefix("image", type) && status >= 200 && status <= 299 && !viewed &&
      (job->kind == kFetchAsHtml || job->kind == kFetchMapImage || job->kind == kFetchBrowse) &&
      !(job->flags & kFetchBackground)) {
    if (h.openImage) h.openImage(job->window, fetched, job->kind == kFetchMapImage);
    else SetStatus(job->window, "The image editor is not available in this version");
    end();
    return;
  }
  // A map file asked for as a page opens in the image-map editor.
  if (job->kind == kFetchBrowse && skip_prefix("application/x-wendmap", type) && status >= 200 && status <= 299 &&
      !(job->flags & kFetchBackground) && h.openMapFile) {
    crud_rewind(stream);
    std::string bytes;
    char chunk[4096];
    for (int32_t n; (n = crud_read(stream, chunk, sizeof chunk)) > 0;) bytes.append(chunk, static_cast<size_t>(n));
    h.openMapFile(job->window, fetched, bytes.data(), bytes.size());
    end();
    return;
  }
  const bool pageKind = job->kind == kFetchAsHtml || job->kind == kFetchAsText;
  const bool textType = skip_prefix("text/", type) != nullptr;
  if (pageKind || ((job->kind == kFetchBrowse || FetchKindIsCommand(job->kind)) && textType)) {
    if ((!openDoc || !(openDoc->flags & (kDocHasContent | kDocModified))) &&
        ShowFirstPart(job, stream, info, status, fetched, asked)) {
      // The rest, and the job's end, come on an idle pass after the first
      // screen is painted: the job and the open stream went with it.
      return;
    }
    ShowPage(job, stream, info, status, fetched, asked, req, &openDoc);
    end();
    return;
  }

  // An input-filter kind shows its filter's HTML for the answer.
  if (job->kind >= kFetchInputFilter && status >= 200 && status <= 299 && !(job->flags & kFetchBackground) &&
      InputFilterRun(stream, job, info)) {
    end();
    return;
  }
  // Anything else goes to its viewer or to a file of the user's.
  if (!(job->flags & kFetchBackground) && status >= 200 && status <= 299 && h.viewerOrSave) {
    const char* file = crud_doc_file(stream, 1);
    if (file) {
      const std::string kept = file;  // the store's name may be reused meanwhile
      h.viewerOrSave(type, kept.c_str(), fetched, job->kind);
      end();
      return;
    }
  }
  // Anything this version cannot show is said so, not dropped in silence.
  if (!(job->flags & kFetchBackground) && status >= 200 && status <= 299) {
    char text[300];
    std::snprintf(text, sizeof text, "Can't display %.80s (%.60s): not available in this version",
                  Tail(url_unescape(fetched), 80), type);
    SetStatus(job->window, text);
  }
  end();
}
