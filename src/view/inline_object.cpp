// Inline objects of laid-out lines.
#include "view/inline_object.h"

#include "view/view.h"
#include "view/vpara.h"

namespace {
InlineObjectHooks hooks;
}

void InlineObjectHooksInstall(const InlineObjectHooks& h) { hooks = h; }
const InlineObjectHooks& InlineObjectHooksGet() { return hooks; }

int InlineObjectMeasure(View*, vpara*, const char*, int, int, int, int16_t*, int16_t*) { return 0; }
InlineObject* InlineObjectAdd(View*, vpara*, XvtWindow, int, int32_t, int32_t, int, int, int, int,
                              const char*, const char*, InlineObjectKind, ImageEntry*, vpara*,
                              const char*) {
  return nullptr;
}
void InlineObjectSetBox(vpara*, InlineObject*, const char*, View*) {}
InlineObject* InlineObjectFind(vpara*, int32_t) { return nullptr; }
InlineObject* ImgObjectCreate(View*, vpara*, const char*, const char*, bool) { return nullptr; }
InlineObject* SpacerObjectCreate(View*, vpara*, const char*) { return nullptr; }
InlineObject* MarqueeObjectCreate(View*, vpara*, const char*) { return nullptr; }
void VparaReleaseObjects(View*, vpara*) {}
void ViewDrawImage(View*, InlineObject*) {}
void ViewDrawObjectBorder(View*, const XvtRect*, uint32_t, int32_t, int) {}
