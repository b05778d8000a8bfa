// Walks of laid-out lines: drawing a line, the x of a text offset in it, and
// its link areas and anchors, all by one walker so that they agree.
#include "view/walk.h"

#include <algorithm>
#include <vector>

#include "document/page.h"
#include "document/paras.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_font.h"
#include "view/draw.h"
#include "view/floats.h"
#include "view/inline_object.h"
#include "view/layout.h"
#include "view/line_state.h"
#include "view/spacing.h"
#include "view/stacks.h"
#include "view/style.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

// Most bytes of one run handed to a single draw call. The run's full width still counts, so the
// text after it keeps its place.
constexpr int kMaxDrawnRun = 1024;

// The view's own sheet wins, then the default sheet, then the built-in one.
StyleSheet* SheetOf(View* view) {
  if (view->styleSheet) return view->styleSheet;
  if (DefaultStyleSheet) return DefaultStyleSheet;
  return BuiltinStyleSheet();
}

// The style bits on top of the stack, or 0 when the depth is zero or exceeds what the stack holds.
uint32_t TopStyleBits(const View* view) {
  const int d = view->styleDepth;
  if (d <= 0 || static_cast<size_t>(d) > view->styleBitsStack.size()) return 0;
  return static_cast<uint32_t>(view->styleBitsStack[static_cast<size_t>(d - 1)]);
}

void SetPenColour(View* view, XvtColor colour) {
  XvtDrawTools t;
  xvt_dwin_get_draw_ctools(view->drawWindow, &t);
  t.pen.color = colour;
  t.fore_color = colour;
  xvt_dwin_set_draw_ctools(view->drawWindow, &t);
}

// A horizontal line [x, x + w) at window y in the current pen colour.
void HLine(XvtWindow win, int x, int y, int w, int style) {
  if (w <= 0) return;
  XvtDrawTools saved;
  xvt_dwin_get_draw_ctools(win, &saved);
  XvtCPen pen = saved.pen;
  pen.width = 1;
  pen.pattern = XVT_PAT_SOLID;
  pen.style = style;
  xvt_dwin_set_cpen(win, &pen);
  // XvtPoint takes the vertical coordinate first, hence y before x.
  xvt_dwin_draw_set_pos(win, XvtPoint{static_cast<short>(y), static_cast<short>(x)});
  xvt_dwin_draw_line(win, XvtPoint{static_cast<short>(y), static_cast<short>(x + w)});
  xvt_dwin_set_draw_ctools(win, &saved);
}

// Underline, dashed underline and strike-through of a run drawn at window x
// with its (shifted) baseline at window y.
void DrawDecorations(View* view, int x, int baseline, int w) {
  const uint32_t bits = TopStyleBits(view);
  if (!(bits & (kStyleUnderline | kStyleDashedUnderline | kStyleStrike)) || w <= 0) return;
  int leading = 0, ascent = 0, descent = 0;
  ViewFontMetrics(view, &leading, &ascent, &descent);
  // The strike stands a third of the ascent above the baseline: 4 pixels up for an ascent of 12.
  if (bits & kStyleStrike) HLine(view->drawWindow, x, baseline - ascent / 3, w, XVT_PEN_SOLID);
  if (bits & (kStyleUnderline | kStyleDashedUnderline)) {
    // The underline lies 2 pixels below the baseline, but only 1 in a font whose descent is at
    // most 1.
    const int y = baseline + (descent <= 1 ? 1 : 2);
    HLine(view->drawWindow, x, y, w, (bits & kStyleDashedUnderline) ? XVT_PEN_DASH : XVT_PEN_SOLID);
  }
}

// The search starts at the parent, so a TABLE's own vpara does not count as inside a table unless
// another one encloses it.
bool InsideTable(const vpara* vp) {
  for (const vpara* p = vp->parent; p; p = p->parent)
    if (p->para && p->para->code == TAG_TABLE) return true;
  return false;
}

