// Where the keyboard focus of a page window is: the pane (the page takes
// the keys and shows its caret) or a field of the bar (the field takes the
// keys and the Edit commands). Focus events only schedule the update; the
// idle pass moves the caret focus and the window's focus memory.
#pragma once
#include "platform/toolkit/xvt_types.h"

struct View;
struct PageWindow;
struct InlineObject;

void ViewFocusSchedule(View* view);
void ViewFocusForget(View* view);
// A click in the pane: the splash goes, and the focus update is scheduled
// unless the pane holds the focus already.
void ViewPaneClicked(View* view);
// A field of the window's bar gained the focus (the start-up banner stays).
void WinGotFocus(PageWindow* pw);
// The bar field that the window's Edit commands and keys act on, or
// NULL_WIN when they act on the page.
XvtWindow PageWinFocusControl(PageWindow* pw);
// Whether a bar field held the focus when it was last noted.
bool PageWinFieldHasFocus(PageWindow* pw);
// The text field (text, password or text area) of a form on the window's
// page or one of its frames that window `w` is, with its view; null for
// any other window.
InlineObject* PageWinFormField(PageWindow* pw, XvtWindow w, View** view);
// Characters typed while a question was up, for the view's page: they are
// typed in at the next key or idle pass, before anything typed later.
void TypeAheadAdd(View* view, const char* text);
void TypeAheadFlush();
// The caret blink of every idle pass: keys kept while a question was up go
// into the page first, then the caret blinks.
void CaretBlinkStep();
