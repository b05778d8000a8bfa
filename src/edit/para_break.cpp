// Enter: the paragraph breaks at the caret, and what comes after depends
// on where it stands: a new item after an item's last paragraph (DD after
// DT, DT after DD), a paragraph of the same item before its later ones,
// a plain paragraph after a heading, a paragraph carrying a P's NOWRAP,
// ALIGN and CLASS elsewhere. In an item with later paragraphs the rest of
// the item goes into the new item (with Complex Lists on it stays). One
// undo step.
#include <string>

#include "view/cursor_keys.h"

#include "document/page.h"
#include "document/para_edit.h"
#include "document/undo.h"
#include "edit/format.h"
#include "edit/para_step.h"
#include "edit/text_edit.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_win.h"
#include "view/edit.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/view.h"
#include "view/vpara.h"

using namespace edit_text;

namespace {

bool IsList(int code) { return code >= 0x30 && code <= TAG_UL; }
bool IsItem(int code) { return code == TAG_LI || code == TAG_DT || code == TAG_DD; }
bool IsHeading(int code) { return code >= TAG_H1 && code <= TAG_H7; }
int NextItem(int code) { return code == TAG_DT ? TAG_DD : code == TAG_DD ? TAG_DT : TAG_LI; }

// The tags Enter inserts for a paragraph p (P start carrying attrs).
std::string BreakRun(const Para* p, const std::string& para) {
  const Para* parent = p->parent;
  const int pc = parent ? static_cast<int>(parent->code) : static_cast<int>(TAG_P);
  const std::string empty = para + EndItem(TAG_P);
  if (IsItem(pc) && !p->next) {
    const int next = NextItem(pc);
    return EndItem(TAG_P) + EndItem(pc) + StartItem(next) + empty + EndItem(next);
  }
  if (IsHeading(pc)) {
    // Out of the heading: a plain paragraph (a new item in a list).
    const Para* outer = parent->parent;
    std::string run = EndItem(TAG_P) + EndItem(pc);
    if (outer && IsList(outer->code)) {
      const int item = outer->code == TAG_DL ? TAG_DT : TAG_LI;
      return run + StartItem(item) + empty + EndItem(item);
    }
    return run + StartItem(TAG_P) + EndItem(TAG_P);
  }
  return EndItem(TAG_P) + para;
}

// The rest of the caret's item after p (p's later siblings), cut out of it
// and returned as tagged text; "" when there is nothing to move.
std::string CutRestOfItem(View* view, const Para* p) {
  if (complexListsPref != 0 || !SelectionIsCaret(view->selection) || !p || !p->next || !p->parent ||
      !IsItem(p->parent->code))
    return "";
  const Para* last = p->next;
  while (last->next) last = last->next;
  while (!last->text && last->child) {
    last = last->child;
    while (last->next) last = last->next;
  }
  if (!last->text) return "";
  ViewSelectRange(view, p->id, view->caretPos.offset, last->id, last->length);
  const char* copy = SelectionCopyTagged(view, &view->selection, true);
  std::string moved(copy, static_cast<size_t>(html_text_len(copy)));
  ViewInsertText(view, "", 0, false, false);
  return moved;
}

}  // namespace

void ViewInsertParagraphBreak(View* view) {
  if (!view || !view->doc || ViewEditRefused(view)) return;
  ViewPosition a, b;
  if (SelectionIsCaret(view->selection)) a = b = view->caretPos;
  else SelectionOrdered(view->selection, &a, &b);
  const Para* p = b.vp ? b.vp->para : nullptr;
  if (p && p->code == TAG_CAPTION) {
    xvt_scr_beep();  // a caption is one paragraph
    return;
  }
  const edit_para::Step s = edit_para::Begin(view);
  const std::string para = StartItem(TAG_P, edit_para::CarriedAttrs(p).c_str());
  if (p && p->parent && IsList(p->parent->code)) {
    // A paragraph lying in the list itself: a new empty item at the caret.
    const int item = p->parent->code == TAG_DL ? TAG_DT : TAG_LI;
    const std::string run = StartItem(item) + para + EndItem(TAG_P) + EndItem(item);
    ViewInsertText(view, run.data(), static_cast<int>(run.size()), false, false);
    edit_para::EndAfterInsert(s);
    return;
  }
  const std::string moved = CutRestOfItem(view, p);
  if (!moved.empty()) p = view->caretPos.vp ? view->caretPos.vp->para : nullptr;
  // The insertion leaves the caret at the start of the new paragraph's text
  // and lays out only what it changed.
  const std::string run = p ? BreakRun(p, para) : EndItem(TAG_P) + para;
  ViewInsertText(view, run.data(), static_cast<int>(run.size()), false, false);
  if (!moved.empty() && SelectionIsCaret(view->selection) && view->caretPos.vp && view->caretPos.vp->para) {
    // The cut text goes into the new item; the caret stays before it.
    const int32_t id = view->caretPos.vp->para->id;
    const int32_t at = view->caretPos.offset;
    ViewInsertText(view, moved.data(), static_cast<int>(moved.size()), false, false);
    ViewSelectRange(view, id, at, id, at);
  }
  // Typing goes inside what the new paragraph reopens (bold stays bold).
  if (SelectionIsCaret(view->selection) && view->caretPos.vp && view->caretPos.vp->para &&
      view->caretPos.offset == 0) {
    const Para* np = view->caretPos.vp->para;
    const int32_t at = ParaVisibleOffset(np, 0);
    if (at > 0) ViewSelectRange(view, np->id, at, np->id, at);
  }
  edit_para::EndAfterInsert(s);
}
