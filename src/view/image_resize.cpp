// Drag-resizing a selected image by its handles: a bare exclusive-or frame
// follows the pointer, and the size reached is written into the image's
// tag as WIDTH and HEIGHT, one undo step.
#include <algorithm>
#include <cstdio>
#include <string>

#include "base/mem.h"
#include "base/namevalue.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_draw.h"
#include "view/caret.h"
#include "view/edit.h"
#include "view/inline_object.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/vpara.h"

namespace {

// Cuts before narrowing to 16 bits: 40000 becomes 16000, where a bare cast would wrap to -25536.
short S(int v) { return static_cast<short>(std::clamp(v, -16000, 16000)); }

// Works from the earlier end of the selection, so the direction it was made in does not matter.
// Null unless an element is selected.
InlineObject* SelectedImage(View* view, vpara** vpOut) {
  if (!(view->selection.anchor.flags & kSelElement)) return nullptr;
  ViewPosition a, e;
  SelectionOrdered(view->selection, &a, &e);
  if (vpOut) *vpOut = a.vp;
  return a.vp ? InlineObjectFind(a.vp, a.offset) : nullptr;
}

// The bare frame at the tracked size, drawn by exclusive-or.
void XorFrame(View* view, const InlineObject* o) {
  XvtWindow win = view->screenWindow ? view->screenWindow : view->win;
  XvtDrawTools saved;
  XorToolsSet(win, &saved);
  XvtDrawTools t;
  // The tools are read back after XorToolsSet so that its drawing mode stays while pen and brush
  // change. Drawing the same frame twice erases it, which the callers rely on.
  xvt_dwin_get_draw_ctools(win, &t);
  t.pen.pattern = XVT_PAT_SOLID;
  t.pen.style = XVT_PEN_DOT;
  t.pen.width = 1;
  t.pen.color = XVT_COLOR_BLACK;
  t.brush.pattern = XVT_PAT_HOLLOW;
  xvt_dwin_set_draw_ctools(win, &t);
  // The frame lies one pixel outside the picture. With x 100, hspace 4, no scrolling and a box 108
  // wide, the picture spans 104 to 204 and the frame 103 to 205.
  const int left = o->x + o->hspace - view->scrollX - 1, top = o->y + o->vspace - view->scrollY - 1;
  const XvtRect r{S(top), S(left), S(top + view->resizeHeight - 2 * o->vspace + 2),
                  S(left + view->resizeWidth - 2 * o->hspace + 2)};
  xvt_dwin_draw_rect(win, &r);
  xvt_dwin_set_draw_ctools(win, &saved);
}

// Checks offset, tag byte and tag code afresh, since an edit may have put other text where the
// object's item was.
const char* ItemOf(const InlineObject* o) {
  if (!o || !o->para || !o->para->text || o->offset < 0 || o->offset >= o->para->length) return nullptr;
  const char* p = o->para->text + o->offset;
  return static_cast<unsigned char>(*p) == kTagByte && html_item_code(p) == TAG_IMG ? p : nullptr;
}

}  // namespace

bool ViewStoreImageSizeAuto(View* view, InlineObject* obj, int width, int height) {
  if (!view || !view->doc || !obj) return false;
  const char* item = ItemOf(obj);
  if (!item) return false;
  // A negative size asks for the present one: the box without its spaces, which WIDTH and HEIGHT
  // do not include.
  if (width < 0 || height < 0) {
    width = obj->width - 2 * obj->hspace;
    height = obj->height - 2 * obj->vspace;
  }
  width = std::max(width, 1);
  height = std::max(height, 1);
  // Position and length are taken before the edit, because item points into the paragraph text
  // that is about to be replaced.
  const int32_t id = obj->para->id, at = obj->offset, len = html_item_len(item);
  NameValueList* list = html_item_attr_list(item);
  char w[16], h[16];
  std::snprintf(w, sizeof w, "%d", width);
  std::snprintf(h, sizeof h, "%d", height);
  nvlist_set(list, "WIDTH", w, 0, 1, mystricmp);
  nvlist_set(list, "HEIGHT", h, 0, 1, mystricmp);
  char* attrs = html_attr_list_alloc(list, 0);
  html_attr_list_write(list, attrs);
  std::string out(static_cast<size_t>(len) + std::char_traits<char>::length(attrs) + 16, '\0');
  const int n = html_put_tag(out.data(), 0, TAG_IMG, attrs);
  out.resize(static_cast<size_t>(n));
  myfree(attrs);
  nvlist_free(list);
  // The tag item is replaced as a whole: one undo step that gives the old
  // item back.
  ViewSelectRange(view, id, at, id, at + len);
  ViewInsertText(view, out.data(), n, false, false);
  // The new item may differ in length from the old, so the selection is set again with n, and the
  // object is looked up anew instead of trusting obj.
  ViewSelectRange(view, id, at, id, at + n);
  vpara* vp = view->selection.anchor.vp;
  if (vp && InlineObjectFind(vp, at)) ViewSelectImage(view, &view->selection);
  return true;
}

