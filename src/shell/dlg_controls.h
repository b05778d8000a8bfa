// Small routines that dialog handlers share for their controls.
#pragma once
#include "platform/toolkit/xvt_win.h"

// Removes every character that is not a digit from the control's text (at
// most 99 bytes); when something was removed it beeps and puts the cleaned
// text back. True when the text changed.
bool CtlKeepDigits(XvtWindow dlg, short id);
