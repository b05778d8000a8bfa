// The windows of frames and the services the frame tree needs of the shell:
// a frame view's pane is a child window of its frameset view's window with
// the page pane's event handler, its page is fetched into it through the
// request layer, and the request layer's answers for a frame land in that
// frame instead of replacing the window's page.
#include "shell/frame_windows.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/mem.h"
#include "base/url.h"
#include "crud/queries.h"
#include "crud/task.h"
#include "document/page.h"
#include "document/services.h"
#include "document/urls.h"
#include "document/undo.h"
#include "frames/frames.h"
#include "frames/frameset_editor.h"
#include "html/lhtml.h"
#include "images/view_hooks.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/edit_permission.h"
#include "shell/focus.h"
#include "shell/frame_dialogs.h"
#include "shell/menu_state.h"
#include "shell/messages.h"
#include "shell/pagewin.h"
#include "shell/pane.h"
#include "shell/refresh.h"
#include "shell/state_icon.h"
#include "shell/winutil.h"
#include "view/draw.h"
#include "shell/win_lookup.h"
#include "transfer/fetch.h"
#include "view/caret.h"
#include "view/edit.h"
#include "view/history.h"
#include "view/inline_object.h"
#include "view/layout.h"
#include "view/view.h"

namespace {

TransferHooks shellTransfer;  // the hooks installed before the frame-aware ones

int FrameScrollBarWidth() {
  const long w = xvt_vobj_get_attr(NULL_WIN, ATTR_SBAR_WIDTH);
  return w > 0 ? static_cast<int>(w) : 16;
}

// The rectangle a frame's window is made with: its scroll bars lie outside
// the rectangle given, so they come off the cell.
XvtRect FrameWindowRect(int x, int y, int w, int h, bool scrollBars) {
  const int sb = scrollBars ? FrameScrollBarWidth() : 0;
  return XvtRect{static_cast<short>(y), static_cast<short>(x), static_cast<short>(y + std::max(h - sb, 1)),
                 static_cast<short>(x + std::max(w - sb, 1))};
}

XvtWindow ParentWindowOf(View* parent) {
  return parent->plainPane ? parent->plainPane : parent->win;
}

View* MakeFrameView(View* parent, DocInfo* page, int x, int y, int w, int h, bool scrollBars, bool visible) {
  XvtWindow within = ParentWindowOf(parent);
  if (!within) return nullptr;
  View* f = ViewNew(page);
  if (!f) return nullptr;
  f->frameParent = parent;
  f->window = parent->window;
  f->topState = parent->topState;
  f->statusLine = parent->statusLine;
  f->styleSheet = parent->styleSheet && !(page && page->styleSheet) ? parent->styleSheet : f->styleSheet;
  XvtRect r = FrameWindowRect(x, y, w, h, scrollBars);
  const unsigned long flags = scrollBars ? (WSF_HSCROLL | WSF_VSCROLL) : WSF_NONE;
  XvtWindow win = xvt_win_create(W_NO_BORDER, &r, "", 0, within, flags, PagePaneEvent, DataOf(f));
  if (!win) {
    ViewFree(f);
    return nullptr;
  }
  f->win = f->drawWindow = f->screenWindow = f->scrolledPane = win;
  XvtRect cr{};
  xvt_vobj_get_client_rect(win, &cr);
  f->windowWidth = f->paneWidth = cr.right - cr.left;
  f->windowHeight = f->paneHeight = cr.bottom - cr.top;
  f->needsFormat = true;
  xvt_vobj_set_visible(win, visible);
  return f;
}

void MoveFrameWindows(View* f, int x, int y, int w, int h) {
  if (!f->win) return;
  XvtRect r = FrameWindowRect(x, y, w, h, (f->frameFlags & kViewFrameScrollBars) != 0);
  xvt_vobj_move(f->win, &r);
  f->needsFormat = true;
  xvt_dwin_invalidate_rect(f->win, nullptr);
}

// The frame view shows another page (a link followed in it, or a rebuild
// that chose another page for its cell).
void FrameSwitchDoc(View* f, DocInfo* page) {
  if (!f || f->doc == page) return;
  if (DocInfo* old = f->doc) {
    for (View** p = &old->views; *p; p = &(*p)->nextView)
      if (*p == f) {
        *p = f->nextView;
        break;
      }
  }
  FrameTreeFree(f->frameTree, false);
  f->frameTree = nullptr;
  f->activeFrame = nullptr;
  ViewFreeLayout(f);
  f->doc = page;
  f->nextView = page ? page->views : nullptr;
  if (page) page->views = f;
  f->styleSheet = page && page->styleSheet ? page->styleSheet : docDefaultStyleSheet;
  f->scrollX = f->scrollY = 0;
  f->needsFormat = true;
  if (f->win) xvt_dwin_invalidate_rect(f->win, nullptr);
}

// The frame pages a frameset asked for and that have not arrived: a missing
// one shows its error in the frame rather than asking to create the file.
std::set<std::string>& FramePagesAsked() {
  static std::set<std::string> asked;
  return asked;
}

void LoadFrame(View* f, const char* url, const char* referrer) {
  std::string bare = url;
  if (size_t hash = bare.find('#'); hash != std::string::npos) bare.resize(hash);
  FramePagesAsked().insert(bare);
  OpenURL(url, f, 0, kFetchBrowse, referrer);
}

int AskCreateWithFrames(const char* url) {
  if (url && FramePagesAsked().erase(url)) return 0;
  return shellTransfer.askCreateFile ? shellTransfer.askCreateFile(url) : 0;
}

// A frame goes with every view of its history: the earlier and later pages
// shown in its window go too (their own frames first), and the window once.
void DestroyFrameView(View* f, bool keepWindows) {
  View* first = f;
  for (int guard = 0; first->back && guard < 10000; ++guard) first = first->back;
  std::vector<View*> chain;
  for (View* v = first; v && chain.size() < 10000; v = v->forward) chain.push_back(v);
  for (View* v : chain) {
    AbortWindowRequests(v, 1, nullptr);
    IdleTaskRemoveArg(v);
    ViewFocusForget(v);
    if (v->frameTree) {
      FrameTreeFree(v->frameTree, keepWindows);
      v->frameTree = nullptr;
    }
  }
  if (!keepWindows && f->win && xvt_vobj_is_valid(f->win)) {
    xvt_vobj_set_data(f->win, 0);
    xvt_vobj_destroy(f->win);
  }
  for (View* v : chain) {
    DocInfo* doc = v->doc;
    v->back = v->forward = nullptr;
    ViewFreeLayout(v);
    ViewFree(v);
    // A frame page that nothing shows and nobody changed leaves the list.
    if (doc && !doc->views && !(doc->flags & kDocModified) && !(doc->flags & kDocLoading)) {
      for (DocInfo* d = PageListHead(); d; d = d->next)
        if (d == doc) {
          PageClose(doc);
          break;
        }
    }
  }
}

void ShowFrameWindow(View* f, bool visible) {
  if (f->win) xvt_vobj_set_visible(f->win, visible);
}

void MarkNeedsFormat(View* v) {
  v->needsFormat = true;
  if (v->win) xvt_dwin_invalidate_rect(v->win, nullptr);
}

DocInfo* NewFramePage(DocInfo* frameset) {
  std::string dir;
  if (frameset && frameset->url && frameset->url[0] == '/') {
    dir = frameset->url;
    dir.resize(dir.rfind('/') + 1);
  }
  return PageNewUntitled(frameset ? frameset->miniWeb : nullptr, dir.empty() ? nullptr : dir.c_str(), 3);
}

bool IsCurrentView(View* view) {
  View* v = FrameTopView(view);
  for (int guard = 0; v && v->activeFrame && guard < 1000; ++guard) v = v->activeFrame;
  return v == view;
}

// The window side of activation: the frameset views on the chain draw their
// ring again, and the keys go to the frame.
void Activate(View* view) {
  for (View* v = view; v; v = v->frameParent) {
    if (!(v->frameFlags & kViewFrameRedrawFrameset)) continue;
    v->frameFlags &= ~kViewFrameRedrawFrameset;
    if (v->win) xvt_dwin_invalidate_rect(v->win, nullptr);
  }
  if (view->frameTree && view->win) xvt_dwin_invalidate_rect(view->win, nullptr);
  FrameDialogsFollow(view);  // the window's frame dialogs edit the new active frame
  // Backward and Forward now step from the frame made active.
  if (View* top = FrameTopView(view); top && top != view) ViewUpdateWindowItems(top);
  FrameMenusUpdate(PageWindowOfView(FrameTopView(view)));
}

// Whether view is a frame of the tree under node, at any depth (frame views'
// own trees included); the view itself is never read.
bool InTree(FrameNode* node, const View* view) {
  for (; node; node = node->next) {
    if (node->view == view) return true;
    if (InTree(node->firstChild, view)) return true;
    if (node->view && InTree(node->view->frameTree, view)) return true;
  }
  return false;
}

// ---- The history of a frame ----
// Each frame keeps a chain of views (back and forward) like a page window
// does; its node holds the one shown now, the others wait without windows.
// A link followed in the frame adds a view after the shown one, and
// Backward and Forward put a neighbour in its place: the frameset, its
// other frames and their pages stay as they are.

// Shows `to` in the frame window of `from`, a view of the same chain.
void FrameViewReplace(View* to, View* from) {
  if (!to || !from || to == from || !from->frameParent) return;
  View* parent = from->frameParent;
  FrameNode* node = FrameTreeFindByView(parent->frameTree, from);
  if (!node) return;
  const XvtWindow win = from->win;
  to->frameParent = parent;
  to->window = from->window;
  to->topState = from->topState;
  to->statusLine = from->statusLine;
  to->win = to->drawWindow = to->screenWindow = to->scrolledPane = win;
  to->plainPane = from->plainPane;
  if (to->windowWidth != from->windowWidth || to->windowHeight != from->windowHeight) to->needsFormat = true;
  to->windowWidth = from->windowWidth;
  to->windowHeight = from->windowHeight;
  to->paneWidth = from->paneWidth;
  to->paneHeight = from->paneHeight;
  // What the FRAME item gave belongs to the frame, whichever page it shows.
  to->frameFlags = (to->frameFlags & ~kViewFrameScrollBars) | (from->frameFlags & kViewFrameScrollBars);
  FrameViewSetName(to, from->frameName);
  if (to->marginWidth != from->marginWidth || to->marginHeight != from->marginHeight) to->needsFormat = true;
  to->marginWidth = from->marginWidth;
  to->marginHeight = from->marginHeight;
  if (to->doc && to->doc->styleSheet) to->styleSheet = to->doc->styleSheet;
  else if (!to->styleSheet) to->styleSheet = docDefaultStyleSheet;
  from->win = from->drawWindow = from->screenWindow = from->scrolledPane = from->plainPane = NULL_WIN;
  // The frames of a frameset page left hide; those of one shown come back.
  if (from->frameTree) FrameTreeSetVisible(from->frameTree, false);
  if (to->frameTree && (to->frameFlags & kViewShowFrames)) {
    FrameTreeSetVisible(to->frameTree, true);
    to->needsFormat = true;
  }
  node->view = to;
  if (win && xvt_vobj_is_valid(win)) {
    xvt_vobj_set_data(win, DataOf(to));
    xvt_dwin_invalidate_rect(win, nullptr);
  }
  const bool active = parent->activeFrame == from;
  if (active) parent->activeFrame = to;
  ViewDropFocus(from);
  ViewFocusForget(from);
  if (active || IsCurrentView(to)) {
    Activate(to);
    ViewFocusSchedule(to);
  }
  ImagesViewReloadPurged(to);
  if (View* top = FrameTopView(to)) ViewUpdateWindowItems(top);
}

// A page arrived for the frame view `cur`: a new view of it goes after
// `cur` in the frame's history (the later ones go, once their changed
// pages were asked about) and takes the frame's window. A frame whose page
// never arrived (its first fetch, a redirect) takes the page in place.
View* FrameHistoryAdd(View* cur, DocInfo* doc) {
  if (!cur || !doc || cur->doc == doc) return cur;
  if (!cur->doc || !(cur->doc->flags & kDocHasContent)) {
    cur->frameFlags |= kViewFrameNavigated;
    FrameSwitchDoc(cur, doc);
    return cur;
  }
  View* added = ViewNew(doc);
  if (!added) {
    cur->frameFlags |= kViewFrameNavigated;
    FrameSwitchDoc(cur, doc);
    return cur;
  }
  added->frameFlags |= kViewFrameNavigated;
  added->needsFormat = true;
  AdjustBackFore(added, cur);
  FrameViewReplace(added, cur);
  return added;
}

// A view that may have been freed is looked up among the live windows'
// views and their frames before anything reads it.
bool ViewIsLiveWithFrames(View* view) {
  if (shellTransfer.viewIsLive ? shellTransfer.viewIsLive(view) : ViewIsLive(view)) return true;
  for (PageWindow* pw : PageWindows())
    if (pw->view && ViewIsLive(pw->view) && InTree(pw->view->frameTree, view)) return true;
  return false;
}

// A page fetched for a frame shows in that frame, as a step of the frame's
// history; anything else in the window as before.
View* ShowDocWithFrames(View* view, DocInfo* doc, bool final) {
  if (view && view->frameParent) return FrameHistoryAdd(view, doc);
  View* shown = shellTransfer.showDoc ? shellTransfer.showDoc(view, doc, final) : nullptr;
  return shown;
}

// A page changed: the frames that show it lay out and draw again.
void DocChangedWithFrames(DocInfo* doc) {
  if (shellTransfer.docChanged) shellTransfer.docChanged(doc);
  if (!doc) return;
  if (doc->url) FramePagesAsked().erase(doc->url);
  for (View* v = doc->views; v; v = v->nextView)
    if (v->frameParent) MarkNeedsFormat(v);
}

void DrawFrameset(View* view) { FramesetDraw(view); }

// A view that shows frames draws in its pane as it is: frames are windows
// of their own inside it, so the pane serves as the plain window too.
XvtWindow MakePaneWindow(View* view, bool scrolled) {
  (void)scrolled;
  return view->win ? view->win : view->scrolledPane;
}

// The TARGET of the link area at (x, y), or null.
std::string LinkTargetAt(View* view, int32_t x, int32_t y) {
  if (view->areaTarget && *view->areaTarget) return view->areaTarget;
  const int i = ViewLinkAt(view, x, y);
  if (i < 0) return {};
  const LinkArea& a = view->linkAreas[i];
  if (!a.para || !a.para->text || a.itemOffset < 0 || a.itemOffset >= a.para->length) return {};
  const char* item = a.para->text + a.itemOffset;
  if (static_cast<unsigned char>(item[0]) != kTagByte) return {};
  char buf[200] = {};
  if (!html_item_attr(item, buf, sizeof buf, "TARGET")) return {};
  return buf;
}

}  // namespace

