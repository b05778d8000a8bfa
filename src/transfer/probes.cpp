/*
 * Sends HEAD, OPTIONS, LOCK, UNLOCK and DELETE requests and turns their answers into results,
 * server records and messages. A starter hands crud_submit a heap job and two callbacks, and the
 * callback that runs frees the job. HEAD answers land in one shared result and one shared type
 * buffer, which the waiting callers read once the request is finished, so a later probe overwrites
 * an earlier answer. What a server accepts is kept per root in a table that the permission queries
 * read without sending anything. Work on windows and open pages goes through hooks that may be
 * absent.
 */
#include "transfer/probes.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/encoding.h"
#include "base/internal_error.h"
#include "base/mem.h"
#include "base/path.h"
#include "base/url.h"
#include "crud/credential.h"
#include "crud/request.h"
#include "crud/store.h"
#include "crud/task.h"
#include "document/page.h"
#include "platform/toolkit/xvt_dm.h"
#include "transfer/fetch.h"
#include "transfer/page_save.h"

namespace {

ProbeHooks g_hooks;

// The last probe's answer: -1 while waiting, 1 exists, 0 not, -2 lost.
int32_t g_result = 0;
// Filled by URLProbeDone for every HEAD answer and handed out directly by URLContentType, so a
// caller that needs the type beyond the next probe has to copy it.
char g_type[40] = "";
// Points at the flag of the caller whose wait is running, not at storage of its own; URLProbeWait
// puts the previous pointer back on both ways out of its loop.
int32_t* g_stop = nullptr;
bool g_waiting_with_window = false;

struct ServerCaps {
  std::string root;
  uint32_t bits;  // 1 PUT allowed, 2 LOCK allowed
};
std::vector<ServerCaps> g_caps;

struct LockJob {
  std::string url;  // escaped
  View* window;
  bool lock;
};

struct ProbeJob {
  std::string url;
};

void SetStatus(View* v, const char* text) {
  const TransferHooks& h = TransferHooksGet();
  if (v && h.setStatus && (!h.viewIsLive || h.viewIsLive(v))) h.setStatus(v, text);
}

// The server root: the URL cut before the first "/" after "://" (the whole
// URL when there is none); "" without "://".
std::string RootOf(const char* url) {
  if (!url) return {};
  const char* sep = std::strstr(url, "://");
  if (!sep) return {};
  const char* slash = std::strchr(sep + 3, '/');
  return slash ? std::string(url, static_cast<size_t>(slash - url)) : std::string(url);
}

// The pointer leads into g_caps, so it holds only until ServerCapsRecord adds an entry or the
// table is cleared.
const ServerCaps* CapsFind(const char* url) {
  if (!url) return nullptr;
  for (const ServerCaps& c : g_caps)
    if (mystrnicmp(c.root.c_str(), url, c.root.size()) == 0) return &c;
  return nullptr;
}

void URLProbeDone(void* user, int32_t key) {
  auto* job = static_cast<ProbeJob*>(user);
  CrudDocInfo info{};
  DocStream* s = crud_open(key, &info);
  const int32_t status = s ? info.status : 0;
  // A server that failed (a time-out is answered 500 here) or no answer at
  // all says nothing about the page: -2, told apart from a page not there.
  g_result = (!s || status >= 500) ? -2 : (status >= 200 && status <= 399) ? 1 : 0;
  std::snprintf(g_type, sizeof g_type, "%.39s", s && info.mime_type ? info.mime_type : "");
  if (s) crud_close(s);
  delete job;
}

// Leaves g_type alone, which is why URLContentType empties it before starting a probe.
void URLProbeAborted(void* user) {
  g_result = -2;
  delete static_cast<ProbeJob*>(user);
}

void ServerProbeDone(void* user, int32_t key) {
  auto* job = static_cast<ProbeJob*>(user);
  CrudDocInfo info{};
  DocStream* s = crud_open(key, &info);
  if (s) {
    ServerCapsRecord(job->url.c_str(), &info);
    crud_close(s);
  }
  delete job;
}

void ServerProbeFree(void* user) { delete static_cast<ProbeJob*>(user); }

// The last `n` characters of a text.
const char* Tail(const char* text, size_t n) {
  const size_t len = std::strlen(text);
  return text + (len > n ? len - n : 0);
}

void LockJobFree(void* user) { delete static_cast<LockJob*>(user); }

void LockDone(void* user, int32_t key) {
  auto* job = static_cast<LockJob*>(user);
  CrudDocInfo info{};
  DocStream* s = crud_open(key, &info);
  const int32_t status = s ? info.status : 1401;
  // The page is looked up by URL only now, because it may have been closed while the request ran;
  // without one, the status text or the box still reports the outcome.
  DocInfo* page = PageFind(job->url.c_str(), nullptr, nullptr);
  if (status >= 200 && status < 300) {
    SetStatus(job->window, job->lock ? "Page locked" : "Page unlocked");
    // An empty lock owner is passed on as null, so the page has one form for "not locked".
    if (page) PageSetLockedBy(page, info.locked_by && *info.locked_by ? info.locked_by : nullptr);
  } else {
    const std::string summary = s ? ServerErrorSummary(s) : std::string();
    if (page) std::snprintf(page->saveMessage, sizeof page->saveMessage, "%s", summary.c_str());
    char text[400];
    // Tail returns a pointer into its argument, so the unescaped text needs a named string that
    // lives until the message is formatted.
    const std::string unescaped = url_unescape(job->url.c_str());
    std::snprintf(text, sizeof text, "%s of %.80s failed\n%.80s", job->lock ? "LOCK" : "UNLOCK",
                  Tail(unescaped.c_str(), 80), page ? page->saveMessage : "");
    XvtModalBox box;
    box.kind = XvtBoxKind::Error;
    box.title = job->lock ? "LOCK Failed" : "UNLOCK Failed";
    box.text = text;
    box.buttons[0] = "OK";
    box.nbuttons = 1;
    xvt_dm_run_box(box);
  }
  if (s) crud_close(s);
  delete job;
}

CrudRequest* LockRequest(const char* url, View* window, bool lock) {
  if (!url || !*url) return nullptr;
  const char* escaped = url_escape_8bit(url);
  if (!escaped) return nullptr;
  // The job holds its own copy of the escaped URL, and both callbacks delete the job, so it must
  // not be touched once it is submitted.
  auto* job = new LockJob{escaped, window, lock};
  CrudRequest* r = lock ? crud_lock(job->url.c_str(), nullptr, nullptr, 0)
                        : crud_unlock(job->url.c_str(), nullptr, nullptr, 0);
  return crud_submit(r, LockDone, LockJobFree, job, window);
}

void ShowMessage(const char* title, const char* text) {
  XvtModalBox box;
  box.kind = XvtBoxKind::Error;
  box.title = title;
  box.text = text;
  box.buttons[0] = "OK";
  box.nbuttons = 1;
  xvt_dm_run_box(box);
}

// Serves both as the request's failure callback and as DeleteDone's path for a refused DELETE. It
// frees the URL, so a caller must return at once. Without a hook, `removed` stays false and the
// general "Cannot Delete" message is shown.
void DeleteFailed(void* user) {
  auto* url = static_cast<std::string*>(user);
  bool removed = false;
  const int handled = g_hooks.deleteFailed ? g_hooks.deleteFailed(url->c_str(), &removed) : 0;
  if (!handled) {
    char text[200];
    if (removed) {
      std::snprintf(text, sizeof text, "URL %.100s does not exist", Tail(url->c_str(), 100));
      ShowMessage("Non-Existant", text);
    } else {
      std::snprintf(text, sizeof text, "Cannot Delete %.100s.", Tail(url->c_str(), 100));
      ShowMessage("Delete Failed!", text);
    }
  }
  delete url;
}

void DeleteDone(void* user, int32_t key) {
  auto* url = static_cast<std::string*>(user);
  CrudDocInfo info{};
  DocStream* s = crud_open(key, &info);
  const int32_t status = s ? info.status : 1401;
  if (s) crud_close(s);
  if (status != 200 && status != 205) {
    DeleteFailed(url);
    return;
  }
  // An installed hook takes over the whole follow-up, including open pages; the direct close is
  // only the fallback.
  if (g_hooks.deleted) {
    g_hooks.deleted(url->c_str());
  } else if (DocInfo* page = PageFind(url->c_str(), nullptr, nullptr)) {
    PageCloseNoAsk(page);
  }
  // Drops the versions remembered for the deleted URL, so that a later save there does not name
  // one that is gone.
  version_forget_prefix(url->c_str());
  delete url;
}

}  // namespace

