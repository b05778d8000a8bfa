// Client-side image maps: finding the MAP a USEMAP names, testing the
// pointer against its AREAs in order, and outlining the area hit.
#include "view/image_map.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/mem.h"
#include "document/page.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_draw.h"
#include "resources/res.h"
#include "view/draw.h"
#include "view/inline_object.h"
#include "view/position.h"
#include "view/stacks.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

// Each hook may be unset and is tested before its call.
ImageMapHooks hooks;

constexpr int kMaxPoints = 256;
constexpr int64_t kCoordLimit = 32000;
constexpr uint32_t kLight = 0xFFFFFF, kDark = 0x000000;

// Window coordinates are shorts; clamping keeps far-off points on the correct side instead of
// letting them wrap round to the other.
short Coord(int64_t v) { return static_cast<short>(std::clamp<int64_t>(v, -kCoordLimit, kCoordLimit)); }

// Null is accepted here because the view's map item may be unset; IsMapEnd needs a valid pointer.
bool IsMapStart(const char* p) {
  return p && static_cast<unsigned char>(*p) == kTagByte && html_item_code(p) == TAG_MAP;
}
bool IsMapEnd(const char* p) {
  return static_cast<unsigned char>(*p) == kTagByte && html_item_code(p) == TAG_END &&
         static_cast<unsigned char>(p[4]) == TAG_MAP;
}

// The first MAP item of the paragraph tree whose NAME, or else ID, is `name`.
const char* FindMapInTree(Para* root, const char* name) {
  // The walk uses its own stack, so deep nesting does not use up the call stack. The child is
  // pushed after the sibling and popped first, which gives document order: a paragraph, its
  // descendants, then its next sibling.
  std::vector<Para*> stack;
  if (root) stack.push_back(root);
  char buf[100];
  while (!stack.empty()) {
    Para* p = stack.back();
    stack.pop_back();
    if (p->next) stack.push_back(p->next);
    if (p->child) stack.push_back(p->child);
    if (!p->text) continue;
    for (const char* s = p->text; *s;) {
      if (static_cast<unsigned char>(*s) != kTagByte) {
        ++s;
        continue;
      }
      if (html_item_code(s) == TAG_MAP) {
        // Emptied for each MAP, so that one with neither attribute is not compared under the
        // previous map's name.
        buf[0] = 0;
        if (!html_item_attr(s, buf, sizeof buf, "NAME")) html_item_attr(s, buf, sizeof buf, "ID");
        if (!mystricmp(buf, name)) return s;
      }
      const int n = html_item_len(s);
      // A length of zero or less would keep the loop in place, so the rest of this paragraph is
      // given up.
      if (n <= 0) break;
      s += n;
    }
  }
  return nullptr;
}

// The vpara that lays out paragraph `para`.
vpara* VparaOf(View* view, const Para* para) {
  std::vector<vpara*> stack;
  if (view->vparaRoot) stack.push_back(view->vparaRoot);
  while (!stack.empty()) {
    vpara* v = stack.back();
    stack.pop_back();
    if (v->para == para) return v;
    if (v->next) stack.push_back(v->next);
    if (v->firstChild) stack.push_back(v->firstChild);
  }
  // Null means that the paragraph has no layout in this view.
  return nullptr;
}

