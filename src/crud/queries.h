// Queries and waits over outstanding requests on behalf of windows.
//
// The editor's requests are recognised through a classifier that the layer
// above installs (it knows its job records: page fetches, saves, PUTs of
// stored documents, lock, delete and reload requests); without it only the
// `owner` field of a request is looked at.
#pragma once
#include <cstdint>

struct CrudRequest;

enum class CrudJobKind { None, PageFetch, PageSave, PutDoc, ManifestSave, WadUpload, Lock, Delete, DiscardReload };

struct CrudJobInfo {
  CrudJobKind kind = CrudJobKind::None;
  const void* job = nullptr;     // the job record (compared with a spared job)
  void* window = nullptr;        // the job's window, or null
  bool completed = false;        // a page fetch whose completion has run
  bool style = false;            // the fetch loads a style sheet
  const char* copy_dest = nullptr;  // a fetch that copies: its destination
  bool new_window = false;       // the fetch opens a new window
  int fetch_kind = 0;            // -1 applet parameter file
  const char* url = nullptr;     // job URL, save URL, destination or root
  const char* subject = nullptr; // status subject when it is not `url`
};

struct CrudQueryHooks {
  bool (*classify)(const CrudRequest* r, CrudJobInfo* out) = nullptr;
  // Both windows are set and show the same toolkit window.
  bool (*same_toolkit_window)(void* a, void* b) = nullptr;
  // `view` is the window or a frame view inside it.
  bool (*view_within)(void* view, void* window) = nullptr;
  // Before a request of the window is aborted (clears loading flags).
  void (*before_abort)(void* window, const CrudRequest* r, const CrudJobInfo* job) = nullptr;
  void (*set_status)(void* window, const char* text) = nullptr;
  void (*show_busy)(void* window, int count) = nullptr;
  // MiniWeb side: the MiniWeb's window (or null); whether a window is that
  // window or a View of one of its pages; the first request owned by a view
  // of one of its pages (the MiniWeb layer walks its parts, waiting for a
  // sub-MiniWeb's requests with WaitForMiniWebRequests).
  void* (*miniweb_window)(void* miniweb) = nullptr;
  bool (*window_in_miniweb)(void* window, void* miniweb) = nullptr;
  // A fetch that opens a window of its own: whether its address is the MiniWeb's.
  bool (*url_in_miniweb)(const char* url, void* miniweb) = nullptr;
  CrudRequest* (*miniweb_parts_request)(void* miniweb) = nullptr;
};
CrudQueryHooks* CrudQueryHooksGet();

int AbortWindowRequests(void* window, int mode, const void* spared_job);
int AbortWindowRequestsExcept(void* window, int mode, const char* url);
int CountPendingSaves();
CrudRequest* FindWindowRequest(void* window);
int FindMiniWebOpFetch(void* miniweb, int mode);
CrudRequest* FindMiniWebRequest(void* miniweb);
void WaitForMiniWebRequests(void* miniweb);
void WaitForWindowRequests(void* window);
const char* WindowRequestStatus(void* window);
// Switches the busy display of WindowRequestStatus; returns the old value.
int WindowRequestStatusSetBusy(int on);
int IsURLBeingWritten(const char* url);
int IsURLPrefixBusy(const char* text);
CrudRequest* FindPageFetch(const char* url);
