#include "crud/queries.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/internal_error.h"
#include "base/url.h"
#include "crud/credential.h"
#include "crud/crud_util.h"
#include "crud/request.h"
#include "crud/task.h"

namespace {

CrudQueryHooks g_hooks;
int g_busy_display = 1;
char g_status[256];

bool Classify(const CrudRequest* r, CrudJobInfo* job) {
  *job = CrudJobInfo{};
  return g_hooks.classify && g_hooks.classify(r, job) && job->kind != CrudJobKind::None;
}

bool Within(void* view, void* window) {
  if (view == window) return true;
  return view && window && g_hooks.view_within && g_hooks.view_within(view, window);
}

// URLs equal like url_compare: one trailing "/" on either side is ignored.
bool UrlEqual(const char* a, const char* b) {
  if (!a || !b) return false;
  size_t la = strlen(a), lb = strlen(b);
  if (la && a[la - 1] == '/' && strstr(a, "://")) --la;
  if (lb && b[lb - 1] == '/' && strstr(b, "://")) --lb;
  return la == lb && strncmp(a, b, la) == 0;
}

void Abort(void* window, CrudRequest* r, const CrudJobInfo* job) {
  if (g_hooks.before_abort) g_hooks.before_abort(window, r, job);
  crud_abort(r);
  if (g_hooks.set_status) g_hooks.set_status(window, r->status);
}

template <typename Fn>
CrudRequest* Walk(CrudRequest* first, Fn fn) {
  for (CrudRequest* r = first; r && r->type != kCrudQueueHead;) {
    CrudRequest* next = r->next;
    if (fn(r)) return r;
    r = next;
  }
  return nullptr;
}

}  // namespace

CrudQueryHooks* CrudQueryHooksGet() { return &g_hooks; }

int AbortWindowRequests(void* window, int mode, const void* spared) {
  int found = 0;
  Walk(crud_active_queue(), [&](CrudRequest* r) {
    if (r->flags & kReqDone) return false;
    CrudJobInfo job;
    bool known = Classify(r, &job);
    if (known && job.kind == CrudJobKind::PageFetch) {
      if (job.completed || (spared && job.job == spared)) return false;
      bool mine = job.window == window || job.style ||
                  (job.window && window && g_hooks.same_toolkit_window &&
                   g_hooks.same_toolkit_window(job.window, window));
      if (!mine) return false;
      if (mode == 0) return (found = 1) != 0;
      bool abort = mode == 1 || (mode == 4 && job.fetch_kind == -1) ||
                   ((mode == 2 || mode == 3) && !job.copy_dest && (mode == 2 || !job.new_window));
      if (abort) Abort(window, r, &job);
      return false;
    }
    if (known && job.kind == CrudJobKind::PageSave) {
      if (job.window != window) return false;
      if (mode == 0) return (found = 1) != 0;
      bool link_service = job.url && strstr(job.url, "/Ry/WendLink");
      if (mode == 1 || ((mode == 2 || mode == 3) && !link_service)) Abort(window, r, &job);
      return false;
    }
    if (r->owner == window && window) {
      if (mode == 0) return (found = 1) != 0;
      Abort(window, r, known ? &job : nullptr);
    }
    return false;
  });
  return mode == 0 ? found : 0;
}

int AbortWindowRequestsExcept(void* window, int mode, const char* url) {
  const void* spared = nullptr;
  if (url) {
    if (CrudRequest* r = FindPageFetch(url)) {
      CrudJobInfo job;
      if (Classify(r, &job)) spared = job.job;
    }
  }
  return AbortWindowRequests(window, mode, spared);
}

int CountPendingSaves() {
  int n = 0;
  auto count = [&](CrudRequest* r) {
    CrudJobInfo job;
    if (Classify(r, &job) && (job.kind == CrudJobKind::PageSave || job.kind == CrudJobKind::PutDoc)) ++n;
    return false;
  };
  Walk(crud_active_queue(), count);
  Walk(crud_pending_queue(), count);
  return n;
}

CrudRequest* FindWindowRequest(void* window) {
  auto mine = [&](CrudRequest* r) { return r->owner == window; };
  if (CrudRequest* r = Walk(crud_active_queue(), mine)) return r;
  return Walk(crud_pending_queue(), mine);
}

void WaitForWindowRequests(void* window) {
  if (InRunTasks()) {
    ReportInternalError("Recursive call to RunTasks");
    return;
  }
  crud_start_scheduler();
  while (FindWindowRequest(window)) {
    if (InRunTasks()) {
      ReportInternalError("Recursive call to RunTasks");
      return;
    }
    RunTasksStep();
  }
}

