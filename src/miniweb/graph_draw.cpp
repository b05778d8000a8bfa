// Drawing of the graph pane: lines, icons, labels and list rows, only what
// meets the update rectangle, so that a site of thousands of parts scrolls
// as fast as a page. Zoom and scroll arithmetic and the hit tests live here
// too, beside the drawing they must agree with.
#include "miniweb/graph_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/encoding.h"
#include "base/mem.h"
#include "base/url.h"
#include "crud/mime.h"
#include "document/page.h"
#include "images/readers.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_image.h"
#include "platform/toolkit/xvt_win.h"

namespace {

// Colours are packed as 0x00RRGGBB, for the pane's pens and brushes and for the pixels of the
// painted icons alike.
constexpr XvtColor kOlive = 0x00999933;
constexpr XvtColor kRed = 0x00FF0000;
constexpr XvtColor kBlue = 0x000000FF;
constexpr XvtColor kGreen = 0x00009933;
constexpr XvtColor kGrey = 0x00808080;
constexpr XvtColor kMagenta = 0x00FF00FF;
constexpr XvtColor kYellow = 0x00E0C000;
constexpr XvtColor kOwnRows = 0x00FFFFCC;
constexpr XvtColor kToRows = 0x00FFCCFF;
constexpr XvtColor kWhite = 0x00FFFFFF;
constexpr XvtColor kBlack = 0x00000000;

// kLineUp and kLineUpHere share red; GraphDrawLine tells them apart by giving kLineUpHere an
// arrowhead at both ends. A style without a case is drawn black.
XvtColor StyleColor(int style) {
  switch (style) {
    case kLineMutual: return kOlive;
    case kLineUpHere:
    case kLineUp: return kRed;
    case kLineEmbedded: return kBlue;
    case kLineForm: return kGreen;
    case kLineStyle: return kGrey;
    case kLineKind8: return kMagenta;
    case kLineKind9: return kYellow;
    default: return kBlack;
  }
}

// Edges are half open, so rectangles that only touch do not meet: one ending at 32 misses one
// starting at 32.
bool Meets(const XvtRect& a, const XvtRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Saturates to the toolkit's 16-bit coordinates. A plain cast would wrap 40000 to -25536 and put a
// far-off edge on the opposite side; here it becomes 32767.
short S(int v) { return static_cast<short>(std::clamp(v, -32768, 32767)); }

// The arguments follow XvtRect's own order, top and left first, and each edge saturates by itself.
XvtRect Rect(int top, int left, int bottom, int right) { return XvtRect{S(top), S(left), S(bottom), S(right)}; }

// Ignores case and takes a null text as empty, so a part without a MIME type can be matched like
// the others.
bool Prefix(const char* prefix, const char* text) {
  if (!text) text = "";
  const size_t n = std::strlen(prefix);
  return strncasecmp(text, prefix, n) == 0;
}

// ---- The built-in icons, painted into 32 x 32 pictures at start-up ----

struct Painter {
  // Borrowed: Painter has no destructor, and the image belongs to whoever called PaintIcon or
  // PaintVariant.
  XvtImage img;
  // x1 and y1 are exclusive, and everything is clipped to the 32 x 32 picture here, so the other
  // painting methods may run over the edge.
  void fill(int x0, int y0, int x1, int y1, uint32_t c) {
    for (int y = std::max(0, y0); y < std::min(32, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(32, x1); ++x) xvt_image_set_pixel(img, S(x), S(y), c);
  }
  // x1 and y1 are exclusive, so the far sides lie on x1 - 1 and y1 - 1. Dotting keeps the even
  // coordinates of the picture, not of the frame: a dotted top side from 6 to 26 sets 6, 8 and so
  // on up to 24.
  void frame(int x0, int y0, int x1, int y1, uint32_t c, bool dotted = false) {
    for (int x = x0; x < x1; ++x)
      if (!dotted || (x & 1) == 0) {
        fill(x, y0, x + 1, y0 + 1, c);
        fill(x, y1 - 1, x + 1, y1, c);
      }
    for (int y = y0; y < y1; ++y)
      if (!dotted || (y & 1) == 0) {
        fill(x0, y, x0 + 1, y + 1, c);
        fill(x1 - 1, y, x1, y + 1, c);
      }
  }
  // Unlike fill and frame this includes both ends. It takes one step per pixel of the longer axis,
  // which leaves no gaps; when both ends are the same point n is 0 and the divisions are skipped.
  void line(int x0, int y0, int x1, int y1, uint32_t c) {
    const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= n; ++i) {
      const int x = n ? x0 + (x1 - x0) * i / n : x0, y = n ? y0 + (y1 - y0) * i / n : y0;
      fill(x, y, x + 1, y + 1, c);
    }
  }
  // The radius counts from the centre pixel, so radius 3 gives a disc 7 pixels across.
  void disc(int cx, int cy, int r, uint32_t c) {
    for (int y = -r; y <= r; ++y)
      for (int x = -r; x <= r; ++x)
        if (x * x + y * y <= r * r) fill(cx + x, cy + y, cx + x + 1, cy + y + 1, c);
  }
};

enum Shape { kPage, kImage, kStyle, kAudio, kVideo, kMap, kDir, kDoc, kJava, kAny };

// One icon: the shape in the colours of its kind (0 present, 1 ghost, 2
// external). Ghosts are dotted grey outlines, externals carry a green band.
XvtImage PaintIcon(Shape shape, int kind) {
  // A failed creation comes back as null; the icon tables store it as such and DrawIcon then draws
  // nothing for it.
  XvtImage img = xvt_image_create(XVT_IMAGE_RGB, 32, 32, 0);
  if (!img) return nullptr;
  Painter p{img};
  p.fill(0, 0, 32, 32, kWhite);
  const uint32_t ink = kind == 1 ? kGrey : kBlack;
  const bool ghost = kind == 1;
  // The page outline with a folded upper right corner. The paper colour stays one pixel inside the
  // frame, and ghosts skip it so that they remain white.
  auto sheet = [&](uint32_t paper) {
    if (!ghost) p.fill(7, 3, 25, 29, paper);
    p.frame(6, 2, 26, 30, ink, ghost);
    p.line(20, 2, 25, 7, ink);
    p.line(20, 2, 20, 7, ink);
    p.line(20, 7, 25, 7, ink);
  };
  switch (shape) {
    case kPage:
      sheet(kWhite);
      if (!ghost)
        for (int y = 11; y < 27; y += 3) p.fill(9, y, 23, y + 1, 0x00404080);
      break;
    case kImage:
      p.frame(3, 6, 29, 26, ink, ghost);
      if (!ghost) {
        p.fill(4, 7, 28, 25, 0x0080C0FF);
        p.disc(22, 11, 3, 0x00FFD000);
        for (int x = 4; x < 28; ++x) {
          // Makes the hills: the green column starts at h and runs down to row 24. At x = 14 the
          // remainder is 0 and h is 17, a peak; at x = 7 the remainder is 7 and h is 24, a single
          // pixel.
          const int h = 24 - std::abs((x % 14) - 7);
          p.fill(x, h, x + 1, 25, 0x00208020);
        }
      }
      break;
    case kStyle:
      sheet(0x00F0F0FF);
      if (!ghost) {
        p.fill(10, 12, 22, 15, 0x00C00000);
        p.fill(10, 18, 22, 21, 0x000000C0);
      }
      break;
    case kAudio:
      p.line(12, 8, 12, 24, ink);
      p.line(22, 6, 22, 22, ink);
      p.fill(12, 6, 23, 9, ink);
      // Ghost note heads are filled white first to cover the end of the stem, and get their dotted
      // box below.
      p.disc(10, 24, 3, ghost ? kWhite : 0x00800080);
      p.disc(20, 22, 3, ghost ? kWhite : 0x00800080);
      if (ghost) {
        p.frame(7, 21, 13, 27, ink, true);
        p.frame(17, 19, 23, 25, ink, true);
      }
      break;
    case kVideo:
      p.frame(3, 5, 29, 27, ink, ghost);
      if (!ghost) p.fill(4, 6, 28, 26, 0x00303030);
      for (int x = 5; x < 28; x += 5) {
        p.fill(x, 7, x + 2, 9, ghost ? ink : kWhite);
        p.fill(x, 23, x + 2, 25, ghost ? ink : kWhite);
      }
      if (!ghost) p.fill(8, 11, 24, 21, 0x0060A0E0);
      break;
    case kMap:
      p.frame(3, 6, 29, 26, ink, ghost);
      if (!ghost) p.fill(4, 7, 28, 25, 0x00E0F0D0);
      p.frame(7, 10, 15, 18, kind == 1 ? ink : kRed, ghost);
      p.disc(21, 18, 4, ghost ? kWhite : kBlue);
      break;
    case kDir:
    case kDoc:
      if (!ghost) p.fill(3, 10, 29, 27, 0x00F0D070);
      p.frame(2, 9, 30, 28, ink, ghost);
      p.frame(2, 6, 13, 10, ink, ghost);
      // The document is the directory folder with a sheet in front, so the sheet has to be painted
      // after the folder.
      if (shape == kDoc) {
        if (!ghost) p.fill(10, 3, 24, 18, kWhite);
        p.frame(9, 2, 25, 19, ink, ghost);
      }
      break;
    case kJava:
      p.frame(8, 14, 22, 28, ink, ghost);
      if (!ghost) p.fill(9, 15, 21, 27, 0x00A05020);
      p.frame(21, 17, 26, 23, ink, ghost);
      p.line(12, 4, 14, 11, ink);
      p.line(17, 4, 19, 11, ink);
      break;
    case kAny:
      sheet(0x00E8E8E8);
      break;
  }
  // Painted after the shape because it must cover whatever the shape left in rows 28 to 31.
  if (kind == 2) {
    // An external part: a green band along the foot.
    p.fill(0, 28, 32, 32, 0x00009933);
    p.fill(13, 29, 19, 31, kWhite);
  }
  return img;
}

// The page variants: a page with a mark in the corner; root pages get a
// thick frame (the house's door step) along their foot.
XvtImage PaintVariant(int variant) {
  // Variants start from the present page icon and are painted over it; the root frame comes first
  // so that the corner mark lies on top of it.
  XvtImage img = PaintIcon(kPage, 0);
  if (!img) return nullptr;
  Painter p{img};
  // Relies on the root variants being numbered from kIconRoot upwards; a new variant that is not
  // for roots has to go below it.
  const bool root = variant >= kIconRoot;
  if (root) {
    // Two nested one-pixel frames give a border two pixels thick.
    p.frame(4, 0, 28, 32, 0x00000080);
    p.frame(5, 1, 27, 31, 0x00000080);
  }
  if (variant == kIconModified || variant == kIconRootModified) p.disc(25, 25, 5, kRed);
  if (variant == kIconNew || variant == kIconRootNew) {
    p.line(20, 25, 30, 25, 0x00E08000);
    p.line(25, 20, 25, 30, 0x00E08000);
    p.line(21, 21, 29, 29, 0x00E08000);
    p.line(21, 29, 29, 21, 0x00E08000);
  }
  return img;
}

// Rows 0 to 29 come in groups of three, present, ghost and external, so a row is group * 3 + kind;
// GraphLoadIcons and GraphFreeIcons count on this. GraphBuiltinRowFor takes the first row that is
// a prefix of the type, so the general rows 30 and 31 must stay behind the specific ones.
const char* const kPatterns[kIconRows] = {
    "text/html", "ghost/text/html", "external/text/html",
    "image", "ghost/image", "external/image",
    "application/x-wendstyle", "ghost/application/x-wendstyle", "external/application/x-wendstyle",
    "audio", "ghost/audio", "external/audio",
    "video", "ghost/video", "external/video",
    "application/x-wendmap", "ghost/application/x-wendmap", "external/application/x-wendmap",
    "application/x-wenddir", "ghost/application/x-wenddir", "external/application/x-wenddir",
    "application/x-wenddoc", "ghost/application/x-wenddoc", "external/application/x-wenddoc",
    "text/java", "ghost/text/java", "external/text/java",
    "application/java", "ghost/application/java", "external/application/java",
    "ghost", "external", ""};

// Owns the painted pictures, except that two external entries of rows repeat the handle of their
// present neighbour. GraphLoadIcons fills everything at once but state, whose entries
// GraphStateIcon paints when they are asked for.
struct Icons {
  XvtImage rows[kIconRows] = {};
  XvtImage variants[5] = {};
  XvtImage state[3] = {};
  XvtImage marks[2] = {};
  bool loaded = false;
};
Icons g_icons;

// patterns, paths and images run in parallel by index. An entry of images is null when the row has
// no path or its file could not be read.
struct UserIcons {
  std::vector<std::string> patterns, paths;
  std::vector<XvtImage> images;
  std::vector<GraphIconRow> rows;  // points into the strings; null-terminated
};
UserIcons g_user;
// Tells an empty table from no table: with an empty one GraphGetIconTable returns a list holding
// just the terminator, without one it returns null.
bool g_userSet = false;
GraphIconSource g_source;


// GIF, JPEG and PNG go to the program's own readers; any other type, or none, goes to the
// toolkit's reader.
XvtImage ReadIconFileOf(const char* path) {
  const char* type = mime_type_of(path);
  if (type && std::strcmp(type, "image/gif") == 0) return GifReadFile(path);
  if (type && std::strcmp(type, "image/jpeg") == 0) return JpegReadFile(path);
  if (type && std::strcmp(type, "image/png") == 0) return PngReadFile(path);
  return xvt_image_read(path);
}

// The pane's font at a size in points, set on the pane.
void SetPaneFont(XvtWindow pane, long points) {
  XvtFont f = xvt_font_create();
  xvt_font_set_family(f, "helvetica");
  xvt_font_set_size(f, points);
  xvt_dwin_set_font(pane, f);
  xvt_font_destroy(f);
}

// Lists keep 12 points whatever the zoom. In the graph modes the size grows with zoomMul and stops
// at 96, its value for 8: with a list scale of 1, zoomMul 3 gives 36 and zoomMul 12 still gives
// 96.
int FontSizeFor(const GraphView* v) {
  if (GraphListMode(GraphViewMode(v))) return 12;
  if (v->zoomMul >= 8) return 96;
  return v->zoomMul * 12 / std::max(1, v->layout.listScale);
}

// A null name and a null result both become an empty string, so callers can pass a part's name
// unchecked.
std::string Unescaped(const char* s) {
  const char* u = url_unescape(s ? s : "");
  return u ? u : "";
}

// The label text of a part in the graph modes.
std::string LabelText(const GraphView* v, const DocPart* p) {
  std::string name = p->name ? p->name : "";
  // Keeps the last path segment, ignoring slashes at the end. For "docs/img/" end becomes 8, the
  // slash before it is found at 4, start is 5 and the label is "img". A name made of slashes alone
  // leaves end at 0 and is shown unchanged.
  if (!(p->flags & kPartWholeName)) {
    size_t end = name.size();
    while (end > 0 && name[end - 1] == '/') --end;
    size_t start = name.rfind('/', end ? end - 1 : 0);
    start = start == std::string::npos || end == 0 ? 0 : start + 1;
    if (end > start) name = name.substr(start, end - start);
  }
  // The part being renamed keeps its escapes, because renameStart and renameEnd count bytes of the
  // stored name and the drawn text has to match them.
  return p == v->renamed ? name : Unescaped(name.c_str());
}

// Ghosts are grey. An external part is green when its name is a full URL and olive when it is a
// path outside the MiniWeb.
XvtColor KindColour(const DocPart* p) {
  const int kind = GraphPartKind(p);
  if (kind == 1) return kGrey;
  if (kind == 2) return is_url(p->name ? p->name : "") ? kGreen : kOlive;
  return kBlack;
}

// Starts from a fresh pen each time, so a hollow pattern set for filling a background does not
// carry over to the next line.
void SetPen(XvtWindow pane, XvtColor c, int style) {
  XvtCPen pen;
  pen.color = c;
  pen.style = style;
  xvt_dwin_set_cpen(pane, &pen);
}

// Draws a filled triangle with its tip at (tx, ty), 8 pixels long and 3.5 to each side, the same
// size at every zoom. From (0, 0) to (10, 0) the tip is at x = 10 and the other corners are at x =
// 2, y = 4 and -4.
void ArrowHead(XvtWindow pane, double fx, double fy, double tx, double ty, XvtColor c) {
  const double dx = tx - fx, dy = ty - fy;
  const double len = std::sqrt(dx * dx + dy * dy);
  // Below one pixel there is no usable direction, and a length of 0 would divide by zero.
  if (len < 1) return;
  const double ux = dx / len, uy = dy / len;
  const double size = 8, half = 3.5;
  XvtPoint pts[3];
  // XvtPoint takes the vertical coordinate first, here and in every other point built in this
  // code.
  pts[0] = XvtPoint{S(static_cast<int>(std::lround(ty))), S(static_cast<int>(std::lround(tx)))};
  pts[1] = XvtPoint{S(static_cast<int>(std::lround(ty - uy * size + ux * half))),
                    S(static_cast<int>(std::lround(tx - ux * size - uy * half)))};
  pts[2] = XvtPoint{S(static_cast<int>(std::lround(ty - uy * size - ux * half))),
                    S(static_cast<int>(std::lround(tx - ux * size + uy * half)))};
  XvtCBrush brush;
  brush.color = c;
  xvt_dwin_set_cbrush(pane, &brush);
  SetPen(pane, c, XVT_PEN_SOLID);
  xvt_dwin_draw_polygon(pane, pts, 3);
}

// Where the line from a part's centre towards `other` leaves the part (graph coordinates).
void EndPoint(const DocPart* p, int ox, int oy, int* ex, int* ey) {
  // The line is aimed from centre to centre and cut where it leaves the icon. The longer axis
  // picks the side: for an icon spanning 0 to 32 and a target at (116, 66), dx is 100 and dy 50,
  // so it leaves on the right at x = 32, y = 16 + 50 * 16 / 100 = 24.
  const int cx = (p->iconLeft + p->iconRight) / 2, cy = (p->iconTop + p->iconBottom) / 2;
  const int dx = ox - cx, dy = oy - cy;
  int x = cx, y = cy;
  if (std::abs(dx) > std::abs(dy)) {
    x = dx > 0 ? p->iconRight : p->iconLeft;
    // The product is formed in 64 bits because two large graph distances multiplied could exceed
    // an int.
    y = cy + static_cast<int>(static_cast<int64_t>(dy) * (x - cx) / dx);
  } else if (dy != 0) {
    y = dy > 0 ? p->iconBottom : p->iconTop;
    // The shift comes before x is worked out, so that the end still lies on the line between the
    // centres.
    if (dy > 0 && dx < 0) y += 15;  // towards the lower left: clear of the label
    x = cx + static_cast<int>(static_cast<int64_t>(dx) * (y - cy) / dy);
  }
  // A line that would cross the part's own label leaves from below it.
  if (dy > 0 && y > p->labelTop && p->labelRight > p->labelLeft) {
    // xt is where the line reaches the top edge of the label. Only when that falls within the
    // label's width does the end move, straight down from xt to the label's bottom. The test on dy
    // above also keeps this division valid.
    const int xt = cx + static_cast<int>(static_cast<int64_t>(dx) * (p->labelTop - cy) / dy);
    if (xt >= p->labelLeft && xt <= p->labelRight) {
      x = xt;
      y = p->labelBottom;
    }
  }
  *ex = x;
  *ey = y;
}

// The box that has to meet the update rectangle for a line to be drawn. The 16 extra pixels below
// take in line ends that EndPoint places 15 below an icon.
XvtRect IconUnion(const DocPart* a, const DocPart* b) {
  return Rect(std::min(a->iconTop, b->iconTop), std::min(a->iconLeft, b->iconLeft),
              std::max(a->iconBottom, b->iconBottom) + 16, std::max(a->iconRight, b->iconRight));
}

// A link can carry several flags and the first test that holds wins, so a link that is both mutual
// and embedded is drawn as mutual.
int LinkStyle(uint32_t f) {
  if (f & kLinkKind7) return kLineUpHere;
  if (f & kLinkMutual) return kLineMutual;
  if (f & kLinkEmbedded) return kLineEmbedded;
  if (f & kLinkForm) return kLineForm;
  if (f & kLinkKind8) return kLineKind8;
  if (f & kLinkKind9) return kLineKind9;
  return kLineBlack;
}

// y is the baseline of the text, not its top, so callers add the font's ascent first.
void DrawText(XvtWindow pane, int x, int y, const std::string& text, XvtColor c) {
  xvt_dwin_set_fore_color(pane, c);
  xvt_dwin_draw_text(pane, x, y, text.c_str(), static_cast<int>(text.size()));
}

// Fits any image into a 32 x 32 cell scaled by m / d. Larger images are cropped to their middle,
// smaller ones are centred: 64 pixels wide shows columns 16 to 48, while 16 pixels wide at scale 2
// moves right by 8 * 2 = 16.
void DrawImageScaled(GraphView* v, XvtImage img, int x, int y, int m, int d) {
  short w = 0, h = 0;
  xvt_image_get_dimensions(img, &w, &h);
  XvtRect src{0, 0, h, w};
  if (w > 32) {
    src.left = static_cast<short>((w - 32) / 2);
    src.right = static_cast<short>(src.left + 32);
  } else {
    x += ((32 - w) / 2) * m / d;
  }
  if (h > 32) {
    src.top = static_cast<short>((h - 32) / 2);
    src.bottom = static_cast<short>(src.top + 32);
  } else {
    y += ((32 - h) / 2) * m / d;
  }
  const int sw = src.right - src.left, sh = src.bottom - src.top;
  XvtRect dest = Rect(y, x, y + sh * m / d, x + sw * m / d);
  xvt_dwin_draw_image(v->pane, img, &dest, &src);
}

void DrawIcon(GraphView* v, DocPart* p, int x, int y) {
  const bool list = GraphListMode(GraphViewMode(v));
  // From a third of full size down the icon is only an outlined square, 8 pixels wide at zoomDiv
  // 4, and no image is looked up. This branch works out its own position and ignores x and y.
  if (!list && v->zoomDiv >= 3) {
    const int side = 32 / v->zoomDiv;
    const int gx = p->iconLeft / v->zoomDiv - v->hScroll, gy = p->iconTop / v->zoomDiv - v->vScroll;
    SetPen(v->pane, kBlack, XVT_PEN_SOLID);
    XvtCBrush hollow;
    hollow.pattern = XVT_PAT_HOLLOW;
    xvt_dwin_set_cbrush(v->pane, &hollow);
    XvtRect r = Rect(gy, gx, gy + side, gx + side);
    xvt_dwin_draw_rect(v->pane, &r);
    return;
  }
  // Lists show icons at half size, 16 pixels; a list scale of 2 makes that 2 / 2, the full 32.
  int m = list ? 1 : v->zoomMul, d = list ? 2 : v->zoomDiv;
  if (list && v->layout.listScale != 1) {
    m = v->layout.listScale;
    d = 2;
  }
  XvtImage img = GraphIconFor(v, p);
  if (img) DrawImageScaled(v, img, x, y, m, d);
}

// The rows under a listed part that show its links (list modes).
struct LinkRow {
  DocPart* part;
  bool own;
};
// The order here fixes what each link row stands for. DrawListRows paints the rows from this list
// and GraphPartAt indexes the same list for a click, so neither may filter or sort on its own.
std::vector<LinkRow> LinkRowsOf(const GraphView* v, const DocPart* q) {
  std::vector<LinkRow> rows;
  const MiniWebDoc* mw = GraphViewDoc(v);
  if (!mw) return rows;
  if (mw->flags & kMwListLinksFrom) {
    // The part's own links come first: up, next page and style, then the out links. Hidden parts
    // get no row.
    for (DocPart* o : {q->up, q->nextPage, q->stylePart})
      if (o && !(o->flags & kPartHidden)) rows.push_back({o, true});
    for (PartLink* l = q->outLinks; l; l = l->next)
      if (l->part && !(l->part->flags & kPartHidden)) rows.push_back({l->part, true});
  }
  if (mw->flags & kMwListLinksTo) {
    for (PartLink* l = q->children; l; l = l->next)
      if (l->part && !(l->part->flags & kPartHidden)) rows.push_back({l->part, false});
    for (PartLink* l = q->inLinks; l; l = l->next)
      if (l->part && !(l->part->flags & kPartHidden)) rows.push_back({l->part, false});
  }
  return rows;
}

void ListTexts(GraphView* v, DocPart* p, int x, int y) {
  const int scale = v->layout.listScale;
  int leading = 0, ascent = 12, descent = 3;
  xvt_dwin_get_font_metrics(v->pane, &leading, &ascent, &descent);
  // Centres the text in the row. With an ascent of 12 and a row height of 17 the baseline is y +
  // 12 + (17 - 15) / 2 = y + 13.
  const int base = y + ascent + (v->layout.rowHeight - ascent * 5 / 4) / 2;
  const XvtColor c = KindColour(p);
  const std::string name = p == v->renamed ? std::string(p->name ? p->name : "") : Unescaped(p->name);
  // The name, title and MIME type columns start 20, 244 and 644 units after x, times the list
  // scale. Link rows pass a larger x, which shifts all three.
  DrawText(v->pane, x + 20 * scale, base, name, c);
  if (p->title && *p->title) DrawText(v->pane, x + 244 * scale, base, p->title, c);
  DrawText(v->pane, x + 644 * scale, base, p->mimeType ? p->mimeType : "", c);
}

void DrawListRows(GraphView* v, DocPart* q, int y) {
  const int scale = v->layout.listScale;
  const int rowH = v->layout.rowHeight;
  std::vector<LinkRow> rows = LinkRowsOf(v, q);
  // y is the row of the listed part itself, so its link rows begin one row height lower.
  int ry = y + rowH;
  for (const LinkRow& r : rows) {
    // The band starts at the indent of the link rows and reaches at least the pane's right edge,
    // leaving the arrow column to its left uncoloured.
    XvtRect clear = Rect(ry, 30 * scale - v->hScroll, ry + rowH, std::max(v->paneWidth, 30 * scale + 1000));
    XvtCBrush b;
    b.color = r.own ? kOwnRows : kToRows;
    xvt_dwin_set_cbrush(v->pane, &b);
    XvtCPen none;
    // A hollow pen keeps the filled band from getting a border.
    none.pattern = XVT_PAT_HOLLOW;
    xvt_dwin_set_cpen(v->pane, &none);
    xvt_dwin_draw_rect(v->pane, &clear);
    const int x = 30 * scale - v->hScroll;
    DrawIcon(v, r.part, x, ry);
    ListTexts(v, r.part, x, ry);
    // The arrow: right for the part's own links, left for links to it.
    const int ay = ry + 8 * scale;
    const int ax0 = 12 * scale - v->hScroll, ax1 = 29 * scale - v->hScroll;
    SetPen(v->pane, kBlack, XVT_PEN_SOLID);
    xvt_dwin_draw_set_pos(v->pane, XvtPoint{S(ay), S(ax0)});
    xvt_dwin_draw_line(v->pane, XvtPoint{S(ay), S(ax1)});
    if (r.own)
      ArrowHead(v->pane, ax0, ay, ax1, ay, kBlack);
    else
      ArrowHead(v->pane, ax1, ay, ax0, ay, kBlack);
    ry += rowH;
  }
  if (!rows.empty()) {
    // Joins the arrows with a vertical line. ry has moved one row past the last, so the last arrow
    // is at ry - rowH + 8 * scale. With y = 0, rows of 17, scale 1 and two links, ry is 51 and the
    // line runs from 17 to 43.
    const int lx = 8 * scale - v->hScroll;
    SetPen(v->pane, kBlack, XVT_PEN_SOLID);
    xvt_dwin_draw_set_pos(v->pane, XvtPoint{S(y + rowH), S(lx)});
    xvt_dwin_draw_line(v->pane, XvtPoint{S(ry - rowH + 8 * scale + 1), S(lx)});
  }
}

// inPlace repaints a single part outside a full pane drawing: a list row is wiped first and its
// link rows are left alone. Hidden parts return at once and keep their redraw flag.
void DrawPart(GraphView* v, DocPart* p, bool inPlace) {
  if (p->flags & kPartHidden) return;
  const bool list = GraphListMode(GraphViewMode(v));
  int x, y;
  if (list) {
    x = 4 * v->layout.listScale - v->hScroll;
    y = p->row - v->vScroll;
  } else {
    x = GraphToPaneX(v, p->iconLeft);
    y = GraphToPaneY(v, p->iconTop);
  }
  if (list && inPlace) {
    // Nothing has cleared the pane in this case, so the old texts must go before new ones are
    // drawn. The clip is lifted because an earlier one could cut the row.
    XvtRect clear = Rect(y, x + 20, y + v->layout.rowHeight, std::max<int>(v->paneWidth, x + 2000));
    xvt_dwin_set_clip(v->pane, nullptr);
    XvtCBrush b;
    b.color = kWhite;
    xvt_dwin_set_cbrush(v->pane, &b);
    XvtCPen none;
    none.pattern = XVT_PAT_HOLLOW;
    xvt_dwin_set_cpen(v->pane, &none);
    xvt_dwin_draw_rect(v->pane, &clear);
  }
  DrawIcon(v, p, x, y);
  if (list) {
    if (!inPlace) DrawListRows(v, p, y);
    ListTexts(v, p, x, y);
  } else if (v->zoomDiv == 1) {
    int leading = 0, ascent = 12, descent = 3;
    xvt_dwin_get_font_metrics(v->pane, &leading, &ascent, &descent);
    const int lx = p->labelLeft * v->zoomMul - v->hScroll;
    // fontAscent is in graph units, so it is added to the label's top before the zoom is applied.
    // Labels are left out entirely once zoomDiv exceeds 1.
    const int ly = (p->labelTop + v->layout.fontAscent) * v->zoomMul - v->vScroll;
    DrawText(v->pane, lx, ly, LabelText(v, p), p == v->renamed ? kBlack : KindColour(p));
  }
  // Cleared after any drawing of the part, so that GraphUpdateLinksView does not paint it a second
  // time.
  p->flags &= ~kPartNeedsRedraw;
}

}  // namespace

// ---- Basics ----

void GraphViewMeasureOnPane(GraphView* v) {
  // The hooks keep the bare pointer v, so the view must stay at the same address for as long as
  // its layout can measure.
  v->layout.measure.data = v;
  v->layout.measure.textWidth = [](void* data, const char* text, int length) {
    auto* gv = static_cast<GraphView*>(data);
    // Layout works in unzoomed graph units, hence the fixed 12 points. Measuring leaves this font
    // on the pane, so drawing code has to call SetPaneFont again before it uses text.
    SetPaneFont(gv->pane, 12);
    return xvt_dwin_get_text_width(gv->pane, text, length);
  };
  v->layout.measure.metrics = [](void* data) {
    auto* gv = static_cast<GraphView*>(data);
    SetPaneFont(gv->pane, 12);
    GraphFontMetrics m;
    xvt_dwin_get_font_metrics(gv->pane, &m.leading, &m.ascent, &m.descent);
    return m;
  };
}

MiniWebDoc* GraphViewDoc(const GraphView* v) { return v ? v->layout.mw : nullptr; }
// Every mode other than Tree and Web counts as a list, and zoom does not apply to those.
bool GraphListMode(int mode) { return mode != kGraphTree && mode != kGraphWeb; }
int GraphViewMode(const GraphView* v) {
  const MiniWebDoc* mw = GraphViewDoc(v);
  // Without a document the mode is Web, so the coordinate functions still have a defined result.
  return mw ? mw->graphMode : kGraphWeb;
}

// External is tested first, so an external part is 2 whether or not it is marked present. The
// value is also the offset within a group of three icon rows.
int GraphPartKind(const DocPart* p) {
  if (p->flags & kPartExternal) return 2;
  if (!(p->flags & kPartPresent)) return 1;
  return 0;
}

// The result is a fresh copy that the caller releases with myfree. Full URLs are returned
// unchanged; other names are joined to the root.
char* DocPartUrl(MiniWebDoc* mw, const DocPart* p) {
  const char* name = p && p->name ? p->name : "";
  if (is_url(name)) return mystrdup(name);
  const char* root = mw && mw->root ? mw->root : "";
  if (p && (p->flags & kPartExternal)) {
    if (name[0] == '/' && !is_url(root)) return mystrdup(name);
    // The "a" is a throwaway last segment. Resolving a relative URL replaces the base's last
    // segment, so with a root ending in "site" the name "b.html" becomes "site/b.html" instead of
    // taking the place of "site".
    std::string base = path_join(root, "a");
    char buf[2048];
    if (is_url(root)) {
      if (url_join(base.c_str(), name, buf, sizeof buf)) return mystrdup(buf);
    } else if (path_join(root, name, buf, sizeof buf)) {
      return mystrdup(buf);
    }
  }
  // Also reached when the joins above fail, for instance for lack of room in buf, so the caller
  // still gets a string.
  return mystrdup(path_join(root, name).c_str());
}

// ---- Coordinates ----

int GraphToPaneX(const GraphView* v, int g) {
  if (GraphListMode(GraphViewMode(v))) return g - v->hScroll;
  // Divides before multiplying, so positions snap to multiples of zoomDiv. GraphPaneExtentWidth
  // uses the same order, which keeps the extent in step with what is drawn.
  return g / v->zoomDiv * v->zoomMul - v->hScroll;
}
int GraphToPaneY(const GraphView* v, int g) {
  if (GraphListMode(GraphViewMode(v))) return g - v->vScroll;
  return g / v->zoomDiv * v->zoomMul - v->vScroll;
}
int PaneToGraphX(const GraphView* v, int p) {
  if (GraphListMode(GraphViewMode(v))) return p + v->hScroll;
  // The inverse of GraphToPaneX up to its rounding: at zoomDiv 3 without scrolling, graph 100
  // becomes pane 33, and 33 comes back as 99.
  return (p + v->hScroll) * v->zoomDiv / v->zoomMul;
}
int PaneToGraphY(const GraphView* v, int p) {
  if (GraphListMode(GraphViewMode(v))) return p + v->vScroll;
  return (p + v->vScroll) * v->zoomDiv / v->zoomMul;
}

XvtRect GraphIconBox(const GraphView* v, const DocPart* p) {
  return Rect(GraphToPaneY(v, p->iconTop), GraphToPaneX(v, p->iconLeft), GraphToPaneY(v, p->iconBottom),
              GraphToPaneX(v, p->iconRight));
}

XvtRect GraphLabelBox(const GraphView* v, const DocPart* p) {
  if (GraphListMode(GraphViewMode(v))) {
    const int top = p->row - v->vScroll;
    // The name starts at 24, the row's indent of 4 plus the name column's 20. The box is at least
    // 196 wide, and wider if the name measures more in the pane's current font.
    int w = 196;
    if (v->pane && p->name) w = std::max(w, xvt_dwin_get_text_width(v->pane, p->name, -1));
    return Rect(top, 24 - v->hScroll, top + 17, 24 + w - v->hScroll);
  }
  const int m = v->zoomMul, d = v->zoomDiv;
  return Rect(p->labelTop * m / d - v->vScroll, p->labelLeft * m / d - v->hScroll, p->labelBottom * m / d - v->vScroll,
              p->labelRight * m / d - v->hScroll);
}

// In lists the whole row across the pane is marked, in the graph modes just the icon.
XvtRect GraphSelectionBox(const GraphView* v, const DocPart* p) {
  if (GraphListMode(GraphViewMode(v))) {
    const int top = p->row - v->vScroll;
    return Rect(top, 0, top + 17, v->paneWidth);
  }
  return GraphIconBox(v, p);
}

// ---- Zoom and scrolling ----

int32_t GraphPaneExtentWidth(const GraphView* v) {
  if (GraphListMode(GraphViewMode(v))) return v->layout.extentWidth;
  return v->layout.extentWidth / v->zoomDiv * v->zoomMul;
}
int32_t GraphPaneExtentHeight(const GraphView* v) {
  if (GraphListMode(GraphViewMode(v))) return v->layout.extentHeight;
  return v->layout.extentHeight / v->zoomDiv * v->zoomMul;
}

void GraphClampScroll(GraphView* v) {
  // When the drawing is smaller than the pane the inner limit is negative and the outer max turns
  // it into 0: an extent of 300 in a pane of 500 gives -200, then 0.
  v->vScroll = std::max(0, std::min(v->vScroll, GraphPaneExtentHeight(v) - v->paneHeight));
  v->hScroll = std::max(0, std::min(v->hScroll, GraphPaneExtentWidth(v) - v->paneWidth));
}

// The target is clamped before it is compared, so a request beyond the end returns false once the
// view is already there.
bool GraphScrollTo(GraphView* v, int32_t vpos, int32_t hpos) {
  vpos = std::max(0, std::min(vpos, GraphPaneExtentHeight(v) - v->paneHeight));
  hpos = std::max(0, std::min(hpos, GraphPaneExtentWidth(v) - v->paneWidth));
  if (vpos == v->vScroll && hpos == v->hScroll) return false;
  // Positive when scrolling back towards the start, since the contents then move down or to the
  // right.
  const int dv = v->vScroll - vpos, dh = v->hScroll - hpos;
  if (v->pane && xvt_vobj_get_type(v->pane) != W_PIXMAP) {
    xvt_dwin_update(v->pane);  // pending drawing first, at the old positions
    XvtRect all = Rect(0, 0, v->paneHeight, v->paneWidth);
    // The new offsets are stored before the pixels move, so that a redraw of the uncovered strip
    // works with them.
    v->vScroll = vpos;
    v->hScroll = hpos;
    xvt_dwin_scroll_rect(v->pane, &all, dh, dv);
  } else {
    v->vScroll = vpos;
    v->hScroll = hpos;
  }
  if (v->setScrollBars) v->setScrollBars(v);
  return true;
}

namespace {
// Call this after the zoom has changed, with the old factors in d0 and m0. The scroll position
// goes back to graph units and out again at the new zoom, which keeps the upper left point in
// place: 300 at zoomMul 2 is graph 150, and 450 at zoomMul 3.
void Rescale(GraphView* v, int d0, int m0) {
  v->vScroll = (v->vScroll * d0 / m0) / v->zoomDiv * v->zoomMul;
  v->hScroll = (v->hScroll * d0 / m0) / v->zoomDiv * v->zoomMul;
  // The extent has changed with the zoom, so the converted position may lie past the new end.
  GraphClampScroll(v);
  if (v->setScrollBars) v->setScrollBars(v);
  GraphInvalidateView(v);
}

// Showing or hiding link rows changes the height of the list, so the layout must run before the
// part is scrolled back into view.
void ListToggle(GraphView* v, uint32_t flag) {
  MiniWebDoc* mw = GraphViewDoc(v);
  if (!mw) return;
  mw->flags ^= flag;
  GraphLayout(&v->layout, mw->graphMode);
  GraphInvalidateView(v);
  GraphScrollPartIntoView(v, v->selected ? v->selected : mw->firstPart);
}
}  // namespace

// In lists this switches the rows for a part's own links on and off. In the graph modes it goes
// from 1/16 up to 1 through zoomDiv and then to 16 through zoomMul.
bool GraphZoomIn(GraphView* v) {
  if (GraphListMode(GraphViewMode(v))) {
    ListToggle(v, kMwListLinksFrom);
    return true;
  }
  const int d0 = v->zoomDiv, m0 = v->zoomMul;
  if (v->zoomDiv > 1)
    --v->zoomDiv;
  else if (v->zoomMul > 15)
    return false;
  else
    ++v->zoomMul;
  Rescale(v, d0, m0);
  return true;
}

bool GraphZoomOut(GraphView* v) {
  if (GraphListMode(GraphViewMode(v))) {
    ListToggle(v, kMwListLinksTo);
    return true;
  }
  const int d0 = v->zoomDiv, m0 = v->zoomMul;
  if (v->zoomDiv > 15) return false;
  // zoomMul goes down to 1 before zoomDiv grows. Together with GraphZoomIn this keeps at least one
  // of the two at 1, provided they start that way.
  if (v->zoomMul < 2)
    ++v->zoomDiv;
  else
    --v->zoomMul;
  Rescale(v, d0, m0);
  return true;
}

bool GraphZoomNormal(GraphView* v) {
  if (v->zoomDiv == 1 && v->zoomMul == 1) return false;
  const int d0 = v->zoomDiv, m0 = v->zoomMul;
  v->zoomDiv = v->zoomMul = 1;
  Rescale(v, d0, m0);
  return true;
}

void GraphScrollPartIntoView(GraphView* v, DocPart* p) {
  if (!v || !p) return;
  if (GraphListMode(GraphViewMode(v))) {
    // Scrolls only when the row is not fully visible, and then leaves a sixteenth of the pane
    // above it: 30 pixels in a pane of 480.
    if (p->row < v->vScroll || p->row + 17 > v->vScroll + v->paneHeight)
      GraphScrollTo(v, p->row - v->paneHeight / 16, v->hScroll);
    return;
  }
  const int m = v->zoomMul, d = v->zoomDiv;
  const int t = p->iconTop * m / d, b = p->labelBottom * m / d;
  if (t < v->vScroll || b > v->vScroll + v->paneHeight) GraphScrollTo(v, t - v->paneHeight / 16, v->hScroll);
  // Whichever of icon and label begins further left supplies both edges.
  const bool icon = p->iconLeft < p->labelLeft;
  const int l = (icon ? p->iconLeft : p->labelLeft) * m / d, r = (icon ? p->iconRight : p->labelRight) * m / d;
  if (l < v->hScroll || r > v->hScroll + v->paneWidth) GraphScrollTo(v, v->vScroll, l - v->paneWidth / 16);
}

// ---- Drawing ----

void GraphInvalidateView(GraphView* v) {
  // A pixmap gets no update events and is drawn directly, so only real windows are invalidated.
  if (v && v->pane && xvt_vobj_get_type(v->pane) != W_PIXMAP) xvt_dwin_invalidate_rect(v->pane, nullptr);
}

void GraphDrawLine(GraphView* v, DocPart* a, DocPart* b, int style) {
  if (a == b) return;
  const int ax = (a->iconLeft + a->iconRight) / 2, ay = (a->iconTop + a->iconBottom) / 2;
  const int bx = (b->iconLeft + b->iconRight) / 2, by = (b->iconTop + b->iconBottom) / 2;
  // With both centres on one point there is no direction for EndPoint to follow.
  if (ax == bx && ay == by) return;
  int x0, y0, x1, y1;
  // Each end is cut against its own part in graph units first; only the results are converted to
  // the pane.
  EndPoint(a, bx, by, &x0, &y0);
  EndPoint(b, ax, ay, &x1, &y1);
  x0 = GraphToPaneX(v, x0);
  y0 = GraphToPaneY(v, y0);
  x1 = GraphToPaneX(v, x1);
  y1 = GraphToPaneY(v, y1);
  if (x0 == x1 && y0 == y1) return;
  const XvtColor c = StyleColor(style);
  // A line is drawn in short pieces, and only the pieces near what is being
  // drawn: the lines of a large site run far across and outside the pane,
  // and a piece costs what its own bounding box holds. The pieces' ends
  // depend only on the line's ends, so scrolled strips join without seams.
  const XvtRect area = v->drawingSet ? v->drawing : Rect(0, 0, v->paneHeight, v->paneWidth);
  // The 16 pixel margin is more than the 8 pixels of an arrowhead, so a head whose tip lies just
  // outside the area is still painted.
  const XvtRect wide = Rect(area.top - 16, area.left - 16, area.bottom + 16, area.right + 16);
  if (std::max(x0, x1) < wide.left || std::min(x0, x1) >= wide.right || std::max(y0, y1) < wide.top ||
      std::min(y0, y1) >= wide.bottom)
    return;
  SetPen(v->pane, c, style == kLineStyle ? XVT_PEN_DOT : XVT_PEN_SOLID);
  // 64 bits, because at() below multiplies these by twice the piece number.
  const int64_t dx = x1 - x0, dy = y1 - y0;
  // Steep and shallow lines have thin boxes and take long pieces; diagonal ones short.
  const int64_t major = std::max(std::abs(dx), std::abs(dy)), minor = std::min(std::abs(dx), std::abs(dy));
  // The length of a piece along the longer axis, between 16 and 512 pixels. A line of 800 by 200
  // has a ratio of 0.25 and a root of 0.5, so pieces of 32 and n = 25. major cannot be 0 here, as
  // equal ends have already returned.
  const double piece =
      minor == 0 ? 512.0 : std::clamp(16.0 / std::sqrt(static_cast<double>(minor) / static_cast<double>(major)), 16.0, 512.0);
  const int64_t n = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(static_cast<double>(major) / piece)));
  auto at = [&](int64_t i, int64_t from, int64_t d) {
    // Each point comes from i alone, not from the point before, so one piece ends exactly where
    // the next begins. With n = 4 and d = 10, point 1 is 2.5 and rounds to 3; with d = -10 it
    // rounds to -3.
    const int64_t num = d * i;  // from + d * i / n, rounded half away from zero
    return static_cast<int>(from + (num >= 0 ? (2 * num + n) / (2 * n) : -((-2 * num + n) / (2 * n))));
  };
  // The pieces whose stretch of the line can meet the area (Liang-Barsky).
  double t0 = 0, t1 = 1;
  const double p4[4] = {-static_cast<double>(dx), static_cast<double>(dx), -static_cast<double>(dy),
                        static_cast<double>(dy)};
  const double q4[4] = {static_cast<double>(x0 - wide.left), static_cast<double>(wide.right - x0),
                        static_cast<double>(y0 - wide.top), static_cast<double>(wide.bottom - y0)};
  for (int k = 0; k < 4; ++k) {
    // The line runs parallel to this edge: it is wholly outside if q is negative, otherwise this
    // edge sets no limit.
    if (p4[k] == 0) {
      if (q4[k] < 0) return;
      continue;
    }
    const double t = q4[k] / p4[k];
    // A negative p means the line is entering across this edge, which raises t0; a positive one
    // means it is leaving, which lowers t1.
    if (p4[k] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
  }
  if (t0 > t1) return;
  // Takes one spare piece at either end, since the rounded points can stray slightly from the
  // exact line. With n = 20, t0 = 0.5 and t1 = 0.75, first is 9 and last 17, so pieces 9 to 16 are
  // looked at.
  const int64_t first = std::max<int64_t>(0, static_cast<int64_t>(t0 * static_cast<double>(n)) - 1);
  const int64_t last = std::min<int64_t>(n, static_cast<int64_t>(t1 * static_cast<double>(n)) + 2);
  for (int64_t i = first; i < last; ++i) {
    // These are the ends of one piece in pane coordinates and hide the part centres of the same
    // names above.
    const int ax = at(i, x0, dx), ay = at(i, y0, dy), bx = at(i + 1, x0, dx), by = at(i + 1, y0, dy);
    if (std::max(ax, bx) < wide.left || std::min(ax, bx) >= wide.right || std::max(ay, by) < wide.top ||
        std::min(ay, by) >= wide.bottom)
      continue;
    xvt_dwin_draw_set_pos(v->pane, XvtPoint{S(ay), S(ax)});
    xvt_dwin_draw_line(v->pane, XvtPoint{S(by), S(bx)});
  }
  auto near = [&](int x, int y) { return x >= wide.left && x < wide.right && y >= wide.top && y < wide.bottom; };
  if (near(x1, y1)) ArrowHead(v->pane, x0, y0, x1, y1, c);
  // Mutual links and up links that are answered get a second head at the starting end.
  if ((style == kLineMutual || style == kLineUpHere) && near(x0, y0)) ArrowHead(v->pane, x1, y1, x0, y0, c);
}

