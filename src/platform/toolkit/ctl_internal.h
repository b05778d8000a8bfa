// Internal to the toolkit layer: controls are bare window records of kind
// Control. The generic calls the window layer passes on (ctl_set_title and
// the rest) are declared in win_internal.h; these are the others that the
// dialog code and the test support use.
#pragma once
#include "platform/toolkit/win_internal.h"
#include "platform/toolkit/xvt_wdef.h"

// Whether a record is one of our live controls.
bool ctl_is_control(const XvtWindowRec* c);
// The widget behind a control, else null.
QWidget* ctl_widget(XvtWindowRec* c);
// The default push button of a window, else null.
XvtWindowRec* ctl_default_button(XvtWindowRec* win);