void FramesFollowLink(View* view, const char* url, int32_t x, int32_t y) {
  if (!view || !url) return;
  const std::string target = LinkTargetAt(view, x, y);
  View* into = FrameResolveTarget(view, target.empty() ? nullptr : target.c_str());
  if (into == FrameLoadHere() || into == view) {
    ViewFollowLink(view, url);
    return;
  }
  // The link is read against the page it is on, wherever it loads.
  DocInfo* doc = view->doc;
  std::string frag;
  std::string full = UrlResolveString(url, doc && doc->url ? doc->url : "", doc ? doc->baseHref : nullptr, &frag);
  if (!frag.empty()) full += "#" + frag;
  if (!into) {
    OpenURL(full.c_str(), view, kOpenNewWindow, kFetchBrowse, doc ? doc->url : nullptr);
    return;
  }
  FrameActivate(into);
  ViewFollowLink(into, full.c_str());
}

namespace {

// The deepest shown frame of the tree whose pane holds the screen point.
View* FrameAtScreenPoint(FrameNode* node, XvtPoint screen) {
  for (; node; node = node->next) {
    if (View* f = node->view; f && f->win && xvt_vobj_is_visible(f->win)) {
      XvtPoint at = screen;
      xvt_vobj_translate_points(xvt_app_get_screen_win(), f->win, &at, 1);
      XvtRect r{};
      xvt_vobj_get_client_rect(f->win, &r);
      if (at.h >= r.left && at.h < r.right && at.v >= r.top && at.v < r.bottom) {
        View* inner = ViewShowsFrames(f) ? FrameAtScreenPoint(f->frameTree, screen) : nullptr;
        return inner ? inner : f;
      }
    }
    if (View* inner = FrameAtScreenPoint(node->firstChild, screen)) return inner;
  }
  return nullptr;
}

}  // namespace

