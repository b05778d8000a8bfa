// Drawing the laid-out page: one rectangle of the pane at a time, composed
// in the window's off-screen pixmap and copied to the pane in one step.
#include "view/draw.h"

#include <algorithm>
#include <cstring>

#include "base/mem.h"
#include "document/page.h"
#include "document/paras.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_win.h"
#include "view/caret.h"
#include "view/floats.h"
#include "view/inline_object.h"
#include "view/layout.h"
#include "view/lazy_layout.h"
#include "view/line_state.h"
#include "view/stacks.h"
#include "view/style.h"
#include "view/table.h"
#include "view/top_state.h"
#include "view/view.h"
#include "view/vpara.h"
#include "view/walk.h"

// True while a rectangle or line is being painted. ViewDrawRect and ViewRedrawLine save the old
// value and put it back, so a nested redraw does not clear it for the outer one.
bool redrawRunning = false;
// While set, BeginDraw bypasses the pixmap and paints straight into the pane.
bool windowScrolling = false;
// Above zero inside ViewInvalidateRect; ViewMakeTilePixmap then refuses to replace a tile pixmap
// that is too small.
int viewUpdateDepth = 0;

namespace {

// Toolkit coordinates are shorts, so document distances are cut to this limit before narrowing.
// Points and rectangles take the vertical value first: XvtRect is top, left, bottom, right.
constexpr int kCoordLimit = 16000;

short Clamp16(int64_t v) { return static_cast<short>(std::clamp<int64_t>(v, -kCoordLimit, kCoordLimit)); }

bool PrintMode(const View* view) { return view->layoutFlags & kLayoutPrintMode; }

// A drawing target must match the view's frame state: a shown frameset
// draws into the plain pane, a scrolling view into the scrolled one.
void CheckTarget(View* view) {
  if (!view->scrolledPane && !view->plainPane) return;
  bool ok = true;
  if (ViewShowsFrames(view)) ok = view->screenWindow == view->plainPane;
  else if (view->windowFlags & kViewWinScrolling) ok = view->screenWindow == view->scrolledPane;
  if (!ok) ViewReportLayoutError(view, "Shouldn't get here");
}

View* RootView(View* view) {
  View* v = view;
  // The guard ends the climb even if the parent links should form a loop.
  for (int guard = 0; v->frameParent && guard < 1000; guard++) v = v->frameParent;
  return v;
}

// A pixmap larger than asked for will do. One whose size cannot be read counts as too small, which
// makes the callers replace it.
bool PixmapHolds(XvtWindow pm, int width, int height) {
  XvtRect r{};
  if (!xvt_vobj_get_client_rect(pm, &r)) return false;
  return r.right - r.left >= width && r.bottom - r.top >= height;
}

// The window's shared off-screen pixmap, made (or remade larger) on demand.
XvtWindow Offscreen(View* view) {
  TopWindowState* top = view->topState;
  if (!top) return NULL_WIN;
  View* root = RootView(view);
  // Taking the larger of the root's and this view's size lets the frames of one window share the
  // pixmap without remaking it at each switch between them.
  const int width = std::max(root->windowWidth, view->windowWidth);
  const int height = std::max(root->windowHeight, view->windowHeight);
  if (top->offscreen && !PixmapHolds(top->offscreen, width, height)) {
    xvt_vobj_destroy(top->offscreen);
    top->offscreen = NULL_WIN;
  }
  if (!top->offscreen) {
    XvtWindow parent = root->screenWindow ? root->screenWindow : root->window;
    // Creation is tried twice; if both fail, NULL_WIN goes back and BeginDraw falls back to the
    // pane.
    for (int attempt = 0; attempt < 2 && !top->offscreen; attempt++)
      top->offscreen = xvtk_pmap_create(parent, 1, width, height, 0);
  }
  return top->offscreen;
}

// What BeginDraw must hand to EndDraw: the rectangle to copy, the window to return to and, when
// the view was already composing in the same pixmap, the clip of that outer drawing.
struct DrawTarget {
  XvtRect rect{};
  XvtWindow pixmap = NULL_WIN;  // composing off-screen when set
  XvtWindow previous = NULL_WIN;
  bool nested = false;
  XvtRect nestedClip{};
};

void ClipTo(XvtWindow win, const XvtRect& r) { xvt_dwin_set_clip(win, &r); }

void BeginDraw(View* view, const XvtRect& r, bool offscreen, DrawTarget* t) {
  CheckTarget(view);
  t->rect = r;
  t->previous = view->drawWindow;
  XvtWindow screen = view->screenWindow ? view->screenWindow : view->drawWindow;
  // The background is painted here too, since no pixmap stands between the drawing and the pane.
  if (windowScrolling) {
    view->drawWindow = screen;
    ClipTo(screen, r);
    ViewDrawBackground(view);
    return;
  }
  // Printing and direct drawing keep the current window and get just the clip; no background is
  // painted on this path.
  if (!offscreen || PrintMode(view)) {
    ClipTo(view->drawWindow, r);
    return;
  }
  XvtWindow pm = Offscreen(view);
  if (!pm) {
    // Without a pixmap the rectangle is drawn straight into the pane.
    view->drawWindow = screen;
    ClipTo(screen, r);
    ViewDrawBackground(view);
    return;
  }
  t->pixmap = pm;
  // A nested drawing shares the outer one's pixmap, so the outer clip is kept for EndDraw before
  // ClipTo replaces it.
  t->nested = t->previous == pm;
  if (t->nested) xvt_dwin_get_clip(pm, &t->nestedClip);
  // An outermost drawing takes over the pane's tools and font, so that it starts in the pixmap
  // from the state it would have had on screen. The font handle obtained for this is destroyed
  // once it has been set.
  if (!t->nested) {
    xvt_vobj_set_data(pm, reinterpret_cast<XvtData>(view));
    XvtDrawTools tools;
    xvt_dwin_get_draw_ctools(screen, &tools);
    xvt_dwin_set_draw_ctools(pm, &tools);
    XvtFont font = xvt_dwin_get_font(screen);
    xvt_dwin_set_font(pm, font);
    xvt_font_destroy(font);
  }
  view->drawWindow = pm;
  ClipTo(pm, r);
  // A view showing frames shows the background between them; its frame
  // borders belong to the frames subsystem.
  ViewDrawBackground(view);
}

void EndDraw(View* view, DrawTarget* t) {
  // With no pixmap the pixels are already in place: the clip comes off and the earlier window, if
  // there was one, becomes current again.
  if (!t->pixmap) {
    xvt_dwin_set_clip(view->drawWindow, nullptr);
    if (t->previous) view->drawWindow = t->previous;
    return;
  }
  XvtWindow screen = view->screenWindow ? view->screenWindow : t->previous;
  xvt_dwin_set_clip(t->pixmap, nullptr);
  if (screen && screen != t->pixmap) {
    // Pane and pixmap share one coordinate system, so the same rectangle serves as source and
    // destination. Both clips are lifted first, or an older clip could cut the copy short.
    xvt_dwin_set_clip(screen, nullptr);
    xvt_dwin_draw_pmap(screen, t->pixmap, &t->rect, &t->rect);
  }
  // The outer drawing goes on in the pixmap under its own clip; an outermost one hands the view
  // back to the pane.
  if (t->nested) {
    xvt_dwin_set_clip(t->pixmap, &t->nestedClip);
    view->drawWindow = t->pixmap;
  } else {
    view->drawWindow = screen ? screen : t->previous;
  }
}

// ---- Structure bars -----------------------------------------------------------

bool BarCode(int code) { return code == TAG_FORM || (code >= 48 && code <= TAG_UL); }

// The FORM or list the vpara opens (first) or closes (last), or 0.
int BarOwner(const vpara* vp, bool first) {
  // Climbs as long as the vpara is the first child (or, for a closing bar, the last sibling) of
  // its parent. The nearest FORM or list wins, so where two nested lists open at one leaf the
  // inner one decides the bar.
  for (const vpara* v = vp; v; v = v->parent) {
    if (v->para && BarCode(v->para->code)) return v->para->code;
    const vpara* parent = v->parent;
    if (!parent) break;
    if (first ? parent->firstChild != v : v->next != nullptr) break;
  }
  return 0;
}

void StructureBar(View* view, vpara* vp, bool first) {
  if (!(view->viewFlags & kViewFlagStructure) || PrintMode(view)) return;
  const int code = BarOwner(vp, first);
  if (!code) return;
  // The opening bar lies below the space before the paragraph, the closing one at its bottom edge.
  // The position is also stored with the vpara, in document coordinates.
  const int32_t y = first ? vp->y + vp->spaceBefore : vp->y + vp->height;
  if (first) vp->rareMut().barTopY = y;
  else vp->rareMut().barBottomY = y;
  int right = 0;
  int left = ViewMarginsAt(view, vp, y, y, nullptr, &right);
  // Bars at exactly these margins are stretched to 6 pixels from the window edges: in a window 600
  // wide, left 18 becomes 6 and right 581 becomes 594. Other margins, such as those beside a float
  // or in a cell, stay as they are.
  if (left == 18) left = 6;
  if (right == view->windowWidth - 19) right = view->windowWidth - 6;
  const short wy = Clamp16(static_cast<int64_t>(y) - view->scrollY);
  const short x1 = Clamp16(static_cast<int64_t>(left) - view->scrollX);
  const short x2 = Clamp16(static_cast<int64_t>(right) - view->scrollX);
  auto draw = [&](XvtWindow win) {
    XvtDrawTools saved;
    xvt_dwin_get_draw_ctools(win, &saved);
    XvtCPen pen = saved.pen;
    pen.pattern = XVT_PAT_SOLID;
    pen.style = code == TAG_FORM ? XVT_PEN_DOT : XVT_PEN_DASH;
    if (xvt_vobj_get_attr(NULL_WIN, ATTR_DISPLAY_TYPE) != 0) pen.color = XVT_COLOR_GRAY;
    xvt_dwin_set_cpen(win, &pen);
    xvt_dwin_draw_set_pos(win, XvtPoint{wy, x1});
    xvt_dwin_draw_line(win, XvtPoint{wy, x2});
    xvt_dwin_set_draw_ctools(win, &saved);
  };
  draw(view->drawWindow);
  // EndDraw copies back just the redrawn rectangle, and the bar may reach beyond it. It is
  // therefore drawn on the pane as well, with the clip lifted for the moment and then restored.
  if (view->screenWindow && view->screenWindow != view->drawWindow) {
    XvtRect clip{};
    xvt_dwin_get_clip(view->screenWindow, &clip);
    xvt_dwin_set_clip(view->screenWindow, nullptr);
    draw(view->screenWindow);
    xvt_dwin_set_clip(view->screenWindow, &clip);
  }
}

// ---- Background ------------------------------------------------------------------

XvtColor PageColour(const View* view) {
  return static_cast<XvtColor>(view->doc ? view->doc->bgColor : docDefaultBgColor);
}

// Whether the page's background picture can be drawn now: a tile already
// made from it, or a loaded image the image cache can draw.
bool BackgroundDrawable(View* view, ImageEntry* entry) {
  const TopWindowState* top = view->topState;
  // A tile already made from this picture is enough by itself; the state of the image entry is not
  // consulted then.
  if (!PrintMode(view) && top && top->tilePixmap && top->tileEntry == entry && top->tileWidth > 0 &&
      top->tileHeight > 0)
    return true;
  const InlineObjectHooks& h = InlineObjectHooksGet();
  // Without the image hooks, the answer is no and the callers paint the plain page colour.
  if (!h.imageEntryFlags || !h.imageEntrySize || !h.imageDrawFrame) return false;
  const uint32_t flags = h.imageEntryFlags(entry);
  if ((flags & kImageFailed) || !(flags & kImageLoaded)) return false;
  int w = 0, hgt = 0;
  return h.imageEntrySize(entry, &w, &hgt) && w > 0 && hgt > 0;
}

// Rounds down to a multiple of step, also below zero, where C++ division rounds towards zero: -5
// with step 20 gives quotient 0, corrected to -1, so -20. The step must be positive.
int64_t FloorTo(int64_t v, int64_t step) {
  int64_t q = v / step;
  if (v % step != 0 && v < 0) --q;
  return q * step;
}

// Tiles the window's clip with a picture whose grid starts at document
// (originX, originY): copied from `pixmap` (the tile made from it) when
// given, else drawn from the image itself, scaled when printing.
void DrawTileGrid(View* view, ImageEntry* entry, XvtWindow pixmap, int tileW, int tileH, int64_t originX,
                  int64_t originY) {
  // A tile without width or height would give a zero step, on which the division fails and the
  // loops never end.
  if (tileW <= 0 || tileH <= 0) return;
  XvtWindow win = view->drawWindow;
  const InlineObjectHooks& h = InlineObjectHooksGet();
  XvtRect clip{};
  xvt_dwin_get_clip(win, &clip);
  // The clip may reach beyond the window, so it is cut to the window to avoid placing tiles nobody
  // sees.
  const int64_t cl = std::max<int64_t>(clip.left, 0);
  const int64_t ct = std::max<int64_t>(clip.top, 0);
  const int64_t cr = std::min<int64_t>(clip.right, view->windowWidth);
  const int64_t cb = std::min<int64_t>(clip.bottom, view->windowHeight);
  if (cr <= cl || cb <= ct) return;
  // An unset scale of 0 counts as 1.
  const int scaleX = std::max<int>(1, view->printScaleX);
  const int scaleY = std::max<int>(1, view->printScaleY);
  // The grid of tiles in document coordinates, from the origin.
  const int64_t stepX = static_cast<int64_t>(tileW) * scaleX;
  const int64_t stepY = static_cast<int64_t>(tileH) * scaleY;
  // The left and top round down and the right and bottom round up, so that partly visible tiles
  // are included. With tiles 100 wide, scrollX 250 and a clip from 30 to 200, the columns start at
  // 200, 300 and 400; the first has its left edge at window x -50.
  const int64_t gl = originX + FloorTo(cl + view->scrollX - originX, stepX);
  const int64_t gt = originY + FloorTo(ct + view->scrollY - originY, stepY);
  const int64_t gr = originX + FloorTo(cr + view->scrollX - originX + stepX - 1, stepX);
  const int64_t gb = originY + FloorTo(cb + view->scrollY - originY + stepY - 1, stepY);
  for (int64_t gy = gt; gy < gb; gy += stepY) {
    for (int64_t gx = gl; gx < gr; gx += stepX) {
      int64_t dl = gx - view->scrollX, dt = gy - view->scrollY;
      int64_t dr = dl + stepX, db = dt + stepY;
      // The image drawer gets the whole tile rectangle even if part lies off the window; cutting
      // it would squeeze the picture into the remainder.
      if (!pixmap) {
        XvtRect dest{Clamp16(dt), Clamp16(dl), Clamp16(db), Clamp16(dr)};
        h.imageDrawFrame(win, entry, 0, &dest);
        continue;
      }
      int64_t sl = 0, st = 0;
      // A copy from the pixmap is cut at the window's left and top, in source and destination
      // alike, so it is not stretched: a tile from -50 to 50 becomes destination 0 to 50 and
      // source 50 to 100.
      if (dl < 0) {
        sl = -dl / scaleX;
        dl = 0;
      }
      if (dt < 0) {
        st = -dt / scaleY;
        dt = 0;
      }
      if (dr <= dl || db <= dt) continue;
      XvtRect dest{Clamp16(dt), Clamp16(dl), Clamp16(db), Clamp16(dr)};
      // The source ends at the tile's size, not the pixmap's, because the pixmap may have been
      // made larger for another view's picture.
      XvtRect src{static_cast<short>(st), static_cast<short>(sl), static_cast<short>(tileH),
                  static_cast<short>(tileW)};
      xvt_dwin_draw_pmap(win, pixmap, &dest, &src);
    }
  }
}

}  // namespace

