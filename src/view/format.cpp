// Paragraph formatting and whole-view layout: the paragraph styles of each
// view paragraph (indents, space above, alignment, colours), the formatter
// that turns one paragraph's text into lines, the builder of the vpara tree,
// the full re-layout of a view, the quick re-wrap after typing, and the
// release of a laid-out tree.
#include "view/layout.h"

#include <algorithm>
#include <iterator>
#include <cstring>
#include <new>
#include <vector>

#include "base/mem.h"
#include "document/colour.h"
#include "document/page.h"
#include "document/deferred_ids.h"
#include "document/paras.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_win.h"
#include "view/css.h"
#include "view/draw.h"
#include "view/embed.h"
#include "view/floats.h"
#include "view/inline_object.h"
#include "view/lazy_layout.h"
#include "view/line_state.h"
#include "view/stacks.h"
#include "view/style.h"
#include "view/top_state.h"
#include "view/view.h"
#include "view/table.h"
#include "view/vpara.h"

namespace {

LayoutHooks layoutHooks;

// The view whose first layout shows its first screen as soon as the
// top-level paragraphs fill the window (see ShowFirstScreen).
View* firstScreenView = nullptr;

// The paragraph settings of the DIV with a STYLE attribute being set up.
CssParaSettings cssParaSettings;

// The sibling laid out just before the vpara being set up, so that the
// set-up need not walk the sibling list to find it.
vpara* previousSiblingHint = nullptr;

// How deep ViewBuildVparas nests (table layout calls back into it).
int buildDepth = 0;
// Deeper paragraph trees than the parser makes are laid out flat.
constexpr int kMaxBuildDepth = kMaxNestLevels + 50;

constexpr int kStyleTextSize = 2048;
// Largest indent or space, in pixels, that page attributes may give.
constexpr int64_t kMaxPagePixels = 10000;

int16_t Clamp16(int64_t v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<int16_t>(v);
}

int32_t Clamp32(int64_t v) {
  if (v > 0x3FFFFFFF) return 0x3FFFFFFF;
  if (v < -0x3FFFFFFF) return -0x3FFFFFFF;
  return static_cast<int32_t>(v);
}

// Points to pixels at a resolution.
int64_t Px(int64_t points, int dpi) { return points * dpi / 72; }

bool IsList(int code) { return code == TAG_DL || code == TAG_OL || code == TAG_UL; }
bool IsCell(int code) { return code == TAG_TD || code == TAG_TH; }
bool IsListItem(int code) { return code == TAG_LI || code == TAG_DD || code == TAG_DT; }
bool IsRowPart(int code) {
  return code == TAG_TR || code == TAG_TD || code == TAG_TH || code == TAG_THEAD || code == TAG_TBODY ||
         code == TAG_TFOOT;
}
int CodeOf(const vpara* vp) { return vp && vp->para ? vp->para->code : -1; }

StyleSheet* SheetOf(View* view) { return view->styleSheet ? view->styleSheet : BuiltinStyleSheet(); }

vpara* FirstSibling(View* view, vpara* vp) { return vp->parent ? vp->parent->firstChild : view->vparaRoot; }

// Previous siblings found outside the layout walk (a table or a list laid
// out again alone after an edit), kept while the link stands: the walk from
// the first sibling costs the length of the page for one at the top level.
// Freeing vparas forgets them all.
struct PreviousSeen {
  const vpara* vp = nullptr;
  vpara* prev = nullptr;
};
PreviousSeen previousSeen[8];
size_t previousSeenNext = 0;

vpara* PreviousSibling(View* view, vpara* vp) {
  if (previousSiblingHint && previousSiblingHint->next == vp) return previousSiblingHint;
  for (const PreviousSeen& k : previousSeen)
    if (k.vp == vp && k.prev && k.prev->next == vp && k.prev->parent == vp->parent) return k.prev;
  vpara* prev = nullptr;
  for (vpara* s = FirstSibling(view, vp); s && s != vp; s = s->next) prev = s;
  if (prev) previousSeen[previousSeenNext++ % std::size(previousSeen)] = PreviousSeen{vp, prev};
  return prev;
}

bool IsFirstChild(View* view, vpara* vp) { return FirstSibling(view, vp) == vp; }

// The ALIGN keywords of tables: left 0, center 1, right and char 2, justify 3.
int AlignKeyword(const char* v, int dflt) {
  if (!mystricmp(v, "left")) return 0;
  if (!mystricmp(v, "center")) return 1;
  if (!mystricmp(v, "right") || !mystricmp(v, "char")) return 2;
  if (!mystricmp(v, "justify")) return 3;
  return dflt;
}

bool ParaAttr(const Para* p, char* buf, int size, const char* name) {
  return p && p->Attrs() && html_attr(p->Attrs(), p->code, buf, size, name);
}

void LineMetrics(View* view, int16_t* ascent, int16_t* descent) {
  int leading = 0, a = 0, d = 0;
  ViewFontMetrics(view, &leading, &a, &d);
  *ascent = Clamp16(a);
  *descent = Clamp16(static_cast<int64_t>(d) + leading);
}

bool PrintMode(const View* view) { return view->layoutFlags & kLayoutPrintMode; }

// In print mode, where a span [y, y + h) of document y that crosses a page
// boundary (a multiple of the window height) moves to; y itself otherwise.
int32_t PrintPageY(const View* view, int32_t y, int32_t h) {
  if (!PrintMode(view) || view->windowHeight <= 0 || h <= 0) return y;
  const int64_t page = view->windowHeight;
  if (y < 0) return y;
  const int64_t first = y / page;
  const int64_t last = (static_cast<int64_t>(y) + h - 1) / page;
  if (first == last) return y;
  return Clamp32((first + 1) * page + view->layoutTop);
}

void StoreBand(View* view, vpara* vp, int k, const char* pos) {
  const size_t i = static_cast<size_t>(k);
  const int32_t top = vp->y + vp->lineY[i];
  const int32_t bottom = top + vp->lineAscent[i] + vp->lineDescent[i];
  int right = 0;
  const int left = ViewMarginsAt(view, vp, top, bottom, pos, &right);
  vp->lineLeft[i] = Clamp16(left);
  vp->lineRight[i] = Clamp16(right);
}

// Opens line k (0-based index) at text position `start`, relative y `y`,
// with the given metrics; false when the paragraph holds the most lines.
bool OpenLine(vpara* vp, const char* start, int32_t y, int16_t ascent, int16_t descent) {
  if (!VparaAddLine(vp, start, y)) return false;
  const size_t i = static_cast<size_t>(vp->lineCount - 1);
  vp->lineAscent[i] = ascent;
  vp->lineDescent[i] = descent;
  vp->lineWidth[i] = 0;
  vp->lineGaps[i] = 0;
  vp->lineLeft[i] = 0;
  vp->lineRight[i] = 0;
  return true;
}

int32_t LineHeight(const vpara* vp, int k) {
  const size_t i = static_cast<size_t>(k);
  return static_cast<int32_t>(vp->lineAscent[i]) + vp->lineDescent[i];
}

void RaiseWidths(vpara* vp, int64_t min, int64_t max) {
  vp->minWidth = std::max(vp->minWidth, Clamp16(min));
  vp->maxWidth = std::max(vp->maxWidth, Clamp16(max));
}

void AnimTick(View* view, int32_t y) {
  if (layoutHooks.animTick) layoutHooks.animTick(view, y);
}

// After a line of either kind: a line straddling a print page boundary
// moves to the next page, then y moves below it.
void FinishLine(View* view, vpara* vp, int k, int32_t* y) {
  const size_t i = static_cast<size_t>(k);
  const int32_t h = LineHeight(vp, k);
  const int32_t docY = vp->y + vp->lineY[i];
  const int32_t moved = PrintPageY(view, docY, h);
  if (moved != docY) vp->lineY[i] = moved - vp->y;
  *y = vp->lineY[i] + h;
}

// Preformatted text: a line per line feed, tabs to the stops of the one tab
// rule, items measured as inline objects.
void FormatPreformatted(View* view, vpara* vp, const char* text, int mode, int32_t* y) {
  vp->firstIndent = vp->leftIndent;
  const char* p = text;
  const char* textEnd = text + (vp->para ? vp->para->length : std::strlen(text));
  bool more = true;
  while (more) {
    int16_t a = 0, d = 0;
    LineMetrics(view, &a, &d);
    if (!OpenLine(vp, p, *y, a, d)) break;
    int k = vp->lineCount - 1;
    StoreBand(view, vp, k, p);
    const int lineX = vp->lineLeft[static_cast<size_t>(k)] + vp->leftIndent;
    const char* lineStart = p;
    int64_t w = 0;
    bool endLine = false;
    while (!endLine) {
      const unsigned char c = static_cast<unsigned char>(*p);
      if (c == 0) {
        more = false;
        break;
      }
      if (c == '\n') {
        ++p;
        if (!*p) more = false;
        break;
      }
      if (c == kTagByte) {
        const int code = html_item_code(p);
        if (code == TAG_HR) {
          const int available = std::max(0, vp->lineRight[static_cast<size_t>(k)] - lineX);
          const int count = HrLayout(view, vp, vp->lineCount, y, p, Clamp16(w), 0, available, nullptr, 0);
          (void)count;
          k = vp->lineCount - 1;
          w = 0;
          p = std::min(textEnd, p + std::max(1, html_item_len(p)));
          endLine = true;
          break;
        }
        const bool endTag = code == TAG_END;
        const int realCode = endTag ? static_cast<unsigned char>(p[4]) : code;
        const bool atLineStart = p == lineStart;
        if (realCode == TAG_CENTRE_ITEM) vp->flags |= kVparaCentring;
        const size_t ki = static_cast<size_t>(k);
        const int baseline = vp->y + vp->lineY[ki] + vp->lineAscent[ki];
        const int objW = InlineObjectMeasure(view, vp, p, mode, Clamp32(lineX + w), baseline, &vp->lineAscent[ki],
                                             &vp->lineDescent[ki]);
        if (objW > 0) w += objW;
        const char* after = LineMeasureItem(view, p, vp, vp->lineCount);
        p = after > p ? after : p + std::max(1, html_item_len(p));
        if (p >= textEnd) {
          p = textEnd;
          more = false;
          break;
        }
        // A BR, and a centring item's end (or its start not at the line
        // start), end the line after the item.
        if ((realCode == TAG_BR && !endTag) || (realCode == TAG_CENTRE_ITEM && (endTag || !atLineStart)))
          endLine = true;
        continue;
      }
      // A text run up to the next tab, line feed, item or end.
      if (c == '\t') {
        const int64_t x = lineX + w;
        const int stop = ViewPreTabStop(view, vp, Clamp32(x));
        if (stop > x) w = stop - lineX;
        ++p;
        continue;
      }
      const char* e = p;
      while (*e && *e != '\t' && *e != '\n' && static_cast<unsigned char>(*e) != kTagByte) ++e;
      for (const char* s = p; s < e;) {
        const int n = static_cast<int>(std::min<ptrdiff_t>(e - s, 1024));
        w += ViewTextWidth(view->drawWindow, s, n);
        s += n;
      }
      p = e;
    }
    const size_t ki = static_cast<size_t>(k);
    vp->lineWidth[ki] = Clamp16(w);
    RaiseWidths(vp, vp->leftIndent + w, vp->leftIndent + w);
    if (!(view->layoutFlags & kLayoutMeasuringTables))
      view->contentWidth = std::max<int32_t>(view->contentWidth, Clamp32(lineX + w));
    FinishLine(view, vp, k, y);
    VparaPlaceFloats(view, vp, vp->y + vp->lineY[ki], vp->lineAscent[ki], vp->lineDescent[ki]);
    AnimTick(view, vp->y + *y);
    if (!*p) more = false;
  }
}

// Wrapped text: lines filled by the line breaker.
void FormatWrapped(View* view, vpara* vp, const char* text, int mode, int32_t* y) {
  RaiseWidths(vp, vp->firstIndent, 0);
  vp->maxWidth = std::max(vp->maxWidth, vp->minWidth);
  const char* p = text;
  while (LineCharClass(static_cast<unsigned char>(*p)) == 1) ++p;
  bool forced = false;
  // Items hold NUL bytes in their headers: the end comes from the length.
  const char* textEnd = text + (vp->para ? vp->para->length : std::strlen(text));
  // Each pass makes at least one line; the count bounds the loop even
  // when the breaker makes no progress.
  for (int guard = 0; (*p || forced) && guard <= kVparaMaxLines; guard++) {
    int16_t a = 0, d = 0;
    if (!OnlyObjectsFollow(p)) LineMetrics(view, &a, &d);
    if (!OpenLine(vp, p, *y, a, d)) break;
    int k = vp->lineCount - 1;
    if (!*p) {
      // The line after a final BR.
      LineMetrics(view, &a, &d);
      vp->lineAscent[static_cast<size_t>(k)] = a;
      vp->lineDescent[static_cast<size_t>(k)] = d;
      StoreBand(view, vp, k, p);
      vp->lineGaps[static_cast<size_t>(k)] = 1;
      FinishLine(view, vp, k, y);
      AnimTick(view, vp->y + *y);
      break;
    }
    int count = vp->lineCount;
    int32_t lineY = *y;
    forced = false;
    const char* next = LineBreak(view, vp, &count, p, mode, &lineY, &forced);
    if (vp->lineCount < 1) break;
    k = vp->lineCount - 1;
    FinishLine(view, vp, k, y);
    AnimTick(view, vp->y + *y);
    if (!next || next < p || next > textEnd) break;
    // A line that took nothing (not even the item that forced it) makes
    // no progress: the rest stays on this line.
    if (next == p) break;
    p = next;
  }
  if (vp->lineCount > 0 && !*text) vp->lineFlags[0] &= static_cast<uint8_t>(~kLineChangeBar);
}

bool OnlyPictures(const vpara* vp) {
  for (int i = 0; i < vp->objectCount; i++)
    if (vp->objects[i].kind != kObjImage && vp->objects[i].kind != kObjPicture) return false;
  return true;
}

void ClearMetBits(vpara* vp) {
  for (int i = 0; i < vp->objectCount; i++) vp->objects[i].flags &= ~kObjMet;
}

// Releases what one vpara owns besides its children.
void VparaReleaseOwned(View* view, vpara* vp) {
  if (vp->objects || vp->objectCount) VparaReleaseObjects(view, vp);
  delete vp->Table();
  vp->SetTable(nullptr);
  EmbedFreeAll(vp);
  VparaSetRare(vp, &VparaRare::leftFloats, nullptr);
  VparaSetRare(vp, &VparaRare::rightFloats, nullptr);
  vp->SetPendingFloats(nullptr);
  ViewLineStateForget(view, vp);
}

// A frameset is shown as frames only once something builds frame trees;
// until then its page shows the NOFRAMES content (or nothing).
bool FramesShown(const View* view) {
  return view->doc && view->doc->framesetText && (view->frameFlags & kViewShowFrames) && layoutHooks.frameTreeBuild;
}

void PushNormal(View* view) {
  StyleSheet* sheet = SheetOf(view);
  const ParagraphStyle& n = sheet->paraStyles[kParaNormal];
  if (n.font) ViewPushFont(view, n.font);
  else ViewPushFontSame(view);
  ViewPushStyle(view, xvt_dwin_get_font_style(view->drawWindow), n.colour, 0, 1);
}

}  // namespace

