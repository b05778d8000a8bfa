// Internal to the toolkit layer: the window layer's own record (behind
// XvtWindowRec::ext), the widgets that show a window, and the services that
// the rest of the layer (dialogs, controls, menus, the test harness) builds
// on. Not included above src/platform/.
//
// Widgets of a window:
//   outer   what is placed in the parent: the task window's QMainWindow, a
//           QMdiSubWindow in the task window's child area, or an XvtFrame
//           (child windows, screen-level windows);
//   frame   the XvtFrame inside it that holds the canvas, the scroll bars
//           and a border (null for the task window);
//   canvas  the client area (XvtWindowRec::widget); it paints the backing
//           image and turns Qt's input into toolkit events. Child windows
//           are children of their parent's canvas.
#pragma once
#include <QRegion>
#include <QSize>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolkit/window_rec.h"
#include "platform/toolkit/xvt_win.h"

class QMdiArea;
class QMdiSubWindow;
class QScrollBar;
class XvtCanvas;
class XvtFrame;

struct XvtBarState {
  QScrollBar* bar = nullptr;
  int min = 0;
  int max = 100;
  int proportion = 0;
  int pos = 0;
  bool hidden = false;  // taken out of the frame: the client area has its room
};

struct XvtWinExt {
  uint64_t serial = 0;             // unique per record, so queued events never reach a successor
  int type = W_NONE;
  unsigned long flags = 0;
  int menu_id = 0;
  XvtEventHandler handler = nullptr;
  std::string title;               // Windows-1252
  QWidget* outer = nullptr;
  QMdiSubWindow* sub = nullptr;    // document windows in the child area
  XvtFrame* frame = nullptr;
  XvtCanvas* canvas = nullptr;
  int border = 0;                  // pixels of border drawn by the frame round the client area
  std::vector<XvtWindowRec*> children;  // live child windows, creation order
  QRegion invalid;                 // waiting for its update event
  bool update_posted = false;
  bool created = false;            // E_CREATE went out (size events only after it)
  bool destroying = false;
  int cursor = CURSOR_ARROW;
  XvtBarState hbar, vbar;
  QSize client;                    // the client size last reported with E_SIZE
};

// The window layer's record of a live widget window, else null (pixmaps,
// the measuring window, the screen and dead handles have none).
XvtWinExt* window_ext(const XvtWindowRec* w);
// The window whose canvas is `widget` or holds it, else null.
XvtWindowRec* window_from_widget(const QWidget* widget);
// The client widget of a live widget window (where its children and
// controls go), else null.
QWidget* window_client_widget(XvtWindow w);
bool window_is_screen(const XvtWindowRec* w);
uint64_t window_serial(const XvtWindowRec* w);  // 0 when not live
// Delivers a toolkit event: through the event hook, then to the handler.
long window_deliver(XvtWindowRec* w, XvtEvent* ev);
// The canvas reports its client size (after a move or a user's resize):
// the surface follows and E_SIZE goes out when the size changed.
void window_note_client_size(XvtWindowRec* w);
// Places the canvas, bars and border inside the frame.
void window_layout_frame(XvtWindowRec* w);
// Every live window record (any kind), in no particular order.
std::vector<XvtWindowRec*> window_all_live();
// The child area of the task window (null before there is one).
QMdiArea* window_child_area();
// Called by the application when the task window's canvas changes size.
void window_child_area_follow();
// The main window's title: the task window's, with the title of the child
// that fills it ("brelvo - [Page]") while the active child is maximised.
void window_task_title_refresh();
// Adds `r` (client coordinates) to what the window must draw again.
void window_invalidate_rect(XvtWindowRec* w, const QRect& r);
// Schedules delivery of a window's update event when it has one waiting.
void window_schedule_update(XvtWindowRec* w);

// The application side (app.cpp).
// Makes sure a QApplication exists; false when it cannot.
bool app_ensure_qt();
// Starts loading the font configuration on a thread of its own.
void app_warm_fonts();
// Ends the busy cursor (the loop took its next event).
void app_busy_cursor_restore();
XvtEventHook app_event_hook();
// Ends the running loop(s) (the task window is gone).
void app_task_destroyed();
// Creates the task window for `handler` (tests use this without a loop).
XvtWindow app_create_task_window(XvtEventHandler handler, const char* title, int menu_id = 0);

// Timers (timer.cpp).
void timers_window_gone(XvtWindowRec* w);
// Manual clock: moves the clock to `ticks`, firing every timer that falls
// due on the way, in order of due time, each at its own due time.
void timers_run_manual_until(uint32_t ticks);
// Re-bases every timer on the clock's present time (after the clock mode changed).
void timers_rebase();
int timers_count();
void timers_destroy_all();

// Scroll bars (scrollbar.cpp).
void sbar_create(XvtWindowRec* w, int type);

// Cursors and beeps (cursor.cpp).
int cursor_beep_count();
bool cursor_busy_shown();
void app_post_busy_end();

// Controls are bare records of kind Control whose widgets and state belong
// to the controls layer (ctl_*.cpp); the generic window calls pass them on
// to these. Until that layer is linked in, no control exists and the
// defaults here do nothing.
void ctl_set_title(XvtWindowRec* c, const char* title);
char* ctl_get_title(XvtWindowRec* c, char* buf, int size);
void ctl_set_visible(XvtWindowRec* c, bool visible);
bool ctl_is_visible(XvtWindowRec* c);
void ctl_set_enabled(XvtWindowRec* c, bool enabled);
bool ctl_is_enabled(XvtWindowRec* c);
XvtRect* ctl_get_rect(XvtWindowRec* c, XvtRect* r);  // client and outer rectangle alike
void ctl_move(XvtWindowRec* c, const XvtRect* r);
int ctl_get_type(XvtWindowRec* c);
void ctl_set_focus(XvtWindowRec* c);
// The control whose widget is `w` or holds it, else null.
XvtWindowRec* ctl_from_widget(const QWidget* w);
void ctl_destroy(XvtWindowRec* c);
// A window's E_DESTROY went out and its widgets are about to go: its
// controls go now.
void ctl_window_gone(XvtWindowRec* win);

// Key translation (canvas.cpp): the toolkit code of a Qt key press, or -1
// when the key gives no event; `text` receives characters to deliver one
// by one instead (Windows-1252), when the key is a plain character key.
int keys_translate(int qt_key, unsigned qt_modifiers, const QString& qt_text, std::string* text);
