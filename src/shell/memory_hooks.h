// The low-memory path: the toolkit's allocations go through a hook that,
// when the allocator fails, frees what can be rebuilt (stored passwords,
// the document cache, pictures nobody shows, spare page data, the layouts
// of pages left in the windows' histories) and tries again.
#pragma once
#include <cstddef>

// `alloc` first; while it fails, MemoryPurge at levels 0, 1, 2, ... and
// again after each purge that freed something; null once a purge frees
// nothing.
void* MemAllocPurging(size_t size, void* (*alloc)(size_t));
// The hook handed to the toolkit: MemAllocPurging over malloc.
void* MemMallocHook(size_t size);
// The purge's view step: every page window's views that are not shown
// drop their layout (laid out again when shown); whether any did.
bool ViewsReleaseHidden();
// Installs the hook and the purge's services (start-up).
void MemoryHooksInstall();
