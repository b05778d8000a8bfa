// The stacks' state at the start of a line of a laid-out paragraph.
#pragma once
#include <cstdint>

struct View;
struct vpara;

// On from the start; off makes every call replay the items.
extern bool ViewLineStateCacheEnabled;

// Makes the stacks hold the state at the start of `line` (0-based) of `vp`,
// pushed on top of the current stacks. Line 0 and below need no work.
void ViewSetLineState(View* view, vpara* vp, int line);
// The same for the last line starting not after `pos` (or not below `y`).
void ViewStateAtOffset(View* view, vpara* vp, const char* pos);
// The line ViewStateAtItem picks for pos: the last one starting at or before
// it, a rule item opening a line counting as the line before.
int VparaLineAtItem(const vpara* vp, const char* pos);
// As ViewStateAtOffset, but a rule item opening a line counts as the line before.
void ViewStateAtItem(View* view, vpara* vp, const char* pos);
void ViewStateAtY(View* view, vpara* vp, int32_t y);
// Drops the cache when it belongs to this view and paragraph (or always).
void ViewLineStateForget(View* view, vpara* vp);
void ViewLineStateForgetAll();
void ViewLineStateForgetView(View* view);
// Used when line breaking backs up to an earlier break point.
void ViewRestoreLineStart(View* view, int savedFontDepth, int savedStyleDepth, int lowestStyleDepth, vpara* vp,
                          const char* end);
