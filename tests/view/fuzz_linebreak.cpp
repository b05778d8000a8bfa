// Fuzzes the line breaker with page bytes: the first byte picks the width
// (20 to 530 px), NOWRAP and the object mode; every paragraph with text is
// broken line after line as the formatter does, and the lines must stay in
// order inside the text, within the line limit, with no negative size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "../tools/page_snapshot/page_render.h"
#include "document/page.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_win.h"
#include "view/embed.h"
#include "view/inline_object.h"
#include "view/layout.h"
#include "view/stacks.h"
#include "view/style.h"
#include "view/top_state.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Feeds each returned position back in as the start of the next line. On entry to LineBreak the
// vpara already holds the line being filled, and afterwards the last line supplies the next top.
void BreakAll(View* view, vpara* vp, int mode) {
  const char* text = vp->para->text;
  const char* end = text + vp->para->length;
  const char* p = text;
  while (*p && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
  int32_t y = 0;
  bool forced = false;
  // A forced break can land on the closing NUL, so the loop runs once more to add the empty line
  // after it; the test for NUL below then stops before LineBreak.
  while (*p || forced) {
    if (!VparaAddLine(vp, p, y)) break;
    int n = vp->lineCount;
    const size_t k = static_cast<size_t>(n - 1);
    vp->lineAscent[k] = 10;
    vp->lineDescent[k] = 5;
    if (!*p) break;
    const char* next = LineBreak(view, vp, &n, p, mode, &y, &forced);
    Check(next >= p && next <= end);
    // LineBreak gets the count by pointer and may change it, so it must still agree with the
    // vpara, and the last line is looked up afresh.
    Check(n >= 1 && n <= kVparaMaxLines && n == vp->lineCount);
    const size_t last = static_cast<size_t>(n - 1);
    Check(vp->lineAscent[last] >= 0 && vp->lineDescent[last] >= 0 && vp->lineWidth[last] >= 0);
    // With a line at 0, ascent 10 and descent 5, the next one starts at 15.
    y = vp->lineY[last] + vp->lineAscent[last] + vp->lineDescent[last];
    // No progress without a forced break would repeat forever.
    if (next == p && !forced) break;
    p = next;
  }
  // Equal starts are allowed, since a line may be empty.
  for (int i = 1; i < vp->lineCount; ++i) Check(vp->lineStart[static_cast<size_t>(i)] >= vp->lineStart[static_cast<size_t>(i) - 1]);
  Check(vp->minWidth >= 0 && vp->maxWidth >= vp->minWidth);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  page_render::OpenForFuzzing(true);
  if (size < 1) return 0;
  static XvtWindow pane = xvtk_pmap_create(NULL_WIN, 1, 600, 300, 0);
  // A first byte of 0x85 gives 20 + 5 * 4 = 40 px with NOWRAP; the largest width, 528, still fits
  // the 600 px pane.
  const int width = 20 + (data[0] & 0x7F) * 4;
  const bool nowrap = data[0] & 0x80;
  DocInfo* doc = page_render::ParsePage(reinterpret_cast<const char*>(data + 1), size - 1);
  if (!doc) return 0;
  View* view = ViewNew(doc);
  if (view) {
    TopWindowState top;
    view->topState = &top;
    page_render::UsePane(view, pane, width, 300);
    const std::vector<Para*> leaves = page_render::TextParas(doc->root, true);
    std::vector<vpara> vparas(leaves.size());
    for (size_t i = 0; i < leaves.size(); ++i) {
      vpara& vp = vparas[i];
      vp.para = leaves[i];
      if (nowrap) vp.flags |= kVparaNowrap;
      ViewPushFont(view, BuiltinStyleSheet()->paraStyles[kParaNormal].font);
      ViewPushStyle(view, 0, nullptr, 0, 1);
      // Depths are recorded after the base font and style are pushed, so both count as part of the
      // paragraph's starting state.
      view->paraFontDepth = view->fontDepth;
      view->paraStyleDepth = view->styleDepth;
      view->nobrDepth = 0;
      view->centreDepth = 0;
      // Alternating by index exercises both object modes within one page.
      BreakAll(view, &vp, i % 2 ? kInlineRelayout : kInlineBuild);
      ViewRestoreNesting(view, 0, 0, false);
    }
    for (vpara& vp : vparas) {
      VparaReleaseObjects(view, &vp);
      EmbedFreeAll(&vp);
    }
    // Floats placed while breaking may still be listed here after their vparas released them, so
    // the lists are emptied before ViewFree.
    view->leftFloats = view->rightFloats = nullptr;
    ViewFree(view);
  }
  PageFree(doc);
  return 0;
}