VparaBorderColours VparaBorders(const vpara* vp) {
  const vpara* from = vp;
  while (vp && IsRowPart(CodeOf(vp)) && !(vp->flags & kVparaOwnBorders)) vp = vp->parent;
  if (!vp) return {};
  if (vp != from && vp->Table())
    return {vp->Table()->partBorderColour, vp->Table()->partBorderLight, vp->Table()->partBorderDark};
  const VparaRare& r = vp->rare();
  return {r.borderColour, r.borderLight, r.borderDark};
}

void LayoutHooksInstall(const LayoutHooks& h) { layoutHooks = h; }
const LayoutHooks& LayoutHooksGet() { return layoutHooks; }

// ---- Paragraph styles -------------------------------------------------------

int ViewPushParaStyle(View* view, vpara* vp) {
  Para* para = vp->para;
  StyleSheet* sheet = SheetOf(view);
  if (para && para->code == TAG_DIV && para->Attrs()) {
    std::vector<char> style(kStyleTextSize);
    if (html_attr(para->Attrs(), para->code, style.data(), kStyleTextSize, "STYLE")) {
      CssParaSettings& s = cssParaSettings;
      s = CssParaSettings();
      if (vpara* parent = vp->parent) {
        s.textIndent = parent->firstIndent - parent->leftIndent;
        s.marginTop = parent->spaceBefore;
        s.align = parent->align;
      } else {
        s.marginTop = Clamp32(Px(sheet->paraStyles[kParaNormal].spaceBefore, view->dpiY));
      }
      XvtFont font = xvt_dwin_get_font(view->drawWindow);
      const char* colour = CssApplyDeclarations(style.data(), view, font, &s);
      ViewPushFontPlain(view, font);
      ViewPushStyle(view, xvt_font_get_style(font), colour, 0, 1);
      xvt_font_destroy(font);
      return 16;
    }
  }
  const int index = para ? TagParaStyle(para->code) : 0;
  if (index <= 0 || index >= kParaStyleCount) return 0;
  const ParagraphStyle& st = sheet->paraStyles[index];
  if (st.font) ViewPushFont(view, st.font);
  else ViewPushFontSame(view);
  ViewPushStyle(view, xvt_dwin_get_font_style(view->drawWindow), st.colour, 0, 1);
  return index;
}

