// The page window's tool bar: one static table of buttons (and separators)
// in a fixed order, of which the user shows single rows. Each button sends
// its menu command to its page window, so whatever handles the menu item
// handles the button, and a button is enabled exactly when that item is.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolkit/xvt_types.h"

struct PageWindow;
struct View;

struct ToolbarButton {
  const char* name;  // caption, tool tip and the preference file's key
  long command;      // the page window's menu command; 0 for a separator
  int id;            // the button id; -1 for a separator
  unsigned flags;    // kToolbarShown, kToolbarFocusBack
  long upImage;      // picture resource; 0 none
  unsigned dialog;   // bit 1: shown by default
};

constexpr unsigned kToolbarShown = 1;
constexpr unsigned kToolbarFocusBack = 4;
constexpr unsigned kToolbarDefaultShown = 2;
constexpr int kToolbarRows = 128;
// Geometry of the strip: buttons from x 4, 23 x 23 every 24 pixels, a
// separator 6 pixels, 6 more at the end; the strip sits at y 2 of its row.
constexpr int kToolbarButtonSize = 23;
constexpr int kToolbarTop = 2;

// The table (kToolbarRows rows); only the shown bit changes at run time.
ToolbarButton* ToolbarTable();
const ToolbarButton* ToolbarFindById(int id);
// A paragraph-style button (a heading, block quote, preformatted or
// alignment button): while it is down it takes no push.
bool ToolbarParagraphStyle(const ToolbarButton& b);

// The shown rows follow the preferences' "Toolbar" list (the defaults when
// the file had none); the list is then made to hold the shown rows again.
void ToolbarApplyPrefs();
// Shows or hides one row by name, writes the preferences and rebuilds the
// tool bar of every page window. False when no row has that name.
bool ToolbarSetShown(const char* name, bool shown);

// One placed button of the strip.
struct ToolbarPlace {
  int row;     // index into the table
  short left;  // x of the button in the strip
};
// Places the shown rows; the strip's width goes to *width.
std::vector<ToolbarPlace> ToolbarLayout(int* width);

// Creates the window's tool bar strip: inside its bar's first row, or, with
// the bars docked, as a child of the task window (hidden until docked).
void ToolbarCreateForWindow(PageWindow* pw);
// Destroys and creates it again (shown rows or docking changed).
void ToolbarRebuild(PageWindow* pw);
void ToolbarRebuildAll();
// Redraws the buttons whose menu item changed its enabled state.
void ToolbarSync(PageWindow* pw);
// The rectangle of button `id` in the strip's coordinates; false when the
// button is not shown.
bool ToolbarButtonRect(int id, XvtRect* out);
// Whether the strip shows button `id` enabled (as it was last drawn).
bool ToolbarButtonEnabled(PageWindow* pw, int id);

// The picture a disabled button shows, made from its up picture (pixels
// 0x00RRGGBB row by row, `transparent` where the button's face shows
// through, which stays so). A direct-colour display (display type 5) moves
// every colour half way to white; a palette display greys out the dark
// parts with a dither of the picture's light grey (see the .cpp).
std::vector<uint32_t> ButtonDisabledPixels(const std::vector<uint32_t>& up, int width, long displayType,
                                           uint32_t transparent, uint32_t face);

// The MiniWeb button in the bar's title row (id 200): "Show MiniWeb" for a
// page of a MiniWeb, "Show Folder" otherwise; a click shows the page's
// MiniWeb window with the page's part selected.
void MiniWebButtonCreate(PageWindow* pw);
void MiniWebButtonClick(XvtWindow button);
// Re-captions the button when the page's MiniWeb changed.
void ViewUpdateMiniWebButton(View* view);
