// Test harness of the platform layer: offscreen toolkit, scripted answers to
// modal boxes, injected input, the driven clock and backing images. No Qt
// types here: tests above the platform layer use it too.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_win.h"

// Queue the answer (1-based button number) for the next modal box. A box
// that arrives with the queue empty fails the running test and names the box.
void xvt_test_push_answer(int button);
// The boxes answered so far in this test, as "title: text".
const std::vector<std::string>& xvt_test_boxes_seen();
// Forgets queued answers and seen boxes (done before every test).
void xvt_test_reset_boxes();
// Number of answers still queued.
size_t xvt_test_pending_answers();
// Queue the text typed into the answer field of the next box that has one
// (a prompt); a prompt with no text queued keeps the text it started with.
void xvt_test_push_prompt_text(const char* text);
// Number of prompt texts still queued.
size_t xvt_test_pending_prompt_texts();

// ---- The toolkit under test
//
// The offscreen application with its task window, created on first use and
// kept for the whole test program. It runs the manual clock: ticks and the
// wall clock stand still unless a test moves them, and timers fire only
// when the clock passes their due time. After each test every window but
// the task window is destroyed, every timer stopped, capture released and
// the task window's handler, data word, event hook and child area reset.
XvtWindow xvt_test_app();
// Handles the events waiting now (posted events, updates, deferred
// deletions), and those they cause, a few rounds deep.
void xvt_test_step();

// Clock and timers: moves the tick clock forward by `ms`, firing each timer
// as it falls due, in order; sets the wall clock.
void xvt_test_clock_advance(uint32_t ms);
void xvt_test_clock_set_time(time_t now);
int xvt_test_timer_count();

// The backing image of a window or pixmap: width, height and pixels
// 0x00RRGGBB row by row. False for a handle that names none.
struct XvtTestImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
bool xvt_test_window_image(XvtWindow win, XvtTestImage* out);
// One pixel of the backing image (0x00RRGGBB), or 0xFFFFFFFF outside it.
uint32_t xvt_test_pixel(XvtWindow win, int x, int y);

// Input through the same path as the system's: the events enter Qt at the
// top-level window under the point, which routes them (capture, double
// clicks, focus) as it routes real ones. Points are in `win`'s client
// coordinates; modifiers are XVT_TEST_SHIFT | XVT_TEST_CONTROL | XVT_TEST_ALT.
constexpr int XVT_TEST_SHIFT = 1;
constexpr int XVT_TEST_CONTROL = 2;
constexpr int XVT_TEST_ALT = 4;
void xvt_test_mouse_down(XvtWindow win, XvtPoint where, short button = XVT_BUTTON_LEFT, int mods = 0);
void xvt_test_mouse_up(XvtWindow win, XvtPoint where, short button = XVT_BUTTON_LEFT, int mods = 0);
void xvt_test_mouse_move(XvtWindow win, XvtPoint where, int mods = 0);
void xvt_test_click(XvtWindow win, XvtPoint where, short button = XVT_BUTTON_LEFT, int mods = 0);
void xvt_test_double_click(XvtWindow win, XvtPoint where, short button = XVT_BUTTON_LEFT, int mods = 0);
// Keys go to the window with the focus; these give `win` the focus first
// (`win` may be a control, such as an edit field).
enum class XvtTestKey {
  Up, Down, Left, Right, PageUp, PageDown, Home, End, Insert, Delete, Backspace, Tab, Backtab,
  Enter, Escape, F1, F12, Copy, Cut, Paste, Undo
};
void xvt_test_key(XvtWindow win, XvtTestKey key, int mods = 0);
// A character key: `ch` is a Windows-1252 byte (a letter with
// XVT_TEST_CONTROL gives the control character, as a keyboard does).
void xvt_test_char(XvtWindow win, unsigned char ch, int mods = 0);
void xvt_test_type(XvtWindow win, const char* text);

// A window's scroll bar as the user works it.
enum class XvtTestScroll { LineUp, LineDown, PageUp, PageDown };
void xvt_test_scroll(XvtWindow win, int type, XvtTestScroll action);
// Drags the thumb to `pos` (track events on the way) and releases it.
void xvt_test_scroll_drag(XvtWindow win, int type, int pos);

// Beeps so far; the cursor a window shows; whether the busy cursor is on.
int xvt_test_beep_count();
int xvt_test_cursor_of(XvtWindow win);
// The hot spot of the cursor shape a window's canvas shows; *corner gets
// its top left pixel (ARGB), 0 for a standard shape.
XvtPoint xvt_test_cursor_shape(XvtWindow win, uint32_t* corner);
bool xvt_test_busy_cursor_on();
// Destroys every window but the task window (done after each test).
void xvt_test_destroy_windows();

// What the system side shows: a window's title as UTF-8; the clipboard's
// MIME types and its plain text as UTF-8; and a way to put something on the
// clipboard as another program would.
std::string xvt_test_shown_title(XvtWindow win);
std::vector<std::string> xvt_test_clipboard_types();
std::string xvt_test_clipboard_text_utf8();
// The HTML source the clipboard offers other programs (text/html), UTF-8.
std::string xvt_test_clipboard_html_utf8();
void xvt_test_clipboard_set_system(const char* mime, const std::string& bytes);
// The user closes a window with its close box (or the system closes the
// task window).
void xvt_test_close_box(XvtWindow win);
// The system asks the application to end (as a session ending does).
void xvt_test_system_quit();
// Turns the mouse wheel over a point of `win` by `notches` (positive: away
// from the user, that is up), handed to the widget under the point (and only
// to it: Qt passes a wheel event on to the parents only when it comes from
// the system).
void xvt_test_wheel(XvtWindow win, XvtPoint where, int notches, int mods = 0);
