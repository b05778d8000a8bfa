// The toolkit's standard message boxes and the one place where every modal
// box passes, so tests can script the answers.
#pragma once
#include <string>

enum class XvtBoxKind { Error, Warning, Note, Message, Fatal, Ask };

struct XvtModalBox {
  XvtBoxKind kind = XvtBoxKind::Note;
  const char* title = "";
  const char* text = "";
  const char* buttons[3] = {nullptr, nullptr, nullptr};
  int nbuttons = 0;
  // A one-line answer field: the text it starts with, which the box (or the
  // script) replaces with the answer, at most edit_size - 1 bytes. Null when
  // the box asks for no text.
  char* edit_text = nullptr;
  long edit_size = 0;
};

// A script answers every modal box in place of the user: it returns the
// 1-based number of the button pressed. Tests install one that pops answers
// from a queue and fails the test on a box nobody expected.
using XvtModalScript = int (*)(const XvtModalBox& box);
void xvt_dm_set_script(XvtModalScript script);
XvtModalScript xvt_dm_get_script();

// Runs a box: through the script when one is set, else on screen.
int xvt_dm_run_box(const XvtModalBox& box);

// Called before any box, chooser or dialog shows (scripted or on screen),
// so the program can take away what would stand in front of it (the banner
// shown while it starts). xvt_dm_before_ask runs it; boxes of the program's
// own making call it too.
void xvt_dm_set_before_ask_hook(void (*hook)());
void xvt_dm_before_ask();

// Typing kept across a question: while on, a box on screen takes the
// printable keys typed at it or at the program's other windows and keeps
// them (they press none of its buttons and are not lost), and the other
// windows take no input until it is answered. xvt_dm_take_typed hands the
// kept text over (Windows-1252) and empties it; turning it on empties it
// too. Returns the state before.
bool xvt_dm_keep_typing(bool on);
bool xvt_dm_keeping_typing();
// Adds typed text to what is kept (the box's key catcher; test scripts).
void xvt_dm_note_typed(const char* text);
std::string xvt_dm_take_typed();

void xvt_dm_post_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void xvt_dm_post_warning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void xvt_dm_post_note(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void xvt_dm_post_message(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void xvt_dm_post_fatal_exit(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Asks with up to three buttons (b2, b3 may be null); returns 1, 2 or 3.
int xvt_dm_post_ask(const char* b1, const char* b2, const char* b3, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
