// The progress gauge: a small window over the main window with a title
// line, a horizontal bar and a Cancel button, for a long operation. As a
// gauge it shows 0 to 100 percent; as a progress bar it moves one step per
// call, filling over 100 steps and emptying over the next 100 (the colours
// exchanged). It shows only once the operation has run a second (or at the
// first value after two), so short operations show nothing; a click on
// Cancel is seen by the next GaugeAborted or ProgressAborted.
#pragma once
#include "platform/toolkit/xvt_types.h"

// Units of the layout (a scroll thumb's width and height): the client area
// is 19 x 6 units, the bar 15 units wide and one high at (2, 2) units.
constexpr int kGaugeUx = 10;
constexpr int kGaugeUy = 12;
constexpr short kGaugeCancel = 1;  // the Cancel button's control number

// The window, hidden, centred on the parent's window; NULL_WIN when it
// could not be made.
XvtWindow GaugeCreate(XvtWindow parent);
void GaugeDestroy(XvtWindow gauge);
// Arms it (shown after a second) and clears the Cancel flag.
void GaugeShow(XvtWindow gauge);
// Hides it and disarms it.
void GaugeHide(XvtWindow gauge);
bool IsGaugeVisible(XvtWindow gauge);
// The percentage, clamped to 0..100; the same value again draws nothing.
void SetGaugeValue(XvtWindow gauge, int value);
// Handles what waits for the window (a click on Cancel), then: whether
// Cancel was clicked.
int GaugeAborted(XvtWindow gauge);
void SetGaugeText(XvtWindow gauge, const char* text);

// The same window as a progress bar without a known end.
XvtWindow ProgressCreate(XvtWindow parent);
void ProgressDestroy(XvtWindow gauge);
// Value 0 and armed; the Cancel flag stays as it was.
void ProgressShow(XvtWindow gauge);
void ProgressHide(XvtWindow gauge);
bool IsProgressVisible(XvtWindow gauge);
int ProgressAborted(XvtWindow gauge);
void SetProgressText(XvtWindow gauge, const char* text);
// One step: value (value + 1) mod 200.
void NextProgressValue(XvtWindow gauge);

// Tests: the stored value (0..199), how often the bar was drawn, whether
// the window is armed.
int GaugeValue(XvtWindow gauge);
int GaugeBarDraws(XvtWindow gauge);
bool GaugeArmed(XvtWindow gauge);
