// The laid-out page written down for comparing two layouts of it: where
// every vpara, line, object and table row and column is, and the shape of
// the paragraph tree.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "html/para.h"
#include "view/embed.h"
#include "view/inline_object.h"
#include "view/table.h"
#include "view/vpara.h"

namespace layout_boxes {

// A vpara's objects by their place in the text. Every lookup finds an
// object by its offset, so the order of the array is no part of the layout:
// a paragraph laid out again keeps the objects it still has and adds new
// ones behind them, where a fresh layout makes them in text order.
inline std::vector<const InlineObject*> ObjectsByOffset(const vpara* vp) {
  std::vector<const InlineObject*> out;
  for (int i = 0; i < vp->objectCount; i++) out.push_back(&vp->objects[i]);
  std::stable_sort(out.begin(), out.end(),
                   [](const InlineObject* a, const InlineObject* b) { return a->offset < b->offset; });
  return out;
}

// Where everything is: each vpara's box, indents and alignment, each
// line's top, ascent, descent and width, each object's box, the rows and
// columns of tables. Where a line begins in its text is left out: white
// space that layout does not show may differ.
inline void Boxes(const vpara* vp, std::string* out) {
  for (; vp; vp = vp->next) {
    *out += std::to_string(vp->para ? vp->para->code : -1) + "@" + std::to_string(vp->y) + "+" +
            std::to_string(vp->height) + "(" + std::to_string(vp->firstIndent) + "," +
            std::to_string(vp->leftIndent) + "," + std::to_string(vp->align) + "," +
            std::to_string(vp->spaceBefore) + "," + std::to_string(vp->valignOffset) + "," +
            std::to_string(vp->minWidth) + "," + std::to_string(vp->maxWidth) + ")[";
    for (int k = 0; k < vp->lineCount; k++) {
      const size_t l = static_cast<size_t>(k);
      *out += std::to_string(vp->lineY[l]) + "/" + std::to_string(vp->lineAscent[l]) + "/" +
              std::to_string(vp->lineDescent[l]) + "/" + std::to_string(vp->lineWidth[l]) + " ";
    }
    *out += "]";
    for (const InlineObject* o : ObjectsByOffset(vp))
      *out += "o" + std::to_string(o->kind) + ":" + std::to_string(o->x) + "," + std::to_string(o->y) + "," +
              std::to_string(o->width) + "x" + std::to_string(o->height) + "/" + std::to_string(o->ascent) + " ";
    const VparaRare& r = vp->rare();
    for (int i = 0; i < r.embedCount; i++) *out += "e@" + std::to_string(r.embeds[i].y) + " ";
    if (const TableMetrics* t = vp->Table()) {
      *out += "t" + std::to_string(t->x) + "+" + std::to_string(t->width) + " " + std::to_string(t->rows) + "x" +
              std::to_string(t->columns) + " c";
      for (size_t c = 0; c < t->columnX.size() && c < t->columnWidth.size(); c++)
        *out += std::to_string(t->columnX[c]) + "+" + std::to_string(t->columnWidth[c]) + " ";
      *out += "r";
      for (size_t row = 0; row < t->rowY.size() && row < t->rowHeight.size(); row++)
        *out += std::to_string(t->rowY[row]) + "+" + std::to_string(t->rowHeight[row]) + " ";
    }
    if (vp->firstChild) {
      *out += "{";
      Boxes(vp->firstChild, out);
      *out += "}";
    }
    *out += " ";
  }
}

// The shape of the paragraph tree: each node's element, nesting kept.
inline void Shape(const Para* p, std::string* out) {
  for (; p; p = p->next) {
    *out += "(" + std::to_string(p->code);
    Shape(p->child, out);
    *out += ")";
  }
}

}  // namespace layout_boxes
