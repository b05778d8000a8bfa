// Docking of the active page window's tool bar into the main window: with
// the bars docked, the tool bar of the page window in front sits along the
// bottom of the main window and the area holding the page windows is placed
// above it; switching windows swaps the docked bar (the old one is hidden).
// Undocked, each page window keeps its tool bar in its own bar's first row.
// The choice is a preference ("Docked Toolbar").
#pragma once
#include "platform/toolkit/xvt_types.h"

struct PageWindow;

constexpr int kDockBottomHeight = 28;
constexpr int kDockInset = 4;

bool BarsDocked();
// Changes the choice: every tool bar is made again where it now belongs and
// the preferences are written.
void BarsSetDocked(bool docked);
// Docks the bars of the page window in front (when it changed), then lays out.
void BarsDockActive();
// Places the child area and the docked bars in the main window.
void BarsLayout();
// The main window changed its size: the docked bars are placed again.
void BarsRelayoutLater();
// A tool bar is going away: it is no longer docked or remembered.
void BarsForget(XvtWindow bar);
// The page window the bars are docked for (null none) and the docked bar.
PageWindow* BarsDockedFor();
XvtWindow BarsDockedBottom();
// Client rectangles of at most 650 x 500 get no inset.
bool FrameIsSmall(const XvtRect& r);
