// Drawing of a MiniWeb's graph pane: link lines with their colours and
// heads, parts as icons with labels, the list modes' rows, the icons chosen
// from the user table, the built-in table and the part's own custom icon;
// the zoom ladder and scrolling of the pane, and the pane's hit tests.
// The window (src/shell/miniweb_window.*) owns the pane and calls these.
#pragma once
#include <cstdint>
#include <string>

#include "miniweb/graph.h"
#include "miniweb/miniweb.h"
#include "platform/toolkit/xvt_types.h"

// Window flags of the MiniWeb window.
constexpr uint32_t kMwwButtonDown = 0x2;
constexpr uint32_t kMwwMoving = 0x4;
constexpr uint32_t kMwwDraggingOut = 0x8;
constexpr uint32_t kMwwZoomItems = 0x40;
constexpr uint32_t kMwwOwnLinkRow = 0x80;
constexpr uint32_t kMwwCommitting = 0x200;
constexpr uint32_t kMwwTipStatus = 0x400;
constexpr uint32_t kMwwHelpPointer = 0x800;
constexpr uint32_t kMwwClosing = 0x4000;
// The view draws into a print window: the page is not cleared first (the
// band printer has put the heading there).
constexpr uint32_t kMwwPrinting = 0x10000;

// Link line styles.
constexpr int kLineBlack = 0, kLineMutual = 1, kLineUpHere = 2, kLineUp = 3, kLineEmbedded = 4, kLineForm = 5,
              kLineStyle = 6, kLineKind8 = 7, kLineKind9 = 8;

// The view side of a MiniWeb window: what the pane shows and how (zoom,
// scroll), and the pointer's state. The layout state is `layout`.
struct GraphView {
  MiniWebWindow layout;
  XvtWindow pane = NULL_WIN;  // where it draws (a window or a pixmap)
  int32_t paneWidth = 0, paneHeight = 0;
  int32_t vScroll = 0, hScroll = 0;
  int16_t zoomDiv = 1, zoomMul = 1;
  DocPart* selected = nullptr;
  DocPart* hovered = nullptr;
  DocPart* hoveredRow = nullptr;  // list modes: the item whose link rows hold the pointer
  DocPart* renamed = nullptr;
  uint32_t flags = kMwwZoomItems;
  int16_t dragX = -1, dragY = -1;
  int16_t clickState = 0;
  XvtPoint down{};               // the button-down point (pane pixels)
  XvtPoint moveOutline{};        // where the move outline was drawn (pane pixels, icon top-left)
  bool outlineShown = false;
  // The in-place rename of `renamed`: the selection in its name (byte
  // offsets, start not above end), the anchor of a drag, the name it had.
  int16_t renameStart = 0, renameEnd = 0, renameAnchor = 0;
  std::string savedName;
  // While drawing: the rectangle being drawn (pane pixels); lines are cut to it.
  XvtRect drawing{};
  bool drawingSet = false;
  // The window's work: scroll bars follow the extent and positions; the
  // pane is drawn again. Null in tests that only draw.
  void (*setScrollBars)(GraphView* v) = nullptr;
  void* owner = nullptr;
};

MiniWebDoc* GraphViewDoc(const GraphView* v);
// The layout measures labels in the pane's 12-point font.
void GraphViewMeasureOnPane(GraphView* v);
bool GraphListMode(int mode);
int GraphViewMode(const GraphView* v);

// ---- Coordinates ----
// Graph coordinate to pane pixel and back (graph modes); the list modes
// only subtract the scroll.
int GraphToPaneX(const GraphView* v, int g);
int GraphToPaneY(const GraphView* v, int g);
int PaneToGraphX(const GraphView* v, int p);
int PaneToGraphY(const GraphView* v, int p);
// The part's icon, label and selection rectangles in pane pixels.
XvtRect GraphIconBox(const GraphView* v, const DocPart* p);
XvtRect GraphLabelBox(const GraphView* v, const DocPart* p);
XvtRect GraphSelectionBox(const GraphView* v, const DocPart* p);

