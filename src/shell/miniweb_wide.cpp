#include "shell/miniweb_wide.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/internal_error.h"
#include "base/mem.h"
#include "base/url.h"
#include "crud/task.h"
#include "document/page.h"
#include "edit/find.h"
#include "miniweb/graph_draw.h"
#include "miniweb/miniweb.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_print.h"
#include "platform/toolkit/xvt_win.h"
#include "resources/res.h"
#include "shell/alert.h"
#include "shell/find_dialog.h"
#include "shell/messages.h"
#include "shell/miniweb_window.h"
#include "shell/pagewin.h"
#include "shell/print_cmds.h"
#include "shell/source_window.h"
#include "shell/spell_dialog.h"
#include "transfer/fetch.h"
#include "view/layout.h"
#include "view/selection_view.h"
#include "view/view.h"

namespace {

constexpr int32_t kKindPrint = 6;
constexpr int32_t kKindFind = 7;
constexpr int32_t kKindReplace = 8;
constexpr int32_t kKindSpell = 11;
constexpr int32_t kKindFindHtml = 12;
constexpr int32_t kKindReplaceHtml = 13;
constexpr long kNotSetUp = 369;  // "This is not set up for the current printer."
constexpr long kAborted = 371;   // "Aborted"

// What a MiniWeb window keeps for its walks: its find state and the view
// its search shows pages in, its print set-up, the spell check's start.
struct Wide {
  MiniWebWin* w = nullptr;
  FindWindow find;
  View* searchView = nullptr;
  XvtPrintRecord* print = nullptr;
  std::string spellStart;  // the part the spell check began with, by name
  ~Wide() {
    if (print) xvt_print_destroy(print);
  }
};
std::vector<std::unique_ptr<Wide>> g_wide;

Wide* WideOf(MiniWebWin* w) {
  if (!w) return nullptr;
  for (auto& s : g_wide)
    if (s->w == w) return s.get();
  g_wide.push_back(std::make_unique<Wide>());
  Wide* s = g_wide.back().get();
  s->w = w;
  s->find.kind = FindWindowKind::kMiniWeb;
  s->find.owner = w;
  return s;
}

Wide* WideOfFind(FindWindow* fw) {
  for (auto& s : g_wide)
    if (&s->find == fw) return s.get();
  return nullptr;
}

MiniWebDoc* DocOf(MiniWebWin* w) { return w ? GraphViewDoc(&w->view) : nullptr; }

bool IsHtmlPage(const DocPart* p) {
  return p && (p->flags & kPartPresent) && !(p->flags & kPartExternal) && p->mimeType &&
         strncasecmp(p->mimeType, "text/html", 9) == 0;
}

// A page view still showing in its window (the window's current page).
bool Live(View* v) { return v && ViewIsLive(v); }

void Status(MiniWebWin* w, const std::string& text) { MiniWebWinSetStatus(w, text.c_str()); }

// "Not Found: " and the pattern, cut as the page search cuts it.
std::string NotFoundText() {
  char head[64] = {};
  xvt_res_get_str(105, head, sizeof head);
  std::string s = std::string(head) + FindSettings().pattern;
  if (s.size() > 99) s.resize(99);
  return s;
}

// Opens a part's page for a walk: in the command's view, else in a new
// page window; the MiniWeb's root goes as referer.
void OpenForWalk(MiniWebDoc* mw, DocPart* part, View* view, int32_t kind) {
  char* url = DocPartUrl(mw, part);
  if (!url) return;
  OpenURL(url, view, view ? 0 : kOpenNewWindow, kind, mw->root);
  myfree(url);
}

// ---- The walk's completion: run on the idle pass after the page shows ----

struct Pending {
  View* view;
  int32_t kind;
};
std::vector<Pending> g_pending;

void RunPending(void*) {
  IdleTaskRemove(RunPending, nullptr);
  std::vector<Pending> now;
  now.swap(g_pending);
  for (const Pending& p : now)
    if (Live(p.view)) MiniWebOpStep(p.view, p.kind);
}

void CommandPageShown(View* view, int32_t kind) {
  g_pending.push_back(Pending{view, kind});
  IdleTaskAdd(RunPending, nullptr);
}

// ---- Find and replace ----

void EndSearch(Wide* s, int32_t kind) {
  if (kind == kKindReplace || kind == kKindReplaceHtml) {
    FindSetState(&s->find, 0);
    FindWindowShowStatus(&s->find, "Replacing done");
    return;
  }
  FindSetState(&s->find, 1);
  FindWindowShowStatus(&s->find, NotFoundText().c_str());
}

// Searches (kind 7) or replaces (kind 8) in one page, then asks for the
// next page when nothing was found there; true on a match. In the pages'
// HTML source (kinds 12 and 13) the page's source window takes the step
// and hands the walk on itself.
bool PageSearchStep(Wide* s, View* view, int32_t kind, bool fromTop) {
  if (kind == kKindFindHtml || kind == kKindReplaceHtml) {
    SrcWinOpen(view, kind == kKindFindHtml ? kSrcModeFind : kSrcModeReplaceAll);
    return false;
  }
  if (view->needsFormat) ViewRelayout(view);
  FindSettings().forward = true;
  FindWindow page;
  page.kind = FindWindowKind::kPage;
  page.view = view;
  page.wrap = fromTop;
  if (kind == kKindFind) {
    if (FindNextInWindow(&page)) {
      FindSetState(&s->find, 2);
      FindWindowShowStatus(&s->find, "");
      return true;
    }
  } else {
    ReplaceAllInWindow(&page);
  }
  if (!view->doc || !DocWideCommandStep(view->doc->url, view, kind)) EndSearch(s, kind);
  return false;
}

bool MwFindNext(FindWindow* fw) {
  Wide* s = WideOfFind(fw);
  if (!s) return false;
  if (FindSettings().pattern.empty()) {
    xvt_scr_beep();
    return false;
  }
  FindSettings().forward = true;
  const int32_t kind = FindSettings().searchHtml ? kKindFindHtml : kKindFind;
  if (!Live(s->searchView)) s->searchView = nullptr;
  if (s->searchView && !fw->wrap) return PageSearchStep(s, s->searchView, kind, false);
  FindSetState(fw, 0);
  MiniWebDoc* mw = DocOf(s->w);
  DocPart* first = DocNextHtmlPage(s->w, nullptr);
  if (!mw || !first) {
    FindSetState(fw, 1);
    FindWindowShowStatus(fw, NotFoundText().c_str());
    return false;
  }
  OpenForWalk(mw, first, s->searchView, kind);
  return false;
}

// "&Replace" (hidden in a MiniWeb's dialog): the match shown in the search
// view is replaced, then the search goes on.
void MwReplace(FindWindow* fw) {
  Wide* s = WideOfFind(fw);
  if (!s || !Live(s->searchView)) {
    xvt_scr_beep();
    return;
  }
  if (fw->state == 2 && !SelectionIsCaret(s->searchView->selection) && !ReplaceSelection(s->searchView)) return;
  MwFindNext(fw);
}

int MwReplaceAll(FindWindow* fw) {
  Wide* s = WideOfFind(fw);
  if (!s) return 0;
  if (FindSettings().pattern.empty()) {
    xvt_scr_beep();
    return 0;
  }
  MiniWebDoc* mw = DocOf(s->w);
  DocPart* first = DocNextHtmlPage(s->w, nullptr);
  if (!mw || !first) {
    FindWindowShowStatus(fw, NotFoundText().c_str());
    return 0;
  }
  OpenForWalk(mw, first, nullptr, FindSettings().searchHtml ? kKindReplaceHtml : kKindReplace);
  return 0;
}

// ---- Printing ----

// The window's print record, made when missing; false (with "Aborted" in
// the status line) when it is not set up and the page set-up did not mend it.
bool PrintReady(Wide* s) {
  if (!s->print) s->print = xvt_print_create(nullptr);
  if (s->print && xvt_print_is_valid(s->print)) return true;
  char text[256] = {};
  xvt_res_get_str(kNotSetUp, text, sizeof text);
  xvt_dm_post_warning("%s", text);
  if (s->print) xvt_dm_post_page_setup(s->print);
  if (s->print && xvt_print_is_valid(s->print)) return true;
  xvt_res_get_str(kAborted, text, sizeof text);
  Status(s->w, text);
  return false;
}

void ClosePageWindow(View* view) {
  if (PageWindow* pw = PageWindowOfView(view)) PageWinClose(pw);
}

void MiniWebPrintPage(MiniWebWin* w, View* view) {
  if (view->needsFormat) ViewRelayout(view);
  Wide* s = WideOf(w);
  DocInfo* doc = view->doc;
  if (!s || !doc) {
    ReportInternalError("Can't find print context when printing miniweb");
    return;
  }
  // The page prints with the MiniWeb window's set-up; a PDF is proposed
  // beside each page under its own name, not over the one before.
  void* own = doc->printRecord;
  doc->printRecord = s->print;
  if (xvt_print_wants_file(s->print)) {
    xvt_print_set_pdf_file(s->print, "");
    xvt_print_set_wants_file(s->print, true);
  }
  const bool printed = PagePrint(view);
  doc->printRecord = own;
  if (!printed) {
    // A cancelled choice or a failed run ends the walk: the user is not
    // asked again for every page that follows.
    char text[64] = {};
    xvt_res_get_str(kAborted, text, sizeof text);
    Status(w, text);
    ClosePageWindow(view);
    return;
  }
  ViewSetStatus(view, "Printing done");
  if (!DocWideCommandStep(doc->url, view, kKindPrint)) {
    Status(w, "Printing done");
    ClosePageWindow(view);
  }
}

// ---- Print Graph ----

constexpr int kScreenDpi = 96;
constexpr int32_t kPageOverlap = 80;  // neighbouring pages repeat this much

struct GraphPrint {
  MiniWebWin* w = nullptr;
  XvtPrintRecord* rec = nullptr;
};

// The MiniWeb's root path across the top of the page.
void DrawGraphHeading(XvtWindow win, const char* root, int32_t width, int32_t top) {
  XvtFont f = xvt_font_create();
  xvt_dwin_set_font(win, f);
  xvt_font_destroy(f);
  int leading = 0, ascent = 0, descent = 0;
  xvt_dwin_get_font_metrics(win, &leading, &ascent, &descent);
  const int len = static_cast<int>(std::strlen(root));
  const int x = std::max(0, (width - xvt_dwin_get_text_width(win, root, len)) / 2);
  xvt_dwin_draw_text(win, x, top + ascent, root, len);
}

// The print job: a copy of the window's view laid out for the printer's
// scale draws the graph page by page, the pages overlapping a little.
bool PrintGraphJob(long data) {
  auto* job = reinterpret_cast<GraphPrint*>(data);
  MiniWebWin* w = job->w;
  MiniWebDoc* mw = DocOf(w);
  if (!mw) return false;
  long pageHeight = 0, pageWidth = 0, vres = 0, hres = 0;
  if (!xvt_app_escape(XVT_ESC_GET_PRINTER_INFO, job->rec, &pageHeight, &pageWidth, &vres, &hres) ||
      pageWidth <= 0 || pageHeight <= 0 || vres <= 0 || hres <= 0)
    return false;
  GraphView copy = w->view;
  copy.layout.sorted.clear();
  copy.layout.afterLayout = nullptr;
  copy.layout.invalidate = nullptr;
  copy.setScrollBars = nullptr;
  copy.owner = nullptr;
  // What is printed is the graph: no selection mark, rename box or hover.
  copy.selected = copy.hovered = copy.hoveredRow = copy.renamed = nullptr;
  copy.flags = kMwwZoomItems | (w->view.flags & kMwwOwnLinkRow) | kMwwPrinting;
  copy.paneWidth = static_cast<int32_t>(pageWidth);
  copy.paneHeight = static_cast<int32_t>(pageHeight - vres / 2);
  // The extent is the graph's own: with the page as the least extent every
  // graph would spill its margin onto three more pages.
  copy.layout.clientWidth = copy.layout.clientHeight = 0;
  const int scale = std::max<int>(1, static_cast<int>((kScreenDpi / 2 + hres) / kScreenDpi));
  copy.layout.listScale = scale;
  copy.layout.rowHeight = 17 * scale;
  if (copy.zoomDiv == 1) {
    copy.zoomMul = static_cast<int16_t>(copy.zoomMul * scale);
  } else {
    const int div = copy.zoomDiv / scale;
    if (div >= 1) {
      copy.zoomDiv = static_cast<int16_t>(div);
    } else {
      int mul = scale;
      for (int i = 2; i <= scale; ++i)
        if (copy.zoomDiv * i / scale > 0) {
          mul = i;
          break;
        }
      copy.zoomDiv = 1;
      copy.zoomMul = static_cast<int16_t>(mul);
    }
  }
  XvtWindow win = xvt_print_create_win(job->rec, mw->root ? mw->root : "MiniWeb");
  if (!win) return false;
  copy.pane = win;
  GraphViewMeasureOnPane(&copy);
  GraphLayout(&copy.layout, mw->graphMode);
  const int32_t W = GraphPaneExtentWidth(&copy), H = GraphPaneExtentHeight(&copy);
  bool ended = false;
  // At least one page even for a graph smaller than the overlap.
  for (int32_t y0 = 0; !ended && (y0 == 0 || y0 + kPageOverlap < H);) {
    int32_t rowHeight = 0;
    for (int32_t x0 = 0; x0 == 0 || x0 + kPageOverlap < W;) {
      if (!xvt_print_open_page(job->rec)) {
        ended = true;
        break;
      }
      int32_t bandWidth = 0, summed = 0;
      while (const XvtRect* band = xvt_print_get_next_band()) {
        const int32_t b = summed;
        if (y0 == 0 && b == 0) DrawGraphHeading(win, mw->root ? mw->root : "", copy.paneWidth, band->top);
        copy.vScroll = y0;
        copy.hScroll = x0;
        GraphPaneDraw(&copy, band);
        bandWidth = band->right - band->left;
        summed += band->bottom - band->top;
      }
      if (!xvt_print_close_page(job->rec)) {
        ended = true;
        break;
      }
      rowHeight = summed;
      // A band no wider than the overlap would never get anywhere.
      if (bandWidth <= kPageOverlap) break;
      x0 += bandWidth - kPageOverlap;
    }
    if (rowHeight <= kPageOverlap) break;
    y0 += rowHeight - kPageOverlap;
  }
  return true;  // the print window is the toolkit's
}

// ---- Spell check ----

void StartSpellCheck(MiniWebWin* w) {
  Wide* s = WideOf(w);
  MiniWebDoc* mw = DocOf(w);
  if (!s || !mw) return;
  DocPart* sel = w->view.selected;
  DocPart* start = IsHtmlPage(sel) ? sel : DocNextHtmlPage(w, nullptr);
  s->spellStart = IsHtmlPage(sel) ? sel->name : "";
  if (!start) {
    xvt_dm_post_note("No misspelled words found");
    return;
  }
  SpellCheckMiniWebDialog(w->win);
  if (!SpellDialogOfMiniWeb(w->win)) return;
  OpenForWalk(mw, start, nullptr, kKindSpell);
}

// ---- Find Page ----

bool Contains(const char* hay, const std::string& needle, bool foldCase) {
  if (!hay) return false;
  if (!foldCase) return std::strstr(hay, needle.c_str()) != nullptr;
  std::string h = hay, n = needle;
  for (char& c : h) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return h.find(n) != std::string::npos;
}

DocPart* FindPartFrom(MiniWebWin* w, DocPart* after, const std::string& text, bool foldCase) {
  for (DocPart* p = MiniWebWinNextPartOf(w, after); p; p = MiniWebWinNextPartOf(w, p))
    if (Contains(p->name, text, foldCase) || Contains(p->title, text, foldCase)) return p;
  return nullptr;
}

}  // namespace

