// The frame dialogs of a page window: Frame Info rewrites the active
// frame's FRAME item, Frame Size its entries in the ROWS and COLS of the
// enclosing FRAMESETs. Each edit is one undo step of the frameset page.
#pragma once
#include "platform/toolkit/xvt_win.h"

struct PageWindow;
struct View;

long FrameInfoDlgEvent(XvtWindow dlg, XvtEvent* ev);
long FrameSizeDlgEvent(XvtWindow dlg, XvtEvent* ev);

void CmdFrameInfo(PageWindow* pw);
void CmdFrameSize(PageWindow* pw);

// The window's active frame (the deepest), or null when it shows no frames.
View* FrameActiveOf(PageWindow* pw);
// Another view became active: the window's frame dialogs follow it, or
// close when it is no frame.
void FrameDialogsFollow(View* view);
// Puts the frame items of the Format menu in step with the window: Frame
// Size, Frame Info and Select Frameset for an active frame, Delete Frame
// where the frame can go, Show Frames (or Hide Frames) for a frameset page.
void FrameMenusUpdate(PageWindow* pw);
// The page window goes: its dialogs go with it.
void FrameDialogsForget(PageWindow* pw);
// Fills and applies the open Frame Info dialog of the window (tests).
XvtWindow FrameInfoDialogOf(PageWindow* pw);
XvtWindow FrameSizeDialogOf(PageWindow* pw);
