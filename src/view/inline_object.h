// Inline objects: everything a line holds that is not text (images, form
// fields, applets, marquees, block spacers), tied to the tag item that made
// it; link areas and named anchors collected from laid-out lines.
#pragma once
#include <cstdint>

#include "platform/toolkit/xvt_types.h"
#include "view/page_y.h"

struct View;
struct vpara;
struct Para;
struct ImageEntry;
struct ImageObject;

enum InlineObjectKind : int32_t {
  kObjTextArea = 0,
  kObjSelect = 1,
  kObjRadio = 2,
  kObjCheckbox = 3,
  kObjText = 4,
  kObjPassword = 5,
  kObjSubmit = 6,
  kObjReset = 7,
  kObjImageInput = 8,
  kObjImage = 9,
  kObjPicture = 10,
  kObjHidden = 11,
  kObjRange = 12,
  kObjAnyKind = 13,  // a wildcard of lookups by name, never an object's kind
  kObjApplet = 14,
  kObjMarquee = 15,
  kObjSpacer = 16,
};

// One entry of a vpara's inline-object array (stored by value, zeroed when
// made). Chains (floats, pending floats, marquees) point at entries.
struct InlineObject {
  XvtWindow nativeControl = NULL_WIN;
  int16_t controlId = 0;
  int32_t x = 0;  // document coordinates of the box
  PageY y;
  int16_t width = 0;   // box, twice the horizontal space included
  int16_t height = 0;  // box, twice the vertical space included
  int16_t ascent = 0;  // box top to the baseline
  int16_t descentExtra = 0;
  int16_t maxLength = 0;
  char* name = nullptr;   // owned; of an IMG its resolved source URL
  char* value = nullptr;  // owned
  ImageEntry* imageEntry = nullptr;
  InlineObjectKind kind = kObjTextArea;
  InlineObjectKind shownKind = kObjTextArea;  // what a control picture shows
  ImageObject* picture = nullptr;
  Para* para = nullptr;   // paragraph whose text holds the tag item
  int32_t offset = 0;     // of the tag item in that text
  uint32_t flags = 0;     // kObj* flag bits
  uint32_t styleBits = 0; // character style at the item
  int32_t valign = 2;     // 0 top, 1 middle, 2 bottom
  int16_t border = 0;
  int16_t vspace = 0;
  int16_t hspace = 0;
  int32_t colour = 0x7000000;  // border colour; 0x7000000 none
  InlineObject* nextFloat = nullptr;    // float list, or the view's marquees
  InlineObject* pendingNext = nullptr;  // the vpara's pending floats
  int32_t requestedY = 0;
  InlineObject* nextLive = nullptr;
  InlineObject* nextAnimated = nullptr;
  int32_t background = -1;  // MARQUEE BGCOLOR, -1 none
  int32_t marqueeBehaviour = 0;  // 0 scroll, 1 slide, 2 alternate
  int16_t marqueeLoops = 1;
  int16_t marqueeAmount = 6;
  int16_t marqueeDelay = 50;
  int16_t marqueeElapsed = 0;
  int16_t marqueeLoopsDone = 0;
  int16_t marqueeOffset = 0;
  int16_t marqueeTextAscent = 0;
  int16_t marqueeTextDescent = 0;
  int16_t marqueeTextWidth = 0;
  int16_t frameIndex = 0;
  int16_t frameTicks = 0;
  char* ownedText = nullptr;
  XvtImage controlPicture = nullptr;  // owned: what a control picture shows
};

// InlineObject flags.
constexpr uint32_t kObjIsmap = 1u << 0;
constexpr uint32_t kObjNew = 1u << 1;         // just made (or its image arrived): measure again
constexpr uint32_t kObjMet = 1u << 2;         // found again by the current layout
constexpr uint32_t kObjLeftFloat = 1u << 3;
constexpr uint32_t kObjRightFloat = 1u << 4;
constexpr uint32_t kObjStarted = 1u << 5;
constexpr uint32_t kObjPercent = 1u << 6;
constexpr uint32_t kObjUsemap = 1u << 7;
constexpr uint32_t kObjBothSizes = 1u << 8;
constexpr uint32_t kObjInMarquee = 1u << 9;
constexpr uint32_t kObjDirectionRight = 1u << 10;
constexpr uint32_t kObjMovingRight = 1u << 11;
constexpr uint32_t kObjBoxed = 1u << 12;     // the box came from InlineObjectSetBox
constexpr uint32_t kObjLoneItem = 1u << 13;  // boxed as the only item of its paragraph
constexpr uint32_t kObjFloats = kObjLeftFloat | kObjRightFloat;