// A null rectangle draws all links. Each changed flag is cleared only when its line has been
// drawn, so lines outside the rectangle stay marked.
void GraphDrawLinks(GraphView* v, const XvtRect* graphRect) {
  MiniWebDoc* mw = GraphViewDoc(v);
  if (!mw) return;
  const XvtRect all = Rect(-32768, -32768, 32767, 32767);
  const XvtRect& R = graphRect ? *graphRect : all;
  for (DocPart* p = mw->firstPart; p; p = p->next) {
    if (p->flags & kPartHidden) continue;
    if (DocPart* u = p->up; u && !(u->flags & kPartHidden) && Meets(IconUnion(p, u), R)) {
      GraphDrawLine(v, p, u, (p->flags & kPartUpLinksHere) ? kLineUpHere : kLineUp);
      p->flags &= ~kPartUpChanged;
    }
    if (DocPart* s = p->stylePart; s && !(s->flags & kPartHidden) && Meets(IconUnion(p, s), R)) {
      GraphDrawLine(v, p, s, kLineStyle);
      p->flags &= ~kPartStyleChanged;
    }
    for (PartLink* l = p->outLinks; l; l = l->next) {
      DocPart* t = l->part;
      // A link between a part and its parent, in either direction, is already shown by the up line
      // and would only paint over it.
      if (!t || t == p->up || t->up == p || (t->flags & kPartHidden) || !Meets(IconUnion(p, t), R)) continue;
      GraphDrawLine(v, p, t, LinkStyle(l->flags));
      l->flags &= ~kLinkChanged;
    }
  }
  // Leaves a plain black pen behind instead of the last line's colour or dots.
  SetPen(v->pane, kBlack, XVT_PEN_SOLID);
}