View* FramesFrameAtScreenPoint(XvtPoint screen) {
  View* there = FindViewAtScreenPoint(screen);
  if (!there) return nullptr;
  if (there->frameParent) return there;  // the lookup found the frame itself
  return ViewShowsFrames(there) ? FrameAtScreenPoint(there->frameTree, screen) : nullptr;
}

bool FramesDropLink(View* from, XvtPoint screen, const char* url) {
  View* drop = FramesFrameAtScreenPoint(screen);
  if (!drop || drop == from || !url) return false;
  char* full = from && from->doc ? PageResolveUrl(url, from->doc) : nullptr;
  FrameSetSrc(drop, full ? full : url);
  myfree(full);
  return true;
}

View* FramesCommandView(PageWindow* pw) {
  if (!pw) return nullptr;
  View* active = FrameActiveOf(pw);
  return active ? active : pw->view;
}

View* FramesHistoryFrom(PageWindow* pw, bool forward) {
  if (!pw || !pw->view) return nullptr;
  View* start = FrameActiveOf(pw);
  for (View* v = start; v && v->frameParent; v = v->frameParent) {
    // A page held while it arrives or is saved stays where it is.
    if (v->doc && (v->doc->flags & kDocLoading)) return v;
    if (forward ? v->forward : v->back) return v;
  }
  return pw->view;
}

