// The page-state icon at the left of the bar's location row: saved,
// modified, or an untitled or frameset page.
#pragma once

struct View;
struct XvtRect;

// Image resources of the three states.
constexpr long kStateIconSaved = 1240;
constexpr long kStateIconModified = 1250;
constexpr long kStateIconUntitled = 1260;

// The icon the view's page shows (no page: saved).
long ViewStateIconId(const View* view);
// The icon's rectangle in the bar.
XvtRect StateIconRect();
// Draws the icon in the bar of the view's window.
void ViewDrawStateIcon(View* view);

// The page-state hint in the status line: the text of a page that is not a
// normal one, else nothing (a stale text goes).
void ViewShowPageState(View* view);
// The page's modified state changed: its window's icon and its Undo and
// Redo items follow (the document layer's service for its live views).
void ViewShowModified(View* view);
