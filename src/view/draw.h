// Drawing the laid-out page: backgrounds, lines, objects, rules, list
// markers, marquees, floats; and walks of laid-out lines for offsets and hot
// areas, by the same rules the drawing uses.
#pragma once
#include <cstdint>

#include "platform/toolkit/xvt_types.h"

struct View;
struct vpara;
struct InlineObject;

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
void ViewDrawBackground(View* view);
int ViewMakeTilePixmap(View* view);
void WindowSetCubePalette(XvtWindow win);
void TaskWindowSetCubePalette();

// Rules, list markers, marquees.
void ViewDrawRule(View* view, int top, const char* item, vpara* vp);
void RuleBevelColours(View* view, vpara* vp, int32_t* light, int32_t* dark);
void DrawCornerLine(XvtWindow win, int x1, int y1, int x2, int y2);
int ViewDrawListMarker(View* view, vpara* vp, int x, int32_t topLimit, int lineLeft);
int ListBulletLevel(const struct Para* para);
int ListNumberLevel(const struct Para* para);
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