int ViewSetupParaStyle(View* view, vpara* vp) {
  const int i = ViewPushParaStyle(view, vp);
  StyleSheet* sheet = SheetOf(view);
  const ParagraphStyle& S = sheet->paraStyles[i > 0 && i < kParaStyleCount ? i : 0];
  const ParagraphStyle& normal = sheet->paraStyles[kParaNormal];
  vpara* P = vp->parent;
  Para* para = vp->para;
  const int code = para ? para->code : -1;
  const int pcode = CodeOf(P);
  const int dx = view->dpiX, dy = view->dpiY;
  const CssParaSettings& css = cssParaSettings;
  const int32_t* ls = sheet->listSpacing;

  // 1. Alignment.
  int32_t align = i == 16 ? css.align : (P ? P->align : S.align);
  if (i > 0 && i < kParaStyleCount && S.align != 0) align = S.align;
  if (code == TAG_CENTER) align = 1;

  // 2. Indents.
  int64_t first = 0, left = 0;
  if (i == 16) {
    left = static_cast<int64_t>(P ? P->leftIndent : 0) + css.marginLeft;
    first = left + css.textIndent;
  } else if (!P) {
    first = Px(S.firstIndent, dx);
    left = Px(S.leftIndent, dx);
  } else if (code == TAG_LI || code == TAG_DD || (IsList(code) && IsList(pcode))) {
    first = P->leftIndent + Px(ls[0], dx);
    left = P->leftIndent + Px(ls[1], dx);
  } else if (code == TAG_DT) {
    first = left = P->leftIndent + Px(ls[0] / 2, dx);
  } else if (i > 0) {
    left = P->leftIndent + Px(S.leftIndent, dx);
    first = IsFirstChild(view, vp) ? P->firstIndent + Px(S.leftIndent, dx) : P->leftIndent + Px(S.firstIndent, dx);
  } else {
    first = P->firstIndent;
    left = P->leftIndent;
  }
  if (pcode == TAG_TABLE) {
    first = left = 0;
    align = normal.align;
  }
  // A cell takes its column's alignment from the table's column specifications.
  const TableMetrics* columns = nullptr;
  if (IsCell(code) && vp->tableCell >= 0) {
    vpara* t = TableOfCell(vp);
    columns = t ? t->Table() : nullptr;
    if (columns && (vp->column >= columns->specCount || !TablePlaceOf(columns, vp))) columns = nullptr;
  }
  if (columns && columns->specAlign[static_cast<size_t>(vp->column)] >= 0)
    align = columns->specAlign[static_cast<size_t>(vp->column)];
  if (code == TAG_CAPTION) align = 1;
  if (para && para->parent && para->parent->code == TAG_PRE) align = 0;

  // 3. Space above.
  int64_t space = 0;
  vpara* prev = nullptr;
  if (IsList(code) || code == TAG_TABLE) prev = PreviousSibling(view, vp);
  const int prevCode = CodeOf(prev);
  if (i == 16) {
    space = css.marginTop;
  } else if (pcode == TAG_DD ||
             (code == TAG_P && para->parent && para->parent->code == TAG_PRE && para->parent->child != para) ||
             (code == TAG_P && (para->flags & kParaImplicit)) || code == TAG_CAPTION || pcode == TAG_TABLE ||
             (code == TAG_TABLE && !IsList(prevCode))) {
    space = 0;
  } else if (IsList(code) && (!prev || (!IsList(prevCode) && prevCode != TAG_TABLE))) {
    space = Px(ls[2], dy);
  } else if (i == 0 && P && IsFirstChild(view, vp)) {
    space = P->spaceBefore;
  } else {
    space = Px(S.spaceBefore, dy);
  }
  for (vpara* a = vp; a; a = a->parent) {
    const int acode = CodeOf(a);
    if (a != vp && IsCell(acode)) {
      space = a->spaceBefore;
      break;
    }
    if (IsListItem(acode)) {
      space = IsFirstChild(view, a) && a->parent ? a->parent->spaceBefore : Px(ls[3], dy);
      break;
    }
    if (!a->parent || a->parent->firstChild != a) break;
  }
  {
    vpara* a = vp;
    bool stopped = false;
    while (true) {
      const int acode = CodeOf(a);
      if (acode == TAG_TR || acode == TAG_CAPTION) {
        stopped = true;
        break;
      }
      if (!a->parent || a->parent->firstChild != a) break;
      a = a->parent;
    }
    if (!stopped && !a->parent && a == view->vparaRoot) {
      int64_t top = view->doc && view->doc->topMargin >= 0 ? view->doc->topMargin : view->marginHeight;
      top = std::clamp<int64_t>(top, 0, kMaxPagePixels);
      space = std::max(space, top);
    }
  }

  // 4. Flags and colours from the parent.
  vp->flags = (vp->flags & ~kVparaNowrap) | (P ? (P->flags & kVparaNowrap) : 0);
  int32_t background = P ? P->rare().background : -1;
  if (columns && columns->specBackground[static_cast<size_t>(vp->column)] != -1)
    background = columns->specBackground[static_cast<size_t>(vp->column)];
  VparaSetRare(vp, &VparaRare::background, background);
  // A table part with border colours of its own starts from those above
  // it; one without reads them through VparaBorders when drawn.
  vp->flags &= ~kVparaOwnBorders;
  const bool ownBorders = IsRowPart(code) && (ParaAttr(para, nullptr, 0, "BORDERCOLOR") ||
                                              ParaAttr(para, nullptr, 0, "BORDERCOLORLIGHT") ||
                                              ParaAttr(para, nullptr, 0, "BORDERCOLORDARK"));
  const VparaBorderColours borders = ownBorders && P ? VparaBorders(P) : VparaBorderColours{};
  VparaSetRare(vp, &VparaRare::borderColour, borders.colour);
  VparaSetRare(vp, &VparaRare::borderLight, borders.light);
  VparaSetRare(vp, &VparaRare::borderDark, borders.dark);
  if (ownBorders) vp->flags |= kVparaOwnBorders;

  // 5. The paragraph's own attributes.
  // Indents and spaces a page sets stay within sane pixel limits.
  vp->firstIndent = Clamp16(std::clamp<int64_t>(first, -kMaxPagePixels, kMaxPagePixels));
  vp->leftIndent = Clamp16(std::clamp<int64_t>(left, -kMaxPagePixels, kMaxPagePixels));
  if (para && para->Attrs()) {
    char buf[100];
    if (ParaAttr(para, buf, sizeof buf, "NOWRAP")) vp->flags |= kVparaNowrap;
    if (ParaAttr(para, buf, sizeof buf, "CLEAR")) {
      const int64_t y = static_cast<int64_t>(vp->y) + space;
      space += std::clamp<int64_t>(ViewClearHeight(view, vp, 0, Clamp32(y), buf), 0, kMaxPagePixels);
    }
    if (ParaAttr(para, buf, sizeof buf, "ALIGN")) align = AlignKeyword(buf, align);
    const bool table = code == TAG_TABLE || IsRowPart(code);
    if (table && ParaAttr(para, buf, sizeof buf, "BGCOLOR")) VparaSetRare(vp, &VparaRare::background, ColourFromAttr(buf, -1));
    if (IsRowPart(code)) {
      if (ParaAttr(para, buf, sizeof buf, "BORDERCOLOR")) VparaSetRare(vp, &VparaRare::borderColour, ColourFromAttr(buf, -1));
      if (ParaAttr(para, buf, sizeof buf, "BORDERCOLORLIGHT")) VparaSetRare(vp, &VparaRare::borderLight, ColourFromAttr(buf, -1));
      if (ParaAttr(para, buf, sizeof buf, "BORDERCOLORDARK")) VparaSetRare(vp, &VparaRare::borderDark, ColourFromAttr(buf, -1));
    }
  }
  vp->spaceBefore = Clamp16(std::clamp<int64_t>(space, -kMaxPagePixels, kMaxPagePixels));
  vp->align = align;

  // 6. Preformatted text starts every line at the left indent.
  if (para && ViewInPre(view, para)) vp->firstIndent = vp->leftIndent;

  // 7. The base depths of the paragraph.
  view->paraFontDepth = view->fontDepth;
  view->paraStyleDepth = view->styleDepth;
  return i;
}

