#include "shell/follow.h"

#include <cstdlib>
#include <string>

#include "base/mem.h"
#include "document/page.h"
#include "platform/sys/xvt_clock.h"
#include "shell/pagewin.h"
#include "transfer/fetch.h"
#include "view/view.h"

namespace {

struct PendingFollow {
  PageWindow* window = nullptr;
  View* from = nullptr;
  std::string url;
  uint32_t ticks = 0;
  int h = 0, v = 0;
};
PendingFollow pending;

}  // namespace

void FollowNoted(View* from, const char* url, int h, int v) {
  pending = PendingFollow();
  PageWindow* pw = PageWindowOfView(from);
  if (!pw || !url) return;
  char* full = from->doc ? PageResolveUrl(url, from->doc) : nullptr;
  pending = {pw, from, full ? full : url, xvt_time_get_ticks(), h, v};
  myfree(full);
}

void FollowSettle() { pending = PendingFollow(); }

bool FollowInNewWindow(View* view, int h, int v) {
  const PendingFollow f = pending;
  pending = PendingFollow();
  PageWindow* pw = PageWindowOfView(view);
  if (!f.window || pw != f.window || xvt_time_get_ticks() - f.ticks > kFollowDelay ||
      std::abs(h - f.h) + std::abs(v - f.v) > kFollowSlop)
    return false;
  if (pw->view != f.from && pw->view && pw->view->doc && pw->view->back == f.from) {
    // The page arrived in the window: it goes back, the page opens anew.
    DocInfo* doc = pw->view->doc;
    CmdBackward(pw);
    PageWinOpen(doc);
    return true;
  }
  if (pw->view == f.from && f.from->doc && f.url.find('#') != std::string::npos &&
      f.url.rfind(f.from->doc->url ? f.from->doc->url : "", 0) == 0) {
    // A jump inside the page: the page in a window of its own.
    PageWinOpen(f.from->doc);
    return true;
  }
  // Still on its way: it goes to a new window instead.
  WinStop(pw);
  OpenURL(f.url.c_str(), nullptr, kOpenNewWindow, kFetchBrowse, f.from->doc ? f.from->doc->url : nullptr);
  return true;
}