// COORDS as pairs: at most kMaxPoints; a missing second number is 0.
int ReadPoints(const char* s, int16_t (*pts)[2]) {
  // "10,20 30" gives the pairs (10,20) and (30,0). The lambda moves `s` itself, so the two calls
  // for a pair must run in this order.
  int n = 0;
  auto number = [&s]() {
    while (std::isspace(static_cast<unsigned char>(*s))) ++s;
    int64_t v = 0;
    bool neg = false;
    if (*s == '-' || *s == '+') neg = *s++ == '-';
    while (std::isdigit(static_cast<unsigned char>(*s))) {
      // Once the value reaches 100000 further digits are read but ignored, so a long number cannot
      // overflow: 1234567 stops at 123456 and is then clamped to 32767.
      if (v < 100000) v = v * 10 + (*s - '0');
      ++s;
    }
    // On to the next comma, blank or the end; then blanks, one comma, blanks.
    while (*s && *s != ',' && !std::isspace(static_cast<unsigned char>(*s))) ++s;
    while (std::isspace(static_cast<unsigned char>(*s))) ++s;
    // Just one comma is taken, so "10,,20" reads as 10, 0, 20. What follows the digits of a number
    // is passed over as well: "12.5" counts as 12.
    if (*s == ',') ++s;
    while (std::isspace(static_cast<unsigned char>(*s))) ++s;
    return static_cast<int16_t>(std::clamp<int64_t>(neg ? -v : v, -32768, 32767));
  };
  while (*s && n < kMaxPoints) {
    pts[n][0] = number();
    pts[n][1] = *s ? number() : 0;
    ++n;
  }
  return n;
}

// What the drawing helpers share. Map coordinates are relative to the image's content, so ox and
// oy already include its hspace and vspace.
struct Outline {
  View* view;
  const InlineObject* image;
  int64_t ox, oy;  // document x and y of the image's content
};

// Prepares the window for an outline with the given box in map coordinates. False means the caller
// must draw nothing and skip OutlineEnd: either the same box is already outlined, or there is no
// window.
bool OutlineBegin(const Outline& o, int64_t l, int64_t t, int64_t r, int64_t b, XvtRect* oldClip) {
  View* view = o.view;
  const int64_t L = o.ox + l, T = o.oy + t, R = o.ox + r, B = o.oy + b;
  if (view->layoutFlags & kLayoutAreaOutlined) {
    if (view->outlineTop == T && view->outlineBottom == B && view->outlineLeft == L && view->outlineRight == R)
      return false;
    // A different outline goes first, while the view still holds the old edges that the erase
    // needs.
    ImageMapOutlineErase(view);
  }
  // The edges are kept in document coordinates so that the erase finds them after scrolling.
  // Halving the 32-bit range leaves room for the scroll offset and the margin taken off later.
  view->outlineTop = static_cast<int32_t>(std::clamp<int64_t>(T, INT32_MIN / 2, INT32_MAX / 2));
  view->outlineBottom = static_cast<int32_t>(std::clamp<int64_t>(B, INT32_MIN / 2, INT32_MAX / 2));
  view->outlineLeft = Coord(L);
  view->outlineRight = Coord(R);
  if (!view->drawWindow) return false;
  xvt_dwin_get_clip(view->drawWindow, oldClip);
  const int64_t w = int64_t{o.image->width} - 2 * o.image->hspace, h = int64_t{o.image->height} - 2 * o.image->vspace;
  // Clipping to the image's content keeps the wide pen, and shapes that reach past the image, off
  // the rest of the page. The fields are in the order top, left, bottom, right.
  XvtRect clip{Coord(o.oy - view->scrollY), Coord(o.ox - view->scrollX), Coord(o.oy + h - view->scrollY),
               Coord(o.ox + w - view->scrollX)};
  xvt_dwin_set_clip(view->drawWindow, &clip);
  return true;
}

void OutlineEnd(const Outline& o, const XvtDrawTools& tools, const XvtRect& oldClip) {
  xvt_dwin_set_draw_ctools(o.view->drawWindow, &tools);
  xvt_dwin_set_clip(o.view->drawWindow, &oldClip);
  // The flag is set only here, after drawing, so an outline that was never drawn is never erased.
  o.view->layoutFlags |= kLayoutAreaOutlined;
}

// The pen for a light or dark line. The image's pixels are not at hand
// here, so the colours are the plain white and black.
void Pen(const Outline& o, XvtCPen pen, bool light) {
  // The pen is a copy, so the caller's saved tools stay unchanged for OutlineEnd to put back.
  pen.width = 3;
  pen.color = static_cast<XvtColor>(light ? kLight : kDark);
  xvt_dwin_set_cpen(o.view->drawWindow, &pen);
}

