// Fuzzes the inline-object step with page bytes: every tag item of every
// paragraph is made, found, placed, drawn and walked for hot areas as the
// layout and drawing passes do, and the line alignment reads its line.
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
#include "view/stacks.h"
#include "view/top_state.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

void WalkItems(View* view, vpara* vp) {
  const char* text = vp->para->text;
  if (!text) return;
  int x = 18;
  for (int mode : {kInlineBuild, kInlineRelayout, kInlineMeasure, kInlinePlace, kInlineDraw, kInlineHotAreas}) {
    x = 18;
    for (const char* p = text; *p;) {
      if (static_cast<unsigned char>(*p) != kTagByte) {
        ++p;
        continue;
      }
      int16_t ascent = 10, descent = 5;
      x += InlineObjectMeasure(view, vp, p, mode, x, 40, &ascent, &descent);
      const char* next = mode == kInlineHotAreas ? LineItemHotAreas(view, vp, p, x, 0, 40)
                                                 : ViewApplyInlineTag(view, p);
      p = next > p ? next : p + html_item_len(p);
    }
    ViewRestoreNesting(view, 0, 0, false);
    LinkLineEnd(view, x);
  }
  if (VparaAddLine(vp, text, 0)) {
    vp->lineWidth[0] = static_cast<int16_t>(x > 32767 ? 32767 : x);
    vp->lineGaps[0] = 3;
    for (int align = 0; align < 4; ++align) {
      vp->align = align;
      int extra = 0, remainder = 0;
      LineAlign(view, vp, 0, 18, 400, text, 18, &extra, &remainder);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  page_render::OpenForFuzzing(true);
  static XvtWindow pane = xvtk_pmap_create(NULL_WIN, 1, 400, 300, 0);
  DocInfo* doc = page_render::ParsePage(reinterpret_cast<const char*>(data), size);
  if (!doc) return 0;
  View* view = ViewNew(doc);
  if (view) {
    TopWindowState top;
    view->topState = &top;
    page_render::UsePane(view, pane, 400, 300);
    // Every paragraph with text, in a vpara of its own.
    const std::vector<Para*> leaves = page_render::TextParas(doc->root, false);
    std::vector<vpara> vparas(leaves.size());
    for (size_t i = 0; i < leaves.size(); ++i) {
      vparas[i].para = leaves[i];
      WalkItems(view, &vparas[i]);
    }
    for (vpara& vp : vparas) {
      VparaReleaseObjects(view, &vp);
      EmbedFreeAll(&vp);
    }
    ViewFree(view);
  }
  PageFree(doc);
  return 0;
}