// The bars beside a line holding change-bar text; drawn in the background
// colour to take them away again once the text lost the style.
void DrawChangeBars(View* view, vpara* vp, int line, int left, int right) {
  const size_t l = static_cast<size_t>(line);
  uint8_t& flags = vp->lineFlags[l];
  const bool marked = flags & kLineChangeBar;
  const bool drawn = flags & kLineChangeBarDrawn;
  const int lineLeft = vp->lineLeft[l];
  const int lineRight = vp->lineRight[l];
  // Bars already in the right state are left alone unless the marked line's left or right edge is
  // covered by the drawn range. For a marked and drawn line from 10 to 200, a range of 50 to 100
  // returns here, while 0 to 100 draws again.
  if (marked == drawn && !(marked && (left <= lineLeft || lineRight <= right))) return;
  XvtWindow win = view->drawWindow;
  XvtRect clip{};
  xvt_dwin_get_clip(win, &clip);
  // The bars may lie outside the current clip, so it is lifted here and put back after drawing.
  xvt_dwin_set_clip(win, nullptr);
  XvtDrawTools saved;
  xvt_dwin_get_draw_ctools(win, &saved);
  XvtCPen pen = saved.pen;
  pen.width = 1;
  pen.pattern = XVT_PAT_SOLID;
  pen.style = XVT_PEN_SOLID;
  const DocInfo* doc = view->doc;
  pen.color = static_cast<XvtColor>(marked ? (doc ? doc->textColor : docDefaultTextColor)
                                           : (doc ? doc->bgColor : docDefaultBgColor));
  xvt_dwin_set_cpen(win, &pen);
  const bool table = InsideTable(vp);
  // Outside tables the bars stand 2 pixels beyond the line, inside them on its edges. A line from
  // 10 to 200 gets bars at 8 and 202, or at 10 and 199 in a table, before scrolling is taken off.
  const int xl = (table ? lineLeft : lineLeft - 2) - view->scrollX;
  const int xr = (table ? lineRight - 1 : lineRight + 2) - view->scrollX;
  // The sum is made in 64 bits and clamped before the casts to short below, which would otherwise
  // wrap far down a long page and put the bars at a wrong height.
  const int64_t top64 = static_cast<int64_t>(vp->y) + vp->lineY[l] - view->scrollY;
  const int top = static_cast<int>(std::clamp<int64_t>(top64, -16000, 16000));
  const int bottom = std::clamp(top + vp->lineAscent[l] + vp->lineDescent[l], -16000, 16000);
  for (int x : {xl, xr}) {
    xvt_dwin_draw_set_pos(win, XvtPoint{static_cast<short>(top), static_cast<short>(x)});
    xvt_dwin_draw_line(win, XvtPoint{static_cast<short>(bottom), static_cast<short>(x)});
  }
  xvt_dwin_set_draw_ctools(win, &saved);
  xvt_dwin_set_clip(win, &clip);
  // The drawn bit mirrors the marked bit, so a line that lost the style is
  // cleared once and then left alone.
  flags = static_cast<uint8_t>(marked ? (flags | kLineChangeBarDrawn) : (flags & ~kLineChangeBarDrawn));
}

int Clamp16(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -32768, 32767)); }

}  // namespace

// Pushes the base font and style that paragraph styles are stacked on. Nothing is popped here:
// callers note fontDepth and styleDepth beforehand and restore them afterwards. The font must be
// pushed before the style, which reads the font style back from the window.
void ViewPushDefaultStyle(View* view) {
  const ParagraphStyle& normal = SheetOf(view)->paraStyles[kParaNormal];
  if (normal.font) ViewPushFont(view, normal.font);
  else ViewPushFontSame(view);
  ViewPushStyle(view, xvt_dwin_get_font_style(view->drawWindow), normal.colour, 0, 1);
  const int d = view->styleDepth;
  // The pen takes the colour now on top of the stack, or the view's text colour when the stack
  // holds none at that depth.
  const int32_t colour = d > 0 && static_cast<size_t>(d) <= view->colourStack.size()
                             ? view->colourStack[static_cast<size_t>(d - 1)]
                             : view->textColour;
  SetPenColour(view, static_cast<XvtColor>(colour & 0xFFFFFF));
}