DocPart* DocNextHtmlPage(MiniWebWin* w, DocPart* part) {
  if (!w) return nullptr;
  for (DocPart* p = MiniWebWinNextPartOf(w, part); p; p = MiniWebWinNextPartOf(w, p))
    if (IsHtmlPage(p)) return p;
  return nullptr;
}

int DocWideCommandStep(const char* url, View* commandView, int32_t kind) {
  MiniWebDoc* mw = url ? DocFindContaining(url) : nullptr;
  MiniWebWin* w = MiniWebWinOfDoc(mw);
  if (!w) {
    ReportInternalError("Can't find context in document wide command");
    return 0;
  }
  DocPart* part = DocFindPart(mw, path_lastname(url));
  if (!part) {
    ReportInternalError("Can't find myself when printing/searching");
    return 0;
  }
  Wide* s = WideOf(w);
  DocPart* next = DocNextHtmlPage(w, part);
  const bool fromStart = kind == kKindSpell && !s->spellStart.empty();
  // A spell check begun at a page goes round to the first page and stops
  // before the one it began with.
  if (!next && fromStart) next = DocNextHtmlPage(w, nullptr);
  if (!next) return 0;
  if (fromStart && s->spellStart == next->name) return 0;
  char text[160];
  std::snprintf(text, sizeof text, "Loading %.100s", next->name);
  Status(w, text);
  if (commandView) ViewSetStatus(commandView, text);
  OpenForWalk(mw, next, commandView, kind);
  return 1;
}

