/*
 * Copies documents between URLs and local files in two asynchronous steps, a GET whose user data
 * is a FetchJob and then a PUT whose user data is a PutJob. CopyURLToFile starts the GET unless an
 * open page can be saved instead. CopyFetchDone judges the answer, settles type and destination
 * name and hands a PutJob to PutDocument; PutDone or PutFailed reports the result and frees that
 * job. The remembered clip type is shared between copies: one into the clip file sets it, a later
 * one out of the clip file reads it.
 */
#include "transfer/copy_jobs.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/encoding.h"
#include "base/mem.h"
#include "base/url.h"
#include "crud/credential.h"
#include "crud/request.h"
#include "crud/store.h"
#include "document/filenames.h"
#include "document/page.h"
#include "images/cache.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_dm.h"
#include "resources/res.h"
#include "transfer/fetch.h"
#include "transfer/local_names.h"
#include "view/style.h"

namespace {

CopyHooks hooks;
// Lives in memory only: it starts empty, and a paste made before any copy takes its type from the
// fetched answer instead.
std::string clipType;  // the type of what was last copied into the clip file

// The view may have closed while the request ran, so it is checked before use; without a
// viewIsLive hook it counts as live.
void SetStatus(View* v, const char* text) {
  const TransferHooks& h = TransferHooksGet();
  if (v && h.setStatus && (!h.viewIsLive || h.viewIsLive(v))) h.setStatus(v, text);
}

void Say(const char* text) {
  const TransferHooks& h = TransferHooksGet();
  if (h.message) h.message(text);
  else xvt_dm_post_error("%s", text);
}

// Points into the caller's text, nothing is allocated. With n 60, a text of 70 bytes is returned
// from offset 10, so the message keeps the file name rather than the start of the path.
const char* Tail(const char* text, size_t n) {
  const size_t len = std::strlen(text);
  return len > n ? text + (len - n) : text;
}

std::string ResText(long id, const char* fallback) {
  char buf[200];
  return xvt_res_get_str(id, buf, sizeof buf) ? buf : fallback;
}

View* WindowOf(MiniWebDoc* context) { return context && hooks.contextWindow ? hooks.contextWindow(context) : nullptr; }

const char* LastComponent(const char* url) {
  const char* slash = std::strrchr(url, '/');
  return slash ? slash + 1 : url;
}

// context and window are borrowed and stay untouched; the body stream and the four texts are the
// job's own.
void FreePutJob(PutJob* job) {
  if (job->body) crud_close(job->body);
  myfree(job->dest);
  myfree(job->source);
  myfree(job->put_url);
  myfree(job->mime_type);
  delete job;
}

// Acts just for a rename copy (bit 0) that has a MiniWeb. It reads job->dest, so it must run
// before FreePutJob.
void Rename(PutJob* job, bool done) {
  if (!(job->flags & 1u) || !job->context) return;
  if (hooks.renameStep) hooks.renameStep(job->context, done);
  else DebugLog("copy: no MiniWeb window to go on with the rename of %s\n", job->dest);
}

// A stored document under another MIME type (the bytes as they are).
int32_t RetypedCopy(DocStream* stream, const char* type) {
  // Returns the new document's store key, or 0 when no writer could be had. The rewind matters
  // because the stream may already have been read from.
  DocWriter* w = crud_new_doc(200, type);
  if (!w) return 0;
  char buf[8192];
  int32_t n;
  crud_rewind(stream);
  while ((n = crud_read(stream, buf, sizeof buf)) > 0) crud_write(w, buf, n);
  return crud_finish(w);
}

}  // namespace

void CopyHooksInstall(const CopyHooks& h) { hooks = h; }

char* ClipFilePath() { return UserDirPath("clipfile"); }
// The pointer belongs to clipType and holds until the next copy into the clip file changes it.
const char* ClipFileMimeType() { return clipType.empty() ? nullptr : clipType.c_str(); }

