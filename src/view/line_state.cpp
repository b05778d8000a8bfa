// The state of the font and style stacks at the start of any line of a
// laid-out paragraph, with a one-entry cache of the last line asked for.
#include "view/line_state.h"

#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_font.h"
#include "view/stacks.h"
#include "view/view.h"
#include "view/vpara.h"

// Rebuilds the font and style stacks as they stand where a given line of a laid-out paragraph
// begins, so that work can start in the middle of the paragraph. The state comes from replaying
// the tag items from the start of the text up to that line, pushed on top of what the stacks
// already hold. The last result is kept in a single cache entry, as the part above the depths the
// replay started from, and is pushed again when the same line is asked for at the same depths. The
// lookups by position, item or y only choose a line and then take this same path. The cache knows
// paragraphs by address, so it has to be dropped when a paragraph is laid out again or freed.
bool ViewLineStateCacheEnabled = true;

const VparaRare kVparaRareNone{};

// Appends a line with only its start, y and flags set; the other columns keep what the block
// holds, zero in newly added room. Returns false and adds nothing at the line limit or when the
// arrays cannot grow. They grow ten lines at a time: with 10 lines in room for 10, the next call
// makes room for 20.
bool VparaAddLine(vpara* vp, const char* start, int32_t lineY) {
  if (!vp || vp->lineCount >= kVparaMaxLines) return false;
  const size_t n = static_cast<size_t>(vp->lineCount);
  if (vp->lineStart.size() <= n) {
    const size_t cap = n + 10;
    if (!vp->ResizeLines(cap)) return false;
  }
  vp->lineStart[n] = start;
  vp->lineY[n] = lineY;
  vp->lineFlags[n] = 0;
  ++vp->lineCount;
  return true;
}

namespace {

// A state deeper than this above the paragraph's depths is not kept; such
// lines are rebuilt by replaying the items each time.
constexpr size_t kCacheEntries = 256;

// An entry counts only for the same view, paragraph, line and starting depths. The vectors hold
// just the levels above those depths.
struct LineStateCache {
  const View* view = nullptr;
  const vpara* vp = nullptr;
  int line = -1;
  int16_t baseFontDepth = 0;
  int16_t baseStyleDepth = 0;
  uint32_t baseStyleBits = 0;
  std::vector<XvtFont> fonts;  // owned copies
  std::vector<int32_t> bits, colours;
  std::vector<int16_t> html, points, subSup;
  std::vector<uint8_t> pushed;
  int32_t centreDepth = 0;
  int16_t nobrDepth = 0;
  XvtFont windowFont = nullptr;  // owned copy
};

LineStateCache cache;

// The entry owns its font copies, so they are destroyed here before the fields are reset; a plain
// reassignment would leak them.
void CacheClear() {
  for (XvtFont f : cache.fonts) xvt_font_destroy(f);
  if (cache.windowFont) xvt_font_destroy(cache.windowFont);
  cache = LineStateCache();
}

XvtFont Clone(XvtFont f) {
  XvtFont c = xvt_font_create();
  if (c && f) xvt_font_copy(c, f);
  return c;
}

void SetColour(View* view, int32_t rgb) {
  XvtDrawTools t;
  xvt_dwin_get_draw_ctools(view->drawWindow, &t);
  t.pen.color = static_cast<XvtColor>(rgb & 0xFFFFFF);
  t.fore_color = static_cast<XvtColor>(rgb & 0xFFFFFF);
  xvt_dwin_set_draw_ctools(view->drawWindow, &t);
}

void Store(View* view, const vpara* vp, int line, int16_t fontBase, int16_t styleBase, uint32_t baseBits) {
  // Cleared before the checks, so a state that is not kept leaves an empty cache instead of the
  // previous line's entry.
  CacheClear();
  if (view->fontOverflow || view->styleOverflow) return;
  // End tags in the text can pop below the depth the replay began at. Such a state cannot be
  // written as levels on top of the base, and the subtraction below would go negative.
  if (view->fontDepth < fontBase || view->styleDepth < styleBase) return;
  // With a base of 2 and a depth of 5, the three levels 2, 3 and 4 are kept.
  const size_t nf = static_cast<size_t>(view->fontDepth - fontBase);
  const size_t ns = static_cast<size_t>(view->styleDepth - styleBase);
  if (nf > kCacheEntries || ns > kCacheEntries) return;
  for (size_t i = 0; i < nf; i++) cache.fonts.push_back(Clone(view->fontStack[fontBase + i]));
  for (size_t i = 0; i < ns; i++) {
    const size_t d = static_cast<size_t>(styleBase) + i;
    cache.bits.push_back(view->styleBitsStack[d]);
    cache.colours.push_back(view->colourStack[d]);
    cache.html.push_back(view->htmlSizeStack[d]);
    cache.points.push_back(view->pointSizeStack[d]);
    cache.subSup.push_back(view->subSupBaseStack[d]);
    cache.pushed.push_back(view->fontPushedStack[d]);
  }
  XvtFont current = xvt_dwin_get_font(view->drawWindow);
  cache.windowFont = current;
  cache.view = view;
  cache.vp = vp;
  cache.line = line;
  cache.baseFontDepth = fontBase;
  cache.baseStyleDepth = styleBase;
  cache.baseStyleBits = baseBits;
  cache.centreDepth = view->centreDepth;
  cache.nobrDepth = view->nobrDepth;
}

void Restore(View* view) {
  for (XvtFont f : cache.fonts) {
    // The stack gets its own copies, because the cache keeps its fonts for the next hit. Fonts are
    // appended while the style arrays are indexed by depth, so the font stack must be exactly as
    // long as fontDepth here.
    view->fontStack.push_back(Clone(f));
    ++view->fontDepth;
  }
  const size_t need = static_cast<size_t>(view->styleDepth) + cache.bits.size();
  if (view->styleBitsStack.size() < need) {
    // Grows with 20 levels to spare: at depth 3 with 4 cached levels, 7 are needed and 27 are
    // made. Only the first array's size is tested, so the six must stay equally long.
    const size_t n = need + 20;
    view->styleBitsStack.resize(n);
    view->colourStack.resize(n);
    view->htmlSizeStack.resize(n);
    view->pointSizeStack.resize(n);
    view->subSupBaseStack.resize(n);
    view->fontPushedStack.resize(n);
  }
  // The base bits are taken over only when the stacks were empty; otherwise they belong to the
  // levels already below.
  if (view->styleDepth == 0 && !cache.bits.empty()) view->baseStyleBits = cache.baseStyleBits;
  for (size_t i = 0; i < cache.bits.size(); i++) {
    const size_t d = static_cast<size_t>(view->styleDepth);
    view->styleBitsStack[d] = cache.bits[i];
    view->colourStack[d] = cache.colours[i];
    view->htmlSizeStack[d] = cache.html[i];
    view->pointSizeStack[d] = cache.points[i];
    view->subSupBaseStack[d] = cache.subSup[i];
    view->fontPushedStack[d] = cache.pushed[i];
    ++view->styleDepth;
  }
  // These two are the full values at the line's start, not differences from the base, so they are
  // assigned and not added.
  view->centreDepth = cache.centreDepth;
  view->nobrDepth = cache.nobrDepth;
  // No tag is applied on this path, so the window's font and colour are set by hand to match the
  // top of the stacks, and the measure caches are dropped because the font has changed.
  xvt_dwin_set_font(view->drawWindow, cache.windowFont);
  SetColour(view, view->styleDepth > 0 ? view->colourStack[view->styleDepth - 1] : view->textColour);
  ViewForgetMeasureCaches();
}

}  // namespace

