#include "shell/help.h"

#include <strings.h>

#include <cstring>
#include <vector>

#include "base/mem.h"
#include "base/path.h"
#include "base/url.h"
#include "document/page.h"
#include "document/urls.h"
#include "html/lhtml.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_help.h"
#include "platform/toolkit/xvt_pointer.h"
#include "platform/toolkit/xvt_wdef.h"
#include "shell/dialog_table.h"
#include "shell/glyph_bar.h"
#include "shell/pagewin.h"
#include "shell/win_lookup.h"
#include "view/view.h"

namespace {

// Where the web copy of the help pages would live; the program ships its
// own folder, so this is only reached when that folder has been removed.
constexpr const char* kBuiltinHelpLocation = "http://www.brelvo.example/help/";
constexpr size_t kPathMax = 400;

std::string& Location() {
  static std::string location = kBuiltinHelpLocation;
  return location;
}

// Appends one part of a path with exactly one "/" between the parts.
void PathAppend(std::string* path, const std::string& part) {
  if (part.empty()) return;
  if (!path->empty() && path->back() != '/') *path += '/';
  *path += part[0] == '/' ? part.substr(1) : part;
}

bool IsFile(const std::string& path) {
  XvtFileAttr a;
  return xvt_fsys_get_file_attr(path.c_str(), &a) && a.exists && !a.isDir;
}

// Found or fetched as a page document; a page already loaded gets its
// window at once, one still loading gets it when it arrives.
void OpenInPageWindow(const std::string& url) {
  DocInfo* doc = PageFindOrFetch(url.c_str(), "", nullptr, "");
  if (doc && !(doc->flags & (kDocLoading | kDocLoadFailed))) PageWinOpen(doc);
}

// The top-level window holding `win`: the one whose parent is the task
// window or the screen.
XvtWindow TopLevelOf(XvtWindow win) {
  const XvtWindow task = xvt_app_get_task_win();
  const XvtWindow screen = xvt_app_get_screen_win();
  while (win != NULL_WIN && xvt_vobj_is_valid(win)) {
    const XvtWindow parent = xvt_vobj_get_parent(win);
    if (parent == NULL_WIN || parent == task || parent == screen) return win;
    win = parent;
  }
  return NULL_WIN;
}

struct TopicPage {
  long topic;
  const char* page;
};
const TopicPage kPageMenuTopics[] = {
    {1004, "pagemenu.htm#File_Open"},    {1076, "pagemenu.htm#Insert_File"},
    {1088, "pagemenu.htm#Edit_Redo"},    {1096, "pagemenu.htm#Edit_CopyURL"},
    {1101, "pagemenu.htm#Insert"},       {32026, "pagemenu.htm#Edit_Undo"},
    {32027, "pagemenu.htm#Edit_Cut"},    {32028, "pagemenu.htm#Edit_Copy"},
    {32029, "pagemenu.htm#Edit_Paste"},
};

// The Help menus of the three menu bars (main window, page window, MiniWeb
// window): folder and page of each item.
struct MenuPage {
  long command;
  const char* folder;
  const char* page;
};
const MenuPage kMenuPages[] = {
    {32452, nullptr, "contents.htm"},
    // The main window's items.
    {1043, nullptr, "helpsrch.htm"},
    {1045, nullptr, "resource.htm"},
    {1046, nullptr, "faq.htm"},
    {1047, "tutorial", "index.htm"},
    {1048, nullptr, "techsprt.htm"},
    // The page window's.
    {1266, nullptr, "helpsrch.htm"},
    {1268, nullptr, "resource.htm"},
    {1269, nullptr, "faq.htm"},
    {1270, "tutorial", "index.htm"},
    {1271, nullptr, "techsprt.htm"},
    // The image-map editor's Tutorial (its other items are the page window's).
    {1471, "tutorial", "index.htm"},
    // The MiniWeb window's.
    {1371, nullptr, "helpsrch.htm"},
    {1373, nullptr, "resource.htm"},
    {1374, nullptr, "faq.htm"},
    {1375, "tutorial", "index.htm"},
    {1376, nullptr, "techsprt.htm"},
};

// ---- The native layer's queue of associations ----

struct Assoc {
  XvtWindow win = NULL_WIN;  // NULL_WIN: a free slot
  long id = 0;
  long topic = 0;
  int kind = 0;
};
std::vector<Assoc> assocs;
int nextFree = -1;
XvtHelpFile helpFile = nullptr;

void AssocApply(const Assoc& a) {
  if (a.kind == 3) {
    xvt_help_set_menu_assoc(helpFile, a.win, a.id, a.topic, 0);
  } else {
    const XvtWindow target = a.kind == 2 ? xvt_win_get_ctl(a.win, static_cast<short>(a.id)) : a.win;
    if (target != NULL_WIN) xvt_help_set_win_assoc(helpFile, target, a.topic, 0);
  }
}

}  // namespace

