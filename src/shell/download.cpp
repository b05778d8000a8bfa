/*
 * Turns a running fetch into a download by taking over its request callbacks and copying the
 * arriving data to a file. DownloadStart builds the record, DownloadProgress appends data, and
 * DownloadDone or DownloadAborted ends the transfer through DownloadFinish. The dialog has its own
 * lifetime, so the record is deleted only when the transfer is done and the dialog is gone,
 * whichever comes last. Any call that can reach DownloadFree may therefore delete the record.
 */
#include "shell/download.h"

#include <cstring>
#include <string>
#include <vector>
#include <algorithm>

#include "base/internal_error.h"
#include "base/mem.h"
#include "base/url.h"
#include "crud/store.h"
#include "images/cache.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dm.h"
#include "shell/busy.h"
#include "shell/dialog_table.h"
#include "shell/external_viewer.h"
#include "shell/messages.h"
#include "transfer/download_start.h"
#include "transfer/fetch.h"
#include "transfer/local_names.h"
#include "miniweb/miniweb.h"

namespace {

constexpr long kDialog = 143;
enum : short { kStop = 1, kStatus = 2, kPath = 3 };

std::vector<DownloadRecord*> live;

bool DialogOpen(const DownloadRecord* r) { return r->dialog != NULL_WIN && xvt_vobj_is_valid(r->dialog); }

void SetText(DownloadRecord* r, short id, const char* text) {
  if (DialogOpen(r)) xvt_vobj_set_title(xvt_win_get_ctl(r->dialog, id), text);
}

CrudRequest* RequestOf(const DownloadRecord* r) { return r->job ? r->job->request : nullptr; }

// Appends what has arrived since the last call.
void CopyArrived(DownloadRecord* r) {
  FetchJob* job = r->job;
  if (!job || !r->file || !job->progress_stream) return;
  if (crud_copy_to_file(job->progress_stream, r->file) < 0) {
    std::fclose(r->file);
    // With the file null, later calls return at the test above, so the message comes once and
    // nothing more is written.
    r->file = nullptr;
    MsgNoWriteAccess(r->path);
  }
}

}  // namespace

int DownloadStart(FetchJob* job, const char* mime) {
  CrudRequest* req = job ? job->request : nullptr;
  if (!req) return 0;
  char path[1024];
  const char* url = req->url ? req->url : job->url;
  FILE* f = nullptr;
  if (!AskSaveFileName(url, path, sizeof path)) {
    crud_abort(req);
    return 0;
  }
  for (;;) {
    FixDriveDoubleSlash(path);
    f = std::fopen(path, "wb");
    if (f) break;
    ReportInternalError("Couldn't open save file");
    // A copy is needed because path is also the buffer that receives the new answer.
    const std::string again = path;  // asked again with the chosen path
    if (!AskSaveFileName(again.c_str(), path, sizeof path)) {
      crud_abort(req);
      return 0;
    }
  }
  auto* r = new DownloadRecord;
  live.push_back(r);
  r->file = f;
  r->job = job;
  r->path = mystrdup(path);
  r->mime_type = mystrdup(mime ? mime : "");
  // Read before on_cleanup is replaced below; DownloadAborted hands the job to this earlier
  // callback.
  r->saved_cleanup = req->on_cleanup;
  req->on_progress = DownloadProgress;
  req->on_complete = DownloadDone;
  req->on_cleanup = DownloadAborted;
  req->user = r;
  req->owner = nullptr;
  // The record must be complete by now, because the dialog's create event fills the texts from it
  // and runs DownloadProgress.
  r->dialog = DlgCreateRes(kDlgModeless, kDialog, 0, DownloadDlgEvent, reinterpret_cast<XvtData>(r));
  if (r->dialog == NULL_WIN) DownloadProgress(r, 0);  // no dialog: the file still fills
  return 1;
}

// A key of 0 names no document: the status is refreshed and the stream already open is copied
// further.
void DownloadProgress(void* user, int32_t key) {
  auto* r = static_cast<DownloadRecord*>(user);
  FetchJob* job = r->job;
  if (!job) return;
  // A new answer document (after a redirect) replaces the one read so far.
  if (key && (!job->progress_stream || crud_stream_key(job->progress_stream) != key)) {
    if (job->progress_stream) crud_close(job->progress_stream);
    CrudDocInfo info{};
    job->progress_stream = crud_open(key, &info);
  }
  if (CrudRequest* req = RequestOf(r)) SetText(r, kStatus, req->status);
  CopyArrived(r);
}