void MiniWebOpStep(View* view, int32_t kind) {
  if (!view || !view->doc || !view->doc->url || !FetchKindIsCommand(kind)) return;
  DocInfo* doc = view->doc;
  MiniWebWin* w = MiniWebWinOfDoc(DocFindContaining(doc->url));
  const char* what = kind == kKindPrint ? "Printing" : kind == kKindSpell ? "Checking spelling in"
                     : kind == 9 ? "Fixing link in" : kind == 10 ? "Renaming link in" : "Searching";
  if (w) {
    char text[200];
    std::snprintf(text, sizeof text, "%s %.100s", what, path_basename(doc->url));
    Status(w, text);
  }
  switch (kind) {
    case kKindPrint:
      if (!w) ReportInternalError("Can't find print context when printing miniweb");
      else MiniWebPrintPage(w, view);
      break;
    case kKindFind:
    case kKindReplace:
    case kKindFindHtml:
    case kKindReplaceHtml:
      if (!w) {
        ReportInternalError("Can't find search context when searching miniweb");
        break;
      }
      WideOf(w)->searchView = view;
      PageSearchStep(WideOf(w), view, kind, true);
      break;
    case kKindSpell:
      if (!w) ReportInternalError("Can't find context when spell checking miniweb");
      else if (!SpellCheckMiniWebPage(w->win, view)) MiniWebWinDefaultStatus(w);
      break;
    default: break;  // the link checker and the rename run their own steps
  }
}