XvtPoint Win(const Outline& o, int64_t x, int64_t y) {
  // Goes from map to document to window coordinates: ox 108, x 20 and scrollX 50 give 78. XvtPoint
  // takes the vertical value first.
  return XvtPoint{Coord(o.oy + y - o.view->scrollY), Coord(o.ox + x - o.view->scrollX)};
}

void DrawRectOutline(const Outline& o, int64_t l, int64_t t, int64_t r, int64_t b) {
  XvtRect oldClip{};
  if (!OutlineBegin(o, l, t, r, b, &oldClip)) return;
  XvtDrawTools tools;
  xvt_dwin_get_draw_ctools(o.view->drawWindow, &tools);
  // The light run covers the top and left edges, the dark one the right and bottom; both share the
  // upper right and lower left corners.
  const XvtPoint lightRun[3] = {Win(o, r, t), Win(o, l, t), Win(o, l, b)};
  const XvtPoint darkRun[3] = {Win(o, r, t), Win(o, r, b), Win(o, l, b)};
  Pen(o, tools.pen, true);
  xvt_dwin_draw_polyline(o.view->drawWindow, lightRun, 3);
  Pen(o, tools.pen, false);
  xvt_dwin_draw_polyline(o.view->drawWindow, darkRun, 3);
  OutlineEnd(o, tools, oldClip);
}

void DrawCircleOutline(const Outline& o, int64_t cx, int64_t cy, int64_t r) {
  XvtRect oldClip{};
  if (!OutlineBegin(o, cx - r, cy - r, cx + r, cy + r, &oldClip)) return;
  XvtDrawTools tools;
  xvt_dwin_get_draw_ctools(o.view->drawWindow, &tools);
  // This is the radius divided by the square root of 2, the offset of a point at 45 degrees:
  // radius 100 gives 70. The circle is split at its upper right and lower left, like the
  // rectangle.
  const int64_t d = r * 1000 / 1414;
  const XvtPoint X = Win(o, cx, cy);
  const XvtRect box{Coord(X.v - r), Coord(X.h - r), Coord(X.v + r), Coord(X.h + r)};
  const XvtPoint a{Coord(X.v - d), Coord(X.h + d)}, b{Coord(X.v + d), Coord(X.h - d)};
  Pen(o, tools.pen, true);
  xvt_dwin_draw_arc(o.view->drawWindow, &box, a, b);
  Pen(o, tools.pen, false);
  // The same end points in the opposite order select the other half of the circle.
  xvt_dwin_draw_arc(o.view->drawWindow, &box, b, a);
  OutlineEnd(o, tools, oldClip);
}

void DrawPolyOutline(const Outline& o, const int16_t (*pts)[2], int n) {
  // At least one point is required. ImageMapArea ensures it, as PointInPolygon reports no hit for
  // an empty list.
  int64_t l = pts[0][0], t = pts[0][1], r = l, b = t;
  for (int i = 1; i < n; i++) {
    l = std::min<int64_t>(l, pts[i][0]), r = std::max<int64_t>(r, pts[i][0]);
    t = std::min<int64_t>(t, pts[i][1]), b = std::max<int64_t>(b, pts[i][1]);
  }
  XvtRect oldClip{};
  if (!OutlineBegin(o, l, t, r, b, &oldClip)) return;
  XvtDrawTools tools;
  xvt_dwin_get_draw_ctools(o.view->drawWindow, &tools);
  // Runs of edges by the sign of dy - dx: negative dark, else light.
  std::vector<XvtPoint> run{Win(o, pts[0][0], pts[0][1])};
  int sign = 0;
  auto flush = [&]() {
    if (run.size() < 2) return;
    Pen(o, tools.pen, sign >= 0);
    xvt_dwin_draw_polyline(o.view->drawWindow, run.data(), static_cast<int>(run.size()));
  };
  for (int i = 1; i < n; i++) {
    // An edge from (0,0) to (0,10) gives 10 and is light; one from (0,10) to (10,10) gives -10 and
    // is dark. An edge giving 0 joins the run in progress, so it does not split the line.
    const int64_t d = (int64_t{pts[i][1]} - pts[i - 1][1]) - (int64_t{pts[i][0]} - pts[i - 1][0]);
    const int s = d < 0 ? -1 : d > 0 ? 1 : 0;
    if (s != 0 && sign != 0 && s != sign) {
      flush();
      // The new run starts at the last point of the old one, so no gap opens where the colour
      // changes.
      run.assign(1, run.back());
    }
    if (s != 0) sign = s;
    run.push_back(Win(o, pts[i][0], pts[i][1]));
  }
  // The loop draws a run only when the sign changes, so the last one is still waiting here.
  flush();
  OutlineEnd(o, tools, oldClip);
}

