// The frame every paragraph command shares: the paragraphs the selection
// touches, and the undo step around a change of the paragraph tree.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "edit/text_edit.h"

struct View;
struct DocInfo;
struct Para;
struct UndoRecord;

namespace edit_para {

// The text paragraphs the selection (or the caret) is in, in order, each once.
std::vector<Para*> SelectedParas(View* view);
void RelayoutAll(DocInfo* doc);

struct Step {
  DocInfo* doc;
  UndoRecord* top;
  edit_text::SavedSel sel;
};
Step Begin(View* view);
// Closes the step as one undo group keeping the selection of before the
// change (undo returns to that tree); the selection afterwards follows its
// paragraphs, whose ids may have moved.
// With `whole`, the paragraphs first to last end up selected whole.
void End(View* view, const Step& s, Para* first, Para* last, bool whole = false);
// Closes the step leaving the selection where the change put it.
void EndHere(View* view, const Step& s);
// The same for a step made of insertions alone: they refreshed the views
// themselves (in a burst, only as far as the burst needs), so nothing is
// laid out again here.
void EndAfterInsert(const Step& s);

// Remove Format's structural part: the whole list around p's item, or the
// paragraph kind (block quote, preformatted, address) around p, taken away
// with its children kept in its place; a list nested in an item goes out
// one level instead (true then: the other paragraphs moved with it).
bool RemoveListOrKind(DocInfo* doc, Para* p);

// The attributes a P passes to a paragraph split from it or opened after
// it: NOWRAP, ALIGN and CLASS, in that order ("" for any other code).
std::string CarriedAttrs(const Para* p);
// A range that begins or ends inside a paragraph (past its blanks) splits
// the paragraph there, so only the selected part takes a paragraph format;
// the selection then covers the selected paragraphs whole. True when split.
bool SplitSelection(View* view);
// A range inside one paragraph that leaves text (not only blanks) before
// or after it; its offsets.
bool RangeIsPartOfOnePara(View* view, int32_t* start, int32_t* end);
// The caret stands at the end of a paragraph with text (only blanks and
// invisible items after it).
bool CaretAtEndOfText(View* view);
// Inserts the run at the end of the leaf paragraph and puts the caret at
// the start of the paragraph after it (the one the run opened).
void InsertAfterLeaf(View* view, const Para* leaf, const std::string& run);
// Opens a new empty block after the caret's paragraph (leaving a heading
// around it): `open`, an empty P, `close`, inserted at the paragraph's end.
void OpenBlockAfter(View* view, const std::string& open, const std::string& close);

// The child of `list` that holds p (p itself, or an ancestor), or null.
Para* ListItemOf(Para* p, Para* list);
// Items first to last (siblings in one list) become a nested list of
// `code`, inside the item before them (Complex Lists off; null when there
// is none) or in an item of their own; the new list, or null.
Para* NestItems(DocInfo* doc, Para* firstItem, Para* lastItem, int code);
// A list lying in an item of another list gives its entries to the outer
// list, after that item; what followed it in the item goes on in the last
// entry. False when the list is not nested.
bool OutdentList(DocInfo* doc, Para* list);
// Every child of the list becomes an item of the list's kind.
void MakeItems(DocInfo* doc, Para* list);

}  // namespace edit_para
