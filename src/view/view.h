// The page view record: one displayed copy of a page document (a page
// window's content pane, or one frame of a frameset page), with its windows,
// layout, stacks, link and anchor tables, selection, mouse and frame state.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/toolkit/xvt_types.h"

struct StyleSheet;
struct DocInfo;
struct Para;
struct TopWindowState;
struct vpara;
struct LinkArea;
struct FrameNode;
struct FrameBorder;
struct InlineObject;
struct NameValueList;

constexpr int32_t kViewKind = 6657;

// windowFlags bits.
constexpr uint32_t kViewWinScrolling = 1u << 0;  // shows in the scrolled pane
constexpr uint32_t kViewWinFramesShown = 1u << 2;

// A place in the laid-out page, both as a text location (a view paragraph
// and a byte offset into its paragraph's tagged text) and as coordinates
// (line top, x, line and font metrics), each half marked valid on its own.
struct ViewPosition {
  int32_t offset = 0;
  uint32_t flags = 0;    // kPos* bits; kSel* bits on a selection's anchor
  vpara* vp = nullptr;   // null when the view has nothing to point at
  int32_t y = 0;         // top of the line, document coordinates
  int32_t x = 0;         // document coordinates
  int16_t lineAscent = 0;
  int16_t lineDescent = 0;
  int16_t ascent = 0;    // the font's at the position; the caret is their sum high
  int16_t descent = 0;
};
constexpr uint32_t kPosCoords = 1u << 0;     // y, x and metrics are valid
constexpr uint32_t kPosText = 1u << 1;       // vp and offset are valid
constexpr uint32_t kPosCaretLeft = 1u << 2;  // the caret is drawn one pixel left of x
constexpr uint32_t kSelCaret = 1u << 3;      // the selection is a caret only; end is ignored
constexpr uint32_t kSelShown = 1u << 4;      // its highlight or frame is on screen
constexpr uint32_t kSelElement = 1u << 5;    // a whole image, shown with frame and handles

// A view's selection: the end may lie before the anchor.
struct ViewSelection {
  ViewPosition anchor;
  ViewPosition end;
};

// A named anchor of the page (A NAME, MAP NAME, TAB ID): its name (owned),
// the y of its line, and the paragraph and text offset of the naming item.
struct AnchorEntry {
  char* name = nullptr;
  int32_t y = 0;
  Para* para = nullptr;
  int16_t offset = -1;  // of the naming item in para's text; -1 none
  int16_t x = 0;
};

// The selection saved before a document change; `paraId` -2 when none.
struct ViewSavedSelection {
  int32_t paraId = -2;
  int32_t offset = 0;
  int32_t endParaId = -2;
  int32_t endOffset = 0;
};

struct ViewPoint16 {
  int16_t x = 0;
  int16_t y = 0;
};

// While the layout builds the children of one vpara: that parent, the cell
// it lies in (null for the page), the paragraph whose children are being
// built and whether that one is preformatted. The ancestor walks of those
// children stop here instead of climbing to the top of a deep page.
struct ViewLayoutLevel {
  const vpara* parent = nullptr;
  vpara* container = nullptr;
  const Para* para = nullptr;
  bool pre = false;
};

struct View {
  int32_t kind = kViewKind;
  XvtWindow window = NULL_WIN;      // the top-level page window
  XvtWindow win = NULL_WIN;         // the content pane the view draws in
  XvtWindow framePane = NULL_WIN;   // where a frame's pane is created (frames only)
  XvtWindow drawWindow = NULL_WIN;  // where text is measured and drawn; holds the current font
  TopWindowState* topState = nullptr;
  View* nextView = nullptr;         // next view of the same document
  DocInfo* doc = nullptr;
  vpara* vparaRoot = nullptr;       // owned laid-out paragraph tree
  View* back = nullptr;             // history chain of the window
  View* forward = nullptr;
  int16_t paneWidth = 0;
  int16_t paneHeight = 0;
  int32_t dpiX = 96;                // screen (or printer) resolution
  int32_t dpiY = 96;
  int16_t printScaleX = 1;
  int16_t printScaleY = 1;
  int32_t layoutWord = 0;           // read by Select All
  int32_t scrollY = 0;
  int32_t layoutWidth = 0;
  int32_t scrollX = 0;
  int32_t layoutHeight = 0;
  int32_t headerHeight = 0;         // print views
  StyleSheet* styleSheet = nullptr; // not owned
  int32_t windowWidth = 0;          // pixels; the base of CSS percentages
  uint32_t layoutFlags = 0;         // bit 21 print mode
  int32_t textColour = 0;           // the page's text colour (0x00RRGGBB)
  const char* linkText = nullptr;   // the page's link colour text, or null
  const char* vlinkText = nullptr;  // the page's visited-link colour text, or null
  const char* pageUrl = nullptr;    // for resolving links

