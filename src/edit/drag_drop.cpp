// Drag and drop of the selection. The dragged text is copied as tagged text
// (the inline tags open at its edges re-opened), taken out of the page for
// a move, and put in at the drop point; the drop point is held by its
// paragraph and, in the paragraph where the selection ends, by its distance
// from that paragraph's end, so that it stays right after the deletion
// merged the paragraphs or renumbered them.
#include "edit/drag_drop.h"

#include <algorithm>

#include "base/internal_error.h"
#include "document/deferred_ids.h"
#include "document/page.h"
#include "document/paras.h"
#include "document/selection.h"
#include "document/undo.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_dm.h"
#include "view/caret.h"
#include "view/cursor_keys.h"
#include "view/edit.h"
#include "view/lazy_layout.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

// (para a, offset oa) before (para b, offset ob) in the text.
bool Before(const Para* a, int32_t oa, const Para* b, int32_t ob) {
  if (a == b) return oa < ob;
  return a->id < b->id;
}

// Only tag items the page does not show in text[from, to).
bool OnlyHiddenItems(const Para* p, int32_t from, int32_t to) {
  if (!p->text) return true;
  for (int32_t i = from; i < to && i < p->length;) {
    if (static_cast<unsigned char>(p->text[i]) != kTagByte || ParaItemVisible(p->text + i)) return false;
    i += std::max(1, html_item_len(p->text + i));
  }
  return true;
}

// The caret of `view` at offset `at` of the paragraph (clamped to its text).
bool CaretIn(View* view, const Para* para, int32_t at) {
  vpara* vp = ViewFindVparaOfPara(view, para);
  if (!vp) return false;
  ViewCaretAt(view, vp, std::clamp<int32_t>(at, 0, VparaTextLength(vp)));
  return true;
}

// The visible character of the tagged text nearest its front (back), or 0.
unsigned char EdgeChar(const std::string& t, bool front) {
  unsigned char last = 0;
  for (size_t i = 0; i < t.size();) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    if (c == kTagByte) {
      if (ParaItemVisible(t.c_str() + i)) last = '.';  // a picture or a rule: no word
      i += static_cast<size_t>(std::max(1, html_item_len(t.c_str() + i)));
    } else {
      last = c;
      ++i;
    }
    if (front && last) return last;
  }
  return last;
}

// The visible character of the paragraph just before (after) offset `at`.
unsigned char CharBeside(const Para* p, int32_t at, bool before) {
  if (!p->text) return 0;
  if (before) {
    unsigned char found = 0;
    for (int32_t i = 0; i < at && i < p->length;) {
      const unsigned char c = static_cast<unsigned char>(p->text[i]);
      if (c == kTagByte) {
        if (ParaItemVisible(p->text + i)) found = '.';
        i += std::max(1, html_item_len(p->text + i));
      } else {
        found = c;
        ++i;
      }
    }
    return found;
  }
  for (int32_t i = at; i < p->length;) {
    const unsigned char c = static_cast<unsigned char>(p->text[i]);
    if (c != kTagByte) return c;
    if (ParaItemVisible(p->text + i)) return '.';
    i += std::max(1, html_item_len(p->text + i));
  }
  return 0;
}

bool Wordy(unsigned char c) { return c && CharClass(c) == 1; }

// A word dropped against a word gets a blank between them, as a typist
// would leave one.
void SpaceForWords(std::string* text, const Para* p, int32_t at) {
  if (Wordy(EdgeChar(*text, true)) && Wordy(CharBeside(p, at, true))) text->insert(text->begin(), ' ');
  if (Wordy(EdgeChar(*text, false)) && Wordy(CharBeside(p, at, false))) text->push_back(' ');
}

// Undoes the newest step of the view's page and forgets it (nothing to redo).
void TakeBack(View* view) {
  DocInfo* doc = view->doc;
  UndoRecord* redoTop = doc->redoList;
  ViewUndo(view);
  if (doc->redoList != redoTop && doc->redoList) {
    UndoRecord* r = doc->redoList;
    doc->redoList = r->next;
    r->next = nullptr;
    UndoFreeChain(r);
  }
}

}  // namespace

