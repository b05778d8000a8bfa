// The application object: the event loop, the task window and the screen.
#pragma once
#include "platform/toolkit/xvt_win.h"

// What the program tells the toolkit about itself. Texts are Windows-1252.
struct XvtConfig {
  long menu_bar_id = 0;            // the task window's menu bar resource
  long about_box_id = 0;           // the About box resource
  const char* base_appl_name = "";
  const char* appl_name = "";
  const char* taskwin_title = "";  // the task window's title
};

// Creates the application and its task window (E_CREATE and E_SIZE go to
// `task_handler`), shows the task window and runs the event loop; returns
// only when the application ends (xvt_app_destroy, the task window
// destroyed, or an allowed quit). `flags` is 0.
void xvt_app_create(int argc, char** argv, unsigned long flags, XvtEventHandler task_handler,
                    XvtConfig* config);
// Creates the application object and the task window without running the
// event loop, for tools that drive the toolkit themselves (fuzz targets,
// developer tools); returns the task window, or the existing one.
XvtWindow xvtk_app_open(XvtEventHandler task_handler, const char* title);
// Ends the application: every window is destroyed (the task window last)
// and the event loop returns, also from inside nested loops.
void xvt_app_destroy();
// Answers an E_QUIT query with yes: the task window then gets E_QUIT
// without the query flag and the application ends.
void xvt_app_allow_quit();
// Handles the events waiting now (input, updates, timers, posted events)
// and returns; may be called from inside any handler, at any depth.
void xvt_app_process_pending_events();
// Whether the event loop is running (false before xvt_app_create's loop
// starts and after it ended).
bool xvt_app_is_running();

// The command-line arguments after the program name (without the options the
// toolkit itself took): get_files_count restarts the walk and returns how
// many there are; each get_file returns the next one, then null.
int xvt_app_get_files_count();
const char* xvt_app_get_file();

// The task window (NULL_WIN before the application exists) and the screen.
XvtWindow xvt_app_get_task_win();
XvtWindow xvt_app_get_screen_win();

// The task window's child area, in the task window's client coordinates:
// document windows whose parent is the task window live in it. By default
// it fills the client area; the program may place it (to make room for
// docked bars).
XvtRect* xvtk_child_area_get_rect(XvtRect* rect);
// Shows the child area's windows normal (none maximised), cascaded from the
// top left in the order they were made, the last one in front and active.
void xvtk_child_area_cascade();
void xvtk_child_area_set_rect(const XvtRect* rect);

// Whether a display can be reached as far as the environment tells
// (QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY); offscreen platforms need none.
bool xvtk_app_display_available();
// The line printed (and exit status 1) when the display named in the
// environment cannot be opened while the application object is made.
void xvtk_app_set_no_display_message(const char* text);