void SetStatus(View* view, const char* text) {
  if (hooks.setStatus) hooks.setStatus(view, text);
  else DebugLog("status: %s", text);
}

}  // namespace

void ImageMapHooksInstall(const ImageMapHooks& h) { hooks = h; }

const char* ImageMapFindInView(View* view, const char* name) {
  if (!view || !name) return nullptr;
  // Records which document the result belongs to; ImageMapFind sets it again when it searches
  // another page.
  view->mapDocument = view->doc;
  for (int i = 0; i < view->anchorCount; i++) {
    const AnchorEntry& a = view->anchors[i];
    if (!a.name || mystricmp(a.name, name) || !a.para || !a.para->text || a.offset < 0) continue;
    // An offset equal to the length points at the terminator, which can be read but is not a MAP.
    if (a.offset > a.para->length) continue;
    const char* item = a.para->text + a.offset;
    // An A item may carry the same name, so the search goes on until the entry is a MAP.
    if (IsMapStart(item)) return item;
  }
  // Maps the lines have not named (not laid out yet) are found in the tree.
  return view->doc ? FindMapInTree(view->doc->root, name) : nullptr;
}

const char* ImageMapFind(View* view, const char* usemap) {
  if (!view || !usemap) return nullptr;
  if (usemap[0] == '#') return ImageMapFindInView(view, usemap + 1);
  const char* hash = std::strrchr(usemap, '#');
  // Stays null unless a loaded page is found, so no earlier search's document is left behind.
  view->mapDocument = nullptr;
  if (!hash) return nullptr;
  std::string url(usemap, static_cast<size_t>(hash - usemap));
  DocInfo* doc = view->doc;
  // Only a page already loaded: moving the pointer never starts a fetch.
  DocInfo* other = PageFindLoaded(url.c_str(), doc ? doc->url : nullptr, doc ? doc->baseHref : nullptr);
  if (!other) return nullptr;
  view->mapDocument = other;
  if (other == view->doc) return ImageMapFindInView(view, hash + 1);
  for (View* v = other->views; v; v = v->nextView)
    if (v->kind == kViewKind && v->drawWindow) {
      const char* item = ImageMapFindInView(v, hash + 1);
      // The search in `v` has set only that view's own document field; this one belongs to the
      // view under the pointer.
      view->mapDocument = other;
      return item;
    }
  // With no view in a window there is no anchor table to use, so the paragraph tree is searched
  // directly.
  return FindMapInTree(other->root, hash + 1);
}

// Counts the edges crossed by a ray going right from the point; an odd count means inside. For the
// square from (0,0) to (10,10) and the point (5,5), only the edge at x 10 is crossed, giving 1.
int PointInPolygon(int px, int py, const int16_t (*p)[2], int n) {
  if (n <= 0) return 0;
  bool inside = false;
  // The first edge runs from the last vertex to the first, so the polygon counts as closed even if
  // the list is not.
  for (int i = 0, j = n - 1; i < n; j = i++) {
    const double x1 = p[j][0], y1 = p[j][1], x2 = p[i][0], y2 = p[i][1];
    // Edges wholly on one side of the ray are skipped, horizontal ones included, so the division
    // below never has a zero divisor. A vertex level with the point belongs to the >= side, so two
    // edges meeting there are not both counted by mistake.
    if ((y1 >= py) == (y2 >= py)) continue;
    if (x1 >= px && x2 >= px) {
      inside = !inside;
    } else if ((x1 >= px) != (x2 >= px)) {
      // Where the edge meets the ray's height: for (0,0) to (10,10) and the point (3,4) it is x 4,
      // right of the point, so it counts.
      const double x = x1 - (y1 - py) * (x2 - x1) / (y2 - y1);
      if (x >= px) inside = !inside;
    }
  }
  return inside ? 1 : 0;
}

