// The selection of a view: installing it, drawing and erasing its
// exclusive-or highlight (redrawing only what changed), placing the caret
// and scrolling it into view, and keeping selections sane after edits.
#pragma once

struct InlineObject;
#include <cstdint>

#include "view/view.h"

struct DocInfo;

void ViewPlaceCaret(View* view);
void ViewScrollIntoView(View* view, ViewPosition* pos);
void ViewScrollToCaret(View* view);
// A caret at a text location; the selection becomes a caret there.
void ViewCaretAt(View* view, vpara* vp, int32_t offset);
// 0 blank, 1 letter or digit, 2 DEL, 3 NUL, 4 anything else.
int CharClass(unsigned char c);
void ViewXorRange(View* view, ViewSelection* sel);
void ViewShowSelection(View* view, ViewSelection* sel);
void ViewHideSelection(View* view, ViewSelection* sel);
void ViewSetSelection(View* view, ViewSelection* sel);
void ViewNormalizeSelection(View* view);
// Installs a selection of one image (its item) as an element selection,
// drawn with its frame and handles.
void ViewSelectImage(View* view, ViewSelection* sel);
// Draws (or takes away) the frame and handles of an element selection.
void ViewXorImageFrame(View* view, ViewSelection* sel);
// 4 on the corner handle, 3 on the right one, 2 on the bottom one, else 0
// (window point).
int ImageHandleAt(View* view, int x, int y);
// Drag-resizing the selected image from the last mouse-down (pointerX,
// pointerY): the caller sets resizeHandle (1 the bottom handle, height; 2
// the right one, width; 3 the corner, both) before the begin; tracking and
// the drag's end take window points. The end writes the inner size into
// the image's tag (one undo step), or puts the old size back when the page
// may not be edited.
void ImageResizeBegin(View* view);
void ImageResizeTrack(View* view, int x, int y, bool proportional);
void ViewImageResizeDrag(View* view, int x, int y, bool proportional);
// Writes WIDTH and HEIGHT (the measured inner size for -1, -1) into the
// tag of the image `obj` shows, one undo step, and selects the image again.
bool ViewStoreImageSizeAuto(View* view, InlineObject* obj, int width, int height);
void ViewsRefreshSelection(DocInfo* doc);
void SelectionClamp(ViewSelection* sel);
// A range becomes a caret at its anchor (menus flagged stale unless quiet).
void ViewSelectNone(View* view);
void ViewSelectNoneQuiet(View* view);
// Selects from (startId, startOffset) to (endId, endOffset), in either order.
void ViewSelectRange(View* view, int32_t startId, int32_t startOffset, int32_t endId, int32_t endOffset);
// Floats and the selection (document point; window point for the view's own
// selection); the float under the pointer selected (false when none).
bool SelectionFloatAt(View* view, const ViewSelection& sel, int32_t x, int32_t y);
bool ViewPointOnSelectedFloat(View* view, int x, int y);
void ViewXorSelectedFloats(View* view, vpara* vp, const ViewSelection& sel);
bool ViewSelectFloatAt(View* view, vpara* vp);
// Left x (result) and right x (out) of the column holding vp, window coordinates.
int ViewColumnBounds(View* view, vpara* vp, int* right);
// Whether the selection is a caret.
inline bool SelectionIsCaret(const ViewSelection& sel) { return sel.anchor.flags & kSelCaret; }
// The ends of a range in text order.
void SelectionOrdered(const ViewSelection& sel, ViewPosition* first, ViewPosition* second);
// Scrolls to document offsets (clamped at 0), keeping the highlight right.
void ViewScrollTo(View* view, int32_t x, int32_t y);
// Marks the view's menus and tool bar stale (the shell brings them up to
// date on its tick).
void ViewInvalidateMenus(View* view);
// The view announces that it owns the selection (a range the user made):
// the shell takes the selection off the bar's text fields. Unset, the
// announcement has nothing to tell.
void ViewOwnSelection(View* view);
void ViewSetOwnSelectionHook(void (*hook)(View* view));
constexpr uint32_t kViewFlagMenusStale = 1u << 27;
