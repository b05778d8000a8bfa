#include "crud/request.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/mem.h"
#include "base/url.h"
#include "crud/credential.h"
#include "crud/crud_util.h"
#include "crud/dispatch.h"
#include "crud/form_access.h"
#include "crud/mime.h"
#include "crud/queries.h"
#include "crud/store.h"
#include "crud/task.h"
#include "platform/net/sock.h"

namespace {

CrudRequest g_pending_head, g_active_head, g_prefetch_head;
CrudRequest* g_insert = nullptr;
bool g_heads_ready = false;
int g_running = 0;
int g_max_active = 6;
int g_cache_gets = 1;
Task* g_scheduler = nullptr;

void InitHead(CrudRequest* h) {
  memset(h, 0, sizeof *h);
  h->type = kCrudQueueHead;
  h->next = h->prev = h;
}

void Heads() {
  if (g_heads_ready) return;
  InitHead(&g_pending_head);
  InitHead(&g_active_head);
  InitHead(&g_prefetch_head);
  g_insert = &g_prefetch_head;
  g_heads_ready = true;
}

void Unlink(CrudRequest* r) {
  if (r->next) {
    r->next->prev = r->prev;
    r->prev->next = r->next;
  }
  r->next = r->prev = nullptr;
}

bool InQueue(CrudRequest* head, CrudRequest* r) {
  for (CrudRequest* q = head->next; q != head; q = q->next)
    if (q == r) return true;
  return false;
}

// Status lines are shown to the user: a password written into the URL
// ("ftp://user:password@host/") is masked first.
void SetStatus(CrudRequest* r, const char* fmt) {
  const char* target = crud_request_target(r);
  std::string shown = net_mask_line(target ? target : "", target ? strlen(target) : 0);
  snprintf(r->status, sizeof r->status, fmt, str_tail(shown.c_str(), 100));
}

bool SameHost(const char* a, const char* b) {
  return mystricmp(crud_url_host_part(a).c_str(), crud_url_host_part(b).c_str()) == 0;
}

bool IsNetworkUrl(const char* url) {
  return url && strstr(url, "://") && !skip_prefix("internal://", url) && !skip_prefix("file://", url);
}

class RequestTask : public Task {
 public:
  explicit RequestTask(CrudRequest* r) : Task(nullptr), request_(r) {
    ++g_running;
    if ((r->flags & kReqAuthGiveUp) && r->auth_answer) {
      const int32_t answer = r->auth_answer;
      r->auth_answer = 0;
      Complete(answer);
      return;
    }
    if (r->flags & kReqDone) {
      // Stopped before it started: nothing is carried out.
      Complete(0);
      return;
    }
    doc_ = crud_dispatch(r);
    if (r->task) r->task->flags |= kTaskHeld;
    if (doc_) {
      Complete(doc_);
    } else if (!r->task) {
      // A handler that neither answered nor attached a task.
      Complete(crud_error_page("no answer from handler"));
    }
  }

  int Step() override {
    CrudRequest* r = request_;
    Task* p = r->task;
    if (!(r->flags & kReqDone) && p && !(p->flags & kTaskDone)) {
      if ((p->flags & kTaskProgressed) && p->result && r->on_progress) r->on_progress(r->user, p->result);
      return Wait(p->result);
    }
    Complete(p ? p->result : 0);
    return 0;
  }

 private:
  void DropTask() {
    if (request_->task) {
      request_->task->Destroy(1);
      request_->task = nullptr;
    }
  }

  // Follows a 301 or 302; false when the target is refused.
  bool Redirect(CrudDocument* d, std::string* refused) {
    CrudRequest* r = request_;
    const char* from = crud_request_target(r);
    std::string target = crud_url_resolve(from, d->mime_type);
    bool from_wire = d->tag == 2;
    bool allowed;
    if (r->redirects >= kCrudMaxRedirects) {
      allowed = false;
    } else if (from_wire) {
      allowed = crud_is_web_url(target.c_str());
    } else if (IsNetworkUrl(from)) {
      allowed = crud_is_web_url(target.c_str()) || skip_prefix("internal://resource/", target.c_str());
    } else {
      allowed = true;
    }
    if (allowed && r->type == kCrudPut && !SameHost(from, target.c_str())) allowed = false;
    if (!allowed) {
      *refused = target;
      return false;
    }
    DropTask();
    if (r->form) {
      r->form = nullptr;
      r->body = 0;
    }
    myfree(r->url);
    myfree(r->fragment);
    r->fragment = nullptr;
    size_t hash = target.find('#');
    size_t q = target.find('?');
    if (hash != std::string::npos && (q == std::string::npos || q < hash)) {
      r->fragment = mystrdup(target.c_str() + hash + 1);
      target.resize(hash);
    }
    r->url = mystrdup(target.c_str());
    r->credential = credential_for_url(r->url);  // never carried to another place
    ++r->redirects;
    return true;
  }

