// The MiniWeb window: one per open MiniWeb, showing its parts as a graph or
// a list (tool strip with the "Home Page:" list and the buttons, the graph
// pane, the status pane), its zoom ladder, view modes, keys and the pane
// pointer (hover, select, move with fixing, drag out onto a page, open on a
// double click), and the registry of open MiniWeb windows.
#pragma once
#include <string>
#include <vector>

#include "miniweb/graph_draw.h"
#include "platform/toolkit/xvt_types.h"

struct MiniWebDoc;
struct DocInfo;
struct XvtEvent;

constexpr int32_t kMiniWebWinKind = 6658;
constexpr long kMiniWebWindowResource = 102;

// Menu commands of the MiniWeb window.
enum : long {
  kMwCmdClose = 1071,
  kMwCmdSetStationery = 1329,
  kMwCmdCleanUp = 1331,
  kMwCmdDisplayControl = 1332,
  kMwCmdWeb = 1334,
  kMwCmdTree = 1335,
  kMwCmdName = 1336,
  kMwCmdTitle = 1337,
  kMwCmdMime = 1338,
  kMwCmdZoomIn = 1340,
  kMwCmdZoomOut = 1341,
  kMwCmdNormalSize = 1342,
  kMwCmdSave = 1073,
  kMwCmdSaveAs = 1298,
  kMwCmdImport = 1300,
  kMwCmdNewPage = 1308,
  kMwCmdSetTitle = 1324,
  kMwCmdSetIcon = 1325,
  kMwCmdMakeIcon = 1326,
  kMwCmdSetHelp = 1327,
  kMwCmdCopyUrl = 1096,
  kMwCmdPasteUrl = 1097,
  kMwCmdClear = 1315,
  kMwCmdCut = 32027,
  kMwCmdCopy = 32028,
  kMwCmdPaste = 32029,
  kMwCmdPrintSetup = 1304,
  kMwCmdPrint = 1081,
  kMwCmdPrintGraph = 1306,
  kMwCmdDelete = 1302,
  kMwCmdFind = 1099,
  kMwCmdFindNext = 1100,
  kMwCmdFindPage = 1322,
  kMwCmdSpellCheck = 1228,
};

struct MiniWebWin {
  int32_t kind = kMiniWebWinKind;
  XvtWindow win = NULL_WIN;
  XvtWindow strip = NULL_WIN;
  XvtWindow pane = NULL_WIN;
  XvtWindow status = NULL_WIN;
  GraphView view;
  std::string statusText;
  std::string title;  // the registry's copy of the title
  XvtPoint downIcon{};  // the selected part's icon position when the button went down (graph coordinates)
  XvtPoint downLabel{};
  int stripButtonDown = -1;
  XvtWindow displayDialog = NULL_WIN;  // the Display Control dialog, while open
};

// The window of a MiniWeb: raised when it has one, else made; null for a
// null MiniWeb or when the window could not be made.
XvtWindow MiniWebWinOpen(MiniWebDoc* mw);
void MiniWebWindowOpen(MiniWebDoc* mw);
long MiniWebWinEvent(XvtWindow win, XvtEvent* ev);

// The registry of MiniWeb windows, in the order they were opened.
const std::vector<MiniWebWin*>& MiniWebWindows();
MiniWebWin* MiniWebWinOf(XvtWindow win);  // the top-level window or its pane
MiniWebWin* MiniWebWinOfDoc(const MiniWebDoc* mw);
MiniWebWin* MiniWebWinCurrent();
// Which MiniWeb window holds a screen point (its client area), or null.
MiniWebWin* FindMiniWebWindowAtScreenPoint(XvtPoint screen);

void MiniWebWinSetStatus(MiniWebWin* w, const char* text);
void MiniWebWinDefaultStatus(MiniWebWin* w);
void MiniWebWinSetViewMode(MiniWebWin* w, int mode);
void MiniWebWinSelectPart(MiniWebWin* w, DocPart* part);
void MiniWebWinSetSelection(MiniWebWin* w, DocPart* part);
void MiniWebWinOpenPart(MiniWebWin* w);
// The part after `part` in display order (the first for null), or null at the end.
DocPart* MiniWebWinNextPartOf(MiniWebWin* w, DocPart* part);
void MiniWebWinUpdateMenus(MiniWebWin* w);
void MiniWebWinSetScrollBars(MiniWebWin* w);
void MiniWebWinFillPageList(MiniWebWin* w);
void MiniWebWinCloseCommand(MiniWebWin* w);
// The page's MiniWeb window, with the page's part selected (the page
// window's MiniWeb button); "Cannot open MiniWeb" when it has none.
void MiniWebShowContaining(DocInfo* page);

// Display Control (dialog 131): hides kinds of parts from the window.
void DisplayControlOpen(MiniWebWin* w);
long DisplayControlEvent(XvtWindow dlg, XvtEvent* ev);

// The MiniWeb hooks of the window (redraws, page list, modified mark).
void MiniWebWindowInstall();