namespace {

// One walk in progress over [p, stop) of a paragraph's text.
struct Units {
  LineWalkMode mode = LineWalkMode::kDraw;
  bool run = false;  // free text (a marquee's): one blank per run, control bytes skipped
  const char* p = nullptr;
  const char* stop = nullptr;
  const char* end = nullptr;  // the line's end, for blanks that reach it
  // Bounds the scan over a run of blanks, which may go past stop.
  const char* textEnd = nullptr;
  int32_t x = 0;
  int32_t baseline = 0;
  int32_t lineTop = 0;
  int32_t lineBottom = 0;
  int lineLeft = 0;
  int lineRight = 0;
  // Justification: each counted blank is widened by extra pixels, and the first remainder blanks
  // by one more. With a blank of 4, extra 2 and remainder 3, three blanks take 7 pixels and the
  // others 6.
  int extra = 0;
  int remainder = 0;
  bool pre = false;
  bool useCache = false;
  int16_t ascent = 0;
  int16_t descent = 0;
  int left = 0;  // drawing: runs ending at or before it are not drawn
};

// Draws at u.x without moving it; the caller adds w afterwards, drawn or not, so skipped runs
// still take their room.
void DrawRun(View* view, const Units& u, const char* p, int len, int w) {
  if (u.left >= u.x - view->scrollX + w) return;
  const int y = static_cast<int>(u.baseline - view->scrollY) + ViewBaselineShift(view);
  xvt_dwin_draw_text(view->drawWindow, u.x - view->scrollX, y, p, std::min(len, kMaxDrawnRun));
  DrawDecorations(view, u.x - view->scrollX, y, w);
}

// Advances u.x over items, blanks and words, told apart by LineCharClass; the final u.x is the
// result. Inline tags change the view's current style on the way, so widths are right only when
// the walk starts at the line's beginning under the paragraph's style.
void WalkUnits(View* view, vpara* vp, Units& u) {
  const bool drawing = u.mode == LineWalkMode::kDraw;
  XvtWindow win = view->drawWindow;
  int runIndex = 0;
  // Starts true so that blanks at the head of a line take no width outside preformatted text.
  bool afterBlank = true;
  const char* p = u.p;
  while (p < u.stop && *p) {
    const int cls = LineCharClass(static_cast<unsigned char>(*p));
    if (cls == 0) break;
    if (cls == 2) {
      const char* item = p;
      const int32_t before = u.x;
      // An item that is not visible takes no room, but its tag is still applied below.
      if (ParaItemVisible(item)) {
        const int code = html_item_code(item);
        // Stays -1 for anything but a measured spacer; a SPACER left at -1 falls through to the
        // inline object branch.
        int spacer = -1;
        if (code == TAG_SPACER && !u.run) spacer = SpacerMeasure(vp, item, -1, true);
        if (code == TAG_TAB && !u.run) {
          const int t = TabStop(view, vp, item, u.x, u.lineLeft);
          if (t != -1) u.x = t;
          afterBlank = true;
        } else if (code == TAG_SPACER && spacer >= 0) {
          u.x += spacer;
        } else if (code == TAG_HR && !u.run) {
          if (drawing) {
            const int64_t top = static_cast<int64_t>(u.baseline) - view->scrollY;
            ViewDrawRule(view, Clamp16(std::clamp<int64_t>(top, -16000, 16000)), item, vp);
          }
          // A rule fills the line. An offset behind it lands 3 pixels past the line's right edge;
          // the other modes go on from the window's width.
          u.x = u.mode == LineWalkMode::kOffsetX ? u.lineRight + 3 : view->windowWidth;
          afterBlank = true;
        } else {
          // Copies, so that measuring an object cannot change the line's ascent and descent for
          // the items after it.
          int16_t a = u.ascent, d = u.descent;
          int w = 0;
          if (drawing) {
            // The object is placed first, which gives its width, and then drawn at the same x.
            w = InlineObjectMeasure(view, vp, item, kInlinePlace, u.x, u.baseline, &a, &d);
            InlineObjectMeasure(view, vp, item, kInlineDraw, u.x, u.baseline, &a, &d);
          } else if (u.mode == LineWalkMode::kOffsetX) {
            w = InlineObjectMeasure(view, vp, item, kInlineMeasure, u.x, u.baseline, &a, &d);
          } else {
            w = InlineObjectMeasure(view, vp, item, kInlineHotAreas, u.x, u.baseline, &a, &d);
          }
          u.x += w;
          if (ParaItemInlineVisible(item)) afterBlank = false;
        }
      }
      // The tag takes effect only after its item was measured. Both calls return where the text
      // goes on, and the hot area call also gets the x before the item.
      const char* next = u.mode == LineWalkMode::kHotAreas
                             ? LineItemHotAreas(view, vp, item, before, u.lineTop, u.lineBottom)
                             : ViewApplyInlineTag(view, item);
      // Steps over the item, or at least one byte, when the call gave no position further on;
      // otherwise the loop could stand still.
      if (!next || next <= item) next = item + std::max(1, html_item_len(item));
      p = next;
      continue;
    }
    if (cls == 1) {
      // Preformatted blanks are taken one at a time, each with its own width, and a tab moves on
      // to the next stop.
      if (u.pre && !u.run) {
        const int32_t from = u.x;
        if (*p == '\t') u.x = ViewPreTabStop(view, vp, u.x);
        else u.x += ViewBlankWidth(view);
        if (drawing && u.left < u.x - view->scrollX)
          DrawDecorations(view, from - view->scrollX, u.baseline - view->scrollY + ViewBaselineShift(view),
                          u.x - from);
        ++p;
        afterBlank = true;
        continue;
      }
      const char* q = p;
      while (q < u.textEnd && LineCharClass(static_cast<unsigned char>(*q)) == 1) ++q;
      // The scan above ignores stop, so an offset in the middle of trailing blanks still knows
      // that they reach the line's end.
      const bool atLineEnd = q >= u.end || !*q;
      int w = 0;
      if (u.run) {
        // A run of blanks counts once, however long. It counts for nothing after another blank,
        // nor at the line's end, except in an offset walk, where a position behind the trailing
        // blank needs its own x.
        w = ViewBlankWidth(view);
      } else if (!afterBlank && !(atLineEnd && u.mode != LineWalkMode::kOffsetX)) {
        w = ViewBlankWidth(view) + u.extra;
        if (u.remainder > 0) {
          ++w;
          --u.remainder;
        }
      }
      if (drawing && w > 0 && u.left < u.x - view->scrollX + w)
        DrawDecorations(view, u.x - view->scrollX, u.baseline - view->scrollY + ViewBaselineShift(view), w);
      u.x += w;
      afterBlank = true;
      // The run may reach past stop; its width was already counted whole.
      p = std::min(q, u.stop);
      continue;
    }
    // A word run.
    const char* q = html_word_end(p, 1);
    if (q > u.stop) q = u.stop;
    // Takes at least one byte, so the walk always advances.
    if (q <= p) q = p + 1;
    if (u.run) {
      // Control bytes take no room in free text.
      while (p < q) {
        if (static_cast<unsigned char>(*p) < 0x20) {
          ++p;
          continue;
        }
        const char* r = p;
        while (r < q && static_cast<unsigned char>(*r) >= 0x20) ++r;
        const int len = static_cast<int>(r - p);
        const int w = ViewTextWidth(win, p, len);
        if (drawing) DrawRun(view, u, p, len, w);
        u.x += w;
        p = r;
      }
      afterBlank = false;
      continue;
    }
    int w = -1;
    // Widths kept from measuring are used while they match the text. A word of 10 bytes with a
    // cached run of 6 is cut to those 6, and the other 4 are taken on the next round. A cached run
    // of 12 does not fit, and the cache is dropped for the rest of the line.
    if (u.useCache) {
      if (runIndex < lineMeasureCache.runCount && runIndex < 256) {
        const int len = lineMeasureCache.runLength[runIndex];
        if (len > 0 && p + len <= q) {
          w = lineMeasureCache.runWidth[runIndex];
          q = p + len;
          ++runIndex;
        }
      }
      if (w < 0) u.useCache = false;  // out of step: measure the rest
    }
    const int len = static_cast<int>(q - p);
    if (w < 0) w = ViewTextWidth(win, p, len);
    if (drawing) DrawRun(view, u, p, len, w);
    u.x += w;
    afterBlank = false;
    p = q;
  }
}

}  // namespace