int ImageMapArea(View* view, const char* item, int mx, int my, const InlineObject* image, bool outline) {
  char shape[20] = "", coords[1025] = "";
  html_item_attr(item, shape, sizeof shape, "SHAPE");
  html_item_attr(item, coords, sizeof coords, "COORDS");
  // One slot more than ReadPoints fills, for the closing point of a polygon.
  int16_t pts[kMaxPoints + 1][2];
  int n = ReadPoints(coords, pts);
  const Outline o{view, image, int64_t{image->x} + image->hspace, int64_t{image->y} + image->vspace};
  bool inside = false;
  if (!mystricmp(shape, "POLY") || !mystricmp(shape, "POLYGON")) {
    // The hit test needs no closing point, but the outline joins only consecutive points and would
    // lack its last edge.
    if (n > 0 && (pts[n - 1][0] != pts[0][0] || pts[n - 1][1] != pts[0][1])) {
      pts[n][0] = pts[0][0];
      pts[n][1] = pts[0][1];
      ++n;
    }
    inside = PointInPolygon(mx, my, pts, n);
    if (inside && outline) DrawPolyOutline(o, pts, n);
  } else if (!mystricmp(shape, "CIRCLE") || !mystricmp(shape, "CIRC")) {
    if (n == 2) {
      // "50,60,20" reads as (50,60) and (20,0), so the radius is the first number of the second
      // pair. The pointer at (62,76) has 144 + 256 = 400, equal to 20 squared, and is just inside.
      const int64_t dx = int64_t{mx} - pts[0][0], dy = int64_t{my} - pts[0][1], r = pts[1][0];
      inside = r * r >= dx * dx + dy * dy;
      if (inside && outline) DrawCircleOutline(o, pts[0][0], pts[0][1], r);
    }
  } else if (!mystricmp(shape, "DEFAULT")) {
    // Matches anywhere, whatever COORDS holds. As the caller stops at the first hit, areas after
    // this one are not reached.
    inside = true;
    if (outline)
      DrawRectOutline(o, 0, 0, int64_t{image->width} - 2 * image->hspace, int64_t{image->height} - 2 * image->vspace);
  } else if (n == 2) {
    // A missing or other SHAPE is a rectangle given as left, top, right, bottom. The edges belong
    // to it, and corners in the reverse order match nothing.
    inside = pts[0][0] <= mx && mx <= pts[1][0] && pts[0][1] <= my && my <= pts[1][1];
    if (inside && outline) DrawRectOutline(o, pts[0][0], pts[0][1], pts[1][0], pts[1][1]);
  }
  if (inside) {
    char buf[1025];
    // Without an HREF the area still hits but leaves areaUrl as it was, which is null when
    // ImageMapShowArea calls.
    if (html_item_attr(item, buf, sizeof buf, "HREF")) {
      myfree(view->areaUrl);
      view->areaUrl = mystrdup(buf);
    }
    if (html_item_attr(item, buf, sizeof buf, "TARGET")) {
      myfree(view->areaTarget);
      view->areaTarget = mystrdup(buf);
    }
  }
  return inside ? 1 : 0;
}

