// Fuzzes the re-layout of a table after an edit in a cell with page bytes
// (the first byte picks the width, 40 to 1060 px): a letter is typed into
// the first few text cells of the page's tables in turn, each table is
// re-laid out through the incremental path where it applies, and the
// result must equal a full layout of the edited page. Then a few table
// commands chosen from the page's bytes change its tables: each state must
// equal a full layout, and undoing them all gives the page's bytes back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../tools/page_snapshot/page_render.h"
#include "edit_test_util.h"
#include "para_text_util.h"
#include "table_ops_util.h"
#include "platform/toolkit/xvt_dm.h"
#include "view/edit.h"
#include "document/page.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_win.h"
#include "view/inline_object.h"
#include "view/layout.h"
#include "view/table.h"
#include "view/table_remetric.h"
#include "view/top_state.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Every vpara's place, lines and objects, and every table's grid geometry.
void Geometry(const vpara* vp, std::string* out) {
  for (; vp; vp = vp->next) {
    *out += std::to_string(vp->y) + "+" + std::to_string(vp->height) + "[";
    for (int k = 0; k < vp->lineCount; k++) {
      const size_t l = static_cast<size_t>(k);
      *out += std::to_string(vp->lineStart[l] - vp->para->text) + ":" + std::to_string(vp->lineY[l]) + "/" +
              std::to_string(vp->lineLeft[l]) + "/" + std::to_string(vp->lineWidth[l]) + " ";
    }
    *out += "]";
    // Object boxes: a float's border shows in no line.
    for (int i = 0; i < vp->objectCount; i++) {
      const InlineObject& o = vp->objects[i];
      *out += "o" + std::to_string(o.offset) + ":" + std::to_string(o.width) + "x" + std::to_string(o.height) + "b" +
              std::to_string(o.border) + " ";
    }
    if (const TableMetrics* m = vp->Table()) {
      *out += "x" + std::to_string(m->x) + "w" + std::to_string(m->width);
      for (int32_t j = 0; j < m->columns; j++)
        *out += "c" + std::to_string(m->columnX[static_cast<size_t>(j)]) + "+" +
                std::to_string(m->columnWidth[static_cast<size_t>(j)]);
      for (int32_t r = 0; r < m->rows; r++)
        *out += "r" + std::to_string(m->rowY[static_cast<size_t>(r)]) + "+" +
                std::to_string(m->rowHeight[static_cast<size_t>(r)]);
    }
    if (vp->firstChild) {
      *out += "{";
      Geometry(vp->firstChild, out);
      *out += "}";
    }
  }
}

struct Pane {
  View* v;
  TopWindowState top;
  XvtWindow pane;
  Pane(DocInfo* doc, int width) {
    v = ViewNew(doc);
    v->topState = &top;
    pane = xvtk_pmap_create(NULL_WIN, 1, width, 300, 0);
    page_render::UsePane(v, pane, width, 300);
    ViewRelayout(v);
  }
  ~Pane() {
    ViewFreeLayout(v);
    ViewFree(v);
    if (top.offscreen) xvt_vobj_destroy(top.offscreen);
    xvt_vobj_destroy(pane);
  }
};

// Leaf paragraphs with text that lie in a table cell, in document order.
void CellLeaves(vpara* vp, std::vector<vpara*>* out) {
  for (; vp && out->size() < 4; vp = vp->next) {
    if (vp->firstChild) {
      CellLeaves(vp->firstChild, out);
      continue;
    }
    if (!vp->para || !vp->para->text || vp->para->length < 1 || vp->para->length > 1000) continue;
    vpara* cell = vp->para->code == TAG_P ? vp->parent : vp;
    const int code = cell && cell->para ? cell->para->code : -1;
    if ((code == TAG_TD || code == TAG_TH) && TableOfCell(cell)) out->push_back(vp);
  }
}

// The widest grid of the page's tables. Commands on grids of thousands of
// columns are bounded but take seconds each in this build (with a full
// layout to compare after each and every undo): the unit tests cover them,
// and the fuzzer gives such pages the typing part only, so each input stays
// within its time limit.
int32_t WidestGrid(const vpara* vp) {
  int32_t widest = 0;
  for (; vp; vp = vp->next) {
    if (const TableMetrics* m = vp->Table()) widest = std::max(widest, m->columns);
    if (vp->firstChild) widest = std::max(widest, WidestGrid(vp->firstChild));
  }
  return widest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  page_render::OpenForFuzzing(true);
  // Questions are answered yes; an internal error is a fault, but for the
  // layout's report of a page that nests FORMs (the page's fault, said once
  // a load).
  static bool script = (xvt_dm_set_script([](const XvtModalBox& box) {
                          if (box.text && std::strstr(box.text, "Internal Error") &&
                              !std::strstr(box.text, "fields in wierd place?"))
                            __builtin_trap();
                          return 1;
                        }),
                        true);
  (void)script;
  static bool services = (edit_check::InstallUndoServices(), true);
  (void)services;
  if (size < 1 || size > 20000) return 0;
  const int width = 40 + (data[0] & 0x7F) * 8;
  DocInfo* doc = page_render::ParsePage(reinterpret_cast<const char*>(data + 1), size - 1);
  if (!doc) return 0;
  doc->flags |= kDocHasContent;
  {
    Pane edited(doc, width);
    std::vector<vpara*> leaves;
    CellLeaves(edited.v->vparaRoot, &leaves);
    for (size_t i = 0; i < leaves.size(); i++) {
      vpara* leaf = leaves[i];
      Para* p = leaf->para;
      // A letter typed at the end of the cell's text.
      std::string text(p->text, static_cast<size_t>(p->length));
      text += 'x';
      if (!SetParaText(p, text)) break;
      vpara* cell = p->code == TAG_P ? leaf->parent : leaf;
      ViewRemetricTable(edited.v, cell, cell);
      Check(edited.v->fontDepth == 0 && edited.v->styleDepth == 0);
      Pane full(doc, width);
      std::string a, b;
      Geometry(edited.v->vparaRoot, &a);
      Geometry(full.v->vparaRoot, &b);
      Check(a == b);
      Check(edited.v->documentHeight == full.v->documentHeight);
      // The leaves stay valid: the edited view kept its vparas.
      leaves.clear();
      CellLeaves(edited.v->vparaRoot, &leaves);
    }
    // Table commands, their choices drawn from the page's bytes.
    const bool commands = WidestGrid(edited.v->vparaRoot) <= 256;
    const std::string original = edit_check::Written(doc);
    uint32_t seed = 2166136261u;
    for (size_t i = 0; i < size; i++) seed = (seed ^ data[i]) * 16777619u;
    auto rng = [&](int n) {
      seed = seed * 1103515245u + 12345u;
      return n > 0 ? static_cast<int>((seed >> 8) % static_cast<uint32_t>(n)) : 0;
    };
    for (int k = 0; commands && k < 4; k++) {
      const std::string op = table_ops::RandomTableEdit(edited.v, rng);
      if (op.empty()) break;
      DocFormatPendingViews(doc);
      Pane full(doc, width);
      std::string a, b;
      Geometry(edited.v->vparaRoot, &a);
      Geometry(full.v->vparaRoot, &b);
      if (a != b) std::fprintf(stderr, "after %s:\n%s\n%s\n%s\n", op.c_str(), a.c_str(), b.c_str(), edit_check::Written(doc).c_str());
      Check(a == b);
    }
    for (int guard = 0; doc->undoList && guard < 100; guard++) ViewUndo(edited.v);
    Check(edit_check::Written(doc) == original);
  }
  PageFree(doc);
  return 0;
}