void GraphPaneDraw(GraphView* v, const XvtRect* update) {
  MiniWebDoc* mw = GraphViewDoc(v);
  if (!v || !v->pane) return;
  XvtRect R = update ? *update : Rect(0, 0, v->paneHeight, v->paneWidth);
  xvt_dwin_set_clip(v->pane, &R);
  // Tells GraphDrawLine which pieces matter. Outside this function drawingSet is false and it uses
  // the whole pane.
  v->drawing = R;
  v->drawingSet = true;
  // Resets drawingSet on every way out, including the early return when there is no document.
  struct Done {
    GraphView* v;
    ~Done() { v->drawingSet = false; }
  } done{v};
  // Must come before the coordinate functions are used, since they divide by both values.
  v->zoomDiv = static_cast<int16_t>(std::clamp<int>(v->zoomDiv, 1, 16));
  v->zoomMul = static_cast<int16_t>(std::max<int>(v->zoomMul, 1));
  SetPaneFont(v->pane, FontSizeFor(v));
  if (!(v->flags & kMwwPrinting)) xvt_dwin_clear(v->pane, XVT_COLOR_WHITE);
  if (!mw) {
    xvt_dwin_set_clip(v->pane, nullptr);
    return;
  }
  const bool list = GraphListMode(mw->graphMode);
  // The update rectangle in drawing coordinates.
  XvtRect G = R;
  G.top = S(R.top + v->vScroll);
  G.bottom = S(R.bottom + v->vScroll);
  G.left = S(R.left + v->hScroll);
  G.right = S(R.right + v->hScroll);
  xvt_dwin_set_back_color(v->pane, XVT_COLOR_WHITE);
  if (!list) {
    const int d = v->zoomDiv, m = v->zoomMul;
    // Back to graph units, rounded outwards so that nothing at the edge is missed. For a bottom of
    // 10, zoomMul 3 gives (10 + 2) / 3 + 1 = 5 and zoomDiv 3 gives 30 + 1 = 31.
    XvtRect g = Rect(G.top * d / m, G.left * d / m, (G.bottom * d + m - 1) / m + 1, (G.right * d + m - 1) / m + 1);
    // Links go first so that the icons and labels cover them.
    GraphDrawLinks(v, &g);
    XvtDrawTools t;
    xvt_dwin_get_draw_ctools(v->pane, &t);
    // With opaque text the white background of a label hides the lines running behind it.
    t.opaque_text = true;
    xvt_dwin_set_draw_ctools(v->pane, &t);
    for (DocPart* p = mw->firstPart; p; p = p->next) {
      // These two are held back and painted after the loop, so that no neighbour covers them.
      if (p == v->selected || p == v->renamed) continue;
      const XvtRect ib{p->iconTop, p->iconLeft, p->iconBottom, p->iconRight};
      const XvtRect lb{p->labelTop, p->labelLeft, p->labelBottom, p->labelRight};
      if (Meets(ib, g) || Meets(lb, g)) DrawPart(v, p, false);
    }
    for (DocPart* p : {v->selected, v->renamed})
      if (p) DrawPart(v, p, false);
  } else {
    XvtDrawTools t;
    xvt_dwin_get_draw_ctools(v->pane, &t);
    t.opaque_text = true;
    xvt_dwin_set_draw_ctools(v->pane, &t);
    const std::vector<DocPart*>& items = v->layout.sorted;
    for (size_t i = 0; i < items.size() && items[i]; ++i) {
      DocPart* p = items[i];
      if (p->flags & kPartHidden) continue;
      DocPart* next = i + 1 < items.size() ? items[i + 1] : nullptr;
      // A part's link rows reach down to the next part's row, so the next row decides whether this
      // block reaches into the update rectangle. When the next part is hidden its row says
      // nothing, and the part is drawn anyway.
      if (p->row <= G.bottom && (!next || next->row >= G.top || (next->flags & kPartHidden))) DrawPart(v, p, false);
    }
  }
  // The mark inverts pixels, so it has to follow the parts and be applied once per drawing. The
  // clip limits it to the area just repainted; the rest of the mark is still on the pane.
  if (v->selected && !(v->selected->flags & kPartHidden)) GraphDrawSelectionMark(v, v->selected);
  if (v->renamed) GraphDrawRenameBox(v);
  XvtDrawTools t;
  xvt_dwin_get_draw_ctools(v->pane, &t);
  t.opaque_text = false;
  xvt_dwin_set_draw_ctools(v->pane, &t);
  xvt_dwin_set_clip(v->pane, nullptr);
}

