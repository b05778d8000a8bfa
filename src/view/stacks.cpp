// The font stack and the style stack of a view, and the tag-to-style maps.
#include "view/stacks.h"

#include <cstdlib>

#include "base/internal_error.h"
#include "base/mem.h"
#include "document/colour.h"
#include "html/lhtml.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_font.h"
#include "view/view.h"

// Keeps the font, style bits, colour and size of a view's drawing window in step with nested page
// markup. A push saves what the window has before changing it, and the matching pop puts it back,
// so the two must pair up in last-in, first-out order. Fonts and emphasis have separate stacks,
// and past the depth limit both count pushes instead of making them. The blank width and font
// metrics are cached for one view at a time, so font changes here drop the caches. Two lookups
// turn tag codes into style sheet indices.
bool ViewUndoReplaying = false;

namespace {

constexpr int kLadder[12] = {6, 7, 8, 9, 10, 12, 14, 18, 20, 24, 28, 36};
constexpr size_t kGrow = 20;
// Deeper nesting than this is treated as page garbage: the stacks stop
// growing and the extra pushes are balanced by no-op pops.
constexpr int kMaxDepth = 30000;

// The caches are keyed by the view pointer alone, not by its font. A font change that does not
// call ForgetCaches would leave later measurements returning the old font's numbers.
const View* cachedBlankView = nullptr;
int cachedBlank = 0;
const View* cachedMetricsView = nullptr;
int cachedLeading = 0, cachedAscent = 0, cachedDescent = 0;

void ForgetCaches() {
  cachedBlankView = nullptr;
  cachedMetricsView = nullptr;
}

void Report(View* view, const char* text) {
  if (ViewUndoReplaying) return;
  ViewReportLayoutError(view, text);
}

void SetColour(View* view, int32_t rgb) {
  XvtDrawTools t;
  xvt_dwin_get_draw_ctools(view->drawWindow, &t);
  t.pen.color = static_cast<XvtColor>(rgb & 0xFFFFFF);
  t.fore_color = static_cast<XvtColor>(rgb & 0xFFFFFF);
  xvt_dwin_set_draw_ctools(view->drawWindow, &t);
}

}  // namespace

void ViewForgetMeasureCaches() { ForgetCaches(); }

void ViewReportLayoutError(View* view, const char* text) {
  if (view && view->layoutErrorReported) {
    DebugLog("layout: %s\n", text);
    return;
  }
  if (view) view->layoutErrorReported = true;
  ReportInternalError(text);
}

void ViewLayoutErrorsReset(View* view) {
  if (view) view->layoutErrorReported = false;
}

// Finds the ladder size nearest to s, a tie going to the smaller one, then moves n places and
// stops at either end. For s = 16 and n = 1 the search stops at 18, the tie picks 14, and the
// result is 18; for s = 40 and n = -1 it starts from 36 and gives 28.
int ViewSizeStep(int s, int n) {
  int i = 0;
  while (i < 12 && kLadder[i] < s) ++i;
  if (i == 12) {
    i = 11;
  } else if (i > 0 && s - kLadder[i - 1] <= kLadder[i] - s) {
    --i;
  }
  i += n;
  if (i < 0) i = 0;
  if (i > 11) i = 11;
  return kLadder[i];
}

// Past the limit a push is counted instead of made, so that the matching
// pop stays balanced.
bool FontRefused(View* view) {
  if (view->fontDepth < kMaxDepth) return false;
  if (view->fontOverflow++ == 0) Report(view, "Font nesting is too deep");
  return true;
}

void ViewPushFont(View* view, XvtFont font) {
  if (FontRefused(view)) return;
  const uint32_t outer = xvt_dwin_get_font_style(view->drawWindow);
  view->fontStack.push_back(xvt_dwin_get_font(view->drawWindow));
  ++view->fontDepth;
  xvt_dwin_set_font(view->drawWindow, font);
  // Inside another pushed font, a font with neither bold nor italic takes on the surrounding
  // style, so plain type nested in bold text stays bold. A font with either bit keeps its own
  // style.
  if (view->fontDepth >= 2 && font && (xvt_font_get_style(font) & 0x3) == 0)
    xvt_dwin_set_font_style(view->drawWindow, outer);
  ForgetCaches();
}

void ViewPushFontRelative(View* view, XvtFont font) {
  if (FontRefused(view)) return;
  const long base = xvt_dwin_get_font_size(view->drawWindow);
  ViewPushFont(view, font);
  // The font's size counts as relative to 12 points: a 10-point font pushed while the text is at
  // 18 gives 10 + 18 - 12 = 16.
  long size = xvt_font_get_size(font) + base - 12;
  if (size < 1) size = 1;
  xvt_dwin_set_font_size(view->drawWindow, size);
}

