// Helpers of the format commands over a paragraph's tagged text held in a
// std::string: item tests and lengths, the stack of inline elements open at
// an offset, and the paragraphs a selection covers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct View;
struct vpara;
struct DocInfo;

namespace edit_text {

// One open inline element: its code and its whole start item.
struct Open {
  int code;
  std::string item;
};

// Length of the unit at i (a tag item or one character).
int UnitLen(const std::string& t, size_t i);
bool IsItem(const std::string& t, size_t i);
bool IsStartOf(const std::string& t, size_t i, int code);
bool IsEndOf(const std::string& t, size_t i, int code);
// Any end item (the code it ends through *code).
bool IsEnd(const std::string& t, size_t i, int* code = nullptr);
std::string StartItem(int code, const char* attrs = nullptr);
std::string EndItem(int code);
// The attribute text with `name` set to `value` (null removes it), written
// with the writer's quoting rule.
std::string AttrsWith(int code, const char* attrs, const char* name, const char* value);
// Inline elements open at `offset` (outermost first); block ends ignored.
std::vector<Open> NestingAt(const std::string& t, size_t offset);
// Index of the innermost open element of `code`, or -1.
int Innermost(const std::vector<Open>& n, int code);

// One paragraph of the text a selection covers and its range there.
struct Piece {
  vpara* vp;
  int32_t start;
  int32_t end;
};
// The selection (or the caret, as one empty piece) as ranges of the leaf
// paragraphs with text, in document order. *caret says it was a caret.
std::vector<Piece> SelectionPieces(View* view, bool* caret);
// Offsets of the selection's ends before the edit, by paragraph id.
struct SavedSel {
  bool caret = true;
  int32_t startId = -1, startOffset = 0, endId = -1, endOffset = 0;
  int32_t startCount = 0, endCount = 0;  // visible units before each end
};
SavedSel SaveSelection(View* view);
// The same visible characters selected again after the texts changed.
void RestoreSelection(View* view, const SavedSel& s);

}  // namespace edit_text
