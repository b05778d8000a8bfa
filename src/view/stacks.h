// Font and style stacks: the look of text as inline tags open and close.
#pragma once
#include <cstdint>

#include "platform/toolkit/xvt_types.h"

struct View;

// Fonts.
void ViewPushFont(View* view, XvtFont font);
void ViewPushFontRelative(View* view, XvtFont font);
// The font's family and style, at the size the text has now (FONT FACE).
void ViewPushFontFamily(View* view, XvtFont font);
void ViewPushFontPlain(View* view, XvtFont font);
void ViewPushFontSame(View* view);
void ViewPopFont(View* view);
// Styles: bits, colour text (or null), HTML size and mode (+1, -1, 0).
void ViewPushStyle(View* view, uint32_t bits, const char* colourText, int size, int mode);
void ViewPopStyle(View* view);
void ViewRestoreNesting(View* view, int fontDepth, int styleDepth, bool check);
// Frees what the stacks hold (the window keeps its current font).
void ViewStacksFree(View* view);

// Paragraph and character style indices of tag codes.
int TagParaStyle(int code);
int TagCharStyle(int code);

// The point size `n` ladder steps from `points`.
int ViewSizeStep(int points, int n);

// Cached measurements of the window's current font.
int ViewBlankWidth(View* view);
void ViewFontMetrics(View* view, int* leading, int* ascent, int* descent);
// Forgets both cached measurements (after the window's font changed).
void ViewForgetMeasureCaches();

// An internal error caused by page content: reported on the first call
// after each ViewLayoutErrorsReset (at page load), logged after that.
void ViewReportLayoutError(View* view, const char* text);
void ViewLayoutErrorsReset(View* view);
// Whether an undo record is being replayed (no nesting reports then).
extern bool ViewUndoReplaying;

// Applies one tag item (start or end) at `item`; returns the position after it.
const char* ViewApplyInlineTag(View* view, const char* item);
// Applies every tag item between two text positions.
void ViewApplyTagsUpTo(View* view, const char* from, const char* to);
// Whether a link's URL counts as loaded (the cache or an open MiniWeb knows
// it); set by the layers that know. Unset: no link is loaded.
using ViewLinkLoadedHook = bool (*)(const View* view, const char* href);
void ViewSetLinkLoadedHook(ViewLinkLoadedHook hook);