int CopyURLToFile(const char* source, const char* dest, MiniWebDoc* context, bool toClip, bool fromClip,
                  View* window, bool noIntercept, bool deleteSource, const char* mimeType) {
  if (!source || !dest) return 1;
  DebugLog("### CopyURLToFile %s %s\n", source, dest);
  if (std::strcmp(source, dest) != 0) version_set(dest, nullptr);
  if (!window) window = WindowOf(context);
  if (!noIntercept) {
    // A page open under the source URL goes to the savePageTo hook, and then no request is made.
    // Without that hook the copy falls through to the plain GET.
    if (DocInfo* page = PageFind(source, "", nullptr)) {
      if (hooks.savePageTo) {
        DebugLog("### intercepted ###\n");
        hooks.savePageTo(page, dest, context, window);
        return 1;
      }
      DebugLog("copy: no page saving here; %s is copied as stored\n", source);
    }
  }
  auto* job = new FetchJob;
  job->url = mystrdup(source);
  job->copy_dest = mystrdup(dest);
  job->copy_context = context;
  job->window = window;
  job->kind = kFetchBrowse;
  job->flags |= kFetchBackground;
  if (toClip) job->flags |= kFetchToClip;
  if (fromClip) job->flags |= kFetchFromClip;
  if (noIntercept) job->flags |= kFetchNoIntercept;
  if (deleteSource) job->flags |= kFetchDeleteSource;
  job->mime_type = mimeType ? mystrdup(mimeType) : nullptr;
  CrudRequest* r = crud_get(job->url, nullptr);
  // Until the submit the job is ours to free; afterwards it travels as the request's user data and
  // belongs to the callbacks.
  if (!r) {
    FetchJobFree(job);
    return 1;
  }
  job->request = r;
  crud_submit(r, PageFetchDone, FetchAborted, job, window);
  return 1;
}

int CopyURL(const char* source, const char* dest, MiniWebDoc* context, View* window) {
  return CopyURLToFile(source, dest, context, false, false, window, false, false, nullptr);
}

// noIntercept does two things: an open page is ignored, so the stored bytes are copied, and the
// copy counts as a rename, whose outcome is passed to renameStep.
int CopyURLNoIntercept(const char* source, const char* dest, MiniWebDoc* context, View* window) {
  return CopyURLToFile(source, dest, context, false, false, window, true, false, nullptr);
}

// The file is removed after its PUT has been handed on, and the given type, when not null,
// overrides the one the fetch reports.
int CopyFileToURLAs(const char* file, const char* dest, MiniWebDoc* context, View* window, const char* mimeType) {
  return CopyURLToFile(file, dest, context, false, false, window, false, true, mimeType);
}

int CopyURLToClipFile(const char* url, MiniWebDoc* context) {
  char* clip = ClipFilePath();
  // A page of the clip file open from an earlier paste goes first, so the
  // new contents are not mistaken for it.
  if (DocInfo* open = PageFind(clip, "", nullptr)) PageUnlink(open, nullptr);
  const int r = CopyURLToFile(url, clip, context, true, false, WindowOf(context), false, false, nullptr);
  myfree(clip);
  return r;
}

int CopyClipFileToURL(const char* url, MiniWebDoc* context) {
  char* clip = ClipFilePath();
  const int r = CopyURLToFile(clip, url, context, false, true, WindowOf(context), false, false, nullptr);
  myfree(clip);
  return r;
}