int ViewSetupParaStyleChain(View* view, vpara* vp) {
  std::vector<vpara*> chain;
  for (vpara* a = vp ? vp->parent : nullptr; a && chain.size() <= static_cast<size_t>(kMaxBuildDepth); a = a->parent)
    chain.push_back(a);
  previousSiblingHint = nullptr;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) ViewSetupParaStyle(view, *it);
  return vp ? ViewSetupParaStyle(view, vp) : 0;
}

// ---- One paragraph ------------------------------------------------------------

// Whether a text holds nothing that shows: only script and style elements
// (which are never drawn) and white space.
bool OnlyHiddenContent(const char* text) {
  for (const char* p = text; *p;) {
    if (static_cast<unsigned char>(*p) == kTagByte) {
      const int code = html_item_code(p);
      if (code != TAG_SCRIPT && code != TAG_STYLE) return false;
      p += std::max(1, ParaItemSpan(p));
    } else if (html_isspace(static_cast<unsigned char>(*p))) {
      ++p;
    } else {
      return false;
    }
  }
  return true;
}

void ViewFormatPara(View* view, vpara* vp, Para* para, int32_t y, int mode) {
  if (!view || !vp) return;
  ClearMetBits(vp);
  ViewLineStateForget(view, vp);
  vp->y = y;
  vp->lineCount = 0;
  // The line arrays keep only the lines made (most paragraphs have one or
  // two); a later pass grows them again as it needs.
  struct TrimLines {
    vpara* vp;
    ~TrimLines() { VparaTrimLines(vp); }
  } trim{vp};
  // Margins may be negative, but no paragraph begins above the page.
  if (static_cast<int64_t>(y) + vp->spaceBefore < 0) vp->spaceBefore = Clamp16(-static_cast<int64_t>(y));
  const char* text = para ? para->text : nullptr;
  if (text && *text && OnlyHiddenContent(text)) {
    // A paragraph of nothing but a script or a style sheet takes no room.
    vp->minWidth = 0;
    if (!(view->layoutFlags & kLayoutPlacingTables)) vp->maxWidth = 0;
    if (OpenLine(vp, text, 0, 0, 0)) StoreBand(view, vp, 0, text);
    vp->height = 0;
    return;
  }
  if (!text || !*text) {
    // One line of the current font plus the space above.
    int16_t a = 0, d = 0;
    LineMetrics(view, &a, &d);
    vp->minWidth = 0;
    if (!(view->layoutFlags & kLayoutPlacingTables)) vp->maxWidth = 0;
    RaiseWidths(vp, vp->firstIndent, vp->firstIndent);
    const int32_t h = std::max<int32_t>(0, static_cast<int32_t>(a) + d + vp->spaceBefore);
    vp->y = PrintPageY(view, y, h);
    if (text && OpenLine(vp, text, vp->spaceBefore, a, d)) StoreBand(view, vp, 0, text);
    vp->height = h;
    return;
  }

  const int fontDepth = view->fontDepth;
  const int styleDepth = view->styleDepth;
  // In print mode a space above that crosses a page boundary moves the
  // first line to the next page.
  int32_t ry = vp->spaceBefore;
  const int32_t spaceY = PrintPageY(view, y, vp->spaceBefore);
  if (spaceY != y) ry = spaceY - y;
  vp->flags &= ~kVparaCentring;
  vp->minWidth = 0;
  if (!(view->layoutFlags & kLayoutPlacingTables)) vp->maxWidth = 0;
  if (!(view->layoutFlags & kLayoutMeasuringTables))
    view->contentWidth = std::max<int32_t>(view->contentWidth, std::max(vp->firstIndent, vp->leftIndent));
  view->centreDepth = 0;
  view->nobrDepth = 0;

  if (ViewInPre(view, para)) FormatPreformatted(view, vp, text, mode, &ry);
  else FormatWrapped(view, vp, text, mode, &ry);

  if (vp->lineCount == 0) {
    int16_t a = 0, d = 0;
    LineMetrics(view, &a, &d);
    if (OpenLine(vp, text, ry, a, d)) {
      StoreBand(view, vp, 0, text);
      vp->lineGaps[0] = 1;
      ry += static_cast<int32_t>(a) + d;
    }
  }
  if (ry <= vp->spaceBefore) {
    int16_t a = 0, d = 0;
    LineMetrics(view, &a, &d);
    ry += static_cast<int32_t>(a) + d;
  }
  vp->height = std::max<int32_t>(ry, 0);
  ViewRestoreNesting(view, fontDepth, styleDepth, true);
  view->linksStale = true;
}

