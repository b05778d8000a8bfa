// Graph layout of a MiniWeb: where every part goes in the Tree and Web
// modes (icon and label rectangles), the rows of the Name, Title and MIME
// Type lists, the extent of the drawing, and the placement of single new or
// renamed parts without a full layout.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "miniweb/miniweb.h"

// The pane font's metrics as the layout needs them (12-point pane font).
struct GraphFontMetrics {
  int leading = 0;
  int ascent = 12;
  int descent = 3;
};

// Text measuring of the graph pane; the window installs its own (the pane's
// font). Without one a fixed 7 pixels per byte is used.
struct GraphMeasure {
  int (*textWidth)(void* data, const char* text, int length) = nullptr;
  GraphFontMetrics (*metrics)(void* data) = nullptr;
  void* data = nullptr;
};

// The layout state of the window showing a MiniWeb. The window record of
// the MiniWeb window holds it; layout is computed here only.
struct MiniWebWindow {
  MiniWebDoc* mw = nullptr;
  // Per level: column heads, column cursors, counts and ring radii.
  std::vector<DocPart*> columnHeads;
  std::vector<DocPart*> columnCursors;
  std::vector<int32_t> columnCounts;
  std::vector<int32_t> ringRadii;
  int16_t lastLevel = -1;
  int16_t capacity = -1;
  DocPart* externals = nullptr;
  DocPart* orphans = nullptr;
  int32_t orphanCount = 0;
  int32_t extentWidth = 0, extentHeight = 0;
  int32_t clientWidth = 0, clientHeight = 0;
  std::vector<DocPart*> sorted;  // list modes, null-terminated
  int32_t listScale = 1;
  int32_t rowHeight = 17;
  int16_t fontAscent = 0;
  GraphMeasure measure;
  // The window's own work after a layout (scroll bars) and invalidation.
  void (*afterLayout)(MiniWebWindow* w) = nullptr;
  void (*invalidate)(MiniWebWindow* w) = nullptr;
  int invalidations = 0;  // counted when no invalidate hook is set
};

// Attaches a window's layout state to a MiniWeb (and detaches it with null).
void GraphAttachWindow(MiniWebDoc* mw, MiniWebWindow* w);
void GraphDetachWindow(MiniWebDoc* mw);
// The window drops its references to the parts of the MiniWeb (they are freed).
void GraphForgetParts(MiniWebDoc* mw);

// Every extent and position passes this clamp.
int32_t GraphClamp(int32_t v);
// Sets the icon's top-left corner (clamped to 0..32735); the icon is 32 x 32.
void GraphSetIconPos(DocPart* part, int32_t left, int32_t top);

void GraphLayout(MiniWebWindow* w, int mode);
void GraphRelayout(MiniWebDoc* mw);
void GraphInvalidate(MiniWebDoc* mw);
void GraphPlaceFixedParts(MiniWebDoc* mw);
void GraphCleanUp(MiniWebDoc* mw);
void GraphPlacePart(MiniWebDoc* mw, DocPart* part);
void GraphPlaceNewParts(MiniWebDoc* mw);
// Computes the part's label rectangle from its icon (and clears needs placement).
void GraphPartLabel(MiniWebWindow* w, DocPart* part);