ProbeHooks& ProbeHooksGet() { return g_hooks; }

CrudRequest* URLProbeStart(const char* url) {
  auto* job = new ProbeJob{url ? url : ""};
  CrudRequest* r = crud_get(job->url.c_str(), nullptr);
  // Must be set before the submit, as it is what makes this GET ask for the headers only.
  r->flags |= kReqHead;
  return crud_submit(r, URLProbeDone, URLProbeAborted, job, nullptr);
}

int URLProbeWait(URLProbe* probe) {
  if (InRunTasks()) {
    ReportInternalError("Recursive call to RunTasks");
    return 0;
  }
  if (!probe || !probe->url) return 0;
  View* window = probe->window;
  // The window may go while the loop runs events: it is looked up again
  // before each step of its busy animation.
  const TransferHooks& transfer = TransferHooksGet();
  auto live = [&] { return window && (!transfer.viewIsLive || transfer.viewIsLive(window)); };
  if (live() && g_hooks.busyStart) g_hooks.busyStart(window);
  crud_start_scheduler();
  // Set before the request starts, so that an answer stored by a callback is not overwritten by
  // the waiting mark.
  g_result = -1;
  CrudRequest* r = URLProbeStart(probe->url);
  int32_t* saved = g_stop;
  g_stop = probe->stop;
  const TaskHooks* th = TaskHooksGet();
  long passes = 0;
  auto stopped = [&] { return probe->stop && *probe->stop; };
  while (crud_queue_of(r)) {
    if (window) g_waiting_with_window = true;
    RunTasksStep();
    g_waiting_with_window = false;
    // A stop asked for in the progress display is carried over to the caller's flag, so both kinds
    // of stop end the loop in one place. A probe without a flag cannot be stopped this way.
    if (th->progress_active && th->progress_active() && th->progress_stop_asked && th->progress_stop_asked() &&
        probe->stop)
      *probe->stop = 1;
    if (stopped()) {
      // The last pass may already have finished the request, so the queue is checked again before
      // aborting. A stop gives 0 even if an answer arrived in that same pass.
      if (crud_queue_of(r)) crud_abort(r);
      g_stop = saved;
      if (live() && g_hooks.busyStop) g_hooks.busyStop(window);
      return 0;
    }
    // Steps the animation on passes 0, 301, 602 and so on, since a pass can be very short.
    if (live() && g_hooks.busyStep && passes % 301 == 0) g_hooks.busyStep(window);
    ++passes;
  }
  g_stop = saved;
  if (live() && g_hooks.busyStop) g_hooks.busyStop(window);
  // A request that left the queues without an answer or its clean-up was
  // lost: as a request freed unfinished, never as "still waiting".
  return g_result == -1 ? -2 : g_result;
}

