/*
 * Supplies zero-filled, resizable memory blocks; a hook can replace malloc for fresh ones, but
 * resizing and freeing use the C library directly, so a hook must return blocks that realloc and
 * free accept.
 */
#include "platform/toolkit/xvt_mem.h"

#include <cstdlib>
#include <cstring>

namespace {
XvtAllocHook allocHook = nullptr;

void* rawAlloc(size_t size) {
  if (size == 0) size = 1;
  return allocHook ? allocHook(size) : std::malloc(size);
}
}  // namespace

void xvtv_mem_set_alloc_hook(XvtAllocHook hook) { allocHook = hook; }

void* xvtv_mem_zalloc(size_t size) {
  void* p = rawAlloc(size);
  if (p) std::memset(p, 0, size);
  return p;
}

void* xvtv_mem_realloc(void* block, size_t size) {
  if (!block) return xvtv_mem_zalloc(size);
  // Growing a block does not zero the added bytes.
  if (size == 0) size = 1;
  return std::realloc(block, size);
}

void xvtv_mem_free(void* block) { std::free(block); }
