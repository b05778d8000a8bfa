// The per-decoder memory pool: every block a decoder object takes comes from
// here, so that freeing the object frees everything on every path.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orxdec {

constexpr int kPoolLongSlots = 200;   // freed only together (or one by one on request)
constexpr int kPoolShortSlots = 220;  // row buffers, tables, bands

struct Pool {
  void *(*allocate)(size_t);
  void (*release)(void *);
  void *long_blocks[kPoolLongSlots];
  void *short_blocks[kPoolShortSlots];
  int next_short;  // the round-robin search starts here
};

// Allocations are zero-filled. A null result means the allocation callback
// failed or every slot of the kind is in use.
void PoolInit(Pool *pool, void *(*allocate)(size_t), void (*release)(void *));
void *PoolAllocLong(Pool *pool, size_t size);
void *PoolAllocShort(Pool *pool, size_t size);
void PoolFree(Pool *pool, void *block);      // a short-lived block
void PoolFreeLong(Pool *pool, void *block);  // a long-lived block
void PoolFreeAll(Pool *pool);

}  // namespace orxdec