void DownloadDone(void* user, int32_t key) {
  auto* r = static_cast<DownloadRecord*>(user);
  FetchJob* job = r->job;
  CrudDocInfo info{};
  DocStream* answer = crud_open(key, &info);
  // Copies the last data while the job and its stream still exist; FetchJobFree comes after.
  DownloadProgress(r, key);
  CrudRequest* req = job ? job->request : nullptr;
  const int32_t announced = req ? req->content_length : 0;
  // With an announced length, the status must be 200 and the sizes equal: 4200 bytes of an
  // announced 5000 is not good. Without one there is nothing to compare, and the download counts
  // as good.
  const bool good = announced <= 0 || (info.status == 200 && info.length == announced);
  if (answer) crud_close(answer);
  if (job) FetchJobFree(job);  // the request itself is freed by its layer
  r->job = nullptr;
  DownloadFinish(r, good);
}

void DownloadAborted(void* user) {
  auto* r = static_cast<DownloadRecord*>(user);
  DownloadProgress(r, 0);
  FetchJob* job = r->job;
  // Detached first, so the record no longer points at the job that the earlier cleanup, or
  // FetchJobFree without one, disposes of.
  r->job = nullptr;
  if (job && r->saved_cleanup) r->saved_cleanup(job);
  else if (job) FetchJobFree(job);
  DownloadFinish(r, false);
}

void DownloadFinish(DownloadRecord* r, bool good) {
  // Set before DownloadFree, which keeps the record of an unfinished transfer, and before the
  // dialog's destroy event, which would take the download as still running.
  r->done = 1;
  r->job = nullptr;
  // Closing writes out buffered data before the file is reloaded or offered below.
  if (r->file) std::fclose(r->file);
  r->file = nullptr;
  ImageReload(r->path);
  if (skip_prefix("application/x-wend-animation", r->mime_type) && AskDefaultAnimation() == 1) BusyAnimLoad(r->path);
  if (good) DownloadDoneAsk(r->path);
  DownloadFree(r);
}

// Normally runs twice for an open dialog: the first pass destroys it, and the destroy event clears
// the handle and calls again to delete the record. The first pass must not touch the record
// afterwards.
void DownloadFree(DownloadRecord* r) {
  if (DialogOpen(r)) {
    // After a Stop the dialog stays to say so; its closing frees the record.
    if (r->stopped) return;
    const XvtWindow d = r->dialog;
    xvt_vobj_destroy(d);  // its destroy event comes back here
    return;
  }
  // A running request still holds this record as its user pointer.
  if (!r->done) return;
  myfree(r->path);
  myfree(r->mime_type);
  live.erase(std::remove(live.begin(), live.end(), r), live.end());
  delete r;
}

void DownloadDlgFill(XvtWindow dlg, DownloadRecord* r) {
  // SetText does nothing without the handle, so it is stored before the texts are set.
  r->dialog = dlg;
  SetText(r, kPath, r->path);
  DownloadProgress(r, 0);
}

void DownloadDlgStop(DownloadRecord* r) {
  CrudRequest* req = RequestOf(r);
  if (r->done || !req) return;
  // Must precede the abort: DownloadAborted leads to DownloadFree, which keeps the dialog and
  // record only when this is set. The lines below still use both.
  r->stopped = true;
  crud_abort(req);
  char text[1100];
  std::snprintf(text, sizeof text, "Stopped: %s", r->path);
  SetText(r, kPath, text);
  if (DialogOpen(r)) xvt_vobj_set_enabled(xvt_win_get_ctl(r->dialog, kStop), false);
}

long DownloadDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  auto* r = reinterpret_cast<DownloadRecord*>(xvt_vobj_get_data(dlg));
  if (!r) return 0;
  switch (ev->type) {
    case E_CREATE:
      DownloadDlgFill(dlg, r);
      break;
    case E_CONTROL:
      if (ev->v.ctl.id == kStop) DownloadDlgStop(r);
      break;
    case E_CLOSE:
      xvt_vobj_destroy(dlg);
      break;
    case E_DESTROY:
      xvt_vobj_set_data(dlg, 0);
      // Cleared before the abort or DownloadFree, so that DownloadFree finds no dialog and can
      // delete the record. Nothing after those calls may use it.
      r->dialog = NULL_WIN;
      // Closing the dialog of a running download stops it; the end of the
      // transfer then frees the record.
      if (!r->done) {
        r->stopped = true;
        if (CrudRequest* req = RequestOf(r)) crud_abort(req);
      } else {
        DownloadFree(r);
      }
      break;
    default:
      break;
  }
  return 0;
}

void DownloadInstall() { DownloadStartInstall(DownloadStart); }

void LocalNamesInstall() {
  LocalNameHooks h;
  // Without a MiniWeb document, no name counts as taken by a part.
  h.miniWebHasPart = [](MiniWebDoc* mw, const char* name) { return mw && DocFindPart(mw, name) != nullptr; };
  h.askName = PromptValidName;
  LocalNameHooksInstall(h);
}

const std::vector<DownloadRecord*>& DownloadRecords() { return live; }
