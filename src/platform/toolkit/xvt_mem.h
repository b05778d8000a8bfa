// Heap blocks of the program. The sizes are not limited to 16 bits here;
// callers that keep 16-bit limits (paragraph texts) enforce them themselves.
#pragma once
#include <cstddef>

// Allocation hook: when set, the layer allocates through it, so the program
// can purge caches and retry before an allocation fails.
using XvtAllocHook = void* (*)(size_t size);

void* xvtv_mem_zalloc(size_t size);             // zero-filled, null on failure
void* xvtv_mem_realloc(void* block, size_t size);  // null on failure, block kept
void xvtv_mem_free(void* block);                // null is ignored
void xvtv_mem_set_alloc_hook(XvtAllocHook hook);
