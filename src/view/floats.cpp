// Floats of the page and of table cells.
#include "view/floats.h"

#include "view/inline_object.h"
#include "view/view.h"
#include "view/vpara.h"

InlineObject** ViewFloatLists(View* view, vpara*, bool left) { return left ? &view->leftFloats : &view->rightFloats; }
vpara* ViewFloatListsOf(View* view, vpara*, InlineObject*** left, InlineObject*** right) {
  if (left) *left = &view->leftFloats;
  if (right) *right = &view->rightFloats;
  return nullptr;
}
int ViewCellMargins(View* view, vpara*, int* right) {
  if (right) *right = view->windowWidth - view->pageMargin - 1;
  return view->pageMargin;
}
int ViewMarginsAt(View* view, vpara* vp, int32_t, int32_t, const char*, int* right) { return ViewCellMargins(view, vp, right); }
void ViewPlaceLeftFloat(View*, vpara*, InlineObject*, int32_t) {}
void ViewPlaceRightFloat(View*, vpara*, InlineObject*, int32_t) {}
void VparaPlaceFloats(View*, vpara* vp, int32_t, int32_t, int32_t) { vp->pendingFloats = nullptr; }
void ViewRemoveFloat(View*, vpara*, InlineObject*) {}
int ViewFloatAt(View*, vpara*, int32_t) { return 0; }
int32_t ViewClearHeight(View*, vpara*, int32_t, int32_t, const char*) { return 0; }
int32_t CellFloatExtent(View*, vpara*, int* width) {
  if (width) *width = 0;
  return 0;
}
void ViewDocHeightWithFloats(View* view) { view->layoutHeight = view->documentHeight; }
void ViewNoteFloatBottom(View*, InlineObject*) {}
void ViewFloatsRelocate(View*, vpara*, InlineObject*, int) {}
void ViewFloatsRebase(View*, vpara*, int, int) {}
void ViewDrawFloatsInRect(View*, vpara*, const XvtRect*) {}
void ViewDrawFloats(View*, InlineObject*, InlineObject*, int32_t, int32_t) {}
