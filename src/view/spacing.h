// How far a TAB item moves the text and what a SPACER adds to a line.
#pragma once
#include <cstdint>

struct View;
struct vpara;

struct Para;

// Names an anchor at (x, y) for the item at `item` of para's text: an
// anchor of that name already in the table moves to the new place, else one
// is appended. An empty name is ignored. Sets the view's edit-hook bit.
// Returns its index, or -1 (empty name, table full, memory out).
int AnchorAdd(View* view, const char* name, const char* item, int32_t y, Para* para, int x);
// The index of the anchor whose name equals `name` exactly (case counts),
// or -1 when none or no name is given.
int ViewFindAnchor(const View* view, const char* name);
// Most anchors one view keeps.
constexpr int kMaxAnchors = 32000;

// The x a TAB item moves to, or -1 for no tab stop.
int TabStop(View* view, vpara* vp, const char* item, int x, int bandLeft);
// Width a SPACER adds; -2 for a block spacer (measured as an object); -1 for
// a vertical spacer when `addVertical` (its size added to the line's descent).
int SpacerMeasure(vpara* vp, const char* item, int line, bool addVertical);

// Largest size, indent or width a TAB or SPACER may give, in pixels or steps.
constexpr int kSpacingLimit = 10000;