bool FramesShowNeighbour(View* from, bool forward) {
  View* to = from ? (forward ? from->forward : from->back) : nullptr;
  if (!to || !from->frameParent || !to->doc || (from->doc && (from->doc->flags & kDocLoading))) return false;
  // What the frame was still fetching ends with the page left.
  AbortWindowRequests(from, 2, nullptr);
  FrameViewReplace(to, from);
  to->hoveredLink = -1;
  ViewShowPageState(to);
  return true;
}

void FramesPaneClicked(View* view) {
  if (view && view->frameParent && !IsCurrentView(view)) FrameActivate(view);
}

namespace {

// A page window's pane has scroll bars only while it shows a page of its
// own: a frameset fills the pane, and each frame scrolls by itself.
void PaneBarsIdle(void* arg) {
  IdleTaskRemove(PaneBarsIdle, arg);
  auto* pw = static_cast<PageWindow*>(arg);
  const auto& all = PageWindows();
  if (std::find(all.begin(), all.end(), pw) == all.end() || !pw->view || !xvt_vobj_is_valid(pw->pane)) return;
  const bool frames = ViewShowsFrames(pw->view);
  xvtk_sbar_set_shown(pw->pane, VSCROLL, !frames);
  xvtk_sbar_set_shown(pw->pane, HSCROLL, !frames);
}

// On the next idle pass, out of any layout under way (the pane's size
// changes with its bars).
void PaneBarsFollow(View* view) {
  if (PageWindow* pw = PageWindowOfView(view ? FrameTopView(view) : nullptr)) {
    IdleTaskRemove(PaneBarsIdle, pw);
    IdleTaskAdd(PaneBarsIdle, pw);
  }
}

// The window's menus as a whole, once a loaded frameset has made its
// frames: items set before them (Select All, the editing items of a
// frameset with no body) no longer hold. On the next idle pass, out of the
// layout that built them. With a frame active the commands edit that
// frame, which may be between two pages then (an SRC changed or undone):
// the command that did it refreshes the menus itself.
void MenusIdle(void* arg) {
  IdleTaskRemove(MenusIdle, arg);
  auto* pw = static_cast<PageWindow*>(arg);
  const auto& all = PageWindows();
  if (std::find(all.begin(), all.end(), pw) == all.end() || !xvt_vobj_is_valid(pw->win)) return;
  if (!pw->view || FramesCommandView(pw) != pw->view) return;
  PageWinUpdateMenus(pw);
}

void MenusFollow(View* view) {
  if (PageWindow* pw = PageWindowOfView(view ? FrameTopView(view) : nullptr)) {
    IdleTaskRemove(MenusIdle, pw);
    IdleTaskAdd(MenusIdle, pw);
  }
}

}  // namespace