bool ViewShowsFrames(const View* view) {
  if (!view) return false;
  if (view->windowFlags & kViewWinFramesShown) return true;
  // Without a frame tree builder a frameset page is drawn as an ordinary one.
  return view->doc && view->doc->framesetText && (view->frameFlags & kViewShowFrames) &&
         LayoutHooksGet().frameTreeBuild;
}

// Prepares the pixmap and the tile size but paints nothing; ViewDrawBackground does that and then
// sets tileEntry. The result is 0 just when a replacement had to be put off. It is 1 even when
// creation failed, so a caller must also check tilePixmap.
int ViewMakeTilePixmap(View* view) {
  if (!view || !view->doc || !view->topState) return 1;
  ImageEntry* entry = view->doc->background;
  TopWindowState* top = view->topState;
  if (!entry || PrintMode(view) || top->tileEntry == entry) return 1;
  const InlineObjectHooks& h = InlineObjectHooksGet();
  if (!BackgroundDrawable(view, entry)) return 1;
  int w = 0, hgt = 0;
  if (!h.imageEntrySize(entry, &w, &hgt)) return 1;
  // The limit keeps the sizes within the 16-bit fields they are stored in below.
  w = std::clamp(w, 1, 10000);
  hgt = std::clamp(hgt, 1, 10000);
  if (top->tilePixmap && !PixmapHolds(top->tilePixmap, w, hgt)) {
    // Never rebuilt while an update event is handled; the next redraw does.
    if (viewUpdateDepth > 0) return 0;
    xvt_vobj_destroy(top->tilePixmap);
    top->tilePixmap = NULL_WIN;
    // Clearing tileEntry marks the tile as unpainted, so the next background drawing fills it
    // again.
    top->tileEntry = nullptr;
  }
  if (!top->tilePixmap) {
    // As large as the largest background picture of the window's views.
    View* root = RootView(view);
    int tw = w, th = hgt;
    // Counting the root's picture as well as this view's spares remaking the pixmap when the two
    // are drawn in turn.
    for (View* v : {root, view}) {
      ImageEntry* e = v->doc ? v->doc->background : nullptr;
      int ew = 0, eh = 0;
      if (e && h.imageEntrySize(e, &ew, &eh)) {
        tw = std::max(tw, std::clamp(ew, 1, 10000));
        th = std::max(th, std::clamp(eh, 1, 10000));
      }
    }
    XvtWindow parent = root->window ? root->window : root->screenWindow;
    top->tilePixmap = xvtk_pmap_create(parent, 1, tw, th, 0);
    if (!top->tilePixmap) return 1;
    top->tileEntry = nullptr;
  }
  top->tileWidth = static_cast<int16_t>(w);
  top->tileHeight = static_cast<int16_t>(hgt);
  return 1;
}

