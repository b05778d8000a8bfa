// Client-side image maps: the AREA under the pointer on an IMG with USEMAP,
// the link and target a click follows, the status text, and the outline.
#pragma once
#include <cstdint>

struct View;
struct LinkArea;
struct InlineObject;

// The MAP start item a USEMAP value names ("#name" in the view's own page,
// else "url#name" in a page already loaded: hovering never fetches), or
// null; sets the view's mapDocument.
const char* ImageMapFind(View* view, const char* usemap);
const char* ImageMapFindInView(View* view, const char* name);
// Finds the area of the view's mapItem under document point (x, y) of the
// image of link area `area`; sets areaUrl and areaTarget, the status text
// and the outline. 0 when the image is not found.
int ImageMapShowArea(View* view, const LinkArea* area, int32_t x, int32_t y);
// 1 when map point (mx, my) lies in the AREA item; on a hit sets areaUrl
// and areaTarget and outlines the area (when `outline`).
int ImageMapArea(View* view, const char* item, int mx, int my, const InlineObject* image, bool outline);
// Even-odd rule over the closed polygon of n points.
int PointInPolygon(int px, int py, const int16_t (*points)[2], int n);
void ImageMapOutlineErase(View* view);

// Server-side maps: the ISMAP image whose box, widened by 3 pixels to the
// right and below, holds document point (x, y) strictly inside; the point
// relative to the box's top left goes to *rx, *ry.
bool ViewIsmapImageAt(View* view, int32_t x, int32_t y, int32_t* rx, int32_t* ry);

// Services of the shell the image map calls: the status line, the page
// state and the pointer shape. Unset, status texts go to the debug log.
struct ImageMapHooks {
  void (*setStatus)(View* view, const char* text) = nullptr;
  void (*showPageState)(View* view) = nullptr;
  void (*updateCursor)(View* view) = nullptr;
};
void ImageMapHooksInstall(const ImageMapHooks& hooks);