  // Font and style stacks (owned).
  std::vector<XvtFont> fontStack;   // copies of the window's font at each push
  int16_t fontDepth = 0;
  int32_t currentFont = 0;
  std::vector<int32_t> styleBitsStack;
  std::vector<int32_t> colourStack;
  std::vector<int16_t> htmlSizeStack;
  std::vector<int16_t> pointSizeStack;
  std::vector<int16_t> subSupBaseStack;
  std::vector<uint8_t> fontPushedStack;
  int16_t styleDepth = 0;
  uint32_t baseStyleBits = 0;       // the window's style before the first push
  int16_t paraFontDepth = 0;
  int16_t paraStyleDepth = 0;
  int32_t centreDepth = 0;
  int16_t nobrDepth = 0;
  // Pushes refused past the depth limit, answered by no-op pops.
  int32_t fontOverflow = 0;
  int32_t styleOverflow = 0;
  int16_t leftIndent = 0;
  int16_t rightIndent = 0;

  // Links and anchors (owned).
  int32_t hoveredLink = -1;
  LinkArea* linkAreas = nullptr;
  int16_t linkCount = 0;
  int16_t linkCapacity = 0;
  AnchorEntry* anchors = nullptr;
  int16_t anchorCount = 0;
  int16_t anchorCapacity = 0;
  char* clickedUrl = nullptr;       // owned
  const char* mapBaseUrl = nullptr;
  const char* mapAreaUrl = nullptr;
  // Client-side image map under the pointer.
  const char* mapItem = nullptr;    // MAP start item in use (in mapDocument's text)
  DocInfo* mapDocument = nullptr;
  char* areaUrl = nullptr;          // owned: HREF of the area under the pointer
  char* areaTarget = nullptr;       // owned: its TARGET
  int32_t outlineTop = 0;           // the outlined box, document coordinates
  int32_t outlineBottom = 0;
  int16_t outlineLeft = 0;
  int16_t outlineRight = 0;
  int32_t mouseDownX = 0;
  int32_t mouseDownY = 0;

  // Selection, caret and dragging.
  ViewSelection selection;
  ViewPosition caretPos;
  ViewPosition sparePos;            // the end that stays put while a range is extended
  int32_t resizeState = 0;
  // Drag-resizing a selected image: the handle held (1 height, 2 width,
  // else both), the size when the drag began and the one tracked now.
  int16_t resizeHandle = 0;
  bool resizing = false;
  int32_t resizeStartWidth = 0, resizeStartHeight = 0;
  int32_t resizeWidth = 0, resizeHeight = 0;
  int32_t goalX = -1;               // the x vertical moves aim for; -1 none
  int16_t goalFlags = 0;
  int32_t lineMetrics = 0;
  vpara* paraCache = nullptr;
  ViewLayoutLevel layoutLevel;  // set only inside ViewBuildVparas
  uint32_t flags = 0;
  uint32_t flags2 = 0;
  // The dashed outline of a dragged selection: points relative to the
  // selection's anchor (document coordinates), the pointer's offset from
  // the anchor, and the document point it was last drawn for.
  ViewPoint16 dragOutline[10];
  int16_t dragOutlineCount = 0;
  int16_t dragOutlineAscent = -1;   // -1 while no outline has been built
  int32_t dragOffsetX = 0, dragOffsetY = 0;
  int32_t dragLastX = 0, dragLastY = 0;
  // Where it is on screen now: the pane and the window point of the anchor.
  XvtWindow dragOutlineWin = NULL_WIN;
  int32_t dragDrawX = 0, dragDrawY = 0;
  ViewPoint16 dragRect[2];
  int16_t hoveredFrameBorder = -1;
  int32_t dragOriginX = 0;
  int32_t dragOriginY = 0;
  ViewSavedSelection savedSel;
  int32_t* savedLineStarts = nullptr;  // owned
  int16_t savedLineStartCount = 0;

  // Window parts and pending work.
  XvtWindow statusLine = NULL_WIN;
  NameValueList* pendingSubmit = nullptr;  // owned: the pairs of the last form built
  int32_t pendingFormId = -1;       // its FORM paragraph's id; -1 none (or no ACTION)
  XvtWindow focusMemory = NULL_WIN;
  void* currentForm = nullptr;
  int32_t hotAreaState = 0;
  void* glyphBar = nullptr;
  InlineObject* leftFloats = nullptr;
  InlineObject* rightFloats = nullptr;
  void* applets = nullptr;
  char* pendingFragment = nullptr;  // owned
  int32_t hoveredBorder = -1;
  void* animations = nullptr;

  // Frames.
  View* frameParent = nullptr;
  View* activeFrame = nullptr;
  FrameNode* frameTree = nullptr;
  FrameBorder* frameBorders = nullptr;
  int16_t frameBorderCount = 0;
  int16_t frameBorderCapacity = 0;
  char* frameName = nullptr;        // owned: the FRAME's NAME, or null
  int32_t marginWidth = 18;
  int32_t marginHeight = 15;
  uint32_t frameFlags = 0;
  // The frameset editor (hoveredFrameBorder is its selected border): the
  // edge a new frame is dragged from (0 none: resize), the drag's state,
  // its down point and offset, the serial of the node it splits (-1 none)
  // and the outline on screen (left, top, right, bottom).
  int16_t frameEdgeMode = 0;
  bool frameDeleteMode = false;
  bool frameOutlineCancelled = false;
  bool frameDragging = false;
  bool frameOutlineShown = false;
  int32_t frameDownX = 0, frameDownY = 0, frameDragDx = 0, frameDragDy = 0;
  int32_t frameTargetSerial = -1;
  int16_t frameOutline[4] = {};
  XvtWindow plainPane = NULL_WIN;
  XvtWindow scrolledPane = NULL_WIN;

