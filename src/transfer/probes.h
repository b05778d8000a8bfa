// Small requests around fetching and saving: HEAD probes waited for in a
// modal loop (with the window's busy animation and Stop), the table of what
// each server accepts (PUT, LOCK; from answers and one OPTIONS probe per
// server), LOCK and UNLOCK of a page, and DELETE of a URL.
#pragma once
#include <cstdint>

struct CrudDocInfo;
struct CrudRequest;
struct View;

// What the layers above do for these requests; each is skipped while not
// installed (a status or a message then goes to the transfer hooks).
struct ProbeHooks {
  void (*busyStart)(View* window) = nullptr;
  void (*busyStep)(View* window) = nullptr;
  void (*busyStop)(View* window) = nullptr;
  // The known-sites list (servers of the system's own kind).
  void (*siteListAdd)(const char* root) = nullptr;
  bool (*siteListHas)(const char* url) = nullptr;
  // A server that accepts LOCK was recorded: the pages under the root
  // refresh their window items.
  void (*lockAllowed)(const char* root) = nullptr;
  // A DELETE was answered 200 or 205: open pages, MiniWebs and parts of the
  // URL follow.
  void (*deleted)(const char* url) = nullptr;
  // A DELETE failed: 1 when an open page or MiniWeb of the URL took the
  // failure (and told the user), else 0; *removed says whether a part of a
  // containing MiniWeb was removed because the URL is in fact gone.
  int (*deleteFailed)(const char* url, bool* removed) = nullptr;
};
ProbeHooks& ProbeHooksGet();

// The argument of URLProbeWait.
struct URLProbe {
  const char* url = nullptr;
  int32_t* stop = nullptr;  // the loop ends when it becomes nonzero
  View* window = nullptr;   // whose busy animation runs, or null
};

// A HEAD request of the URL; its answer sets the last probe's result.
CrudRequest* URLProbeStart(const char* url);
// 1 exists (200-399), 0 not (or stopped, or refused inside a task pass
// with an internal error), -2 the server failed (5xx, a time-out) or the
// request was lost.
int URLProbeWait(URLProbe* probe);
// The stop flag of the wait that runs, or null (the Stop command sets it).
int32_t* URLProbeStopFlag();
// Whether a wait with a window is running a task pass.
bool URLProbeWaitingWithWindow();
// A local path: whether it exists (no request); a URL: a HEAD probe.
int URLExists(const char* pathOrUrl);
// The MIME type the URL's server answers (at most 39 characters; "" when none).
const char* URLContentType(const char* url);

// Adds the URL's server root (scheme, "://", host and port) to the
// known-sites list; a text without "://" is ignored.
void SiteListAddURL(const char* url);

bool ServerCapsKnown(const char* url);
int ServerAllowsLock(const char* url);
int ServerAllowsPut(const char* url);
void ServerCapsRecord(const char* url, const CrudDocInfo* info);
// An OPTIONS probe of an http: server not in the table yet; the lookup's
// answer when it is.
int ServerProbe(const char* url, const char* asked);

CrudRequest* PageLock(const char* url, View* window);
CrudRequest* PageUnlock(const char* url, View* window);
CrudRequest* DeleteURL(const char* url);

// Test support: forgets every server of the table.
void ServerCapsTestReset();
int ServerCapsCount();
