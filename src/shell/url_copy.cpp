#include "shell/url_copy.h"

#include "crud/mime.h"
#include "crud/request.h"
#include "crud/store.h"
#include "crud/task.h"

namespace {

void Done(void* user, int32_t key) {
  auto* out = static_cast<UrlAnswer*>(user);
  CrudDocInfo info{};
  DocStream* s = crud_open(key, &info);
  if (!s) {
    out->status = 1401;  // the answer could not be read
    return;
  }
  out->status = info.status;
  out->type = info.mime_type ? info.mime_type : "";
  char buf[8192];
  for (int32_t n; (n = crud_read(s, buf, sizeof buf)) > 0;) out->bytes.append(buf, static_cast<size_t>(n));
  crud_close(s);
}

// Submits the request and waits for its answer.
UrlAnswer Wait(CrudRequest* r) {
  UrlAnswer out;
  if (!r) return out;
  out.status = 1401;  // stays so when the request ends without an answer
  r = crud_submit(r, Done, nullptr, &out, nullptr);
  if (r) SyncLoop(r);
  return out;
}

}  // namespace

UrlAnswer UrlFetchWait(const char* url) { return url && *url ? Wait(crud_get(url, nullptr)) : UrlAnswer(); }

UrlAnswer UrlPutWait(const char* url, const std::string& bytes, const char* type) {
  if (!url || !*url) return UrlAnswer();
  DocWriter* w = crud_new_doc(200, type && *type ? type : mime_type_of(url));
  if (!w) return UrlAnswer();
  if (!bytes.empty() && crud_write(w, bytes.data(), static_cast<int32_t>(bytes.size())) < 0) {
    crud_discard(w);
    return UrlAnswer();
  }
  const int32_t key = crud_finish(w);
  // Held open until the PUT has read it.
  DocStream* body = crud_open(key, nullptr);
  UrlAnswer out = Wait(crud_put(url, nullptr, nullptr, key));
  if (body) crud_close(body);
  return out;
}

UrlAnswer CopyURL(const char* from, const char* to) {
  UrlAnswer got = UrlFetchWait(from);
  if (!got.Ok()) return got;
  return UrlPutWait(to, got.bytes, got.type.c_str());
}
