// The dialog table: every resource dialog of the program bound to its one
// event handler and its help page, and the calls that open dialogs through
// it with the remembered or default placement. Handlers only wire events to
// their owners' operations; a row whose owner this version lacks has no
// handler and says that its dialog is not available.
#pragma once
#include "platform/toolkit/xvt_win.h"

struct View;

struct DialogEntry {
  long resource = 0;             // 0 ends the table
  XvtEventHandler handler = nullptr;
  const char* helpPage = nullptr;  // a file of the help folder, or none
  const char* title = nullptr;     // the dialog resource's title
};

// The 32 rows in their fixed order, then the zero row.
const DialogEntry* DialogTable();

// The handler of the first row with that resource number; none for a
// number no row holds, or a row whose owner is not built.
XvtEventHandler DialogHandlerFor(long resource);
// The help page of the first row with that handler; none when there is no
// such row or it has no page. The Network Preferences body yields its
// dialog's page.
const char* DialogHelpPage(XvtEventHandler handler);

// Runs the dialog modal; true when it ran. A row whose owner is missing
// says so; a number no row holds is an internal error.
bool OpenModalDialog(long resource, XvtData data);
// Opens the dialog modeless into `*var`, or raises the one already there.
// The dialog's handler clears `*var` on E_DESTROY.
void OpenModelessDialog(XvtWindow* var, long resource, XvtData data);

constexpr int kDlgModal = 10;
constexpr int kDlgModeless = 11;
// Creates dialog `resource` with `handler`: modal dialogs run to their end
// and return their (destroyed) handle; modeless ones return the dialog.
// NULL_WIN when the dialog could not be made.
XvtWindow DlgCreateRes(int mode, long resource, unsigned long eventMask, XvtEventHandler handler,
                       XvtData data);

// Remembers where the window is (when its handler has a placement slot and
// it is shown normally), then destroys it. Dialogs and windows with a slot
// close through here.
void WinDestroyKeepPlace(XvtWindow win);
void WinRememberPlace(XvtWindow win);
// The page's view took the selection: the bar's Location and Title fields
// give theirs up (installed as the view layer's announcement).
void ViewOwnSelectionInBar(View* view);

// Forgets every remembered place (tests).
void DialogPlacesForget();

// A dialog placed beside `win` (right of it, else left, else below or
// above), inside the main window's client area.
XvtWindow DlgCreateBeside(XvtWindow win, long resource, unsigned long eventMask, XvtEventHandler handler,
                          XvtData data);

// Top-level windows from their resources: created hidden, placed, then
// shown as the resource asks. With a reference window the new one takes
// its place (moved down by a title bar); otherwise a remembered place of
// the handler's slot, else the cascade point. "Can't open window" and none
// when it cannot be made.
struct WinCreateExtra {
  unsigned long flags = 0;        // added to the resource's (WSF_MAXIMIZED, ...)
  short width = 0, height = 0;    // a client size in place of the resource's (0: its own)
  const char* title = nullptr;    // a title in place of the resource's
};
XvtWindow WinCreateRes(long resource, XvtWindow parent, unsigned long eventMask, XvtEventHandler handler,
                       XvtData data);
XvtWindow WinCreateResNear(long resource, XvtWindow near, XvtWindow parent, unsigned long eventMask,
                           XvtEventHandler handler, XvtData data, const WinCreateExtra* extra = nullptr);
// Keeps a newly cascaded window inside the main window's client area and
// moves the cascade point on for the next one.
void WinCascade(XvtWindow win);
// Where the next cascaded window goes (its frame's top-left corner); back
// to 0, 0 whenever no page window is open.
XvtPoint WinCascadePoint();
// The forms palette beside a page window.
XvtWindow PaletteWinCreate(XvtWindow win, long resource, XvtWindow parent, unsigned long eventMask,
                           XvtEventHandler handler, XvtData data);

// How many dialogs run modal through DlgCreateRes now. While above zero the
// "Bad HTML" questions offer no "View Problems" button.
int DialogModalDepth();
// Whether a modeless dialog asked for now would run modal instead (a modal
// dialog holds the input).
bool DialogModelessRunsModal();

// What DlgCreateRes asks of the parts that own location dialogs and the
// image-map save dialog; unset hooks answer "none open".
struct DialogPlaceHooks {
  int (*locationDialogsOpen)() = nullptr;       // location dialogs open now
  bool (*locationModalOpen)() = nullptr;        // one of them runs modal
  bool (*mapSaveOpen)() = nullptr;              // the image-map save dialog is open
};
void DialogSetPlaceHooks(const DialogPlaceHooks& hooks);

// Messages whose format is a string-table entry (cut to 200 characters):
// a pointer capture is released first.
void NoteMsgRes(long id, ...);
void ErrorMsgRes(long id, ...);
void WarningMsgRes(long id, ...);

// Gives the dialog's controls the shared dialog font ("arial", 10 points).
void DlgSetControlFont(XvtWindow dlg);
// After a handler filled its controls; nothing to do here.
inline void DlgInitDone(XvtWindow) {}
// Ticks control `id` of the radio group first..last of `dlg`.
void DlgCheckRadio(XvtWindow dlg, short id, short first, short last);
