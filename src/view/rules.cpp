// Rules, list markers and marquees.
#include "view/draw.h"

#include "view/view.h"
#include "view/vpara.h"

void ViewDrawRule(View*, int, const char*, vpara*) {}
void RuleBevelColours(View*, vpara*, int32_t* light, int32_t* dark) {
  *light = 0xCCCCCC;
  *dark = 0x07000000;
}
void DrawCornerLine(XvtWindow, int, int, int, int) {}
int ViewDrawListMarker(View*, vpara*, int x, int32_t, int) { return x; }
int ListBulletLevel(const Para*) { return -1; }
int ListNumberLevel(const Para*) { return -1; }
void ViewDrawMarquee(View*, vpara*, InlineObject*) {}
void MarqueeInit(View*, InlineObject*) {}
void ViewMarqueeStep(View*, InlineObject*) {}