void FramesWindowViewChanged(View* view, View* previous) {
  PaneBarsFollow(view);
  if (previous && previous != view) {
    // The view left no longer draws in the window's pane.
    previous->plainPane = NULL_WIN;
    if (previous->frameTree) FrameTreeSetVisible(previous->frameTree, false);
  }
  if (view && view->frameTree && (view->frameFlags & kViewShowFrames)) {
    FrameTreeSetVisible(view->frameTree, true);
    view->needsFormat = true;
  }
}

void FramesViewGoes(View* view) {
  FrameEditViewGoes(view);
  if (!view || !view->frameTree) return;
  FrameTreeFree(view->frameTree, false);
  view->frameTree = nullptr;
  view->activeFrame = nullptr;
}

namespace {
// Whether a window shows the page as its own (not in a frame).
bool ShownAtTop(const DocInfo* d) {
  for (PageWindow* pw : PageWindows())
    if (pw->view && pw->view->doc == d) return true;
  return false;
}

// Before the frames reload: each changed frame page that no window shows
// as its own page is offered for saving. Save saves it and waits; Don't
// Save lets the reload throw the changes away; Cancel, or a save that did
// not take, stops the whole reload.
bool AskBeforeReload(const std::vector<View*>& frames) {
  for (DocInfo* d = PageListHead(); d; d = d->next) d->flags2 &= ~kDoc2AskedSave;
  bool ok = true;
  for (View* f : frames) {
    DocInfo* d = f->doc;
    if (!d || !(d->flags & kDocModified) || (d->flags2 & kDoc2AskedSave) || ShownAtTop(d)) continue;
    d->flags2 |= kDoc2AskedSave;
    d->flags2 &= ~kDoc2AskedSave2;
    if (!PageSaveAsk(d, f, false)) {
      if (d->flags2 & kDoc2AskedSave2) MsgSaveFailedPlain();
      ok = false;
      break;
    }
    // Don't Save: the page is read again as it is stored, without asking
    // once more (a page never saved is not read again and keeps its state).
    if (!(d->flags & kDocUntitled)) {
      PageSetPendingModified(d, false);
      PageSetModified(d, false);
    }
  }
  for (DocInfo* d = PageListHead(); d; d = d->next) d->flags2 &= ~kDoc2AskedSave;
  return ok;
}
}  // namespace

