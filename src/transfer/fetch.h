// Opening URLs: the front door from the windows (location field, links, the
// Open dialog, the command line) to the request layer. A page fetch is a
// FetchJob carried as the user data of a GET request; its completion shows
// the answer in the window that asked, its progress shows an HTML page while
// it arrives, and its cleanup runs when the request is freed unfinished.
#pragma once
#include <cstddef>
#include <cstdint>

struct CrudRequest;
struct DocInfo;
struct NameValueList;
struct View;
struct DocStream;
struct CrudDocInfo;

// FetchJob::flags
constexpr uint32_t kFetchBackground = 1u << 0;
constexpr uint32_t kFetchNewWindow = 1u << 1;
constexpr uint32_t kFetchCompleted = 1u << 8;
constexpr uint32_t kFetchOwnsReferer = 1u << 12;
constexpr uint32_t kFetchRefreshPart = 1u << 13;

// SubmitURL / OpenURL flags.
constexpr int kOpenNewWindow = 1 << 0;
constexpr int kOpenBackground = 1 << 1;
constexpr int kOpenServerParsed = 1 << 2;

// What a fetched document is for.
enum FetchKind : int32_t {
  kFetchApplet = -1,
  kFetchBrowse = 0,
  kFetchAsHtml = 1,
  kFetchSource = 2,
  kFetchAsText = 3,
  kFetchMiniWeb = 4,
  kFetchToFile = 5,
  kFetchImport = 14,
  kFetchMapImage = 15,
};
// The MiniWeb-wide command kinds 6 to 13.
inline bool FetchKindIsCommand(int32_t kind) { return kind >= 6 && kind <= 13; }

struct FetchJob {
  View* window = nullptr;        // the view that asked, or null
  NameValueList* form = nullptr; // owned until the page takes it
  char* url = nullptr;           // owned, cut before its "#"
  char* alt_url = nullptr;       // owned; the URL the user asked for when set
  char* fragment = nullptr;      // owned text after the "#"
  void* image = nullptr;
  void* style = nullptr;
  char* copy_dest = nullptr;
  void* copy_context = nullptr;
  void* decoder = nullptr;
  DocStream* progress_stream = nullptr;
  uint32_t flags = 0;
  int32_t kind = kFetchBrowse;
  char* mime_type = nullptr;
  CrudRequest* request = nullptr;
};

// The window services the bridge calls; the shell installs them.
struct TransferHooks {
  // A new page window on the page; its view, or null.
  View* (*pageWinOpen)(DocInfo* doc) = nullptr;
  // Puts the page into the window of `view` (a new view after the current
  // one); returns the window's view that now shows it.
  View* (*showDoc)(View* view, DocInfo* doc, bool final) = nullptr;
  // Status line of the view's window.
  void (*setStatus)(View* view, const char* text) = nullptr;
  // Every view of the page is laid out again and redrawn.
  void (*docChanged)(DocInfo* doc) = nullptr;
  // The page's URL changed: window titles and location lists follow.
  void (*retitleViews)(DocInfo* doc) = nullptr;
  // "%.100s is already being loaded..." and "%.80s does not exist.  Create it?" (1 OK).
  void (*msgLoadInProgress)(const char* url) = nullptr;
  int (*askCreateFile)(const char* url) = nullptr;
  // The missing page is made (blank, modified, under that URL); its view or null.
  void (*createMissingPage)(const char* url, View* view) = nullptr;
  // Whether server-side includes are loaded (the SSI preference).
  bool (*ssiAlways)() = nullptr;
  // Whether the view still shows in a window.
  bool (*viewIsLive)(View* view) = nullptr;
  // A page was shown by its fetch: its refresh (the answer's Refresh header,
  // or null to look for a META refresh) is scheduled.
  void (*metaRefresh)(View* view, const char* header) = nullptr;
  // Reloads the page the window shows.
  void (*reloadWindow)(View* view) = nullptr;
  // An answer whose URL ends ".prf": 1 when it was taken as a preference
  // file (read or declined), 0 when it is to be shown as a page.
  int (*prefsFileFetched)(const char* url, DocStream* stream) = nullptr;
  // The answer of a copy (the job has a copy destination).
  void (*copyDone)(FetchJob* job, DocStream* stream, const CrudDocInfo* info) = nullptr;
  // A MiniWeb manifest arrived (kind 4, or a manifest's type for kind 0).
  void (*miniWebFetched)(FetchJob* job, DocStream* stream, const CrudDocInfo* info) = nullptr;
  // A page was loaded from a fetch: it is bound to its MiniWeb (the window
  // it shows in, or null for a background fetch).
  void (*pageLoaded)(DocInfo* doc, View* view, const CrudDocInfo* info) = nullptr;
  // A picture fetched as a page opens in the image editor (dialog: the
  // image dialog asked for it).
  void (*openImage)(View* view, const char* url, bool dialog) = nullptr;
  // An image-map file (".wdm") asked for as a page opens in the map editor
  // with its bytes.
  void (*openMapFile)(View* view, const char* url, const char* bytes, size_t size) = nullptr;
  // Whether the pages a loaded page links to are fetched ahead.
  bool (*prefetchPages)() = nullptr;
  // A message box with one OK button.
  void (*message)(const char* text) = nullptr;
  // An answer this program cannot show, kept as a local file: to the viewer
  // configured for its type, or saved where the user says (0: not written).
  int (*viewerOrSave)(const char* mime, const char* file, const char* url, int kind) = nullptr;
  // Whether a viewer program is configured for the type.
  bool (*hasViewer)(const char* mime) = nullptr;
  // A page's text fetched for its HTML source window (kind kFetchSource):
  // the window's text becomes the stream's lines.
  void (*sourceFetched)(View* view, DocStream* stream) = nullptr;
  // The answer of a page sent for link suggestions (save format 5): the
  // suggestions, or null when the request failed (the page is idle again).
  void (*autoLinksAnswer)(DocInfo* doc, View* window, DocStream* answer) = nullptr;
  // An applet's parameter description arrived (kind kFetchApplet) for the
  // Applet dialog of the view's window: the fetched URL and the answer.
  void (*appletParamFileLoaded)(View* view, const char* url, DocStream* stream, const CrudDocInfo* info) = nullptr;
  // A description fetch of the view's window ended without one.
  void (*appletParamEndWait)(View* view) = nullptr;
  // A page fetched for a MiniWeb-wide command (kinds 6 to 13) is shown in
  // its window: the command goes on with it there.
  void (*commandPageShown)(View* view, int32_t kind) = nullptr;
};
void TransferHooksInstall(const TransferHooks& hooks);
const TransferHooks& TransferHooksGet();

