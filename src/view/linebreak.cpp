// Breaking the text of a paragraph into lines: words, break points, NOBR and
// WBR, soft hyphens, BR, HR, TAB, SPACER, inline objects and floats beside a
// line; the measuring cache the drawing code shares; the line arrays.
#include "view/layout.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "base/mem.h"
#include "document/paras.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_font.h"
#include "view/floats.h"
#include "view/inline_object.h"
#include "view/line_state.h"
#include "view/spacing.h"
#include "view/stacks.h"
#include "view/style.h"
#include "view/view.h"
#include "view/vpara.h"

// Breaks a paragraph's text into lines, one call of LineBreak per line, and fills that line's
// width, height, margins and blank count. A line is walked item by item and word by word: a
// measured word stays pending until the next boundary shows whether it fits, and when it does not,
// the line goes back to the last break point and restores the state saved there. Tag items change
// the view's font and style stacks on the way, so each line depends on the stacks its predecessor
// left. Rules, floats and inline objects can move, split or narrow the line being built. The
// widths measured go into a shared cache that describes one line of one view at a time.
LineMeasureCache lineMeasureCache;

namespace {

// Widths summed along a line saturate here instead of wrapping.
constexpr int64_t kWidthCap = 1 << 30;

int Sat(int64_t v) {
  if (v > kWidthCap) return static_cast<int>(kWidthCap);
  if (v < -kWidthCap) return static_cast<int>(-kWidthCap);
  return static_cast<int>(v);
}

// The line columns are 16 bits wide; a width of 40000 is stored as 32767 instead of wrapping to a
// negative number.
int16_t To16(int64_t v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<int16_t>(v);
}

bool IsItem(const char* p) { return p && static_cast<unsigned char>(*p) == kTagByte; }

// The element code of a tag item; *end tells an end tag.
int ItemCode(const char* p, bool* end) {
  int code = html_item_code(p);
  *end = code == TAG_END;
  // An end tag is an item of its own code whose first data byte names the element it closes;
  // without that byte the code is -1.
  if (*end) code = html_item_attr_len(p) >= 1 ? static_cast<unsigned char>(p[4]) : -1;
  return code;
}

int NobrCode() {
  static const int code = html_tag_code("NOBR");
  return code;
}
int WbrCode() {
  static const int code = html_tag_code("WBR");
  return code;
}

// Gives 0 for an empty stack, and also when the depth has run past the levels actually stored.
uint32_t TopStyleBits(const View* view) {
  if (view->styleDepth <= 0 || view->styleBitsStack.size() < static_cast<size_t>(view->styleDepth)) return 0;
  return static_cast<uint32_t>(view->styleBitsStack[static_cast<size_t>(view->styleDepth - 1)]);
}

const char* SkipBlanks(const char* p) {
  while (LineCharClass(static_cast<unsigned char>(*p)) == 1) ++p;
  return p;
}

// Offset of a position in the paragraph's text (0 when unknown).
int32_t OffsetIn(const vpara* vp, const char* p) {
  if (!vp || !vp->para || !vp->para->text || p < vp->para->text) return 0;
  return static_cast<int32_t>(p - vp->para->text);
}

// Whether only blanks and invisible tag items lie between two positions (to
// the end of the text when `to` is null). Item headers may hold NUL bytes,
// so the walk steps over whole items and stops only at a NUL between them.
bool OnlyBlanksAndInvisible(const char* from, const char* to) {
  const char* p = from;
  while (p && (!to || p < to) && *p) {
    const int cls = LineCharClass(static_cast<unsigned char>(*p));
    if (cls == 1) {
      ++p;
    } else if (cls == 2) {
      if (ParaItemVisible(p)) return false;
      const int n = html_item_len(p);
      // An item of length 0 still advances by one byte, or the walk would not end.
      p += n > 0 ? n : 1;
    } else {
      return false;
    }
  }
  return true;
}

// Whether anything but blanks and invisible items follows in the text.
bool VisibleFollows(const char* p) { return !OnlyBlanksAndInvisible(p, nullptr); }

// The NUL that ends the text at p (item headers may hold NUL bytes).
const char* TextEnd(const char* p) {
  while (*p) {
    const int n = IsItem(p) ? html_item_len(p) : 1;
    p += n > 0 ? n : 1;
  }
  return p;
}

// Objects of a paragraph are made once in a build pass; a line walked again
// (after backing up to a break point, or moved below a float) finds the
// objects it already made instead of making them twice.
struct BuildMark {
  const vpara* vp = nullptr;
  const char* text = nullptr;
  // Just past the start of the furthest object item met so far in this text.
  const char* upTo = nullptr;
};
BuildMark buildMark;

int ObjectMode(const vpara* vp, const char* item, int mode) {
  if (mode != kInlineBuild) return mode;
  const char* text = vp->para ? vp->para->text : nullptr;
  if (buildMark.vp != vp || buildMark.text != text || !buildMark.upTo || item < text) {
    buildMark = BuildMark{vp, text, nullptr};
  }
  // Items in front of the mark already have their object and are only laid out again. With objects
  // at offsets 10 and 40, building the second sets the mark to 41; if the line then backs up and
  // meets offset 40 again, it gets the relayout mode.
  if (buildMark.upTo && item < buildMark.upTo) return kInlineRelayout;
  buildMark.upTo = item + 1;
  return mode;
}

// Makes room for line index `li` and stores its start, y, metrics and band.
bool OpenLine(View* view, vpara* vp, int li, const char* start, int32_t y, int ascent, int descent) {
  if (!VparaGrowLines(li, vp)) return false;
  const size_t l = static_cast<size_t>(li);
  vp->lineStart[l] = start;
  vp->lineY[l] = y;
  vp->lineAscent[l] = To16(ascent);
  vp->lineDescent[l] = To16(descent);
  vp->lineWidth[l] = 0;
  vp->lineGaps[l] = 0;
  vp->lineFlags[l] = 0;
  const int32_t top = vp->y + y;
  int right = 0;
  // The margins are asked for the whole height of the line, since a float may reach into only part
  // of it. They hold for these metrics; a caller that changes the height has to ask again.
  const int left = ViewMarginsAt(view, vp, top, top + ascent + descent, start, &right);
  vp->lineLeft[l] = To16(left);
  vp->lineRight[l] = To16(right);
  if (vp->lineCount < li + 1) vp->lineCount = static_cast<int16_t>(li + 1);
  return true;
}

void RaiseMaxWidth(View* view, vpara* vp, int64_t width) {
  // While tables are being placed the paragraph's maximum width is left as it is.
  if (view->layoutFlags & kLayoutPlacingTables) return;
  if (width > vp->maxWidth) vp->maxWidth = To16(width);
}

// What a break point keeps: where the line may end and the line's state there.
struct BreakPoint {
  bool set = false;
  const char* pos = nullptr;
  uint8_t flag = 0;
  int16_t ascent = 0;
  int16_t descent = 0;
  int16_t gaps = 0;
  int fontDepth = 0;
  int styleDepth = 0;
  // The width of the line up to this point, without the blank that follows it.
  int committed = 0;
  int16_t nobrDepth = 0;
  int32_t centreDepth = 0;
  // The cache counts let the runs and objects measured after the break be dropped again; they
  // belong to the next line.
  int16_t runCount = 0;
  int16_t objectCount = 0;
  // Head of the list of waiting floats at this point; going back to it takes off those met later,
  // which the next line meets again.
  InlineObject* pending = nullptr;
};

}  // namespace