bool FramesReload(View* view) {
  if (!view || !view->frameTree) return true;
  std::vector<View*> frames;
  std::vector<FrameNode*> stack{view->frameTree};
  while (!stack.empty()) {
    FrameNode* n = stack.back();
    stack.pop_back();
    for (; n; n = n->next) {
      if (n->firstChild) stack.push_back(n->firstChild);
      if (n->view) {
        frames.push_back(n->view);
        if (n->view->frameTree) stack.push_back(n->view->frameTree);
      }
    }
  }
  if (!AskBeforeReload(frames)) return false;
  for (View* f : frames)
    if (f->doc && f->doc->url && !(f->doc->flags & kDocUntitled)) PageWindowReload(f);
  return true;
}

void CmdSelectFrameset(PageWindow* pw) { FramesetSelect(FrameActiveOf(pw)); }

void CmdDeleteFrame(PageWindow* pw) {
  View* frame = FrameActiveOf(pw);
  if (!frame) {
    xvt_scr_beep();
    return;
  }
  FrameDeleteView(frame);
}

bool FramesPaneMouse(View* view, const XvtEvent* ev) {
  if (!view || !view->frameTree || !ev) return false;
  View* top = FrameTopView(view);
  if (!top || !(top->frameFlags & kViewShowFrames)) return false;
  if (ev->type != E_MOUSE_DOWN && ev->type != E_MOUSE_DBL && ev->type != E_MOUSE_UP && ev->type != E_MOUSE_MOVE)
    return false;
  FramePointer p;
  p.x = ev->v.mouse.where.h;
  p.y = ev->v.mouse.where.v;
  p.shift = ev->v.mouse.shift;
  p.control = ev->v.mouse.control;
  p.rightButton = ev->v.mouse.button != XVT_BUTTON_LEFT;
  switch (ev->type) {
    case E_MOUSE_MOVE:
      if (PageWindow* pw = PageWindowOfView(view)) {
        pw->pointer = ev->v.mouse.where;
        pw->pointerInPane = true;
      }
      if (view->frameDragging) FrameEditDragStep(view, p.x, p.y);
      else FrameEditHover(view, p);
      break;
    case E_MOUSE_UP:
      FrameEditButtonUp(view, p);
      break;
    default:
      // Away from the borders a click still makes a nested frameset the
      // active view.
      if (!FrameEditButtonDown(view, p)) FramesPaneClicked(view);
      break;
  }
  return true;
}

