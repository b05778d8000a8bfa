// The frame every paragraph command shares: the paragraphs the selection
// touches, and the undo step around a change of the paragraph tree.
#pragma once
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
void End(View* view, const Step& s, Para* first, Para* last);

// Remove Format's structural part: the whole list around p's item, or the
// paragraph kind (block quote, preformatted, address) around p, taken away
// with its children kept in its place.
void RemoveListOrKind(DocInfo* doc, Para* p);

}  // namespace edit_para