// Sets up one line's geometry and walks it in the mode asked for. The caller must have pushed the
// paragraph's styles first. A line that cannot be walked leaves reached and formField false and
// walk->x as it was.
void ViewWalkLine(View* view, vpara* vp, int line, LineWalk* walk) {
  walk->reached = false;
  walk->formField = false;
  if (!view || !vp || !vp->para || !vp->para->text || line < 0 || line >= vp->lineCount) return;
  const size_t l = static_cast<size_t>(line);
  const char* text = vp->para->text;
  const char* textEnd = text + vp->para->length;
  const char* start = nullptr;
  const char* end = nullptr;
  VparaLineSpan(vp, line, &start, &end);
  if (!start || start < text || start > textEnd) return;
  // An unusable line end is replaced by the end of the text, so the walk never leaves the
  // paragraph.
  if (!end || end < start || end > textEnd) end = textEnd;

  Units u;
  u.mode = walk->mode;
  const bool drawing = u.mode == LineWalkMode::kDraw;
  u.lineTop = vp->y + vp->lineY[l];
  u.lineBottom = u.lineTop + vp->lineAscent[l] + vp->lineDescent[l];
  u.baseline = u.lineTop + vp->lineAscent[l];
  u.lineLeft = vp->lineLeft[l];
  u.lineRight = vp->lineRight[l];
  // Only the paragraph's first line takes firstIndent; later ones take leftIndent.
  const int startX = (line == 0 ? vp->firstIndent : vp->leftIndent) + u.lineLeft;

  if (drawing && line == 0) ViewDrawListMarker(view, vp, startX, view->scrollY, u.lineLeft);
  // The alignment gives the x where the text begins and fills in the justification that WalkUnits
  // spreads over the blanks.
  u.x = LineAlign(view, vp, line, startX, u.lineRight - startX, start, startX, &u.extra, &u.remainder);
  if (drawing) DrawChangeBars(view, vp, line, walk->left, walk->right);

  // Where the walk stops: the line's end, or the offset looked for.
  u.stop = end;
  if (u.mode == LineWalkMode::kOffsetX) {
    // Without a stopAt the walk stops at the line's start and gives the x of its first position.
    const char* at = walk->stopAt ? std::clamp(walk->stopAt, text, textEnd) : start;
    // An offset beyond this line walks to the line's end, so x is still set, though reached will
    // be false.
    if (at < u.stop) u.stop = at;
    walk->formField = at < textEnd && html_is_form_field(at);
  }
  if (u.mode == LineWalkMode::kHotAreas) LinkLineStart(view, u.x, u.lineTop, u.lineBottom);

  u.p = start;
  u.end = end;
  u.textEnd = textEnd;
  u.pre = ViewInPre(view, vp->para);
  // The cache is considered only in single-line views, and only when it is valid for this very
  // start.
  u.useCache = (view->viewFlags & kViewFlagSingleLine) && LineMeasureCacheValid(view, start);
  u.ascent = vp->lineAscent[l];
  u.descent = vp->lineDescent[l];
  u.left = walk->left;
  WalkUnits(view, vp, u);

  if (u.mode == LineWalkMode::kHotAreas) LinkLineEnd(view, u.x);
  if (u.mode == LineWalkMode::kOffsetX) {
    const char* at = walk->stopAt ? walk->stopAt : start;
    // Both ends count. For lines covering 10 to 20 and 20 to 30, offset 20 is reached on either,
    // and the caller decides which line it wants.
    walk->reached = at >= start && at <= end;
  }
  walk->x = u.x;
}