void CmdShowFrames(PageWindow* pw) {
  if (!pw || !pw->view) return;
  View* top = pw->view;
  FramesToggleShow(top);
  PaneBarsFollow(top);
  top->needsFormat = true;
  xvt_dwin_invalidate_rect(pw->pane, nullptr);
}

namespace {
// Every frame, depth first, with every page of its history: a changed page
// that no other window shows is asked about (the frame shown is made
// active first, so the user sees which one is meant).
bool AskTree(FrameNode* n, PageWindow* pw) {
  for (; n; n = n->next) {
    if (!AskTree(n->firstChild, pw)) return false;
    View* f = n->view;
    if (!f) continue;
    View* first = f;
    for (int guard = 0; first->back && guard < 10000; ++guard) first = first->back;
    for (View* c = first; c; c = c->forward) {
      if (!AskTree(c->frameTree, pw)) return false;
      DocInfo* d = c->doc;
      if (!d || !(d->flags & kDocModified) || (d->flags2 & kDoc2AskedSave)) continue;
      bool elsewhere = false;
      for (View* w = d->views; w; w = w->nextView) elsewhere |= w->window != pw->win;
      if (elsewhere) continue;
      d->flags2 |= kDoc2AskedSave;
      if (c == f) FrameActivate(f);
      if (!PageCloseAsk(d, f)) return false;
    }
  }
  return true;
}
}  // namespace

