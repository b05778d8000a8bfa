// Services of the layers above the document core that page records call:
// views and windows, MiniWebs, frames, images, fetching and saving, undo
// records, the shell's questions and idle callbacks. The upper layers
// install them at start-up (DocServicesInstall), so this layer builds and is
// tested without them.
//
// A missing notification (refresh a view, redraw a MiniWeb) means there is
// nothing of that kind to tell. A missing service that must act or answer
// (ask to save, save, fetch) is reported as an internal error and refused.
#pragma once
#include <cstdint>

struct DocInfo;
struct View;
struct MiniWebDoc;
struct UndoRecord;
struct ImageEntry;
struct StyleSheet;
struct XvtWindowRec;
struct NameValueList;

struct DocServices {
  // ---- Shell (views, windows, questions, autosave, idle) ----
  // "%.100s has been modified, save it?": 1 Save, 2 Cancel, 3 Don't Save.
  int (*askSaveChanges)(const char* url) = nullptr;
  // Registers an idle callback once (duplicates refused).
  void (*idleTaskAdd)(void (*callback)()) = nullptr;
  void (*idleTaskRemove)(void (*callback)()) = nullptr;
  void (*autosaveIdle)() = nullptr;  // the autosave pass PageNew registers
  void (*autosaveDelete)(DocInfo* doc) = nullptr;
  // The view after this one in its document's chain, and whether it is live
  // (its window shows it), has a window, and is a frame without back entry.
  View* (*viewNext)(View* view) = nullptr;
  bool (*viewIsLive)(View* view) = nullptr;
  bool (*viewCountsAsLive)(View* view) = nullptr;  // PageHasLiveView's test of one view
  // Detaches the view from its page and window (PageDetachView); returns the next view.
  View* (*pageDetachView)(View* view, XvtWindowRec* keepWindow) = nullptr;
  // After a modified-state change: the window's indicator, state hint and icon.
  void (*viewShowModified)(View* view) = nullptr;
  // The same once for the page, for a shell that finds the page's shown
  // views itself (its windows' registry).
  void (*docShowModified)(DocInfo* doc) = nullptr;
  void (*docRetitleViews)(DocInfo* doc) = nullptr;
  void (*docRefreshMenus)(DocInfo* doc) = nullptr;
  void (*docUpdateWindowItems)(DocInfo* doc) = nullptr;
  void (*docMarkViewsNeedFormat)(DocInfo* doc) = nullptr;
  void (*openPagesDlgRefill)() = nullptr;
  // Stores the anchor a new page's view scrolls to once loaded.
  void (*viewSetPendingAnchor)(View* view, const char* anchor) = nullptr;
  // The save-failure message ("Save of %.80s failed\n%.160s").
  void (*msgSaveFailed)(DocInfo* doc, XvtWindowRec* window, const char* text) = nullptr;
  bool (*viewsReleaseHidden)() = nullptr;  // low-memory purge of laid-out data
  void (*viewBringToFront)(View* view) = nullptr;  // raises the view's window
  XvtWindowRec* (*viewWindow)(View* view) = nullptr;
  XvtWindowRec* (*pageWinOpen)(DocInfo* doc) = nullptr;  // a new page window showing the page
  void (*viewUpdateWindowItems)(View* view) = nullptr;
  void (*viewUpdateMiniWebButton)(View* view) = nullptr;

  // ---- Saving, fetching and waiting (transfer, crud) ----
  // PageSaveToURL (doc, url, 0, wait, view, format); nonzero when started.
  int (*pageSaveToUrl)(DocInfo* doc, const char* url, int wait, View* view, int format) = nullptr;
  // Save As through the chooser; nonzero when it went ahead.
  int (*pageSaveAs)(DocInfo* doc, XvtWindowRec* window) = nullptr;
  void (*undoSaveAsTop)(DocInfo* doc) = nullptr;
  // Waits for the requests of the view's window (WaitForWindowRequests).
  void (*waitForWindowRequests)(View* view) = nullptr;
  // Starts the page's fetch (PageFetch), and waits for it (PageEnsureFetch: nonzero on success).
  void (*pageFetch)(DocInfo* doc, bool withWindow) = nullptr;
  int (*pageEnsureFetch)(DocInfo* doc) = nullptr;
  // Fetches the page again to replace discarded changes (PageDiscardReloaded on completion).
  void (*pageRefetchDiscarded)(DocInfo* doc) = nullptr;
  void (*credentialClearAll)() = nullptr;
  void (*crudFlushUrl)(const char* url) = nullptr;  // drops one URL from the document cache
  // After a load: fetch the page's style sheet (or give it the default).
  void (*styleSheetFetch)(DocInfo* doc) = nullptr;
  void (*winRegistryReleaseDoc)(DocInfo* doc) = nullptr;
  // Every view of the page drops its layout (PageReleaseViews).
  void (*viewsDropLayout)(DocInfo* doc) = nullptr;
  // "Cannot reload file: %s".
  void (*msgReloadFailed)(const char* url) = nullptr;
  void (*crudFlushAll)() = nullptr;
  const char* (*mimeTypeOf)(const char* url) = nullptr;  // by extension