void ViewSetLineState(View* view, vpara* vp, int line) {
  if (!view || !vp || line <= 0) return;
  const bool enabled = ViewLineStateCacheEnabled;
  if (enabled && cache.view == view && cache.vp == vp && cache.line == line &&
      cache.baseFontDepth == view->fontDepth && cache.baseStyleDepth == view->styleDepth &&
      !view->fontOverflow && !view->styleOverflow) {
    Restore(view);
    return;
  }
  const char* text = vp->para ? vp->para->text : nullptr;
  if (!text) return;
  // A line past the last one stands for the end of the text, so the whole paragraph is replayed; a
  // start outside the text is treated the same way.
  const char* end = line < vp->lineCount ? vp->lineStart[static_cast<size_t>(line)]
                                         : text + (vp->para->length);
  const char* textEnd = text + vp->para->length;
  if (!end || end < text || end > textEnd) end = textEnd;
  // Read before the replay, which moves the depths; the cache stores what lies above them.
  const int16_t fontBase = view->fontDepth;
  const int16_t styleBase = view->styleDepth;
  const uint32_t baseBits = view->baseStyleBits;
  ViewApplyTagsUpTo(view, text, end);
  if (enabled) Store(view, vp, line, fontBase, styleBase, styleBase == 0 ? view->baseStyleBits : baseBits);
}

void ViewStateAtOffset(View* view, vpara* vp, const char* pos) {
  if (!view || !vp) return;
  int line = 0;
  for (int k = 0; k < vp->lineCount; k++)
    if (vp->lineStart[static_cast<size_t>(k)] <= pos) line = k;
  ViewSetLineState(view, vp, line);
}

int VparaLineAtItem(const vpara* vp, const char* pos) {
  int line = 0;
  for (int k = 0; k < vp->lineCount; k++)
    if (vp->lineStart[static_cast<size_t>(k)] <= pos) line = k;
  // A rule at the start of a line belongs to the line before it.
  if (line > 0 && pos == vp->lineStart[static_cast<size_t>(line)] && pos && *pos == '\x7f' &&
      html_item_code(pos) == TAG_HR)
    --line;
  return line;
}

void ViewStateAtItem(View* view, vpara* vp, const char* pos) {
  if (!view || !vp) return;
  ViewSetLineState(view, vp, VparaLineAtItem(vp, pos));
}

void ViewStateAtY(View* view, vpara* vp, int32_t y) {
  if (!view || !vp) return;
  int line = 0;
  for (int k = 0; k < vp->lineCount; k++)
    if (vp->lineY[static_cast<size_t>(k)] <= y) line = k;
  ViewSetLineState(view, vp, line);
}

void ViewLineStateForget(View* view, vpara* vp) {
  if (cache.view == view && cache.vp == vp) CacheClear();
}

void ViewLineStateForgetAll() { CacheClear(); }

void ViewLineStateForgetView(View* view) {
  if (cache.view == view) CacheClear();
}

void ViewRestoreLineStart(View* view, int savedFontDepth, int savedStyleDepth, int lowestStyleDepth, vpara* vp,
                          const char* end) {
  if (!view) return;
  // Popping back is enough only if the saved levels are still there. With a saved style depth of
  // 3, a line that fell to 2 and rose to 3 again has the right depth but a different top level, so
  // the state is rebuilt from the paragraph's own depths by replaying the text up to `end`.
  if (view->fontDepth < savedFontDepth || view->styleDepth < savedStyleDepth || lowestStyleDepth < savedStyleDepth) {
    ViewRestoreNesting(view, view->paraFontDepth, view->paraStyleDepth, false);
    const char* text = vp && vp->para ? vp->para->text : nullptr;
    if (text && end && end >= text && end <= text + vp->para->length) ViewApplyTagsUpTo(view, text, end);
    return;
  }
  ViewRestoreNesting(view, savedFontDepth, savedStyleDepth, false);
}