int32_t* URLProbeStopFlag() { return g_stop; }
bool URLProbeWaitingWithWindow() { return g_waiting_with_window; }

int URLExists(const char* pathOrUrl) {
  if (!pathOrUrl || !*pathOrUrl) return 0;
  if (!std::strstr(pathOrUrl, "://")) return fsys_exists(pathOrUrl) ? 1 : 0;
  URLProbe probe;
  probe.url = pathOrUrl;
  const int result = URLProbeWait(&probe);
  // A failed server or a lost request counts as "does not exist" here; callers that need the
  // difference use URLProbeWait.
  return result == -2 ? 0 : result;
}

const char* URLContentType(const char* url) {
  g_type[0] = 0;
  if (!url || !*url) return g_type;
  if (InRunTasks()) {
    ReportInternalError("Recursive call to RunTasks");
    return g_type;
  }
  crud_start_scheduler();
  SyncLoop(URLProbeStart(url));
  return g_type;
}

void SiteListAddURL(const char* url) {
  const std::string root = RootOf(url);
  if (root.empty()) return;
  if (g_hooks.siteListAdd) g_hooks.siteListAdd(root.c_str());
}

bool ServerCapsKnown(const char* url) { return CapsFind(url) != nullptr; }

int ServerAllowsLock(const char* url) {
  // An unknown server gives 0 just like one that refuses LOCK; ServerCapsKnown tells the two
  // apart.
  const ServerCaps* c = CapsFind(url);
  return c && (c->bits & 2) ? 1 : 0;
}

