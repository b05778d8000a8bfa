// A selected image: shown with a dotted frame inside its HSPACE and VSPACE
// margins and three handles (bottom, right, corner), all by exclusive-or
// so that drawing them again takes them away; and the handle under a point.
#include <algorithm>

#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_draw.h"
#include "view/caret.h"
#include "view/inline_object.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/vpara.h"

namespace {

XvtWindow ScreenOf(const View* view) { return view->screenWindow ? view->screenWindow : view->win; }

// Window coordinates far outside the pane would wrap in a short, so they are held at 16000 either
// way.
short S(int v) { return static_cast<short>(std::clamp(v, -16000, 16000)); }

// The inner frame of the selected image, window coordinates.
bool FrameOf(View* view, const ViewSelection& sel, XvtRect* r, InlineObject** objOut) {
  ViewPosition a, e;
  SelectionOrdered(sel, &a, &e);
  InlineObject* o = a.vp ? InlineObjectFind(a.vp, a.offset) : nullptr;
  if (!o) return false;
  // The object's box includes its margins, and the frame runs one pixel outside the image. With x
  // 100, hspace 5, width 60 and no scrolling, the image covers 105 to 154 and the frame goes from
  // 104 to an exclusive right edge of 156.
  const int left = o->x + o->hspace - view->scrollX - 1;
  const int top = o->y + o->vspace - view->scrollY - 1;
  *r = XvtRect{S(top), S(left), S(top + o->height - 2 * o->vspace + 2), S(left + o->width - 2 * o->hspace + 2)};
  if (objOut) *objOut = o;
  return true;
}

void DrawFrameAndHandles(View* view, const ViewSelection& sel) {
  XvtRect r{};
  InlineObject* o = nullptr;
  if (!FrameOf(view, sel, &r, &o)) return;
  XvtWindow win = ScreenOf(view);
  XvtDrawTools saved;
  XorToolsSet(win, &saved);
  XvtDrawTools t;
  // Read back after XorToolsSet, so the changes below are made on top of its settings.
  xvt_dwin_get_draw_ctools(win, &t);
  t.pen.pattern = XVT_PAT_SOLID;
  t.pen.style = XVT_PEN_DOT;
  t.pen.width = 1;
  t.pen.color = XVT_COLOR_BLACK;
  // A hollow brush leaves the image inside the frame untouched.
  t.brush.pattern = XVT_PAT_HOLLOW;
  xvt_dwin_set_draw_ctools(win, &t);
  xvt_dwin_draw_rect(win, &r);
  // Handles with a solid pen: a downward triangle under the bottom edge, a
  // rightward one beside the right edge, a filled square at the corner.
  t.pen.style = XVT_PEN_SOLID;
  xvt_dwin_set_draw_ctools(win, &t);
  const int inBottom = r.bottom - 1, inRight = r.right - 1;
  // Centres the 8 pixel base on the whole box, margins included: x 100 and width 60 give 126 to
  // 134.
  const int bx = o->x - view->scrollX + (o->width - 8) / 2;
  const XvtPoint down[4] = {{S(inBottom + 1), S(bx)}, {S(inBottom + 1), S(bx + 8)}, {S(inBottom + 5), S(bx + 4)},
                            {S(inBottom + 1), S(bx)}};
  xvt_dwin_draw_polyline(win, down, 4);
  const int ry = o->y - view->scrollY + (o->height - 8) / 2;
  const XvtPoint right[4] = {{S(ry), S(inRight + 1)}, {S(ry + 8), S(inRight + 1)}, {S(ry + 4), S(inRight + 5)},
                             {S(ry), S(inRight + 1)}};
  xvt_dwin_draw_polyline(win, right, 4);
  t.pen.pattern = XVT_PAT_HOLLOW;
  t.brush.pattern = XVT_PAT_SOLID;
  xvt_dwin_set_draw_ctools(win, &t);
  const XvtRect corner{S(inBottom + 1), S(inRight + 1), S(inBottom + 7), S(inRight + 7)};
  xvt_dwin_draw_rect(win, &corner);
  xvt_dwin_set_draw_ctools(win, &saved);
}

}  // namespace

// The flag flips with each drawing, so a second call both erases the frame and clears kSelShown.
// Callers test the flag and the no-draw state first.
void ViewXorImageFrame(View* view, ViewSelection* sel) {
  if (!view || !sel) return;
  DrawFrameAndHandles(view, *sel);
  sel->anchor.flags ^= kSelShown;
}

void ViewSelectImage(View* view, ViewSelection* sel) {
  if (!view || !sel) return;
  // The old selection must come off while it is still stored in the view, because erasing it needs
  // its own positions.
  ViewHideSelection(view, &view->selection);
  ViewSelection n = *sel;
  ViewCompletePosition(view, &n.anchor);
  ViewCompletePosition(view, &n.end);
  // kSelShown starts clear, so the drawing below turns it on; in a no-draw view it stays clear and
  // ViewShowSelection can draw the frame later.
  n.anchor.flags = (n.anchor.flags & ~(kSelCaret | kSelShown)) | kSelElement;
  view->selection = n;
  ViewShowCaret(view, false);
  if (!(view->viewFlags & kViewFlagNoDraw)) ViewXorImageFrame(view, &view->selection);
}

// Returns 4 for the corner, 3 for the right handle, 2 for the bottom one and 0 for none. Each zone
// is 7 pixels square: a frame with right edge 156 takes x from 156 to 162 for the corner.
int ImageHandleAt(View* view, int x, int y) {
  if (!view || !(view->selection.anchor.flags & kSelElement)) return 0;
  XvtRect r{};
  InlineObject* o = nullptr;
  // With no object left at the position, the selection is installed again through
  // ViewSetSelection, which drops kSelElement and so makes it an ordinary one.
  if (!FrameOf(view, view->selection, &r, &o)) {
    ViewSelection s = view->selection;
    ViewSetSelection(view, &s);
    return 0;
  }
  const int l = r.right - 1, m = r.bottom - 1;
  const int cy = o->y - view->scrollY + o->height / 2;
  const int cx = o->x - view->scrollX + o->width / 2;
  // Tested first, so the corner wins where the zones of a very small image overlap.
  if (x > l && x < l + 8 && y > m && y < m + 8) return 4;
  if (x > l && x < l + 8 && y > cy - 4 && y < cy + 4) return 3;
  if (x > cx - 4 && x < cx + 4 && y > m && y < m + 8) return 2;
  return 0;
}
