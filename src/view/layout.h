// Line breaking, paragraph formatting and whole-view layout.
#pragma once
#include <cstdint>

#include "platform/toolkit/xvt_types.h"

struct View;
struct vpara;
struct Para;
struct DocInfo;
struct InlineObject;

// Widths of the runs and objects of the line last broken, kept for drawing
// the same line of the same view again.
struct LineMeasureCache {
  const View* view = nullptr;
  int16_t runWidth[256] = {};
  int16_t runLength[256] = {};
  int16_t runCount = 0;
  int16_t objectWidth[256] = {};
  int16_t objectCount = 0;
};
extern LineMeasureCache lineMeasureCache;
// Starts the cache afresh for `line` of `view`.
void LineMeasureCacheReset(View* view, const char* line);
void LineMeasureCacheAddRun(View* view, int width, int length);
void LineMeasureCacheAddObject(View* view, int width);
// Whether the cache describes this line of this view.
bool LineMeasureCacheValid(const View* view, const char* line);

// The width of at most 1024 bytes of text in the window's current font.
int ViewTextWidth(XvtWindow win, const char* text, int len);

// The x a tab at x moves to in preformatted text of vp: one rule for
// layout, drawing and line walks (the next stop of eight blank widths).
int ViewPreTabStop(View* view, vpara* vp, int x);
// Character classes of the line walks: 0 end (NUL), 1 blank (space, tab,
// line feed, return), 2 tag item (0x7F), 3 text (every other byte).
int LineCharClass(unsigned char c);
// How far sub- or superscript at the top of the style stack moves the
// baseline, in pixels: positive down (subscript), negative up. The one rule
// of measuring and drawing: the base size minus the shrunken size.
int ViewBaselineShift(View* view);

// Fills the line whose 1-based number is *lineCount (start, y and initial
// metrics already stored) from `text`; returns where the next line starts.
const char* LineBreak(View* view, vpara* vp, int* lineCount, const char* text, int mode, int32_t* y,
                      bool* forcedBreak);
const char* LineMeasureItem(View* view, const char* item, vpara* vp, int lineCount);
int HrLayout(View* view, vpara* vp, int lineCount, int32_t* y, const char* item, int committed,
             int pending, int available, const char* breakPoint, int extra);
bool FloatsNarrowLine(View* view, vpara* vp, int left, int right);
bool PlaceLineFloat(View* view, vpara* vp, int line, int x);
bool OnlyObjectsFollow(const char* text);

// Paragraph styles.
int ViewPushParaStyle(View* view, vpara* vp);
int ViewSetupParaStyle(View* view, vpara* vp);
int ViewSetupParaStyleChain(View* view, vpara* vp);

vpara* ViewBuildVparas(View* view, vpara* parent, Para* first, int32_t y, int mode, vpara* formVp);
void ViewFormatPara(View* view, vpara* vp, Para* para, int32_t y, int mode);
int ViewTryQuickRewrap(View* view, vpara* vp, Para* para, int32_t from, int32_t to);
void FormObjectsReparent(vpara* formVp, Para* oldPara, Para* newPara);
void ViewCheckDrawWindow(View* view);
void ViewRelayout(View* view);
// How many layouts of a whole view ViewRelayout made since the start.
int64_t ViewFullLayoutCount();
void DocRelayoutViews(DocInfo* doc);
// Frees the view's vpara tree (objects included).
void ViewFreeLayout(View* view);
// How many laid-out trees were let go so far: the pictures they showed may
// have lost their last user (the image purge runs when this moves).
uint32_t ViewLayoutsFreed();

// Services of the shell the layout calls (busy state, status, animation,
// stale link areas); unset, they do nothing.
struct LayoutHooks {
  void (*layoutBegin)(View* view) = nullptr;
  void (*layoutEnd)(View* view) = nullptr;
  void (*animTick)(View* view, int32_t y) = nullptr;
  bool (*viewIsLive)(View* view) = nullptr;
  void (*frameTreeBuild)(View* view) = nullptr;
  void (*scrollVertical)(View* view, int32_t y) = nullptr;
  void (*updateScrollbars)(View* view) = nullptr;
  // Creates the view's missing pane window (scrolled or plain) and returns
  // it; unset, the view stays with the window it has.
  XvtWindow (*makePaneWindow)(View* view, bool scrolled) = nullptr;
  // Told when the first layout of a page has put its first screen on the
  // screen ahead of the rest of the page (ViewRelayout); unset, nobody is.
  void (*firstScreenShown)(View* view) = nullptr;
  // Draws a view that shows frames (its borders and the active frame's ring).
  void (*framesetDraw)(View* view) = nullptr;
};
void LayoutHooksInstall(const LayoutHooks& hooks);
const LayoutHooks& LayoutHooksGet();