// ---- The vpara tree -------------------------------------------------------------

namespace {

// A long page's first layout puts the window's worth at its top on the
// screen once the top-level paragraphs laid out reach the window's bottom,
// and then formats the rest. Nothing below changes what is above (each
// paragraph's place and lines come from those before it), so that screen
// is the one the finished layout shows; only the scroll bar waits for the
// end. The tree then holds just the paragraphs laid out, which is all a
// draw of the window reads; the layout's caches go afterwards, as at the
// start of a layout.
void ShowFirstScreen(View* view, int32_t bottom) {
  const int32_t docHeight = view->documentHeight, layoutHeight = view->layoutHeight;
  const uint32_t pending = view->layoutFlags & kLayoutPendingRedraw;
  const bool needsFormat = view->needsFormat;
  view->documentHeight = bottom;
  ViewDocHeightWithFloats(view);
  view->needsFormat = false;  // what is laid out may be drawn
  ViewRedrawAll(view);
  view->needsFormat = needsFormat;
  view->layoutFlags = (view->layoutFlags & ~kLayoutPendingRedraw) | pending;
  view->documentHeight = docHeight;
  view->layoutHeight = layoutHeight;
  xvtk_dwin_show_now(view->drawWindow);
  ViewLineStateForgetView(view);
  view->measuredLine = nullptr;
  if (layoutHooks.firstScreenShown) layoutHooks.firstScreenShown(view);
}

// Whether this layout of the view may show its first screen early: the
// first one in a window of a page read in full, at the top of the page,
// without frames, when nothing will scroll it elsewhere at the end.
bool FirstScreenEarly(const View* view, int mode) {
  return mode == kInlineBuild && !view->vparaRoot && view->drawWindow && view->windowHeight > 0 &&
         view->scrollY == 0 && !view->pendingFragment && !(view->layoutFlags & kLayoutPrintMode) &&
         !ViewShowsFrames(view);
}

}  // namespace

