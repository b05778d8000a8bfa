// Taking an edit's first top-level paragraph out again: the undo of an
// insertion that had to make a new first node, and the clean-up after an
// insertion into an empty page whose own blocks followed that node.
#include "document/page.h"
#include "document/para_edit.h"
#include "html/para.h"
#include "view/caret.h"
#include "view/draw.h"
#include "view/edit.h"
#include "view/edit_internal.h"
#include "view/layout.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/vpara.h"

void RemoveFirstTopLevelPara(DocInfo* doc, bool redo) {
  if (!doc || !doc->root) return;
  // The views let go of their vparas first: they point at the node.
  for (View* v = doc->views; v; v = v->nextView) {
    ViewHideSelection(v, &v->selection);
    ViewEraseCaret(v);
  }
  if (!ParaRemoveFirstTopLevel(doc, redo)) return;
  for (View* v = doc->views; v; v = v->nextView) {
    ViewFreeLayout(v);
    v->sparePos = ViewPosition();
    v->caretPos = ViewPosition();
    v->selection = ViewSelection();
    if (!EditViewIsLive(v)) {
      v->needsFormat = true;
      continue;
    }
    ViewRelayout(v);
    // The caret goes to the start of what is now the first paragraph.
    vpara* leaf = VparaFirstLeaf(v->vparaRoot);
    const int32_t id = leaf && leaf->para ? leaf->para->id : -1;
    ViewSelectRange(v, id, 0, id, 0);
    ViewRedrawAll(v);
  }
}
