// The caret: one exclusive-or box per top-level window, shared by its frame
// views, drawn only in the view that holds the caret focus and blinking
// from the idle pass.
#pragma once
#include <cstdint>

#include "platform/toolkit/xvt_types.h"

struct View;

// The view that holds the caret focus, or null.
extern View* caretView;

// caretFlags bits of the window state.
constexpr uint32_t kCaretWanted = 1u << 0;
constexpr uint32_t kCaretFocus = 1u << 1;
constexpr uint32_t kCaretDrawn = 1u << 2;

// Toggles the caret box and its drawn bit.
void ViewDrawCaret(View* view);
// The box is on screen exactly when wanted and the window has the focus.
void ViewShowCaret(View* view, bool wanted);
// Size and place (left edge, bottom edge, window coordinates); only for the
// window's active frame and only when the value changes.
void ViewSetCaretSize(View* view, int width, int height);
void ViewSetCaretPlace(View* view, int x, int y);
// Before pixels move: erases a drawn caret. After a redraw painted over it:
// draws it again without changing the state.
void ViewEraseCaret(View* view);
void ViewRestoreCaret(View* view);
void ViewSetFocus(View* view);
void ViewDropFocus(View* view);
// A click in a pane: the view takes the caret focus when its pane holds the
// keyboard focus.
void ViewTakeFocus(View* view);
// The blink of the idle pass: shown 7 ticks, hidden 4.
void CaretBlinkTick();
// Switches a window to exclusive-or drawing with a solid black brush and no
// outline (filled rectangles then invert what lies beneath); the tools in
// use are kept in *saved for the caller to set back.
struct XvtDrawTools;
void XorToolsSet(XvtWindow win, XvtDrawTools* saved);
// Whether the view is its window's active frame (a view outside frames is).
bool ViewIsActiveFrame(const View* view);