vpara* ViewBuildVparas(View* view, vpara* parent, Para* first, int32_t y, int mode, vpara* formVp) {
  if (!view) return nullptr;
  vpara** head = parent ? &parent->firstChild : &view->vparaRoot;
  vpara* existing = *head;
  vpara* last = nullptr;
  // The children's ancestor walks stop at this level; the level outside
  // comes back on every way out.
  struct LevelGuard {
    View* view;
    ViewLayoutLevel saved;
    ~LevelGuard() { view->layoutLevel = saved; }
  } levelGuard{view, view->layoutLevel};
  {
    ViewLayoutLevel level;
    level.parent = parent;
    level.container = parent ? ViewContainer(view, parent) : nullptr;
    level.para = first ? first->parent : nullptr;
    level.pre = level.para && ViewInPre(view, level.para);
    view->layoutLevel = level;
  }
  ++buildDepth;
  for (Para* p = first; p; p = p->next) {
    vpara* vp = nullptr;
    if (existing) {
      vp = existing;
      existing = existing->next;
      if (formVp && vp->para != p) FormObjectsReparent(formVp, vp->para, p);
    } else {
      vp = VparaTake();
      if (!vp) {
        ViewReportLayoutError(view, "Out of memory laying out the page");
        break;
      }
      if (last) last->next = vp;
      else *head = vp;
      vp->y.band = VparaBandBefore(parent, last);
      view->paraCache = nullptr;
    }
    // A vpara taken over by another node after the tree's shape changed
    // (a table wrapped, dissolved or given a row) keeps no table record,
    // and none of the pictures of the paragraph it showed (form controls
    // stay: their FORM moves them).
    if (p->code != TAG_TABLE && vp->Table()) {
      delete vp->Table();
      vp->SetTable(nullptr);
    }
    if (vp->para != p && vp->objectCount > 0 && !formVp && p->code != TAG_FORM && OnlyPictures(vp))
      VparaReleaseObjects(view, vp);
    vp->para = p;
    vp->parent = parent;
    vp->y = y;
    const int fontDepth = view->fontDepth, styleDepth = view->styleDepth;
    previousSiblingHint = last;
    const int index = ViewSetupParaStyle(view, vp);
    (void)index;
    bool done = false;
    // A cell's floats are placed afresh with its content. Any other
    // paragraph keeps no float lists: one that held a cell before (an undo
    // put another paragraph there) drops the cell's, whose floats go with
    // the children freed below.
    VparaSetRare(vp, &VparaRare::leftFloats, nullptr);
    VparaSetRare(vp, &VparaRare::rightFloats, nullptr);
    if (p->code == TAG_TABLE && buildDepth < kMaxBuildDepth) done = TableLayout(view, vp, p, y, mode);
    if (!done && p->child && buildDepth < kMaxBuildDepth) {
      // Form controls sit in their FORM's vpara.
      const bool holdsObjects = p->code == TAG_FORM || vp->objectCount > 0;
      vpara* inner = formVp;
      if (holdsObjects) {
        if (formVp) ViewReportLayoutError(view, "fields in wierd place?");
        inner = vp;
      }
      vp->flags &= ~kVparaCentring;
      vp->lineCount = 0;
      ViewBuildVparas(view, vp, p->child, y, mode, inner);
      // The children's heights, and any gap a print page put between them.
      int64_t bottom = y;
      int16_t minW = 0, maxW = 0;
      for (vpara* c = vp->firstChild; c; c = c->next) {
        bottom = std::max<int64_t>(bottom, static_cast<int64_t>(c->y) + c->height);
        minW = std::max(minW, c->minWidth);
        maxW = std::max(maxW, c->maxWidth);
      }
      vp->height = Clamp32(bottom - y);
      vp->minWidth = minW;
      vp->maxWidth = maxW;
      if (holdsObjects) formVp = nullptr;
    } else if (!done) {
      if (vp->firstChild) {
        VparaFreeList(view, vp->firstChild);
        vp->firstChild = nullptr;
      }
      ViewFormatPara(view, vp, p, y, mode);
    }
    // A paragraph that moved to the next print page moved its y.
    y = Clamp32(static_cast<int64_t>(std::max<int32_t>(y, vp->y)) + vp->height);
    ViewRestoreNesting(view, fontDepth, styleDepth, false);
    last = vp;
    if (!parent && firstScreenView == view && buildDepth == 1 && y >= view->scrollY + view->windowHeight) {
      firstScreenView = nullptr;
      ShowFirstScreen(view, y);
    }
  }
  --buildDepth;
  previousSiblingHint = nullptr;
  // Vparas beyond the last paragraph go.
  if (existing) {
    if (last) last->next = nullptr;
    else *head = nullptr;
    VparaFreeList(view, existing);
    view->paraCache = nullptr;
  }
  return first ? *head : nullptr;
}

void FormObjectsReparent(vpara* formVp, Para* oldPara, Para* newPara) {
  if (!formVp || !formVp->objects) return;
  for (int i = 0; i < formVp->objectCount; i++)
    if (formVp->objects[i].para == oldPara) formVp->objects[i].para = newPara;
}

// ---- The whole view -------------------------------------------------------------

void ViewCheckDrawWindow(View* view) {
  if (!view || (!view->scrolledPane && !view->plainPane)) return;
  const bool scrolled = !FramesShown(view) && (view->windowFlags & kViewWinScrolling);
  XvtWindow want = scrolled ? view->scrolledPane : view->plainPane;
  if (want && view->screenWindow == want) {
    if (!view->drawWindow) view->drawWindow = want;
    return;
  }
  if (!want) {
    if (!layoutHooks.makePaneWindow) return;
    want = layoutHooks.makePaneWindow(view, scrolled);
    if (!want) return;
    if (scrolled) {
      view->scrolledPane = want;
    } else {
      view->plainPane = want;
      if (!view->frameParent && view->topState && view->topState->offscreen) {
        xvt_vobj_destroy(view->topState->offscreen);
        view->topState->offscreen = NULL_WIN;
      }
    }
  }
  if (view->screenWindow && view->screenWindow != want) xvt_vobj_set_visible(view->screenWindow, false);
  view->screenWindow = want;
  view->drawWindow = want;
  view->win = want;
  XvtRect r{};
  if (xvt_vobj_get_client_rect(want, &r)) {
    view->windowWidth = r.right - r.left;
    view->windowHeight = r.bottom - r.top;
    view->paneWidth = Clamp16(view->windowWidth);
    view->paneHeight = Clamp16(view->windowHeight);
  }
  xvt_vobj_set_visible(want, true);
}

