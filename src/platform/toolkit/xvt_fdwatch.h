// Descriptor watches: the event loop calls back on the program's one thread
// when a descriptor (a socket, a wake-up pipe) is ready, so work waiting on
// the network runs at once instead of on the next timer tick.
#pragma once

using XvtFdReady = void (*)(int fd, void* user);

// Watches `fd` for reading (and, with `write`, also for writing: a second
// watch on the same descriptor). The callback runs from the event loop, never
// from inside this call. Returns a watch id (0 when the toolkit cannot watch).
long xvtk_fd_watch(int fd, bool write, XvtFdReady ready, void* user);
// Stops calling back until enabled again (a watch whose descriptor stays
// ready with nothing to do would otherwise be called back without end).
void xvtk_fd_watch_enable(long id, bool on);
bool xvtk_fd_watch_enabled(long id);
// Ends the watch; safe from inside its own callback and for id 0.
void xvtk_fd_watch_remove(long id);
// Watches open now (test support).
int xvtk_fd_watch_count();
