// Exit Format: the caret leaves the block it is in (the list around its
// item, the table around its cell, else the paragraph's container) for a
// new paragraph after it; and Show Border, which shows the structure.
#include <string>

#include "document/page.h"
#include "document/undo.h"
#include "edit/format.h"
#include "edit/para_step.h"
#include "edit/text_edit.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_win.h"
#include "view/cursor_keys.h"
#include "view/draw.h"
#include "view/edit.h"
#include "view/selection_view.h"
#include "view/view.h"
#include "view/vpara.h"

using namespace edit_text;

namespace {

bool IsList(int code) { return code >= 0x30 && code <= TAG_UL; }
bool IsItem(int code) { return code == TAG_LI || code == TAG_DT || code == TAG_DD; }

Para* LastLeaf(Para* p) {
  while (p->child) {
    p = p->child;
    while (p->next) p = p->next;
  }
  return p;
}

// The item that follows an item of `code`: LI after LI, DD after DT, DT after DD.
int NextItem(int code) { return code == TAG_DT ? TAG_DD : code == TAG_DD ? TAG_DT : TAG_LI; }

// The tags that end every level from the leaf up to (not including) the
// container and open a new paragraph there, a new item when the container
// is a list or an item.
std::string BreakOutRun(const Para* leaf, const Para* container, const std::string& carried) {
  std::string run;
  for (const Para* q = leaf; q && q != container; q = q->parent) run += EndItem(q->code);
  const std::string para = StartItem(TAG_P, carried.c_str()) + EndItem(TAG_P);
  if (!container || complexListsPref != 0) return run + para;
  if (IsList(container->code)) {
    const int item = container->code == TAG_DL ? TAG_DT : TAG_LI;
    return run + StartItem(item) + para + EndItem(item);
  }
  if (IsItem(container->code)) {
    const int item = NextItem(container->code);
    return run + EndItem(container->code) + StartItem(item) + para + EndItem(item);
  }
  return run + para;
}

}  // namespace

void ViewExitFormat(View* view) {
  if (!view || !view->doc || ViewEditRefused(view)) return;
  ViewPosition a, b;
  if (SelectionIsCaret(view->selection)) a = view->caretPos;
  else SelectionOrdered(view->selection, &a, &b);
  Para* p = a.vp ? a.vp->para : nullptr;
  if (!p || !p->text) {
    xvt_scr_beep();
    return;
  }
  const edit_para::Step s = edit_para::Begin(view);
  const std::string carried = edit_para::CarriedAttrs(p);
  if (!p->parent) {
    // Nothing to leave: a new paragraph at the caret.
    const std::string run = EndItem(p->code) + StartItem(TAG_P, carried.c_str());
    ViewSelectRange(view, p->id, a.offset, p->id, a.offset);
    ViewInsertText(view, run.data(), static_cast<int>(run.size()), false, false);
    edit_para::EndHere(view, s);
    return;
  }
  Para* block = p->parent;
  for (Para* q = p->parent; q; q = q->parent)
    if (q->code == TAG_TD || q->code == TAG_TH) {
      // A cell: the whole table, or the CENTER it stands alone in.
      while (q && q->code != TAG_TABLE) q = q->parent;
      if (q && q->parent && q->parent->code == TAG_CENTER && q->parent->child == q && !q->next) q = q->parent;
      block = q ? q : block;
      break;
    }
  if (block == p->parent && IsItem(block->code) && block->parent) block = block->parent;
  Para* leaf = LastLeaf(block);
  const std::string run = BreakOutRun(leaf, block->parent, carried);
  edit_para::InsertAfterLeaf(view, leaf, run);
  edit_para::EndHere(view, s);
}

void ViewToggleBorders(View* view) {
  if (!view) return;
  view->viewFlags ^= kViewFlagStructure;
  view->layoutFlags |= kLayoutPendingRedraw;
  ViewRedrawAll(view);
}
