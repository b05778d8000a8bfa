// Movable memory blocks as the callers of the Orx libraries use them: a
// handle, a lock/unlock pair, zero-initialised contents.
#include <cstdlib>
#include <cstring>
#include <new>

#include "orxdec/orxdec.h"
#include "orxdec/global_memory.h"

struct KxGlobal {
  uint32_t magic;
  uint32_t locks;
  size_t size;
  alignas(16) unsigned char data[1];
};

namespace orxdec {
namespace {
constexpr uint32_t kMagic = 0x4B58474Du;  // "KXGM"
}

KxHandle GlobalAllocZero(size_t bytes) {
  void *p = std::calloc(1, offsetof(KxGlobal, data) + bytes + 1);
  if (!p) return nullptr;
  auto *g = static_cast<KxGlobal *>(p);
  g->magic = kMagic;
  g->size = bytes;
  return g;
}

bool GlobalValid(KxHandle h) { return h && h->magic == kMagic; }

}  // namespace orxdec

using namespace orxdec;

extern "C" {

void *KxGlobalLock(KxHandle h) {
  if (!GlobalValid(h)) return nullptr;
  ++h->locks;
  return h->data;
}

uint32_t KxGlobalUnlock(KxHandle h) {
  if (!GlobalValid(h) || h->locks == 0) return 0;
  return --h->locks;
}

uint32_t KxGlobalFree(KxHandle h) {
  if (!GlobalValid(h)) return 0;
  h->magic = 0;
  std::free(h);
  return 0;
}

size_t KxGlobalSize(KxHandle h) { return GlobalValid(h) ? h->size : 0; }

}  // extern "C"