// ---- The measuring cache -----------------------------------------------------

void LineMeasureCacheReset(View* view, const char* line) {
  lineMeasureCache.view = view;
  lineMeasureCache.runCount = 0;
  lineMeasureCache.objectCount = 0;
  // The cache is tied to its line from both sides: it names the view, and the view names the line.
  // Clearing measuredLine is therefore enough to make it invalid.
  if (view) view->measuredLine = line;
}

void LineMeasureCacheAddRun(View* view, int width, int length) {
  LineMeasureCache& c = lineMeasureCache;
  if (!view || c.view != view) return;
  if (length < 0 || length > 32767) {
    view->measuredLine = nullptr;  // a run the cache cannot describe
    return;
  }
  c.runWidth[c.runCount] = To16(width);
  c.runLength[c.runCount] = static_cast<int16_t>(length);
  // The entry that fills the array empties the list and marks the cache invalid, so the index
  // stays within 256 and a line with that many runs is measured again when drawn.
  if (++c.runCount >= 256) {
    c.runCount = 0;
    view->measuredLine = nullptr;
  }
}

void LineMeasureCacheAddObject(View* view, int width) {
  LineMeasureCache& c = lineMeasureCache;
  if (!view || c.view != view) return;
  c.objectWidth[c.objectCount] = To16(width);
  if (++c.objectCount >= 256) {
    c.objectCount = 0;
    view->measuredLine = nullptr;
  }
}

bool LineMeasureCacheValid(const View* view, const char* line) {
  return view && line && lineMeasureCache.view == view && view->measuredLine == line;
}

// ---- Measuring and classifying ------------------------------------------------

int ViewTextWidth(XvtWindow win, const char* text, int len) {
  if (!text || len <= 0) return 0;
  if (len > 1024) len = 1024;
  return xvt_dwin_get_text_width(win, text, len);
}

int LineCharClass(unsigned char c) {
  if (c == 0) return 0;
  if (c == ' ' || c == '\t' || c == '\n' || c == '\r') return 1;
  if (c == 0x7F) return 2;
  return 3;
}

// With no indent and a blank 5 wide, the stops are 18, 58, 98 and so on. An x of 10 goes to 18, 57
// goes to 58, and an x already on the stop at 58 moves on to 98, so a tab from the first stop
// onward has a width.
int ViewPreTabStop(View* view, vpara* vp, int x) {
  int64_t step = view ? 8 * static_cast<int64_t>(ViewBlankWidth(view)) : 8;
  if (step < 1) step = 1;
  const int64_t origin = (vp ? vp->leftIndent : 0) + 18;
  if (x < origin) return static_cast<int>(origin);
  const int64_t k = (x - origin) / step + 1;
  return Sat(origin + k * step);
}