// Neither frees the FetchJob nor closes the stream; both stay the caller's. The type is chosen in
// order: the remembered clip type for a paste, the answer's type for a copy into the clip file,
// the type given with the job, then the answer's.
void CopyFetchDone(FetchJob* job, DocStream* stream, const CrudDocInfo* info) {
  if (!job || !stream || !info) return;
  std::string type;
  if (!clipType.empty() && (job->flags & kFetchFromClip)) type = clipType;
  else if (job->flags & kFetchToClip) type = clipType = info->mime_type ? info->mime_type : "";
  else if (job->mime_type) type = job->mime_type;
  else type = info->mime_type ? info->mime_type : "";
  if (!type.empty() && skip_prefix(type.c_str(), "application/x-wenddoc")) {
    Say("Please use Save As to copy miniwebs");
    return;
  }
  int32_t status = info->status;
  // A short answer is turned into 1401: with 5000 bytes announced and 3000 received, a 200 fails
  // the range test below and ends the copy without the "Cannot read" message. An unknown length (0
  // or less) is not compared.
  if (status == 200 && job->request && job->request->content_length > 0 && info->length < job->request->content_length)
    status = 1401;
  auto* context = static_cast<MiniWebDoc*>(job->copy_context);
  if (status < 200 || status > 299) {
    if (status != 1401) {
      char text[200];
      std::snprintf(text, sizeof text, ResText(547, "Cannot read %.60s.").c_str(),
                    Tail(url_unescape(job->url ? job->url : ""), 60));
      Say(text);
    }
    if ((job->flags & kFetchNoIntercept) && context && hooks.renameStep) hooks.renameStep(context, false);
    return;
  }
  if (context && skip_prefix("application/x-wenddoc", type.c_str())) {
    Say(ResText(545, "Cannot copy this into a MiniWeb.").c_str());
    return;
  }
  std::string dest = job->copy_dest;
  // Only the part after the last slash is tested. An unsuitable name is replaced by
  // UniqueLocalName's, so the document may arrive under another name than the one asked for.
  if (FileNameInvalid(LastComponent(dest.c_str()), context, nullptr, 0) || !LocalNameIsPlain(LastComponent(dest.c_str()))) {
    char* fixed = UniqueLocalName(dest.c_str(), context);
    if (!fixed) return;
    dest = fixed;
    myfree(fixed);
  }
  auto* put = new PutJob;
  put->context = context;
  put->put_url = mystrdup(dest.c_str());
  put->dest = mystrdup(dest.c_str());
  put->mime_type = mystrdup(type.c_str());
  // With the type unchanged the stored document is sent as it is; otherwise a retyped duplicate is
  // stored first. A key of 0 leaves body null, which PutDocument treats as a failed copy.
  const int32_t key = info->mime_type && type == info->mime_type ? crud_stream_key(stream) : RetypedCopy(stream, type.c_str());
  put->body = key ? crud_open(key, nullptr) : nullptr;
  put->window = job->window;
  if (job->flags & kFetchNoIntercept) {
    put->flags |= 1u;
    put->source = mystrdup(job->url);
  }
  // PutDocument takes the job and may free it before returning, so put must not be touched after
  // this call.
  PutDocument(put);
  if (job->flags & kFetchDeleteSource) {
    // Only a local file of ours (a picture written to a temporary) is
    // deleted this way; nothing on a server is.
    if (job->url && !is_url(job->url)) xvt_fsys_remove(job->url);
    else DebugLog("copy: %s is not deleted here\n", job->url ? job->url : "");
  }
}

// Early failures also go through PutFailed, so the user is told and the job freed in the same way
// as when the request itself fails.
void PutDocument(PutJob* job) {
  if (!job) return;
  if (!job->body) {
    PutFailed(job);
    return;
  }
  CrudRequest* r = crud_put(job->put_url, nullptr, nullptr, crud_stream_key(job->body));
  if (!r) {
    PutFailed(job);
    return;
  }
  crud_submit(r, PutDone, PutFailed, job, job->window);
}

// The status comes from the stored answer; when that cannot be opened it counts as 500. PutFailed
// frees the job, hence the return right after it.
void PutDone(void* user, int32_t key) {
  auto* job = static_cast<PutJob*>(user);
  CrudDocInfo info{};
  DocStream* answer = crud_open(key, &info);
  const int32_t status = answer ? info.status : 500;
  if (answer) crud_close(answer);
  if (status < 200 || status > 299) {
    PutFailed(job);
    return;
  }
  if (job->context) {
    if (hooks.miniWebCopied) hooks.miniWebCopied(job->context, job->dest, job->mime_type);
    else DebugLog("copy: no MiniWeb to show %s in\n", job->dest);
  }
  crud_flush_url(job->dest);
  ImageReload(job->dest);
  Rename(job, true);
  DebugLog("Copy URL done %s\n", job->put_url);
  FreePutJob(job);
}

// Every step here reads the job, so FreePutJob has to stay last. The window is optional: without
// one the error box alone reports the failure.
void PutFailed(void* user) {
  auto* job = static_cast<PutJob*>(user);
  StyleSheetUnloadPath(job->dest);
  xvt_dm_post_error("No write access to\n%.100s", job->dest);
  Rename(job, false);
  if (job->window) {
    char text[200];
    std::snprintf(text, sizeof text, "Copying to %.100s failed", job->dest);
    SetStatus(job->window, text);
  }
  FreePutJob(job);
}
