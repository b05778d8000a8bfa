// The program's spine: the entry from main, the task window's event
// handler, and the hook that the 50 ms tick of the task window drives.
#pragma once
#include "platform/toolkit/xvt_win.h"

// Runs the program: creates the application with the task window's
// handler and returns when the application ends.
int AppMain(int argc, char** argv);

// The task window's event handler.
long TaskWinEvent(XvtWindow win, XvtEvent* ev);

// The function the task window's 50 ms timer calls on every tick (the
// resource-access layer's idle step); null for none.
void AppSetTickHook(void (*hook)());

// The identifier of the task window's 50 ms timer (0 while none runs).
long AppTaskTimer();
