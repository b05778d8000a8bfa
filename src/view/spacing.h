// How far a TAB item moves the text and what a SPACER adds to a line.
#pragma once
#include <cstdint>

struct View;
struct vpara;

// Adds a named anchor at (x, y) unless one of that name exists; its index,
// or -1 when the table is full or memory runs out.
int AnchorAdd(View* view, const char* name, int32_t position, int32_t x, int32_t y);
// The index of the anchor named `name`, or -1.
int AnchorFind(const View* view, const char* name);

// The x a TAB item moves to, or -1 for no tab stop.
int TabStop(View* view, vpara* vp, const char* item, int x, int bandLeft);
// Width a SPACER adds; -2 for a block spacer (measured as an object); -1 for
// a vertical spacer when `addVertical` (its size added to the line's descent).
int SpacerMeasure(vpara* vp, const char* item, int line, bool addVertical);

// Largest size, indent or width a TAB or SPACER may give, in pixels or steps.
constexpr int kSpacingLimit = 10000;
