// Walks of laid-out lines: x of an offset and hot areas.
#include "view/draw.h"

#include "view/view.h"
#include "view/vpara.h"

void ViewSetupPositionStyle(View*, vpara*) {}
bool LineOffsetX(View*, vpara*, int, int32_t, int32_t*, bool*) { return false; }
void ViewLineHotAreas(View*, vpara*, int) {}
void ViewVparaHotAreas(View*, vpara*) {}
void ViewVparaHotAreasFrom(View*, vpara*) {}
void ViewCollectHotAreas(View*) {}