void ViewPushFontFamily(View* view, XvtFont font) {
  if (FontRefused(view)) return;
  const long size = xvt_dwin_get_font_size(view->drawWindow);
  ViewPushFont(view, font);
  xvt_dwin_set_font_size(view->drawWindow, size);
}

void ViewPushFontPlain(View* view, XvtFont font) {
  if (FontRefused(view)) return;
  view->fontStack.push_back(xvt_dwin_get_font(view->drawWindow));
  ++view->fontDepth;
  xvt_dwin_set_font(view->drawWindow, font);
  ForgetCaches();
}

void ViewPushFontSame(View* view) {
  if (FontRefused(view)) return;
  view->fontStack.push_back(xvt_dwin_get_font(view->drawWindow));
  ++view->fontDepth;
}

void ViewPopFont(View* view) {
  // Refused pushes were the innermost ones, so their pops come first and must leave the window
  // untouched.
  if (view->fontOverflow > 0) {
    --view->fontOverflow;
    return;
  }
  if (view->fontDepth < 1 || view->fontStack.empty()) {
    Report(view, "Font nesting has reached an impossible state");
    return;
  }
  XvtFont saved = view->fontStack.back();
  view->fontStack.pop_back();
  --view->fontDepth;
  xvt_dwin_set_font(view->drawWindow, saved);
  xvt_font_destroy(saved);
  ForgetCaches();
}

void ViewPushStyle(View* view, uint32_t bits, const char* colourText, int size, int mode) {
  const size_t d = static_cast<size_t>(view->styleDepth);
  if (d >= kMaxDepth) {
    if (view->styleOverflow++ == 0) Report(view, "Emphasis nesting is too deep");
    return;
  }
  if (view->styleBitsStack.size() <= d) {
    const size_t n = d + kGrow;
    view->styleBitsStack.resize(n);
    view->colourStack.resize(n);
    view->htmlSizeStack.resize(n);
    view->pointSizeStack.resize(n);
    view->subSupBaseStack.resize(n);
    view->fontPushedStack.resize(n);
  }
  XvtWindow w = view->drawWindow;
  const long points = xvt_dwin_get_font_size(w);
  view->pointSizeStack[d] = static_cast<int16_t>(points);
  view->subSupBaseStack[d] = d ? view->subSupBaseStack[d - 1] : 0;
  const uint32_t below = d ? static_cast<uint32_t>(view->styleBitsStack[d - 1]) : xvt_dwin_get_font_style(w);
  if (d == 0) view->baseStyleBits = below;
  // Subscript (0x10000) or superscript (0x20000) shrinks the text on the first such level only;
  // one nested in another keeps the reduced size. 12 points become 10, and below 12 one point is
  // taken off. pointSizeStack already holds the unreduced size, so the pop restores it.
  if ((bits & 0x30000) && (d == 0 || !(below & 0x30000))) {
    view->subSupBaseStack[d] = static_cast<int16_t>(points);
    long shrunk = points >= 24 ? 18 : points >= 18 ? 14 : points >= 14 ? 12 : points >= 12 ? 10 : points - 1;
    if (shrunk < 1) shrunk = 1;
    xvt_dwin_set_font_size(w, shrunk);
  }
  const uint32_t cumulative = bits | below;
  view->styleBitsStack[d] = static_cast<int32_t>(cumulative);
  const bool printing = view->layoutFlags & (1u << 21);
  if (!colourText || printing) {
    view->colourStack[d] = d ? view->colourStack[d - 1] : view->textColour;
  } else {
    view->colourStack[d] = ColourFromStyle(colourText, false) & 0xFFFFFF;
    SetColour(view, view->colourStack[d]);
  }
  const int h = d ? view->htmlSizeStack[d - 1] : 3;
  // A mode of 1 or -1 makes size relative to the enclosing level, 0 makes it absolute, and size 0
  // keeps the enclosing level. From level 3, size 1 with mode -1 gives 2, and size 5 with mode 0
  // gives 5.
  int html = (mode != 0 || size == 0) ? h + size * mode : size;
  if (html < 1) html = 1;
  if (html > 7) html = 7;
  view->htmlSizeStack[d] = static_cast<int16_t>(html);
  if (cumulative != xvt_dwin_get_font_style(w)) xvt_dwin_set_font_style(w, cumulative);
  if (html != h) xvt_dwin_set_font_size(w, ViewSizeStep(static_cast<int>(xvt_dwin_get_font_size(w)), html - h));
  ForgetCaches();
  view->fontPushedStack[d] = 0;
  ++view->styleDepth;
}

