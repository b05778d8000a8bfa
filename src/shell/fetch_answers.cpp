/*
 * Fills slots in the fetch completion's and the EMBED objects' hook tables, so that both call back
 * into the shell. A hook is told of failure by its return value: a null picture or a false result.
 * The installer copies each current table, sets its own slots and puts the table back, which keeps
 * slots set elsewhere, such as the external viewer's.
 */
#include "shell/fetch_answers.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/encoding.h"
#include "base/url.h"
#include "crud/store.h"
#include "images/image.h"
#include "images/readers.h"
#include "platform/toolkit/xvt_image.h"
#include "shell/busy.h"
#include "shell/messages.h"
#include "shell/miniweb_cmds.h"
#include "shell/prefs.h"
#include "transfer/copy_jobs.h"
#include "transfer/fetch.h"
#include "view/embed.h"
#include "view/view.h"

namespace {

const char* Tail(const char* text, size_t n) {
  if (!text) return "";
  const size_t len = std::strlen(text);
  return len > n ? text + (len - n) : text;
}

void Message(const char* text) { MsgError(text); }

// Gives the file the document store holds for the URL. The name is copied out before the stream is
// closed, and one that would not fit with its ending NUL is refused, not cut.
bool EmbedLocalFile(const char* url, char* path, size_t size) {
  const int32_t key = url ? crud_cached_key(url, nullptr, 0) : 0;
  DocStream* s = key ? crud_open(key, nullptr) : nullptr;
  if (!s) return false;
  const char* file = crud_doc_file(s, 1);
  const bool ok = file && std::strlen(file) < size;
  if (ok) std::snprintf(path, size, "%s", file);
  crud_close(s);
  return ok;
}

// An EMBED's data is fetched in the background; the object reads it from
// the document store once it is there.
void EmbedFetch(View* view, const char* url) {
  if (!url || !*url) return;
  OpenURL(url, view, kOpenBackground, kFetchBrowse, "Brelvo Embed Load");
}

}  // namespace

XvtImage ReadImageOfType(const char* path, const char* mime) {
  XvtImage im = nullptr;
  const char* type = mime ? mime : "";
  if (skip_prefix("image/jpeg", type)) im = JpegReadFile(path);
  else if (skip_prefix("image/gif", type)) im = GifReadFile(path);
  else if (skip_prefix("image/x-xbitmap", type)) im = XbmReadFile(path);
  else im = xvt_image_read(path);
  return im == ImageBrokenXvt() ? nullptr : im;
}

int PrefsFileFetched(const char* url, DocStream* stream) {
  // The suffix must match exactly at the very end: "a.prf" is asked about, "a.PRF" and "a.prf?x"
  // are shown as pages.
  const size_t len = url ? std::strlen(url) : 0;
  if (len < 4 || std::strcmp(url + len - 4, ".prf") != 0) return 0;
  const char* shown = url_unescape(url);
  switch (AskReadPreferences(Tail(shown ? shown : url, 100))) {
    case 1: break;       // Read
    case 3: return 0;    // Display: shown as a page
    default: return 1;   // Cancel
  }
  const char* file = stream ? crud_doc_file(stream, 0) : nullptr;
  // Once Read was chosen the answer counts as taken, even when no file can be had, so it is not
  // shown as a page.
  if (!file) return 1;
  if (FILE* f = std::fopen(file, "r")) {
    PrefsReadFile(f);
    BusyAnimSetKind(PrefsGet().animation);
    PrefsChanged();
    PrefsWriteFile();
  }
  return 1;
}

void FetchAnswersInstall() {
  TransferHooks th = TransferHooksGet();
  th.prefsFileFetched = PrefsFileFetched;
  th.copyDone = CopyFetchDone;
  th.miniWebFetched = MiniWebManifestFetched;
  th.pageLoaded = MiniWebPageLoaded;
  th.message = Message;
  TransferHooksInstall(th);
  EmbedHooks eh = EmbedHooksGet();
  eh.readImage = ReadImageOfType;
  eh.localFile = EmbedLocalFile;
  eh.fetch = EmbedFetch;
  EmbedHooksInstall(eh);
}
