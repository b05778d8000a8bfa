// Rules, list markers and marquees: the parts of a page the view draws
// itself rather than as text.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/mem.h"
#include "document/colour.h"
#include "document/page.h"
#include "document/paras.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_win.h"
#include "view/draw.h"
#include "view/floats.h"
#include "view/inline_object.h"
#include "view/layout.h"
#include "view/lists.h"
#include "view/spacing.h"
#include "view/stacks.h"
#include "view/style.h"
#include "view/view.h"
#include "view/vpara.h"
#include "view/walk.h"

namespace {

// The last limit put on a rule's height: ViewDrawRule forces SIZE into 1 to 400 after the
// attributes are read, so a huge or zero value still gives a drawable rule.
constexpr int32_t kRuleMaxSize = 400;
constexpr int64_t kRuleMaxWidth = 10000;  // page-given widths are clamped to this
constexpr XvtColor kRuleGrey = 0x09808080;
// Stands for "no colour given". Colours are held as int32_t and compared with this before the cast
// to XvtColor, because after the cast it could no longer be told from a colour.
constexpr int32_t kNone = -1;
// Drawing coordinates stay well inside the toolkit's 16-bit rectangles.
constexpr int64_t kCoordLimit = 32000;

// Takes 64-bit values so that callers can add positions, offsets and scroll amounts first and
// narrow the sum once, without int overflow on the way.
int64_t Clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }
short Coord(int64_t v) { return static_cast<short>(Clamp64(v, -kCoordLimit, kCoordLimit)); }
// The range is symmetric, leaving out -32768, so a stored value can be negated and still fit in 16
// bits.
int16_t Short16(int64_t v) { return static_cast<int16_t>(Clamp64(v, -32767, 32767)); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The leading decimal number of an attribute value, saturated far below
// any overflow (callers clamp it further).
int64_t LeadingNumber(const char* s) {
  int64_t v = 0;
  // Digits are still consumed once v reaches 100000000, but they no longer count. The largest
  // result is therefore 999999999, small enough for the 64-bit products with a width or dpiX in
  // ViewDrawRule. Text without a leading digit gives 0.
  for (; IsDigit(*s); ++s)
    if (v < 100000000) v = v * 10 + (*s - '0');
  return v;
}

bool PrintMode(const View* view) { return (view->layoutFlags & kLayoutPrintMode) != 0; }

// Falls back from the view's own sheet to the shared default and then to the built-in one.
const StyleSheet* SheetOf(const View* view) {
  if (view->styleSheet) return view->styleSheet;
  return DefaultStyleSheet ? DefaultStyleSheet : BuiltinStyleSheet();
}

int32_t PageBackground(const View* view) { return view->doc ? view->doc->bgColor : static_cast<int32_t>(XVT_COLOR_WHITE); }
int32_t PageTextColour(const View* view) { return view->doc ? view->doc->textColor : view->textColour; }
bool PageHasPicture(const View* view) { return view->doc && view->doc->background; }

bool IsListCode(int code) { return code == TAG_UL || code == TAG_OL; }  // DIR and MENU share UL's code

// Rectangles that merely touch count as disjoint. The result is written even when false is
// returned, and may then be inverted, so test the return value before using it as a clip.
bool Intersect(const XvtRect& a, const XvtRect& b, XvtRect* out) {
  XvtRect r;
  r.top = std::max(a.top, b.top);
  r.left = std::max(a.left, b.left);
  r.bottom = std::min(a.bottom, b.bottom);
  r.right = std::min(a.right, b.right);
  *out = r;
  return r.top < r.bottom && r.left < r.right;
}

// Fills the current clip with what lies behind the text of vp: its own
// background colour, else the page's colour or picture.
void ClearBehind(View* view, int32_t vparaBackground) {
  if (vparaBackground != kNone) {
    xvt_dwin_clear(view->drawWindow, static_cast<XvtColor>(vparaBackground));
  } else if (PageHasPicture(view)) {
    ViewDrawBackground(view);
  } else {
    xvt_dwin_clear(view->drawWindow, static_cast<XvtColor>(PageBackground(view)));
  }
}

// The TYPE attribute of a paragraph node into buf; false when it has none.
bool TypeOf(const Para* p, char* buf, int size) {
  return p && p->Attrs() && html_attr(p->Attrs(), p->code, buf, size, "TYPE");
}

vpara* FirstLeaf(vpara* vp) {
  while (vp && vp->firstChild) vp = vp->firstChild;
  return vp;
}

// Gives the left edge of the first laid-out line, or the cell's left margin when the paragraph has
// no lines. It supplies lineLeft when a marker is redrawn outside normal line drawing.
int LineLeftOf(View* view, vpara* vp) {
  if (vp->lineCount > 0 && !vp->lineLeft.empty()) return vp->lineLeft[0];
  int right = 0;
  return ViewCellMargins(view, vp, &right);
}

// Draws the marker of the list item whose first line vp holds; returns the
// item's vpara when a marker was drawn (the walk to enclosing items goes on
// from there), else null.
vpara* DrawOneMarker(View* view, vpara* vp, int32_t topLimit, int lineLeft) {
  if (!vp || !vp->para) return nullptr;
  const bool hasLine = vp->lineCount > 0 && !vp->lineY.empty() && !vp->lineAscent.empty() &&
                       !vp->lineDescent.empty();
  // Bottom of the first line in document coordinates, used to skip markers above the area being
  // drawn. With y 100, lineY 4, ascent 12 and descent 3 it is 119, so a topLimit of 120 draws
  // nothing.
  int64_t firstBottom;
  if (vp->para->code == TAG_TABLE) firstBottom = int64_t{vp->y} + vp->spaceBefore;
  else if (hasLine) firstBottom = int64_t{vp->y} + vp->lineY[0] + vp->lineAscent[0] + vp->lineDescent[0];
  else firstBottom = vp->y;
  if (firstBottom < topLimit) return nullptr;

  // The paragraph must be the first one inside its item. Later paragraphs of the same LI fail this
  // test, which keeps an item from showing its marker twice.
  Para* item = ListFindItem(vp->para);
  if (!item || item->code != TAG_LI || !ListIsFirstDescendant(item, vp->para)) return nullptr;
  Para* list = item->parent;
  if (!list || !IsListCode(list->code)) return nullptr;

  // The depths are taken before the default style is pushed and handed back at the end. The early
  // returns above come before the push, so they need no restore; a return added below here would.
  const int fontDepth = view->fontDepth, styleDepth = view->styleDepth;
  ViewPushDefaultStyle(view);
  int leading = 0, ascent = 0, descent = 0;
  ViewFontMetrics(view, &leading, &ascent, &descent);
  XvtWindow win = view->drawWindow;
  const StyleSheet* sheet = SheetOf(view);

  // Subtracting scrollY turns the document position into a window position. Without a laid-out
  // line the baseline is estimated from the default font's ascent.
  const int64_t baseline = hasLine ? int64_t{vp->y} + vp->lineY[0] + vp->lineAscent[0] - view->scrollY
                                   : int64_t{vp->y} + vp->spaceBefore + ascent - view->scrollY;
  // The smaller of the two indents is used, so neither a hanging nor an indented first line pushes
  // the marker into the text.
  int64_t refX = int64_t{std::min(vp->firstIndent, vp->leftIndent)} + lineLeft;
  if (vp->para->code == TAG_P && vp->para->text && vp->para->text[0] && hasLine && !vp->lineStart.empty() &&
      (vp->align == 1 || vp->align == 2)) {
    // A centred or right-aligned first line, aligned as the line drawer
    // aligns it: the marker stands before its text.
    const int right = !vp->lineRight.empty() ? vp->lineRight[0] : lineLeft;
    const int startX = vp->firstIndent + lineLeft;
    int gapExtra = 0, gapRemainder = 0;
    refX = LineAlign(view, vp, 0, startX, right - startX, vp->lineStart[0], startX, &gapExtra, &gapRemainder);
  }
  // The marker's right edge, 7 pixels left of the text. Bullets and numbers both grow leftwards
  // from here, which lines up numbers of different lengths on the right.
  const int64_t markRight = refX - view->scrollX - 7;
  char type[40];

  if (list->code == TAG_UL) {
    int level = ListBulletLevel(vp->para);
    if (level < 0) level = ListBulletLevel(item);  // an item reached through a table inside it
    int kind = sheet->listLevels[level < 0 ? 0 : level].bulletKind;
    // The list's TYPE is applied before the item's, so a TYPE on the item overrides the one on its
    // list. Each call receives the kind found so far.
    if (TypeOf(list, type, sizeof type)) kind = ListBulletType(kind, type);
    if (TypeOf(item, type, sizeof type)) kind = ListBulletType(kind, type);
    // The bullet's size follows the font: an ascent of 12 gives 12 - 4 - 2 = 6 pixels, while an
    // ascent of 3 gives 0 and no bullet is drawn.
    const int side = ascent - ascent / 3 - 2;
    if (side > 0 && kind >= 0 && kind <= 3) {
      XvtRect box;
      box.right = Coord(markRight);
      box.left = Coord(markRight - side);
      box.bottom = Coord(baseline - 1);
      box.top = Coord(baseline - 1 - side);
      XvtDrawTools current;
      xvt_dwin_get_draw_ctools(win, &current);
      XvtDrawTools top = current;
      if (view->window) xvt_dwin_get_draw_ctools(view->window, &top);
      // Kinds 0 and 1 are filled, 2 and 3 are outlines; 0 and 2 are ovals, 1 and 3 rectangles.
      const bool solid = kind == 0 || kind == 1;
      XvtCBrush brush;
      brush.pattern = solid ? XVT_PAT_SOLID : XVT_PAT_HOLLOW;
      brush.color = top.fore_color;
      xvt_dwin_set_cbrush(win, &brush);
      if (kind == 0 || kind == 2) xvt_dwin_draw_oval(win, &box);
      else xvt_dwin_draw_rect(win, &box);
      if (solid) xvt_dwin_set_cbrush(win, &top.brush);
    }
  } else {
    int level = ListNumberLevel(vp->para);
    if (level < 0) level = ListNumberLevel(item);
    int kind = sheet->listNumberKinds[level < 0 ? 0 : level];
    if (TypeOf(list, type, sizeof type)) kind = ListNumberType(kind, type);
    if (TypeOf(item, type, sizeof type)) kind = ListNumberType(kind, type);
    const long number = ListItemNumber(vp->para);
    char text[50];
    ListNumberText(nullptr, text, sizeof text, number, kind);
    const int len = static_cast<int>(std::strlen(text));
    const int width = ViewTextWidth(win, text, len);
    XvtRect box;
    box.left = Coord(int64_t{lineLeft} - view->scrollX);
    box.right = Coord(markRight);
    box.top = Coord(baseline - ascent + 1);
    box.bottom = Coord(baseline + descent);
    // On screen the strip from the line's left edge to the marker's right edge is wiped first,
    // because ViewRenumberListItems draws a new number over the old one. The old clip is put back
    // before the text is drawn.
    if (!PrintMode(view)) {
      XvtRect clip, inside;
      xvt_dwin_get_clip(win, &clip);
      if (Intersect(box, clip, &inside)) {
        xvt_dwin_set_clip(win, &inside);
        ClearBehind(view, vp->rare().background);
        xvt_dwin_set_clip(win, &clip);
      }
    }
    xvt_dwin_draw_text(win, Coord(markRight - width), Coord(baseline), text, len);
    // Records the number now on screen. ViewRenumberListItems compares it with the current count
    // to decide whether this item needs drawing again.
    vp->itemNumber = static_cast<int32_t>(Clamp64(number, INT32_MIN, INT32_MAX));
  }

  ViewRestoreNesting(view, fontDepth, styleDepth, false);
  // Climbs from the leaf to the vpara that stands for the LI itself, from which ViewDrawListMarker
  // continues outwards. The result is null if no ancestor shows that item.
  vpara* liVp = vp;
  while (liVp && liVp->para != item) liVp = liVp->parent;
  return liVp;
}

// The vpara whose object array holds the object, searched over the view's tree.
vpara* VparaOfObject(View* view, const InlineObject* obj) {
  vpara* vp = view->vparaRoot;
  while (vp) {
    // The object is recognised by its address lying inside the array, so the caller must pass a
    // pointer into the tree's own arrays; a copy of an object would not be found.
    if (vp->objects && obj >= vp->objects && obj < vp->objects + vp->objectCount) return vp;
    // Pre-order walk: children first, then the next sibling, else up until an ancestor has one.
    // Running out of ancestors ends the search with null.
    if (vp->firstChild) {
      vp = vp->firstChild;
      continue;
    }
    while (vp && !vp->next) vp = vp->parent;
    if (vp) vp = vp->next;
  }
  return nullptr;
}

// The tagged text of a marquee: from after its start item to before its
// end item (or the end of the text). False when the object's place in its
// paragraph does not hold a MARQUEE item.
bool MarqueeContent(const InlineObject* m, const char** start, const char** end) {
  const Para* p = m->para;
  if (!p || !p->text || m->offset < 0 || m->offset >= p->length) return false;
  const char* item = p->text + m->offset;
  if (static_cast<unsigned char>(item[0]) != kTagByte || html_item_code(item) != TAG_MARQUEE) return false;
  const char* first = item + html_item_len(item);
  const char* after = html_skip_element(item);
  const char* last = after;
  // An end item with its one attribute byte takes 5 bytes. If the 5 bytes before the element's end
  // are a closing MARQUEE, the content stops in front of them; otherwise it runs to the end. The
  // length test keeps e from reaching back before the content.
  if (after - first >= 5) {
    const char* e = after - 5;
    if (static_cast<unsigned char>(e[0]) == kTagByte && html_item_code(e) == TAG_END && html_item_attr_len(e) == 1 &&
        static_cast<unsigned char>(e[4]) == TAG_MARQUEE)
      last = e;
  }
  if (last < first) last = first;
  *start = first;
  *end = last;
  return true;
}

// The marquee's inner box in window coordinates.
XvtRect MarqueeInnerRect(const View* view, const InlineObject* m) {
  XvtRect r;
  // hspace and vspace are taken off both sides: a width of 200 with an hspace of 5 leaves 190.
  // Margins larger than the box give a zero extent, not an inverted rectangle.
  const int64_t left = int64_t{m->x} + m->hspace - view->scrollX;
  const int64_t top = int64_t{m->y} + m->vspace - view->scrollY;
  r.left = Coord(left);
  r.top = Coord(top);
  r.right = Coord(left + std::max<int64_t>(0, int64_t{m->width} - 2 * m->hspace));
  r.bottom = Coord(top + std::max<int64_t>(0, int64_t{m->height} - 2 * m->vspace));
  return r;
}

// What lies behind a marquee's text when it has to be painted afresh.
void ClearMarqueeBox(View* view, vpara* vp, const InlineObject* m) {
  if (m->background != kNone) xvt_dwin_clear(view->drawWindow, static_cast<XvtColor>(m->background));
  else ClearBehind(view, vp ? vp->rare().background : kNone);
}

// Draws the marquee outside a redraw, in the style its text has on the page:
// the default style, the paragraph styles and the items before the marquee.
void DrawMarqueeInStyle(View* view, vpara* vp, InlineObject* m) {
  // Applying the paragraph's items can change the centre and no-break counters as well as the
  // style stacks. ViewRestoreNesting gets just the two stack depths, so the counters are saved and
  // put back by hand.
  const int fontDepth = view->fontDepth, styleDepth = view->styleDepth;
  const int32_t centre = view->centreDepth;
  const int16_t nobr = view->nobrDepth;
  ViewPushDefaultStyle(view);
  if (vp && m->para && m->para->text && m->offset >= 0 && m->offset <= m->para->length) {
    ViewSetupParaStyleChain(view, vp);
    ViewApplyTagsUpTo(view, m->para->text, m->para->text + m->offset);
  }
  ViewDrawMarquee(view, vp, m);
  ViewRestoreNesting(view, fontDepth, styleDepth, false);
  view->centreDepth = centre;
  view->nobrDepth = nobr;
}

}  // namespace