// Returns 0 when the area's image cannot be found and 1 once it has been handled, even when no
// AREA was hit. view->mapItem must be set beforehand; it is not looked up here.
int ImageMapShowArea(View* view, const LinkArea* area, int32_t x, int32_t y) {
  if (!view || !area || !area->para) return 0;
  vpara* vp = VparaOf(view, area->para);
  InlineObject* image = vp ? InlineObjectFind(vp, area->itemOffset) : nullptr;
  if (!image) return 0;
  // Puts the pointer in map coordinates: document x 130 with the image at 100 and hspace 5 gives
  // 25.
  const int64_t mx = int64_t{x} - image->x - image->hspace, my = int64_t{y} - image->y - image->vspace;
  if (!IsMapStart(view->mapItem)) {
    ViewReportLayoutError(view, "No image map when doing client side image map");
    return 1;
  }
  // The old URL is taken out of the view first, so ImageMapArea does not free it before the
  // comparison below.
  char* old = view->areaUrl;
  view->areaUrl = nullptr;
  myfree(view->areaTarget);
  view->areaTarget = nullptr;
  bool hit = false;
  // The same 16-bit range as the points read from COORDS.
  const int cx = static_cast<int>(std::clamp<int64_t>(mx, -32768, 32767));
  const int cy = static_cast<int>(std::clamp<int64_t>(my, -32768, 32767));
  for (const char* p = view->mapItem + html_item_len(view->mapItem); *p && !IsMapEnd(p);) {
    if (static_cast<unsigned char>(*p) != kTagByte) {
      ++p;
      continue;
    }
    // AREAs are tried in document order, and the first hit wins where they overlap.
    if (html_item_code(p) == TAG_AREA && ImageMapArea(view, p, cx, cy, image, true)) {
      hit = true;
      break;
    }
    const int n = html_item_len(p);
    if (n <= 0) break;
    p += n;
  }
  // When the pointer stays on the same target the old string is put back, so its address does not
  // change.
  if (view->areaUrl && old && !std::strcmp(view->areaUrl, old)) {
    myfree(view->areaUrl);
    view->areaUrl = old;
  } else {
    myfree(old);
  }
  if (view->areaUrl) {
    char label[64] = "";
    xvt_res_get_str(327, label, sizeof label);
    // At most 63 bytes of label, 80 of URL and the terminator make 144, so the text fits.
    char text[160];  // the label and at most 80 bytes of the URL
    std::snprintf(text, sizeof text, "%s%.80s", label, view->areaUrl);
    SetStatus(view, text);
  } else {
    if (hooks.showPageState) hooks.showPageState(view);
    // An area hit without a URL keeps its outline; only a miss removes it.
    if (!hit) ImageMapOutlineErase(view);
  }
  if (hooks.updateCursor) hooks.updateCursor(view);
  return 1;
}

void ImageMapOutlineErase(View* view) {
  if (!view || !(view->layoutFlags & kLayoutAreaOutlined)) return;
  view->layoutFlags &= ~kLayoutAreaOutlined;
  // The 3 extra pixels on each side cover the 3-pixel pen. The current scroll offset is used, as
  // the edges are in document coordinates.
  ViewRedrawArea(view, view->outlineTop - 3 - view->scrollY, view->outlineBottom + 3 - view->scrollY,
                 view->outlineLeft - 3 - view->scrollX, view->outlineRight + 3 - view->scrollX, true);
}

// Takes document coordinates and gives the position relative to the object's box, its surrounding
// space included. On false, `rx` and `ry` are left untouched.
bool ViewIsmapImageAt(View* view, int32_t x, int32_t y, int32_t* rx, int32_t* ry) {
  if (!view) return false;
  for (vpara* vp = view->vparaRoot; vp; vp = VparaNext(vp))
    for (int i = 0; i < vp->objectCount; ++i) {
      const InlineObject& o = vp->objects[i];
      if (o.kind != kObjImage || !(o.flags & kObjIsmap)) continue;
      const int32_t top = o.y;
      // The left and top edges are excluded and the far sides reach a little past the box: an
      // object at x 100 with width 60 matches 101 to 162, so `rx` runs from 1 to 62.
      if (x > o.x && x < o.x + o.width + 3 && y > top && y < top + o.height + 3) {
        *rx = x - o.x;
        *ry = y - top;
        return true;
      }
    }
  return false;
}
