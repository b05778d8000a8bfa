// Start-up wiring: the program's layers meet here, through the hooks each
// lower layer offers, before the task window opens.
#pragma once
#include <cstddef>

// Builds the HTML tables and installs the hooks of the lower layers: the
// built-in page loader, the network handlers, the asynchronous host lookup
// and the socket watches that wake the event loop. Called once, before the application object is created.
void AppPreInit();

// Undoes what AppPreInit set up, at the end of the program.
void AppPreInitUndo();

// The built-in page loader handed to the resource-access layer: the bytes of
// the "VELM" resource of that name and their length, or null and 0.
const unsigned char* BuiltinResourceLoad(const char* name, size_t* length);

// One tick of the task window's 50 ms timer: the idle step, then further
// passes over the tasks while sockets are ready, within a short budget, so a
// transfer is not limited to one read per tick. Between ticks a socket that
// turns ready runs the passes at once (shell/socket_wake.h).
void AppTick();
