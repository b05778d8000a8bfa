// Windows, events, timers, scroll bars, cursors and the other window services
// of the toolkit layer.
//
// Every window has an event handler and a data word. The toolkit calls the
// handler for each event meant for the window; the handler returns 0.
//
// Coordinates are pixels. A window's client area starts at (0, 0); a point is
// (v, h) = (y, x). The rectangles given to xvt_win_create and xvt_vobj_move
// are client rectangles in the parent's client coordinates: the frame, title
// bar and scroll bars of a window lie outside them. Document windows whose
// parent is the task window live in the task window's child area and use
// that area's coordinates; windows whose parent is the screen use screen
// coordinates.
//
// Handles are checked against the registry of live windows: calls on a
// handle that names no live window do nothing and return the empty value.
#pragma once
#include <cstdint>

#include "platform/toolkit/xvt_types.h"

// Event kinds (the numbers are part of the interface).
enum XvtEventType {
  E_CREATE = 0,      // the window exists; delivered inside xvt_win_create
  E_DESTROY = 1,     // the window goes; its children went before it
  E_FOCUS = 2,       // keyboard focus gained or lost
  E_SIZE = 3,        // new client size
  E_UPDATE = 4,      // part of the window must be drawn again
  E_CLOSE = 5,       // the user asked to close the window (nothing closes by itself)
  E_MOUSE_DOWN = 6,
  E_MOUSE_UP = 7,
  E_MOUSE_MOVE = 8,
  E_MOUSE_DBL = 9,   // a double click, in place of the second button-down
  E_CHAR = 10,       // a typed character or a toolkit key code
  E_VSCROLL = 11,
  E_HSCROLL = 12,
  E_COMMAND = 13,    // a menu or accelerator command
  E_FONT = 14,
  E_CONTROL = 15,    // a control of the window reports
  E_TIMER = 16,
  E_QUIT = 17,       // to the task window: the system wants the application to end
  E_HELP = 18,
  E_USER = 19,       // the program's own events (xvt_win_post_event)
};

// Mouse buttons of mouse events.
constexpr short XVT_BUTTON_LEFT = 0;
constexpr short XVT_BUTTON_RIGHT = 1;
constexpr short XVT_BUTTON_MIDDLE = 2;

// Toolkit key codes carried by character events in `v.chr.ch`. Codes below
// 32 are control characters (Control with a letter gives 1-26; Backspace 8,
// Tab 9, Enter 13, Escape 27); 32-255 are Windows-1252 characters (Delete is
// 127); codes from 301 up are the keys below. Every key event also carries
// the Shift, Control and Alt states.
constexpr int K_UP = 301;
constexpr int K_DOWN = 302;
constexpr int K_RIGHT = 303;
constexpr int K_LEFT = 304;
constexpr int K_PREV = 305;    // Page Up
constexpr int K_NEXT = 306;    // Page Down
constexpr int K_LHOME = 307;   // Home: start of the line
constexpr int K_LEND = 308;    // End: end of the line
constexpr int K_HOME = 309;    // Control+Home: start of the document
constexpr int K_END = 310;     // Control+End: end of the document
constexpr int K_INS = 311;     // Insert
constexpr int K_WLEFT = 313;   // word left (no key of a PC keyboard produces it)
constexpr int K_WRIGHT = 314;  // word right (likewise)
constexpr int K_BTAB = 315;    // Shift+Tab
constexpr int K_COPY = 328;    // the copy key, Control+Insert
constexpr int K_CUT = 329;     // the cut key, Shift+Delete
constexpr int K_PASTE = 330;   // the paste key, Shift+Insert
constexpr int K_F1 = 350;      // F1 to F24 are K_F1 + 0 .. K_F1 + 23
constexpr int K_UNDO = 401;    // the keyboard's own Undo, Redo, Find, Open and Stop keys
constexpr int K_REDO = 402;
constexpr int K_FIND = 403;
constexpr int K_OPEN = 404;
constexpr int K_STOP = 405;
// A character event made by the program: `v.chr.text` holds typed text.
constexpr int K_TEXT = 500;

// Scroll actions of scroll events (`v.scroll.what`).
constexpr int XVT_SC_LINE_UP = 1;
constexpr int XVT_SC_LINE_DOWN = 2;
constexpr int XVT_SC_PAGE_UP = 3;
constexpr int XVT_SC_PAGE_DOWN = 4;
constexpr int XVT_SC_THUMB = 5;        // the thumb was released at `pos`
constexpr int XVT_SC_THUMBTRACK = 6;   // the thumb is being dragged, now at `pos`