void MiniWebOpPageDone(const char* url, View* view, int32_t kind) {
  if (DocWideCommandStep(url, view, kind)) return;
  MiniWebWin* w = url ? MiniWebWinOfDoc(DocFindContaining(url)) : nullptr;
  if (w && (kind == kKindFind || kind == kKindReplace || kind == kKindFindHtml || kind == kKindReplaceHtml))
    EndSearch(WideOf(w), kind);
}

void MiniWebSourceMatched(View* view) {
  MiniWebWin* w = view && view->doc && view->doc->url ? MiniWebWinOfDoc(DocFindContaining(view->doc->url)) : nullptr;
  Wide* s = WideOf(w);
  if (!s) return;
  s->searchView = view;
  FindSetState(&s->find, 2);
  FindWindowShowStatus(&s->find, "");
  if (XvtWindow dlg = FindDialogOfMiniWeb(s->w->win)) xvt_scr_set_focus_vobj(xvt_win_get_ctl(dlg, 6));
}

void MiniWebSourceStopped(View* view) {
  const char* url = view && view->doc ? view->doc->url : nullptr;
  Wide* s = WideOf(url ? MiniWebWinOfDoc(DocFindContaining(url)) : nullptr);
  if (!s) return;
  char text[160];
  std::snprintf(text, sizeof text, "Replacing stopped at %.100s", path_basename(url));
  FindSetState(&s->find, 0);
  FindWindowShowStatus(&s->find, text);
}