  void Complete(int32_t doc) {
    CrudRequest* r = request_;
    --g_running;
    CrudDocument* d = doc ? crud_find_doc(doc) : nullptr;
    if (d && !(r->flags & kReqDone)) {
      if ((d->status == 301 || d->status == 302) && (r->type == kCrudGet || r->type == kCrudPut)) {
        std::string refused;
        if (Redirect(d, &refused)) {
          crud_drop_unused(doc);
          Finish(0);
          return;
        }
        crud_drop_unused(doc);
        doc = crud_status_page_fmt(403, "Redirect Refused", "refused to follow the redirect to %s",
                                   str_tail(refused.c_str(), 100));
        d = crud_find_doc(doc);
      } else if ((d->status == 401 || d->status == 407) && AuthHooksGet()->open && !(r->flags & kReqAuthGiveUp)) {
        int proxy = d->status == 407;
        // Some proxies refuse their password with 401, as a site would. Once
        // the site's password was asked for and the answer is 401 again, the
        // proxy's stored password is the one asked for next, so either can
        // be put right in the same run.
        if (d->status == 401 && (r->flags & kReqProxyCredentialSent) && AuthIsRetry(r->url)) proxy = 1;
        DropTask();
        // Kept for a Cancel of the prompt; a newer refusal replaces it.
        if (r->auth_answer && r->auth_answer != doc) crud_drop_unused(r->auth_answer);
        r->auth_answer = doc;
        crud_requeue_auth(r);
        AuthRequest(r, proxy);
        Finish(0);
        return;
      }
    }
    if (d && d->status != 401 && d->status != 407) AuthNoteAnswered(r->url);
    r->flags |= kReqDone;
    bool cached = false;
    if (g_cache_gets && r->type == kCrudGet && d && d->length == r->content_length) {
      crud_cache_doc(doc, r->url, r->credential);
      cached = crud_cached_key(r->url, r->credential, 1) == doc;
    }
    bool delivered = false;
    if (doc && r->on_complete) {
      r->on_complete(r->user, doc);
      r->on_cleanup = nullptr;
      delivered = true;
    }
    DropTask();
    crud_free_request(r);
    request_ = nullptr;
    // An answer that nobody received and nobody caches would never be freed.
    if (doc && !delivered && !cached) crud_drop_unused(doc);
    Finish(doc);
  }

  CrudRequest* request_;
  int32_t doc_ = 0;
};

class SchedulerTask : public Task {
 public:
  SchedulerTask() : Task(nullptr) {}
  ~SchedulerTask() override { g_scheduler = nullptr; }
  int Step() override {
    Walk(&g_active_head);
    Walk(&g_prefetch_head);
    crud_expire();
    return Wait(0);
  }

 private:
  static void Walk(CrudRequest* head) {
    for (CrudRequest* r = head->next; r != head && g_running < g_max_active;) {
      CrudRequest* next = r->next;
      if (!r->task) new RequestTask(r);
      r = next;
    }
  }
};

}  // namespace

const char* crud_request_target(const CrudRequest* r) {
  if (!r) return nullptr;
  return r->url ? r->url : crud_form_action(r->form);
}

CrudRequest* crud_new_request(int32_t type, Credential* cred, const char* url, NameValueList* form, int32_t body,
                              CrudCompleteFn on_complete, void* user) {
  Heads();
  auto* r = static_cast<CrudRequest*>(myalloc(sizeof(CrudRequest)));
  r->type = type;
  r->url = url ? mystrdup(url) : nullptr;
  r->form = form;
  r->body = body;
  r->on_complete = on_complete;
  r->user = user;
  r->credential = cred ? cred : credential_for_url(url ? url : crud_form_action(form));
  crud_queue_move(r, g_pending_head.next);
  return r;
}

CrudRequest* crud_put_new(const char* url, Credential* cred, NameValueList* form, int32_t body) {
  return crud_new_request(kCrudCreate, cred, url, form, body, nullptr, nullptr);
}
CrudRequest* crud_put(const char* url, Credential* cred, NameValueList* form, int32_t body) {
  return crud_new_request(kCrudPut, cred, url, form, body, nullptr, nullptr);
}
CrudRequest* crud_lock(const char* url, Credential* cred, NameValueList* form, int32_t body) {
  CrudRequest* r = crud_put(url, cred, form, body);
  r->flags |= kReqLock;
  return r;
}
CrudRequest* crud_unlock(const char* url, Credential* cred, NameValueList* form, int32_t body) {
  CrudRequest* r = crud_put(url, cred, form, body);
  r->flags |= kReqUnlock;
  return r;
}
CrudRequest* crud_delete(const char* url) {
  return crud_new_request(kCrudDelete, nullptr, url, nullptr, 0, nullptr, nullptr);
}
CrudRequest* crud_get(const char* url, NameValueList* form) {
  return crud_new_request(kCrudGet, nullptr, url, form, 0, nullptr, nullptr);
}
CrudRequest* crud_options(const char* url) {
  CrudRequest* r = crud_get(url, nullptr);
  r->flags |= kReqOptions;
  return r;
}
CrudRequest* crud_browse(const char* url) {
  return crud_new_request(kCrudBrowse, nullptr, url, nullptr, 0, nullptr, nullptr);
}
CrudRequest* crud_mkdir(const char* url) {
  return crud_new_request(kCrudMkdir, nullptr, url, nullptr, 0, nullptr, nullptr);
}