  int32_t formatState = 0;
  View* targetView = nullptr;
  int32_t pointerKind = -1;
  int16_t inlineTagState = 0;
  // Where a type style switched on or off at the caret left it: typing
  // there goes in exactly there, not into the run ending just before it.
  int32_t styledCaretId = -1;
  int32_t styledCaretOffset = -1;
  int32_t animTime = 0;
  int32_t animFrame = 0;
  int32_t objectCount = 0;

  // Internal errors raised by page content are shown once per page load.
  bool layoutErrorReported = false;

  // Layout and drawing state of the page view.
  XvtWindow screenWindow = NULL_WIN;  // the pane window the view shows in now
  uint32_t windowFlags = kViewWinScrolling;  // kViewWin* bits
  int32_t windowHeight = 0;         // client size of the pane (windowWidth above)
  int32_t layoutTop = 0;            // y where the layout starts
  int32_t documentHeight = 0;       // layoutTop plus the top-level vparas' heights
  int32_t bandFirst = 0;            // the y bands of the layout (page_y.h)
  int32_t bandCount = 0;
  int32_t contentWidth = 0;         // widest laid-out x
  int32_t pageMargin = 18;          // horizontal margin when the page sets none
  uint32_t viewFlags = 0;           // kViewFlag* bits
  int32_t floatBottom = 0;          // lowest page float bottom noted
  int32_t floatBottomIsLeft = 0;
  InlineObject* marquees = nullptr;      // through nextFloat
  InlineObject* animatedImages = nullptr;
  InlineObject* liveObjects = nullptr;
  int32_t pointerX = 0;             // document point of the last mouse-down
  int32_t pointerY = 0;
  // The link open while a laid-out line is walked.
  char* openLinkUrl = nullptr;      // owned
  Para* openLinkPara = nullptr;
  const char* openLinkItem = nullptr;
  int32_t openLinkX = 0;
  int32_t openLinkTop = 0;
  int32_t openLinkBottom = 0;
  const char* measuredLine = nullptr;  // the line the measuring cache describes
  vpara* drawHint = nullptr;        // the top-level vpara the last redraw began at
  bool linksStale = false;          // link areas must be collected again
  bool needsFormat = false;         // must be laid out before it is drawn
};


// layoutFlags bits.
constexpr uint32_t kLayoutMeasuringTables = 1u << 8;
constexpr uint32_t kLayoutPlacingTables = 1u << 9;
constexpr uint32_t kLayoutIncrementalTables = 1u << 10;
constexpr uint32_t kLayoutPendingRedraw = 1u << 15;
constexpr uint32_t kLayoutAreaOutlined = 1u << 19;
constexpr uint32_t kLayoutFloatsMoved = 1u << 20;
constexpr uint32_t kLayoutPrintMode = 1u << 21;
constexpr uint32_t kLayoutDropNestedRedraws = 1u << 24;
constexpr uint32_t kLayoutInMarquee = 1u << 25;

// viewFlags bits.
constexpr uint32_t kViewFlagMouseDown = 1u << 0;
constexpr uint32_t kViewFlagEditHook = 1u << 4;
constexpr uint32_t kViewFlagNoDraw = 1u << 13;
constexpr uint32_t kViewFlagStructure = 1u << 14;
constexpr uint32_t kViewFlagInUpdate = 1u << 17;
constexpr uint32_t kViewFlagSingleLine = 1u << 28;
constexpr uint32_t kViewFlagControlsFixed = 1u << 31;
// A press on the selection may become a drag of it (armed), the pointer
// has moved it (dragging), its outline is on screen (outlineShown).
constexpr uint32_t kViewFlagDragArmed = 1u << 20;
constexpr uint32_t kViewFlagDragging = 1u << 21;
constexpr uint32_t kViewFlagOutlineShown = 1u << 22;
// The pointer rests on a range that may be dragged.
constexpr uint32_t kViewFlagOverSelection = 1u << 23;

// Frame flags.
constexpr uint32_t kViewFrameInit = 1u << 0;
constexpr uint32_t kViewShowFrames = 1u << 2;

// Whether the user's preference shows frames; set by the shell at start-up.
extern bool ViewShowFramesPref;

// A new view of `doc` (or of no document), linked first into its list of
// views and given the creation defaults; null when memory runs out.
View* ViewNew(DocInfo* doc);
// Unlinks the view from its document and frees it with what it owns.
void ViewFree(View* view);
// Empties the tables the view owns (links, anchors, saved line starts,
// texts, stacks); the record stays usable.
void ViewFreeTables(View* view);
// The view of untyped window data, or null when its first word is not the
// view kind.
View* ViewFromData(void* data);
