// The image-map editor's model: the shapes of a map drawn over its image
// (rectangles, circles, polygons and one default area, each with a link and
// a target frame), the zoom, hit tests, the selection, the edits on shapes
// and polygon vertices, the front-to-back order and undo. It needs no
// window: the editor's window installs a MapEditorUi to be told what to
// redraw.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum MapShapeKind : int32_t { MapShapeRect = 1, MapShapeCircle = 2, MapShapePolygon = 3, MapShapeDefault = 4 };
enum MapTool : int32_t { MapToolPointer = 0, MapToolRect = 1, MapToolCircle = 2, MapToolPolygon = 3 };
// The eight handles just outside a selected shape's box: corners 0 top-left,
// 1 top-right, 2 bottom-right, 3 bottom-left; middles 4 left, 5 right,
// 6 top, 7 bottom. -1 is none.
using MapHandle = int;

// A point of a polygon in image pixels, vertical first.
struct MapPair {
  int16_t y = 0, x = 0;
  bool operator==(const MapPair&) const = default;
};

struct MapRect {
  int16_t top = 0, left = 0, bottom = 0, right = 0;
  bool operator==(const MapRect&) const = default;
};

struct MapShape {
  int32_t kind = MapShapeRect;
  // Bounding box in image pixels, every edge inclusive; for a circle a
  // square whose half width is the radius.
  int16_t top = 0, left = 0, bottom = 0, right = 0;
  // A polygon's vertices with the first one stored again at the end.
  std::vector<MapPair> points;
  std::string url;     // percent-escaped for 8-bit bytes, "#fragment" kept; empty: no link
  std::string target;  // TARGET frame name; empty: none
  bool operator==(const MapShape&) const = default;
};

// Flag bits of a MapEditor.
constexpr uint32_t kMapFlagMouseDown = 1u << 0;
constexpr uint32_t kMapFlagCopying = 1u << 1;
constexpr uint32_t kMapFlagFileRead = 1u << 2;
constexpr uint32_t kMapFlagFileIgnored = 1u << 3;
constexpr uint32_t kMapFlagClientInPage = 1u << 4;
constexpr uint32_t kMapFlagOptionsCancelled = 1u << 5;
constexpr uint32_t kMapFlagClientWanted = 1u << 7;
constexpr uint32_t kMapFlagServerWanted = 1u << 8;
constexpr uint32_t kMapFlagModified = 1u << 9;
constexpr uint32_t kMapFlagImageModified = 1u << 23;

struct MapEditor;

// What the editor's window does for the model. Any entry may be unset (a
// model without a window): nothing is then drawn.
struct MapEditorUi {
  // An area of the image (image pixels) to draw again.
  void (*invalidate)(MapEditor* ed, const MapRect& area) = nullptr;
  // The selection changed: the fields were loaded from it, the handles and
  // the Delete Shape button follow it.
  void (*selectionChanged)(MapEditor* ed) = nullptr;
  // The order popup's items and the Ordering button follow the selection.
  void (*orderChanged)(MapEditor* ed) = nullptr;
  // The fields of the window now hold the editor's field texts.
  void (*fieldsChanged)(MapEditor* ed) = nullptr;
};

// One step of the shapes as they were before an edit.
struct MapUndoStep {
  std::vector<MapShape> shapes;
  int16_t selected = -1;
};

struct MapEditor {
  MapEditorUi ui;
  void* owner = nullptr;  // the record of the window that shows the editor
  int16_t originY = 0, originX = 0;  // scroll origin in image pixels
  int16_t paneHeight = 0, paneWidth = 0;
  int16_t mapHeight = 0, mapWidth = 0;
  // Where the button went down and the last point of the drag, zoomed.
  int16_t downY = 0, downX = 0;
  int16_t dragY = 0, dragX = 0;
  uint32_t flags = 0;
  std::string mapUrl, imageUrl, clientName;
  const char* align = "Bottom";
  std::vector<MapShape> shapes;  // index 0 is the front
  int32_t tool = MapToolPointer;
  int16_t zoomIn = 0, zoomOut = 0;  // shifts 0..3, at most one nonzero
  int16_t selected = -1;
  int16_t vertex = -1;
  MapHandle handle = -1;
  std::vector<MapPair> newPoints;  // the polygon being drawn
  int32_t edge = -1;               // the edge a vertex insertion goes after
  int32_t tipShown = -1, tipPending = -1;
  // The texts of the URL, fragment and target fields.
  std::string urlField, fragmentField, targetField;
  bool askingDefault = false;
  // Undo: the shapes before each edit, newest last; an open group (a drag)
  // keeps one step for all its edits.
  std::vector<MapUndoStep> undo;
  int undoGroup = 0;
  bool undoGroupNoted = false;
};