int ViewBackgroundTileHeight(View* view) {
  ImageEntry* entry = view && view->doc ? view->doc->background : nullptr;
  if (!entry || !BackgroundDrawable(view, entry)) return 0;
  const TopWindowState* top = view->topState;
  // The finished tile's height comes first, since it may be the limited one; otherwise the image's
  // own height is used.
  if (!PrintMode(view) && top && top->tilePixmap && top->tileEntry == entry) return top->tileHeight;
  int w = 0, hgt = 0;
  const InlineObjectHooks& h = InlineObjectHooksGet();
  return h.imageEntrySize && h.imageEntrySize(entry, &w, &hgt) ? std::max(hgt, 0) : 0;
}

void ViewDrawBackground(View* view) {
  if (!view || !view->drawWindow) return;
  XvtWindow win = view->drawWindow;
  DocInfo* doc = view->doc;
  ImageEntry* entry = doc ? doc->background : nullptr;
  const InlineObjectHooks& h = InlineObjectHooksGet();
  // A purged picture is asked for again before the test below, so that if it is loaded by then
  // this very drawing can use it. Until it is, the page colour stands in.
  if (entry && h.imageEntryFlags && (h.imageEntryFlags(entry) & kImagePurged) && h.imageEntryLoad &&
      h.loadImages)
    h.imageEntryLoad(entry, view);
  if (!entry || !BackgroundDrawable(view, entry)) {
    xvt_dwin_clear(win, PageColour(view));
    return;
  }
  const bool plain = PrintMode(view);
  TopWindowState* top = view->topState;
  int tileW = 0, tileH = 0;
  // Printing skips the tile pixmap and draws from the image itself, which DrawTileGrid scales to
  // the printer.
  if (plain) {
    if (!h.imageEntrySize(entry, &tileW, &tileH)) return;
  } else {
    if (!top) return;
    // The tile is painted on first use and kept until another picture takes its place. The page
    // colour goes under the picture, so it shows wherever the picture leaves pixels untouched.
    if (top->tileEntry != entry) {
      if (!ViewMakeTilePixmap(view) || !top->tilePixmap) return;
      XvtRect all{0, 0, top->tileHeight, top->tileWidth};
      xvt_dwin_set_clip(top->tilePixmap, &all);
      xvt_dwin_clear(top->tilePixmap, PageColour(view));
      h.imageDrawFrame(top->tilePixmap, entry, 0, &all);
      xvt_dwin_set_clip(top->tilePixmap, nullptr);
      top->tileEntry = entry;
    }
    tileW = top->tileWidth;
    tileH = top->tileHeight;
  }
  // The grid starts at the document's origin, not the window's, so the background moves with the
  // page and redrawn strips join up with their surroundings.
  DrawTileGrid(view, entry, plain ? NULL_WIN : top->tilePixmap, tileW, tileH, 0, 0);
}

