#include "shell/miniweb_menu.h"

#include <string>

#include "crud/queries.h"
#include "document/page.h"
#include "miniweb/lifecycle.h"
#include "miniweb/miniweb.h"
#include "platform/toolkit/xvt_app.h"
#include "shell/help.h"
#include "shell/miniweb_cmds.h"
#include "shell/miniweb_window.h"
#include "shell/pagewin.h"
#include "shell/pair_prefs.h"
#include "shell/server_cmds.h"
#include "shell/task_commands.h"
#include "transfer/probes.h"
#include "view/view.h"

namespace {

// Items that do here what the main window's item of the same name does.
struct SameAsMain {
  long first, last;  // the MiniWeb window's items
  long main;         // the main window's item for `first`
};
constexpr SameAsMain kSameAsMain[] = {
    {1283, 1283, 1006}, {1284, 1284, 1415}, {1285, 1294, 1008},  // Open Recent slots 0 to 11
    {1477, 1477, 1024},                                          // Exit
    {1355, 1359, 1030},  // General, Network, Fonts, Extensions/MIME, MIME/Viewer
    {1361, 1363, 1035},  // MiniWeb Icons, Sites, Animation
    {1367, 1367, 1039}, {1368, 1368, 1040},  // Global History, Hot List
    {1378, 1378, 1050}, {1486, 1486, 1487},  // Show Tool Tips, Show Page Popups
    {1380, 1380, 1052},                      // About
};

MiniWebDoc* DocOf(MiniWebWin* w) { return w ? GraphViewDoc(&w->view) : nullptr; }

// A new untitled page of this MiniWeb of the given kind (1 Java, 2 frameset).
void NewPageOfKind(MiniWebDoc* mw, int kind) {
  if (DocInfo* doc = PageNewUntitled(mw, nullptr, kind)) PageWinOpen(doc);
}

}  // namespace

bool MiniWebWinShellCommand(MiniWebWin* w, long tag) {
  MiniWebDoc* mw = DocOf(w);
  for (const SameAsMain& s : kSameAsMain)
    if (tag >= s.first && tag <= s.last) {
      TaskWinCommand(xvt_app_get_task_win(), s.main + (tag - s.first));
      return true;
    }
  if (HelpMenuCommand(tag)) return true;
  switch (tag) {
    case 1307: NewMiniWeb(mw, false, nullptr); return true;  // a MiniWeb inside this one
    case 1313: NewPageOfKind(mw, 2); return true;
    case 1278: NewPageOfKind(mw, 1); return true;
    case 1004: CmdOpenFile(); return true;
    case 1360: PairPrefsDialog(kPairSaveFilters); return true;
    case 1344: WebizeCommandAt(nullptr, mw && mw->root ? mw->root : ""); return true;
    case 1349: ServerSearchCommand(nullptr); return true;
    case 1351: ServerAdminCommand(nullptr); return true;
    case 1353: ServerPermissionsAt(mw ? mw->root : nullptr); return true;
    case 1365: MiniWebWinStop(w); return true;
    default: return false;
  }
}

void MiniWebWinStop(MiniWebWin* w) {
  MiniWebDoc* mw = DocOf(w);
  // A probe waiting in a nested loop (a link being checked) ends as stopped.
  if (int32_t* stop = URLProbeStopFlag()) *stop = 1;
  if (mw && mw->window) AbortWindowRequests(mw->window, 1, nullptr);
  // The page fetches of a walk through the MiniWeb's pages end too.
  if (mw) FindMiniWebOpFetch(mw, 1);
  MiniWebWinSetStatus(w, "Aborted");
}

void MiniWebMenuInstall() {
  // A walk's page fetch goes into a page window of one of the MiniWeb's
  // pages: that is how Stop and the close find it.
  CrudQueryHooksGet()->window_in_miniweb = [](void* window, void* miniweb) {
    auto* v = static_cast<View*>(window);
    if (!v || !miniweb || !ViewIsLive(v) || !v->doc || !v->doc->url) return false;
    return DocFindContaining(v->doc->url) == miniweb;
  };
  CrudQueryHooksGet()->url_in_miniweb = [](const char* url, void* miniweb) {
    return url && miniweb && DocFindContaining(url) == miniweb;
  };
}
