// Paragraph kinds (block quote, preformatted, address), lists and their
// items, and the New paragraph command: each wraps, unwraps or recodes
// containers of the paragraph tree as one undo step.
#include <string>
#include <vector>

#include "document/page.h"
#include "document/para_edit.h"
#include "document/para_code.h"
#include "document/undo.h"
#include "edit/format.h"
#include "edit/para_step.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_win.h"
#include "view/cursor_keys.h"
#include "view/edit.h"
#include "view/selection_view.h"
#include "view/view.h"
#include "view/vpara.h"

using namespace edit_para;

namespace {

bool IsHeading(int code) { return code >= TAG_H1 && code <= TAG_H7; }
bool IsList(int code) { return code >= 0x30 && code <= TAG_UL; }
bool IsItem(int code) { return code == TAG_LI || code == TAG_DT || code == TAG_DD; }

bool InsideCode(const Para* p, int low, int high) {
  for (; p; p = p->parent)
    if (p->code >= low && p->code <= high) return true;
  return false;
}
bool InsideHeading(const Para* p) { return InsideCode(p, TAG_H1, TAG_H7); }

// The siblings that hold the first and the last paragraph: the two
// ancestors (or the paragraphs themselves) that share a parent; a heading
// always goes whole.
bool SiblingRun(Para* first, Para* last, Para** x, Para** y) {
  if (first->parent && IsHeading(first->parent->code)) first = first->parent;
  if (last->parent && IsHeading(last->parent->code)) last = last->parent;
  for (Para* a = first; a; a = a->parent)
    for (Para* b = last; b; b = b->parent)
      if (a->parent == b->parent) {
        // b must not come before a among the siblings.
        for (Para* s = a; s; s = s->next)
          if (s == b) {
            *x = a;
            *y = b;
            return true;
          }
        return false;
      }
  return false;
}

void Message(const char* text) { xvt_dm_post_error("%s", text); }

constexpr const char* kWithinOne = "The entire selection must be within one list item,  heading, or paragraph.";

// The item of a list entry at `index` (DT and DD alternate in a DL).
int ItemCode(int list, int index) { return list == TAG_DL ? (index % 2 ? TAG_DD : TAG_DT) : TAG_LI; }


// A list made at the end of the page gets an empty paragraph after it, so
// there is somewhere to type below the list; the same undo step.
void AddParagraphAfter(View* view, const Step& s, Para* list) {
  Para* leaf = list;
  while (leaf->child) {
    leaf = leaf->child;
    while (leaf->next) leaf = leaf->next;
  }
  const Para* item = leaf->parent && IsItem(leaf->parent->code) ? leaf->parent : nullptr;
  const edit_text::SavedSel keep = edit_text::SaveSelection(view);
  ViewSelectRange(view, leaf->id, leaf->length, leaf->id, leaf->length);
  std::string run = edit_text::EndItem(TAG_P);
  if (item) run += edit_text::EndItem(item->code);
  run += edit_text::EndItem(list->code) + edit_text::StartItem(TAG_P) + edit_text::EndItem(TAG_P);
  ViewInsertText(view, run.data(), static_cast<int>(run.size()), false, false);
  RelayoutAll(s.doc);
  UndoGroupSinceSel(s.doc, false, s.top, s.sel.startId, s.sel.startOffset, s.sel.endId, s.sel.endOffset);
  ViewSelectRange(view, keep.startId, keep.startOffset, keep.endId, keep.endOffset);
}

// Splits the item around p (its only paragraph) at `to` and at `from`, so
// that the text between stands in an item of its own; that paragraph.
Para* ItemOfItsOwn(View* view, Para* p, int32_t from, int32_t to) {
  const int code = p->parent->code;
  const std::string split = edit_text::EndItem(TAG_P) + edit_text::EndItem(code) + edit_text::StartItem(code) +
                            edit_text::StartItem(TAG_P) + edit_text::EndItem(TAG_P) + edit_text::EndItem(code);
  const int32_t id = p->id;
  const bool after = to < p->length, before = from > 0;
  if (after) {
    ViewSelectRange(view, id, to, id, to);
    ViewInsertText(view, split.data(), static_cast<int>(split.size()), false, false);
  }
  if (before) {
    ViewSelectRange(view, id, from, id, from);
    ViewInsertText(view, split.data(), static_cast<int>(split.size()), false, false);
  }
  DocFormatPendingViews(view->doc);
  Para* first = DocFindPara(view->doc, id);
  if (!before) return first;
  // The selected text went to the leaf after the first part.
  Para* q = first ? first->parent : nullptr;
  q = q ? q->next : nullptr;
  while (q && q->child) q = q->child;
  return q;
}

}  // namespace