// What a control reports in E_CONTROL (filled by the control's kind).
struct XvtControlInfo {
  int type = 0;                 // the control's window type
  XvtWindow win = NULL_WIN;     // the control
  bool focus_change = false;    // edit fields: a focus change rather than a text change
  bool active = false;          // edit fields: with focus_change, the focus was gained
  bool dbl_click = false;       // list boxes: a double click
  int what = 0;                 // scroll bar controls: action, as for scroll events
  int pos = 0;                  // scroll bar controls: thumb position
};

struct XvtEvent {
  XvtEventType type = E_USER;
  struct {
    struct { bool active = false; } focus;
    struct { short width = 0; short height = 0; } size;           // client size
    struct { XvtRect rct; } update;                               // the invalid rectangle
    struct {
      XvtPoint where;                                             // client coordinates
      bool shift = false, control = false, alt = false;
      short button = XVT_BUTTON_LEFT;
    } mouse;
    struct {
      int ch = 0;                                                 // see the key codes above
      bool shift = false, control = false, alt = false;
      const char* text = nullptr;                                 // K_TEXT only
    } chr;
    struct { int what = 0; int pos = 0; } scroll;
    struct { short id = 0; XvtControlInfo ci; } ctl;
    struct { long tag = 0; bool shift = false, control = false; } cmd;
    struct { long id = 0; } timer;
    struct { bool query = false; } quit;
    struct { XvtWindow obj = NULL_WIN; long tag = 0; long tid = 0; } help;
    struct { long id = 0; void* ptr = nullptr; } user;
    struct { XvtFont font = nullptr; } font;
  } v;
};

using XvtEventHandler = long (*)(XvtWindow win, XvtEvent* ev);

// Window types. 10 and above are dialogs and controls.
enum XvtWinType {
  W_NONE = 0,
  W_DOC = 1,        // document window: frame, title bar, optional scroll bars
  W_PLAIN = 2,      // plain window: a thin border, no title bar
  W_DBL = 3,        // double-bordered window
  W_PRINT = 4,
  W_TASK = 5,       // the task window
  W_SCREEN = 6,     // the screen
  W_NO_BORDER = 7,  // borderless window
  W_PIXMAP = 8,     // off-screen pixmap (xvtk_pmap_create)
};

// Creation flags.
constexpr unsigned long WSF_NONE = 0;
constexpr unsigned long WSF_SIZE = 0x1;        // the user may resize it
constexpr unsigned long WSF_CLOSE = 0x2;       // it has a close box
constexpr unsigned long WSF_HSCROLL = 0x4;     // a horizontal scroll bar below the client area
constexpr unsigned long WSF_VSCROLL = 0x8;     // a vertical scroll bar right of the client area
constexpr unsigned long WSF_INVISIBLE = 0x10;  // created hidden
constexpr unsigned long WSF_DISABLED = 0x20;   // takes no mouse or key input
constexpr unsigned long WSF_FLOATING = 0x40;
constexpr unsigned long WSF_ICONIZABLE = 0x80;
constexpr unsigned long WSF_ICONIZED = 0x100;
constexpr unsigned long WSF_MAXIMIZED = 0x200;
constexpr unsigned long WSF_NO_MENUBAR = 0x800;
// With the task window as parent: a bar docked in the task window's client
// area beside the child area (task client coordinates), not a document window.
constexpr unsigned long WSF_DOCKED = 0x1000;

// Creates a window of `type` under `parent` (the task window, the screen,
// or another window for a child window) with the client rectangle `rect`.
// The data word is set and E_CREATE and E_SIZE are delivered before this
// returns; NULL_WIN when the window could not be made (or its handler
// destroyed it during E_CREATE). `title` is Windows-1252; `menu_id` names
// the window's menu bar (0: none). The first update event follows later.
XvtWindow xvt_win_create(int type, const XvtRect* rect, const char* title, int menu_id,
                         XvtWindow parent, unsigned long flags, XvtEventHandler handler,
                         XvtData data);
// Destroys any window, pixmap or the measuring window: children first (each
// gets E_DESTROY), then the window itself; its timers end with it. Destroying
// the task window ends the application.
void xvt_vobj_destroy(XvtWindow win);
// Whether the handle names a live window, pixmap or the screen.
bool xvt_vobj_is_valid(XvtWindow win);
int xvt_vobj_get_type(XvtWindow win);
XvtWindow xvt_vobj_get_parent(XvtWindow win);
// The live child windows in creation order: up to `max` go to `out`; the
// result is how many there are.
int xvt_win_get_children(XvtWindow win, XvtWindow* out, int max);