int ViewBaselineShift(View* view) {
  if (!view || view->styleDepth <= 0) return 0;
  const uint32_t bits = TopStyleBits(view);
  if (!(bits & (kStyleSubscript | kStyleSuperscript))) return 0;
  const size_t top = static_cast<size_t>(view->styleDepth - 1);
  if (view->subSupBaseStack.size() <= top) return 0;
  const long base = view->subSupBaseStack[top];
  const long now = xvt_dwin_get_font_size(view->drawWindow);
  long shift = base - now;
  // A font that is not smaller than the base gives no shift. From a base of 12 and a size of 8,
  // subscript gives 4 and superscript -4.
  if (shift < 0) shift = 0;
  if (shift > 1000) shift = 1000;
  return (bits & kStyleSubscript) ? static_cast<int>(shift) : -static_cast<int>(shift);
}

const char* LineMeasureItem(View* view, const char* item, vpara* vp, int lineCount) {
  if (!item || !*item) return item;
  if (!IsItem(item)) return item + 1;
  bool end = false;
  const int code = ItemCode(item, &end);
  // A rule is stepped over without touching the stacks or the line's metrics; HrLayout sets the
  // height of its line.
  if (code == TAG_HR && !end) {
    const int n = html_item_len(item);
    return item + (n > 0 ? n : 1);
  }
  const char* after = ViewApplyInlineTag(view, item);
  if (!after || after <= item) after = item + html_item_len(item);
  const int li = lineCount - 1;
  // When the item ends the text, nothing follows in the new font, so the line is not made taller
  // for it.
  if (!*after || !vp || li < 0 || li >= vp->lineCount || static_cast<size_t>(li) >= vp->lineAscent.size()) return after;
  int leading = 0, ascent = 0, descent = 0;
  ViewFontMetrics(view, &leading, &ascent, &descent);
  // Leading is counted in the descent, as everywhere in the line metrics.
  descent += leading;
  const uint32_t bits = TopStyleBits(view);
  if (bits & (kStyleSubscript | kStyleSuperscript)) {
    if (bits & (kStyleUnderline | kStyleDashedUnderline)) {
      if (descent < 1) descent = 1;
      else if (descent == 1) descent = 2;
    }
    // A superscript shift of -4 turns ascent 7 and descent 2 into 11 and -2, and the descent is
    // then held at 0. A subscript shift moves the height the other way.
    const int shift = ViewBaselineShift(view);
    ascent -= shift;
    descent += shift;
    if (ascent < 0) ascent = 0;
    if (descent < 0) descent = 0;
  }
  const size_t l = static_cast<size_t>(li);
  // Metrics only grow here; LineBreak puts back the smaller ones when it returns to a break point.
  if (ascent > vp->lineAscent[l]) vp->lineAscent[l] = To16(ascent);
  if (descent > vp->lineDescent[l]) vp->lineDescent[l] = To16(descent);
  if (bits & kStyleChangeBars) vp->lineFlags[l] |= kLineChangeBar;
  return after;
}

// ---- Rules ------------------------------------------------------------------