// ---- Rules -------------------------------------------------------------------

void DrawCornerLine(XvtWindow win, int x1, int y1, int x2, int y2) {
  // Draws one horizontal leg along y1 from x1 to x2, then a vertical leg along x2 to y2. Swapping
  // the two corners therefore draws the opposite two sides of the same rectangle.
  xvt_dwin_draw_set_pos(win, XvtPoint{Coord(y1), Coord(x1)});
  xvt_dwin_draw_line(win, XvtPoint{Coord(y1), Coord(x2)});
  xvt_dwin_draw_line(win, XvtPoint{Coord(y2), Coord(x2)});
}

void RuleBevelColours(View* view, vpara* vp, int32_t* light, int32_t* dark) {
  // The enclosing vpara's own background takes precedence over the page's, so a rule in a coloured
  // cell is shaded against that cell.
  int32_t bg = PageBackground(view);
  if (vp && vp->parent && vp->parent->rare().background != kNone) bg = vp->parent->rare().background;
  int32_t l, d;
  if (PrintMode(view)) {
    l = 0xCCCCCC;
    d = static_cast<int32_t>(XVT_COLOR_BLACK);
  } else if (PageHasPicture(view)) {
    l = static_cast<int32_t>(XVT_COLOR_WHITE);
    d = static_cast<int32_t>(XVT_COLOR_BLACK);
  } else if (ColoursClose(bg, 0xFFFFFF)) {
    l = 0xCCCCCC;
    d = ColoursClose(bg, 0x666666) ? static_cast<int32_t>(XVT_COLOR_BLACK) : 0x666666;
  } else {
    l = static_cast<int32_t>(XVT_COLOR_WHITE);
    d = ColoursClose(bg, 0x999999) ? 0x666666 : 0x999999;
  }
  if (light) *light = l;
  if (dark) *dark = d;
}

