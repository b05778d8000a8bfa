// Scrolling a page view over its laid-out document: the two scroll bars
// (the vertical one scaled to 0..32767, the horizontal one in pixels),
// scroll-bar events turned into pixel amounts, and scrolling by moving the
// pane's pixels so only the uncovered strip is drawn again.
#pragma once
#include <cstdint>

struct View;

// The full scale of the vertical bar.
constexpr int kViewVScrollMax = 0x7FFF;

// Scroll-bar actions as the view counts them.
enum ViewScrollAction {
  kScrollLineUp = 0,
  kScrollLineDown = 1,
  kScrollPageUp = 2,
  kScrollPageDown = 3,
  kScrollThumb = 4,
  kScrollThumbTrack = 5,
};

// A scroll-bar event of the view: its action and the bar's thumb position.
struct ViewScrollEvent {
  int action = kScrollLineDown;
  int32_t position = 0;
};

// The scrollable extents: the content plus half a window of empty space.
int32_t ViewScrollExtentV(const View* view);
int32_t ViewScrollExtentH(const View* view);
// Whether the page is wider than the pane (else it never scrolls sideways).
bool ViewWiderThanPane(const View* view);

// Clamps the scroll offsets and sets both bars' ranges, thumbs and positions.
void ViewUpdateScrollbars(View* view);
int ViewVScrollProportion(View* view);
int ViewHScrollProportion(View* view);
// Scroll to document y (x); nothing when the place does not change.
void ViewScrollVertical(View* view, int32_t y);
void ViewScrollHorizontal(View* view, int32_t x);
// Pixels to scroll for a scroll-bar event.
int32_t ViewVScrollDelta(const View* view, const ViewScrollEvent& ev);
int32_t ViewHScrollDelta(const View* view, const ViewScrollEvent& ev);
// Whether the view scrolls at all (not in print mode, not drawing straight
// into a frameset's plain pane, and with a window).
bool ViewScrolls(const View* view);
