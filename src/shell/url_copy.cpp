#include "shell/url_copy.h"

#include "crud/mime.h"
#include "crud/request.h"
#include "crud/store.h"
#include "crud/task.h"

namespace {

// One request waited for. The job lives on the heap: a wait that ends
// without the answer (the window closed, the user stopped it) leaves the
// job to the request, which frees it when it ends.
struct UrlJob {
  UrlAnswer answer;
  bool keep = false;          // keep the answer open (for a PUT of it) instead of reading it
  DocStream* body = nullptr;  // the kept answer
  int32_t key = 0;
  bool abandoned = false;
};

void JobFree(UrlJob* job) {
  if (!job) return;
  if (job->body) crud_close(job->body);
  delete job;
}

void Done(void* user, int32_t key) {
  auto* job = static_cast<UrlJob*>(user);
  CrudDocInfo info{};
  DocStream* s = crud_open(key, &info);
  if (job->abandoned) {
    if (s) crud_close(s);
    delete job;
    return;
  }
  if (!s) {
    job->answer.status = 1401;  // the answer could not be read
    return;
  }
  job->answer.status = info.status;
  job->answer.type = info.mime_type ? info.mime_type : "";
  if (job->keep) {
    if (job->body) crud_close(job->body);
    job->body = s;
    job->key = key;
    return;
  }
  char buf[8192];
  for (int32_t n; (n = crud_read(s, buf, sizeof buf)) > 0;) job->answer.bytes.append(buf, static_cast<size_t>(n));
  crud_close(s);
}

void Cleanup(void* user) {
  auto* job = static_cast<UrlJob*>(user);
  if (job->abandoned) JobFree(job);
}

// Submits the request and waits for its answer; null when the wait ended
// without one (the job then belongs to the request).
UrlJob* Run(CrudRequest* r, View* window, bool keep) {
  auto* job = new UrlJob;
  job->keep = keep;
  if (!r) return job;
  job->answer.status = 1401;  // stays so when the request ends without an answer
  r = crud_submit(r, Done, Cleanup, job, window);
  if (r && !SyncLoop(r)) {
    job->abandoned = true;
    return nullptr;
  }
  return job;
}

UrlAnswer Abandoned() {
  UrlAnswer none;
  none.status = 1401;
  return none;
}

UrlAnswer Wait(CrudRequest* r, View* window = nullptr) {
  UrlJob* job = Run(r, window, false);
  if (!job) return Abandoned();
  UrlAnswer out = std::move(job->answer);
  JobFree(job);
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

UrlAnswer CopyURL(const char* from, const char* to, View* window) {
  if (!from || !to || !*from || !*to) return UrlAnswer();
  UrlJob* got = Run(crud_get(from, nullptr), window, true);
  if (!got) return Abandoned();
  if (!got->answer.Fetched() || !got->body) {
    UrlAnswer failed = got->answer;
    JobFree(got);
    return failed;
  }
  UrlAnswer out = Wait(crud_put(to, nullptr, nullptr, got->key), window);
  JobFree(got);
  return out;
}