void ViewDrawRule(View* view, int top, const char* item, vpara* vp) {
  if (!view) return;
  // The top argument is in window coordinates, but margins are looked up in document coordinates,
  // so the scroll position is added back.
  const int64_t docTop = int64_t{top} + view->scrollY;
  // Half the int range leaves room to add the rule's height to a without overflow.
  const int32_t a = static_cast<int32_t>(Clamp64(docTop, INT32_MIN / 2, INT32_MAX / 2));
  int right = 0;
  int left = ViewMarginsAt(view, vp, a, a + 4, item, &right);
  const int64_t indent = vp && vp->parent ? vp->parent->leftIndent : 0;
  // Six pixels are kept free, three on each side; the left three come back as the + 3 in the final
  // left edge.
  int64_t available = int64_t{right} - left - indent - 6;

  bool shaded = true;
  int64_t size = 2;
  int align = 1;
  int32_t colour = kNone;
  int64_t width = available;
  if (item && html_item_len(item) > 4) {
    char buf[40];
    if (html_item_attr(item, buf, sizeof buf, "SIZE") && IsDigit(buf[0])) {
      // Margins can change further down the page, so they are measured again over the rule's real
      // height. Both the available space and the default width must follow the new result.
      size = std::max<int64_t>(1, LeadingNumber(buf));
      left = ViewMarginsAt(view, vp, a, static_cast<int32_t>(a + std::min<int64_t>(size, kRuleMaxWidth) + 2), item,
                           &right);
      available = int64_t{right} - left - indent - 6;
      width = available;
    }
    if (html_item_attr(item, buf, sizeof buf, "NOSHADE")) {
      shaded = false;
      colour = PageTextColour(view);
    }
    // Read after NOSHADE, so an explicit colour replaces the text colour that NOSHADE chose; that
    // colour is passed in as the fallback.
    if (html_item_attr(item, buf, sizeof buf, "COLOR")) colour = ColourFromAttr(buf, colour);
    if (html_item_attr(item, buf, sizeof buf, "SIZE") && IsDigit(buf[0])) size = LeadingNumber(buf);
    if (html_item_attr(item, buf, sizeof buf, "WIDTH") && IsDigit(buf[0])) {
      const int64_t n = LeadingNumber(buf);
      // A percentage is taken of the available space, so 50% of 600 is 300. A plain number is
      // scaled by the resolution: 36 at a dpiX of 96 becomes 48 pixels.
      width = std::strchr(buf, '%') ? n * available / 100 : n * view->dpiX / 72;
      width = Clamp64(width, 1, kRuleMaxWidth);
    }
    if (html_item_attr(item, buf, sizeof buf, "ALIGN")) {
      if (mystricmp(buf, "right") == 0) align = 2;
      else if (mystricmp(buf, "left") == 0) align = 0;
      else align = 1;
    }
  }
  size = Clamp64(size, 1, kRuleMaxSize);
  width = Clamp64(width, 1, kCoordLimit);
  // Alignment 0 is left, 1 centre and 2 right. With 600 available and a width of 300, centring
  // gives an offset of 150. A rule wider than the space would get a negative offset and starts at
  // the left edge instead.
  int64_t offset = align == 0 ? 0 : align == 1 ? (available - width) / 2 : available - width;
  if (offset < 0) offset = 0;
  const int64_t l = int64_t{left} + offset + indent - view->scrollX + 3;
  const int64_t r = l + width;
  const int64_t t = top;
  const int64_t b = t + size - 1;

  XvtWindow win = view->drawWindow;
  XvtDrawTools saved;
  xvt_dwin_get_draw_ctools(win, &saved);
  XvtCPen pen = saved.pen;
  pen.width = 1;
  pen.pattern = XVT_PAT_SOLID;
  pen.style = XVT_PEN_SOLID;
  // A one-pixel rule has no room for two differently coloured edges, so it takes the flat form
  // even when shaded.
  if (shaded && size > 1) {
    int32_t light = 0, dark = 0;
    RuleBevelColours(view, vp, &light, &dark);
    // Corner lines through the last column and row inside the rule, so the
    // bevel covers exactly width x size pixels as the filled form does.
    const int x0 = Coord(l), x1 = Coord(r - 1), y0 = Coord(t), y1 = Coord(b);
    pen.color = static_cast<XvtColor>(light);
    xvt_dwin_set_cpen(win, &pen);
    // The light pen draws the bottom and right edges and the dark pen then the top and left, so
    // the rule looks sunken. A COLOR attribute replaces the dark edges alone.
    DrawCornerLine(win, x0, y1, x1, y0);
    pen.color = static_cast<XvtColor>(colour != kNone ? colour : dark);
    xvt_dwin_set_cpen(win, &pen);
    DrawCornerLine(win, x1, y0, x0, y1);
  } else {
    const XvtColor c = colour != kNone ? static_cast<XvtColor>(colour) : kRuleGrey;
    pen.color = c;
    XvtCBrush brush;
    brush.pattern = XVT_PAT_SOLID;
    brush.color = c;
    xvt_dwin_set_cpen(win, &pen);
    xvt_dwin_set_cbrush(win, &brush);
    XvtRect rect;
    rect.left = Coord(l);
    rect.right = Coord(r);
    rect.top = Coord(t);
    // b is the last row inside the rule, while the filled rectangle's bottom is exclusive, hence
    // the + 1. A size of 2 at top 10 covers rows 10 and 11.
    rect.bottom = Coord(b + 1);
    xvt_dwin_draw_rect(win, &rect);
  }
  xvt_dwin_set_draw_ctools(win, &saved);
}

