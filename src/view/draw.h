// Drawing the laid-out page: backgrounds, lines, objects, rules, list
// markers, marquees, floats; and walks of laid-out lines for offsets and hot
// areas, by the same rules the drawing uses.
#pragma once
#include <cstdint>

#include "platform/toolkit/xvt_types.h"

struct View;
struct vpara;
struct InlineObject;
struct ImageEntry;

// Whether the view shows its frameset page as frames (their panes in
// place of a page of its own).
bool ViewShowsFrames(const View* view);
void ViewDrawRect(View* view, const XvtRect* rect, bool offscreen);
void ViewInvalidateRect(View* view, const XvtRect* rect);
void ViewRedrawAll(View* view);
// area: 32-bit top and bottom, 16-bit left and right (document-free window
// coordinates), clamped and widened before drawing.
void ViewRedrawArea(View* view, int32_t top, int32_t bottom, int left, int right, bool offscreen);
void ViewRedrawLine(View* view, vpara* vp, int32_t offset, int x);
int32_t ViewDrawVparas(View* view, vpara* first, int32_t top, int32_t bottom);
int32_t ViewDrawVparaLines(View* view, vpara* vp, int32_t top, int32_t bottom, int left, int right);
void ViewDrawTextLine(View* view, vpara* vp, int line, int left, int right);
// Height of the page background's tile as drawn, 0 when no picture shows
// (none, not loaded, failed or empty): a move of the page's pixels by a
// multiple of it keeps the background in line.
int ViewBackgroundTileHeight(View* view);
void ViewDrawBackground(View* view);
int ViewMakeTilePixmap(View* view);
// Tiles the window's clip with a loaded picture whose grid starts at
// document (originX, originY); false (nothing drawn) while the picture is
// not loaded or cannot be drawn.
bool ViewDrawTiles(View* view, ImageEntry* entry, int64_t originX, int64_t originY);
// On a palette display gives the window (or the task window) the shared
// 216-colour cube; on a true-colour display nothing needs doing.
void WindowSetCubePalette(XvtWindow win);
void TaskWindowSetCubePalette();
// Prints one band of a printed page: the page starts at document y `pageY`,
// the band lies `bandOffset` pixels into the page, `xOffset` is the page's
// horizontal offset. Returns the band's height.
int ViewPrintBand(View* view, int32_t pageY, int32_t bandOffset, int32_t xOffset, const XvtRect* band);

// Set while ViewDrawRect runs.
extern bool redrawRunning;
// Set by the shell while a window scroll lets the pane repaint.
extern bool windowScrolling;
// Pane update events being handled (ViewInvalidateRect counts itself in);
// the background tile is never rebuilt while it is above 0.
extern int viewUpdateDepth;

// Rules, list markers, marquees.
void ViewDrawRule(View* view, int top, const char* item, vpara* vp);
void RuleBevelColours(View* view, vpara* vp, int32_t* light, int32_t* dark);
void DrawCornerLine(XvtWindow win, int x1, int y1, int x2, int y2);
int ViewDrawListMarker(View* view, vpara* vp, int x, int32_t topLimit, int lineLeft);
int ListBulletLevel(const struct Para* para);
int ListNumberLevel(const struct Para* para);
// Redraws the visible numbers of ordered-list items that changed after an
// edit whose range ended in `last` (and of the lists enclosing them).
void ViewRenumberListItems(View* view, vpara* last);
void ViewDrawMarquee(View* view, vpara* vp, InlineObject* marquee);
void MarqueeInit(View* view, InlineObject* marquee);
void ViewMarqueeStep(View* view, InlineObject* marquee);

// Line walks.
struct ViewPosition;
void ViewSetupPositionStyle(View* view, vpara* vp);
// Whether pos->offset lies in `line`; sets pos->x to where it is drawn.
bool LineOffsetX(View* view, vpara* vp, int line, int32_t offset, int32_t* x, bool* formField);
void ViewLineHotAreas(View* view, vpara* vp, int line);
void ViewVparaHotAreas(View* view, vpara* vp);
void ViewVparaHotAreasFrom(View* view, vpara* vp);
// Collects every link area and anchor of the laid-out page again.
void ViewCollectHotAreas(View* view);
