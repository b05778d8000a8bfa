// Floating objects (ALIGN=LEFT and RIGHT) of the page and of table cells,
// the free band between them for a line, CLEAR, and cell margins.
//
// A container is the page (lists in the View) or a TH, TD or CAPTION vpara
// (lists in that vpara). Each list is kept in anchor order: by the serial
// id of the float's paragraph, then by the offset of its tag item; a
// float's y is never above the bottom of the float before it.
#pragma once
#include <cstdint>

#include "platform/toolkit/xvt_types.h"

struct View;
struct Para;
struct vpara;
struct InlineObject;
struct ViewPosition;
struct ViewSelection;

// The left or right float list of the vpara's container (the nearest
// TH/TD/CAPTION vpara at or above it, else the page).
InlineObject** ViewFloatLists(View* view, vpara* vp, bool left);
// The container cell (null for the page) and pointers to its two lists.
vpara* ViewFloatListsOf(View* view, vpara* vp, InlineObject*** left, InlineObject*** right);
// The same for reading: a cell that never held a float keeps no record for
// its lists and reads as two empty ones.
vpara* ViewFloatListsRead(View* view, vpara* vp, InlineObject* const** left, InlineObject* const** right);
// Left x of the container without floats; right x through *right.
int ViewCellMargins(View* view, vpara* vp, int* right);
// The nearest TH, TD or CAPTION vpara at or above vp; null for the page.
vpara* ViewContainer(const View* view, vpara* vp);
// Whether the paragraph lies in PRE, LISTING or PLAINTEXT (html_in_pre),
// cheap for the children of the paragraph being laid out.
bool ViewInPre(const View* view, const Para* p);
// Left x of the free band between two y values at text position `pos` of
// vp's paragraph (floats anchored after it do not count; null counts every
// float); right through *right.
int ViewMarginsAt(View* view, vpara* vp, int32_t top, int32_t bottom, const char* pos, int* right);
// Place a float at the container's left (right) edge, at y or below the
// float before it in anchor order, and keep it in its list.
void ViewPlaceLeftFloat(View* view, vpara* vp, InlineObject* obj, int32_t y);
void ViewPlaceRightFloat(View* view, vpara* vp, InlineObject* obj, int32_t y);
// Places vp's pending floats (in the order met) at a + b + c and empties the chain.
void VparaPlaceFloats(View* view, vpara* vp, int32_t a, int32_t b, int32_t c);
// Takes a float out of its list.
void ViewRemoveFloat(View* view, vpara* vp, InlineObject* obj);
// 1 when a float of vp's container covers y.
int ViewFloatAt(View* view, vpara* vp, int32_t y);
// Extra height needed below y to honour a CLEAR value at text offset
// `offset`: "left", "right", anything else for both, or a width in pixels
// ("20") or in widths of the letter n ("20en") to be found beside the floats.
int32_t ViewClearHeight(View* view, vpara* vp, int32_t offset, int32_t y, const char* value);
// Lowest float bottom of vp's cell; the wider last float's width through *width.
int32_t CellFloatExtent(View* view, vpara* vp, int* width);
// layoutHeight = documentHeight, or the lowest page float bottom when lower.
void ViewDocHeightWithFloats(View* view);
// Raises floatBottom to the bottom of the last float of the list from obj on.
void ViewNoteFloatBottom(View* view, InlineObject* obj);
// The y an edit's redraw must reach: y extended to the bottom of every float
// anchored from (vp's paragraph, startOffset) up to (endPos's paragraph,
// endOffset). The bottom itself is the limit.
int32_t ViewEditFloatsBottom(View* view, vpara* vp, const ViewPosition* endPos, int32_t startOffset,
                             int32_t endOffset, int32_t y);
// 1 when a left float of vp's container starts exactly at pos's y and is
// anchored in pos's paragraph from pos's offset up to (not including) endOffset.
int LineStartsLeftFloat(View* view, vpara* vp, const ViewPosition* pos, int32_t endOffset);
// After vp's object array moved from oldBlock (oldCount entries) to vp->objects.
void ViewFloatsRelocate(View* view, vpara* vp, InlineObject* oldBlock, int oldCount);
// After n entries were removed from vp's array at index `at` (the entries
// behind them moved n places down).
void ViewFloatsRebase(View* view, vpara* vp, int at, int n);
// Draws the part of each float of vp's container inside window rectangle r
// with the window's current tools.
void ViewDrawFloatsInRect(View* view, vpara* vp, const XvtRect* r);
// Draws every float of two lists between two document y values.
void ViewDrawFloats(View* view, InlineObject* left, InlineObject* right, int32_t top, int32_t bottom);