// ---- List markers ------------------------------------------------------------

int ListBulletLevel(const Para* para) {
  const Para* p = para;
  // Starting on a list or table steps outside it first, so a list is not counted in its own level
  // and a table's own code does not end the walk at once.
  if (p && (IsListCode(p->code) || p->code == TAG_TABLE)) p = p->parent;
  int count = 0;
  for (; p; p = p->parent) {
    if (p->code == TAG_TABLE) break;
    if (IsListCode(p->code)) ++count;
  }
  // Counts UL and OL alike up to the nearest table and repeats after four levels: one list gives
  // 0, four give 3, five give 0 again. Outside any list the result is -1.
  return count == 0 ? -1 : (count - 1) % 4;
}

int ListNumberLevel(const Para* para) { return ListBulletLevel(para); }

int ViewDrawListMarker(View* view, vpara* vp, int x, int32_t topLimit, int lineLeft) {
  if (!view || !vp) return x;
  vpara* liVp = DrawOneMarker(view, vp, topLimit, lineLeft);
  // An item whose first line is also the first line of enclosing items
  // shows their markers too.
  for (int guard = 0; liVp && guard < kMaxNestLevels; ++guard) {
    // Climbs towards the next enclosing LI while each step is its parent's first child, since just
    // then do both items begin on the same line. A table ends the climb, so a list inside a cell
    // does not redraw markers outside it.
    vpara* v = liVp->parent;
    while (v && v->para && v->para->code != TAG_LI) {
      if (v->para->code == TAG_TABLE || !v->parent || v->parent->firstChild != v) {
        v = nullptr;
        break;
      }
      v = v->parent;
    }
    if (!v || !v->para || !v->firstChild) break;
    liVp = DrawOneMarker(view, v->firstChild, topLimit, lineLeft);
  }
  return x;
}

