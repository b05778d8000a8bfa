/*
 * Carries a part from one window to another as a small text payload. PartDragOut encodes the part
 * and stays inside xvt_drag_start until the drag ends, while the handlers registered on the panes
 * decode the payload and follow the URL, put it into the page, or import it into a MiniWeb.
 * g_source is set just around that toolkit call, which lets a handler recognise a drop on the
 * window the drag came from.
 */
#include "shell/part_drag.h"

#include <cstring>
#include <strings.h>

#include "base/mem.h"
#include "crud/queries.h"
#include "miniweb/graph_draw.h"
#include "miniweb/links.h"
#include "miniweb/miniweb.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_place.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/menu_state.h"
#include "shell/miniweb_window.h"
#include "shell/pagewin.h"
#include "shell/pane.h"
#include "shell/url_drops.h"
#include "shell/win_lookup.h"
#include "view/view.h"

namespace {

MiniWebWin* g_source = nullptr;

// Newlines separate the payload's fields, so one inside a title would shift the fields after it.
// Each break character becomes a space: "a\r\nb" gets two.
std::string OneLine(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c == '\n' || c == '\r') c = ' ';
  return out;
}

bool IsJavaClass(const PartDragItem& item) {
  const std::string& n = item.name;
  return strncasecmp(item.mimeType.c_str(), "application/java", 16) == 0 ||
         (n.size() > 6 && n.compare(n.size() - 6, 6, ".class") == 0);
}

// A part let go over a page window's pane.
void PagePaneDropped(XvtWindow pane, XvtPoint where, const std::string& bytes) {
  PartDragItem item;
  if (!PartDragDecode(bytes, &item)) return;
  auto* paneView = PointerOf<View>(xvt_vobj_get_data(pane));
  if (!paneView) return;
  // The frame under the pointer when the page shows frames.
  XvtPoint screen = where;
  xvt_vobj_translate_points(pane, xvt_app_get_screen_win(), &screen, 1);
  View* view = FindViewAtScreenPoint(screen);
  // A view belonging to another page window is refused, and the drop falls back to the pane's own
  // view.
  if (!view || PageWindowOfView(view) != PageWindowOfView(paneView)) view = paneView;
  // What the window was still fetching gives way, except a fetch of the part itself.
  AbortWindowRequestsExcept(view, 3, item.url.c_str());
  if (item.button == XVT_BUTTON_LEFT && !IsJavaClass(item)) {
    ViewFollowLink(view, item.url.c_str());
    return;
  }
  DropItem drop;
  drop.name = item.name.c_str();
  drop.title = item.title.empty() ? item.name.c_str() : item.title.c_str();
  drop.mimeType = item.mimeType.c_str();
  XvtPoint at = screen;
  // The chosen view may have its own window, so the point goes from screen to that window. Adding
  // the scroll offset then gives document coordinates: v 40 with scrollY 300 is 340.
  xvt_vobj_translate_points(xvt_app_get_screen_win(), view->win ? view->win : pane, &at, 1);
  if (ViewDropItem(view, at.h + view->scrollX, at.v + view->scrollY, item.url.c_str(), drop))
    if (PageWindow* pw = PageWindowOfView(view)) PageWinUpdateMenus(pw);
}

// A part let go over a MiniWeb window's pane.
void MiniWebPaneDropped(XvtWindow pane, XvtPoint, const std::string& bytes) {
  PartDragItem item;
  MiniWebWin* w = MiniWebWinOf(pane);
  if (!w || !PartDragDecode(bytes, &item)) return;
  if (w == g_source) return;  // back over its own window
  if (MiniWebDoc* mw = GraphViewDoc(&w->view)) DocImport(mw, item.url.c_str(), -1, -1, -1);
}

}  // namespace

std::string PartDragEncode(const PartDragItem& item) {
  return OneLine(item.url) + "\n" + OneLine(item.name) + "\n" + OneLine(item.title) + "\n" + OneLine(item.mimeType) +
         "\n" + std::to_string(item.button) + "\n";
}

// Needs five newline-ended fields and ignores what follows the fifth. Name, title and type may be
// empty, the URL may not, and the button is one digit from 0 to 2. On failure the item is left
// untouched.
bool PartDragDecode(const std::string& bytes, PartDragItem* item) {
  std::string fields[5];
  size_t at = 0;
  for (std::string& f : fields) {
    const size_t end = bytes.find('\n', at);
    if (end == std::string::npos) return false;
    f = bytes.substr(at, end - at);
    at = end + 1;
  }
  if (fields[0].empty() || fields[4].size() != 1 || fields[4][0] < '0' || fields[4][0] > '2') return false;
  item->url = fields[0];
  item->name = fields[1];
  item->title = fields[2];
  item->mimeType = fields[3];
  item->button = static_cast<short>(fields[4][0] - '0');
  return true;
}

MiniWebWin* PartDragSource() { return g_source; }

void PartDragOut(MiniWebWin* w, DocPart* part, short button) {
  MiniWebDoc* mw = w ? GraphViewDoc(&w->view) : nullptr;
  // A non-null g_source means a drag is still running, so a second one is refused.
  if (!mw || !part || g_source) return;
  char* url = DocPartUrl(mw, part);
  if (!url) return;
  PartDragItem item;
  item.url = url;
  // item.url holds its own copy, so the buffer can go before the drag starts.
  myfree(url);
  item.name = part->name ? part->name : "";
  item.title = part->title ? part->title : "";
  item.mimeType = part->mimeType ? part->mimeType : "";
  item.button = button;
  XvtDragData data;
  data.type = kPartDragType;
  data.bytes = PartDragEncode(item);
  data.url = item.url;
  g_source = w;
  const XvtDragEnd end = xvt_drag_start(w->pane, data);
  g_source = nullptr;
  // Let go over no window of the program: the page opens in a window of its own.
  if (end == XvtDragEnd::Nowhere) PageWinOpenURL(item.url.c_str());
}

void PartDropsOnPagePane(XvtWindow pane) { xvt_win_set_drag_drop_handler(pane, kPartDragType, PagePaneDropped); }

void PartDropsOnMiniWebPane(XvtWindow pane) {
  xvt_win_set_drag_drop_handler(pane, kPartDragType, MiniWebPaneDropped);
}
