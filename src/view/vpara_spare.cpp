// The spare vparas: released records wait here for the next layout to
// reuse them, and the idle pass frees a few at a time, so that dropping a
// long page's layout does not stall the event loop. A spare record is
// destroyed (it owns nothing) and, under the address sanitizer, poisoned
// until it is taken again.
//
// Records come from slabs (see base/slab_pool.h): a freed record goes back
// to its slab, poisoned too.
#include <new>
#include <vector>

#include "base/sanitizer.h"
#include "base/slab_pool.h"
#include "document/services.h"
#include "view/vpara.h"

#define POISON(p) BRELVO_POISON((p), sizeof(vpara))
#define UNPOISON(p) BRELVO_UNPOISON((p), sizeof(vpara))

namespace {

SlabPool& Slabs() {
  static SlabPool* pool = new SlabPool(sizeof(vpara), alignof(vpara));  // lives to the end
  return *pool;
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
    raw = Slabs().Take();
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
    Slabs().Give(raw);
  }
}

size_t VparaSpareCount() { return Spares().size(); }

size_t VparaSlabCount() { return Slabs().SlabCount(); }
