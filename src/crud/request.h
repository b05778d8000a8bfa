// Requests, their three queues, the scheduler that runs at most six at a
// time and the request task that follows redirects and asks for passwords.
#pragma once
#include <cstdint>

struct Credential;
struct NameValueList;
class Task;

// CrudRequest::type
enum : int32_t {
  kCrudCreate = 0,
  kCrudGet = 1,
  kCrudPut = 2,
  kCrudDelete = 3,
  kCrudQueueHead = 4,
  kCrudBrowse = 5,
  kCrudMkdir = 6,
};

// CrudRequest::flags
constexpr uint32_t kReqDone = 1u << 0;
constexpr uint32_t kReqHead = 1u << 1;
constexpr uint32_t kReqConditional = 1u << 2;
constexpr uint32_t kReqGrisby = 1u << 3;
constexpr uint32_t kReqServerParsed = 1u << 4;
constexpr uint32_t kReqOptions = 1u << 5;
constexpr uint32_t kReqLock = 1u << 6;
constexpr uint32_t kReqUnlock = 1u << 7;
// The last attempt went through a proxy with a Proxy-Authorization.
constexpr uint32_t kReqProxyCredentialSent = 1u << 8;
// The password prompt was cancelled: the server's refusal it kept is the
// answer.
constexpr uint32_t kReqAuthGiveUp = 1u << 9;
// A save of a page: it names the version it replaces, so that the server
// refuses it (409, 412) when its copy changed since the page was loaded.
constexpr uint32_t kReqGuardVersion = 1u << 10;
// A BROWSE asked of a WebDAV server: PROPFIND, its answer made a listing.
constexpr uint32_t kReqDavListing = 1u << 11;

using CrudCompleteFn = void (*)(void* user, int32_t key);
using CrudCleanupFn = void (*)(void* user);

// The most redirects one request follows.
constexpr int kCrudMaxRedirects = 10;

struct CrudRequest {
  CrudRequest* next;
  CrudRequest* prev;
  int32_t type;
  Credential* credential;
  char* url;
  NameValueList* form;
  int32_t body;
  CrudCompleteFn on_complete;
  CrudCompleteFn on_progress;
  CrudCleanupFn on_cleanup;
  void* user;
  void* owner;
  Task* task;
  char status[256];
  int64_t if_modified_since;
  uint32_t flags;
  const char* accept;
  const char* referer;
  char* fragment;
  char* refresh;
  int32_t content_length;
  const char* derived_from;
  int32_t redirects;  // redirects followed so far
  int32_t auth_answer;  // the 401 or 407 page kept while the prompt is up
  const char* if_match;             // the save names the version it replaces
  const char* if_unmodified_since;  // (a server's ETag, else its Last-Modified)
};

CrudRequest* crud_new_request(int32_t type, Credential* cred, const char* url, NameValueList* form, int32_t body,
                              CrudCompleteFn on_complete, void* user);
CrudRequest* crud_put_new(const char* url, Credential* cred, NameValueList* form, int32_t body);
CrudRequest* crud_put(const char* url, Credential* cred, NameValueList* form, int32_t body);
CrudRequest* crud_lock(const char* url, Credential* cred, NameValueList* form, int32_t body);
CrudRequest* crud_unlock(const char* url, Credential* cred, NameValueList* form, int32_t body);
CrudRequest* crud_delete(const char* url);
CrudRequest* crud_get(const char* url, NameValueList* form);
CrudRequest* crud_options(const char* url);
CrudRequest* crud_browse(const char* url);
CrudRequest* crud_mkdir(const char* url);
CrudRequest* crud_prefetch(const char* url);

CrudRequest* crud_submit(CrudRequest* r, CrudCompleteFn on_complete, CrudCleanupFn on_cleanup, void* user, void* owner);
int crud_abort(CrudRequest* r);
void crud_requeue_auth(CrudRequest* r);
// The prompt for a parked request was cancelled: it is answered with the
// server's refusal that it kept (the user sees the server's page, as when
// no prompt can be shown), else it is aborted.
void crud_auth_give_up(CrudRequest* r);
CrudRequest* crud_requeue(CrudRequest* r);
void crud_free_request(CrudRequest* r);
void crud_queue_move(CrudRequest* r, CrudRequest* node);
CrudRequest* crud_active_queue();
CrudRequest* crud_prefetch_queue();
CrudRequest* crud_pending_queue();
int crud_busy();
int crud_queue_of(CrudRequest* r);
void crud_start_scheduler();
int crud_set_max_active(int n);
int crud_set_cache_gets(int flag);
void crud_run_all();
// The running count of request tasks.
int crud_running_count();

// The request's target: its URL, or its form's action URL.
const char* crud_request_target(const CrudRequest* r);

// Test support: frees every request (without callbacks), the task tree,
// the store, the credentials and the hooks of the layer.
void CrudTestReset();
