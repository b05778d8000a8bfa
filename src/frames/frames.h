// Frame trees: a view whose page holds a FRAMESET shows it as frames, each
// FRAME a view of its own in a child window of the frameset view's window,
// separated by 6-pixel bevelled borders. This module parses ROWS and COLS,
// builds and re-lays the tree of FrameNode records (reusing nodes, and so
// the frames' views and pages, across a rebuild), places the borders, draws
// the frameset, keeps the active frame and resolves TARGET names. What needs
// windows and fetching goes through FrameHooks, which the shell installs.
#pragma once
#include <cstdint>

#include "platform/toolkit/xvt_types.h"

struct View;
struct DocInfo;

// One FRAMESET element, FRAME item or filler cell.
struct FrameNode {
  int32_t tagOffset = 0;   // of the start item in the frameset text; -1 filler
  int32_t editOffset = 0;  // where an edit applies (a filler: its FRAMESET's end item)
  int16_t x = 0, y = 0, width = 0, height = 0;  // a frame's: its cell less a 3-pixel inset
  View* view = nullptr;    // a frame's view (owned); null for a FRAMESET
  int16_t rows = 0, cols = 0;  // a FRAMESET's entry counts, 1 to 40; 0 for a frame
  int16_t row = 0, col = 0;    // the cell in the parent FRAMESET
  int16_t firstBorder = 0, endBorder = 0;  // this FRAMESET's range of the border list
  FrameNode* firstChild = nullptr;
  FrameNode* next = nullptr;
  FrameNode* parent = nullptr;
  int16_t neededWidth = 0, neededHeight = 0;
  int32_t serial = 0;      // pre-order position at the last rebuild
  uint32_t flags = 0;      // kFrameNode* bits
};
constexpr uint32_t kFrameNodeMoved = 1u << 0;
constexpr uint32_t kFrameNodeResized = 1u << 1;

// One border segment (bounds included); a vertical one has left == right.
struct FrameBorder {
  int16_t top = 0, left = 0, bottom = 0, right = 0;
  int16_t hitExtent = 0;   // vertical: its x; horizontal: the right edge of its FRAMESET's cell
  int32_t colour = -1;     // BORDERCOLOR, or -1
};

constexpr int kFrameMaxEntries = 40;
constexpr int kFrameGap = 6;
constexpr int kFrameInset = 3;
// How deep frame pages may nest inside frame pages: past it a frame shows a
// locked untitled page, as a frame whose page contains it does.
constexpr int kFrameMaxNesting = 8;
// How deep FRAMESETs may nest inside one page's frameset text: a deeper one
// is passed over (its cell gets a filler frame) rather than walked.
constexpr int kFrameMaxSetDepth = 32;
// How many frame views one window holds, its nested frameset pages' frames
// included: framesets are outside input, and a server could otherwise make
// the window open thousands of frames. Cells past it get no view and load
// nothing; the frameset's ground shows there.
constexpr int kFrameMaxPerWindow = 128;
// View::frameFlags bit: redraw the frameset on the deferred pass.
constexpr uint32_t kViewFrameRedrawFrameset = 1u << 3;
// View::frameFlags bit: the frame's scroll bars are allowed.
constexpr uint32_t kViewFrameScrollBars = 1u << 4;
// View::frameFlags bit: a link followed in (or into) the frame put another
// page there; a rebuild keeps it instead of going back to SRC.
constexpr uint32_t kViewFrameNavigated = 1u << 5;

// ---- Size specifications ----
// The number of entries of a ROWS or COLS text (1 to 40).
int FrameSpecCount(const char* spec);
// The entries of spec in `length` pixels, into out[0..n); minimums from the
// FRAMESET node's children (rows: needed heights, else needed widths), or
// `smallest` for each without a node. Returns n.
int FrameSpecParse(const char* spec, int length, const FrameNode* node, bool rows, int smallest, int16_t* out);

// ---- Services of the windows and the request layer ----
struct FrameHooks {
  // The width of the system's vertical scroll bar.
  int (*scrollBarWidth)() = nullptr;
  // A new frame view of the page with `parent` as frame parent, its window
  // at (x, y) in the parent's plain window, w by h; null when none was made.
  View* (*makeFrameView)(View* parent, DocInfo* page, int x, int y, int w, int h, bool scrollBars,
                         bool visible) = nullptr;
  // Moves and sizes a frame view's windows.
  void (*moveFrameWindows)(View* frame, int x, int y, int w, int h) = nullptr;
  // Switches a frame view to another page.
  void (*setDocument)(View* frame, DocInfo* page) = nullptr;
  // Fetches url into the frame view.
  void (*loadFrame)(View* frame, const char* url, const char* referrer) = nullptr;
  // Destroys a frame view (and its windows unless keepWindows).
  void (*destroyFrameView)(View* frame, bool keepWindows) = nullptr;
  // Shows or hides a frame view's window.
  void (*showFrameWindow)(View* frame, bool visible) = nullptr;
  // The window side of activation: the view becomes the window's current one.
  void (*activate)(View* view) = nullptr;
  // Marks a view to be laid out again.
  void (*markNeedsFormat)(View* view) = nullptr;
  // A new untitled frame page beside the frameset page.
  DocInfo* (*newFramePage)(DocInfo* frameset) = nullptr;
  // Whether the view is the one its window shows now.
  bool (*isCurrentView)(View* view) = nullptr;
};
void FrameHooksInstall(const FrameHooks& hooks);
const FrameHooks& FrameHooksGet();