// Draws directly from the image with a grid at any origin, leaving the window's shared tile alone.
// False means nothing was painted, and the caller must fill the area some other way if it needs
// to.
bool ViewDrawTiles(View* view, ImageEntry* entry, int64_t originX, int64_t originY) {
  if (!view || !view->drawWindow || !entry) return false;
  const InlineObjectHooks& h = InlineObjectHooksGet();
  if (!h.imageEntryFlags || !h.imageEntrySize || !h.imageDrawFrame) return false;
  const uint32_t flags = h.imageEntryFlags(entry);
  if ((flags & kImagePurged) && h.imageEntryLoad && h.loadImages) h.imageEntryLoad(entry, view);
  // The flags are read anew because the load just above may have changed them.
  if ((h.imageEntryFlags(entry) & kImageFailed) || !(h.imageEntryFlags(entry) & kImageLoaded)) return false;
  int w = 0, hgt = 0;
  if (!h.imageEntrySize(entry, &w, &hgt) || w <= 0 || hgt <= 0) return false;
  DrawTileGrid(view, entry, NULL_WIN, std::min(w, 10000), std::min(hgt, 10000), originX, originY);
  return true;
}

// ---- Rectangles ------------------------------------------------------------------

void ViewDrawRect(View* view, const XvtRect* rect, bool offscreen) {
  if (!view || !rect) return;
  // The style and font stacks are brought back to these depths after the drawing, whatever the
  // vparas pushed.
  const int fontDepth = view->fontDepth, styleDepth = view->styleDepth;
  if (redrawRunning && (view->layoutFlags & kLayoutDropNestedRedraws)) return;
  if (view->topState) view->topState->flags |= kTopRedrawStarted;
  DocInfo* doc = view->doc;
  if (!doc || (!view->drawWindow && !view->screenWindow)) return;
  if (!view->drawWindow) view->drawWindow = view->screenWindow;
  // The rectangle is in window coordinates and is cut to the window; an empty remainder ends the
  // redraw before any window state is touched.
  XvtRect r = *rect;
  r.top = std::max<short>(r.top, 0);
  r.left = std::max<short>(r.left, 0);
  r.bottom = static_cast<short>(std::min<int>(r.bottom, view->windowHeight));
  r.right = static_cast<short>(std::min<int>(r.right, view->windowWidth));
  if (r.bottom <= r.top || r.right <= r.left) return;
  if (!(doc->flags & kDocHasContent)) {
    // Nothing loaded yet: the page colour only.
    DrawTarget t;
    BeginDraw(view, r, offscreen, &t);
    if (!t.pixmap) ViewDrawBackground(view);
    EndDraw(view, &t);
    return;
  }
  if (view->needsFormat) return;  // the deferred layout redraws it
  // Not done inside a running redraw: finishing the layout moves vparas, and the outer redraw may
  // be in the middle of walking them.
  if (!redrawRunning && ViewLazyLayoutWithin(view, view->scrollY + r.top, view->scrollY + r.bottom)) {
    // Paragraphs still without lines are laid out before they show; what
    // lies below them moved, so the window is drawn whole.
    DocLazyLayoutFinish(doc);
    r = XvtRect{0, 0, Clamp16(view->windowHeight), Clamp16(view->windowWidth)};
  }
  const bool wasRunning = redrawRunning;
  redrawRunning = true;
  // The caret is an exclusive-or box: it comes off before the pixels under
  // it are painted again and goes back on after, or a blink would invert
  // freshly drawn text and leave a ghost.
  const bool caretOn = !wasRunning && view == caretView && view->topState &&
                       (view->topState->caretFlags & kCaretDrawn) && ViewIsActiveFrame(view);
  if (caretOn) ViewDrawCaret(view);
  DrawTarget t;
  BeginDraw(view, r, offscreen, &t);
  if (!ViewShowsFrames(view)) {
    ViewPushDefaultStyle(view);
    // Vparas and floats are placed in document coordinates, so the window rectangle is shifted by
    // the scroll position: scrollY 1000 and a rectangle from 20 to 60 select 1020 to 1060.
    const int32_t top = view->scrollY + r.top, bottom = view->scrollY + r.bottom;
    ViewDrawVparas(view, view->vparaRoot, top, bottom);
    // These are the page's own floats; those belonging to a nested vpara are drawn by
    // ViewDrawVparas when it reaches that vpara.
    ViewDrawFloats(view, view->leftFloats, view->rightFloats, top, bottom);
  } else if (LayoutHooksGet().framesetDraw) {
    LayoutHooksGet().framesetDraw(view);
  }
  ViewRestoreNesting(view, fontDepth, styleDepth, false);
  EndDraw(view, &t);
  // The flag is tested again because drawing a caret that is already back would invert it away.
  if (caretOn && view->topState && !(view->topState->caretFlags & kCaretDrawn)) ViewDrawCaret(view);
  redrawRunning = wasRunning;
}