const std::string& HelpLocation() { return Location(); }

void HelpLocationSet(const char* url) { Location() = url ? url : ""; }

std::string HelpPageTarget(const char* folder, const std::string& page) {
  if (page.empty() || page == "nohelp") return {};
  if (is_url(page.c_str()) || page[0] == '/') return page;
  std::string path = ProgramDirFolder();
  PathAppend(&path, "help");
  if (folder && *folder) PathAppend(&path, folder);
  PathAppend(&path, page);
  if (path.size() > kPathMax) path.resize(kPathMax);
  // The anchor is no part of the file's name.
  const size_t hash = path.find('#');
  if (IsFile(path.substr(0, hash))) return path;
  std::string url = Location();
  if (folder && *folder) url += std::string(folder) + "/";
  return url + page;
}

void HelpShowPage(const char* folder, const std::string& page) {
  const std::string target = HelpPageTarget(folder, page);
  if (!target.empty()) OpenInPageWindow(target);
}

void HelpButton(XvtWindow win) {
  const std::string page = HelpPageForWindow(win);
  HelpShowPage("refer", page.empty() ? "refer.htm" : page);
}

namespace {

// Whether the pointer rests on one of the window's glyph buttons (F1 there
// asks about the glyph bar, not the page).
bool PointerOverGlyphs(PageWindow* pw) {
  if (!pw) return false;
  const XvtPoint at = xvtk_pointer_get_pos();
  for (const GlyphButton& g : PageWindowGlyphs(pw))
    if (g.win != NULL_WIN && WinContainsPoint(g.win, at)) return true;
  return false;
}

}  // namespace

std::string HelpPageForWindow(XvtWindow win) {
  if (win != NULL_WIN && win == xvt_app_get_task_win()) {
    win = xvt_scr_get_focus_topwin();
    if (win == xvt_app_get_task_win()) return {};
  }
  const XvtWindow top = TopLevelOf(win);
  if (top == NULL_WIN) return {};
  const XvtEventHandler handler = xvt_win_get_handler(top);
  std::string page;
  if (handler == PageWinEvent) {
    PageWindow* pw = PageWindowOf(top);
    const View* v = pw ? pw->view : nullptr;
    // A frameset shown as frames, or a frame of one.
    const bool frames = v && (v->frameParent || v->frameTree);
    page = HelpPageFromRelLink(v, PointerOverGlyphs(pw) ? "glyphs.htm" : frames ? "frames.htm" : "keyboard.htm");
  } else if (const char* p = DialogHelpPage(handler)) {
    // The MiniWeb, source, map editor, hot list and forms windows have
    // pages of their own (webwin.htm, ...); they join here when they come.
    page = p;
  }
  // A modal dialog would hold off the help window: it is destroyed, which
  // drops what was typed (closing it would apply some dialogs); its
  // handler lets go of what it holds on E_DESTROY.
  if (xvt_vobj_get_type(top) == WD_MODAL) xvt_vobj_destroy(top);
  return page;
}

