// The frameset as the user sees it: drawing the borders and the ring of the
// active frame, activation, TARGET names and the "Show Frames" switch.
#include <strings.h>

#include <algorithm>
#include <cstdint>

#include "document/page.h"
#include "frames/frames.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_win.h"
#include "view/draw.h"
#include "view/view.h"

namespace {

constexpr uint32_t kLight = 0xEEEEEE;
constexpr uint32_t kDark = 0x666666;
constexpr uint32_t kRing = 0xFF0000;
constexpr uint32_t kSelected = 0xFF00FF;
// Besides clearing the window, this paints over the ends of the borders when the frameset is
// selected.
constexpr uint32_t kBackground = 0xC0C0C0;

// The pen stays set in the window until the next call; FramesetDraw puts the window's own tools
// back at the end.
void Pen(XvtWindow win, uint32_t rgb, int width) {
  XvtCPen pen;
  pen.width = static_cast<short>(width);
  pen.color = static_cast<XvtColor>(rgb);
  xvt_dwin_set_cpen(win, &pen);
}

// A horizontal run from (x1, y1) joined to a vertical one ending at (x2, y2).
void Corner(XvtWindow win, int x1, int y1, int xm, int ym, int x2, int y2) {
  (void)xm;
  (void)ym;
  DrawCornerLine(win, x1, y1, x2, y2);
}

// Draws one border as a raised bar six pixels wide, with light lines on the top and left and dark
// ones on the bottom and right.
void DrawBorder(View* view, XvtWindow win, const FrameBorder& b, bool selectedFrameset) {
  // The rectangle of a vertical border has no width: with left and right both 100 the bar covers x
  // 100 to 105. A horizontal one is drawn downwards from its top.
  const bool vertical = b.left == b.right;
  if (vertical) {
    const int x = b.left, t = b.top, bot = b.bottom;
    Pen(win, kLight, 1);
    Corner(win, x + 5, t, x, t, x, bot);
    Corner(win, x + 4, t + 1, x + 1, t + 1, x + 1, bot - 1);
    Pen(win, kDark, 1);
    Corner(win, x + 1, bot, x + 5, bot, x + 5, t + 1);
    Corner(win, x + 2, bot - 1, x + 4, bot - 1, x + 4, t + 2);
    if (selectedFrameset) {
      Pen(win, kBackground, 2);
      // Where the bar meets the window's edge, a short background stroke covers its end lines, so
      // the bar runs into the selection outline. The other end is treated the same way.
      if (t <= 0) Corner(win, x + 2, 2, x + 4, 2, x + 4, 2);
      if (bot >= view->windowHeight - 1) Corner(win, x + 2, bot - 2, x + 4, bot - 2, x + 4, bot - 2);
    }
  } else {
    const int y = b.top, l = b.left, r = b.right;
    Pen(win, kLight, 1);
    Corner(win, r, y, l, y, l, y + 5);
    Corner(win, r - 1, y + 1, l + 1, y + 1, l + 1, y + 4);
    Pen(win, kDark, 1);
    Corner(win, l, y + 5, r, y + 5, r, y);
    Corner(win, l + 1, y + 4, r - 1, y + 4, r - 1, y + 1);
    if (selectedFrameset) {
      Pen(win, kBackground, 2);
      if (l <= 0) Corner(win, 2, y + 2, 2, y + 4, 2, y + 4);
      if (r >= view->windowWidth - 1) Corner(win, r - 2, y + 2, r - 2, y + 4, r - 2, y + 4);
    }
  }
}

// The switch alone is not enough: a view without a tree has no frames to show.
bool ShowsFrames(const View* v) { return v && (v->frameFlags & kViewShowFrames) && v->frameTree; }

}  // namespace

// Paints in layers: background, selection outline or ring, then the borders. The window's drawing
// tools are saved first and put back last.
void FramesetDraw(View* view) {
  if (!view) return;
  XvtWindow win = view->drawWindow ? view->drawWindow : view->win;
  if (!win) return;
  XvtDrawTools saved;
  xvt_dwin_get_draw_ctools(win, &saved);
  // The outline is only for a top view with no active frame; a nested frameset is marked by the
  // ring its parent draws.
  if (view->frameParent || view->activeFrame) {
    xvt_dwin_clear(win, static_cast<XvtColor>(kBackground));
  } else {
    // The frameset itself is selected: a magenta outline round the window.
    xvt_dwin_clear(win, static_cast<XvtColor>(kBackground));
    Pen(win, kSelected, 3);
    XvtCBrush brush;
    brush.color = static_cast<XvtColor>(kBackground);
    xvt_dwin_set_cbrush(win, &brush);
    XvtRect r{1, 1, static_cast<short>(view->windowHeight - 1), static_cast<short>(view->windowWidth - 1)};
    xvt_dwin_draw_rect(win, &r);
  }
  // If the active frame is itself a frameset with an active frame, the ring belongs further in,
  // and that inner view draws it.
  if (View* a = view->activeFrame; a && !(ShowsFrames(a) && a->activeFrame)) {
    if (FrameNode* n = FrameTreeFindByView(view->frameTree, a)) {
      XvtRect clip{};
      xvt_dwin_get_clip(win, &clip);
      // The fields run top, left, bottom, right. A frame at x 100 and 200 wide gets a ring from 98
      // to 304.
      XvtRect ring{static_cast<short>(n->y - 2), static_cast<short>(n->x - 2),
                   static_cast<short>(n->y + n->height + 4), static_cast<short>(n->x + n->width + 4)};
      XvtRect both = ring;
      // An empty clip rectangle is taken as no clip, so the ring is then used whole.
      if (clip.right > clip.left && clip.bottom > clip.top) {
        both.top = std::max(ring.top, clip.top);
        both.left = std::max(ring.left, clip.left);
        both.bottom = std::min(ring.bottom, clip.bottom);
        both.right = std::min(ring.right, clip.right);
      }
      if (both.bottom > both.top && both.right > both.left) {
        // The clear fills whatever the clip allows, so the clip is narrowed to the ring for it. It
        // is put back at once, or the borders below would be cut off.
        xvt_dwin_set_clip(win, &both);
        xvt_dwin_clear(win, static_cast<XvtColor>(kRing));
        xvt_dwin_set_clip(win, &clip);
      }
    }
  }
  // Drawn after the ring, so the bars lie on top of the red where the two overlap.
  for (int i = 0; i < view->frameBorderCount; ++i)
    DrawBorder(view, win, view->frameBorders[i], !view->activeFrame);
  xvt_dwin_set_draw_ctools(win, &saved);
}