// Paints at once instead of queueing, the whole window when rect is null. While image renames are
// pending it just leaves a mark for a later redraw, which ViewRedrawAll clears.
void ViewInvalidateRect(View* view, const XvtRect* rect) {
  if (!view) return;
  if (view->doc && (view->doc->flags2 & kDoc2ImageRenamesPending)) {
    view->layoutFlags |= kLayoutPendingRedraw;
    return;
  }
  XvtRect all{0, 0, Clamp16(view->windowHeight), Clamp16(view->windowWidth)};
  ++viewUpdateDepth;
  ViewDrawRect(view, rect ? rect : &all, true);
  --viewUpdateDepth;
}

void ViewRedrawAll(View* view) {
  if (!view) return;
  ViewCheckDrawWindow(view);
  // Done ahead of the drawing, which can then find a tile pixmap of the right size.
  ViewMakeTilePixmap(view);
  XvtRect all{0, 0, Clamp16(view->windowHeight), Clamp16(view->windowWidth)};
  ViewDrawRect(view, &all, true);
  view->layoutFlags &= ~kLayoutPendingRedraw;
}

void ViewRedrawArea(View* view, int32_t top, int32_t bottom, int left, int right, bool offscreen) {
  if (!view) return;
  Rect32 area;
  area.top = top;
  area.bottom = bottom;
  // The area is widened by 4 pixels on the left and 1 on the right, so left 100 and right 200
  // redraw 96 to 201. The clamp keeps the sums within a short.
  area.left = static_cast<short>(std::clamp(left - 4, -32768, 32767));
  area.right = static_cast<short>(std::clamp(right + 1, -32768, 32767));
  XvtRect r = PointClamp16(area);
  ViewDrawRect(view, &r, offscreen);
}

