// Page windows: a top-level window with the page menu bar, the bar with the
// location list and Title field, the content pane the page view draws in,
// and the status line. The registry of open page windows, their history of
// views (Back, Forward), typed locations, Close and the window's commands.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolkit/xvt_types.h"

struct View;
struct DocInfo;
struct TopWindowState;
struct XvtEvent;

// A window's data word holds a pointer.
inline XvtData DataOf(const void* p) { return reinterpret_cast<XvtData>(p); }
template <typename T>
T* PointerOf(XvtData d) {
  return reinterpret_cast<T*>(d);
}

// Control numbers of the bar.
constexpr short kBarTitleField = 1;
constexpr short kBarLocationList = 2;
// Heights: the status line, the bar's first row (tool bar).
constexpr int kStatusLineHeight = 28;
constexpr int kBarToolRow = 28;

// Menu commands the page windows and the task window act on.
enum : long {
  kCmdAbout = 1052,      // in the task window's menus
  kCmdAboutPage = 1275,  // in the page window's
  kCmdOpen = 1004,
  kCmdClose = 1071,
  kCmdExit = 1085,
  kCmdBackward = 1254,
  kCmdForward = 1255,
  kCmdStop = 1256,
  kCmdReload = 1258,
  kCmdRecentFirst = 1059,  // Open Recent: 1059 to 1070
};

// The main window's own menu bar (shown while no page window is open).
enum : long {
  kTaskCmdNewPage = 1308,
  kTaskCmdNewFrameSet = 1309,
  kTaskCmdOpen = 1004,
  kTaskCmdExit = 1024,
};
// The main window's Open Recent items, slot by slot: 1006, 1415, 1008-1017.
long TaskRecentItem(int slot);
// The recent slot of a main-window item, or -1.
int TaskRecentSlot(long command);

// One open page window.
struct PageWindow {
  XvtWindow win = NULL_WIN;
  XvtWindow bar = NULL_WIN;
  XvtWindow pane = NULL_WIN;
  XvtWindow status = NULL_WIN;
  View* view = nullptr;            // the current view of the history chain
  TopWindowState* top = nullptr;   // shared by the chain's views
  char statusText[256] = {};
  XvtWindow statusFrom = NULL_WIN; // the pane or strip whose text the status line shows
  XvtPoint pointer{};              // where the pointer last moved in the pane
  bool pointerInPane = false;      // ... and has not gone to the tool bar since
  std::string hoverUrl;            // the link the pointer was last found over ("" none)
  uint32_t linksStaleSince = 0;    // when the idle pass first found the link areas stale
  int statusDraws = 0;             // how often the status line drew text (tests)
  int busy = -1;                   // the busy animation's frame; -1 stopped
  int animSlot = 0;                // width the animation keeps in the bar
  std::string formatStatus;        // the status text a layout hides
  bool closing = false;
  bool closePending = false;       // a close deferred while the request scheduler ran
  bool filling = false;            // the location list is being refilled
  XvtWindow toolbar = NULL_WIN;    // the tool bar strip (in the bar, or docked)
  XvtWindow miniWebButton = NULL_WIN;  // the MiniWeb button in the bar's title row
  std::vector<char> toolEnabled;   // per placed button when last drawn: bit 0 enabled, bit 1 ticked (down)
  int toolPressed = -1;            // the placed button held down, -1 none
  XvtWindow focusMemory = NULL_WIN;  // what last held the focus: the pane or a bar field
  // The page-state icon's gesture: a button held, the page's link being
  // dragged (the bar holds the pointer), the pointer back over its own
  // window, over the icon, and the icon's hint in the status line.
  bool iconHeld = false;
  bool iconDragging = false;
  bool iconTrapped = false;
  bool dragOverSelf = false;
  bool overIcon = false;
  bool hintShown = false;
};

// The registry: open page windows in the order they were opened.
const std::vector<PageWindow*>& PageWindows();
PageWindow* PageWindowOf(XvtWindow win);
PageWindow* PageWindowOfView(const View* view);
// The page window made current last (the one commands without a window go to).
PageWindow* PageWindowCurrent();

// A new page window showing the page; its view, or null ("Can't open window").
View* PageWinOpen(DocInfo* doc);
long PageWinEvent(XvtWindow win, XvtEvent* ev);
// The view is its window's current one and the window is registered.
bool ViewIsLive(View* view);
// The window becomes the one commands without a window go to; with
// `refresh` (a click or a command in it), a view not handled here before
// refreshes its items and shows its page state.
void PageWinMakeCurrent(PageWindow* pw, bool refresh = true);
// Makes a view the current one of its window (after Back, Forward or a new page).
void ViewActivate(View* view, View* previous);
// Refreshes the window's Backward and Forward items and its history list.
void ViewUpdateWindowItems(View* view);
// Puts another page into the window of `view` as a new view after the
// current one; the new view.
View* PageWindowShowDoc(View* view, DocInfo* doc, bool final);
// Every view of the page lays out again; the shown ones are redrawn.
void WinRegistryReleaseDoc(DocInfo* doc);
void DocRetitleViews(DocInfo* doc);
// A new title for the page (an undo step; the page is then modified); the
// windows showing it take it up, all but the Title field of `view`, where it
// was typed.
void DocSetTitle(DocInfo* doc, View* view, const char* text);
void DocRetitle(DocInfo* doc, View* typedIn);
// What was typed in the window's Title field becomes the page's title (when
// the page may be edited; else the field shows the title again).
void ViewCommitTitle(View* view);

// The bar: its row height and a new layout of its fields.
int PageBarRowHeight();
void PageBarRelayout(PageWindow* pw);

// Status line.
void ViewSetStatus(View* view, const char* text);
void StatusLineSetText(PageWindow* pw, const char* text);
void WinShowBusy(View* view, bool busy);

// Commands.
void BarOpenRequest(PageWindow* pw);
void CmdBackward(PageWindow* pw);
void CmdForward(PageWindow* pw);
void WinStop(PageWindow* pw);
// Closes the window after asking to save its pages; false when it stayed
// (or when the close was deferred: while the request scheduler runs it is
// done on a later idle pass).
bool PageWinClose(PageWindow* pw);
void CmdOpenFile();
// Opens a page by URL or path without waiting: a page already there gets
// a page window at once (its view); any other is fetched, and its window
// opens when it arrives (null then).
View* PageWinOpenURL(const char* url);
// The view shows another page (a frame whose source changed): it leaves
// its page's views, takes the other's style sheet and is laid out anew.
void ViewSetDocument(View* view, DocInfo* doc);
// The view's layout goes, with every position that pointed into it; it is
// laid out again when next shown.
void ViewDropLayout(View* view);
void CmdQuit();
// The Open Recent items of every menu bar from the preferences' list.
void RecentMenusRefill();
// What a command this version does not have yet says.
void CmdNotAvailable(XvtWindow win, long command);
// Every page window's page lays out again (a setting that changes layout).
void WinRegistryFlagAllNeedFormat();
// Closes every page window; false when one stayed open.
bool WinRegistryCloseAll();
// Destroys whatever windows remain (the last step of quitting).
void WinRegistryDestroyAll();
// Lays out and draws a pane whose view needs it (the pane's update does it
// too): used by tests that look at the pane at once.
void PagePaneRefresh(PageWindow* pw);