int HrLayout(View* view, vpara* vp, int lineCount, int32_t* y, const char* item, int committed, int pending,
             int available, const char* breakPoint, int extra) {
  // Gives the rule a line of its own and returns that line's 1-based number, with *y at its top.
  // The line in front is finished first, so one call can add up to two lines. Bad arguments return
  // lineCount unchanged.
  if (!view || !vp || !y || !item || lineCount < 1 || lineCount > vp->lineCount) return lineCount;
  char buf[40] = "";
  int thickness = 2;
  // A SIZE that does not begin with a digit keeps the default thickness of 2. Reading stops once
  // the value passes 400, so a long number cannot overflow, and the result is held to 1 to 400.
  if (html_item_attr(item, buf, sizeof buf, "SIZE") && buf[0] >= '0' && buf[0] <= '9') {
    long v = 0;
    for (const char* s = buf; *s >= '0' && *s <= '9' && v <= 400; ++s) v = v * 10 + (*s - '0');
    thickness = static_cast<int>(v);
  }
  if (thickness < 1) thickness = 1;
  if (thickness > 400) thickness = 400;
  const StyleSheet* sheet = view->styleSheet ? view->styleSheet : BuiltinStyleSheet();
  const int64_t dpi = view->dpiY > 0 && view->dpiY < 10000 ? view->dpiY : 96;
  int64_t above = sheet ? static_cast<int64_t>(sheet->hrSpaceAbove) * dpi / 72 : 0;
  int64_t below = (sheet ? sheet->hrSpaceBelow : 0) + static_cast<int64_t>(thickness) * dpi / 72;
  // A sheet may give negative spacing; the rule's line never gets a
  // negative height.
  if (above < 0) above = 0;
  if (below < 0) below = 0;

  int li = lineCount - 1;
  size_t l = static_cast<size_t>(li);
  // With nothing visible in front of the rule, it takes over the current line instead of leaving
  // an empty one above it.
  const bool atStart = committed + pending <= 0 && OnlyBlanksAndInvisible(vp->lineStart[l], item);
  if (!atStart) {
    // Finish the line in front of the rule, split at the break point when
    // the pending part does not fit behind the committed one.
    if (vp->lineCount >= kVparaMaxLines) return lineCount;  // no room for the rule's line
    // With 200 committed, 80 pending, a blank of 5 and 250 available, the sum of 285 is too wide:
    // the line ends at 200 and the pending 80 gets a line of its own. The split needs room for two
    // more lines, that one and the rule's.
    const bool split = committed > 0 && static_cast<int64_t>(committed) + pending + extra > available && breakPoint &&
                       breakPoint > vp->lineStart[l] && breakPoint <= item && vp->lineCount + 1 < kVparaMaxLines;
    if (split) {
      vp->lineWidth[l] = To16(committed);
      RaiseMaxWidth(view, vp, static_cast<int64_t>(committed) + vp->leftIndent);
      *y += vp->lineAscent[l] + vp->lineDescent[l];
      int leading = 0, ascent = 0, descent = 0;
      ViewFontMetrics(view, &leading, &ascent, &descent);
      if (!OpenLine(view, vp, li + 1, breakPoint, *y, ascent, descent + leading)) return li + 1;
      ++li;
      l = static_cast<size_t>(li);
      vp->lineGaps[l] = 1;
      vp->lineWidth[l] = To16(pending);
      RaiseMaxWidth(view, vp, static_cast<int64_t>(pending) + vp->leftIndent);
    } else {
      const int64_t w = static_cast<int64_t>(committed) + pending;
      vp->lineWidth[l] = To16(w);
      vp->lineGaps[l] = 1;
      RaiseMaxWidth(view, vp, w + vp->leftIndent);
    }
    *y += vp->lineAscent[l] + vp->lineDescent[l];
    // Opened with no height, since the spacing is not known yet; the metrics and margins are
    // stored further down.
    if (!OpenLine(view, vp, li + 1, item, *y, 0, 0)) return li + 1;
    ++li;
    l = static_cast<size_t>(li);
  }
  if (html_item_attr(item, buf, sizeof buf, "CLEAR"))
    above += ViewClearHeight(view, vp, OffsetIn(vp, item), vp->y + *y, buf);
  // For a rule that opens the first paragraph of a list item, the space above is at least the
  // height of the current font's ascent.
  if (li == 0 && vp->para && vp->para->parent && vp->para->parent->code == TAG_LI &&
      vp->para->parent->child == vp->para) {
    int ascent = 0;
    ViewFontMetrics(view, nullptr, &ascent, nullptr);
    if (above < ascent) above = ascent;
  }
  vp->lineY[l] = *y;
  vp->lineAscent[l] = To16(above);
  vp->lineDescent[l] = To16(below);
  vp->lineGaps[l] = 0;
  vp->lineWidth[l] = 0;
  const int32_t top = vp->y + *y;
  int right = 0;
  // The margins are asked again because the rule's final y and height may meet other floats than
  // those the line was opened with.
  const int left = ViewMarginsAt(view, vp, top, top + vp->lineAscent[l] + vp->lineDescent[l], item, &right);
  vp->lineLeft[l] = To16(left);
  vp->lineRight[l] = To16(right);
  return li + 1;
}

// ---- Floats beside a line -------------------------------------------------------

bool FloatsNarrowLine(View* view, vpara* vp, int left, int right) {
  // Compares the line's band with the margins of the cell alone; a difference means that something
  // beside the line takes up room.
  int cellRight = 0;
  const int cellLeft = ViewCellMargins(view, vp, &cellRight);
  return cellLeft != left || cellRight != right;
}

// Tries to set the first waiting float beside the line already begun; x is the width used so far,
// counted from the line's left edge. On false the float stays in the list, to be placed when the
// line ends.
bool PlaceLineFloat(View* view, vpara* vp, int line, int x) {
  if (!view || !vp || line < 0 || line >= vp->lineCount) return false;
  InlineObject* obj = vp->PendingFloats();
  if (!obj) return false;
  if (obj->width > view->contentWidth) view->contentWidth = obj->width;
  const size_t l = static_cast<size_t>(line);
  const int32_t top = vp->y + vp->lineY[l];
  int bandRight = 0;
  const int bandLeft =
      ViewMarginsAt(view, vp, top, top + vp->lineAscent[l] + vp->lineDescent[l], vp->lineStart[l], &bandRight);
  // With a band from 10 to 410 and 150 used, 250 are left, so a float 200 wide fits and a left one
  // moves the line's left edge to 210. The band must also be unchanged since the line stored it,
  // or the stored edges would no longer be the true ones.
  const bool room = static_cast<int64_t>(vp->lineRight[l]) - x - vp->lineLeft[l] >= obj->width;
  if ((obj->flags & kObjLeftFloat) && bandLeft == vp->lineLeft[l] && room) {
    ViewPlaceLeftFloat(view, vp, obj, top);
    vp->lineLeft[l] = To16(static_cast<int64_t>(bandLeft) + obj->width);
  } else if ((obj->flags & kObjRightFloat) && !(obj->flags & kObjLeftFloat) && bandRight == vp->lineRight[l] && room) {
    ViewPlaceRightFloat(view, vp, obj, top);
    vp->lineRight[l] = To16(static_cast<int64_t>(bandRight) - obj->width);
  } else {
    return false;
  }
  // Taken off the list only once placed, so that the end of the line does not place it a second
  // time.
  vp->SetPendingFloats(obj->pendingNext);
  obj->pendingNext = nullptr;
  return true;
}

