// The decoder pool's slot tables.
#include <cstring>

#include "orxdec/pool.h"

namespace orxdec {

namespace {
void *Take(Pool *pool, size_t size) {
  // A zero size asks for one byte, so the callback never sees a request for zero.
  void *p = pool->allocate(size ? size : 1);
  if (p) std::memset(p, 0, size ? size : 1);
  return p;
}
}  // namespace

void PoolInit(Pool *pool, void *(*allocate)(size_t), void (*release)(void *)) {
  // Clearing comes first because it would wipe the callbacks too; blocks still held in the slots
  // would be lost, not released.
  std::memset(pool, 0, sizeof *pool);
  pool->allocate = allocate;
  pool->release = release;
}

void *PoolAllocLong(Pool *pool, size_t size) {
  for (auto &slot : pool->long_blocks)
    if (!slot) return slot = Take(pool, size);
  return nullptr;
}

void *PoolAllocShort(Pool *pool, size_t size) {
  if (size < 4) size = 4;
  for (int i = 0; i < kPoolShortSlots; ++i) {
    // The search wraps: with next_short at 219 it tries slot 219, then 0, 1 and so on, visiting
    // each slot once.
    int k = (pool->next_short + i) % kPoolShortSlots;
    if (pool->short_blocks[k]) continue;
    void *p = Take(pool, size);
    if (!p) return nullptr;
    pool->short_blocks[k] = p;
    pool->next_short = (k + 1) % kPoolShortSlots;
    return p;
  }
  return nullptr;
}

void PoolFree(Pool *pool, void *block) {
  if (!block) return;
  // A pointer not in this table is ignored, so a long-lived block passed here stays allocated.
  for (auto &slot : pool->short_blocks)
    if (slot == block) {
      pool->release(slot);
      slot = nullptr;
      return;
    }
}

void PoolFreeLong(Pool *pool, void *block) {
  if (!block) return;
  for (auto &slot : pool->long_blocks)
    if (slot == block) {
      pool->release(slot);
      slot = nullptr;
      return;
    }
}

void PoolFreeAll(Pool *pool) {
  for (auto &slot : pool->short_blocks)
    if (slot) pool->release(slot), slot = nullptr;
  for (auto &slot : pool->long_blocks)
    if (slot) pool->release(slot), slot = nullptr;
  // The callbacks stay set, so the emptied pool can allocate again.
  pool->next_short = 0;
}

}  // namespace orxdec