void ViewPopStyle(View* view) {
  if (view->styleOverflow > 0) {
    --view->styleOverflow;
    return;
  }
  if (view->styleDepth < 1) {
    Report(view, "Emphasis nesting has reached an impossible state");
    return;
  }
  XvtWindow w = view->drawWindow;
  // After the decrement d is the closing level: its saved point size is restored, while style and
  // colour come from the level below it.
  const size_t d = static_cast<size_t>(--view->styleDepth);
  int32_t colour = view->textColour;
  // At depth 0 the window gets back the style it had before the first push,
  // so bits of a closed element do not stay on the text after it.
  const uint32_t bits = d > 0 ? static_cast<uint32_t>(view->styleBitsStack[d - 1]) : view->baseStyleBits;
  if (bits != xvt_dwin_get_font_style(w)) xvt_dwin_set_font_style(w, bits);
  if (d > 0) colour = view->colourStack[d - 1];
  SetColour(view, colour);
  xvt_dwin_set_font_size(w, view->pointSizeStack[d]);
  ForgetCaches();
}

// Pops down to the given depths and never pushes, so depths above the current ones have no effect.
// Styles go first because ViewPopStyle writes style and size to the window's current font; the
// saved fonts are then put back over that.
void ViewRestoreNesting(View* view, int fontDepth, int styleDepth, bool check) {
  if (view->fontDepth == fontDepth && view->styleDepth == styleDepth) return;
  if (check && !ViewUndoReplaying) Report(view, "Brelvo font nesting has reached another impossible state");
  while (view->styleDepth > styleDepth) ViewPopStyle(view);
  while (view->fontDepth > fontDepth) ViewPopFont(view);
}

void ViewStacksFree(View* view) {
  for (XvtFont f : view->fontStack) xvt_font_destroy(f);
  view->fontStack.clear();
  view->fontDepth = 0;
  view->styleDepth = 0;
  view->fontOverflow = 0;
  view->styleOverflow = 0;
}

// The results follow ParaStyleIndex, with 0, the normal paragraph, for codes that have no style of
// their own. TAG_H1 and the five codes after it are taken to be consecutive.
int TagParaStyle(int code) {
  switch (code) {
    case TAG_BLOCKQUOTE: return 7;
    case TAG_LISTING: return 10;
    case TAG_PRE:
    case TAG_PLAINTEXT: return 8;
    case TAG_ADDRESS: return 11;
    case TAG_DIV: return 9;
    case TAG_TH: return 13;
    case TAG_TD: return 12;
    default: break;
  }
  if (code >= TAG_H1 && code <= TAG_H1 + 4) return code - TAG_H1 + 1;
  if (code == TAG_H1 + 5 || code == TAG_H7) return 6;
  return 0;
}

// The results index charStyles in the order of kCharStyleKeys. The table is built on the first
// call, with -1 marking unknown codes because 0 is a real style (bold). An unknown code is
// reported and treated as style 0.
int TagCharStyle(int code) {
  struct Row {
    const char* name;
    int style;
  };
  static const Row rows[] = {
      {"A", 16},      {"B", 0},      {"ACRONYM", 0}, {"ABBREV", 0}, {"I", 1},      {"AU", 1},
      {"PERSON", 1},  {"U", 2},      {"TT", 3},      {"CITE", 4},   {"CODE", 5},   {"XMP", 5},
      {"DFN", 6},     {"EM", 7},     {"INS", 8},     {"KBD", 9},    {"S", 10},     {"STRIKE", 10},
      {"DEL", 10},    {"SAMP", 11},  {"STRONG", 12}, {"SUB", 13},   {"SUP", 14},   {"VAR", 15},
  };
  static int byCode[256];
  static bool built = false;
  if (!built) {
    for (int& v : byCode) v = -1;
    for (const Row& r : rows) {
      const int c = html_tag_code(r.name);
      if (c >= 0 && c < 256) byCode[c] = r.style;
    }
    built = true;
  }
  if (code >= 0 && code < 256 && byCode[code] >= 0) return byCode[code];
  ReportInternalError("Unknown style tag");
  return 0;
}

int ViewBlankWidth(View* view) {
  if (cachedBlankView != view) {
    cachedBlank = xvt_dwin_get_text_width(view->drawWindow, " ", 1);
    cachedBlankView = view;
  }
  return cachedBlank;
}

void ViewFontMetrics(View* view, int* leading, int* ascent, int* descent) {
  if (cachedMetricsView != view) {
    xvt_dwin_get_font_metrics(view->drawWindow, &cachedLeading, &cachedAscent, &cachedDescent);
    cachedMetricsView = view;
  }
  if (leading) *leading = cachedLeading;
  if (ascent) *ascent = cachedAscent;
  if (descent) *descent = cachedDescent;
}
