// Fuzzes paragraph formatting and whole-view layout with page bytes: the
// first byte picks the width (40 to 1060 px) and print mode. The page is
// laid out, laid out again over the kept vparas, and a letter is typed into
// its first paragraph for the quick re-wrap; every vpara must keep its lines
// in order inside its text, with sizes that do not go negative, and the
// stacks must end empty.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>

#include "../tools/page_snapshot/page_render.h"
#include "base/mem.h"
#include "document/page.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_win.h"
#include "view/layout.h"
#include "view/stacks.h"
#include "view/style.h"
#include "view/top_state.h"
#include "view/view.h"
#include "view/table.h"
#include "view/vpara.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckTree(const View* v) {
  Check(v->fontDepth == 0 && v->styleDepth == 0);
  Check(!(v->layoutFlags & (kLayoutMeasuringTables | kLayoutPlacingTables | kLayoutIncrementalTables)));
  // Pre-order walk without recursion.
  const vpara* vp = v->vparaRoot;
  while (vp) {
    Check(vp->height >= 0 && vp->lineCount >= 0 && vp->lineCount <= kVparaMaxLines);
    const char* text = vp->para ? vp->para->text : nullptr;
    const char* prev = text;
    for (int k = 0; k < vp->lineCount; k++) {
      const char* s = vp->lineStart[static_cast<size_t>(k)];
      Check(text && s >= prev && s <= text + vp->para->length);
      Check(vp->lineAscent[static_cast<size_t>(k)] >= 0 && vp->lineDescent[static_cast<size_t>(k)] >= 0);
      prev = s;
    }
    if (const TableMetrics* m = vp->Table()) {
      // The grid is bounded and every cell lies inside it.
      Check(m->rows >= 1 && m->columns >= 1 && m->columns <= kTableMaxColumns);
      Check(m->grid.size() == static_cast<size_t>(m->rows) * static_cast<size_t>(m->columns));
      Check(static_cast<int64_t>(m->grid.size()) <=
            std::max<int64_t>(kTableMinGridSlots, 8 * (static_cast<int64_t>(m->cells.size()) + m->rows)));
      for (const TableCellPlace& c : m->cells)
        Check(c.row >= 0 && c.row < c.rowEnd && c.rowEnd <= m->rows && c.column >= 0 && c.column < c.columnEnd &&
              c.columnEnd <= m->columns);
      for (int32_t j = 0; j < m->columns; j++) Check(m->columnWidth[static_cast<size_t>(j)] >= 0);
      for (int32_t r = 0; r < m->rows; r++) Check(m->rowHeight[static_cast<size_t>(r)] >= 0);
      Check(m->width >= 0);
    }
    if (vp->firstChild) {
      vp = vp->firstChild;
      continue;
    }
    while (vp && !vp->next) vp = vp->parent;
    if (vp) vp = vp->next;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  page_render::OpenForFuzzing(true);
  if (size < 1) return 0;
  const int width = 40 + (data[0] & 0x7F) * 8;
  const bool print = data[0] & 0x80;
  DocInfo* doc = page_render::ParsePage(reinterpret_cast<const char*>(data + 1), size - 1);
  if (!doc) return 0;
  doc->flags |= kDocHasContent | kDocSingleParagraphEdit;
  View* v = ViewNew(doc);
  TopWindowState top;
  v->topState = &top;
  XvtWindow pane = xvtk_pmap_create(NULL_WIN, 1, width, 300, 0);
  page_render::UsePane(v, pane, width, 300);
  if (print) v->layoutFlags |= kLayoutPrintMode;
  ViewRelayout(v);
  CheckTree(v);
  ViewRelayout(v);
  CheckTree(v);

  // Type a letter into the middle of the first leaf paragraph with text.
  vpara* vp = v->vparaRoot;
  while (vp && vp->firstChild) vp = vp->firstChild;
  Para* para = vp ? vp->para : nullptr;
  if (para && para->text && para->length > 0 && para->length < kParaSplitLength &&
      para->capacity > para->length) {
    // Walk to a character or item boundary near the middle.
    const char* s = para->text;
    const char* end = para->text + para->length;
    while (s < end && s - para->text < para->length / 2) {
      const int n = html_item_len(s);
      if (n < 1 || s + n > end) break;
      s += n;
    }
    const int at = static_cast<int>(s - para->text);
    std::memmove(para->text + at + 1, para->text + at, static_cast<size_t>(para->length - at) + 1);
    para->text[at] = 'x';
    ++para->length;
    ViewTryQuickRewrap(v, vp, para, at, at + 1);
    Check(v->fontDepth == 0 && v->styleDepth == 0);
  Check(!(v->layoutFlags & (kLayoutMeasuringTables | kLayoutPlacingTables | kLayoutIncrementalTables)));
    ViewRelayout(v);
    CheckTree(v);
  }

  ViewFreeLayout(v);
  ViewFree(v);
  if (top.offscreen) xvt_vobj_destroy(top.offscreen);
  xvt_vobj_destroy(pane);
  PageFree(doc);
  return 0;
}
