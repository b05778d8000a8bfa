// Button tool tips: after the pointer rests 500 ms on a button that has a
// caption (and Show Tool Tips is on), a light yellow window beside it shows
// the caption; it goes as soon as the pointer leaves the button, a key is
// typed or a button of the mouse is pressed. At most one tip exists and at
// most one button waits for one. A button is a rectangle of a window: a
// button window of its own, or one button of a strip.
#pragma once
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_types.h"

struct XvtEvent;

// What a key typed while the tip shows goes to (the button's event hook).
using TipKeyHook = long (*)(XvtWindow win, XvtEvent* ev);

// The pointer moved over the button at `rect` of `win` (not while a push
// holds the pointer). A different button than the one shown or waiting
// takes the tip's place: a shown tip goes, and, with a caption and tool
// tips on, the button waits 500 ms on a timer of `win`.
void TipHover(XvtWindow win, const XvtRect& rect, const char* caption, TipKeyHook key);
// The pointer is over no button of `win`: what waited or showed for one of
// its buttons goes.
void TipLeave(XvtWindow win);
// The button windows' timer events: true when the timer was the tip's.
bool TipTimer(XvtWindow win, long timerId);
// The window of a button goes: the tip and the wait for it go with it.
void TipButtonGone(XvtWindow win);

// Forgets the waiting button and destroys a shown tip.
void TipCancel();
// Whether a tip window exists; whether `win` is the tip window or one of
// its parents; the tip window (tests).
// The font of tool tips and page popups: Arial of 10 points.
XvtFont TipFont();
bool TipShown();
bool TipIsWindow(XvtWindow win);
XvtWindow TipWindow();
// The object whose focus the tip gives back follows a window that was
// replaced.
void TipReplaceWindow(XvtWindow oldWin, XvtWindow newWin);

// Colours: the tip's face.
constexpr XvtColor kTipColour = 0xFFFFCC;
// Milliseconds: the rest before a tip shows, the tip's watch interval.
constexpr long kTipDelay = 500;
constexpr long kTipWatch = 300;
