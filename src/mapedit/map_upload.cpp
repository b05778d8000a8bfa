/*
 * Runs a map's GET or PUT as a blocking call on top of callback-driven requests, and copies a map
 * into a bundle entry. A heap record travels with the request as the callbacks' user pointer;
 * SyncLoop waits, then the caller reads the record's status. Whichever side finishes last frees
 * the record: the caller if a callback has already set done, otherwise the callback, which finds
 * abandoned set. Both transfers are refused while InRunTasks() is true.
 */
#include "mapedit/map_upload.h"

#include "base/url.h"
#include "crud/request.h"
#include "crud/store.h"
#include "crud/task.h"
#include "mapedit/map_file.h"
#include "platform/toolkit/xvt_dm.h"

namespace {

// The PUT's answer, kept for the wait; a wait that ended first leaves the
// record to the callback.
struct UploadWait {
  int32_t status = 0;  // 0: no answer
  bool keep = false;   // the answer's bytes are wanted (a GET)
  bool mapType = false;
  std::string bytes;
  bool done = false;
  bool abandoned = false;
  DocStream* body = nullptr;  // the stored map, open while it is sent
};

void UploadWaitFree(UploadWait* w) {
  if (w->body) crud_close(w->body);
  delete w;
}

void UploadDone(void* user, int32_t key) {
  auto* w = static_cast<UploadWait*>(user);
  CrudDocInfo info{};
  // If the answer cannot be opened, status stays 0, which both callers take as a failure.
  if (DocStream* s = crud_open(key, &info)) {
    w->status = info.status;
    w->mapType = info.mime_type && skip_prefix(kMapMimeType, info.mime_type);
    if (w->keep) {
      char buf[8192];
      for (int32_t n; (n = crud_read(s, buf, sizeof buf)) > 0;) w->bytes.append(buf, static_cast<size_t>(n));
    }
    crud_close(s);
  }
  w->done = true;
  if (w->abandoned) UploadWaitFree(w);
}

void UploadFailed(void* user) {
  auto* w = static_cast<UploadWait*>(user);
  w->done = true;
  if (w->abandoned) UploadWaitFree(w);
}

}  // namespace

bool MapFileFetch(const char* url, void* owner, std::string* bytes) {
  if (!url || !*url || InRunTasks()) return false;
  auto* w = new UploadWait;
  w->keep = true;
  if (CrudRequest* r = crud_submit(crud_get(url, nullptr), UploadDone, UploadFailed, w, owner)) SyncLoop(r);
  else w->done = true;
  const bool ok = w->done && w->status == 200 && w->mapType;
  // Copied before the record is freed below; on failure the caller's string is left as it was.
  if (ok && bytes) *bytes = w->bytes;
  if (w->done) UploadWaitFree(w);
  else w->abandoned = true;
  return ok;
}

bool MapFileSaveTo(const std::string& text, const char* url, void* owner) {
  int32_t status = 0;
  if (url && *url && !InRunTasks()) {
    DocWriter* doc = crud_new_doc(200, kMapMimeType);
    if (doc && crud_write(doc, text.data(), static_cast<int32_t>(text.size())) >= 0) {
      const int32_t key = crud_finish(doc);
      auto* w = new UploadWait;
      // This open handle belongs to the record, so when the wait is abandoned the stored map stays
      // open until the callback runs.
      w->body = crud_open(key, nullptr);
      if (CrudRequest* r = crud_submit(crud_put(url, nullptr, nullptr, key), UploadDone, UploadFailed, w, owner)) {
        SyncLoop(r);
      } else {
        w->done = true;
      }
      status = w->done ? w->status : 0;
      if (w->done) UploadWaitFree(w);
      else w->abandoned = true;
    } else if (doc) {
      crud_discard(doc);
    }
  }
  // A missing url, a failed write and an unfinished wait all arrive here with status 0 and so give
  // the same message.
  if (status >= 200 && status <= 299) return true;
  xvt_dm_post_error("Save Failed! You can only edit maps where you can save pages");
  return false;
}

int MapFileWadEntry(DocStream* stream, const char* baseFolder, const char* name, const char* type, DocWriter* w) {
  if (!stream || !w) return 0;
  std::string bytes;
  char buf[8192];
  crud_rewind(stream);
  for (int32_t n; (n = crud_read(stream, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(n));
  // The whole map is gathered and relocated before the first header goes out, because
  // Content-Length precedes the body and must count the relocated text.
  const std::string map = MapFileRelocate(bytes, baseFolder);
  if (crud_printf(w, "Content-Name: %s\r\n", name) < 0) return 0;
  if (crud_printf(w, "Content-Type: %s\r\n", type) < 0) return 0;
  if (crud_printf(w, "Content-Length: %ld\r\n", static_cast<long>(map.size())) < 0) return 0;
  if (crud_puts(w, "\r\n") < 0) return 0;
  if (!map.empty() && crud_write(w, map.data(), static_cast<int32_t>(map.size())) < 0) return 0;
  return 1;
}