// Does not restore the selection mark, which the drawing may have covered. Callers invert it again
// when p is the selected part.
void GraphDrawPartInPlace(GraphView* v, DocPart* p) {
  if (!v || !v->pane || !p) return;
  SetPaneFont(v->pane, FontSizeFor(v));
  XvtDrawTools t;
  xvt_dwin_get_draw_ctools(v->pane, &t);
  t.opaque_text = true;
  xvt_dwin_set_draw_ctools(v->pane, &t);
  DrawPart(v, p, true);
  t.opaque_text = false;
  xvt_dwin_set_draw_ctools(v->pane, &t);
}

void GraphDrawSelectionMark(GraphView* v, DocPart* p) {
  if (!v || !v->pane || !p) return;
  XvtDrawTools saved;
  xvt_dwin_get_draw_ctools(v->pane, &saved);
  XvtDrawTools t = saved;
  // XOR makes the mark its own eraser: a second call with the same box restores the pixels. The
  // tools are saved and put back so that this mode does not affect later drawing.
  t.mode = XVT_DRAW_XOR;
  t.pen.pattern = XVT_PAT_HOLLOW;
  t.brush.pattern = XVT_PAT_SOLID;
  t.brush.color = XVT_COLOR_BLACK;
  xvt_dwin_set_draw_ctools(v->pane, &t);
  XvtRect r = GraphSelectionBox(v, p);
  xvt_dwin_draw_rect(v->pane, &r);
  xvt_dwin_set_draw_ctools(v->pane, &saved);
}

