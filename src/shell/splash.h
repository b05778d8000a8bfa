// The splash window shown while the program starts, which is also the About
// box of the three menu bars: the program's banner, closed by a click, a
// key, or some seconds after start-up.
#pragma once
#include "platform/toolkit/xvt_types.h"

struct XvtEvent;

// Opens the splash under `parent` (the screen at start-up, the task window
// for About); null when it could not be made ("Can't open window"). Without
// activate it shows in front but the keyboard focus stays where it is.
XvtWindow SplashOpen(XvtWindow parent, bool activate = true);
// Closes it `seconds` from now (-1: on the next tick).
void SplashCloseAfter(int seconds);
// Closes it now.
void SplashClose();
bool SplashShown();
bool IsSplashWindow(XvtWindow win);
long SplashWinEvent(XvtWindow win, XvtEvent* ev);
void AboutSetTitle(XvtWindow win);
void AboutDraw(XvtWindow win);
