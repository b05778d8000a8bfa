// Downloads: a fetch whose answer the editor cannot show is written into a
// local file while it arrives, with the small modeless Download dialog
// (143) showing its progress and offering Stop.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include "crud/request.h"
#include "platform/toolkit/xvt_win.h"

struct FetchJob;

struct DownloadRecord {
  int32_t done = 0;    // 1 once the transfer ended
  int32_t unused = 0;
  char* path = nullptr;       // owned: the local file
  char* mime_type = nullptr;  // owned
  XvtWindow dialog = NULL_WIN;  // NULL_WIN once it has been closed
  FetchJob* job = nullptr;      // null once the transfer ended
  CrudCleanupFn saved_cleanup = nullptr;
  FILE* file = nullptr;
  bool stopped = false;  // Stop was pressed: the dialog stays to say so
};

// Asks for the file and takes the running fetch over; 1, or 0 when the
// user cancelled (the request is aborted).
int DownloadStart(FetchJob* job, const char* mime);
// The request callbacks of a download.
void DownloadProgress(void* record, int32_t key);
void DownloadDone(void* record, int32_t key);
void DownloadAborted(void* record);
// The transfer ended (good: complete, as announced).
void DownloadFinish(DownloadRecord* r, bool good);
// Frees the record once both the transfer and the dialog are over.
void DownloadFree(DownloadRecord* r);

// The Download dialog: its handler, the texts it shows when made, and Stop
// ("Stopped: %s" with the path).
long DownloadDlgEvent(XvtWindow dlg, XvtEvent* ev);
void DownloadDlgFill(XvtWindow dlg, DownloadRecord* r);
void DownloadDlgStop(DownloadRecord* r);

// Installs DownloadStart for the fetches that need it, and the MiniWeb
// lookup and the question that choose local names.
void DownloadInstall();
void LocalNamesInstall();
// Downloads running or with a dialog open, oldest first.
const std::vector<DownloadRecord*>& DownloadRecords();
