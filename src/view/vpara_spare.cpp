// The spare vparas: released records wait here for the next layout to
// reuse them, and the idle pass frees a few at a time, so that dropping a
// long page's layout does not stall the event loop. A spare record is
// destroyed (it owns nothing) and, under the address sanitizer, poisoned
// until it is taken again.
//
// Records come from slabs: a page holds tens of thousands of them, and the
// allocator's own header on each would cost 8 of every 112 bytes. A record
// finds its slab in a list sorted by address; a freed record goes back to
// its slab's free list (poisoned too), and a slab whose records are all
// free goes back to the allocator. The list holds the slabs' addresses
// inverted, so that the leak checker does not count them as references:
// a slab holding records nobody freed and nothing points to is reported.
#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "document/services.h"
#include "view/vpara.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRELVO_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define BRELVO_ASAN 1
#endif
#ifdef BRELVO_ASAN
#include <sanitizer/asan_interface.h>
#define POISON(p) ASAN_POISON_MEMORY_REGION((p), sizeof(vpara))
#define UNPOISON(p) ASAN_UNPOISON_MEMORY_REGION((p), sizeof(vpara))
#define POISON_BYTES(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define UNPOISON_BYTES(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define POISON_BYTES(p, n) ((void)(p), (void)(n))
#define UNPOISON_BYTES(p, n) ((void)(p), (void)(n))
#define POISON(p) ((void)(p))
#define UNPOISON(p) ((void)(p))
#endif

namespace {

constexpr size_t kSlabBytes = 16384;

struct Slab;
struct SlabHeader {
  Slab* prevOpen;  // the slabs with free records, doubly linked
  Slab* nextOpen;
  void* freeList;  // freed records, linked through their first bytes
  uint32_t live;   // records handed out or spare
  uint32_t used;   // records ever handed out from the fresh end
};
constexpr size_t kSlabFirst = (sizeof(SlabHeader) + alignof(vpara) - 1) / alignof(vpara) * alignof(vpara);
constexpr uint32_t kSlabRecords = static_cast<uint32_t>((kSlabBytes - kSlabFirst) / sizeof(vpara));
static_assert(kSlabRecords >= 16);

struct Slab {
  SlabHeader h;
  unsigned char* Record(uint32_t i) { return reinterpret_cast<unsigned char*>(this) + kSlabFirst + i * sizeof(vpara); }
};

Slab* openSlabs = nullptr;  // slabs that can give a record
size_t slabCount = 0;

// Every slab, by address, each stored inverted.
std::vector<uintptr_t>& SlabList() {
  static std::vector<uintptr_t>* list = new std::vector<uintptr_t>();  // lives to the end
  return *list;
}
uintptr_t SlabKey(const void* p) { return ~reinterpret_cast<uintptr_t>(p); }

// Ascending keys are descending addresses: the first key not below the
// record's is the slab with the highest address not above it, the one
// holding it.
std::vector<uintptr_t>::iterator SlabPlace(const void* record) {
  std::vector<uintptr_t>& l = SlabList();
  return std::lower_bound(l.begin(), l.end(), SlabKey(record));
}
Slab* SlabOf(void* record) { return reinterpret_cast<Slab*>(~*SlabPlace(record)); }

bool SlabFull(const Slab* s) { return !s->h.freeList && s->h.used == kSlabRecords; }

void OpenSlab(Slab* s) {
  s->h.prevOpen = nullptr;
  s->h.nextOpen = openSlabs;
  if (openSlabs) openSlabs->h.prevOpen = s;
  openSlabs = s;
}

void CloseSlab(Slab* s) {
  if (s->h.prevOpen) s->h.prevOpen->h.nextOpen = s->h.nextOpen;
  else openSlabs = s->h.nextOpen;
  if (s->h.nextOpen) s->h.nextOpen->h.prevOpen = s->h.prevOpen;
  s->h.prevOpen = s->h.nextOpen = nullptr;
}

// Raw room for one record, unpoisoned; null when out of memory.
void* SlabTake() {
  Slab* s = openSlabs;
  if (!s) {
    s = static_cast<Slab*>(::operator new(kSlabBytes, std::nothrow));
    if (!s) return nullptr;
    std::vector<uintptr_t>& l = SlabList();
    try {
      l.insert(SlabPlace(s), SlabKey(s));
    } catch (const std::bad_alloc&) {
      ::operator delete(s);
      return nullptr;
    }
    s->h = SlabHeader{};
    slabCount++;
    POISON_BYTES(s->Record(0), kSlabRecords * sizeof(vpara));  // records not yet handed out
    OpenSlab(s);
  }
  void* raw;
  if (s->h.freeList) {
    raw = s->h.freeList;
    UNPOISON(raw);
    s->h.freeList = *static_cast<void**>(raw);
  } else {
    raw = s->Record(s->h.used++);
    UNPOISON(raw);
  }
  s->h.live++;
  if (SlabFull(s)) CloseSlab(s);
  return raw;
}

// Gives back a destroyed, unpoisoned record; it stays poisoned while free.
void SlabGive(void* raw) {
  Slab* s = SlabOf(raw);
  const bool wasFull = SlabFull(s);
  if (--s->h.live == 0) {
    if (!wasFull) CloseSlab(s);
    UNPOISON_BYTES(s, kSlabBytes);
    SlabList().erase(SlabPlace(s));
    ::operator delete(s);
    slabCount--;
    return;
  }
  *static_cast<void**>(raw) = s->h.freeList;
  s->h.freeList = raw;
  POISON(raw);
  if (wasFull) OpenSlab(s);
}

std::vector<void*>& Spares() {
  static std::vector<void*>* list = new std::vector<void*>();  // lives to the end
  return *list;
}
bool idleRegistered = false;

}  // namespace

vpara* VparaTake() {
  std::vector<void*>& s = Spares();
  void* raw;
  if (s.empty()) {
    raw = SlabTake();
    if (!raw) return nullptr;
  } else {
    raw = s.back();
    s.pop_back();
    UNPOISON(raw);
  }
  return new (raw) vpara();
}

void VparaPutSpare(vpara* vp) {
  if (!vp) return;
  if (!idleRegistered) {
    DocServices& d = DocServicesGet();
    if (d.idleTaskAdd) {
      idleRegistered = true;
      d.idleTaskAdd(VparaFreeSpare);
    }
  }
  vp->~vpara();
  POISON(vp);
  Spares().push_back(vp);
}

void VparaFreeSpare() {
  std::vector<void*>& s = Spares();
  for (int i = 0; i < kVparaSparesPerPass && !s.empty(); i++) {
    void* raw = s.back();
    s.pop_back();
    UNPOISON(raw);
    SlabGive(raw);
  }
}

size_t VparaSpareCount() { return Spares().size(); }

size_t VparaSlabCount() { return slabCount; }