// Data word and handler.
void xvt_vobj_set_data(XvtWindow win, XvtData data);
XvtData xvt_vobj_get_data(XvtWindow win);
void xvt_win_set_handler(XvtWindow win, XvtEventHandler handler);
XvtEventHandler xvt_win_get_handler(XvtWindow win);

// Sends an event to a window's handler now and returns its result (0 for a
// window that is gone). The event hook is not consulted.
long xvt_win_dispatch_event(XvtWindow win, XvtEvent* ev);
// Queues a copy of the event; the loop delivers it later unless the window
// is gone by then.
void xvt_win_post_event(XvtWindow win, const XvtEvent* ev);

// Geometry. Client rectangles have top and left 0; outer rectangles (frame
// and scroll bars included) are in the parent's client coordinates.
XvtRect* xvt_vobj_get_client_rect(XvtWindow win, XvtRect* rect);
XvtRect* xvt_vobj_get_outer_rect(XvtWindow win, XvtRect* rect);
// Moves and resizes a window to a new client rectangle (parent coordinates).
void xvt_vobj_move(XvtWindow win, const XvtRect* rect);
// Converts points in place from one window's client coordinates to
// another's; either window may be the screen.
void xvt_vobj_translate_points(XvtWindow from, XvtWindow to, XvtPoint* points, int npoints);

// Visibility, enabling, stacking.
void xvt_vobj_set_visible(XvtWindow win, bool visible);
bool xvt_vobj_is_visible(XvtWindow win);
void xvt_vobj_set_enabled(XvtWindow win, bool enabled);
bool xvt_vobj_is_enabled(XvtWindow win);
// Brings a top-level window (or the top-level window holding a child) to
// the front and activates it.
void xvt_vobj_raise(XvtWindow win);
// Shows a top-level window in front without activating it: the keyboard
// focus stays where it is.
void xvt_vobj_show_inactive(XvtWindow win);

// Titles are Windows-1252 bytes. get_title copies at most size - 1 bytes and
// a NUL, and returns `buf` (an empty text for a window without a title).
void xvt_vobj_set_title(XvtWindow win, const char* title);
char* xvt_vobj_get_title(XvtWindow win, char* buf, int size);

// Focus.
void xvt_scr_set_focus_vobj(XvtWindow win);
XvtWindow xvt_scr_get_focus_vobj();
// The top-level window that holds the focus (a document window, or the task
// window when focus lies in none), or NULL_WIN.
XvtWindow xvt_scr_get_focus_topwin();

// Drawing refresh. Marks a rectangle (null: the whole window) as needing an
// update event; update events are delivered by the loop, in order, to
// visible windows, with the bounding rectangle of what is invalid.
void xvt_dwin_invalidate_rect(XvtWindow win, const XvtRect* rect);
// Delivers the window's pending update event now, before returning.
void xvt_dwin_update(XvtWindow win);
// Whether anything of the window is waiting for its update event.
bool xvt_dwin_is_update_needed(XvtWindow win);
// Puts what was drawn into the window's backing image on the screen now,
// without waiting for the loop (a page shown while it is still formatted).
void xvtk_dwin_show_now(XvtWindow win);
// Whether the window is shown but the display does not have it on the
// screen yet (what is drawn cannot reach the screen until it has).
bool xvtk_win_awaits_screen(XvtWindow win);
// Sends the requests queued for the display now rather than when the event
// loop next waits (a window shown before a long step maps meanwhile).
void xvtk_app_flush_display();

// Pointer capture: every mouse event goes to the trapping window (in its
// client coordinates) until released.
void xvt_win_trap_pointer(XvtWindow win);
void xvt_win_release_pointer();
XvtWindow xvt_win_get_trapped();

// The document windows of the main window's child area that are shown and
// not minimised, the frontmost first (what the user sees under a point is
// the first of them that holds it); returns how many there are.
int xvtk_win_front_to_back(XvtWindow* out, int max);