// True when at least one object comes before the next line break, rule or end of the text, with
// nothing but blanks and other items around it. Two images and a break give true even with text
// after the break; a single word before it gives false.
bool OnlyObjectsFollow(const char* text) {
  if (!text) return false;
  bool found = false;
  const char* p = text;
  while (*p) {
    const int cls = LineCharClass(static_cast<unsigned char>(*p));
    if (cls == 1) {
      ++p;
      continue;
    }
    if (cls != 2) return false;
    bool end = false;
    const int code = ItemCode(p, &end);
    if (!end) {
      if (code == TAG_BR || code == TAG_HR) break;
      if (code == TAG_IMG || code == TAG_APPLET || code == TAG_OBJECT || code == TAG_MARQUEE || code == TAG_INPUT ||
          code == TAG_TEXTAREA || code == TAG_SELECT)
        found = true;
    }
    const int n = ParaItemSpan(p);
    p += n > 0 ? n : 1;
  }
  return found;
}

// ---- Line arrays ----------------------------------------------------------------

void VparaLineSpan(const vpara* vp, int line, const char** start, const char** end) {
  const char* s = nullptr;
  const char* e = nullptr;
  // A line that does not exist gives null for both ends. Otherwise a line ends where the next one
  // starts, and the last ends with the text, so the span includes the blanks skipped at the break.
  if (vp && line >= 0 && line < vp->lineCount && static_cast<size_t>(line) < vp->lineStart.size()) {
    s = vp->lineStart[static_cast<size_t>(line)];
    if (line + 1 < vp->lineCount) e = vp->lineStart[static_cast<size_t>(line) + 1];
    else if (vp->para && vp->para->text) e = vp->para->text + vp->para->length;
    else e = s;
  }
  if (start) *start = s;
  if (end) *end = e;
}

bool VparaGrowLines(int line, vpara* vp) {
  if (!vp || line < 0 || line >= kVparaMaxLines) return false;
  const size_t have = vp->lineStart.size();
  if (static_cast<size_t>(line) < have && line < vp->lineCapacity) return true;
  size_t cap = (have > static_cast<size_t>(vp->lineCapacity) ? have : static_cast<size_t>(vp->lineCapacity)) + 10;
  if (cap <= static_cast<size_t>(line)) cap = static_cast<size_t>(line) + 10;
  if (cap > static_cast<size_t>(kVparaMaxLines)) cap = kVparaMaxLines;
  // When memory runs out the arrays keep what they held.
  if (!vp->ResizeLines(cap)) return static_cast<size_t>(line) < have;
  return true;
}

void VparaTrimLines(vpara* vp) {
  if (!vp) return;
  // Keeps one line even when there are none, so the arrays do not become empty.
  const size_t keep = vp->lineCount > 1 ? static_cast<size_t>(vp->lineCount) : 1;
  if (vp->lineStart.size() <= keep) return;
  vp->ResizeLines(keep);
}

// ---- The line breaker ---------------------------------------------------------------