bool MiniWebSpellPageDone(View* view) {
  if (!view || !view->doc || !view->doc->url) return false;
  return DocWideCommandStep(view->doc->url, view, kKindSpell) != 0;
}

void MiniWebSpellRestart(XvtWindow mwWin) {
  if (MiniWebWin* w = MiniWebWinOf(mwWin)) StartSpellCheck(w);
}

void MiniWebWinPrintAll(MiniWebWin* w) {
  Wide* s = WideOf(w);
  MiniWebDoc* mw = DocOf(w);
  if (!s || !mw || !PrintReady(s)) return;
  DocPart* first = DocNextHtmlPage(w, nullptr);
  if (!first) {
    xvt_dm_post_note("Nothing to print");
    return;
  }
  OpenForWalk(mw, first, nullptr, kKindPrint);
}

void MiniWebWinPrintGraph(MiniWebWin* w) {
  Wide* s = WideOf(w);
  MiniWebDoc* mw = DocOf(w);
  if (!s || !mw || !PrintReady(s)) return;
  // The PDF is proposed beside the MiniWeb's folder, under its name.
  std::string dir, name = "miniweb";
  const std::string root = mw->root ? mw->root : "";
  if (!root.empty() && !is_url(root.c_str())) {
    const size_t slash = root.rfind('/');
    dir = slash == std::string::npos ? "" : root.substr(0, slash ? slash : 1);
    if (slash + 1 < root.size()) name = root.substr(slash + 1);
  }
  if (dir.empty()) dir = xvt_fsys_get_dir();
  if (xvt_print_wants_file(s->print)) {
    xvt_print_set_pdf_file(s->print, "");
    xvt_print_set_wants_file(s->print, true);
  }
  GraphPrint job{w, s->print};
  const int ran = PrintRecordRunAt(s->print, dir.c_str(), (name + ".pdf").c_str(), PrintGraphJob,
                                   reinterpret_cast<long>(&job));
  // The print layout put the parts' rows and labels at the printer's scale:
  // the window's own layout comes back before it draws again.
  GraphRelayout(mw);
  char text[64] = {};
  if (ran == 1) {
    Status(w, "Printing done");
  } else {
    xvt_res_get_str(kAborted, text, sizeof text);
    Status(w, text);
  }
}