bool FramesAskSaveOnClose(PageWindow* pw) {
  if (!pw || !pw->view) return true;
  for (DocInfo* d = PageListHead(); d; d = d->next) d->flags2 &= ~kDoc2AskedSave;
  View* v = pw->view;
  while (v->back) v = v->back;
  bool ok = true;
  for (; v && ok; v = v->forward) ok = AskTree(v->frameTree, pw);
  for (DocInfo* d = PageListHead(); d; d = d->next) d->flags2 &= ~kDoc2AskedSave;
  return ok;
}

namespace {

void EditSetPointer(View* view, int kind) {
  view->pointerKind = kind;
  if (view->win) WinSetCursorKind(view->win, kind);
}

// A frame about to be deleted: its modified page, shown nowhere else, is
// offered for saving first.
bool EditQuerySave(View* frame) {
  DocInfo* d = frame->doc;
  if (!d || !(d->flags & kDocModified)) return true;
  for (View* w = d->views; w; w = w->nextView)
    if (w != frame && !FrameViewInTree(frame, w)) return true;
  return PageCloseAsk(d, frame) != 0;
}

// A page with a new address: the FRAMEs that show it point at it.
void SyncSrcToPage(DocInfo* doc, int moved) { FrameSyncSrcToPage(doc, moved); }

void EditOpenFrameInfo(View* frame) {
  FrameActivate(frame);
  if (PageWindow* pw = PageWindowOfView(frame)) CmdFrameInfo(pw);
}

}  // namespace

void FrameWindowsInstall() {
  UndoSetFramesetHook(UndoReplayFrameset);
  FrameEditHooks eh;
  eh.setStatus = ViewSetStatus;
  eh.showPageState = ViewShowPageState;
  eh.editRefused = DocEditRefused;
  eh.setPointer = EditSetPointer;
  eh.querySave = EditQuerySave;
  eh.openFrameInfo = EditOpenFrameInfo;
  FrameEditHooksInstall(eh);
  ViewSetFramesetEditRefusedHook(DocEditRefused);
  FrameHooks fh;
  fh.scrollBarWidth = FrameScrollBarWidth;
  fh.makeFrameView = MakeFrameView;
  fh.moveFrameWindows = MoveFrameWindows;
  fh.setDocument = FrameSwitchDoc;
  fh.loadFrame = LoadFrame;
  fh.destroyFrameView = DestroyFrameView;
  fh.showFrameWindow = ShowFrameWindow;
  fh.activate = Activate;
  fh.markNeedsFormat = MarkNeedsFormat;
  fh.newFramePage = NewFramePage;
  fh.isCurrentView = IsCurrentView;
  FrameHooksInstall(fh);

  // Frame views are live while their frameset view is: the layout redraws
  // them and the page purge leaves their pages alone.
  DocServices ds = DocServicesGet();
  ds.frameSyncSrcToPage = SyncSrcToPage;
  ds.viewIsLive = ViewIsLiveWithFrames;
  ds.viewCountsAsLive = ViewIsLiveWithFrames;
  DocServicesInstall(ds);

  LayoutHooks lh = LayoutHooksGet();
  lh.viewIsLive = ViewIsLiveWithFrames;
  lh.frameTreeBuild = [](View* view) {
    FrameTreeBuild(view);
    // The frame items and the pane's bars follow the frames the build made.
    FrameMenusUpdate(PageWindowOfView(FrameTopView(view)));
    MenusFollow(view);
    PaneBarsFollow(view);
  };
  lh.framesetDraw = DrawFrameset;
  if (!lh.makePaneWindow) lh.makePaneWindow = MakePaneWindow;
  LayoutHooksInstall(lh);

  shellTransfer = TransferHooksGet();
  TransferHooks th = shellTransfer;
  th.viewIsLive = ViewIsLiveWithFrames;
  th.showDoc = ShowDocWithFrames;
  th.docChanged = DocChangedWithFrames;
  th.askCreateFile = AskCreateWithFrames;
  TransferHooksInstall(th);
}
