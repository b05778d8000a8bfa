// Small routines that dialog handlers share for their controls.
#pragma once
#include <string>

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

// A control's text, at most `size` bytes ("" without the control).
std::string CtlText(XvtWindow dlg, short id, int size);
// Sets a control's text.
void CtlSetText(XvtWindow dlg, short id, const std::string& text);
// Sets it only when it differs, so the field's own edit event does not
// follow a reload that changes nothing.
void CtlSetTextIfChanged(XvtWindow dlg, short id, const std::string& text);
bool CtlChecked(XvtWindow dlg, short id);
void CtlSetChecked(XvtWindow dlg, short id, bool on);
