// Line alignment, link areas and named anchors of laid-out lines.
#include "view/inline_object.h"
#include "view/view.h"
#include "view/vpara.h"

int LineAlign(View*, vpara*, int, int, int, const char*, int x, int* gapExtra, int* gapRemainder) {
  if (gapExtra) *gapExtra = 0;
  if (gapRemainder) *gapRemainder = 0;
  return x;
}
void LinkAreaAdd(View*, const char*, const char*, Para*, bool, int, int, int32_t, int32_t) {}
void LinkOpen(View*, const char*, int, int32_t, int32_t, const char*, Para*) {}
void LinkFlush(View*, int, bool) {}
void LinkLineEnd(View*, int) {}
void LinkLineStart(View*, int, int32_t, int32_t) {}
void ViewClearLinksAndAnchors(View*) {}
const char* LineItemHotAreas(View*, vpara*, const char* item, int, int32_t, int32_t) { return item; }
void ImageHotArea(View*, InlineObject*) {}
