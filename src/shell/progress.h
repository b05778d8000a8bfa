// The one progress window of the program over the main window: a gauge of
// a known total, or a progress bar that steps without one. The request
// layer (a synchronous wait) and the socket layer (a long send) ask it
// through their hooks whether the user clicked Cancel; message boxes hide
// it while they are up.
#pragma once
#include "platform/toolkit/xvt_types.h"

// Whether a progress window is open.
int ProgressActive();
// Closes an open one and opens a gauge of `total` units (0: a progress bar)
// with a line of text; it shows after a second.
void ProgressStart(long total, const char* text);
// Advances it by `units` (a gauge: done * 100 / total percent; a progress
// bar: one step) and answers 1 once Cancel was clicked; 1 without a window.
int ProgressStep(long units);
void ProgressDestroyAll();
// Around a message box: hidden while it is up, armed again after.
void ProgressWinHide();
int ProgressWinShow();
// The open window (tests), or NULL_WIN.
XvtWindow ProgressWindow();