void edit_para::MakeItems(DocInfo* doc, Para* list) {
  int index = 0;
  for (Para* c = list->child; c; c = c->next, ++index) {
    const int want = ItemCode(list->code, index);
    if (!IsItem(c->code)) c = ParaWrapRecorded(doc, c, want, nullptr, false);
    else if (c->code != want) ParaSetCodeRecorded(doc, c, want, c->Attrs(), false);
  }
}

bool edit_para::RemoveListOrKind(DocInfo* doc, Para* p) {
  Para* parent = p ? p->parent : nullptr;
  if (!parent) return false;
  if (IsItem(parent->code) && parent->parent && IsList(parent->parent->code)) {
    // A nested list goes out one level; a list of the top goes whole.
    if (OutdentList(doc, parent->parent)) return true;
    // The whole list goes: its items, then the list itself.
    Para* list = parent->parent;
    for (Para* item = list->child; item;) {
      Para* next = item->next;
      if (IsItem(item->code) && item->child) ParaUnwrapAllRecorded(doc, item, false);
      item = next;
    }
    ParaUnwrapAllRecorded(doc, list, false);
  } else if (parent->code >= TAG_BLOCKQUOTE && parent->code <= TAG_ADDRESS) {
    ParaUnwrapAllRecorded(doc, parent, false);
  }
  return false;
}

void ViewSetParaKind(View* view, int code) {
  if (!view || !view->doc || ViewEditRefused(view)) return;
  std::vector<Para*> paras = SelectedParas(view);
  if (paras.empty()) {
    xvt_scr_beep();
    return;
  }
  if (code != TAG_BLOCKQUOTE && InsideCode(paras.front(), code, code)) {
    Message("You may not put this type of paragraph inside itself");
    return;
  }
  if (InsideHeading(paras.front())) {
    Message("This type of paragraph may not be put inside a heading.");
    return;
  }
  if (CaretAtEndOfText(view)) {
    // At the end of a paragraph with text: a new empty block after it.
    Step s = Begin(view);
    OpenBlockAfter(view, edit_text::StartItem(code), edit_text::EndItem(code));
    EndHere(view, s);
    return;
  }
  Para *x = nullptr, *y = nullptr;
  if (!SiblingRun(paras.front(), paras.back(), &x, &y)) {
    Message(kWithinOne);
    return;
  }
  Step s = Begin(view);
  const bool split = SplitSelection(view);
  if (split) {
    paras = SelectedParas(view);
    SiblingRun(paras.front(), paras.back(), &x, &y);
  }
  ParaWrapRunRecorded(s.doc, x, y, code, nullptr, false);
  End(view, s, paras.front(), paras.back(), split);
}

