#include "transfer/style_fetch.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/encoding.h"
#include "base/mem.h"
#include "base/url.h"
#include "crud/request.h"
#include "crud/store.h"
#include "document/page.h"
#include "platform/toolkit/xvt_dm.h"
#include "transfer/fetch.h"
#include "view/style.h"
#include "view/view.h"

namespace {

// Style files are small; a larger answer is no style file.
constexpr size_t kStyleMax = 4u << 20;

// Whether the sheet is still loaded (it may have gone while its fetch ran).
bool SheetLoaded(const StyleSheet* sheet) {
  for (StyleSheet* s = BuiltinStyleSheet(); s; s = s->next)
    if (s == sheet) return true;
  return false;
}

const char* Tail(const char* text, size_t n) {
  const size_t len = std::strlen(text);
  return len > n ? text + (len - n) : text;
}

}  // namespace

bool StyleMapFetchStart(StyleSheet* sheet, const char* url, const char* referer) {
  if (!sheet || !url || !*url) return false;
  auto* job = new FetchJob;
  job->url = mystrdup(url);
  job->style = sheet;
  job->kind = kFetchBrowse;
  job->flags |= kFetchBackground;
  CrudRequest* r = crud_get(job->url, nullptr);
  if (!r) {
    FetchJobFree(job);
    return false;
  }
  job->request = r;
  r->referer = mystrdup(referer && *referer ? referer : "Brelvo Load Style Map");
  job->flags |= kFetchOwnsReferer;
  crud_submit(r, PageFetchDone, FetchAborted, job, nullptr);
  return true;
}

void StyleMapFetch(StyleSheet* sheet, View* window, const char* referer) {
  if (!sheet || (sheet->flags & kSheetFetchStarted)) return;
  sheet->flags |= kSheetFetchStarted;
  if (!referer && window && window->doc) referer = window->doc->url;
  if (!StyleMapFetchStart(sheet, sheet->path, referer))
    DebugLog("style: no request could be made for %s\n", sheet->path ? sheet->path : "");
}

void StyleFetchFailed(StyleSheet* sheet, const char* url) {
  const char* shown = url ? url_unescape(url) : "";
  char text[300];
  std::snprintf(text, sizeof text, "Cannot open %.100s for reading a style.", Tail(shown ? shown : "", 100));
  xvt_dm_post_error("%s", text);
  if (!SheetLoaded(sheet)) return;
  // The pages go back to the default sheet and keep their link to this one.
  PagesStyleChanged(sheet, false);
  StyleSheetUnload(sheet);
}

void StyleFetchDone(FetchJob* job, DocStream* stream, const CrudDocInfo& info, int32_t status,
                    const char* url) {
  auto* sheet = static_cast<StyleSheet*>(job->style);
  if (!SheetLoaded(sheet)) return;
  const char* type = info.mime_type ? info.mime_type : "";
  if (status < 200 || status > 299 || !skip_prefix("application/x-wendstyle", type)) {
    StyleFetchFailed(sheet, url);
    return;
  }
  std::string text;
  char buf[8192];
  int32_t n;
  crud_rewind(stream);
  while ((n = crud_read(stream, buf, sizeof buf)) > 0) {
    if (text.size() + static_cast<size_t>(n) > kStyleMax) {
      StyleFetchFailed(sheet, url);
      return;
    }
    text.append(buf, static_cast<size_t>(n));
  }
  // A text that is not a style says so itself; the sheet then goes as for
  // an answer of another kind.
  if (!StyleSheetReadText(sheet, url, text.data(), text.size())) {
    if (!SheetLoaded(sheet)) return;
    PagesStyleChanged(sheet, false);
    StyleSheetUnload(sheet);
    return;
  }
  sheet->flags |= kSheetRelayout;
  StyleSheetRefreshViews(sheet);
  sheet->flags &= ~kSheetRelayout;
}
