/*
 * Carves 16 KB blocks into equal records. Take draws from the first slab on the open list, prefers
 * a freed record to a fresh one, and allocates a slab only when that list is empty. Give gets from
 * a record's address back to its slab through the sorted key list. A slab is on the open list
 * exactly while Full is false for it, so Take and Give move it whenever that changes. Nothing here
 * locks.
 */
#include "base/slab_pool.h"

#include <algorithm>
#include <new>

#include "base/sanitizer.h"

namespace {
constexpr size_t kSlabBytes = 16384;
}  // namespace

struct SlabPool::Slab {
  Slab* prevOpen;  // the slabs with free records, doubly linked
  Slab* nextOpen;
  void* freeList;  // freed records, linked through their first bytes
  uint32_t live;   // records handed out
  uint32_t used;   // records ever handed out from the fresh end
};

SlabPool::SlabPool(size_t recordBytes, size_t recordAlign) {
  // A free record stores a pointer in its first bytes, so every record has at least a pointer's
  // size and alignment. A size of 20 with alignment 8 becomes 24.
  if (recordAlign < alignof(void*)) recordAlign = alignof(void*);
  recordBytes_ = std::max(recordBytes, sizeof(void*));
  recordBytes_ = (recordBytes_ + recordAlign - 1) / recordAlign * recordAlign;
  first_ = (sizeof(Slab) + recordAlign - 1) / recordAlign * recordAlign;
  records_ = static_cast<uint32_t>((kSlabBytes - first_) / recordBytes_);
}

unsigned char* SlabPool::Record(Slab* s, uint32_t i) const {
  return reinterpret_cast<unsigned char*>(s) + first_ + i * recordBytes_;
}

// Ascending keys are descending addresses: the first key not below the
// record's is the slab with the highest address not above it, the one
// holding it.
std::vector<uintptr_t>::const_iterator SlabPool::Place(const void* record) const {
  return std::lower_bound(slabs_.begin(), slabs_.end(), ~reinterpret_cast<uintptr_t>(record));
}

SlabPool::Slab* SlabPool::SlabOf(const void* record) const { return reinterpret_cast<Slab*>(~*Place(record)); }

bool SlabPool::Holds(const void* p) const {
  // Place also finds a slab for a foreign address above it, so the range and the record boundary
  // are checked as well.
  auto it = Place(p);
  if (it == slabs_.end()) return false;
  const auto* s = reinterpret_cast<const unsigned char*>(~*it);
  const auto* q = static_cast<const unsigned char*>(p);
  return q >= s + first_ && q < s + first_ + records_ * recordBytes_ && (q - s - first_) % recordBytes_ == 0;
}

bool SlabPool::Full(const Slab* s) const { return !s->freeList && s->used == records_; }

void SlabPool::Open(Slab* s) {
  s->prevOpen = nullptr;
  s->nextOpen = open_;
  if (open_) open_->prevOpen = s;
  open_ = s;
}

void SlabPool::Close(Slab* s) {
  if (s->prevOpen) s->prevOpen->nextOpen = s->nextOpen;
  else open_ = s->nextOpen;
  if (s->nextOpen) s->nextOpen->prevOpen = s->prevOpen;
  s->prevOpen = s->nextOpen = nullptr;
}

void* SlabPool::Take() {
  Slab* s = open_;
  if (!s) {
    s = static_cast<Slab*>(::operator new(kSlabBytes, std::nothrow));
    if (!s) return nullptr;
    try {
      slabs_.insert(Place(s), ~reinterpret_cast<uintptr_t>(s));
    } catch (const std::bad_alloc&) {
      ::operator delete(s);
      return nullptr;
    }
    *s = Slab{};
    slabCount_++;
    BRELVO_POISON(Record(s, 0), records_ * recordBytes_);  // records not yet handed out
    Open(s);
  }
  void* raw;
  if (s->freeList) {
    raw = s->freeList;
    // The link lies inside the poisoned record, so unpoisoning comes before the read.
    BRELVO_UNPOISON(raw, recordBytes_);
    s->freeList = *static_cast<void**>(raw);
  } else {
    raw = Record(s, s->used++);
    BRELVO_UNPOISON(raw, recordBytes_);
  }
  s->live++;
  if (Full(s)) Close(s);
  return raw;
}

void SlabPool::Give(void* raw) {
  Slab* s = SlabOf(raw);
  // Taken before the record joins the free list, after which Full would be false.
  const bool wasFull = Full(s);
  if (--s->live == 0) {
    if (!wasFull) Close(s);
    // The whole block is unpoisoned before the allocator gets it back.
    BRELVO_UNPOISON(s, kSlabBytes);
    slabs_.erase(Place(s));
    ::operator delete(s);
    slabCount_--;
    return;
  }
  *static_cast<void**>(raw) = s->freeList;
  s->freeList = raw;
  BRELVO_POISON(raw, recordBytes_);
  if (wasFull) Open(s);
}
