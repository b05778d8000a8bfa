// Drawing the laid-out page.
#include "view/draw.h"

#include "view/view.h"
#include "view/vpara.h"

void ViewDrawRect(View*, const XvtRect*, bool) {}
void ViewInvalidateRect(View*, const XvtRect*) {}
void ViewRedrawAll(View*) {}
void ViewRedrawArea(View*, int32_t, int32_t, int, int, bool) {}
void ViewRedrawLine(View*, vpara*, int32_t, int) {}
int32_t ViewDrawVparas(View*, vpara* first, int32_t, int32_t) { return first ? first->y : 0; }
int32_t ViewDrawVparaLines(View*, vpara* vp, int32_t, int32_t, int, int) { return vp->y + vp->height; }
void ViewDrawTextLine(View*, vpara*, int, int, int) {}
void ViewDrawBackground(View*) {}
int ViewMakeTilePixmap(View*) { return 1; }
void WindowSetCubePalette(XvtWindow) {}
void TaskWindowSetCubePalette() {}
