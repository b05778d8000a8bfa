// In-paragraph edits that keep every view in step: a run of a paragraph's
// tagged text replaced (one tag-edit undo record saving the old bytes),
// one item taken out, tagged text put in; and the snaps that make a
// selection take in the tags of the elements at its edges. The callers
// bracket them with the edit refresh and group their records.
#pragma once
#include <cstdint>

struct DocInfo;
struct Para;
struct View;
struct vpara;

// Replaces `length` bytes at `offset` by the n bytes of `text`; the offset
// after the new text, or -1 (nothing changed) when the paragraph would
// pass its size limit. In every view of the page, a selection start after
// the range (or at its end, when bytes were removed) moves by the change
// in length, one inside it to the offset, one at the offset of a pure
// insertion stays before the new text; a selection end or caret at or
// after the range end moves by the change, one inside it to the offset.
int32_t ParaReplaceRange(DocInfo* doc, Para* para, int32_t offset, int32_t length, const char* text, int32_t n);
// Takes out the one item at the offset; the offset.
int32_t RemoveTag(View* view, vpara* vp, int32_t offset);
// Puts n bytes of tagged text in at the offset; the offset after them.
int32_t ViewInsertTagAt(View* view, vpara* vp, int32_t offset, const char* text, int32_t n);

// The offset a selection start snaps to: back to just after the last
// plain character or end tag before it, then forward over end tags (not
// past `limit`): start tags of elements beginning there come in, end tags
// stay out.
int32_t SnapStartOffset(const Para* para, int32_t start, int32_t limit);
// The offset a selection end snaps to: back to just after the last plain
// character, visible item or end tag before it (not before `from`), then
// forward over every end tag that follows.
int32_t SnapEndOffset(const Para* para, int32_t end, int32_t from);
// The same applied to the view's selection (a range).
void SelSnapStart(View* view);
void SelSnapEnd(View* view);