  // ---- MiniWebs ----
  int (*miniWebNameType)(MiniWebDoc* mw) = nullptr;
  const char* (*miniWebRoot)(MiniWebDoc* mw) = nullptr;
  bool (*miniWebLongNames)(MiniWebDoc* mw) = nullptr;
  // Calls back with each part name of the MiniWeb.
  void (*miniWebForEachPartName)(MiniWebDoc* mw, void (*cb)(void* ud, const char* name),
                                 void* ud) = nullptr;
  // The part of the page's URL forgets the page; miniWeb and miniWebRoot are cleared.
  void (*miniWebUnbindPage)(DocInfo* doc) = nullptr;
  // The page changed its modified state: flag its part (0x40), redraw links,
  // and bring the MiniWeb's own modified flag in line.
  void (*miniWebPageModified)(DocInfo* doc, bool modified) = nullptr;
  // Deletes the page's part (DocDeletePage), re-lays out and flags the MiniWeb.
  void (*miniWebDeletePage)(DocInfo* doc) = nullptr;
  // Places a new page in the MiniWeb (MiniWebPlacePage + stationery + DocAddNewPage).
  void (*miniWebAddNewPage)(MiniWebDoc* mw, DocInfo* doc, const char* name) = nullptr;
  // The open MiniWeb whose folder holds the URL (DocFindContaining), or null.
  MiniWebDoc* (*miniWebContaining)(const char* url) = nullptr;
  // Binds a saved or renamed page to the MiniWeb (DocBindPage), marks it modified, selects it.
  void (*miniWebBindPage)(MiniWebDoc* mw, DocInfo* doc) = nullptr;
  // The open MiniWeb whose root the URL is (DocFindOpen), or null.
  MiniWebDoc* (*miniWebFindOpen)(const char* url) = nullptr;
  // The part of the page's URL, when the MiniWeb has one, takes the page.
  void (*miniWebPartTakePage)(MiniWebDoc* mw, DocInfo* doc) = nullptr;
  // The MiniWeb takes over a changed page attribute (kind 10: style link).
  void (*miniWebPageAttrChanged)(MiniWebDoc* mw, DocInfo* doc, int kind) = nullptr;

  // ---- Frames, images, style sheets, edits, tools ----
  void (*frameSyncSrcToPage)(DocInfo* doc, int moved) = nullptr;
  ImageEntry* (*imageEntryFor)(const char* url) = nullptr;
  bool (*imageCacheKnows)(const char* url) = nullptr;
  void (*imageCacheAgeAll)() = nullptr;
  bool (*imageCachePurge)() = nullptr;
  void (*pageAttrRefresh)(DocInfo* doc) = nullptr;  // PageCopy's refresh of the page attributes dialog
  void (*spellReloadWordList)(const char* path) = nullptr;
  void (*docApplyImageRenames)(DocInfo* doc) = nullptr;
  void (*printDestroy)(void* printRecord) = nullptr;

  // ---- Undo records ----
  void (*undoFreeList)(UndoRecord* newest) = nullptr;
  // Frees every record but the newest; returns whether anything was freed.
  bool (*undoFreeAllButNewest)(UndoRecord* newest) = nullptr;
  // Clears wasClean on every record of both lists and sets savePoint on the newest.
  void (*undoMarkSavePoint)(DocInfo* doc) = nullptr;
  void (*docClearUndo)(DocInfo* doc) = nullptr;
};

// The installed services (all null until the upper layers install theirs).
DocServices& DocServicesGet();
void DocServicesInstall(const DocServices& services);
