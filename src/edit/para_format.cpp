// Paragraph formats over the paragraphs a selection touches: headings (a
// heading holds its text paragraph), alignment as the ALIGN attribute of
// the paragraph's own tag, Remove Format; and the FONT commands (Bigger,
// Smaller, colours) over the selected text.
#include <cstring>
#include <string>
#include <vector>

#include "base/mem.h"
#include "document/page.h"
#include "document/para_code.h"
#include "document/undo.h"
#include "edit/format.h"
#include "edit/table_edit.h"
#include "edit/para_step.h"
#include "edit/text_edit.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_win.h"
#include "view/edit.h"
#include "view/selection_view.h"
#include "view/view.h"
#include "view/vpara.h"

using namespace edit_text;

namespace {

bool IsHeading(int code) { return code >= TAG_H1 && code < TAG_H1 + 6; }

}  // namespace

namespace edit_para {

std::vector<Para*> SelectedParas(View* view) {
  bool caret = false;
  std::vector<Para*> out;
  for (const Piece& p : SelectionPieces(view, &caret))
    if (p.vp->para && (out.empty() || out.back() != p.vp->para)) out.push_back(p.vp->para);
  return out;
}

// Lays out every view again after a change of the tree's shape or codes,
// keeping selections by paragraph id.
void RelayoutAll(DocInfo* doc) {
  for (View* v = doc->views; v; v = v->nextView) v->needsFormat = true;
  DocFormatPendingViews(doc);
}

Step Begin(View* view) {
  UndoBreakTyping(view->doc);
  return {view->doc, view->doc->undoList, SaveSelection(view)};
}

void EndAfterInsert(const Step& s) {
  if (s.doc->undoList != s.top) {
    UndoGroupSinceSel(s.doc, false, s.top, s.sel.startId, s.sel.startOffset, s.sel.endId, s.sel.endOffset);
    PageSetModified(s.doc, true);
  }
}

void EndHere(View* view, const Step& s) {
  RelayoutAll(s.doc);
  EndAfterInsert(s);
  (void)view;
}

void End(View* view, const Step& s, Para* first, Para* last, bool whole) {
  EndHere(view, s);
  if (whole && first && last) {
    ViewSelectRange(view, first->id, 0, last->id, last->length);
    return;
  }
  const int32_t a = first ? first->id : s.sel.startId, b = last ? last->id : s.sel.endId;
  if (s.sel.caret) ViewSelectRange(view, a, s.sel.startOffset, a, s.sel.startOffset);
  else ViewSelectRange(view, a, s.sel.startOffset, b, s.sel.endOffset);
}

}  // namespace edit_para

using namespace edit_para;

void ViewSetHeading(View* view, int level) {
  if (!view || !view->doc || level < 1 || level > 6 || ViewEditRefused(view)) return;
  std::vector<Para*> paras = SelectedParas(view);
  if (paras.empty()) {
    xvt_scr_beep();
    return;
  }
  const int code = TAG_H1 + level - 1;
  Para* at = paras.back();
  if (CaretAtEndOfText(view) && !(at->parent && IsHeading(at->parent->code))) {
    // At the end of a paragraph with text: a new empty heading after it.
    Step s = Begin(view);
    OpenBlockAfter(view, StartItem(code), EndItem(code));
    EndHere(view, s);
    return;
  }
  Step s = Begin(view);
  const bool split = SplitSelection(view);
  if (split) paras = SelectedParas(view);
  Para* first = paras.front();
  Para* last = paras.back();
  // The same level on every paragraph again: back to plain paragraphs.
  bool all = true;
  for (Para* p : paras) all &= p->parent && p->parent->code == code;
  for (Para* p : paras) {
    if (p->code != TAG_P) continue;
    Para* h = p->parent && IsHeading(p->parent->code) ? p->parent : nullptr;
    if (all) {
      if (h && !p->next && h->child == p) ParaUnwrapRecorded(s.doc, h, false);
      else if (h) ParaSetCodeRecorded(s.doc, h, TAG_P, h->Attrs(), false);
    } else if (h) {
      if (h->code != code) ParaSetCodeRecorded(s.doc, h, code, h->Attrs(), false);
    } else {
      ParaWrapRecorded(s.doc, p, code, nullptr, false);
    }
  }
  End(view, s, first, last, split);
}

void ViewSetAlign(View* view, int align) {
  if (!view || !view->doc || ViewEditRefused(view)) return;
  std::vector<Para*> paras = SelectedParas(view);
  if (paras.empty()) {
    xvt_scr_beep();
    return;
  }
  static const char* const kAlign[] = {"left", "center", "right", "justify"};
  const char* value = align >= 0 && align <= 3 ? kAlign[align] : nullptr;
  Step s = Begin(view);
  for (Para* p : paras) {
    Para* target = p->parent && IsHeading(p->parent->code) ? p->parent : p;
    const std::string attrs = AttrsWith(target->code, target->Attrs(), "ALIGN", value);
    if (attrs != (target->Attrs() ? target->Attrs() : "")) {
      ParaSetCodeRecorded(s.doc, target, target->code, attrs.c_str(), false);
      target->flags &= ~kParaImplicit;
    }
  }
  End(view, s, nullptr, nullptr);
}

void CmdRemoveFormat(View* view) {
  if (!view || !view->doc || ViewEditRefused(view)) return;
  std::vector<Para*> paras = SelectedParas(view);
  if (paras.empty()) return;
  // In a table's cell (or straight in the table) the menu offers "Remove
  // Table Format": the table goes, its paragraphs stay.
  if (const Para* up = paras.front()->parent;
      up && (up->code == TAG_TD || up->code == TAG_TH || up->code == TAG_TABLE)) {
    ViewRemoveTable(view);
    return;
  }
  Step s = Begin(view);
  Para* first = paras.front();
  Para* last = paras.back();
  for (Para* p : paras) {
    Para* h = p->parent && IsHeading(p->parent->code) ? p->parent : nullptr;
    if (h && h->child == p && !p->next) ParaUnwrapRecorded(s.doc, h, false);
    if (p->Attrs() && *p->Attrs()) ParaSetCodeRecorded(s.doc, p, p->code, nullptr, false);
  }
  for (Para* p : paras)
    if (RemoveListOrKind(s.doc, p)) break;
  End(view, s, first, last);
  if (!SelectionIsCaret(view->selection)) ViewRemoveAllTypeStyles(view);
  // One step for the paragraph and the character changes together.
  if (s.doc->undoList != s.top)
    UndoGroupSinceSel(s.doc, false, s.top, s.sel.startId, s.sel.startOffset, s.sel.endId, s.sel.endOffset);
}