// `at` is the outline's upper left corner in pane coordinates. As it is drawn with XOR, repeating
// the call at the same point removes the old outline during a move.
void GraphDrawMoveOutline(GraphView* v, DocPart* p, XvtPoint at) {
  if (!v || !v->pane || !p) return;
  XvtDrawTools saved;
  xvt_dwin_get_draw_ctools(v->pane, &saved);
  XvtDrawTools t = saved;
  t.mode = XVT_DRAW_XOR;
  t.pen.color = XVT_COLOR_BLACK;
  t.pen.pattern = XVT_PAT_SOLID;
  t.brush.pattern = XVT_PAT_HOLLOW;
  xvt_dwin_set_draw_ctools(v->pane, &t);
  const int side = 32 * v->zoomMul / v->zoomDiv;
  XvtRect r = Rect(at.v, at.h, at.v + side, at.h + side);
  xvt_dwin_draw_rect(v->pane, &r);
  xvt_dwin_set_draw_ctools(v->pane, &saved);
}

namespace {
int RenameTextWidth(GraphView* v, int n) {
  const char* name = v->renamed && v->renamed->name ? v->renamed->name : "";
  // Offsets beyond either end of the name are pulled in, so stale offsets cannot make the
  // measuring read past the string.
  n = std::clamp<int>(n, 0, static_cast<int>(std::strlen(name)));
  return n ? xvt_dwin_get_text_width(v->pane, name, n) : 0;
}
}  // namespace