void ViewSetList(View* view, int code) {
  if (!view || !view->doc || !IsList(code) || ViewEditRefused(view)) return;
  std::vector<Para*> paras = SelectedParas(view);
  if (paras.empty()) {
    xvt_scr_beep();
    return;
  }
  Para* first = paras.front();
  Para* last = paras.back();
  if (InsideCode(first, TAG_PRE, TAG_ADDRESS) || InsideHeading(first)) {
    Message("Lists may not be put inside a heading, preformatted paragraph or quote.");
    return;
  }
  const bool caret = SelectionIsCaret(view->selection);
  if (caret && complexListsPref == 0 && first->parent && (first->parent->code == TAG_LI || first->parent->code == TAG_DD) &&
      first->next) {
    Message("You must select exactly what you want to form into a nested list");
    return;
  }
  // The whole of one list selected: it changes its kind.
  Para* list = first->parent && IsItem(first->parent->code) ? first->parent->parent : nullptr;
  if (list && IsList(list->code) && last->parent && last->parent->parent == list && list->child == first->parent &&
      first->parent->child == first && !last->parent->next && !last->next) {
    Step s = Begin(view);
    if (list->code != code) {
      ParaSetCodeRecorded(s.doc, list, code, list->Attrs(), false);
      MakeItems(s.doc, list);
    }
    End(view, s, first, last);
    return;
  }
  if (CaretAtEndOfText(view)) {
    // At the end of a paragraph with text: a new list of one empty item.
    const int item = code == TAG_DL ? TAG_DT : TAG_LI;
    Step s = Begin(view);
    OpenBlockAfter(view, edit_text::StartItem(code) + edit_text::StartItem(item),
                   edit_text::EndItem(item) + edit_text::EndItem(code));
    Para* at = view->caretPos.vp ? view->caretPos.vp->para : nullptr;
    Para* made = at && at->parent ? at->parent->parent : nullptr;
    EndHere(view, s);
    if (made && !made->parent && !made->next) AddParagraphAfter(view, s, made);
    return;
  }
  // Items of one list, not all of it: they become a list nested in it.
  Para* firstItem = list && IsList(list->code) ? first->parent : nullptr;
  Para* lastItem = firstItem ? ListItemOf(last, list) : nullptr;
  if (firstItem && lastItem) {
    Step s = Begin(view);
    if (!NestItems(s.doc, firstItem, lastItem, code)) {
      xvt_scr_beep();
      return;
    }
    End(view, s, first, last);
    return;
  }
  Para *x = nullptr, *y = nullptr;
  if (!SiblingRun(first, last, &x, &y)) {
    Message(kWithinOne);
    return;
  }
  Step s = Begin(view);
  const bool split = SplitSelection(view);
  if (split) {
    paras = SelectedParas(view);
    first = paras.front();
    last = paras.back();
    SiblingRun(first, last, &x, &y);
  }
  Para* made = ParaWrapRunRecorded(s.doc, x, y, code, nullptr, false);
  if (made) MakeItems(s.doc, made);
  const bool atEnd = made && !made->parent && !made->next;
  End(view, s, first, last, split);
  if (atEnd) AddParagraphAfter(view, s, made);
}

void ViewMakeDefinitionItem(View* view, int item) {
  if (!view || !view->doc || ViewEditRefused(view)) return;
  std::vector<Para*> paras = SelectedParas(view);
  if (paras.empty()) {
    xvt_scr_beep();
    return;
  }
  Para* p = paras.back();
  Para* context = p->parent;
  const int ctx = context ? static_cast<int>(context->code) : static_cast<int>(TAG_P);
  const bool dl = ctx == TAG_DL || ctx == TAG_DT || ctx == TAG_DD;
  if (item == TAG_LI && dl) item = TAG_DD;
  if (paras.size() > 1) {
    Message("Try doing this one list item or paragraph at a time");
    return;
  }
  Step s = Begin(view);
  bool split = false;
  if ((ctx == TAG_DL && (item == TAG_DT || item == TAG_DD)) || (item == TAG_LI && (ctx == TAG_UL || ctx == TAG_OL))) {
    // A paragraph lying directly in the list becomes an item.
    ParaWrapRecorded(s.doc, p, item, nullptr, false);
  } else if (((ctx == TAG_DT || ctx == TAG_DD) && (item == TAG_DT || item == TAG_DD)) ||
             (ctx == TAG_LI && item == TAG_LI)) {
    int32_t from = 0, to = 0;
    if (context->child == p && !p->next && RangeIsPartOfOnePara(view, &from, &to)) {
      // Part of an item's only paragraph: that part becomes an item of its own.
      p = ItemOfItsOwn(view, p, from, to);
      context = p ? p->parent : nullptr;
      split = true;
    }
    if (context && context->code != item) ParaSetCodeRecorded(s.doc, context, item, context->Attrs(), false);
  } else {
    xvt_scr_beep();
  }
  End(view, s, p, p, split);
}

void ViewNewParagraph(View* view) {
  if (!view || !view->doc || ViewEditRefused(view)) return;
  std::vector<Para*> paras = SelectedParas(view);
  // A P carries its NOWRAP, ALIGN and CLASS into the new one.
  const std::string run = edit_text::StartItem(TAG_P, CarriedAttrs(paras.empty() ? nullptr : paras.back()).c_str()) +
                          edit_text::EndItem(TAG_P);
  ViewInsertText(view, run.data(), static_cast<int>(run.size()), false, false);
}