void ViewRenumberListItems(View* view, vpara* last) {
  if (!view || !last) return;
  vpara* cur = last;
  // Numbering can change from the item after the given one onwards, so the walk starts at the next
  // sibling's first leaf when that sibling has children.
  if (cur->next && cur->next->firstChild) cur = FirstLeaf(cur->next);
  const int64_t windowBottom = int64_t{view->scrollY} + view->windowHeight;
  auto isList = [](const vpara* v) { return v && v->para && IsListCode(v->para->code); };
  for (int guard = 0; cur && guard < kMaxNestLevels; ++guard) {
    vpara* itemVp = nullptr;
    // The item's vpara may be cur itself, its parent or its grandparent, depending on how deeply
    // the paragraph sits in the list. Any other shape ends the renumbering.
    if (isList(cur->parent)) itemVp = cur;
    else if (cur->parent && cur->parent->para && cur->parent->para->code == TAG_LI && isList(cur->parent->parent))
      itemVp = cur->parent;
    else if (cur->parent && cur->parent->parent && isList(cur->parent->parent->parent))
      itemVp = cur->parent->parent;
    else
      break;
    vpara* list = itemVp->parent;
    if (list->para->code == TAG_OL) {
      for (vpara* it = itemVp; it; it = it->next) {
        // Siblings run down the page, so the first one below the window ends the whole pass, outer
        // lists included.
        if (it->y >= windowBottom) return;
        vpara* leaf = FirstLeaf(it);
        if (!leaf || !leaf->para) continue;
        if (int64_t{it->y} + it->height < view->scrollY) continue;
        // The number is kept on the leaf the marker was drawn for.
        if (leaf->itemNumber == ListItemNumber(leaf->para)) continue;
        const int lineLeft = LineLeftOf(view, leaf);
        ViewDrawListMarker(view, leaf, leaf->firstIndent + lineLeft, view->scrollY, lineLeft);
      }
    }
    // Continues with the vpara around this list, so that the following items of an outer list are
    // checked too.
    cur = list->parent;
  }
}