std::string HelpPageForTopic(XvtWindow win, long topic) {
  const XvtWindow top = TopLevelOf(win);
  if (top == NULL_WIN || xvt_win_get_handler(top) != PageWinEvent) return {};
  for (const TopicPage& t : kPageMenuTopics)
    if (t.topic == topic) return t.page;
  return "pagemenu.htm";
}

std::string HelpPageFromRelLink(const View* view, const char* fallback) {
  const std::string other = fallback ? fallback : "";
  const DocInfo* doc = view ? view->doc : nullptr;
  if (!doc) return other;
  // A page from the web may not send F1 to a file of this machine.
  const bool fromWeb = doc->url && is_url(doc->url) && strncasecmp(doc->url, "file:", 5) != 0;
  for (char** l = doc->links; l && *l; ++l) {
    char rel[41] = {};
    char href[401] = {};
    if (!html_attr(*l, TAG_LINK, rel, sizeof rel, "REL") || !html_attr(*l, TAG_LINK, href, sizeof href, "HREF"))
      continue;
    if (strcasecmp(rel, "help") != 0 || !href[0]) continue;
    char* full = UrlResolveDup(href, doc->url, doc->baseHref);
    std::string page = full ? full : "";
    myfree(full);
    if (fromWeb && (!is_url(page.c_str()) || strncasecmp(page.c_str(), "file:", 5) == 0)) continue;
    if (!page.empty()) return page;
  }
  return other;
}

long HelpEventHook(XvtWindow win, XvtEvent* ev) {
  if (!ev) return 1;
  if (ev->type == E_DESTROY) {
    HelpDetachWindow(win);
    return 1;
  }
  if (ev->type != E_HELP) return 1;
  std::string page;
  if (ev->v.help.obj != NULL_WIN) page = HelpPageForWindow(ev->v.help.obj);
  else if (ev->v.help.tag) page = HelpPageForTopic(win, ev->v.help.tag);
  HelpShowPage("refer", page.empty() ? "refer.htm" : page);
  return 0;
}

void HelpInstall() {
  xvt_vobj_set_attr(NULL_WIN, ATTR_EVENT_HOOK, reinterpret_cast<long>(HelpEventHook));
  xvt_help_set_key_enabled(true);
}

bool HelpMenuCommand(long command) {
  for (const MenuPage& m : kMenuPages)
    if (m.command == command) {
      HelpShowPage(m.folder, m.page);
      return true;
    }
  return false;
}

void HelpAssocQueue(XvtWindow win, long id, long topic, int kind) {
  if (win == NULL_WIN) return;
  if (helpFile) {
    AssocApply({win, id, topic, kind});
    return;
  }
  if (nextFree < 0) {
    // Grows by 50 empty slots; the first of them takes the entry.
    nextFree = static_cast<int>(assocs.size());
    assocs.resize(assocs.size() + 50);
  }
  const int used = nextFree;
  assocs[static_cast<size_t>(used)] = {win, id, topic, kind};
  nextFree = -1;
  const int n = static_cast<int>(assocs.size());
  for (int i = 1; i < n && nextFree < 0; ++i) {
    const int at = (used + i) % n;
    if (assocs[static_cast<size_t>(at)].win == NULL_WIN) nextFree = at;
  }
}

void HelpDetachWindow(XvtWindow win) {
  if (helpFile || win == NULL_WIN) return;
  for (size_t i = 0; i < assocs.size(); ++i)
    if (assocs[i].win == win) {
      assocs[i] = Assoc{};
      nextFree = static_cast<int>(i);
    }
}

int HelpAssocQueued() {
  int n = 0;
  for (const Assoc& a : assocs)
    if (a.win != NULL_WIN) ++n;
  return n;
}

void HelpShutdown() {
  assocs.clear();
  nextFree = -1;
  if (helpFile) xvt_help_close_helpfile(helpFile);
  helpFile = nullptr;
}