void ImageResizeBegin(View* view) {
  InlineObject* o = view ? SelectedImage(view, nullptr) : nullptr;
  if (!o) return;
  view->resizing = true;
  ViewHideSelection(view, &view->selection);
  view->resizeStartWidth = view->resizeWidth = o->width;
  view->resizeStartHeight = view->resizeHeight = o->height;
  // This first frame is the one that ImageResizeTrack erases on its first call.
  XorFrame(view, o);
}

void ImageResizeTrack(View* view, int x, int y, bool proportional) {
  InlineObject* o = view && view->resizing ? SelectedImage(view, nullptr) : nullptr;
  if (!o) return;
  // Erases the old frame, so it must run before resizeWidth and resizeHeight change.
  XorFrame(view, o);
  // Both points are in document coordinates, so scrolling during the drag counts as movement.
  const int32_t dx = x + view->scrollX - view->pointerX, dy = y + view->scrollY - view->pointerY;
  int32_t w = view->resizeStartWidth, h = view->resizeStartHeight;
  if (view->resizeHandle == 1) {
    h += dy;
  } else if (view->resizeHandle == 2) {
    w += dx;
  } else if (proportional) {
    const int32_t w0 = std::max(view->resizeStartWidth - 2 * o->hspace, 1);
    const int32_t h0 = std::max(view->resizeStartHeight - 2 * o->vspace, 1);
    // The smaller factor wins, so the picture keeps its shape. From 100 by 50, a move of 50 and 10
    // gives min(1.5, 1.2) = 1.2, hence 120 by 60. Spaces are left out of the scaling and added
    // back after it.
    const double f = std::min(static_cast<double>(dx + w0) / w0, static_cast<double>(dy + h0) / h0);
    w = static_cast<int32_t>(w0 * f + 0.5) + 2 * o->hspace;
    h = static_cast<int32_t>(h0 * f + 0.5) + 2 * o->vspace;
  } else {
    w += dx;
    h += dy;
  }
  // At least one pixel of picture remains, however far the pointer goes past the opposite edge.
  view->resizeWidth = std::max(w, 2 * o->hspace + 1);
  view->resizeHeight = std::max(h, 2 * o->vspace + 1);
  XorFrame(view, o);
}

// Ends the drag: takes the last pointer position, removes the frame and stores the size. If the
// image is no longer selected, only the resizing state is cleared.
void ViewImageResizeDrag(View* view, int x, int y, bool proportional) {
  vpara* vp = nullptr;
  InlineObject* o = view && view->resizing ? SelectedImage(view, &vp) : nullptr;
  if (!o) {
    if (view) view->resizing = false;
    return;
  }
  ImageResizeTrack(view, x, y, proportional);
  XorFrame(view, o);  // the bare frame goes
  // The item is examined before the size is stored, while the old tag is still in place.
  const char* item = ItemOf(o);
  if (item && (html_item_attr(item, nullptr, 0, "ISMAP") || html_item_attr(item, nullptr, 0, "USEMAP")))
    xvt_dm_post_note("The image you just resized is in an image map.\nThe image map was not resized and is no "
                     "longer appropriate.\nYou should regenerate it.");
  view->resizing = false;
  view->resizeHandle = 0;
  if (!ViewEditRefused(view)) {
    ViewStoreImageSizeAuto(view, o, view->resizeWidth - 2 * o->hspace, view->resizeHeight - 2 * o->vspace);
  } else {
    // The page may not be edited: the tracked size goes back to the starting one and the selection
    // hidden by ImageResizeBegin is shown again.
    view->resizeWidth = view->resizeStartWidth;
    view->resizeHeight = view->resizeStartHeight;
    ViewShowSelection(view, &view->selection);
  }
}
