// Drag and drop of the selection: a range dragged with the mouse and let go
// in a page view moves there (Control held, or a source page that may not
// be edited: is copied there). A drop inside the range only puts the caret
// there; a drop just after it, among the tags the page does not show,
// changes nothing. A move within a page is one undo step that gives the
// exact old text back.
#pragma once
#include <cstdint>
#include <string>

struct View;

enum class DropOutcome {
  Nothing,  // refused or nothing to do
  Caret,    // dropped inside the selection: the caret went there
  Moved,
  Copied,
};

// Rewrites the links of tagged text dragged from `from`'s page for `to`'s
// page; false when the user cancelled (nothing is dropped then).
using DropRelocateHook = bool (*)(View* from, View* to, std::string* tagged);

// Drops the selection of `view` at the document point (x, y) of `target`
// (the view itself, another view of the same page, or a view of another
// page, whose links are then relocated by `relocate` when given).
DropOutcome ViewDragDrop(View* view, View* target, int32_t x, int32_t y, bool copy, DropRelocateHook relocate);