DropOutcome ViewDragDrop(View* view, View* target, int32_t x, int32_t y, bool copy, DropRelocateHook relocate) {
  if (!view || !view->doc || !target || !target->doc || SelectionIsCaret(view->selection)) return DropOutcome::Nothing;
  if (ViewEditRefused(target)) return DropOutcome::Nothing;
  DocInfo* doc = view->doc;
  const bool samePage = target->doc == doc;
  DocLazyLayoutFinish(doc);
  DocRenumberDeferred(doc);
  if (!samePage) DocLazyLayoutFinish(target->doc);

  ViewSelection sel = view->selection;
  SelectionToLeaves(&sel);
  ViewPosition a, b;
  SelectionOrdered(sel, &a, &b);
  if (!a.vp || !b.vp || !a.vp->para || !b.vp->para) return DropOutcome::Nothing;
  Para* startPara = a.vp->para;
  Para* endPara = b.vp->para;
  const int32_t startId = startPara->id, startOff = a.offset, endId = endPara->id, endOff = b.offset;

  ViewPosition p;
  p.x = x;
  p.y = y;
  ViewPositionFromPoint(target, &p, true, nullptr);
  if (!p.vp || !p.vp->para) return DropOutcome::Nothing;
  p.vp = VparaFirstLeaf(p.vp);
  if (!p.vp || !p.vp->para) return DropOutcome::Nothing;
  Para* dropPara = p.vp->para;
  int32_t dropOff = std::clamp<int32_t>(p.offset, 0, dropPara->length);

  // A move takes the text out of a source page that may be edited; a source
  // that may not be is copied from.
  const bool move = !copy && (samePage || !ViewEditRefused(view));
  // Where the drop lies against the selection, for a move in the same page.
  int32_t fromEnd = -1;  // the distance from the end paragraph's end
  if (samePage) {
    const bool inside = !Before(dropPara, dropOff, startPara, startOff) && Before(dropPara, dropOff, endPara, endOff);
    if (!copy && inside) {
      CaretIn(view == target ? view : target, dropPara, dropOff);
      return DropOutcome::Caret;
    }
    if (dropPara == endPara && dropOff >= endOff) {
      if (!copy && OnlyHiddenItems(endPara, endOff, dropOff)) return DropOutcome::Nothing;
      fromEnd = endPara->length - dropOff;
    }
  }

  ParaRange range{};
  range.first = startPara;
  range.firstOffset = startOff;
  range.second = endPara;
  range.secondOffset = endOff;
  if (ParaSelectionSizeAtLeast(doc->root, range, true, kUndoSelectionLimit)) {
    xvt_dm_post_error("This selection is too big, try only the last paragraph.");
    return DropOutcome::Nothing;
  }
  const char* tagged = SelectionCopyTagged(view, &sel, true);
  std::string text(tagged ? tagged : "", tagged ? static_cast<size_t>(html_text_len(tagged)) : 0);
  if (text.empty()) return DropOutcome::Nothing;
  // Links are relocated before anything changes: a cancelled relocation
  // leaves both pages as they were.
  if (!samePage && relocate && !relocate(view, target, &text)) return DropOutcome::Nothing;

  UndoBreakTyping(doc);
  UndoRecord* top = doc->undoList;
  const ChunkyHold hold(doc);
  ViewHideSelection(view, &view->selection);
  if (move) {
    UndoRecord* beforeDeletion = doc->undoList;
    ViewInsertText(view, "", 0, false, false);
    // A deletion the page refused (a form's field would leave its form)
    // moves nothing: no copy goes in either.
    if (doc->undoList == beforeDeletion) {
      ViewShowSelection(view, &view->selection);
      return DropOutcome::Nothing;
    }
    if (samePage) {
      if (fromEnd >= 0) {
        // The end paragraph now ends the paragraph the deletion left the caret in.
        Para* merged = view->caretPos.vp ? view->caretPos.vp->para : startPara;
        dropPara = merged;
        dropOff = merged->length - fromEnd;
      } else if (!ViewFindVparaOfPara(target, dropPara)) {
        ReportInternalError("Drag&Drop offset wrong");
        return DropOutcome::Nothing;
      }
    }
  }
  if (dropOff < 0 || dropOff > dropPara->length) {
    ReportInternalError("Drag&Drop offset wrong");
    if (move && samePage && doc->undoList != top) UndoGroupSinceSel(doc, false, top, startId, startOff, endId, endOff);
    return DropOutcome::Nothing;
  }
  DocInfo* tdoc = target->doc;
  UndoBreakTyping(tdoc);
  UndoRecord* ttop = tdoc->undoList;
  if (!CaretIn(target, dropPara, dropOff)) {
    ReportInternalError("Drag&Drop offset wrong");
    return DropOutcome::Nothing;
  }
  SpaceForWords(&text, dropPara, dropOff);
  UndoRecord* beforeInsertion = tdoc->undoList;
  ViewInsertText(target, text.data(), static_cast<int>(text.size()), false, false);
  if (tdoc->undoList == beforeInsertion) {
    // The target refused the text (a field dropped outside a form): what a
    // move took out goes back, and nothing of the drop stays to undo.
    if (move) TakeBack(view);
    return DropOutcome::Nothing;
  }
  if (samePage) {
    if (move && doc->undoList != top) UndoGroupSinceSel(doc, false, top, startId, startOff, endId, endOff);
  } else if (tdoc->undoList != ttop) {
    UndoGroupSince(tdoc, false, ttop);
  }
  UndoBreakTyping(tdoc);
  if (!move && target != view) ViewShowSelection(view, &view->selection);
  return move ? DropOutcome::Moved : DropOutcome::Copied;
}