// Finds the gap between characters nearest to a pane x, as a byte offset into the name. With 7
// pixel characters in a name of five, d = 12 stops at k = 2, where 14 - 12 is less than 12 - 7,
// giving 2; d = 10 gives 1.
int GraphRenameOffsetAt(GraphView* v, int x) {
  if (!v->renamed) return 0;
  SetPaneFont(v->pane, FontSizeFor(v));
  const int d = x - GraphLabelBox(v, v->renamed).left;
  const int len = static_cast<int>(std::strlen(v->renamed->name ? v->renamed->name : ""));
  for (int k = 1; k < len; ++k) {
    const int wk = RenameTextWidth(v, k);
    if (wk >= d) return wk - d < d - RenameTextWidth(v, k - 1) ? k : k - 1;
  }
  return len;
}

void GraphDrawRenameBox(GraphView* v) {
  DocPart* p = v->renamed;
  if (!v->pane || !p) return;
  SetPaneFont(v->pane, FontSizeFor(v));
  XvtRect box = GraphLabelBox(v, p);
  XvtDrawTools saved;
  xvt_dwin_get_draw_ctools(v->pane, &saved);
  XvtDrawTools t = saved;
  t.pen.color = XVT_COLOR_BLACK;
  t.pen.pattern = XVT_PAT_SOLID;
  t.brush.pattern = XVT_PAT_HOLLOW;
  t.mode = XVT_DRAW_COPY;
  xvt_dwin_set_draw_ctools(v->pane, &t);
  // Two pixels outside the label on each side; the max keeps the box visible when the name is
  // empty.
  XvtRect outline = Rect(box.top - 2, box.left - 2, box.bottom + 2, std::max<int>(box.right, box.left + 4) + 2);
  xvt_dwin_draw_rect(v->pane, &outline);
  const int a = box.left + RenameTextWidth(v, v->renameStart), b = box.left + RenameTextWidth(v, v->renameEnd);
  // The outline is drawn in copy mode but the selected span is inverted, so drawing the box again
  // flips the span while the outline stays.
  t.mode = XVT_DRAW_XOR;
  t.pen.pattern = XVT_PAT_HOLLOW;
  t.brush.pattern = XVT_PAT_SOLID;
  t.brush.color = XVT_COLOR_BLACK;
  xvt_dwin_set_draw_ctools(v->pane, &t);
  XvtRect span = Rect(box.top, a, box.bottom, a == b ? a + 1 : b);  // the caret when nothing is selected
  xvt_dwin_draw_rect(v->pane, &span);
  xvt_dwin_set_draw_ctools(v->pane, &saved);
}

