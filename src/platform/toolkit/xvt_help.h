// Context help. The program shows its help pages itself; the toolkit turns
// the help key (F1) into an E_HELP event for the window that has the
// keyboard, naming the object (control or window) in v.help.obj, and keeps
// the help file's associations of windows, controls and menu items with
// topic numbers.
#pragma once
#include "platform/toolkit/xvt_win.h"

struct XvtHelpFileRec;
using XvtHelpFile = XvtHelpFileRec*;

// Opens a help file by name (null on failure); closing drops its associations.
XvtHelpFile xvt_help_open_helpfile(const char* name, unsigned long flags);
void xvt_help_close_helpfile(XvtHelpFile file);
// Associates a window (or a control) or one menu item of a window with a topic.
void xvt_help_set_win_assoc(XvtHelpFile file, XvtWindow win, long topic, unsigned long flags);
void xvt_help_set_menu_assoc(XvtHelpFile file, XvtWindow win, long tag, long topic, unsigned long flags);
// The topic of a window or control (walking up to its windows) or of a menu
// item (tag not 0); -1 when none is associated.
long xvt_help_get_topic(XvtHelpFile file, XvtWindow win, long tag);
// How the help file shows a topic.
using XvtHelpDisplay = void (*)(XvtHelpFile file, XvtWindow win, long topic);
void xvt_help_set_display(XvtHelpFile file, XvtHelpDisplay display);
// Handles a help event for the file: shows the topic of the event's object
// (or of the event's menu tag) and returns true; other events, or objects
// without a topic, give false.
bool xvt_help_process_event(XvtHelpFile file, XvtWindow win, XvtEvent* ev);
// Whether F1 makes help events. The help key works from the first call of
// this or of xvt_help_open_helpfile on (the program starts the help layer
// at start-up).
void xvt_help_set_key_enabled(bool enabled);