// ---- Zoom and scrolling ----
// The extent in pane pixels.
int32_t GraphPaneExtentWidth(const GraphView* v);
int32_t GraphPaneExtentHeight(const GraphView* v);
// Keeps the positions inside the extent.
void GraphClampScroll(GraphView* v);
// Scrolls to a position (clamped), moving the drawn pixels; whether it moved.
bool GraphScrollTo(GraphView* v, int32_t vpos, int32_t hpos);
// Zoom In / Zoom Out / Normal Size in a graph mode (list modes toggle the
// link rows); false when nothing changed (the ladder's end: a beep).
bool GraphZoomIn(GraphView* v);
bool GraphZoomOut(GraphView* v);
bool GraphZoomNormal(GraphView* v);
// The part is brought into view.
void GraphScrollPartIntoView(GraphView* v, DocPart* p);

// ---- Drawing ----
// Draws what meets the update rectangle (pane pixels; null for all).
void GraphPaneDraw(GraphView* v, const XvtRect* update);
// Draws one part in place (its row is cleared first in the list modes).
void GraphDrawPartInPlace(GraphView* v, DocPart* p);
// The selection mark of a part (exclusive-or: twice removes it).
void GraphDrawSelectionMark(GraphView* v, DocPart* p);
// The outline of a part being moved, with its icon's top-left at (x, y) in pane pixels.
void GraphDrawMoveOutline(GraphView* v, DocPart* p, XvtPoint at);
void GraphDrawLinks(GraphView* v, const XvtRect* graphRect);
// The rename box around the renamed part's label, its selection (inverted)
// or its caret; drawn by GraphPaneDraw while a rename is in progress.
void GraphDrawRenameBox(GraphView* v);
// The byte offset of the renamed name under a pane x (nearest boundary).
int GraphRenameOffsetAt(GraphView* v, int x);
void GraphDrawLine(GraphView* v, DocPart* a, DocPart* b, int style);
void GraphInvalidateView(GraphView* v);
// Changed links and parts that need redrawing are drawn (the model's changes).
void GraphUpdateLinksView(GraphView* v);

// ---- Hit tests ----
// The part under a pane point: graph modes the last one in MiniWeb order
// whose icon or label holds it; list modes the part whose row holds it (or a
// link row's part, with its item in *row and whether it is an own link).
DocPart* GraphPartAt(const GraphView* v, XvtPoint pt, DocPart** row = nullptr, bool* ownLink = nullptr);

// ---- Icons ----
// The 33 rows of the built-in table and the five page variants.
constexpr int kIconRows = 33;
enum GraphPageVariant { kIconModified = 0, kIconNew = 1, kIconRoot = 2, kIconRootModified = 3, kIconRootNew = 4 };
void GraphLoadIcons();
void GraphFreeIcons();
const char* GraphBuiltinPattern(int row);
XvtImage GraphBuiltinIcon(int row);
XvtImage GraphVariantIcon(int variant);
// The page-state image (0 to 2) and the window's unchanged / changed marks.
XvtImage GraphStateIcon(int index);
XvtImage GraphModifiedMarkIcon(bool changed);

// The user icon table: pairs of MIME pattern and image file, null-terminated.
struct GraphIconRow {
  const char* pattern;
  const char* path;
};
// Sets (a copy of) the table and loads its images; null clears it. Every
// MiniWeb with a window is laid out again.
void GraphSetIconTable(const GraphIconRow* table);
const GraphIconRow* GraphGetIconTable();
// Custom icons: the image behind an Icon part's address, asked once; the
// window installs the source (the image cache). Returns null while it is
// not there yet.
struct GraphIconSource {
  XvtImage (*get)(GraphView* v, const char* url) = nullptr;
};
void GraphSetIconSource(const GraphIconSource& source);
// Reads an icon picture by its type (GIF, JPEG, PNG, else a bitmap); null when it cannot.
XvtImage GraphReadIconFile(const char* path);
// An image arrived for url: parts that asked for it take it.
void GraphIconArrived(GraphView* v, const char* url, XvtImage image);

// The icon a part is drawn with (custom, user row, built-in row or variant).
XvtImage GraphIconFor(GraphView* v, DocPart* p);
// The row of the built-in table for a type and kind (0 present, 1 ghost, 2 external).
int GraphBuiltinRowFor(const char* mimeType, int kind);

// Kind of a part: 0 present, 1 ghost, 2 external.
int GraphPartKind(const DocPart* p);
// A part's address as the window opens it (the name when it is a URL, an
// external name resolved against the root, else the root joined with it).
char* DocPartUrl(MiniWebDoc* mw, const DocPart* p);
