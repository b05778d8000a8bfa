// Floating objects (ALIGN=LEFT and RIGHT) of the page and of table cells,
// the free band between them for a line, CLEAR, and cell margins.
#pragma once
#include <cstdint>

#include "platform/toolkit/xvt_types.h"

struct View;
struct vpara;
struct InlineObject;
struct ViewSelection;

// The left or right float list of the vpara's container (the nearest
// TH/TD/CAPTION vpara at or above it, else the page).
InlineObject** ViewFloatLists(View* view, vpara* vp, bool left);
// The container cell (null for the page) and pointers to its two lists.
vpara* ViewFloatListsOf(View* view, vpara* vp, InlineObject*** left, InlineObject*** right);
// Left x of the container without floats; right x through *right.
int ViewCellMargins(View* view, vpara* vp, int* right);
// Left x of the free band between two y values at text position `pos` of
// vp's paragraph (floats anchored after it do not count); right through *right.
int ViewMarginsAt(View* view, vpara* vp, int32_t top, int32_t bottom, const char* pos, int* right);
void ViewPlaceLeftFloat(View* view, vpara* vp, InlineObject* obj, int32_t y);
void ViewPlaceRightFloat(View* view, vpara* vp, InlineObject* obj, int32_t y);
// Places vp's pending floats (in the order met) at a + b + c and empties the chain.
void VparaPlaceFloats(View* view, vpara* vp, int32_t a, int32_t b, int32_t c);
void ViewRemoveFloat(View* view, vpara* vp, InlineObject* obj);
int ViewFloatAt(View* view, vpara* vp, int32_t y);
// Extra height needed below y to honour a CLEAR value at text offset `offset`.
int32_t ViewClearHeight(View* view, vpara* vp, int32_t offset, int32_t y, const char* value);
// Lowest float bottom of vp's cell; the wider last float's width through *width.
int32_t CellFloatExtent(View* view, vpara* vp, int* width);
void ViewDocHeightWithFloats(View* view);
void ViewNoteFloatBottom(View* view, InlineObject* obj);
// After vp's object array moved from oldBlock (oldCount entries) to vp->objects.
void ViewFloatsRelocate(View* view, vpara* vp, InlineObject* oldBlock, int oldCount);
// After n entries were removed from vp's array at index `at`.
void ViewFloatsRebase(View* view, vpara* vp, int at, int n);
// Draws the part of each float of vp's container inside window rectangle r.
void ViewDrawFloatsInRect(View* view, vpara* vp, const XvtRect* r);
// Draws every float between two document y values (page or cell lists).
void ViewDrawFloats(View* view, InlineObject* left, InlineObject* right, int32_t top, int32_t bottom);