// ---- Vparas and lines --------------------------------------------------------------

int32_t ViewDrawVparas(View* view, vpara* first, int32_t top, int32_t bottom) {
  if (!first) return top;
  // Vparas of one list are stacked: a redraw further down the page starts
  // at the one of this list holding the vpara the last redraw began at
  // (at the deepest level it reached), when that lies above this one's top,
  // so drawing a long page band by band walks no list from its start.
  const bool head = first == (first->parent ? first->parent->firstChild : view->vparaRoot);
  // The hint may lie deeper than this list, so its parents are climbed until one is a sibling
  // here. It is ignored when the caller passed something other than the head of a list, because
  // that choice of start must stand.
  for (vpara* h = head ? view->drawHint : nullptr; h; h = h->parent)
    if (h->parent == first->parent) {
      if (h->y < top) first = h;
      break;
    }
  bool hinted = false;
  int32_t y = first->y;
  vpara* above = nullptr;  // the last one passed over
  for (vpara* vp = first; vp && y < bottom; vp = vp->next) {
    y = vp->y;
    const int32_t end = vp->y + vp->height;
    // A vpara wholly above the band is passed over, but its end is kept in y so that the loop
    // condition and the result stay right. One that ends exactly at top is still drawn.
    if (end < top) {
      y = end;
      above = vp;
      continue;
    }
    // The hint is the vpara just above: a redraw starting at the same top
    // (the edited paragraph's, while typing) can use it too.
    if (!hinted && vp->y <= top) {
      view->drawHint = above ? above : vp;
      hinted = true;
    }
    // Restored after this vpara, so that its styles do not leak into the next sibling.
    const int fontDepth = view->fontDepth, styleDepth = view->styleDepth;
    const bool table = vp->para && vp->para->code == TAG_TABLE;
    if (table && vp->Table()) {
      y = TableDraw(view, vp, top, bottom);
    } else if (vp->firstChild) {
      ViewPushParaStyle(view, vp);
      // A container's floats belong to its own lists, so they are drawn here, under its style,
      // before its children.
      ViewDrawFloats(view, vp->rare().leftFloats, vp->rare().rightFloats, top, bottom);
      ViewDrawVparas(view, vp->firstChild, top, bottom);
      y = end;
    } else {
      // A leaf pushes its own style in ViewDrawVparaLines, once, as layout did.
      y = ViewDrawVparaLines(view, vp, top, bottom, 0, view->windowWidth);
    }
    ViewRestoreNesting(view, fontDepth, styleDepth, false);
  }
  return y;
}