int FindMiniWebOpFetch(void* miniweb, int mode) {
  int kind = 0;
  void* mw_window = g_hooks.miniweb_window ? g_hooks.miniweb_window(miniweb) : nullptr;
  Walk(crud_active_queue(), [&](CrudRequest* r) {
    if (r->flags & kReqDone) return false;
    CrudJobInfo job;
    if (!Classify(r, &job) || job.kind != CrudJobKind::PageFetch || job.completed) return false;
    if (job.fetch_kind < 6 || job.fetch_kind > 13) return false;
    bool mine = job.window ? (mw_window && job.window == mw_window) ||
                                 (g_hooks.window_in_miniweb && g_hooks.window_in_miniweb(job.window, miniweb))
                           : job.url && g_hooks.url_in_miniweb && g_hooks.url_in_miniweb(job.url, miniweb);
    if (!mine) return false;
    if (mode == 1) Abort(job.window, r, &job);
    kind = job.fetch_kind;
    return true;
  });
  return kind;
}

CrudRequest* FindMiniWebRequest(void* miniweb) {
  void* w = g_hooks.miniweb_window ? g_hooks.miniweb_window(miniweb) : nullptr;
  CrudRequest* r = w ? FindWindowRequest(w) : nullptr;
  if (!r && g_hooks.miniweb_parts_request) r = g_hooks.miniweb_parts_request(miniweb);
  return r;
}

void WaitForMiniWebRequests(void* miniweb) {
  if (InRunTasks()) {
    ReportInternalError("Recursive call to RunTasks");
    return;
  }
  crud_start_scheduler();
  void* w = g_hooks.miniweb_window ? g_hooks.miniweb_window(miniweb) : nullptr;
  while (w ? FindMiniWebRequest(miniweb) != nullptr : (crud_busy() || AuthPending())) {
    // Requests made and never submitted do not move by task passes.
    if (crud_active_queue()->type == kCrudQueueHead && !AuthPending()) break;
    RunTasksStep();
  }
}

int WindowRequestStatusSetBusy(int on) {
  int old = g_busy_display;
  g_busy_display = on;
  return old;
}

const char* WindowRequestStatus(void* window) {
  int count = 0;
  const CrudRequest* first = nullptr;
  std::string subject;
  Walk(crud_active_queue(), [&](CrudRequest* r) {
    CrudJobInfo job;
    if (!Classify(r, &job)) return false;
    bool concerns = false;
    switch (job.kind) {
      case CrudJobKind::PageFetch:
        concerns = !job.completed && Within(job.window, window);
        break;
      case CrudJobKind::PageSave:
      case CrudJobKind::Lock:
      case CrudJobKind::PutDoc:
        concerns = Within(job.window, window);
        break;
      case CrudJobKind::ManifestSave:
        concerns = job.window && job.window == window;
        break;
      case CrudJobKind::DiscardReload:
        concerns = job.window == window;
        break;
      default:
        break;
    }
    // A request that ended (aborted, or answered and waiting to be freed)
    // is no longer outstanding.
    if (!concerns || (r->flags & kReqDone)) return false;
    if (!first) {
      first = r;
      const char* s = job.subject ? job.subject : job.url;
      subject = s ? s : "";
    }
    ++count;
    return false;
  });
  if (g_busy_display && g_hooks.show_busy) g_hooks.show_busy(window, count);
  if (!count) return nullptr;
  if (count == 1) snprintf(g_status, sizeof g_status, "%.80s %.80s", first->status, str_tail(subject.c_str(), 80));
  else snprintf(g_status, sizeof g_status, "%d requests outstanding", count);
  return g_status;
}

int IsURLBeingWritten(const char* url) {
  return Walk(crud_active_queue(), [&](CrudRequest* r) {
           CrudJobInfo job;
           if (!Classify(r, &job)) return false;
           if (job.kind == CrudJobKind::PageFetch) return !job.completed && job.copy_dest && UrlEqual(job.copy_dest, url);
           if (job.kind == CrudJobKind::PutDoc || job.kind == CrudJobKind::PageSave) return UrlEqual(job.url, url);
           return false;
         }) != nullptr;
}

int IsURLPrefixBusy(const char* text) {
  return Walk(crud_active_queue(), [&](CrudRequest* r) {
           CrudJobInfo job;
           if (!Classify(r, &job)) return false;
           const char* u = nullptr;
           if (job.kind == CrudJobKind::WadUpload) u = job.url;
           else if (job.kind == CrudJobKind::Delete) u = r->url;
           else if (job.kind == CrudJobKind::PageFetch && !job.completed) u = r->url;
           return u && skip_prefix(text, u) != nullptr;
         }) != nullptr;
}

CrudRequest* FindPageFetch(const char* url) {
  if (!url) return nullptr;
  std::string want = url;
  size_t hash = want.find('#');
  if (hash != std::string::npos) want.resize(hash);
  return Walk(crud_active_queue(), [&](CrudRequest* r) {
    if ((r->flags & kReqDone) || r->type != kCrudGet) return false;
    CrudJobInfo job;
    return Classify(r, &job) && job.kind == CrudJobKind::PageFetch && !job.completed && UrlEqual(job.url, want.c_str());
  });
}