// Normalises typed or dropped text into buf: a leading "file:" dropped,
// blanks and the "<URL:...>" form taken off. Null when nothing is left.
char* UrlFromText(const char* text, char* buf, size_t size);

CrudRequest* OpenURL(const char* text, View* window, int flags, int32_t kind, const char* referer);
CrudRequest* FollowURL(const char* url, View* window, const char* referer);
CrudRequest* SubmitURL(const char* text, View* window, int flags, int32_t kind, const char* referer);
CrudRequest* StartFetchJob(const char* url, View* window, int flags, int32_t kind, const char* referer);
// Sends a form's pairs (the list is taken: its value the action URL, kind 0
// GET, else POST) and shows the answer in the window (a new one with
// kOpenNewWindow); the page URL goes as referer.
CrudRequest* SubmitFormToWindow(NameValueList* form, View* window, int flags, const char* referer);
// Fetches the page's own URL into its window (a new one when asked and it
// has none).
void PageFetch(DocInfo* doc, bool makeWindow, bool refreshPart);
int PageEnsureFetch(DocInfo* doc);

// A refresh's fetch: another URL is fetched into the window (conditional
// GET); the window's own URL reloads its page.
void ClientPull(const char* url, View* window);
// Fetches a page (or, with an entry, a picture for the image cache) again
// with a conditional GET; the request, or null.
struct ImageEntry;
CrudRequest* FetchURLIfModified(const char* url, View* window, ImageEntry* image);

// The request callbacks of a page fetch.
void FetchProgress(void* job, int32_t key);
void PageFetchDone(void* job, int32_t key);
// Long local pages shown from their first part whose whole is still to be
// parsed (on an idle pass after the first screen is painted): whether any
// is, the whole parsed now for those shown in `view` (Stop; every one when
// null), and every one dropped unparsed (the program's end).
bool PageRestPending();
void PageRestFinishNow(View* view);
void PageRestDropAll();
void FetchAborted(void* job);
void FetchJobFree(FetchJob* job);

// Shows a loaded page in a window (a new one when asked or when `window` is
// none); the window's view that shows it, or null.
View* ShowDocInWindow(View* window, DocInfo* doc, const char* anchor, bool newWindow, FetchJob* job, bool final);

// The view a request was made for (its owner), when it is a page fetch.
View* FetchJobWindow(const CrudRequest* r);
