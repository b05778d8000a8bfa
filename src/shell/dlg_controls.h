// Small routines that dialog handlers share for their controls.
#pragma once
#include "platform/toolkit/xvt_win.h"

struct View;

// Removes every character that is not a digit from the control's text (at
// most 99 bytes); when something was removed it beeps and puts the cleaned
// text back. True when the text changed.
bool CtlKeepDigits(XvtWindow dlg, short id);

// The target list of a link: for a view that is a frame, the NAMEs of the
// frames of its frameset (depth first, unnamed ones left out), then
// "_blank", "_self", "_top" and "_parent", below an empty entry; the
// control's text stays. Nothing for other controls or without a view.
void FrameTargetListFill(XvtWindow ctl, View* view);
