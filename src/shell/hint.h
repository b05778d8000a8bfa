// The hint pop-up of the Network Preferences dialog: a small light-yellow
// window below the dialog that explains the field that has just gained the
// focus. It comes up after a delay (3000 ms at first, 250 ms for the hints
// that follow), waited for by an idle callback.
#pragma once
#include "platform/toolkit/xvt_win.h"

// Asks for the hint of control `ctl` of `win`; nothing when that one is
// already pending or shown. A hint of another control is taken down first.
void HintShow(XvtWindow win, short ctl, const char* text);
// Takes the pop-up down and gives up a pending hint.
void HintHide();
// The delay before the next hint comes up (ms).
void HintSetDelay(uint32_t ms);
uint32_t HintDelay();
// The pop-up now shown, or NULL_WIN (tests).
XvtWindow HintWindow();
