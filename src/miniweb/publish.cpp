/*
 * Uploads a MiniWeb to a target as one bundle, or sends its manifest alone. An upload is a chain
 * of asynchronous requests: a probe of the target, a fetch for parts that can't be written from
 * memory, then the PUT of the finished bundle. WadStepDone receives the answers and hands control
 * back to WadWriteNext, which walks the part list and calls WadSendBundle at its end. The job
 * object travels through the callbacks as their user data and is freed when the chain ends.
 * Sub-MiniWebs of a recursive upload wait in a shared queue until their parent's folder has
 * arrived or failed.
 */
#include "miniweb/publish.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/encoding.h"
#include "base/url.h"
#include "crud/crud_util.h"
#include "crud/request.h"
#include "crud/store.h"
#include "document/page.h"
#include "html/lhtml.h"
#include "mapedit/map_file.h"
#include "mapedit/map_upload.h"
#include "miniweb/lifecycle.h"
#include "miniweb/manifest.h"
#include "miniweb/relink.h"
#include "platform/toolkit/xvt_dm.h"
#include "transfer/fetch.h"
#include "transfer/page_save.h"
#include "transfer/probes.h"

namespace {

// Raised wherever a job of either kind is created and lowered by the two free functions, so a job
// must be released through them and not by a plain delete.
int g_running = 0;

struct WadJob {
  uint32_t flags = 0;  // bit 0 probe pending, bit 1 copy, bit 2 create, bit 6 second try
  MiniWebDoc* miniweb = nullptr;
  std::string target;
  DocPart* part = nullptr;
  // Owned by the job while the bundle is being written. It must be set to null once it is finished
  // or discarded, because WadJobFree discards whatever is still here.
  DocWriter* writer = nullptr;
  View* window = nullptr;
  DocStream* body = nullptr;
  void* location = nullptr;
  bool keepParentFlag = false;
  bool recursive = false;   // bound sub-MiniWebs follow, each under its part's name
  int options = 0;          // the caller's options, passed on to the sub-MiniWebs
  bool manifestIn = false;  // the PUT of the bundle is in flight
  // Pages written from memory and counted as saved: they are modified again
  // when the bundle does not arrive, so nothing the user changed is lost.
  std::vector<DocInfo*> written;
};

struct ManifestJob {
  std::string url;
  MiniWebDoc* miniweb = nullptr;
  View* window = nullptr;
  DocStream* body = nullptr;
};

constexpr uint32_t kWadProbe = 1u << 0;
constexpr uint32_t kWadFlagCopy = 1u << 1;
constexpr uint32_t kWadFlagCreate = 1u << 2;
// Set only for an upload without kWadCopy, since a copy leaves the MiniWeb at its old root.
constexpr uint32_t kWadFlagRelocate = 1u << 3;
constexpr uint32_t kWadRetried = 1u << 6;

void SetStatus(View* v, const char* text) {
  const TransferHooks& h = TransferHooksGet();
  // The window can close while a transfer runs, so the viewIsLive hook, when there is one, is
  // asked before the view is used.
  if (v && h.setStatus && (!h.viewIsLive || h.viewIsLive(v))) h.setStatus(v, text);
}

void Box(XvtBoxKind kind, const char* title, const char* text) {
  XvtModalBox box;
  box.kind = kind;
  box.title = title;
  box.text = text;
  box.buttons[0] = "OK";
  box.nbuttons = 1;
  xvt_dm_run_box(box);
}

// Gives a pointer into text, not a copy: the last 4 bytes of "abcdef" are "cdef", and a shorter
// text comes back whole.
const char* Tail(const char* text, size_t n) {
  const size_t len = std::strlen(text);
  return text + (len > n ? len - n : 0);
}

// A part can be bound to a page or to a MiniWeb; the 32-bit kind at the start of the object tells
// which, so it is read before the pointer is cast to a page.
bool IsPage(void* bound) { return bound && *static_cast<int32_t*>(bound) == kDocInfoKind; }

// A sub-MiniWeb waiting for the upload of its parent's folder.
struct SaveBindRecord {
  std::string target;
  MiniWebDoc* sub = nullptr;
  int options = 0;
  View* window = nullptr;
};
std::vector<SaveBindRecord> g_saveBind;  // newest last

// Trailing slashes are dropped first, so "/web/site/sub/" and "/web/site/sub" both give
// "/web/site". A path without a slash gives an empty string.
std::string FolderOf(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void WadJobFree(WadJob* job) {
  if (job->writer) crud_discard(job->writer);
  if (job->body) crud_close(job->body);
  delete job;
  --g_running;
}

// The bundle did not arrive: the pages written into it are modified again.
void WadRestorePages(WadJob* job) {
  // A page may have closed since it was written, so the saved pointer is only compared with the
  // open pages and is used when it is found among them.
  for (DocInfo* d : job->written)
    for (DocInfo* p = PageListHead(); p; p = p->next)
      if (p == d) PageSetModified(d, true);
  job->written.clear();
}

void SaveBindQueueRunIn(const std::string& folder, bool go);

// Also called directly by WadSendBundle, not only as a request callback. The job is deleted here,
// so a caller must return without touching it again. Sub-MiniWebs queued below this target are
// dropped, as their folder did not arrive.
void WadFailed(void* user) {
  auto* job = static_cast<WadJob*>(user);
  WadRestorePages(job);
  SaveBindQueueRunIn(job->target, false);
  WadJobFree(job);
}

void WadStepDone(void* user, int32_t key);

CrudRequest* WadSubmit(WadJob* job, CrudRequest* r) {
  return crud_submit(r, WadStepDone, WadFailed, job, job->window);
}

// A page's text made to work below the target: its links that leave the
// MiniWeb become full against the old place. Only the bundle's copy changes.
void WadRelocatePage(const WadJob* job, const DocPart* part, std::string* html) {
  const char* root = job->miniweb->root;
  if (!root || url_compare(job->target.c_str(), root) == 0) return;
  RelocateHtmlForTarget(html, path_join(root, part->name).c_str(), root,
                        path_join(job->target.c_str(), part->name).c_str());
}

// Compares only the start of the type, so "text/html; charset=utf-8" counts as HTML too.
bool IsHtmlType(const char* type) {
  return type && (skip_prefix("text/html", type) || skip_prefix("text/x-server-parsed-html", type));
}

// A page open in the editor, written as it stands (no BASE element).
bool WadWriteEntry(const WadJob* job, DocWriter* w, DocPart* part, DocInfo* page, bool isUrl,
                   std::vector<DocInfo*>* written) {
  std::string html;
  const int lineEnd = isUrl ? 0 : 1;
  PageWriteHtml(page, 0, kHtmlWriteIndent, lineEnd,
                [](void* d, int c) {
                  static_cast<std::string*>(d)->push_back(static_cast<char>(c));
                  return 0;
                },
                &html);
  WadRelocatePage(job, part, &html);
  const char* type = part->mimeType && *part->mimeType ? part->mimeType : "text/html";
  if (!WadPutEntry(w, part->name, type, html.data(), html.size())) return false;
  // Only pages that were modified are recorded, so a failed upload does not mark an unchanged
  // page. The mark is cleared after the entry has been written, and WadRestorePages sets it again
  // if the bundle fails.
  if (page->flags & kDocModified) {
    written->push_back(page);
    PageSetModified(page, false);
  }
  return true;
}

// The part's stored copy fetched: `name` is its entry.
void WadAddAnswer(WadJob* job, DocStream* s, const CrudDocInfo& info) {
  const char* type = info.mime_type ? info.mime_type : "application/octet-stream";
  if (skip_prefix("application/x-wenddoc", type) || skip_prefix("application/x-wenddir", type)) return;
  // A map file's links are made to work from the target.
  if (skip_prefix(kMapMimeType, type)) {
    MapFileWadEntry(s, job->target.c_str(), job->part->name, type, job->writer);
    return;
  }
  crud_rewind(s);
  // The whole text is collected before it is written, because relocating links can change its
  // length and Content-Length goes ahead of the data.
  std::string data;
  for (int c; (c = crud_getc(s)) >= 0;) data.push_back(static_cast<char>(c));
  if (IsHtmlType(type)) WadRelocatePage(job, job->part, &data);
  WadPutEntry(job->writer, job->part->name, type, data.data(), data.size());
}

void WadWriteNext(WadJob* job, DocPart* part);

void WadSendBundle(WadJob* job) {
  MiniWebDoc* mw = job->miniweb;
  // Made after the walk over the parts, so the changes WadWriteNext makes to their bindings and
  // flags are already in place.
  const std::string manifest = DocManifestText(mw, false, false);
  WadPutEntry(job->writer, kManifestFileName, kManifestMimeType, manifest.data(), manifest.size());
  char text[200];
  std::snprintf(text, sizeof text, "Saving %.150s ...", mw->root ? mw->root : "");
  SetStatus(job->window, text);
  // The writer is discarded and cleared before WadFailed, which would otherwise discard it a
  // second time through WadJobFree.
  if (job->writer->too_long || !job->writer->open) {
    crud_discard(job->writer);
    job->writer = nullptr;
    Box(XvtBoxKind::Error, "Save Failed", "Save of MiniWeb Failed:\nthe bundle could not be written");
    WadFailed(job);
    return;
  }
  const int32_t key = crud_finish(job->writer);
  job->writer = nullptr;
  job->body = crud_open(key, nullptr);
  // Set before the request is submitted: WadStepDone handles each stage of the upload and uses
  // this flag to tell the answer to the PUT from a fetched part.
  job->manifestIn = true;
  CrudRequest* r = job->flags & kWadFlagCreate ? crud_put_new(job->target.c_str(), nullptr, nullptr, key)
                                               : crud_put(job->target.c_str(), nullptr, nullptr, key);
  WadSubmit(job, r);
}

// Goes on from part and handles in one pass what needs no request. At the first part that must be
// fetched it submits that single request and returns; WadStepDone comes back here with the same
// part or the next one. A null part means the list is done, and the bundle is sent.
void WadWriteNext(WadJob* job, DocPart* part) {
  const bool copy = job->flags & kWadFlagCopy;
  const bool isUrl = is_url(job->target.c_str());
  for (; part; part = part->next) {
    // A part elsewhere, a ghost, or a name that would leave the target is
    // never an entry.
    if ((part->flags & kPartExternal) || !(part->flags & kPartPresent) || !WadNameSafe(part->name)) continue;
    // A bound MiniWeb is never an entry itself. With a copy that is not recursive the part keeps
    // its binding and is only passed over.
    if (MiniWebDoc* sub = part->bound ? MiniWebFromData(part->bound) : nullptr) {
      if (job->recursive) {
        // It follows once this folder has arrived, under its part's name.
        SaveBindQueueAdd(job->target.c_str(), sub, part->name, job->options, job->window);
      } else if (!copy) {
        // Nested MiniWebs go only with a recursive upload.
        part->bound = nullptr;
        part->flags &= ~kPartPresent;
      }
      continue;
    }
    // A copy fetches the stored version of a part even when its page is open, so edits in memory
    // do not go into it and the page keeps its modified mark.
    if (copy || !part->bound) break;
    if (IsPage(part->bound)) {
      auto* page = static_cast<DocInfo*>(part->bound);
      if (!(page->flags & kDocNewPage)) WadWriteEntry(job, job->writer, part, page, isUrl, &job->written);
    }
  }
  // Compared before job->part is replaced: asking for the same part again sets the flag, and
  // moving to another part clears it. The first failure of a part is thus repeated silently, and
  // later failures ask the user.
  if (part == job->part) job->flags |= kWadRetried;
  else job->flags &= ~kWadRetried;
  job->part = part;
  if (!part) {
    WadSendBundle(job);
    return;
  }
  // Parts are read from the MiniWeb's present root, not from the target.
  const std::string url = path_join(job->miniweb->root, part->name);
  SetStatus(job->window, url.c_str());
  WadSubmit(job, crud_get(url.c_str(), nullptr));
}

void WadStepDone(void* user, int32_t key) {
  auto* job = static_cast<WadJob*>(user);
  CrudDocInfo info{};
  DocStream* s = crud_open(key, &info);
  // An answer that can't be opened counts as status 500, so it takes the same path as a failed
  // read or save.
  const int32_t status = s ? info.status : 500;
  MiniWebDoc* mw = job->miniweb;
  // The probe's status is not looked at: any answer starts the walk, while a request that fails
  // outright ends in WadFailed.
  if (job->flags & kWadProbe) {
    job->flags &= ~kWadProbe;
    if (s) crud_close(s);
    WadWriteNext(job, mw->firstPart);
    return;
  }
  if (job->manifestIn) {
    if (status >= 200 && status < 300) {
      if (info.flags & kDocGrisby) SiteListAddURL(job->target.c_str());
      const uint32_t parentModified = mw->parent ? (mw->parent->flags & kMwModified) : 0;
      mw->flags &= ~kMwModified;
      if (job->keepParentFlag && mw->parent) mw->parent->flags |= parentModified;
      // Done before the status text is built, because that text reads mw->root.
      if (job->flags & kWadFlagRelocate) {
        // Saved under a new root: the record and its pages move there.
        DocRelocate(mw, job->target.c_str(), false, false);
        mw->flags &= ~(kMwSaveAsStarted | kMwNeverSaved);
        if (MiniWebHooksGet().windowPagesChanged) MiniWebHooksGet().windowPagesChanged(mw);
      }
      DocUpdateModifiedMark(mw);
      char text[200];
      std::snprintf(text, sizeof text, "Saved %.150s", mw->root ? mw->root : "");
      SetStatus(job->window, text);
      // The pages have arrived, so they keep their cleared mark and are no longer candidates for
      // WadRestorePages.
      job->written.clear();
      // The folder now exists, so the sub-MiniWebs waiting for it can start. Their jobs are
      // counted before this one is freed, so the running count does not touch zero between parent
      // and child.
      SaveBindQueueRun(job->target.c_str(), true);
    } else {
      const std::string summary = s ? ServerErrorSummary(s) : std::string("No answer");
      char text[300];
      std::snprintf(text, sizeof text, "Save of MiniWeb Failed:\n%.200s", summary.c_str());
      Box(XvtBoxKind::Error, "Save Failed", text);
      SetStatus(job->window, "Save failed");
      WadRestorePages(job);
      SaveBindQueueRun(job->target.c_str(), false);
    }
    if (s) crud_close(s);
    WadJobFree(job);
    return;
  }
  DocPart* part = job->part;
  // The first failure goes back to the same part without a question. On the second, answer 1
  // fetches it again, and any other answer continues with the next part.
  if (status == 500) {
    if (s) crud_close(s);
    if (!(job->flags & kWadRetried)) {
      WadWriteNext(job, part);
      return;
    }
    const std::string name = url_unescape(part->name);
    const int answer =
        xvt_dm_post_ask("Retry", "Ignore", nullptr, "error reading %.80s", Tail(name.c_str(), 100));
    // Retry asks again when it fails again; Ignore leaves the part out.
    WadWriteNext(job, answer == 1 ? part : part->next);
    return;
  }
  // A part answered with another status, such as 404, adds no entry, and the walk goes on without
  // it.
  if (status == 200 && s) WadAddAnswer(job, s, info);
  if (s) crud_close(s);
  WadWriteNext(job, part->next);
}

void ManifestJobFree(ManifestJob* job) {
  if (job->body) crud_close(job->body);
  delete job;
  --g_running;
}

void ManifestSaveFailed(void* user) {
  auto* job = static_cast<ManifestJob*>(user);
  SetStatus(job->window, "Save failed");
  ManifestJobFree(job);
}

void ManifestSaveDone(void* user, int32_t key) {
  auto* job = static_cast<ManifestJob*>(user);
  CrudDocInfo info{};
  DocStream* s = crud_open(key, &info);
  const int32_t status = s ? info.status : 500;
  if (s && (info.flags & kDocGrisby)) SiteListAddURL(job->url.c_str());
  if (status == 200 || status == 204 || status == 206 || status == 201) {
    // The MiniWeb may have closed during the PUT, so the record is looked up before its flags are
    // touched.
    if (MiniWebFromData(job->miniweb)) {
      job->miniweb->flags &= ~kMwModified;
      DocUpdateModifiedMark(job->miniweb);
    }
    SetStatus(job->window, "Saved");
    if (s) crud_close(s);
    ManifestJobFree(job);
    return;
  }
  const std::string summary = s ? ServerErrorSummary(s) : std::string("No answer");
  char text[300];
  std::snprintf(text, sizeof text, "Save of MiniWeb Failed:\n%.200s", summary.c_str());
  Box(XvtBoxKind::Error, "Save Failed", text);
  if (s) crud_close(s);
  // Shows the failed status and frees the job, so the answer has to be closed first and the job
  // must not be used afterwards.
  ManifestSaveFailed(job);
}

}  // namespace

// The check is made on the unescaped name, so "%2e%2e/x" is judged as "../x". A null or empty
// name, a full URL and a name that can't be unescaped are refused.
bool WadNameSafe(const char* name) {
  if (!name || !*name || std::strstr(name, "://")) return false;
  std::string decoded;
  return crud_unescape_path(name, &decoded, true) && crud_safe_relative_name(decoded.c_str());
}

// An entry is three header lines, an empty line and then exactly length bytes, with no mark after
// them, so the length must match the data. With length 0 only the headers are written. A 0
// returned after a failed write can leave part of the entry in the writer.
int WadPutEntry(DocWriter* w, const char* name, const char* type, const void* data, size_t length) {
  if (!w) return 0;
  if (crud_printf(w, "Content-Name: %s\r\n", name) < 0) return 0;
  if (crud_printf(w, "Content-Type: %s\r\n", type) < 0) return 0;
  if (crud_printf(w, "Content-Length: %ld\r\n", static_cast<long>(length)) < 0) return 0;
  if (crud_puts(w, "\r\n") < 0) return 0;
  if (length && crud_write(w, data, static_cast<int32_t>(length)) < 0) return 0;
  return 1;
}

// The text is first put into the store as a finished document, whose key the PUT then sends.
// Without root the MiniWeb's own root is used; if that is missing or empty, nullptr comes back and
// no job is counted.
CrudRequest* MiniWebSaveManifest(MiniWebDoc* mw, const char* root, View* window) {
  if (!mw) return nullptr;
  const char* base = root ? root : mw->root;
  if (!base || !*base) return nullptr;
  auto* job = new ManifestJob;
  ++g_running;
  job->url = path_join(base, kManifestFileName);
  job->miniweb = mw;
  job->window = window;
  const std::string text = DocManifestText(mw, false, false);
  DocWriter* w = crud_new_doc(200, kManifestMimeType);
  crud_write(w, text.data(), static_cast<int32_t>(text.size()));
  const int32_t key = crud_finish(w);
  job->body = crud_open(key, nullptr);
  return crud_submit(crud_put(job->url.c_str(), nullptr, nullptr, key), ManifestSaveDone, ManifestSaveFailed, job,
                     window);
}

CrudRequest* MiniWebUploadWad(MiniWebDoc* mw, const char* target, int options, bool makeAbsolute, bool recursive,
                              View* window, void* location, bool keepParentFlag) {
  if (!mw || !mw->root || !target || !*target) return nullptr;
  // With root "/web/site", the target "/web/site/sub" leaves "/sub", which has a slash, and is
  // refused. "/web/site2" leaves "2" and passes, as does the root itself.
  if (recursive) {
    const size_t n = std::strlen(mw->root);
    if (std::strncmp(target, mw->root, n) == 0 && std::strchr(target + n, '/')) {
      xvt_dm_post_error("Error: attempt to copy MiniWeb inside itself");
      return nullptr;
    }
  }
  // Links that leave the MiniWeb are made full for any other place, asked
  // for or not: relative, they would break below the target.
  (void)makeAbsolute;
  auto* job = new WadJob;
  ++g_running;
  job->flags = kWadProbe | ((options & kWadCopy) ? kWadFlagCopy : 0) | ((options & kWadCreate) ? kWadFlagCreate : 0) |
               ((options & kWadRelocate) && !(options & kWadCopy) ? kWadFlagRelocate : 0);
  job->miniweb = mw;
  job->target = target;
  job->writer = crud_new_doc(200, kWadMimeType);
  job->window = window;
  job->location = location;
  job->keepParentFlag = keepParentFlag;
  job->recursive = recursive;
  job->options = options;
  // The probe is an ordinary GET request turned into a HEAD before it is submitted, so no body is
  // transferred.
  CrudRequest* r = crud_get(target, nullptr);
  r->flags |= kReqHead;
  return WadSubmit(job, r);
}

CrudRequest* MiniWebUploadWadDefault(MiniWebDoc* mw, const char* target, int options, bool makeAbsolute,
                                     bool recursive, View* window, void* location) {
  return MiniWebUploadWad(mw, target, options, makeAbsolute, recursive, window, location, false);
}

// Trailing slashes are removed so that exactly one joins the two names: "/web/new/" and "sub" give
// "/web/new/sub". FolderOf must give the parent's target back from this, or the record would never
// leave the queue.
void SaveBindQueueAdd(const char* target, MiniWebDoc* sub, const char* partName, int options, View* window) {
  if (!target || !sub || !partName) return;
  std::string t = target;
  while (t.size() > 1 && t.back() == '/') t.pop_back();
  SaveBindRecord r;
  r.target = t + "/" + partName;
  r.sub = sub;
  r.options = options;
  r.window = window;
  g_saveBind.push_back(r);
}

void SaveBindQueueRun(const char* folder, bool go) { SaveBindQueueRunIn(folder ? folder : "", go); }

namespace {
// Matching records leave the queue whether go is true or not; with false they are dropped without
// an upload. Uploads start only after the loop, because a job adds to and removes from this same
// queue, which would invalidate the iterator. Each one runs recursively, so deeper levels queue up
// behind it in turn.
void SaveBindQueueRunIn(const std::string& folder, bool go) {
  std::string f = folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  std::vector<SaveBindRecord> ready;
  for (auto it = g_saveBind.begin(); it != g_saveBind.end();) {
    if (FolderOf(it->target) == f) {
      ready.push_back(*it);
      it = g_saveBind.erase(it);
    } else {
      ++it;
    }
  }
  for (const SaveBindRecord& r : ready) {
    // The sub-MiniWeb may have closed while its parent was on its way.
    if (go && MiniWebFromData(r.sub))
      MiniWebUploadWad(r.sub, r.target.c_str(), r.options, false, true, r.window, nullptr, false);
  }
}
}  // namespace

int SaveBindQueueCount() { return static_cast<int>(g_saveBind.size()); }

// A queued sub-MiniWeb is not yet a running job, so SaveBindQueueCount must be read as well to
// know whether work is still waiting.
int PublishJobsRunning() { return g_running; }