// ---- Marquees ----------------------------------------------------------------

void MarqueeInit(View* view, InlineObject* m) {
  if (!view || !m) return;
  const int inner = m->width - 2 * m->hspace;
  const bool plain = PrintMode(view);
  const bool alternate = m->marqueeBehaviour == 2;
  const bool right = (m->flags & kObjDirectionRight) != 0;
  // The offset is the text's left edge relative to the inner box. With an inner width of 200 and
  // text of 60, scrolling left starts at 200 and scrolling right at -60, both just out of sight.
  // Alternating or printed marquees start inside, at 140 and 0.
  if (right) m->marqueeOffset = (alternate || plain) ? 0 : Short16(-int64_t{m->marqueeTextWidth});
  else m->marqueeOffset = Short16((alternate || plain) ? int64_t{inner} - m->marqueeTextWidth : inner);
  m->flags |= kObjStarted;
  if (right) m->flags |= kObjMovingRight;
  else m->flags &= ~kObjMovingRight;
  m->marqueeLoopsDone = 0;
}

void ViewDrawMarquee(View* view, vpara* vp, InlineObject* m) {
  if (!view || !m) return;
  // The first drawing starts the marquee; ViewMarqueeStep ignores it until then.
  if (!(m->flags & kObjStarted)) MarqueeInit(view, m);
  XvtWindow win = view->drawWindow;
  XvtRect clip, box;
  xvt_dwin_get_clip(win, &clip);
  if (!Intersect(MarqueeInnerRect(view, m), clip, &box)) return;
  xvt_dwin_set_clip(win, &box);
  if (m->background != kNone) xvt_dwin_clear(win, static_cast<XvtColor>(m->background));
  else if (PageHasPicture(view)) xvt_dwin_clear(win, static_cast<XvtColor>(PageBackground(view)));
  const char* start = nullptr;
  const char* end = nullptr;
  if (MarqueeContent(m, &start, &end)) {
    const int fontDepth = view->fontDepth, styleDepth = view->styleDepth;
    const int32_t centre = view->centreDepth;
    const int16_t nobr = view->nobrDepth;
    const int64_t x = int64_t{m->x} + m->hspace + m->marqueeOffset;
    // Centres the text vertically: a height of 40 with ascent 12 and descent 4 leaves 24 spare,
    // putting the baseline 12 + 12 = 24 below the top. Both coordinates stay in document space.
    const int64_t baseline =
        int64_t{m->y} + m->marqueeTextAscent + (int64_t{m->height} - m->marqueeTextAscent - m->marqueeTextDescent) / 2;
    ViewDrawTextRun(view, vp, start, end, static_cast<int32_t>(Clamp64(x, INT32_MIN / 2, INT32_MAX / 2)),
                    static_cast<int32_t>(Clamp64(baseline, INT32_MIN / 2, INT32_MAX / 2)), box.left);
    ViewRestoreNesting(view, fontDepth, styleDepth, false);
    view->centreDepth = centre;
    view->nobrDepth = nobr;
  }
  xvt_dwin_set_clip(win, &clip);
}