constexpr int32_t kNoColour = 0x7000000;

// Modes of InlineObjectMeasure.
enum InlineMode : int {
  kInlineBuild = 0,
  kInlineRelayout = 1,
  kInlinePlace = 2,
  kInlineMeasure = 3,
  kInlineDraw = 4,
  kInlineHotAreas = 5,
};

// One hot area of the laid-out page: a link, an image map or an image.
struct LinkArea {
  int32_t top = 0;
  int32_t bottom = 0;
  int16_t left = 0;
  int16_t right = 0;
  char* url = nullptr;  // owned
  Para* para = nullptr;
  int32_t itemOffset = 0;
  uint32_t flags = 0;  // kLinkArea* bits
};
constexpr uint32_t kLinkAreaImage = 1u << 0;   // the image's own URL
constexpr uint32_t kLinkAreaUsemap = 1u << 1;  // client-side image map

// ---- Objects ---------------------------------------------------------------

// Handles the tag item at `item` of a line of `vp`: creates, finds, places,
// draws or registers the object of that item by `mode`. Returns the width it
// takes in the line (0 for floats and items without an object) and raises the
// line's ascent and descent to the object's.
int InlineObjectMeasure(View* view, vpara* vp, const char* item, int mode, int x, int baseline,
                        int16_t* lineAscent, int16_t* lineDescent);
// Appends an object to vp's array (moving chains that pointed into the old
// block); null when memory runs out or the array is full.
InlineObject* InlineObjectAdd(View* view, vpara* vp, XvtWindow control, int controlId, int32_t x,
                              int32_t y, int width, int height, int ascent, int maxLength,
                              const char* name, const char* value, InlineObjectKind kind,
                              ImageEntry* entry, vpara* tagVp, const char* tag);
// Applies WIDTH, HEIGHT, ALIGN, USEMAP, VSPACE, HSPACE, BORDER and ISMAP of
// the tag to the object's box and ascent.
void InlineObjectSetBox(vpara* tagVp, InlineObject* obj, const char* item, View* view);
InlineObject* InlineObjectFind(vpara* vp, int32_t offset);
InlineObject* ImgObjectCreate(View* view, vpara* vp, const char* item, const char* src, bool noLoad);
// An image object of `kind` (9 IMG, 8 image INPUT) for the resolved URL,
// added to vp's array for the tag of tagVp: its image entry comes from the
// image hooks (none when unset: a placeholder of 20 x 20 pixels, or the
// WIDTH and HEIGHT given).
InlineObject* InlineImageCreate(View* view, vpara* vp, const char* item, const char* url,
                                const char* name, InlineObjectKind kind, bool noLoad, vpara* tagVp);
InlineObject* SpacerObjectCreate(View* view, vpara* vp, const char* item);
InlineObject* MarqueeObjectCreate(View* view, vpara* vp, const char* item);
// Frees what every object of vp owns and empties its array; takes the
// objects off the page's chains and vp's own float lists first (it never
// reads vp's ancestors, which may already be gone).
void VparaReleaseObjects(View* view, vpara* vp);
// Frees object `index` of vp (its float list entry and chains included) and
// closes the gap in the array.
void InlineObjectDrop(View* view, vpara* vp, int index);
// Takes vp's objects off the float lists of its container cell (found
// through vp's ancestors, which must still be live): for a vpara released
// while the table cell around it stays.
void VparaUnlinkCellFloats(View* view, vpara* vp);

// Moves every form control of the view to where its object is now seen
// (after a scroll); ViewParkControls puts them all out of sight (the view
// is no longer shown in its window).
void ViewPlaceControls(View* view);
void ViewParkControls(View* view);

void ViewDrawImage(View* view, InlineObject* obj);
void ViewDrawObjectBorder(View* view, const XvtRect* rect, uint32_t styleBits, int32_t colour,
                          int width);

// Where the line starts and how justification spreads the free space:
// returns x; *gapExtra pixels go to each gap and the first *gapRemainder
// gaps get one more.
int LineAlign(View* view, vpara* vp, int line, int leftLimit, int width, const char* lineText,
              int x, int* gapExtra, int* gapRemainder);