int32_t ViewDrawVparaLines(View* view, vpara* vp, int32_t top, int32_t bottom, int left, int right) {
  if (!view || !vp) return top;
  const int fontDepth = view->fontDepth, styleDepth = view->styleDepth;
  view->centreDepth = 0;
  ViewPushParaStyle(view, vp);
  const int32_t rel = top - vp->y;
  int first = 0;
  for (int k = 0; k < vp->lineCount; k++)
    if (vp->lineY[static_cast<size_t>(k)] <= rel) first = k;
  // The text of the skipped lines may have changed the style, so the state at the starting line is
  // set up before anything is drawn.
  ViewStateAtY(view, vp, rel);
  if (first == 0) StructureBar(view, vp, true);
  for (int k = first; k < vp->lineCount; k++) {
    if (vp->y + vp->lineY[static_cast<size_t>(k)] >= bottom) break;
    ViewDrawTextLine(view, vp, k, left, right);
  }
  StructureBar(view, vp, false);
  ViewRestoreNesting(view, fontDepth, styleDepth, false);
  view->centreDepth = 0;
  return vp->y + vp->height;
}

// Drawing goes through the general line walk in its draw mode; left and right are window
// coordinates that limit what is painted.
void ViewDrawTextLine(View* view, vpara* vp, int line, int left, int right) {
  LineWalk walk;
  walk.mode = LineWalkMode::kDraw;
  walk.left = left;
  walk.right = right;
  ViewWalkLine(view, vp, line, &walk);
}

void ViewRedrawLine(View* view, vpara* vp, int32_t offset, int x) {
  if (!view || !vp || !vp->para || !vp->para->text || vp->lineCount <= 0 || !view->doc) return;
  // With a layout pending, the stored line positions no longer match the text, and that layout
  // redraws the line anyway.
  if (view->needsFormat || !(view->doc->flags & kDocHasContent)) return;
  const int fontDepth = view->fontDepth, styleDepth = view->styleDepth;
  ViewPushDefaultStyle(view);
  // The styles of the ancestors and of the vpara, outermost first.
  vpara* chain[kMaxNestLevels + 1];
  // Collected from the vpara outwards and pushed in reverse, since an inner style builds on the
  // outer ones. The bound keeps the count within the array.
  int n = 0;
  for (vpara* v = vp; v && n <= kMaxNestLevels; v = v->parent) chain[n++] = v;
  while (n > 0) ViewPushParaStyle(view, chain[--n]);
  view->centreDepth = 0;
  const char* text = vp->para->text;
  const char* pos = text + std::clamp<int32_t>(offset, 0, vp->para->length);
  int line = 0;
  // The last line starting at or before the position wins, so an offset exactly at a line break
  // belongs to the line that begins there.
  for (int k = 0; k < vp->lineCount; k++)
    if (vp->lineStart[static_cast<size_t>(k)] <= pos) line = k;
  ViewStateAtOffset(view, vp, pos);
  const size_t l = static_cast<size_t>(line);
  const int64_t top = static_cast<int64_t>(vp->y) + vp->lineY[l] - view->scrollY;
  const int64_t bottom = top + vp->lineAscent[l] + vp->lineDescent[l];
  int left = vp->lineLeft[l];
  int right = vp->lineRight[l];
  const int margin = view->doc->leftMargin >= 0 ? view->doc->leftMargin : view->pageMargin;
  // A line that reaches the page margin is redrawn to the window's edge: with width 600 and margin
  // 8, a right end of 591 becomes 600, which also clears what stood in the margin.
  if (right == view->windowWidth - (margin + 1)) right = view->windowWidth;
  if (offset != 0 && view->centreDepth == 0 && vp->align == 0) {
    // A centring item among the invisible items that open the line moves
    // the whole line; then it is drawn from its start.
    bool centring = false;
    const char* p = vp->lineStart[l];
    const char* end = nullptr;
    VparaLineSpan(vp, line, nullptr, &end);
    while (p && p < end && static_cast<unsigned char>(*p) == kTagByte && !ParaItemVisible(p)) {
      const int code = html_item_code(p);
      if (code == TAG_CENTRE_ITEM || (code == TAG_END && static_cast<unsigned char>(p[4]) == TAG_CENTRE_ITEM))
        centring = true;
      // Moves on by at least one byte, so an item of zero length cannot hold up the loop.
      p += std::max(1, html_item_len(p));
    }
    // In a left-aligned line the text before x has not moved, so drawing starts there, one pixel
    // early. x is a document coordinate. Centred or otherwise aligned lines shift as a whole and
    // keep the line's left edge.
    if (!centring) left = x - view->scrollX - 1;
  }
  XvtRect r{Clamp16(top), Clamp16(left), Clamp16(bottom), Clamp16(right)};
  r.top = std::max<short>(r.top, 0);
  r.left = std::max<short>(r.left, 0);
  r.bottom = static_cast<short>(std::min<int>(r.bottom, view->windowHeight));
  r.right = static_cast<short>(std::min<int>(r.right, view->windowWidth));
  if (r.bottom > r.top && r.right > r.left) {
    const bool wasRunning = redrawRunning;
    redrawRunning = true;
    DrawTarget t;
    BeginDraw(view, r, true, &t);
    if (!t.pixmap) ViewDrawBackground(view);
    ViewDrawTextLine(view, vp, line, r.left, r.right);
    if (line == 0) StructureBar(view, vp, true);
    if (line == vp->lineCount - 1) StructureBar(view, vp, false);
    ViewRestoreNesting(view, fontDepth, styleDepth, false);
    EndDraw(view, &t);
    redrawRunning = wasRunning;
  }
  ViewRestoreNesting(view, fontDepth, styleDepth, false);
  view->centreDepth = 0;
}

