// The one walk over a laid-out line: drawing it, finding the x of a text
// offset in it, and registering its hot areas all step through the line by
// the same rules, so carets, hits and drawn text agree to the pixel.
#pragma once
#include <cstdint>

struct View;
struct vpara;

enum class LineWalkMode {
  kDraw,      // draws text, decorations, rules, objects and the list marker
  kOffsetX,   // measures up to an offset without drawing
  kHotAreas,  // registers link areas and anchors
};

struct LineWalk {
  LineWalkMode mode = LineWalkMode::kDraw;
  // kDraw: the window x range being redrawn; runs ending at or before
  // `left` are not drawn, and the range decides the change bars.
  int left = 0;
  int right = 0;
  // kOffsetX: the text position to stop at.
  const char* stopAt = nullptr;
  // Results: the x reached (document coordinates); for kOffsetX whether the
  // offset lies in the line and whether the item there is a form field.
  int32_t x = 0;
  bool reached = false;
  bool formField = false;
};

// Walks line `line` of `vp` with the stacks holding the state at that line's
// start; every tag item of the line is applied on the way.
void ViewWalkLine(View* view, vpara* vp, int line, LineWalk* walk);

// Draws free tagged text [start, end) of vp's paragraph as one unjustified
// line from document x on a document baseline (a marquee's content): tag
// items applied, visible ones placed and drawn as objects, each blank run one
// blank wide, control bytes skipped, words drawn where they reach past
// window x `left`. Returns the x reached.
int32_t ViewDrawTextRun(View* view, vpara* vp, const char* start, const char* end, int32_t x, int32_t baseline,
                        int left);

// Pushes the style sheet's default font and the default style (the window's
// current style bits, the sheet's Normal colour) and sets that colour on the
// drawing window.
void ViewPushDefaultStyle(View* view);