int ServerAllowsPut(const char* url) {
  // The known-sites list is asked first, so a listed site allows PUT whatever the table says.
  if (url && g_hooks.siteListHas && g_hooks.siteListHas(url)) return 1;
  const ServerCaps* c = CapsFind(url);
  return c && (c->bits & 1) ? 1 : 0;
}

void ServerCapsRecord(const char* url, const CrudDocInfo* info) {
  // The first record of a server stays: once CapsFind matches, later answers change nothing.
  if (!url || !info || !is_url(url) || !std::strstr(url, "://") || CapsFind(url)) return;
  const std::string root = RootOf(url);
  if (root.empty()) return;
  // A server that accepts both PUT and LOCK gets 1 + 2 = 3.
  const uint32_t bits = ((info->flags & kDocPutAllowed) ? 1u : 0u) | ((info->flags & kDocLockAllowed) ? 2u : 0u);
  if (g_caps.size() == g_caps.capacity()) g_caps.reserve(g_caps.size() + 10);
  g_caps.push_back({root, bits});
  // Called after the entry is stored, so a hook that asks ServerAllowsLock already gets the new
  // answer.
  if ((bits & 2) && g_hooks.lockAllowed) g_hooks.lockAllowed(root.c_str());
}

// Does not wait: 0 also means that a probe has just been sent, and its result shows up later
// through the table.
int ServerProbe(const char* url, const char* asked) {
  if (!url || !is_url(url) || !std::strstr(url, "://") || !skip_prefix("http://", url)) return 0;
  if (CapsFind(url)) return 1;
  const std::string root = RootOf(url);
  if (root.empty()) return 0;
  auto* job = new ProbeJob{root + "/*"};
  (void)asked;  // the asked URL only names the probe in status texts
  CrudRequest* r = crud_options(job->url.c_str());
  crud_submit(r, ServerProbeDone, ServerProbeFree, job, nullptr);
  return 0;
}

CrudRequest* PageLock(const char* url, View* window) { return LockRequest(url, window, true); }
CrudRequest* PageUnlock(const char* url, View* window) { return LockRequest(url, window, false); }

CrudRequest* DeleteURL(const char* url) {
  if (!url || !*url) return nullptr;
  auto* copy = new std::string(url);
  return crud_submit(crud_delete(url), DeleteDone, DeleteFailed, copy, nullptr);
}

// Installed hooks stay in place, so a test that sets them has to clear them itself.
void ServerCapsTestReset() {
  g_caps.clear();
  g_result = 0;
  g_type[0] = 0;
  g_stop = nullptr;
}

int ServerCapsCount() { return static_cast<int>(g_caps.size()); }