// Draws free text without a line table, with the same walker as laid-out lines, and returns the x
// behind it. Missing or reversed bounds draw nothing and return x unchanged.
int32_t ViewDrawTextRun(View* view, vpara* vp, const char* start, const char* end, int32_t x, int32_t baseline,
                        int left) {
  if (!view || !start || !end || end < start) return x;
  Units u;
  u.mode = LineWalkMode::kDraw;
  u.run = true;
  u.p = start;
  u.stop = u.end = u.textEnd = end;
  u.x = x;
  u.baseline = baseline;
  // Free text has no line box, so top and bottom both sit on the baseline.
  u.lineTop = u.lineBottom = baseline;
  u.left = left;
  WalkUnits(view, vp, u);
  return u.x;
}

// ---- Positions -----------------------------------------------------------------

// The styles of every enclosing vpara, outermost first, as drawing pushes
// them, so that positions, hits and hot areas measure what is drawn.
void ViewSetupPositionStyle(View* view, vpara* vp) {
  if (!view) return;
  // A container is measured under the styles of its first leaf.
  vpara* leaf = vp;
  while (leaf && leaf->firstChild) leaf = leaf->firstChild;
  ViewPushDefaultStyle(view);
  // The chain is gathered from the leaf upwards and pushed in reverse. If the nesting is deeper
  // than the array, the outermost levels are left out. The pushed levels stay for the caller to
  // restore.
  vpara* chain[kMaxNestLevels + 1];
  int n = 0;
  for (vpara* v = leaf; v && n <= kMaxNestLevels; v = v->parent) chain[n++] = v;
  while (n > 0) ViewPushParaStyle(view, chain[--n]);
  view->centreDepth = 0;
}

