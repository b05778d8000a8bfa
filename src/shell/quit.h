// The one orderly way the program ends: wait for saves and transfers, close
// every window (any may cancel), write the preferences, free, exit.
#pragma once

// Starts or continues the quit; returns when it was refused, deferred or
// cancelled.
void AppQuit();
// Ends the process after the platform clean-up (status 0: an orderly end).
void AppExit();
// Ends the process at once with status 1.
void AppAbort();
// Set just before the final exit.
bool AppQuitting();
// How many quits are under way (0 none).
int AppQuitCount();
// For tests: what AppExit does instead of ending the process (null: exit);
// also forgets a quit that ended, so the next test starts afresh.
void AppSetExitHook(void (*hook)(int status));
