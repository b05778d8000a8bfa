// Positions of the page view: from a text location (vpara and offset) to
// coordinates and back, through the one line walker that drawing uses, and
// the lookups that turn paragraph ids and offsets into positions and
// selections.
#pragma once
#include <cstdint>

#include "view/view.h"

struct vpara;
struct Para;

// The position shown when a view has nothing to point at.
void ViewDefaultPosition(ViewPosition* pos);
// Coordinates and metrics from pos->vp and pos->offset.
void ViewPositionToPoint(View* view, ViewPosition* pos);
// pos->vp and pos->offset (and the coordinates) from pos->y and pos->x in
// document coordinates. With clampAbove a point above a paragraph's first
// line gives that line's start. With a container position only the table
// cell (TD, TH or CAPTION) holding it is searched.
void ViewPositionFromPoint(View* view, ViewPosition* pos, bool clampAbove, const ViewPosition* container);
// Fills the text location when it is missing, then the coordinates.
void ViewCompletePosition(View* view, ViewPosition* pos);
// Marks the coordinates of the caret and both selection ends missing.
void ViewInvalidatePositions(View* view);

// Walkers over the vpara tree.
vpara* VparaNext(vpara* vp);                  // pre-order successor
bool VparaIsWithin(const vpara* vp, const vpara* ancestor);
vpara* VparaFirstLeaf(vpara* vp);
vpara* VparaLastLeaf(vpara* vp);
// The next (previous) leaf in document order, skipping TR rows' own vparas;
// null at the end (start).
vpara* VparaNextLeaf(vpara* vp);
vpara* VparaPrevLeaf(View* view, vpara* vp);
// The nearest TD, TH or CAPTION vpara at or above vp, or null.
vpara* VparaCell(vpara* vp);
// The innermost laid-out table whose empty grid slot (a row with fewer
// cells than columns) lies under the document point: the table, the slot's
// row and column. False over a cell, a caption or outside any table.
bool TableEmptySlotAtPoint(View* view, int32_t x, int32_t y, vpara** table, int* row, int* column);
// The paragraph's text length, 0 without a paragraph or text.
int32_t VparaTextLength(const vpara* vp);

// The vpara showing paragraph `id`, searched from the hint (dropped when its
// id is larger) or from the root; null when none shows it.
vpara* ViewFindVpara(View* view, vpara* hint, int32_t id);
vpara* ViewFindVparaOfPara(View* view, const Para* para);
// An exact position: a bad offset is reported ("Bad offset in
// ViewGetPosition") and clamped.
void ViewGetPosition(View* view, vpara* hint, int32_t id, int32_t offset, ViewPosition* out);
// A tolerant position: a missing paragraph gives the last vpara, an offset
// inside an item moves to the item's end; nothing is reported.
void ViewGetPositionNear(View* view, vpara* hint, int32_t id, int32_t offset, ViewPosition* out);
// A selection from ids and offsets, ends ordered.
void ViewMakeSelection(View* view, ViewSelection* out, int32_t startId, int32_t startOffset, int32_t endId,
                       int32_t endOffset);
// The same with the tolerant lookup, `shown` set for a range.
void ViewMakeSelectionShown(View* view, ViewSelection* out, int32_t startId, int32_t startOffset,
                            int32_t endId, int32_t endOffset);
// Paragraph id of a position (-1 without a vpara).
int32_t PositionParaId(const ViewPosition& pos);
// Whether a comes before b in the text (paragraph id, then offset).
bool PositionBefore(const ViewPosition& a, const ViewPosition& b);
// Whether a comes before b on screen (y, then x; equal counts as before).
bool PositionBeforeOnScreen(const ViewPosition& a, const ViewPosition& b);
