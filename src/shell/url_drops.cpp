#include "shell/applet_dialog.h"
#include "shell/url_drops.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "base/mem.h"
#include "base/url.h"
#include "crud/mime.h"
#include "document/page.h"
#include "document/urls.h"
#include "edit/format.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/image_place.h"
#include "shell/menu_state.h"
#include "shell/messages.h"
#include "shell/pagewin.h"
#include "transfer/fetch.h"
#include "view/edit.h"
#include "view/view.h"

namespace {

bool TypeIs(const char* type, const char* prefix) {
  return type && strncasecmp(type, prefix, std::strlen(prefix)) == 0;
}

bool EndsWith(const char* text, const char* tail) {
  const size_t n = std::strlen(text), m = std::strlen(tail);
  return n >= m && std::strcmp(text + n - m, tail) == 0;
}

}  // namespace

bool ViewDropItem(View* view, int32_t x, int32_t y, const char* url, const DropItem& item) {
  if (!view || !view->doc || !url || !*url) return false;
  PageWindow* pw = PageWindowOfView(view);
  const char* type = item.mimeType;
  if (TypeIs(type, "application/java") || (item.name && EndsWith(item.name, ".class"))) {
    // The Applet dialog, with the class in its field.
    if (!ViewCaretAtPoint(view, x, y) || !pw) return false;
    char* relative = UrlMakeRelative(url, view->doc->url ? view->doc->url : "", view->doc->baseHref);
    AppletDlgOpen(pw, relative && *relative ? relative : url);
    myfree(relative);
    return false;  // nothing is placed in the page
  }
  if (TypeIs(type, "image")) {
    if (!ViewCaretAtPoint(view, x, y)) return false;
    char* relative = UrlMakeRelative(url, view->doc->url ? view->doc->url : "", view->doc->baseHref);
    const bool placed = ViewPlaceImage(view, relative && *relative ? relative : url, nullptr, false, false, "Bottom");
    myfree(relative);
    return placed;
  }
  return ViewDropLink(view, x, y, url, item.title);
}

bool ViewDropUrl(View* view, int32_t x, int32_t y, const char* url) {
  if (!view || !view->doc || !url || !*url) return false;
  const char* type = mime_type_of(url);
  if (TypeIs(type, "application/x-wenddoc")) {
    // A dropped manifest opens its MiniWeb when its answer comes.
    OpenURL(url, view, 0, kFetchMiniWeb, nullptr);
    return false;
  }
  // A URL from another program is an item with no title of its own.
  DropItem item;
  item.name = path_basename(url);
  item.mimeType = type;
  return ViewDropItem(view, x, y, url, item);
}

void PaneUrlsDropped(XvtWindow pane, XvtPoint where, const char* const* urls, int count) {
  auto* view = PointerOf<View>(xvt_vobj_get_data(pane));
  if (!view || count < 1) return;
  // The first URL of the drop: more would land on each other.
  if (ViewDropUrl(view, where.h + view->scrollX, where.v + view->scrollY, urls[0])) {
    if (PageWindow* pw = PageWindowOfView(view)) PageWinUpdateMenus(pw);
  }
}
