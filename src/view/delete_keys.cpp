// The deletion keys: each turns a caret into a one-unit (word, to line
// start) range with the cursor moves and deletes it through ViewInsertText;
// never across a table cell.
#include <cstring>
#include <string>

#include "html/para.h"

#include "document/page.h"
#include "document/selection.h"
#include "document/undo.h"
#include "html/lhtml.h"
#include "platform/toolkit/xvt_cb.h"
#include "platform/toolkit/xvt_win.h"
#include "view/caret.h"
#include "view/cursor_keys.h"
#include "view/edit.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/vpara.h"

bool deleteKeyForward = true;
int complexListsPref = 0;

namespace {

enum class Kill { kBackward, kForward, kWord, kLine };

// The selection on the clipboard: as tagged text and as plain text.
void CopyToClipboard(View* view) {
  const char* tagged = SelectionCopyTagged(view, &view->selection, true);
  const int n = html_text_len(tagged);
  std::string copy(tagged, static_cast<size_t>(n));
  ViewPosition a, b;
  SelectionOrdered(view->selection, &a, &b);
  ParaRange r{};
  r.first = a.vp ? a.vp->para : nullptr;
  r.firstOffset = a.offset;
  r.second = b.vp ? b.vp->para : nullptr;
  r.secondOffset = b.offset;
  std::string text = ParaSelectionToText(view->doc->root, r, false, nullptr, nullptr);
  if (!xvtk_cb_open(true)) return;
  xvtk_cb_put_data(CB_APPL, "HTML", static_cast<long>(copy.size()), copy.data());
  xvtk_cb_put_data(CB_TEXT, nullptr, static_cast<long>(text.size()), text.data());
  xvtk_cb_close();
}

bool ListItemCode(const vpara* vp) {
  const int c = vp && vp->para ? vp->para->code : -1;
  return c == TAG_LI || c == TAG_DT || c == TAG_DD;
}

// Backspace that joins two items of a list keeps the rest of the second
// item (a nested list, say) in the merged one: that rest is taken out,
// the join made, and the rest put back at the end of the joined paragraph,
// all one undo step.
bool MergeListItems(View* view) {
  if (complexListsPref != 0) return false;
  ViewPosition a, e;
  SelectionOrdered(view->selection, &a, &e);
  vpara* av = a.vp;
  vpara* ev = e.vp;
  if (!av || !ev || av == ev || !av->parent || !ev->parent) return false;
  const bool siblings = av->parent->parent == ev->parent->parent ||
                        (ev->parent->parent && av->parent == ev->parent->parent->parent);
  if (!siblings || !ev->next || !ListItemCode(av->parent)) return false;
  DocInfo* doc = view->doc;
  UndoRecord* since = doc->undoList;
  const int32_t aId = PositionParaId(a), aOff = a.offset, eId = PositionParaId(e), eOff = e.offset;
  // The rest of the end's item, from the end of its paragraph.
  vpara* last = ev;
  while (last->next) last = last->next;
  last = VparaLastLeaf(last);
  ViewSelectRange(view, eId, VparaTextLength(ev), last->para ? last->para->id : eId, VparaTextLength(last));
  const char* copied = SelectionCopyTagged(view, &view->selection, false);
  const std::string rest(copied, static_cast<size_t>(html_text_len(copied)));
  if (!SelectionIsCaret(view->selection)) ViewInsertText(view, "", 0, false, false);
  ViewSelectRange(view, aId, aOff, eId, eOff);
  if (!SelectionIsCaret(view->selection)) ViewInsertText(view, "", 0, false, false);
  // The rest goes back at the end of the paragraph that holds the caret.
  const ViewPosition caret = view->caretPos;
  const int32_t cId = PositionParaId(caret);
  vpara* cv = caret.vp;
  if (cv && !rest.empty()) {
    ViewSelectRange(view, cId, VparaTextLength(cv), cId, VparaTextLength(cv));
    ViewInsertText(view, rest.data(), static_cast<int>(rest.size()), false, false);
    ViewSelectRange(view, cId, caret.offset, cId, caret.offset);
  }
  UndoGroupSince(doc, false, since);
  return true;
}

void Delete(View* view, Kill kind) {
  if (!view || !view->doc || ViewEditRefused(view)) return;
  ViewSelection& sel = view->selection;
  const bool fromCaret = SelectionIsCaret(sel);
  if (fromCaret) {
    ViewPosition a = view->caretPos, e = view->caretPos;
    a.flags &= ~(kSelCaret | kSelShown | kSelElement);
    e.flags = a.flags;
    switch (kind) {
      case Kill::kBackward: MoveCharLeft(view, &a); break;
      case Kill::kForward: MoveCharRight(view, &e); break;
      case Kill::kWord: MoveWordLeft(view, &a); break;
      case Kill::kLine:
        ViewCompletePosition(view, &a);
        {
          ViewPosition s = a;
          MoveLineStart(view, &s);
          ViewCompletePosition(view, &s);
          if (s.vp == a.vp && s.offset == a.offset) {
            MoveCharLeft(view, &a);
            ViewCompletePosition(view, &a);
            MoveLineStart(view, &a);
          } else {
            a = s;
          }
        }
        break;
    }
    ViewCompletePosition(view, &a);
    ViewCompletePosition(view, &e);
    ViewSelection r;
    r.anchor = a;
    r.end = e;
    r.anchor.flags &= ~(kSelCaret | kSelShown | kSelElement);
    if (!a.vp || !e.vp || SelectionCrossesCell(r) || (a.vp == e.vp && a.offset == e.offset)) return;
    ViewShowCaret(view, false);
    sel = r;
  }
  if (kind == Kill::kWord || kind == Kill::kLine) CopyToClipboard(view);
  if (!SelectionIsCaret(sel)) {
    if (kind == Kill::kBackward && MergeListItems(view)) {
      // done: the items were merged
    } else {
      ViewInsertText(view, "", 0, false, false);
    }
  }
  if (!fromCaret && kind != Kill::kForward) UndoBreakTyping(view->doc);
  if (fromCaret) ViewScrollToCaret(view);
}

}  // namespace

bool SelectionCrossesCell(const ViewSelection& sel) {
  return VparaCell(sel.anchor.vp) != VparaCell(sel.end.vp);
}

void ViewDeleteBackward(View* view) { Delete(view, Kill::kBackward); }
void ViewDeleteForward(View* view) { Delete(view, Kill::kForward); }
void ViewKillWord(View* view) { Delete(view, Kill::kWord); }
void ViewKillLine(View* view) { Delete(view, Kill::kLine); }

bool ViewEditKey(View* view, const XvtEvent* ev) {
  if (!view || !ev) return false;
  const int ch = ev->v.chr.ch;
  if (ch == 8) ViewDeleteBackward(view);
  else if (ch == 127) (deleteKeyForward ? ViewDeleteForward : ViewDeleteBackward)(view);
  else if (ch == 4) ViewDeleteForward(view);   // Control+D
  else if (ch == 23) ViewKillWord(view);       // Control+W
  else if (ch == 21) ViewKillLine(view);       // Control+U
  else return false;
  return true;
}
