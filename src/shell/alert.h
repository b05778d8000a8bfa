// The program's one message box, built at run time from a title, one to
// five buttons, a text of up to five lines and optionally one edit field.
// Every box returns the 1-based position of the chosen caption in the list
// it was given (2 when closed with the close box; 0 when it could not be
// shown). Boxes pass through the toolkit's modal script when one is set
// (xvt_dm.h): the script's answer is the chosen button's number, 0 or less
// meaning the close box.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/toolkit/xvt_wdef.h"
#include "platform/toolkit/xvt_win.h"

// The application's name, used for a null title and in texts naming the
// program.
const char* AppName();

// printf-style: the text is formatted into 400 characters at most. A null
// title is the application name; captions end at the first null, except
// that a null first caption followed by two more shows those two swapped.
int AlertBox(const char* title, const char* c1, const char* c2, const char* c3, const char* c4,
             const char* c5, const char* fmt, ...) __attribute__((format(printf, 7, 8)));
// The same with string-table entries (0 = no text): title up to 80
// characters, captions up to 40, format up to 200, formatted text up to 600.
int AlertBoxRes(long title, long c1, long c2, long c3, long c4, long c5, long fmt, ...);
// A one-line question with "OK" and "Cancel"; the field starts with the
// buffer's text. OK: the buffer holds the answer (at most size - 1 bytes) and
// is returned. Otherwise the buffer is emptied and null returned.
char* PromptBox(const char* title, const char* message, char* buf, long size);

// The builder behind the three. `captions` holds five entries (null ends
// the list, see AlertBox).
int MessageBoxBuild(const char* title, const char* const captions[5], const char* text, char* edit,
                    long editSize);
long MessageBoxEvent(XvtWindow win, XvtEvent* ev);

// A caption with a "~" before its mnemonic, unique among the box's buttons
// (the flags are cleared when a box is built, see MessageBoxResetMnemonics).
const char* ButtonMnemonic(int number, const char* caption);
void MessageBoxResetMnemonics();

void CtlDefText(XvtWinDef* def, int x, int y, int width, int height, const char* text, short id);
void CtlDefButton(XvtWinDef* def, int x, int y, int width, int height, const char* caption, short id,
                  bool isDefault);

// How a text breaks into the box's lines.
std::vector<std::string> MessageBoxSplitLines(const char* text);

// The progress window hides while a box is up and shows again after; the
// window utilities install these (null: nothing to hide).
void MessageBoxSetProgressHooks(void (*hide)(), void (*show)());
// Runs `box` (a box or dialog of the toolkit's own) with the progress
// window hidden for its life, as every message box hides it.
void MessageBoxHidingProgress(const std::function<void()>& box);

// The last box built (for tests and tools): its definitions, the dialog
// first, ending with a W_NONE entry.
const XvtWinDefs& MessageBoxLastDefs();
