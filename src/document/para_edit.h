// Replacing a run of a page's paragraph tree by tagged text: the text of one
// node with its inline nesting repaired at both ends, removal of the nodes a
// multi-paragraph selection covered, and new nodes built from the block
// items of the inserted text. Views follow afterwards (the view layer's
// edit refresh); nodes taken out go to the deferred free list, so views
// may still compare their pointers until they are laid out again.
#pragma once
#include <cstdint>

struct DocInfo;
struct Para;

// The range being replaced (first position up to second position, in text
// order) and what the insertion reports back.
struct ParaEdit {
  Para* first = nullptr;
  int32_t firstOffset = 0;
  Para* second = nullptr;
  int32_t secondOffset = 0;
  Para* endPara = nullptr;    // the node in which the inserted text ends
  int32_t caretOffset = 0;    // just after the inserted text
  int32_t endOffset = 0;      // after the text and any items re-opened behind it
  bool structural = false;    // nodes were made or removed
  bool refused = false;       // too big: nothing changed
};

// Set by the typing handler around the insertion of one typed character.
extern bool typingInProgress;

// Longest paragraph text (bytes, NUL excluded).
constexpr int kParaTextMax = 65502;

// Whether the item at p is a block item (a block code 0x30-0x53, start or end).
bool TaggedIsBlockItem(const char* p);
// Replaces [firstOffset, secondOffset or the node's end) of e->first by a
// text without block items, repairing the inline nesting at both ends.
void ParaReplaceText(DocInfo* doc, ParaEdit* e, const char* text, int len, bool typing);
// Replaces the whole range by tagged text, splitting at its block items.
// Returns 1 when a first top-level node had to be made for an empty page.
int ParaInsertTagged(DocInfo* doc, ParaEdit* e, const char* text, int len, bool typing);
// Takes the first top-level node out of the tree (to the deferred free
// list) when another follows it, or when it is the page's only node and an
// empty P: the undo of an insertion that had to make that node. Records the
// inverse (an empty P put back at the start) on the undo list, or on the
// redo list with `redo`. False when nothing was removed.
bool ParaRemoveFirstTopLevel(DocInfo* doc, bool redo);
// Removes the subtrees after `first` in document order whose ids are all at
// or below second's (containers still holding other nodes stay).
void ParaRemoveBetween(DocInfo* doc, Para* first, Para* second);
// Removes `len` bytes of the node's text at `at`, recording undo (kind 12;
// on the redo list with `redo`) and moving *offset (when given) as the
// removed run moves what follows.
void RemoveAt(DocInfo* doc, Para* para, int32_t at, int32_t len, bool redo, int32_t* offset);
// Removes tag pairs without effect (an empty element, or an element closed
// and opened again at once with the same start item), with undo, until a
// pass changes nothing; *offset (when given) follows. Not while replaying.
void SqueezeOutNoOps(DocInfo* doc, Para* para, bool redo, int32_t* offset);
// The process-wide switch that silences nesting reports while an undo group
// replays all but its last record.
extern bool nestingReportsOff;

// The node with the given id, or the first one after it in id order.
Para* DocFindPara(DocInfo* doc, int32_t id);
// Whether a node of `code` may be a child of `parent` (null: the top level).
bool ParaChildAllowed(int code, const Para* parent);
