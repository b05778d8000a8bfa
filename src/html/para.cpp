// Creating and freeing paragraph nodes: the minimal part of the paragraph
// tree that the parser and its tests need.
#include <cstring>

#include "base/mem.h"
#include "base/slab_pool.h"
#include "html/lhtml.h"

namespace {
// A page holds one node per block element, and an extra record for every
// one with attributes: both come from slabs.
SlabPool& Nodes() {
  static SlabPool* pool = new SlabPool(sizeof(Para), alignof(Para));  // lives to the end
  return *pool;
}
SlabPool& Extras() {
  static SlabPool* pool = new SlabPool(sizeof(ParaExtra), alignof(ParaExtra));  // lives to the end
  return *pool;
}

// A zeroed record; from the allocator when no slab can be had (which ends
// the program).
void* TakeZeroed(SlabPool& pool) {
  void* raw = pool.Take();
  return raw ? std::memset(raw, 0, pool.RecordBytes()) : myalloc(pool.RecordBytes());
}
void GiveBack(SlabPool& pool, void* p) {
  if (pool.Holds(p))
    pool.Give(p);
  else
    myfree(p);  // made by myalloc
}
}  // namespace

Para* ParaAlloc() { return static_cast<Para*>(TakeZeroed(Nodes())); }

void ParaFreeNode(Para* p) {
  if (p) GiveBack(Nodes(), p);
}

size_t ParaSlabCount() { return Nodes().SlabCount() + Extras().SlabCount(); }

Para* ParaNew(int code, Para* parent) {
  Para* p = ParaAlloc();
  p->code = static_cast<uint8_t>(code);
  p->parent = parent;
  if (code >= 0x50) {
    p->text = static_cast<char*>(myalloc(10));
    p->capacity = 9;
  }
  return p;
}

ParaExtra& Para::ExtraMut() {
  if (!extra) extra = static_cast<ParaExtra*>(TakeZeroed(Extras()));
  return *extra;
}
void Para::SetAttrs(char* a) {
  if (a || extra) ExtraMut().attrs = a;
}
void Para::SetItemsBefore(char** list) {
  if (list || extra) ExtraMut().itemsBefore = list;
}
void Para::SetItemsBeforeEnd(char** list) {
  if (list || extra) ExtraMut().itemsBeforeEnd = list;
}

void ParaFreeOwned(Para* p) {
  myfree(p->text);
  p->text = nullptr;
  if (ParaExtra* e = p->extra) {
    myfree(e->attrs);
    html_free_list(e->itemsBefore);
    html_free_list(e->itemsBeforeEnd);
    GiveBack(Extras(), e);
    p->extra = nullptr;
  }
}

void html_free_list(char** list) {
  if (!list) return;
  for (char** p = list; *p; ++p) myfree(*p);
  myfree(list);
}

void html_free_paras(Para* first) {
  // Children are spliced in front of the rest, so no recursion is needed.
  Para* p = first;
  while (p) {
    if (p->child) {
      Para* last = p->child;
      while (last->next) last = last->next;
      last->next = p->next;
      p->next = p->child;
      p->child = nullptr;
    }
    Para* next = p->next;
    ParaFreeOwned(p);
    ParaFreeNode(p);
    p = next;
  }
}
