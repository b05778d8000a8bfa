// Random table edits for the fuzzers: a command of the Table menu (or the
// dialogs' operations) at a random place of a random cell; `rng(n)` gives a
// number in [0, n). The fuzzers link the editing commands for these.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "edit/table_edit.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/view.h"
#include "view/vpara.h"

namespace table_ops {

inline bool InCell(const vpara* vp) {
  for (; vp; vp = vp->parent)
    if (vp->para && (vp->para->code == TAG_TD || vp->para->code == TAG_TH)) return true;
  return false;
}

// The name of the edit made (for the fuzzers' logs), "" when no cell was found.
template <class Rng>
std::string RandomTableEdit(View* v, Rng& rng) {
  std::vector<vpara*> cells;
  for (vpara* l = VparaFirstLeaf(v->vparaRoot); l; l = VparaNextLeaf(l))
    if (l->para && l->para->text && InCell(l)) cells.push_back(l);
  if (cells.empty()) return "";
  vpara* at = cells[static_cast<size_t>(rng(static_cast<int>(cells.size())))];
  const int32_t off = rng(2) ? 0 : at->para->length;
  ViewSelectRange(v, at->para->id, off, at->para->id, off);
  const int op = rng(15);
  TableDlgError e;
  switch (op) {
    case 0: ViewInsertRow(v, rng(2)); return "insert row";
    case 1: ViewInsertColumn(v, rng(2)); return "insert column";
    case 2: ViewDeleteRow(v); return "delete row";
    case 3: ViewDeleteColumn(v); return "delete column";
    case 4: ViewSplitCell(v); return "split";
    case 5: TableMergeCell(v, 1 + rng(3), 1 + rng(3), &e); return "merge";
    case 6: ViewSetCellKind(v, rng(2) ? TAG_TH : TAG_TD); return "cell kind";
    case 7: ViewSetRowVAlign(v, rng(4)); return "row valign";
    case 8: ViewSetCellVAlign(v, rng(3)); return "cell valign";
    case 9: TableApplyColor(v, rng(3) ? "red" : "", rng(4)); return "colour";
    case 10: CmdCenterTable(v); return "centre";
    case 11: if (rng(3) == 0) ViewRemoveTable(v); return "dissolve";
    case 12: {
      TableSettings s;
      if (!TableReadSettings(v, &s)) return "alter";
      s.rows = 1 + rng(4);
      s.columns = 1 + rng(4);
      s.borders = rng(2);
      s.padding = rng(4);
      if (rng(2)) s.caption = rng(2) ? "cap" : "";
      ViewAlterTable(v, s, rng(2), &e);
      return "alter";
    }
    case 13: {
      TableSettings s;
      s.rows = 1 + rng(3);
      s.columns = 1 + rng(3);
      ViewCreateTable(v, s, &e);
      return "create";
    }
    default: {
      // A table of the paragraphs between two leaves anywhere on the page
      // (in cells or not; refused when they are not one run).
      std::vector<vpara*> leaves;
      for (vpara* l = VparaFirstLeaf(v->vparaRoot); l; l = VparaNextLeaf(l))
        if (l->para && l->para->text) leaves.push_back(l);
      const size_t a = static_cast<size_t>(rng(static_cast<int>(leaves.size())));
      const size_t b = a + static_cast<size_t>(rng(static_cast<int>(std::min<size_t>(leaves.size() - a, 4))));
      Para* pa = leaves[a]->para;
      Para* pb = leaves[b]->para;
      ViewSelectRange(v, pa->id, rng(2) ? 0 : rng(pa->length + 1), pb->id, rng(2) ? pb->length : rng(pb->length + 1));
      TableSettings s;
      s.rows = 1 + rng(3);
      s.columns = 1 + rng(3);
      if (rng(2)) s.caption = "cap";
      ViewCreateTable(v, s, &e);
      return "create from paragraphs";
    }
  }
}

}  // namespace table_ops