CrudRequest* crud_prefetch(const char* url) {
  Heads();
  if (!url) {
    g_insert = g_prefetch_head.next;
    return nullptr;
  }
  CrudRequest* r = crud_get(url, nullptr);
  crud_queue_move(r, g_insert);
  return r;
}

CrudRequest* crud_submit(CrudRequest* r, CrudCompleteFn on_complete, CrudCleanupFn on_cleanup, void* user,
                         void* owner) {
  if (!r) return nullptr;
  Heads();
  r->on_complete = on_complete;
  r->on_cleanup = on_cleanup;
  r->user = user;
  r->owner = owner;
  crud_queue_move(r, &g_active_head);
  return r;
}

int crud_abort(CrudRequest* r) {
  if (!r) return 0;
  SetStatus(r, "aborted %s");
  r->flags |= kReqDone;
  return 1;
}

void crud_requeue_auth(CrudRequest* r) {
  Heads();
  SetStatus(r, "authenticating %s");
  crud_queue_move(r, &g_pending_head);
}

void crud_auth_give_up(CrudRequest* r) {
  if (!r) return;
  if (r->auth_answer && crud_find_doc(r->auth_answer) && !(r->flags & kReqDone)) {
    Heads();
    r->flags |= kReqAuthGiveUp;
    crud_queue_move(r, &g_active_head);
    return;
  }
  crud_abort(r);
  crud_requeue(r);
}

CrudRequest* crud_requeue(CrudRequest* r) {
  if (!r) return nullptr;
  if (r->flags & kReqDone) {
    crud_free_request(r);
    return nullptr;
  }
  r->credential = credential_for_url(crud_request_target(r));
  crud_queue_move(r, &g_active_head);
  return r;
}

void crud_free_request(CrudRequest* r) {
  if (!r) return;
  if (r->on_cleanup) {
    CrudCleanupFn fn = r->on_cleanup;
    r->on_cleanup = nullptr;
    fn(r->user);
  }
  if (g_insert == r) g_insert = &g_prefetch_head;
  Unlink(r);
  if (r->task) {
    r->task->Destroy(1);
    r->task = nullptr;
  }
  if (r->auth_answer) crud_drop_unused(r->auth_answer);
  myfree(r->url);
  myfree(r->fragment);
  myfree(r->refresh);
  myfree(r);
}

void crud_queue_move(CrudRequest* r, CrudRequest* node) {
  if (g_insert == r) g_insert = r->next && r->next != r ? r->next : &g_prefetch_head;
  Unlink(r);
  r->next = node;
  r->prev = node->prev;
  node->prev->next = r;
  node->prev = r;
}

CrudRequest* crud_active_queue() { Heads(); return g_active_head.next; }
CrudRequest* crud_prefetch_queue() { Heads(); return g_prefetch_head.next; }
CrudRequest* crud_pending_queue() { Heads(); return g_pending_head.next; }

int crud_busy() {
  Heads();
  return g_active_head.next != &g_active_head || g_pending_head.next != &g_pending_head;
}

int crud_queue_of(CrudRequest* r) {
  Heads();
  if (!r) return 0;
  if (InQueue(&g_active_head, r)) return 1;
  if (InQueue(&g_pending_head, r)) return 2;
  return 0;
}

void crud_start_scheduler() {
  Heads();
  if (!g_scheduler) g_scheduler = new SchedulerTask();
}

int crud_set_max_active(int n) {
  int old = g_max_active;
  g_max_active = n;
  return old;
}

int crud_set_cache_gets(int flag) {
  int old = g_cache_gets;
  g_cache_gets = flag;
  return old;
}

void crud_run_all() {
  Heads();
  crud_start_scheduler();
  // Only the active queue moves by task passes; requests made and never
  // submitted, or parked behind a password prompt, would wait forever.
  while (crud_busy() && g_active_head.next != &g_active_head && !InRunTasks()) RunTasks();
}

int crud_running_count() { return g_running; }

void CrudTestReset() {
  Heads();
  for (CrudRequest* head : {&g_pending_head, &g_active_head, &g_prefetch_head}) {
    while (head->next != head) {
      CrudRequest* r = head->next;
      r->on_cleanup = nullptr;
      r->task = nullptr;  // destroyed with the tree below
      crud_free_request(r);
    }
  }
  g_insert = &g_prefetch_head;
  TaskTestReset();
  g_scheduler = nullptr;
  g_running = 0;
  g_max_active = 6;
  g_cache_gets = 1;
  StoreTestReset();
  CredentialTestReset();
  DispatchTestReset();
  *CrudQueryHooksGet() = CrudQueryHooks{};
  WindowRequestStatusSetBusy(1);
  crud_set_clock(nullptr);
  crud_set_log_hook(nullptr);
  crud_set_report_hook(nullptr);
  crud_set_tempname_hook(crud_default_tempname);
  mime_ext_table_set(nullptr);
  mime_file_type_table_set(nullptr);
}
