/*
 * Chooses, places and draws the page-state picture in a page window's bar, and writes the matching
 * status text. The page's flags select an image number, the number selects an image kept after its
 * first load, and the image is centred in a fixed box and clipped to it. Drawing and outside
 * callers take the box from the same function, so a hit test and the picture agree.
 */
#include "shell/state_icon.h"

#include "document/page.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_image.h"
#include "platform/toolkit/xvt_win.h"
#include "resources/res.h"
#include "shell/menu_state.h"
#include "shell/pagewin.h"
#include "view/view.h"

namespace {

constexpr int kIconBox = 22;

// Loaded once, kept for the whole run.
XvtImage IconImage(long id) {
  // A slot left null by a failed load is tried again at the next draw.
  static XvtImage* images = new XvtImage[3]{};
  const int slot = id == kStateIconModified ? 1 : id == kStateIconUntitled ? 2 : 0;
  if (!images[slot]) images[slot] = xvt_res_get_image(id, 0xCCCCCC);
  return images[slot];
}

}  // namespace

long ViewStateIconId(const View* view) {
  const DocInfo* d = view ? view->doc : nullptr;
  if (!d) return kStateIconSaved;
  // Modified is tested first, so an untitled page with changes shows the modified icon, not the
  // untitled one.
  if (d->flags & (kDocModified | kDocPendingModified)) return kStateIconModified;
  if ((d->flags & kDocUntitled) || d->framesetText) return kStateIconUntitled;
  return kStateIconSaved;
}

XvtRect StateIconRect() {
  // Centred in the location row below the tool row: a row height of 30 would put the box 4 down.
  const int top = kBarToolRow + (PageBarRowHeight() - kIconBox) / 2;
  return XvtRect{static_cast<short>(top), 5, static_cast<short>(top + kIconBox), static_cast<short>(5 + kIconBox)};
}

void ViewDrawStateIcon(View* view) {
  PageWindow* pw = PageWindowOfView(view);
  if (!pw || !xvt_vobj_is_valid(pw->bar)) return;
  XvtImage im = IconImage(ViewStateIconId(view));
  if (!im) return;
  short w = 0, h = 0;
  xvt_image_get_dimensions(im, &w, &h);
  const XvtRect box = StateIconRect();
  // The picture sits in the middle of its box.
  const short left = static_cast<short>(box.left + (kIconBox - w) / 2);
  // A picture taller than the box gets a negative offset (32 high: 5 above it), and the clip cuts
  // the overhang.
  const short top = static_cast<short>(box.top + (kIconBox - h) / 2);
  XvtRect dest{top, left, static_cast<short>(top + h), static_cast<short>(left + w)};
  xvt_dwin_set_clip(pw->bar, &box);
  xvt_dwin_draw_image(pw->bar, im, &dest, nullptr);
  // Lifts the clip, or later drawing in the bar would stay confined to the icon's box.
  xvt_dwin_set_clip(pw->bar, nullptr);
}

void ViewShowPageState(View* view) {
  PageWindow* pw = PageWindowOfView(view);
  // A view that is not its window's current one must not overwrite the status line.
  if (!pw || pw->view != view) return;
  const DocInfo* d = view->doc;
  char text[128] = {};
  // (A page still arriving is locked too, but its progress texts say so.)
  if (d && (d->flags & kDocNotEditable)) xvt_res_get_str(337, text, sizeof text);
  ViewSetStatus(view, text);
}

void ViewShowModified(View* view) {
  PageWindow* pw = PageWindowOfView(view);
  if (!pw || pw->view != view) return;
  ViewDrawStateIcon(view);
  PageWinUpdateUndoItems(pw);
}