namespace {
int64_t fullLayouts = 0;
}  // namespace

int64_t ViewFullLayoutCount() { return fullLayouts; }

void ViewRelayout(View* view) {
  if (!view) return;
  ++fullLayouts;
  ViewLazyLayoutForget(view);
  DocRenumberDeferred(view->doc);
  if (layoutHooks.layoutBegin) layoutHooks.layoutBegin(view);
  DocInfo* doc = view->doc;
  ViewLineStateForgetView(view);
  view->measuredLine = nullptr;
  if (!doc) {
    ViewFreeLayout(view);
    view->documentHeight = view->layoutHeight = view->layoutTop;
    if (layoutHooks.layoutEnd) layoutHooks.layoutEnd(view);
    return;
  }
  const uint32_t oldLoading = doc->flags & kDocLoading;
  doc->flags |= kDocLoading;
  const InlineObjectHooks& objHooks = InlineObjectHooksGet();
  // A background already loaded is not loaded again: its arrival lays the
  // view out, which would load it once more.
  const uint32_t bgFlags =
      doc->background && objHooks.imageEntryFlags ? objHooks.imageEntryFlags(doc->background) : 0;
  if (doc->background && objHooks.imageEntryLoad && !(bgFlags & (kImageLoaded | kImageQueued)))
    objHooks.imageEntryLoad(doc->background, view);
  view->textColour = doc->textColor & 0xFFFFFF;
  view->linkText = doc->linkText;
  view->vlinkText = doc->vlinkText;
  ViewClearLinksAndAnchors(view);
  ViewCheckDrawWindow(view);

  if (FramesShown(view)) {
    layoutHooks.frameTreeBuild(view);
  } else {
    ViewRestoreNesting(view, 0, 0, false);
    PushNormal(view);
    view->leftFloats = view->rightFloats = nullptr;
    view->floatBottom = 0;
    view->floatBottomIsLeft = 0;
    view->contentWidth = 0;
    view->centreDepth = 0;
    view->nobrDepth = 0;
    const int mode = view->vparaRoot ? kInlineRelayout : kInlineBuild;
    View* const outerFirst = firstScreenView;
    firstScreenView = !oldLoading && FirstScreenEarly(view, mode) ? view : nullptr;
    ViewBuildVparas(view, nullptr, doc->root, view->layoutTop, mode, nullptr);
    firstScreenView = outerFirst;
    if (!doc->root && view->vparaRoot) {
      VparaFreeList(view, view->vparaRoot);
      view->vparaRoot = nullptr;
    }
    ViewBandsNumber(view);
    int64_t height = view->layoutTop;
    for (vpara* vp = view->vparaRoot; vp; vp = vp->next)
      height = std::max<int64_t>(height, static_cast<int64_t>(vp->y) + vp->height);
    view->documentHeight = Clamp32(height);
    ViewDocHeightWithFloats(view);
    if (layoutHooks.updateScrollbars) layoutHooks.updateScrollbars(view);
    if (view->scrollY != 0 && view->layoutHeight < view->windowHeight / 2) {
      if (layoutHooks.scrollVertical) layoutHooks.scrollVertical(view, 0);
      else view->scrollY = 0;
    }
    ViewRestoreNesting(view, 0, 0, false);
  }
  if (!oldLoading) doc->flags &= ~kDocLoading;
  view->layoutFlags &= ~kLayoutFloatsMoved;
  view->needsFormat = false;
  if (layoutHooks.layoutEnd) layoutHooks.layoutEnd(view);
}

void DocRelayoutViews(DocInfo* doc) {
  if (!doc) return;
  for (View* v = doc->views; v; v = v->nextView) {
    const bool live = layoutHooks.viewIsLive ? layoutHooks.viewIsLive(v)
                                             : (v->kind == kViewKind && v->drawWindow != NULL_WIN);
    if (live) ViewRelayout(v);
  }
}

// ---- The quick re-wrap after typing ------------------------------------------