void MiniWebWinPrintSetup(MiniWebWin* w) {
  Wide* s = WideOf(w);
  if (!s) return;
  if (!s->print) s->print = xvt_print_create(nullptr);
  if (s->print) xvt_dm_post_page_setup(s->print);
}

XvtPrintRecord* MiniWebWinPrintRecord(MiniWebWin* w) {
  Wide* s = WideOf(w);
  return s ? s->print : nullptr;
}

void DocSpellCheckAll(MiniWebWin* w) { StartSpellCheck(w); }

void MiniWebWinFind(MiniWebWin* w) {
  if (Wide* s = WideOf(w)) CmdFindInMiniWeb(w->win, &s->find);
}

void MiniWebWinFindNext(MiniWebWin* w) {
  if (Wide* s = WideOf(w)) FindNextInWindow(&s->find);
}

FindWindow* MiniWebWinFindState(MiniWebWin* w) {
  Wide* s = WideOf(w);
  return s ? &s->find : nullptr;
}

View* MiniWebWinSearchView(MiniWebWin* w) {
  Wide* s = WideOf(w);
  return s && Live(s->searchView) ? s->searchView : nullptr;
}

void MiniWebWinFindPage(MiniWebWin* w) {
  static char text[101];
  char buf[101];
  std::snprintf(buf, sizeof buf, "%s", text);
  if (!PromptBox("Find Page", "Select what page?", buf, sizeof buf)) return;
  std::snprintf(text, sizeof text, "%s", buf);
  MiniWebDoc* mw = DocOf(w);
  if (!mw) return;
  const std::string want = text;
  DocPart* sel = w->view.selected;
  DocPart* found = DocFindPart(mw, text);
  if (!found && !want.empty()) {
    found = FindPartFrom(w, sel, want, false);
    if (!found && sel) found = FindPartFrom(w, nullptr, want, true);
  }
  if (!found || found == sel) {
    Status(w, "Not Found");
    return;
  }
  MiniWebWinSelectPart(w, found);
}

void MiniWebWideForget(MiniWebWin* w) {
  if (!w) return;
  FindMiniWebForget(w->win);
  SpellDialogForgetMiniWeb(w->win);
  g_wide.erase(std::remove_if(g_wide.begin(), g_wide.end(), [w](const std::unique_ptr<Wide>& s) { return s->w == w; }),
               g_wide.end());
}

void MiniWebWideInstall() {
  TransferHooks th = TransferHooksGet();
  th.commandPageShown = CommandPageShown;
  TransferHooksInstall(th);
  FindModeHooks mh;
  mh.findNext = MwFindNext;
  mh.replace = MwReplace;
  mh.replaceAll = MwReplaceAll;
  FindSetModeHooks(FindWindowKind::kMiniWeb, mh);
}