// ---- Zoom: the scale is 2^(zoomIn - zoomOut), 1/8 to 8.
// Level -3..3 sets the shifts; out of range is refused.
bool MapEditorSetZoom(MapEditor* ed, int level);
int MapZoom(const MapEditor* ed, int v);    // image pixels to zoomed
int MapUnzoom(const MapEditor* ed, int v);  // zoomed to image pixels
// A pane point (window pixels) to image pixels and back.
void MapPaneToImage(const MapEditor* ed, int paneX, int paneY, int* x, int* y);
void MapImageToPane(const MapEditor* ed, int x, int y, int* paneX, int* paneY);
// 6 pixels, or one zoomed pixel and one more when that is larger.
int MapEditorMargin(const MapEditor* ed);

// ---- Geometry of one shape (image pixels unless said).
bool MapShapeContains(const MapShape& s, int x, int y);
int MapShapeVertexAt(const MapShape& s, int x, int y);
bool MapShapeNearVertex(const MapShape& s, int x, int y);
// The handle at zoomed point (x, y) of a shape's box, or -1.
MapHandle MapShapeHandleAt(const MapEditor* ed, const MapShape& s, int x, int y);
// Squared distance from p to the segment a-b.
double MapSegmentDistance(MapPair p, MapPair a, MapPair b);
void MapShapeUpdateBounds(MapShape& s);
MapRect MapShapeBox(const MapShape& s);
// A polygon from its vertices (closing pair added), box computed.
MapShape MapPolygonFrom(const std::vector<MapPair>& vertices);

// ---- The editor's operations.
// The front shape at image point (x, y) (its box, or one of its vertices),
// or -1.
int MapEditorShapeAt(const MapEditor* ed, int x, int y);
bool MapEditorEdgeAt(MapEditor* ed);
void MapEditorSelectShape(MapEditor* ed, int index);
void MapEditorDeselect(MapEditor* ed);
void MapEditorSelectVertex(MapEditor* ed, int index);
void MapEditorAddShape(MapEditor* ed, MapShape shape);
void MapEditorDeleteShape(MapEditor* ed);
bool MapEditorDeleteVertex(MapEditor* ed);
void MapEditorDeleteAllShapes(MapEditor* ed);
bool MapEditorMoveShape(MapEditor* ed, int dx, int dy);
bool MapEditorResizeShape(MapEditor* ed, int dx, int dy);
bool MapEditorMoveVertex(MapEditor* ed, int dx, int dy);
void MapEditorNudge(MapEditor* ed, int dx, int dy);
bool MapEditorInsertVertex(MapEditor* ed);
void MapEditorBringToFront(MapEditor* ed);
void MapEditorBringForward(MapEditor* ed);
void MapEditorSendBackward(MapEditor* ed);
void MapEditorSendToBack(MapEditor* ed);
struct MapOrderState {
  bool ordering = false, forward = false, backward = false;
};
MapOrderState MapEditorOrderState(const MapEditor* ed);
// The field texts into the selected shape's URL and target.
void MapEditorCommitFields(MapEditor* ed);
// A URL typed with nothing selected: offers the default area.
void MapEditorOfferDefault(MapEditor* ed);
void MapEditorEndPolygon(MapEditor* ed);

// ---- Undo. Each edit above notes a step by itself; a group (a drag)
// makes one step of the edits inside it.
void MapEditorUndoNote(MapEditor* ed);
void MapEditorUndoGroupBegin(MapEditor* ed);
void MapEditorUndoGroupEnd(MapEditor* ed);
bool MapEditorCanUndo(const MapEditor* ed);
bool MapEditorUndo(MapEditor* ed);