void ViewMarqueeStep(View* view, InlineObject* m) {
  if (!view || !m) return;
  if (view->viewFlags & kViewFlagMouseDown) return;
  if (!(m->flags & kObjStarted)) return;
  // A loop count of -1 runs without end. Once a limit is reached the text stays where its last
  // step left it.
  if (m->marqueeLoops != -1 && m->marqueeLoopsDone >= m->marqueeLoops) return;
  if (int64_t{m->y} + m->height < view->scrollY || int64_t{m->y} >= int64_t{view->scrollY} + view->windowHeight)
    return;
  // Delays below one tick are taken as one tick, so the gathered time stays bounded.
  const int delay = std::max<int>(50, m->marqueeDelay);
  // Each call adds 50 and the remainder is carried over. With a delay of 85 the second call
  // reaches 100 and steps, leaving 15 towards the next one, so the average pace is kept.
  m->marqueeElapsed = Short16(int64_t{m->marqueeElapsed} + 50);
  if (m->marqueeElapsed < delay) return;
  m->marqueeElapsed = Short16(m->marqueeElapsed - delay);

  XvtWindow win = view->drawWindow;
  vpara* vp = VparaOfObject(view, m);
  const int64_t inner = int64_t{m->width} - 2 * m->hspace;
  const int64_t textWidth = m->marqueeTextWidth;
  const int behaviour = m->marqueeBehaviour;
  const bool movingRight = (m->flags & kObjMovingRight) != 0;
  int64_t offset = m->marqueeOffset;
  const XvtRect innerRect = MarqueeInnerRect(view, m);

  // Behaviour 1 rests at the far edge until its next step is due. That step wipes the box and
  // restarts the text from outside the opposite edge.
  if (behaviour == 1 && ((!movingRight && offset < 1) || (movingRight && offset + textWidth >= inner))) {
    XvtRect clip;
    xvt_dwin_get_clip(win, &clip);
    xvt_dwin_set_clip(win, &innerRect);
    ClearMarqueeBox(view, vp, m);
    xvt_dwin_set_clip(win, &clip);
    offset = movingRight ? -textWidth : inner;
  }

  // Pending painting has to finish before the scroll, or stale pixels would be moved to places
  // outside the recorded update area.
  if (xvt_dwin_is_update_needed(win)) xvt_dwin_update(win);
  int64_t step = movingRight ? m->marqueeAmount : -int64_t{m->marqueeAmount};
  if (behaviour == 1 || behaviour == 2) {
    // Shortens the last step so the text lands exactly on the edge: at offset 4 with an amount of
    // 6 it moves by 4. Moving right, with 200 inner and 60 of text, it stops at 140.
    if (!movingRight && offset + step < 0) step = -offset;
    if (movingRight && offset + step > inner - textWidth) step = inner - textWidth - offset;
  }
  step = Clamp64(step, -kCoordLimit, kCoordLimit);
  offset += step;
  // Stored before the scroll, because the drawing that fills the uncovered strip reads the offset
  // from the object and must see the new position.
  m->marqueeOffset = Short16(offset);

  XvtRect uncovered[2];
  const int strips = xvt_dwin_scroll_rect(win, &innerRect, static_cast<int>(step), 0, uncovered);
  if (xvt_dwin_is_update_needed(win)) {
    // A window: its update event draws the uncovered strip through the page.
    xvt_dwin_update(win);
  } else {
    // A pixmap gets no update events: the strip is drawn here.
    XvtRect clip;
    xvt_dwin_get_clip(win, &clip);
    for (int i = 0; i < strips; ++i) {
      XvtRect part;
      if (!Intersect(uncovered[i], clip, &part)) continue;
      // Drawing is limited to the uncovered strip, so the text already scrolled into place is left
      // alone. The clip is reset before the next strip is intersected with it.
      xvt_dwin_set_clip(win, &part);
      ClearMarqueeBox(view, vp, m);
      DrawMarqueeInStyle(view, vp, m);
      xvt_dwin_set_clip(win, &clip);
    }
  }

  offset = m->marqueeOffset;
  auto countLoop = [m]() {
    // The count stops at 32767 instead of wrapping, which matters for marquees that run without
    // end.
    if (m->marqueeLoopsDone < 32767) ++m->marqueeLoopsDone;
  };
  if (!movingRight) {
    // Behaviour 2 turns round at each edge, and every turn counts as one loop.
    if (behaviour == 2 && offset <= 0) {
      m->flags |= kObjMovingRight;
      countLoop();
    } else if (behaviour == 1) {
      // Behaviour 1 counts on arrival but leaves the offset alone; the restart happens in the next
      // step, unless the loop limit has stopped it by then.
      if (offset <= 0) countLoop();
    } else if (behaviour != 2 && offset <= -textWidth) {
      countLoop();
      m->marqueeOffset = Short16(inner);
    }
  } else {
    if (behaviour == 2 && offset + textWidth >= inner) {
      m->flags &= ~kObjMovingRight;
      countLoop();
    } else if (behaviour == 1) {
      if (offset + textWidth >= inner) countLoop();
    } else if (behaviour != 2 && offset >= inner) {
      countLoop();
      m->marqueeOffset = Short16(-textWidth);
    }
  }
}