bool LineOffsetX(View* view, vpara* vp, int line, int32_t offset, int32_t* x, bool* formField) {
  if (!view || !vp || !vp->para || !vp->para->text) return false;
  LineWalk walk;
  walk.mode = LineWalkMode::kOffsetX;
  const int32_t len = vp->para->length;
  // An offset outside the text is moved to its nearer end: 50 in a text of 30 bytes asks for 30.
  walk.stopAt = vp->para->text + std::clamp<int32_t>(offset, 0, len);
  ViewWalkLine(view, vp, line, &walk);
  if (x) *x = walk.x;
  if (formField) *formField = walk.formField;
  return walk.reached;
}

// ---- Hot areas --------------------------------------------------------------------

void ViewLineHotAreas(View* view, vpara* vp, int line) {
  LineWalk walk;
  walk.mode = LineWalkMode::kHotAreas;
  ViewWalkLine(view, vp, line, &walk);
}

namespace {

// A link that began on an earlier line and is still open where the walk
// starts is opened again, so its area on the walked lines is not lost.
void ReopenLink(View* view, vpara* vp, const char* upTo) {
  // Ends up as the last A with an HREF that no end tag closed before upTo. An A without an HREF
  // leaves it unchanged.
  const char* open = nullptr;
  for (const char* p = vp->para->text; p < upTo && *p;) {
    if (static_cast<unsigned char>(*p) != kTagByte) {
      ++p;
      continue;
    }
    const int code = html_item_code(p);
    if (code == TAG_A && html_item_attr(p, nullptr, 0, "HREF")) open = p;
    else if (code == TAG_END && html_item_attr_len(p) >= 1 && static_cast<unsigned char>(p[4]) == TAG_A)
      open = nullptr;
    // Whole items are skipped, so bytes inside a tag are not taken for text or for another tag.
    p += std::max(1, html_item_len(p));
  }
  if (!open) return;
  // The address is part of the item, so the item's length plus a terminator is room enough.
  std::vector<char> href(static_cast<size_t>(html_item_len(open)) + 1);
  if (!html_item_attr(open, href.data(), static_cast<int>(href.size()), "HREF")) return;
  LinkOpen(view, href.data(), 0, 0, 0, open, vp->para);
}

void VparaHotAreasFromLine(View* view, vpara* vp, bool fromScroll) {
  if (!view || !vp) return;
  const int fd = view->fontDepth, sd = view->styleDepth;
  ViewSetupPositionStyle(view, vp);
  int first = 0;
  if (fromScroll) {
    const int32_t rel = view->scrollY - vp->y;
    for (int k = 0; k < vp->lineCount; k++)
      if (vp->lineY[static_cast<size_t>(k)] <= rel) first = k;
    ViewStateAtY(view, vp, rel);
    // A link the view already holds open is not opened a second time.
    if (first > 0 && vp->para && vp->para->text && !view->openLinkUrl)
      ReopenLink(view, vp, vp->lineStart[static_cast<size_t>(first)]);
  }
  for (int k = first; k < vp->lineCount; k++) ViewLineHotAreas(view, vp, k);
  ViewRestoreNesting(view, fd, sd, false);
}

// The page's vparas in drawing order, each leaf under the styles of its
// ancestors as layout and drawing set them.
void CollectList(View* view, vpara* first) {
  // Only leaves walk their lines; a vpara with children just adds its style. The depths are
  // restored after each one, so no style leaks to the next sibling.
  for (vpara* vp = first; vp; vp = vp->next) {
    const int fd = view->fontDepth, sd = view->styleDepth;
    if (vp->firstChild) {
      ViewPushParaStyle(view, vp);
      CollectList(view, vp->firstChild);
    } else {
      ViewPushParaStyle(view, vp);
      view->centreDepth = 0;
      for (int k = 0; k < vp->lineCount; k++) ViewLineHotAreas(view, vp, k);
    }
    ViewRestoreNesting(view, fd, sd, false);
  }
}

}  // namespace

void ViewVparaHotAreas(View* view, vpara* vp) { VparaHotAreasFromLine(view, vp, false); }

void ViewVparaHotAreasFrom(View* view, vpara* vp) { VparaHotAreasFromLine(view, vp, true); }

void ViewCollectHotAreas(View* view) {
  if (!view) return;
  // The old areas go first, so collecting again does not add each link twice.
  ViewClearLinksAndAnchors(view);
  const int fd = view->fontDepth, sd = view->styleDepth;
  ViewPushDefaultStyle(view);
  CollectList(view, view->vparaRoot);
  // A link left open by a page without its end tag adds nothing more.
  LinkFlush(view, view->openLinkX, true);
  ViewRestoreNesting(view, fd, sd, false);
  view->linksStale = false;
}