// ---- Printing ----------------------------------------------------------------------

int ViewPrintBand(View* view, int32_t pageY, int32_t bandOffset, int32_t xOffset, const XvtRect* band) {
  if (!view || !band || !view->drawWindow) return 0;
  XvtRect r = *band;
  // A band taller than the window is cut, and the returned height is the cut one, so a caller can
  // tell how much was handled.
  if (r.bottom - r.top > view->windowHeight) r.bottom = Clamp16(static_cast<int64_t>(r.top) + view->windowHeight);
  const int height = std::max(0, r.bottom - r.top);
  if (height == 0 || r.right <= r.left) return height;
  const int fontDepth = view->fontDepth, styleDepth = view->styleDepth;
  const uint32_t oldFlags = view->layoutFlags;
  view->layoutFlags |= kLayoutPrintMode;
  // The scroll position is set to the page's place in the document, so the drawing code shared
  // with the screen maps document points onto the paper. layoutFlags gets its old value back at
  // the end; the scroll position is left as set here.
  view->scrollX = xOffset;
  view->scrollY = pageY;
  XvtWindow win = view->drawWindow;
  xvt_dwin_set_clip(win, &r);
  DocInfo* doc = view->doc;
  if (doc && doc->background) ViewDrawBackground(view);
  ViewPushDefaultStyle(view);
  int32_t top = view->scrollY + r.top;
  // Only a band at offset 0 carries the heading: the title, failing that miniWebRoot, failing that
  // the URL, centred and limited to 1024 bytes. The body then starts layoutTop lower.
  if (bandOffset == 0 && doc) {
    const char* title = doc->title && *doc->title ? doc->title
                        : doc->miniWebRoot && *doc->miniWebRoot ? doc->miniWebRoot
                                                                : doc->url;
    if (title) {
      int leading = 0, ascent = 0, descent = 0;
      ViewFontMetrics(view, &leading, &ascent, &descent);
      const int len = static_cast<int>(std::min<size_t>(std::strlen(title), 1024));
      const int w = ViewTextWidth(win, title, len);
      xvt_dwin_draw_text(win, (view->windowWidth - w) / 2, r.top + ascent, title, len);
    }
    top += view->layoutTop;
  }
  const int32_t bottom = view->scrollY + r.bottom;
  if (doc && (doc->flags & kDocHasContent) && top < bottom) {
    XvtRect body = r;
    // The clip now begins where the body does, so a line straddling that edge cannot paint over
    // the heading.
    body.top = Clamp16(static_cast<int64_t>(top) - view->scrollY);
    xvt_dwin_set_clip(win, &body);
    ViewDrawVparas(view, view->vparaRoot, top, bottom);
    ViewDrawFloats(view, view->leftFloats, view->rightFloats, top, bottom);
  }
  ViewRestoreNesting(view, fontDepth, styleDepth, false);
  xvt_dwin_set_clip(win, nullptr);
  view->layoutFlags = oldFlags;
  return height;
}

// ---- Palette -------------------------------------------------------------------------

void WindowSetCubePalette(XvtWindow win) {
  // A true-colour display (the only kind this toolkit drives) needs none.
  const long kind = xvt_vobj_get_attr(NULL_WIN, ATTR_DISPLAY_TYPE);
  if (kind == 0 || kind == ATTR_DISPLAY_DIRECT || !win) return;
  // Made at the first need, then kept and shared by the windows that ask for it. After a failed
  // creation it stays null, so the next call tries again.
  static XvtPalette cube = nullptr;
  if (!cube) {
    cube = xvtv_palet_create(1, 0);
    if (!cube) return;
    // Six levels, 51 apart, for three components give 6 x 6 x 6 = 216 colours. Red is in the high
    // byte: 51, 0, 255 becomes 0x3300FF.
    static const int levels[6] = {0, 51, 102, 153, 204, 255};
    XvtColor colours[216];
    int n = 0;
    for (int red : levels)
      for (int green : levels)
        for (int blue : levels) colours[n++] = static_cast<XvtColor>((red << 16) | (green << 8) | blue);
    xvtv_palet_add_colors(cube, colours, n);
  }
  xvt_vobj_set_palet(win, cube);
}

void TaskWindowSetCubePalette() { WindowSetCubePalette(xvt_app_get_task_win()); }
