// Records of one size, many of them, from 16 KB slabs: a page holds tens of
// thousands of layout records and tree nodes, and the allocator's own
// header on each would cost 8 bytes of every 64 to 112. A record finds its
// slab in a list sorted by address; a freed record goes back to its slab's
// free list, and a slab whose records are all free goes back to the
// allocator. Under the address sanitizer, records not handed out are
// poisoned. The list holds the slabs' addresses inverted, so that the leak
// checker does not count them as references: a slab holding records nobody
// freed and nothing points to is reported.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class SlabPool {
 public:
  SlabPool(size_t recordBytes, size_t recordAlign);
  SlabPool(const SlabPool&) = delete;
  SlabPool& operator=(const SlabPool&) = delete;

  // Raw room for one record, unpoisoned, contents undefined; null when out
  // of memory.
  void* Take();
  // Gives back a record taken from this pool (destroyed, unpoisoned); it
  // stays poisoned while free.
  void Give(void* raw);
  // Whether `p` is a record's address inside one of this pool's slabs.
  bool Holds(const void* p) const;
  size_t SlabCount() const { return slabCount_; }
  size_t RecordBytes() const { return recordBytes_; }

 private:
  struct Slab;
  unsigned char* Record(Slab* s, uint32_t i) const;
  std::vector<uintptr_t>::const_iterator Place(const void* record) const;
  Slab* SlabOf(const void* record) const;
  bool Full(const Slab* s) const;
  void Open(Slab* s);
  void Close(Slab* s);

  size_t recordBytes_;
  size_t first_;       // offset of record 0 in a slab
  uint32_t records_;   // records per slab
  Slab* open_ = nullptr;  // slabs that can give a record
  size_t slabCount_ = 0;
  std::vector<uintptr_t> slabs_;  // every slab, by address, each stored inverted
};