// Brings the pane up to date after links have changed without repainting everything. Lists need a
// new layout, because link rows alter the heights; the graph modes just add the changed lines.
void GraphUpdateLinksView(GraphView* v) {
  MiniWebDoc* mw = GraphViewDoc(v);
  if (!mw || !v->pane) return;
  if (GraphListMode(mw->graphMode)) {
    bool changed = false;
    for (DocPart* p = mw->firstPart; p; p = p->next) {
      if (p->flags & (kPartUpChanged | kPartStyleChanged)) changed = true;
      p->flags &= ~(kPartUpChanged | kPartStyleChanged);
      for (PartLink* l = p->outLinks; l; l = l->next) {
        const bool c = l->flags & kLinkChanged;
        l->flags &= ~kLinkChanged;
        if (c && l->part != p->up) {
          changed = true;
          break;
        }
      }
    }
    if (changed) {
      mw->lastLayoutMode = mw->graphMode;
      GraphLayout(&v->layout, mw->graphMode);
      GraphInvalidateView(v);
    }
    return;
  }
  for (DocPart* p = mw->firstPart; p; p = p->next) {
    if (p->up && (p->flags & kPartUpChanged)) GraphDrawLine(v, p, p->up, kLineUp);
    if (p->stylePart && (p->flags & kPartStyleChanged)) GraphDrawLine(v, p, p->stylePart, kLineStyle);
    p->flags &= ~(kPartUpChanged | kPartStyleChanged);
    for (PartLink* l = p->outLinks; l; l = l->next) {
      // The same exclusion as in GraphDrawLinks: the up line already stands for links between
      // parent and child. The flag is cleared below whether or not a line was drawn.
      if ((l->flags & kLinkChanged) && l->part && l->part != p->up && l->part->up != p)
        GraphDrawLine(v, p, l->part, LinkStyle(l->flags));
      l->flags &= ~kLinkChanged;
    }
  }
  SetPen(v->pane, kBlack, XVT_PEN_SOLID);
  // Parts follow in a second loop so that they end up on top of the new lines.
  for (DocPart* p = mw->firstPart; p; p = p->next)
    if (p->flags & kPartNeedsRedraw) {
      GraphDrawPartInPlace(v, p);
      if (p == v->selected) GraphDrawSelectionMark(v, p);
    }
}

// ---- Hit tests ----

DocPart* GraphPartAt(const GraphView* v, XvtPoint pt, DocPart** row, bool* ownLink) {
  // row is set, and ownLink written, only when the point is on a link row. The function then
  // returns the linked part, and *row is the listed part it appears under.
  if (row) *row = nullptr;
  const MiniWebDoc* mw = GraphViewDoc(v);
  if (!mw) return nullptr;
  if (!GraphListMode(mw->graphMode)) {
    const int gx = PaneToGraphX(v, pt.h), gy = PaneToGraphY(v, pt.v);
    DocPart* found = nullptr;
    for (DocPart* p = mw->firstPart; p; p = p->next) {
      if (p->flags & kPartHidden) continue;
      const bool inIcon = gx >= p->iconLeft && gx < p->iconRight && gy >= p->iconTop && gy < p->iconBottom;
      const bool inLabel = gx >= p->labelLeft && gx < p->labelRight && gy >= p->labelTop && gy < p->labelBottom;
      // The search goes on after a hit because later parts are painted over earlier ones, so the
      // last match is the one seen on top.
      if (inIcon || inLabel) found = p;
    }
    return found;
  }
  const int y = pt.v + v->vScroll;
  const int rowH = v->layout.rowHeight;
  const std::vector<DocPart*>& items = v->layout.sorted;
  for (size_t i = 0; i < items.size() && items[i]; ++i) {
    DocPart* p = items[i];
    if (p->flags & kPartHidden) continue;
    if (y >= p->row && y <= p->row + rowH) return p;
    DocPart* next = i + 1 < items.size() ? items[i + 1] : nullptr;
    // The point is below this part's own row but before the next part, so it can only be in this
    // part's link rows.
    if (y > p->row && (!next || (next->flags & kPartHidden) || next->row > y)) {
      std::vector<LinkRow> rows = LinkRowsOf(v, p);
      // Counts link rows from the one right under the part. With row 100, row height 17 and y =
      // 140, 23 / 17 gives 1, the second link row.
      const int k = (y - p->row - rowH) / rowH;
      if (k >= 0 && static_cast<size_t>(k) < rows.size()) {
        if (row) *row = p;
        if (ownLink) *ownLink = rows[static_cast<size_t>(k)].own;
        return rows[static_cast<size_t>(k)].part;
      }
      return nullptr;
    }
  }
  return nullptr;
}

// ---- Icons ----