// Makes a view the active one by linking the path down to it. For C inside B inside A, B points to
// C and A to B.
void FrameActivate(View* view) {
  if (!view || !view->window) return;
  const FrameHooks& h = FrameHooksGet();
  // Leaves early when the view is already current, so no redraw is flagged and the hook isn't
  // called again.
  if (h.isCurrentView && h.isCurrentView(view)) return;
  View* below = view;
  for (View* v = view; v; below = v, v = v->frameParent) {
    if (v->frameTree) v->frameFlags |= kViewFrameRedrawFrameset;
    if (v != view) v->activeFrame = below;
  }
  // The path ends here. On a frameset this selects the frameset itself instead of one of its
  // frames.
  view->activeFrame = nullptr;
  // Called last, so the hook finds the whole path in place.
  if (h.activate) h.activate(view);
}

// Moves the selection up one level per call, and beeps once there is no parent left.
void FramesetSelect(View* view) {
  if (!view || !view->frameParent) {
    xvt_scr_beep();
    return;
  }
  FrameActivate(view->frameParent);
}

// True if each ancestor's activeFrame leads down to this view. A top view without shown frames is
// active, having no ancestors to check.
bool FrameIsActive(const View* view) {
  if (!view) return false;
  if (ShowsFrames(view)) return false;
  const View* below = view;
  for (const View* v = view->frameParent; v; below = v, v = v->frameParent)
    if (v->activeFrame != below) return false;
  return true;
}

// A marker to compare with, not to dereference. Null couldn't serve, because FrameResolveTarget
// uses it for a new window.
View* FrameLoadHere() { return reinterpret_cast<View*>(static_cast<intptr_t>(-1)); }

// Searches depth first, ignoring case, and returns the first match. Pages inside frames are
// searched through their own trees, even if those frames are switched off.
View* FrameFindByName(FrameNode* node, const char* name) {
  if (!name) return nullptr;
  for (; node; node = node->next) {
    if (View* v = node->view) {
      if (v->frameName && strcasecmp(v->frameName, name) == 0) return v;
      if (v->frameTree)
        if (View* inner = FrameFindByName(v->frameTree, name)) return inner;
    }
    if (View* v = FrameFindByName(node->firstChild, name)) return v;
  }
  return nullptr;
}

// Gives FrameLoadHere for this window, a view to load into, or null for a new window. An empty
// target falls back on the page's baseTarget.
View* FrameResolveTarget(View* view, const char* target) {
  if (!view) return FrameLoadHere();
  if ((!target || !*target) && view->doc) target = view->doc->baseTarget;
  if (!target || !*target) return FrameLoadHere();
  // A page without frames keeps the names that mean "this window" here, but
  // "_blank" and a name no frame has still ask for a new window.
  const bool framed = view->frameParent || ShowsFrames(view);
  if (strcasecmp(target, "_parent") == 0)
    return !framed ? FrameLoadHere() : view->frameParent ? view->frameParent : view;
  if (strcasecmp(target, "_top") == 0) return framed ? FrameTopView(view) : FrameLoadHere();
  if (strcasecmp(target, "_self") == 0) return framed ? view : FrameLoadHere();
  if (strcasecmp(target, "_blank") == 0) return nullptr;
  if (!framed) return nullptr;
  // The search starts at the top, so a link can reach a frame in any branch. The top view's own
  // name isn't compared, and a name not found gives null.
  View* top = FrameTopView(view);
  return FrameFindByName(top->frameTree, target);
}

// Works on the top view whichever frame it is called for, so the whole frameset switches together.
void FramesToggleShow(View* view) {
  View* top = FrameTopView(view);
  if (!top) return;
  // Hover and edge state refer to the borders as they were laid out, so they are dropped before
  // the switch.
  top->hoveredFrameBorder = -1;
  top->frameEdgeMode = 0;
  const FrameHooks& h = FrameHooksGet();
  if (!top->doc || !top->doc->framesetText) {
    // A page without a frameset keeps the switch on, so it can't be left off with no frames to
    // hide.
    top->frameFlags |= kViewShowFrames;
    xvt_scr_beep();
    return;
  }
  top->frameFlags ^= kViewShowFrames;
  const bool on = (top->frameFlags & kViewShowFrames) != 0;
  FrameTreeSetVisible(top->frameTree, on);
  // Cleared before the hooks run, so after the switch the frameset is selected and not a frame
  // that may now be hidden.
  top->activeFrame = nullptr;
  if (h.markNeedsFormat) h.markNeedsFormat(top);
  if (h.activate) h.activate(top);
}
