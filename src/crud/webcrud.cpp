/*
 * Decides how a request for a web URL is carried out: by FTP, from local files, from the cached
 * copy, or over HTTP with a fitting method. web_request looks at the URL's prefix first and at the
 * request's type second, so FTP and locally mapped URLs leave before the cache lookup and the
 * write preparation here. HTTP writes and deletes pass through prepare_write, which ties them to a
 * known version where there is one. GETs that the cache does not answer go on to web_get, which
 * sends a form as a POST body or a query.
 */
#include "crud/webcrud.h"

#include <set>
#include <string>

#include "base/encoding.h"
#include "base/mem.h"
#include "base/url.h"
#include "crud/credential.h"
#include "crud/crud_util.h"
#include "crud/dispatch.h"
#include "crud/ftp_client.h"
#include "crud/http_client.h"
#include "crud/local.h"
#include "crud/net_settings.h"
#include "crud/request.h"
#include "crud/store.h"

namespace {

// Version texts handed to requests outlive any later change of the
// remembered version (a re-sent request still names what it was based on).
const char* Intern(const char* text) {
  // Set nodes stay put when others are inserted and nothing is erased, so a returned pointer stays
  // valid; equal texts share one entry.
  static std::set<std::string> texts;
  return texts.insert(text).first->c_str();
}

// crud_putc returns the byte written, so a 0 byte is a success and only a negative result reports
// failure.
int FormSink(void* ctx, int byte) { return crud_putc(static_cast<DocWriter*>(ctx), byte) >= 0 ? 1 : 0; }

}  // namespace

int64_t stream_last_modified(DocStream* s) {
  CrudDocument* d = s ? crud_find_doc(crud_stream_key(s)) : nullptr;
  return d ? d->last_modified : 0;
}

void prepare_write(CrudRequest* r) {
  if (!r->url) return;
  crud_flush(r->url);
  if (!r->derived_from) {
    const char* v = version_get(r->url);
    if (v) r->derived_from = Intern(v);
  }
  // A page from an ordinary server is saved only over the version it was
  // loaded as (a 412 answer says it changed since).
  const bool save = (r->flags & kReqGuardVersion) && (r->type == kCrudPut || r->type == kCrudCreate) &&
                    !(r->flags & (kReqLock | kReqUnlock));
  const char* etag = nullptr;
  const char* last_modified = nullptr;
  // A condition already on the request, or a derived_from found above, takes precedence over the
  // stored validators. LOCK, UNLOCK and DELETE leave save false and get none.
  if (save && !r->derived_from && !r->if_match && !r->if_unmodified_since &&
      validator_get(r->url, &etag, &last_modified)) {
    // The date is used only when there is no ETag, so at most one of the two is set here.
    if (etag)
      r->if_match = Intern(etag);
    else if (last_modified)
      r->if_unmodified_since = Intern(last_modified);
  }
}

int32_t web_get(CrudRequest* r) {
  const char* method = (r->flags & kReqHead) ? "HEAD" : (r->flags & kReqOptions) ? "OPTIONS" : "GET";
  const char* url = r->url;
  std::string query;
  if (r->form && r->form->kind != 0) {
    DocWriter* w = crud_new_doc(200, "application/x-www-form-urlencoded");
    if (!formdata_encode(r->form, FormSink, w)) {
      crud_discard(w);
      return crud_error_page("internal data error");
    }
    r->body = crud_finish(w);
    // A conditional GET may have put the cached copy's date here; the POST must go out without it.
    r->if_modified_since = 0;
    r->flags &= ~kReqHead;
    method = "POST";
    url = r->form->value;
  } else if (r->form) {
    const char* q = formdata_to_query(r->form);
    if (!q) return crud_error_page("the form's answers are too long to be sent in a URL");
    query = q;
    url = query.c_str();
  }
  return http_request_start(r, method, url);
}

int32_t web_request(CrudRequest* r) {
  const NetSettings* s = crud_net_settings();
  if (const char* url = r->url) {
    for (const char* prefix : {"ftp://", "aftp://"}) {
      const char* rest = skip_prefix(prefix, url);
      if (rest && rest != url) return ftp_request_start(r, rest);
    }
    if (!s->local_server.empty() && !s->local_base.empty()) {
      const char* rest = skip_prefix(s->local_server.c_str(), url);
      if (rest && rest != url) {
        // With "/a/b.html" left after the prefix, the handler gets "a/b.html".
        if (*rest == '/') rest++;
        return localcrud_mapped(r, rest, s->local_base.c_str(), url);
      }
    }
  }
  switch (r->type) {
    case kCrudCreate:
    case kCrudPut: {
      prepare_write(r);
      const char* method = (r->flags & kReqLock) ? "LOCK" : (r->flags & kReqUnlock) ? "UNLOCK" : "PUT";
      std::string query;
      const char* url = r->url;
      if (r->form) {
        const char* q = formdata_to_query(r->form);
        if (!q) return crud_error_page("the form's answers are too long to be sent in a URL");
        query = q;
        url = query.c_str();
      }
      return http_request_start(r, method, url);
    }
    case kCrudGet: {
      // Key 0 means no usable copy. A HEAD also accepts one whose data was dropped, as it needs no
      // body.
      int32_t key = r->url ? crud_cached_key(r->url, r->credential, (r->flags & kReqHead) ? 1 : 0) : 0;
      if (!key) return web_get(r);
      if (!(r->flags & kReqConditional)) return key;
      // The cached copy is opened only for its date; if that fails, the request keeps the date it
      // came with.
      if (DocStream* st = crud_open(key, nullptr)) {
        r->if_modified_since = stream_last_modified(st);
        crud_close(st);
      }
      return web_get(r);
    }
    case kCrudDelete:
      prepare_write(r);
      return http_request_start(r, "DELETE", r->url);
    case kCrudBrowse:
      return http_request_start(r, (r->flags & kReqDavListing) ? "PROPFIND" : "BROWSE", r->url);
    case kCrudMkdir:
      return http_request_start(r, "MKDIR", r->url);
    default:
      return crud_error_page("unknown crud type in [webcrud]");
  }
}