const char* LineBreak(View* view, vpara* vp, int* lineCount, const char* text, int mode, int32_t* y,
                      bool* forcedBreak) {
  if (forcedBreak) *forcedBreak = false;
  if (!view || !vp || !lineCount || !text || !y) return text;
  int li = *lineCount - 1;
  // Without storage for the line the rest of the text counts as consumed, so a caller that loops
  // until the text ends still stops.
  if (li < 0 || li >= kVparaMaxLines || !VparaGrowLines(li, vp)) return TextEnd(text);
  if (vp->lineCount < li + 1) vp->lineCount = static_cast<int16_t>(li + 1);
  // At the line limit everything left stays on this line.
  const bool lastLine = *lineCount >= kVparaMaxLines;
  const int indent = li == 0 ? vp->firstIndent : vp->leftIndent;
  size_t l = static_cast<size_t>(li);

  // The state at the line's start, for moving the line below a float.
  const int startFontDepth = view->fontDepth;
  const int startStyleDepth = view->styleDepth;
  const int16_t startAscent = vp->lineAscent[l];
  const int16_t startDescent = vp->lineDescent[l];
  const uint8_t startFlag = vp->lineFlags[l];
  const int16_t startNobr = view->nobrDepth;
  const int32_t startCentre = view->centreDepth;
  // Lowest style depth since the line began; it tells ViewRestoreLineStart whether levels the line
  // started with were popped on the way.
  int lowestSinceStart = view->styleDepth;

  int leftX = 0, available = 0;
  // W is the width already committed to the line, P the pending piece not yet known to fit, and B
  // the blank between the two.
  int64_t W = 0, P = 0, B = 0;
  BreakPoint bp;
  bool forced = false, floatPlaced = false, content = false, allowBreak = false, afterBlank = true;
  // N counts the NOBR levels open here, and no break is taken while it is above 0. moves limits
  // how often the line may be pushed down below floats.
  int N = 0, lowest = view->styleDepth, prevCls = 1, moves = 0;
  const char* p = text;

  // Starts the line's walk from its first byte. It runs again after the line was moved down, so
  // everything collected on the earlier walk is reset here.
  auto setup = [&]() {
    const int32_t top = vp->y + vp->lineY[l];
    int right = 0;
    const int left = ViewMarginsAt(view, vp, top, top + vp->lineAscent[l] + vp->lineDescent[l], text, &right);
    vp->lineLeft[l] = To16(left);
    vp->lineRight[l] = To16(right);
    leftX = vp->lineLeft[l] + indent;
    const int64_t room = static_cast<int64_t>(vp->lineRight[l]) - vp->lineLeft[l] - indent;
    // Indents wider than the band leave 0 to fill, not a negative width.
    available = room > 0 ? Sat(room) : 0;
    LineMeasureCacheReset(view, text);
    vp->SetPendingFloats(nullptr);
    vp->lineGaps[l] = 0;
    if (TopStyleBits(view) & kStyleChangeBars) vp->lineFlags[l] |= kLineChangeBar;
    W = P = B = 0;
    bp = BreakPoint();
    forced = floatPlaced = content = allowBreak = false;
    afterBlank = true;
    // The depth carries a NOBR left open by the line before, and a paragraph that does not wrap
    // counts as one more level.
    N = view->nobrDepth + ((vp->flags & kVparaNowrap) ? 1 : 0);
    prevCls = 1;
    lowest = view->styleDepth;
    p = text;
  };
  // Callers record only when nothing is pending, so W is the whole width of the line up to here.
  auto record = [&](const char* at) {
    bp.set = true;
    bp.pos = at;
    bp.flag = vp->lineFlags[l];
    bp.ascent = vp->lineAscent[l];
    bp.descent = vp->lineDescent[l];
    bp.gaps = vp->lineGaps[l];
    bp.fontDepth = view->fontDepth;
    bp.styleDepth = view->styleDepth;
    bp.committed = Sat(W);
    bp.nobrDepth = view->nobrDepth;
    bp.centreDepth = view->centreDepth;
    bp.runCount = lineMeasureCache.runCount;
    bp.objectCount = lineMeasureCache.objectCount;
    bp.pending = vp->PendingFloats();
    // From here on only drops below this point's depth matter for a return to it.
    lowest = view->styleDepth;
  };
  auto apply = [&](const char* item) {
    const char* after = LineMeasureItem(view, item, vp, li + 1);
    if (view->styleDepth < lowest) lowest = view->styleDepth;
    if (view->styleDepth < lowestSinceStart) lowestSinceStart = view->styleDepth;
    // Moves at least one byte on, so the walk cannot stand still.
    return after > item ? after : item + 1;
  };
  auto docTop = [&]() { return vp->y + vp->lineY[l]; };
  // Where the next content goes: a blank waiting in front of it counts.
  auto curX = [&]() { return Sat(leftX + W + B + P); };
  // Takes the pending content into the line as it is (the line ends here).
  auto commitAll = [&]() {
    if (P > 0) {
      // A piece that cannot be broken sets the least width the paragraph can take, indent
      // included.
      if (P + indent > vp->minWidth) vp->minWidth = To16(P + indent);
      W = Sat(W + B + P);
      B = P = 0;
    }
  };

  setup();
  const char* next = nullptr;  // where the next line starts, once the line ended
  while (!next) {
    // 1. Invisible tag items.
    while (IsItem(p) && !ParaItemVisible(p)) {
      bool end = false;
      const int code = ItemCode(p, &end);
      if (!end && (code == TAG_A || code == TAG_MAP)) {
        char name[256] = "";
        if ((html_item_attr(p, name, sizeof name, "NAME") || html_item_attr(p, name, sizeof name, "ID")) && name[0])
          AnchorAdd(view, name, p, docTop(), vp->para, curX());
      } else if (code == NobrCode()) {
        if (!end) {
          // In front of the NOBR, unless it stands inside a word: a break
          // there would leave the word's first part out of the line width.
          if (N == 0 && P == 0) record(p);
          if (N < 30000) ++N;
        } else if (N > 0) {
          --N;
        }
      } else if (code == WbrCode() && !end) {
        // The word so far is committed even though more text follows directly, and a break point
        // is recorded behind it.
        allowBreak = true;
      } else if (code == TAG_CENTRE_ITEM) {
        vp->flags |= kVparaCentring;
        if (!end && (content || W + P > 0) && !lastLine) {
          commitAll();
          // The item is not applied yet: the next line begins with it, has no content in front of
          // it then, and so does not break again.
          next = p;  // the centred part starts a line of its own
          break;
        }
        if (end) {
          // The end tag is applied before the line ends, since it still belongs to this line; the
          // next starts behind it, and only when something visible follows.
          p = apply(p);
          if (VisibleFollows(p) && !lastLine) {
            commitAll();
            next = p;
            break;
          }
          continue;
        }
      } else if (code == TAG_TAB && !end) {
        TabStop(view, vp, p, curX(), vp->lineLeft[l]);
      } else if (code == TAG_INPUT && !end) {
        // An input that takes no visible place still goes through the object code, but its width
        // is not added to the line.
        InlineObjectMeasure(view, vp, p, ObjectMode(vp, p, mode), curX(), 0, &vp->lineAscent[l],
                            &vp->lineDescent[l]);
      }
      p = apply(p);
    }
    if (next) break;

    // 2. The class of the next byte.
    const unsigned char c = static_cast<unsigned char>(*p);
    const int cls = LineCharClass(c);

    // 3. Commit the pending word.
    if (P > 0 && (cls != 3 || prevCls != 3 || allowBreak)) {
      // A blank run's width counts once, in front of what follows it.
      const int64_t E = W + P + B;
      const bool breakable = (bp.set && bp.committed > 0) || floatPlaced;
      // With 200 available, 180 committed, a blank of 5 and a word of 40, the sum is 225: the line
      // keeps its 180 and the word opens the next one. A break point at the line's own start is
      // refused, because the line would end empty and the next would begin at the same place.
      if (breakable && E > available && bp.set && bp.pos != text && N == 0 && !lastLine) {
        // What was applied behind the break point is taken back: the stacks, the metrics those
        // items raised, the cached widths and the waiting floats. The next line walks the same
        // text again and must find the state it had there.
        ViewRestoreLineStart(view, bp.fontDepth, bp.styleDepth, lowest, vp, bp.pos);
        view->nobrDepth = bp.nobrDepth;
        view->centreDepth = bp.centreDepth;
        vp->lineAscent[l] = bp.ascent;
        vp->lineDescent[l] = bp.descent;
        vp->lineFlags[l] = bp.flag;
        vp->lineGaps[l] = bp.gaps;
        if (view->measuredLine == text) {
          lineMeasureCache.runCount = bp.runCount;
          lineMeasureCache.objectCount = bp.objectCount;
        }
        vp->SetPendingFloats(bp.pending);
        W = bp.committed;
        P = 0;
        next = bp.pos;
        break;
      }
      // There is no place to break and the word alone is wider than the band, but floats are what
      // make the band narrow. The line is moved down to where the word's width is free, then
      // walked again from its start.
      if (!breakable && P > available && moves < 1000 &&
          FloatsNarrowLine(view, vp, vp->lineLeft[l], vp->lineRight[l])) {
        char width[24];
        std::snprintf(width, sizeof width, "%d", Sat(P));
        const int32_t drop = ViewClearHeight(view, vp, OffsetIn(vp, p), docTop(), width);
        // A drop of 0 would repeat the same attempt, so the word then stays and overflows.
        if (drop >= 1) {
          ++moves;
          // The caller's y moves along with the line, so the lines after it follow the new place.
          vp->lineY[l] += drop;
          *y += drop;
          // Back to the state at the line's start, as the walk begins again there; without this
          // the line's tags would be applied twice.
          ViewRestoreLineStart(view, startFontDepth, startStyleDepth, lowestSinceStart, vp, text);
          view->nobrDepth = startNobr;
          view->centreDepth = startCentre;
          lowestSinceStart = view->styleDepth;
          vp->lineAscent[l] = startAscent;
          vp->lineDescent[l] = startDescent;
          vp->lineFlags[l] = startFlag;
          setup();
          continue;
        }
      }
      // The word stays, overflowing the line when it is wider.
      if (P + indent > vp->minWidth) vp->minWidth = To16(P + indent);
      W = Sat(E);
      P = B = 0;
    }

    // 4. A break point at an item, a word start or an allowed break; none
    // inside NOBR (not even at WBR or a soft hyphen), so a NOBR run never
    // splits even when its end lets the line break again.
    const bool wordStart = cls == 3 && prevCls != 3;
    // The pending word was committed just above, so the point lies between finished pieces. A WBR
    // or soft hyphen inside NOBR is dropped here, as allowBreak is cleared either way.
    if ((cls == 2 || wordStart || allowBreak) && N == 0) record(p);
    allowBreak = false;

    // 5. The byte's class.
    if (cls == 3) {
      const char* e = p;
      if (c == 0xAD) {
        e = p + 1;
        if (static_cast<unsigned char>(*e) == 0xAD) allowBreak = true;
      } else {
        while (LineCharClass(static_cast<unsigned char>(*e)) == 3 && static_cast<unsigned char>(*e) != 0xAD) ++e;
        if (static_cast<unsigned char>(*e) == 0xAD) {
          // The soft hyphen is measured with the part in front of it: \"exam\", hyphen, \"ple\"
          // gives a run of five bytes, and the break allowed behind it starts the next piece at
          // \"ple\".
          ++e;
          allowBreak = true;
        }
      }
      const int len = static_cast<int>(e - p);
      const int w = ViewTextWidth(view->drawWindow, p, len);
      LineMeasureCacheAddRun(view, w, len);
      P = Sat(P + w);
      content = true;
      afterBlank = false;
      p = e;
    } else if (cls == 1) {
      // Drawn with a blank's width only after content, as the drawing does.
      if (!afterBlank) B = ViewBlankWidth(view);
      afterBlank = true;
      p = SkipBlanks(p);
      if (vp->lineGaps[l] < 32767) ++vp->lineGaps[l];
    } else if (cls == 2) {
      bool end = false;
      const int code = ItemCode(p, &end);
      bool handled = false;
      content = true;
      if (!end && code == TAG_SPACER) {
        const int s = SpacerMeasure(vp, p, li, true);
        // A result of -1 ends the line like a break, 0 or more is a width added to the pending
        // piece, and any other value is left to the object code below.
        if (s == -1) {
          p = apply(p);
          if (!lastLine) {
            forced = true;
            next = p;
          }
          handled = true;
        } else if (s >= 0) {
          P = Sat(P + s);
          p = apply(p);
          handled = true;
        }
      } else if (!end && code == TAG_BR) {
        if (!lastLine) {
          forced = true;
          // Waiting floats go onto the page before CLEAR is worked out, so that the clearing takes
          // them into account.
          VparaPlaceFloats(view, vp, docTop(), vp->lineAscent[l], vp->lineDescent[l]);
          char clear[40] = "";
          if (html_item_attr(p, clear, sizeof clear, "CLEAR")) {
            const int32_t drop = ViewClearHeight(view, vp, OffsetIn(vp, p),
                                                 docTop() + vp->lineAscent[l] + vp->lineDescent[l], clear);
            // The space to clear is added to the descent of the line that ends, which makes the
            // next line start below the floats.
            if (drop > 0) vp->lineDescent[l] = To16(static_cast<int64_t>(vp->lineDescent[l]) + drop);
          }
        }
        p = apply(p);
        if (!lastLine) next = p;
        handled = true;
      } else if (!end && code == TAG_HR) {
        if (!lastLine) {
          VparaPlaceFloats(view, vp, docTop(), vp->lineAscent[l], vp->lineDescent[l]);
          const int made = HrLayout(view, vp, li + 1, y, p, Sat(W), Sat(P), available, bp.set ? bp.pos : nullptr,
                                    Sat(B));
          if (made > li + 1) {
            // HrLayout may have opened one or two lines; from here on the index must mean the
            // rule's line, or the closing steps would write their results into the text line in
            // front.
            li = made - 1;
            l = static_cast<size_t>(li);
            *lineCount = made;
          }
          *y = vp->lineY[l];
          // The widths of the text in front are already stored with their own lines, so the rule's
          // line ends with a width of 0.
          W = P = 0;
          p = apply(p);
          next = p;
        } else {
          p = apply(p);
        }
        handled = true;
      } else if (!end && code == TAG_TAB) {
        const int cur = curX();
        const int t = TabStop(view, vp, p, cur, vp->lineLeft[l]);
        if (t >= 0) {
          // A stop left of the current x cannot be reached on this line, so the line ends in front
          // of the tab. A stop to the right, say 160 from an x of 120, adds 40 to the pending
          // width.
          if (t < cur && (W + P > 0) && !lastLine) {
            next = p;  // the tab is taken again at the next line's start
            break;
          }
          if (t > cur) P = Sat(P + (t - cur));
          afterBlank = true;
        }
        p = apply(p);
        handled = true;
      }
      if (!handled) {
        InlineObject* before = vp->PendingFloats();
        const bool inlineVisible = ParaItemInlineVisible(p);
        int w = InlineObjectMeasure(view, vp, p, ObjectMode(vp, p, mode), curX(), 0, &vp->lineAscent[l],
                                    &vp->lineDescent[l]);
        if (inlineVisible) afterBlank = false;
        if (w < 0) w = 0;
        if (w > 0) {
          LineMeasureCacheAddObject(view, w);
          P = Sat(P + w);
        }
        // A new head of the list means that this item added a float. It is tried beside the line
        // at once; when it does not fit there, it waits for the end of the line.
        if (vp->PendingFloats() && vp->PendingFloats() != before &&
            PlaceLineFloat(view, vp, li, Sat(indent + W + B + P))) {
          floatPlaced = true;
          // The float took part of the band, so the start and the room are worked out again. What
          // is already on the line keeps its widths and only its left edge moves.
          leftX = vp->lineLeft[l] + indent;
          const int64_t room = static_cast<int64_t>(vp->lineRight[l]) - vp->lineLeft[l] - indent;
          available = room > 0 ? Sat(room) : 0;
        }
        p = apply(p);
      }
    } else {
      next = p;  // the end of the text
    }
    prevCls = cls;
  }

  // End of line.
  if (!(view->layoutFlags & kLayoutMeasuringTables) && W + leftX > view->contentWidth)
    view->contentWidth = Sat(W + leftX);
  if (indent > vp->minWidth) vp->minWidth = To16(indent);
  RaiseMaxWidth(view, vp, W + indent);
  // Keeps the maximum width from falling below the minimum.
  if (vp->maxWidth < vp->minWidth) vp->maxWidth = vp->minWidth;
  vp->lineWidth[l] = To16(W);
  // Blanks at the break belong to neither line's width; the next line starts at a word, an item or
  // the end of the text.
  next = SkipBlanks(next);
  // The last line and one ended by a forced break report a single gap instead of the blank runs
  // counted.
  if (!*next || forced) vp->lineGaps[l] = 1;
  // Floats that found no room beside the line are placed now that its final height is known.
  VparaPlaceFloats(view, vp, docTop(), vp->lineAscent[l], vp->lineDescent[l]);
  *lineCount = li + 1;
  if (vp->lineCount < li + 1) vp->lineCount = static_cast<int16_t>(li + 1);
  // Set by BR and by a spacer that breaks the line, not by a rule, a centred part or an ordinary
  // wrap.
  if (forcedBreak) *forcedBreak = forced;
  return next;
}
