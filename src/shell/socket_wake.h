// Socket readiness wakes the event loop: every socket in the socket table
// and the host-lookup wake-up are watched by the toolkit, and one that turns
// ready runs the request passes at once, on the program's one thread,
// instead of waiting for the task window's 50 ms tick (which still runs
// everything else, and re-arms watches that had nothing to do).
#pragma once

// Installs the watch hooks of the socket layer (watches are made as sockets
// enter the table once the toolkit runs). Safe to call twice.
void SocketWakeInstall();
// Removes the hooks and every watch.
void SocketWakeUninstall();
// After the tick's passes: re-arms parked watches and watches the lookup
// wake-up once it exists.
void SocketWakeAfterTick();
// The passes a ready socket runs: finished lookups delivered, then the task
// tree run while sockets stay ready, within the tick's budget.
void AppRunReadyPasses();
// Watches that are parked until the next tick (test support).
int SocketWakeParkedCount();
