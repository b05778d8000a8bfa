// The frameset editor: in a view that shows frames the borders between
// frames and the edges of frames are handles. Dragging a border resizes the
// cells beside it, dragging it onto a neighbouring border deletes a frame,
// dragging from just beside a border or from an edge drags out a new frame.
// Each edit rewrites the frameset text as one undo step and rebuilds the
// trees of the page's views with hints, so untouched frames keep their
// views and pages. The shell feeds the pane's mouse events in and installs
// the few services of the window (status line, pointer, questions).
#pragma once
#include <cstdint>

struct View;
struct DocInfo;
struct FrameNode;

// The edge a new frame is dragged out from; none means resize.
enum FrameEdge : int16_t { kFrameEdgeNone = 0, kFrameEdgeLeft, kFrameEdgeRight, kFrameEdgeTop, kFrameEdgeBottom };

// View::hoveredFrameBorder values besides a border index.
constexpr int kFrameBorderNone = -1;
constexpr int kFrameBorderSelectSet = -2;  // an edge with shift held: a click selects the frameset
constexpr int kFrameBorderNoCell = -3;     // an edge where no cell can be split

// Pointer kinds (the shell's cursor table) the editor asks for.
constexpr int kFramePointerArrow = 0;
constexpr int kFramePointerCross = 2;
constexpr int kFramePointerUpDown = 10;
constexpr int kFramePointerLeftRight = 11;

// The most frames one FRAMESET takes in a row or a column.
constexpr int kFramesetMaxCells = 40;

struct FrameEditHooks {
  void (*setStatus)(View* view, const char* text) = nullptr;
  // The status line's page-state hint.
  void (*showPageState)(View* view) = nullptr;
  // Whether the page may not be edited now (the user has been told why).
  bool (*editRefused)(DocInfo* page, View* view) = nullptr;
  void (*setPointer)(View* view, int kind) = nullptr;
  // A frame about to go offers its modified pages for saving; false when
  // the user cancelled.
  bool (*querySave)(View* frame) = nullptr;
  // Opens the Frame Info dialog of the frame.
  void (*openFrameInfo)(View* frame) = nullptr;
};
void FrameEditHooksInstall(const FrameEditHooks& hooks);
const FrameEditHooks& FrameEditHooksGet();

// One pointer event in the frameset view's window.
struct FramePointer {
  int32_t x = 0, y = 0;
  bool shift = false, control = false;
  bool rightButton = false;
};

// ---- Mouse operations ----
void FrameEditHover(View* view, const FramePointer& p);
// True when a drag began (or the click did what an edge click does).
bool FrameEditButtonDown(View* view, const FramePointer& p);
void FrameEditDragStep(View* view, int32_t x, int32_t y);
void FrameEditButtonUp(View* view, const FramePointer& p);
void FrameEditCancel(View* view);
// The status text of the hover state.
const char* FrameEditHoverText(const View* view);
// The pointer kind of the hover state.
int FrameEditPointerKind(const View* view);
// The drag outline shown now (the frameset window's coordinates); false
// when none is.
bool FrameEditOutlineRect(const View* view, struct XvtRect* out);
// A view that goes takes its drag outline with it.
void FrameEditViewGoes(View* view);

// The frame at the point (its cell and 3 pixels round it), descending
// into the FRAMESETs that hold the point.
FrameNode* FrameNodeAtPoint(FrameNode* tree, int32_t x, int32_t y);
// The node an edge drag at the point splits (view's edge mode), or null.
FrameNode* FrameEditTarget(View* view, int32_t x, int32_t y, bool control);

// ---- Tree rebuilds with edit hints (each records the opposite hints) ----
void FramesetInsertNodes(DocInfo* page, int32_t insertPos, int32_t newPos, int32_t count, bool redo);
void FramesetDeleteNodes(DocInfo* page, int32_t deletePos, int32_t deleteSerial, int32_t count, bool redo);

// ---- Commands ----
// Whether Delete Frame applies to the frame view.
bool FrameCanDelete(const View* frame);
// "Delete Frame": removes the frame from its frameset (asks first).
bool FrameDeleteView(View* frame);

// ---- FRAME SRC upkeep ----
// Points the frame's FRAME at url (made relative to the frameset page); a
// filler cell gets a FRAME item. One undo step; false when refused.
bool FrameSetSrc(View* frame, const char* url);
// Drops the frame's SRC; 1, or 0 when the frameset page may not be edited.
int FrameRemoveSrc(View* frame);
// Before a page is deleted: the frames that show it are asked about (a
// never saved page stops the deletion). 0 stop, 1 shown in no frame,
// 2 frames detached.
int FrameCheckPageDelete(DocInfo* page);
// After a page got a new address (force), or an untitled or new page's
// first change: its untitled frame pages take names beside it, and the
// FRAMEs that show it are pointed at its address (asking first unless the
// page is untitled or new). 0 when the user said No.
int FrameSyncSrcToPage(DocInfo* page, int force);