// Cursors. The standard ones, and numbered custom cursors registered from
// pixels (ids from 100 up; the program's cursor resources register theirs).
enum XvtCursor {
  CURSOR_ARROW = 0,
  CURSOR_IBEAM = 1,
  CURSOR_CROSS = 2,
  CURSOR_WAIT = 3,
  CURSOR_PLUS = 4,
};
void xvt_win_set_cursor(XvtWindow win, int cursor);
int xvt_win_get_cursor(XvtWindow win);
// Registers (or replaces) custom cursor `id` from width x height pixels
// 0xAARRGGBB, row by row, with its hot spot. False for a bad id or size.
bool xvt_cursor_register(int id, const uint32_t* argb, int width, int height, XvtPoint hotspot);
// The wait cursor over every window until the loop next takes an event.
void xvt_scr_set_busy_cursor();
void xvt_scr_beep();

// Timers. Each fires E_TIMER at its window every `interval` ms until it is
// destroyed or its window goes. Ids are never 0; 0 means failure.
long xvt_timer_create(XvtWindow win, long interval);
void xvt_timer_destroy(long id);

// A window's own scroll bars (WSF_HSCROLL, WSF_VSCROLL). The thumb position
// runs from min to max - proportion.
enum XvtScrollType { HSCROLL = 0, VSCROLL = 1 };
void xvtk_sbar_set_range(XvtWindow win, int type, int min, int max);
void xvtk_sbar_get_range(XvtWindow win, int type, int* min, int* max);
void xvtk_sbar_set_pos(XvtWindow win, int type, int pos);
int xvtk_sbar_get_pos(XvtWindow win, int type);
void xvtk_sbar_set_proportion(XvtWindow win, int type, int proportion);
int xvtk_sbar_get_proportion(XvtWindow win, int type);
// Takes a window's scroll bar out of its frame (the client area grows into
// its room, with an E_SIZE) or puts it back; a window without that bar
// reads as not shown.
void xvtk_sbar_set_shown(XvtWindow win, int type, bool shown);
bool xvtk_sbar_is_shown(XvtWindow win, int type);

// Attributes. Window attributes take a window; application attributes take
// NULL_WIN.
constexpr long ATTR_BACK_COLOR = 100;       // default window background colour
constexpr long ATTR_DISPLAY_TYPE = 105;     // 0 monochrome, 5 direct colour, else a palette
constexpr long ATTR_BUTTON_HEIGHT = 200;
constexpr long ATTR_CTL_HEIGHT = 202;       // edit field height
constexpr long ATTR_SBAR_WIDTH = 204;       // width of a vertical (height of a horizontal) scroll bar
constexpr long ATTR_LINE_HEIGHT = 206;      // height of a line of control text
constexpr long ATTR_SCREEN_HEIGHT = 400;
constexpr long ATTR_SCREEN_WIDTH = 401;
constexpr long ATTR_PPI_HORZ = 402;         // screen resolution: always 96
constexpr long ATTR_PPI_VERT = 403;
constexpr long ATTR_FRAME_WIDTH = 500;      // document window frame, left and right
constexpr long ATTR_FRAME_HEIGHT = 501;     // document window frame, bottom
constexpr long ATTR_FRAME_ADJUST = 503;     // part of the frame height already in ATTR_TITLE_HEIGHT
constexpr long ATTR_TITLE_HEIGHT = 507;     // from a document window's outer top to its client top
constexpr long ATTR_ERRMSG_SUPPRESS = 704;
constexpr long ATTR_ERRMSG_HANDLER = 706;   // value: XvtErrorHandler
constexpr long ATTR_MALLOC_HOOKS = 707;
constexpr long ATTR_EVENT_HOOK = 710;       // value: XvtEventHook
constexpr long ATTR_DISPLAY_DIRECT = 5;     // the ATTR_DISPLAY_TYPE of this display
long xvt_vobj_get_attr(XvtWindow win, long attr);
// Application attributes keep what they are given; ATTR_EVENT_HOOK installs
// the event hook. Unknown attributes read back as set (0 when never set).
void xvt_vobj_set_attr(XvtWindow win, long attr, long value);

// The event hook sees every event the toolkit delivers before the window's
// handler does; it returns 0 when it took the event (the handler then never
// sees it) and 1 otherwise.
using XvtEventHook = long (*)(XvtWindow win, XvtEvent* ev);
// The toolkit's error messages: id, severity (3 and up fatal), text.
using XvtErrorHandler = long (*)(long msg_id, int severity, const char* text);

// Native windows for other programs. The display's own id of a window (an
// X11 window id), made a native window first if it was not one; 0 where
// the display gives no ids. Another program may put its window inside it.
uint32_t xvt_vobj_get_native_id(XvtWindow win);
// Takes the windows of other programs out of `win` before it goes: each is
// hidden and put back under the screen's root, so it outlives `win`.
void xvt_win_detach_native_children(XvtWindow win);