void GraphLoadIcons() {
  if (g_icons.loaded) return;
  // In the order of the groups in kPatterns, so the two lists must change together. Both Java
  // types use the same shape.
  static const Shape shapes[] = {kPage, kImage, kStyle, kAudio, kVideo, kMap, kDir, kDoc, kJava, kJava};
  for (int i = 0; i < 30; ++i) {
    const int group = i / 3, kind = i % 3;
    // Directories and documents: present and external share one picture.
    if ((group == 6 || group == 7) && kind == 2) {
      // Copies the handle from two rows back, which is already painted as i counts upwards. This
      // affects rows 20 and 23, and GraphFreeIcons must skip the same two.
      g_icons.rows[i] = g_icons.rows[i - 2];
      continue;
    }
    g_icons.rows[i] = PaintIcon(shapes[group], kind);
  }
  g_icons.rows[30] = PaintIcon(kAny, 1);
  g_icons.rows[31] = PaintIcon(kAny, 2);
  g_icons.rows[32] = PaintIcon(kAny, 0);
  for (int i = 0; i < 5; ++i) g_icons.variants[i] = PaintVariant(i);
  g_icons.marks[0] = PaintIcon(kDir, 0);
  g_icons.marks[1] = PaintIcon(kDir, 0);
  if (g_icons.marks[1]) Painter{g_icons.marks[1]}.disc(24, 22, 5, kRed);
  g_icons.loaded = true;
}

void GraphFreeIcons() {
  if (!g_icons.loaded) return;
  for (int i = 0; i < kIconRows; ++i) {
    // Destroying these would free the pictures of rows 18 and 21 twice.
    const bool shared = i >= 18 && i < 24 && i % 3 == 2;  // the shared directory and document pictures
    if (!shared && g_icons.rows[i]) xvt_image_destroy(g_icons.rows[i]);
  }
  for (XvtImage& img : g_icons.variants)
    if (img) xvt_image_destroy(img);
  for (XvtImage& img : g_icons.state)
    if (img) xvt_image_destroy(img);
  for (XvtImage& img : g_icons.marks)
    if (img) xvt_image_destroy(img);
  // Clears the handles and the loaded flag, so the next request paints the icons afresh.
  g_icons = Icons{};
}

const char* GraphBuiltinPattern(int row) { return row >= 0 && row < kIconRows ? kPatterns[row] : nullptr; }

// Paints the icons on first use. The image stays owned by the icon table, so callers must not
// destroy it; GraphFreeIcons does that.
XvtImage GraphBuiltinIcon(int row) {
  GraphLoadIcons();
  return row >= 0 && row < kIconRows ? g_icons.rows[row] : nullptr;
}

XvtImage GraphVariantIcon(int variant) {
  GraphLoadIcons();
  return variant >= 0 && variant < 5 ? g_icons.variants[variant] : nullptr;
}

// Index 0 is the modified page, 1 the new page and 2 the root page. Each is painted on first
// request, separately from the pictures in variants.
XvtImage GraphStateIcon(int index) {
  if (index < 0 || index > 2) return nullptr;
  if (!g_icons.state[index]) {
    static const int variants[] = {kIconModified, kIconNew, kIconRoot};
    g_icons.state[index] = PaintVariant(variants[index]);
  }
  return g_icons.state[index];
}

XvtImage GraphModifiedMarkIcon(bool changed) {
  GraphLoadIcons();
  return g_icons.marks[changed ? 1 : 0];
}

// Copies the table and reads its files at once; a null table removes the user icons. The table
// passed in must be the caller's own, because the strings behind an earlier GraphGetIconTable
// result are dropped here.
void GraphSetIconTable(const GraphIconRow* table) {
  for (XvtImage img : g_user.images)
    if (img) xvt_image_destroy(img);
  g_user = UserIcons{};
  g_userSet = table != nullptr;
  if (table) {
    for (const GraphIconRow* r = table; r->pattern; ++r) {
      g_user.patterns.emplace_back(r->pattern);
      g_user.paths.emplace_back(r->path ? r->path : "");
      g_user.images.push_back(r->path && *r->path ? ReadIconFileOf(r->path) : nullptr);
    }
    // A second loop, because growing the vectors can move the strings; pointers into them are
    // taken only when both are complete.
    for (size_t i = 0; i < g_user.patterns.size(); ++i)
      g_user.rows.push_back({g_user.patterns[i].c_str(), g_user.paths[i].c_str()});
    g_user.rows.push_back({nullptr, nullptr});
  }
  for (MiniWebDoc* mw = DocFirst(); mw; mw = mw->nextOpen)
    if (mw->window) GraphRelayout(mw);
}

// The pointer holds until the next call of GraphSetIconTable.
const GraphIconRow* GraphGetIconTable() { return g_userSet ? g_user.rows.data() : nullptr; }

void GraphSetIconSource(const GraphIconSource& source) { g_source = source; }

XvtImage GraphReadIconFile(const char* path) { return path ? ReadIconFileOf(path) : nullptr; }

// Completes requests that GraphIconFor left pending. One image can serve several parts, and each
// match stores the same handle.
void GraphIconArrived(GraphView* v, const char* url, XvtImage image) {
  MiniWebDoc* mw = GraphViewDoc(v);
  if (!mw || !url || !image) return;
  for (DocPart* p = mw->firstPart; p; p = p->next) {
    if (p->iconImage || !p->iconPart || !(p->flags & kPartIconPending)) continue;
    // The source was asked with this same URL, so building it again identifies the parts that wait
    // for the image.
    char* u = DocPartUrl(mw, p->iconPart);
    const bool same = std::strcmp(u, url) == 0;
    myfree(u);
    if (!same) continue;
    p->iconImage = reinterpret_cast<ImageObject*>(image);
    p->flags &= ~kPartIconPending;
    GraphDrawPartInPlace(v, p);
    if (p == v->selected) GraphDrawSelectionMark(v, p);
  }
}

int GraphBuiltinRowFor(const char* mimeType, int kind) {
  std::string t = mimeType ? mimeType : "";
  // The first pass tries the real type, the second tries it as text/html. A ghost "image/png"
  // becomes "ghost/image/png" and matches row 4.
  for (int pass = 0; pass < 2; ++pass) {
    const std::string full = (kind == 1 ? "ghost/" : kind == 2 ? "external/" : "") + t;
    for (int r = 0; r < kIconRows; ++r) {
      if (!Prefix(kPatterns[r], full.c_str())) continue;
      // This type has no row of its own and takes the video icons: as a ghost it first reaches the
      // general row 30, and 12 + 1 = 13 is returned instead.
      if (r >= 24 && Prefix("application/x-wend-animation", t.c_str())) return 12 + kind;
      // Leaves the first pass instead of accepting a general icon, so that the second pass gives
      // server-parsed pages the page icon; a ghost ends up in row 1.
      if (r >= 30 && pass == 0 && Prefix("text/x-server-parsed-html", t.c_str())) break;
      return r;
    }
    t = "text/html";
  }
  return 32;
}

// Looks in order at the part's own icon, the user's table and the built-in icons, and for a
// built-in present page at its state.
XvtImage GraphIconFor(GraphView* v, DocPart* p) {
  MiniWebDoc* mw = GraphViewDoc(v);
  if (!p->iconImage && p->iconPart && !(p->flags & kPartIconPending) && g_source.get && mw) {
    char* u = DocPartUrl(mw, p->iconPart);
    // Set before the request and left set if no image comes back, so the source is asked once and
    // not at every redraw. GraphIconArrived clears it when the image turns up.
    p->flags |= kPartIconPending;
    if (XvtImage img = g_source.get(v, u)) {
      p->iconImage = reinterpret_cast<ImageObject*>(img);
      p->flags &= ~kPartIconPending;
    }
    myfree(u);
  }
  // Custom icons are held as toolkit images (the window's icon source makes them).
  if (p->iconImage) return reinterpret_cast<XvtImage>(p->iconImage);
  const int kind = GraphPartKind(p);
  const std::string full = (kind == 1 ? "ghost/" : kind == 2 ? "external/" : "") + std::string(p->mimeType ? p->mimeType : "");
  // The first matching row wins, so the table's order matters. Rows whose image is missing are
  // passed over and a later match can still apply.
  for (size_t i = 0; i < g_user.images.size(); ++i)
    if (g_user.images[i] && Prefix(g_user.patterns[i].c_str(), full.c_str())) return g_user.images[i];
  const int row = GraphBuiltinRowFor(p->mimeType, kind);
  if (row == 0) {
    const bool root = mw && p == mw->firstPart;
    uint32_t f = 0;
    // bound can point to different kinds of object that start with an int32_t kind, so the kind is
    // checked before the cast to DocInfo.
    if (p->bound && *static_cast<int32_t*>(p->bound) == kDocInfoKind) f = static_cast<DocInfo*>(p->bound)->flags;
    // Modified takes precedence over new, and both over the plain root icon.
    if (f & (kDocModified | kDocPendingModified)) return GraphVariantIcon(root ? kIconRootModified : kIconModified);
    if (f & (kDocNewPage | kDocUntitled)) return GraphVariantIcon(root ? kIconRootNew : kIconNew);
    if (root) return GraphVariantIcon(kIconRoot);
  }
  return GraphBuiltinIcon(row);
}