// ---- The tree ----
void FrameTreeBuild(View* view);
void FrameTreeReparse(View* view, int32_t deletePos, int32_t deleteSerial, int32_t insertPos, int32_t newPos,
                      int32_t count);
// Frees node, its following siblings and their descendants; the count freed.
int FrameTreeFree(FrameNode* node, bool keepWindows);
void FramesetFreeTrees(DocInfo* page);
void FramesetRelayoutViews(DocInfo* page);
void FrameTreeSetVisible(FrameNode* node, bool visible);
FrameNode* FrameTreeFindByView(FrameNode* node, const View* view);
FrameNode* FrameTreeFindBySerial(FrameNode* node, int32_t serial);
FrameNode* FrameNodeOfView(const View* view);
View* FrameTreeLastLeafView(FrameNode* node);
bool FrameViewInTree(const View* view, const View* other);
// The top of the view's frame-parent chain.
View* FrameTopView(View* view);

// ---- Activation, drawing, targets ----
void FrameActivate(View* view);
// "Select Frameset": the frameset holding the frame becomes the active
// view (a beep for a view that is no frame).
void FramesetSelect(View* view);
bool FrameIsActive(const View* view);
void FramesetDraw(View* view);
// FrameResolveTarget's answer "load into this view".
View* FrameLoadHere();
View* FrameResolveTarget(View* view, const char* target);
View* FrameFindByName(FrameNode* node, const char* name);
// "Show Frames": the display of the page's frameset on or off.
void FramesToggleShow(View* view);

// ---- Frame fields kept beside the view record ----
// The frame's NAME (null when none).
const char* FrameViewName(const View* view);
void FrameViewSetName(View* view, const char* name);
// Frees what the module keeps for a view that goes.
void FrameViewForget(View* view);

// ---- Frameset edits (each one undo step of the frameset page) ----
// What the Frame Info dialog shows and writes of a FRAME item.
struct FrameInfoFields {
  char src[1001] = {};
  char name[401] = {};
  char marginWidth[401] = {};
  char marginHeight[401] = {};
  bool noScroll = false;  // SCROLLING is "No"
  bool noResize = false;  // NORESIZE is there
};
// Most bytes the attribute text of a rewritten FRAME item may hold.
constexpr int kFrameItemAttrMax = 1200;
// The view of the frameset page that holds the frame (its frame parent), or
// null when the view is no frame.
View* FramesetViewOf(const View* frame);
// Reads the frame's FRAME item; false when the view is no frame.
bool FrameInfoRead(const View* frame, FrameInfoFields* out);
// The FRAME item the fields describe (values quoted); empty when its
// attribute text would pass kFrameItemAttrMax.
bool FrameInfoItem(const FrameInfoFields& fields, char* out, int size);
// Replaces the frame's FRAME item by `item` in the frameset page's text as
// one undo step flagged to refresh the frameset, marks the page modified and
// re-lays out the frameset views (a changed SRC loads into the frame).
bool FramesetReplaceTag(View* frame, const char* item);
// Replaces bytes [start, end) of the page's frameset text by `bytes` (n of
// them), recording the step for undo; the frameset views are re-laid out.
bool FramesetReplaceText(DocInfo* page, int32_t start, int32_t end, const char* bytes, int32_t n);
// The replay of a frameset text record (the undo engine's hook).
void UndoReplayFrameset(DocInfo* page, struct UndoRecord* record, bool redo);

// A frame's size entries: its entry of the COLS of the nearest enclosing
// FRAMESET with more than one column and of the ROWS of the nearest one with
// more than one row (empty when none), with the width and height those
// FRAMESETs have for their entries, and the frame's own size.
struct FrameSizeSpec {
  char width[40] = {};
  char height[40] = {};
  int availWidth = 0, availHeight = 0;
  int frameWidth = 0, frameHeight = 0;
};
bool FrameGetSizeSpec(const View* frame, FrameSizeSpec* out);
// Writes the frame's COLS (rows false) or ROWS entry as `entry`, one undo
// step; false when the frame has no such entry.
bool FrameSetSpecEntry(View* frame, bool rows, const char* entry);