// ---- Services of the forms, applets and images subsystems -------------------
// Installed by those layers; unset, form fields and applets make no object
// and images draw as placeholders.
struct InlineObjectHooks {
  InlineObjectKind (*formControlKindOf)(const char* item) = nullptr;
  InlineObject* (*formControlCreate)(View* view, vpara* tagVp, const char* item,
                                     InlineObjectKind kind, const char* name, const char* value,
                                     bool noLoad) = nullptr;
  InlineObject* (*formFindControlAt)(vpara* vp, int32_t offset) = nullptr;
  void (*formControlPlace)(View* view, InlineObject* obj, int32_t scrollY, int32_t scrollX) = nullptr;
  void (*formControlDestroy)(XvtWindow control, InlineObjectKind kind) = nullptr;
  InlineObject* (*appletObjectCreate)(View* view, vpara* vp, const char* item,
                                      const char* codeUrl) = nullptr;
  // Releases an applet object's window (a running applet is stopped and
  // its window kept for the next layout), and the view's kept windows when
  // the view itself goes. Unset, an applet's window is destroyed like a
  // control's.
  void (*appletRelease)(View* view, InlineObject* obj) = nullptr;
  void (*appletViewGone)(View* view) = nullptr;
  // Image cache: the entry of a resolved URL (made when missing; loading
  // started unless noLoad), its flags and size, and drawing one frame.
  ImageEntry* (*imageEntryFor)(View* view, const char* url, bool noLoad) = nullptr;
  // The same for an IMG that gives the size it draws the picture at (both
  // WIDTH and HEIGHT in pixels; 0, 0 when it does not), so that the
  // picture need not be decoded larger than drawn. Without it,
  // imageEntryFor serves.
  ImageEntry* (*imageEntryForSized)(View* view, const char* url, bool noLoad, int width, int height) = nullptr;
  uint32_t (*imageEntryFlags)(const ImageEntry* entry) = nullptr;
  bool (*imageEntrySize)(const ImageEntry* entry, int* width, int* height) = nullptr;
  const char* (*imageEntryUrl)(const ImageEntry* entry) = nullptr;
  void (*imageEntryLoad)(ImageEntry* entry, View* view) = nullptr;
  int (*imageFrameCount)(const ImageEntry* entry) = nullptr;
  bool (*imageDrawFrame)(XvtWindow win, const ImageEntry* entry, int frame, const XvtRect* dest) = nullptr;
  bool loadImages = true;  // the automatic image loading setting
};
void InlineObjectHooksInstall(const InlineObjectHooks& hooks);
const InlineObjectHooks& InlineObjectHooksGet();

// Image entry flags as the image cache reports them.
constexpr uint32_t kImageFailed = 0x1;
constexpr uint32_t kImageLoaded = 0x2;
constexpr uint32_t kImageQueued = 0x4;
constexpr uint32_t kImagePurged = 0x8;

// ---- Link areas and anchors -------------------------------------------------

// The link-area table grows by 20 entries while capacity x 28 + 560 stays
// within 65534 bytes; areas beyond that are dropped.
constexpr int kLinkAreaGrowth = 20;
constexpr int kLinkAreaMaxCapacity = (65534 - 560) / 28 / kLinkAreaGrowth * kLinkAreaGrowth;
// Content size of an image shown as a placeholder (no image entry, no size).
constexpr int kPlaceholderSize = 20;

void LinkAreaAdd(View* view, const char* url, const char* item, Para* para, bool image, int left,
                 int right, int32_t top, int32_t bottom);
void LinkOpen(View* view, const char* url, int left, int32_t top, int32_t bottom, const char* item,
              Para* para);
void LinkFlush(View* view, int x, bool close);
void LinkLineEnd(View* view, int x);
void LinkLineStart(View* view, int left, int32_t top, int32_t bottom);
// Frees every link area's URL and every anchor's name; both tables empty.
void ViewClearLinksAndAnchors(View* view);
// For each tag item of a laid-out line walked for hot areas: registers
// anchors, opens and closes links, adds image-map and image areas; then
// applies the item to the stacks and returns the position after it.
const char* LineItemHotAreas(View* view, vpara* vp, const char* item, int x, int32_t top,
                             int32_t bottom);
void ImageHotArea(View* view, InlineObject* obj);
