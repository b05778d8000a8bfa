// Exports of a selection of the paragraph tree into the shared ParaOutBuf:
// as text or HTML source, as self-contained tagged text, and a size test.
// A view's selection names view paragraphs, which mirror the nodes one to
// one; the view layer maps them to the nodes given here (and its line starts
// through the callback) in SelectionToText, SelectionCopyTagged and
// SelectionSizeAtLeast.
#pragma once
#include <cstddef>

#include "html/para.h"

struct ParaRange {
  const Para* first;   // null: start at the root
  int firstOffset;
  const Para* second;  // where the selection ends (null: the end of the tree)
  int secondOffset;
  bool caretOnly;      // no range, only a caret
};

// The text offset where line `line` of the node starts, or -1 past its last
// line (for breakLines).
using ParaLineStart = int (*)(void* ud, const Para* node, int line);

// The selection as text (asHtml: as HTML source) in ParaOutBuf; the
// constant empty string for a caret or when there is nothing to start from.
// A result that would not fit the buffer is refused with "This selection is
// too big, try only the last paragraph." and comes back empty, never cut.
const char* ParaSelectionToText(const Para* root, const ParaRange& sel, bool asHtml,
                                ParaLineStart lines, void* ud);
// The selection as tagged text with block items for the structure it
// crosses; with reopen, the inline tags open at its start are re-opened at
// the front (their bytes counted in ParaOutBuf.prefixLength) and those open
// at its end are closed at the back.
const char* ParaSelectionCopyTagged(const Para* root, const ParaRange& sel, bool reopen);
// Whether the tagged copy would hold at least limit bytes; stops counting there.
bool ParaSelectionSizeAtLeast(const Para* root, const ParaRange& sel, bool reopen, size_t limit);
