// Operations on the toolkit's multi-line text-edit controls (TEXTAREA
// fields and the text windows of form authoring): copy and delete of the
// selection, insertion of a whole text, scrolling by scroll-bar events and
// scroll bars that follow the text. Each takes the window holding the
// control and the control. The control's data word is its filling flag: 1
// while TextEditInsertText feeds it characters.
#pragma once
#include <string>

#include "platform/toolkit/xvt_types.h"

struct View;

// The selected text, lines joined by CR LF (none after the last); "" for an
// empty selection.
std::string TextEditSelText(XvtWindow win, XvtWindow tx);
// Puts the selection on the clipboard as text: 1, or 0 after a beep when it
// is empty or the clipboard does not open.
int TextEditCopy(XvtWindow win, XvtWindow tx);
// Removes a non-empty selection as a typed Backspace would.
void TextEditDeleteSel(XvtWindow win, XvtWindow tx);
// Replaces the selection by the text (CR LF, CR or LF line ends): the first
// and last lines are typed, the lines between go in as whole paragraphs.
// An empty or null text deletes the selection.
void TextEditInsertText(XvtWindow win, XvtWindow tx, const char* text);
// Scroll-bar events (kinds: 1 line up, 2 line down, 3 page up, 4 page
// down, 5 thumb, 6 thumb tracking; others are ignored).
void TextEditScrollH(XvtWindow win, XvtWindow tx, int kind, int thumb);
void TextEditScrollV(XvtWindow win, XvtWindow tx, int kind, int thumb);
// The width in pixels of the widest line, in the window's font.
int TextEditWidestLine(XvtWindow win, XvtWindow tx);
// Gives the scroll bars the text's ranges and positions: a null bar
// control means the window's own bar of that direction.
void TextEditUpdateScrollbars(XvtWindow win, XvtWindow tx, XvtWindow vbar, XvtWindow hbar);
// Keeps the bars in step after a change: a vertical position (or -1), a
// vertical range hint (or -1), the horizontal flag (or -1). Nothing while
// the control is being filled.
void TextEditSyncScrollbars(XvtWindow tx, int vpos, int vrangeHint, int hflag, XvtWindow hbar, XvtWindow vbar);

// The text-edit control's filling flag (see above).
bool TextEditFilling(XvtWindow tx);
