#include "shell/refresh.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "applets/applets.h"
#include "base/mem.h"
#include "base/namevalue.h"
#include "crud/store.h"
#include "crud/task.h"
#include "document/page.h"
#include "document/undo.h"
#include "document/urls.h"
#include "html/lhtml.h"
#include "platform/sys/xvt_clock.h"
#include "platform/sys/xvt_fsys.h"
#include "shell/autosave.h"
#include "shell/load_images.h"
#include "shell/menu_state.h"
#include "shell/messages.h"
#include "shell/pagewin.h"
#include "transfer/fetch.h"
#include "view/layout.h"
#include "view/view.h"

namespace {

struct Pending {
  time_t deadline = 0;
  std::string url;
};

// Keyed by view; a view's entry is only read by the idle callback the view
// registered, which goes with the view.
std::map<const View*, Pending>& Table() {
  static auto* table = new std::map<const View*, Pending>;
  return *table;
}

// The CONTENT of the page's first META whose HTTP-EQUIV begins "refresh".
std::string MetaRefreshContent(const DocInfo* doc) {
  for (char** h = doc ? doc->headItems : nullptr; h && *h; ++h) {
    if (html_item_code(*h) != TAG_META) continue;
    char equiv[64] = {};
    if (!html_item_attr(*h, equiv, sizeof equiv, "HTTP-EQUIV")) continue;
    if (strncasecmp(equiv, "refresh", 7) != 0) continue;
    char content[257] = {};
    html_item_attr(*h, content, sizeof content, "CONTENT");
    return content;
  }
  return {};
}

// The URL attribute of the text after the ";" (up to 254 characters).
std::string UrlAttribute(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  if (strncasecmp(p, "url", 3) != 0) return {};
  p += 3;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p != '=') return {};
  ++p;
  while (*p == ' ' || *p == '\t') ++p;
  const char quote = *p == '"' || *p == '\'' ? *p++ : 0;
  std::string url;
  for (; *p && *p != quote && url.size() < 254; ++p) url += *p;
  if (!quote)
    while (!url.empty() && std::isspace(static_cast<unsigned char>(url.back()))) url.pop_back();
  return url;
}

void MetaRefreshIdle(void* arg) {
  auto* view = static_cast<View*>(arg);
  auto it = Table().find(view);
  if (it == Table().end() || !it->second.deadline) return;
  // Only the window's current page refreshes; one further back waits.
  PageWindow* pw = PageWindowOfView(view);
  if (!pw || pw->view != view || pw->closing) return;
  if (it->second.deadline >= xvt_time_now()) return;
  const std::string url = it->second.url;
  Table().erase(it);
  IdleTaskRemove(MetaRefreshIdle, view);
  ClientPull(url.c_str(), view);
}

}  // namespace

void MetaRefreshSet(View* view, const char* text) {
  if (!view || view->kind != kViewKind) return;
  const std::string content = text ? std::string(text) : MetaRefreshContent(view->doc);
  Table().erase(view);
  IdleTaskRemove(MetaRefreshIdle, view);
  long delay = 0;
  std::string target;
  // An empty text or one without a delay schedules nothing.
  if (!MetaRefreshParse(content.c_str(), &delay, &target)) return;
  Pending next;
  next.deadline = xvt_time_now() + delay;
  const DocInfo* doc = view->doc;
  if (target.empty()) {
    if (!doc || !doc->url) return;
    next.url = doc->url;
  } else {
    // Against the page's BASE, or its own URL when it has none.
    char* full = UrlResolveDup(target.c_str(), doc ? doc->url : nullptr, doc ? doc->baseHref : nullptr);
    if (!full) return;
    next.url = full;
    myfree(full);
  }
  Table()[view] = next;
  IdleTaskAdd(MetaRefreshIdle, view);
}

bool MetaRefreshParse(const char* text, long* delay, std::string* target) {
  const char* p = text ? text : "";
  while (*p == ' ' || *p == '\t') ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  // Delays beyond a day are a day: the deadline never overflows.
  char* end = nullptr;
  const long long d = std::strtoll(p, &end, 10);
  *delay = static_cast<long>(d < 0 ? 0 : d > 86400 ? 86400 : d);
  const char* semi = std::strchr(p, ';');
  *target = semi ? UrlAttribute(semi + 1) : std::string();
  return true;
}

time_t MetaRefreshDeadline(const View* view) {
  auto it = Table().find(view);
  return it == Table().end() ? 0 : it->second.deadline;
}

const char* MetaRefreshUrl(const View* view) {
  auto it = Table().find(view);
  return it == Table().end() ? nullptr : it->second.url.c_str();
}

namespace {

// A new page that was never saved has no file to come from: it becomes a
// blank new page again (rather than a question about a missing file).
bool ResetNeverSavedPage(DocInfo* doc) {
  if (!(doc->flags & (kDocNewPage | kDocUntitled))) return false;
  char path[1024] = {};
  if (doc->url[0] == '/') std::snprintf(path, sizeof path, "%s", doc->url);
  else if (!FileUrlToPath(path, doc->url, sizeof path)) return false;
  XvtFileAttr attr;
  if (!path[0] || (xvt_fsys_get_file_attr(path, &attr) && attr.exists)) return false;
  // Nothing of the views may point into the old text.
  for (View* v = doc->views; v; v = v->nextView) {
    ViewFreeLayout(v);
    v->sparePos = ViewPosition();
    v->caretPos = ViewPosition();
    v->selection.anchor.vp = v->selection.end.vp = nullptr;
    v->selection.anchor.offset = v->selection.end.offset = 0;
    v->linksStale = true;
    v->hoveredLink = -1;
    v->mapItem = nullptr;
  }
  PageFreeContent(doc);
  PageInitBlank(doc, false, false);
  for (View* v = doc->views; v; v = v->nextView) v->needsFormat = true;
  WinRegistryReleaseDoc(doc);
  return true;
}

}  // namespace

void PageWindowReload(View* view) {
  if (!view || !view->doc || !view->doc->url) return;
  DocInfo* doc = view->doc;
  // The page comes again from its source: edits made here (the Title
  // field's too) are only thrown away when the user says so.
  if ((doc->flags & (kDocModified | kDocPendingModified)) && AskReloadLoseChanges() != 1) return;
  // The answer to a POST comes only by sending the query again, which may
  // order or change something a second time: the user decides.
  if (doc->postData && AskRepostQuery() != 1) return;
  // Nothing of the old text stays to undo into, and nothing to save.
  DocClearUndo(doc);
  PageSetPendingModified(doc, false);
  PageSetModified(doc, false);
  AutosaveDelete(doc);
  if (ResetNeverSavedPage(doc)) {
    PageWinUpdateUndoItems(PageWindowOfView(view));
    return;
  }
  PageWinUpdateUndoItems(PageWindowOfView(view));
  // The page's applets start afresh in the new layout, and its pictures
  // come again with it (a picture changed since shows as it is now).
  AppletStopAll(view);
  ViewRefetchImages(view);
  crud_flush_url(doc->url);
  if (doc->postData) {
    // The same query once more; its answer takes this page's place.
    SubmitFormToWindow(nvlist_copy(doc->postData), view, 0, nullptr);
    return;
  }
  PageFetch(doc, true, false);
}
