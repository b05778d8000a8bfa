// Standard message boxes. Every box goes through xvt_dm_run_box so that a
// test script (or, later, the on-screen dialog) answers it.
#include "platform/toolkit/xvt_dm.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
// Printf-style arguments are formatted into a string, wrapped in a box that only points at that
// string, and passed to one runner. The runner calls the hook first, then takes its answer from
// the installed script or, without one, from the display function. Separately, a buffer gathers
// typed text while its flag is on, until someone takes it.
XvtModalScript modalScript = nullptr;
void (*beforeAsk)() = nullptr;

// Formats in two passes: the first only measures, the second writes. The measuring pass uses up
// its va_list, hence the copy. "%d" with 42 measures 2, so the string gets 2 characters. A format
// error or empty result gives an empty string.
std::string vformat(const char* fmt, va_list ap) {
  va_list copy;
  va_copy(copy, ap);
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (n <= 0) return {};
  std::string s(static_cast<size_t>(n), '\0');
  // The extra byte is for the terminator, which lands on the string's own closing null.
  std::vsnprintf(s.data(), s.size() + 1, fmt, ap);
  return s;
}

int postSimple(XvtBoxKind kind, const char* title, const std::string& text) {
  XvtModalBox box;
  box.kind = kind;
  box.title = title;
  box.text = text.c_str();
  box.buttons[0] = "OK";
  box.nbuttons = 1;
  return xvt_dm_run_box(box);
}
}  // namespace

namespace {
bool keepTyping = false;
std::string typedAtBox;
}  // namespace

bool xvt_dm_keep_typing(bool on) {
  const bool was = keepTyping;
  // Only a change from off to on clears the buffer, so a nested call keeps what was gathered. The
  // returned old value lets the caller restore the flag.
  if (on && !was) typedAtBox.clear();
  keepTyping = on;
  return was;
}
bool xvt_dm_keeping_typing() { return keepTyping; }
void xvt_dm_note_typed(const char* text) {
  if (keepTyping && text) typedAtBox += text;
}
std::string xvt_dm_take_typed() {
  std::string out;
  // Swapping empties the buffer, so the same text is not handed out twice; the flag stays as it
  // was.
  out.swap(typedAtBox);
  return out;
}

void xvt_dm_set_script(XvtModalScript script) { modalScript = script; }
void xvt_dm_set_before_ask_hook(void (*hook)()) { beforeAsk = hook; }
void xvt_dm_before_ask() {
  if (beforeAsk) beforeAsk();
}
XvtModalScript xvt_dm_get_script() { return modalScript; }

// Replaced by the on-screen implementation when the toolkit's dialogs are
// linked in; this default one answers on standard error with the first button.
__attribute__((weak)) int xvt_dm_show_box(const XvtModalBox& box) {
  std::fprintf(stderr, "%s: %s\n", box.title, box.text);
  return 1;
}

int xvt_dm_run_box(const XvtModalBox& box) {
  // The hook runs before scripted answers too, not just before boxes on screen.
  xvt_dm_before_ask();
  if (modalScript) return modalScript(box);
  return xvt_dm_show_box(box);
}

#define XVT_FORMAT_ARGS(text)  \
  va_list ap;                  \
  va_start(ap, fmt);           \
  std::string text = vformat(fmt, ap); \
  va_end(ap)

void xvt_dm_post_error(const char* fmt, ...) {
  XVT_FORMAT_ARGS(text);
  postSimple(XvtBoxKind::Error, "Error", text);
}

void xvt_dm_post_warning(const char* fmt, ...) {
  XVT_FORMAT_ARGS(text);
  postSimple(XvtBoxKind::Warning, "Warning", text);
}

void xvt_dm_post_note(const char* fmt, ...) {
  XVT_FORMAT_ARGS(text);
  postSimple(XvtBoxKind::Note, "Note", text);
}

void xvt_dm_post_message(const char* fmt, ...) {
  XVT_FORMAT_ARGS(text);
  postSimple(XvtBoxKind::Message, "Message", text);
}

void xvt_dm_post_fatal_exit(const char* fmt, ...) {
  XVT_FORMAT_ARGS(text);
  postSimple(XvtBoxKind::Fatal, "Fatal Error", text);
  std::fprintf(stderr, "fatal: %s\n", text.c_str());
  // Ends the process at once, without atexit handlers or static destructors.
  std::_Exit(1);
}

int xvt_dm_post_ask(const char* b1, const char* b2, const char* b3, const char* fmt, ...) {
  XVT_FORMAT_ARGS(text);
  XvtModalBox box;
  box.kind = XvtBoxKind::Ask;
  box.title = "Question";
  box.text = text.c_str();
  box.buttons[0] = b1;
  box.buttons[1] = b2;
  box.buttons[2] = b3;
  // The first null among b2 and b3 decides the count: "Yes", "No", null gives 2.
  box.nbuttons = b3 ? 3 : b2 ? 2 : 1;
  return xvt_dm_run_box(box);
}