int ViewTryQuickRewrap(View* view, vpara* vp, Para* para, int32_t from, int32_t to) {
  if (!view || !vp || !para || !para->text) return 0;
  const int32_t delta = to - from;
  const int fontDepth = view->fontDepth, styleDepth = view->styleDepth;
  DocInfo* doc = view->doc;
  const char* text = para->text;
  const char* textEnd = text + para->length;
  auto fail = [&]() {
    ViewRestoreNesting(view, fontDepth, styleDepth, false);
    ViewLineStateForget(view, vp);
    return 0;
  };
  if (PrintMode(view) || !doc || !(doc->flags & kDocSingleParagraphEdit) || vp->lineCount < 1 ||
      vp->lineStart[0] != text || from < 0 || to < 0 || from > para->length || to > para->length)
    return fail();

  PushNormal(view);
  ViewSetupParaStyleChain(view, vp);
  view->nobrDepth = 0;
  view->centreDepth = 0;
  const char* change = text + from;
  int k = 0;
  for (int j = 0; j < vp->lineCount; j++)
    if (vp->lineStart[static_cast<size_t>(j)] <= change) k = j;
  const size_t ki = static_cast<size_t>(k);
  const char* start = vp->lineStart[ki];
  if (start < text || start > textEnd) return fail();

  // Blanks in the attributes of items (FONT SIZE=5) are no places to break.
  bool blankBefore = false;
  for (const char* s = start; s < change;) {
    if (static_cast<unsigned char>(*s) == kTagByte) {
      s += std::max(1, html_item_len(s));
      continue;
    }
    if (LineCharClass(static_cast<unsigned char>(*s)) == 1) blankBefore = true;
    ++s;
  }
  // A change in the first word of a line that follows another decides
  // whether that word, or a part of it, fits at the end of the line before
  // (a shorter word, or a letter typed in front of a picture): the line
  // before may change.
  if (k > 0 && !blankBefore) return fail();
  // The inserted text holds a blank and nothing before it on this line
  // could take the first part: the line before may change.
  if (delta > 0 && !blankBefore)
    for (const char* s = change; s < text + to; s++)
      if (LineCharClass(static_cast<unsigned char>(*s)) == 1) return fail();

  // Keep the lines after the changed one; the breaker writes only line k.
  const int oldCount = vp->lineCount;
  const bool lastLine = k + 1 >= oldCount;
  const char* oldNext = lastLine ? nullptr : vp->lineStart[ki + 1] + delta;
  const int32_t oldY = vp->lineY[ki];
  const int16_t oldAscent = vp->lineAscent[ki], oldDescent = vp->lineDescent[ki];
  const int16_t oldMin = vp->minWidth, oldMax = vp->maxWidth;
  const LineArrays saved = *vp;  // the lines as they were

  ViewStateAtOffset(view, vp, change);
  for (int i = 0; i < vp->objectCount; i++) {
    InlineObject& o = vp->objects[i];
    if (o.para == para && o.offset >= from) o.flags &= ~kObjMet;
  }
  vp->lineGaps[ki] = 0;
  vp->lineWidth[ki] = 0;
  int16_t a = 0, d = 0;
  if (!OnlyObjectsFollow(start)) LineMetrics(view, &a, &d);
  vp->lineAscent[ki] = a;
  vp->lineDescent[ki] = d;
  vp->lineCount = static_cast<int16_t>(k + 1);
  int count = k + 1;
  int32_t y = oldY;
  bool forced = false;
  const char* next = LineBreak(view, vp, &count, start, kInlineRelayout, &y, &forced);

  bool ok = vp->lineCount == k + 1 && count == k + 1;
  if (ok) ok = lastLine ? (next >= textEnd || (next && !*next)) : next == oldNext;
  if (ok) ok = vp->lineY[ki] == oldY && vp->lineAscent[ki] == oldAscent && vp->lineDescent[ki] == oldDescent;
  if (ok) {
    for (vpara* a2 = vp->parent; a2; a2 = a2->parent) {
      if (CodeOf(a2) == TAG_TR) {
        const int indent = k == 0 ? vp->firstIndent : vp->leftIndent;
        if (vp->lineWidth[ki] > vp->lineRight[ki] - vp->lineLeft[ki] - indent) ok = false;
        break;
      }
    }
  }
  // Lines after the changed one come back, their starts shifted.
  const size_t n = static_cast<size_t>(oldCount);
  if (vp->lineStart.size() < n || vp->lineY.size() < n || vp->lineAscent.size() < n ||
      vp->lineDescent.size() < n || vp->lineWidth.size() < n || vp->lineGaps.size() < n ||
      vp->lineLeft.size() < n || vp->lineRight.size() < n || vp->lineFlags.size() < n) {
    static_cast<LineArrays&>(*vp) = saved;
    vp->lineCount = static_cast<int16_t>(oldCount);
    return fail();
  }
  for (size_t j = ki + 1; j < n; j++) {
    vp->lineStart[j] = saved.lineStart[j] + delta;
    vp->lineY[j] = saved.lineY[j];
    vp->lineAscent[j] = saved.lineAscent[j];
    vp->lineDescent[j] = saved.lineDescent[j];
    vp->lineWidth[j] = saved.lineWidth[j];
    vp->lineGaps[j] = saved.lineGaps[j];
    vp->lineLeft[j] = saved.lineLeft[j];
    vp->lineRight[j] = saved.lineRight[j];
    vp->lineFlags[j] = saved.lineFlags[j];
  }
  vp->lineCount = static_cast<int16_t>(oldCount);
  if (!ok) {
    vp->minWidth = oldMin;
    vp->maxWidth = oldMax;
    return fail();
  }
  for (vpara* up = vp->parent; up; up = up->parent) {
    up->minWidth = std::max(up->minWidth, vp->minWidth);
    up->maxWidth = std::max(up->maxWidth, vp->maxWidth);
  }
  view->viewFlags |= kViewFlagSingleLine;
  view->linksStale = true;
  ViewRestoreNesting(view, fontDepth, styleDepth, false);
  ViewLineStateForget(view, vp);
  return 1;
}

// ---- Release -----------------------------------------------------------------

void VparaFreeList(View* view, vpara* first) {
  for (PreviousSeen& k : previousSeen) k = PreviousSeen{};
  // Floats of these vparas may stand in the lists of a table cell that
  // stays: take them out first, while every parent is still there.
  if (view) {
    std::vector<vpara*> pending;
    for (vpara* v = first; v; v = v->next) pending.push_back(v);
    while (!pending.empty()) {
      vpara* v = pending.back();
      pending.pop_back();
      if (v->objects) VparaUnlinkCellFloats(view, v);
      for (vpara* c = v->firstChild; c; c = c->next) pending.push_back(c);
    }
  }
  // Children are spliced in front of the rest of the chain, so any depth
  // is freed without recursion.
  vpara* cur = first;
  while (cur) {
    vpara* next = cur->next;
    if (vpara* child = cur->firstChild) {
      vpara* tail = child;
      while (tail->next) tail = tail->next;
      tail->next = next;
      next = child;
      cur->firstChild = nullptr;
    }
    if (view) {
      VparaReleaseOwned(view, cur);
      if (view->paraCache == cur) view->paraCache = nullptr;
      if (view->drawHint == cur) view->drawHint = nullptr;
    } else {
      delete cur->Table();
      EmbedFreeAll(cur);
    }
    VparaPutSpare(cur);
    cur = next;
  }
}

namespace {
uint32_t layoutsFreed = 0;
}  // namespace

uint32_t ViewLayoutsFreed() { return layoutsFreed; }

void ViewFreeLayout(View* view) {
  if (!view) return;
  ++layoutsFreed;
  ViewLazyLayoutForget(view);
  // The page's chains go with the whole tree; emptied first, nothing walks them.
  view->leftFloats = view->rightFloats = nullptr;
  view->marquees = nullptr;
  view->animatedImages = nullptr;
  view->liveObjects = nullptr;
  VparaFreeList(view, view->vparaRoot);
  view->vparaRoot = nullptr;
  ViewBandsRelease(view);
  view->drawHint = nullptr;
  view->paraCache = nullptr;
  view->leftFloats = view->rightFloats = nullptr;
  view->marquees = nullptr;
  view->animatedImages = nullptr;
  view->liveObjects = nullptr;
  view->measuredLine = nullptr;
  ViewLineStateForgetView(view);
}
