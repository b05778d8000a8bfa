// The short delay after a click followed a link in its own window: a
// double click on the same spot within it opens the link in a new window
// instead and puts the first window back on the page it left.
#pragma once

struct View;

// How long a follow stays open to a double click, and how near (sum of the
// horizontal and vertical distances, in pixels) the second click must be.
constexpr unsigned kFollowDelay = 300;
constexpr int kFollowSlop = 6;

// A click in `from` (at pane point h, v) followed url in the same window.
void FollowNoted(View* from, const char* url, int h, int v);
// A double click at pane point h, v in view: true when it turned a pending
// follow into a new window.
bool FollowInNewWindow(View* view, int h, int v);
// Ends a pending follow (the next press, or the delay over).
void FollowSettle();
