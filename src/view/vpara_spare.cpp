// The spare vparas: released records wait here for the next layout to
// reuse them, and the idle pass frees a few at a time, so that dropping a
// long page's layout does not stall the event loop. A spare record is
// destroyed (it owns nothing) and, under the address sanitizer, poisoned
// until it is taken again.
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
#else
#define POISON(p) ((void)(p))
#define UNPOISON(p) ((void)(p))
#endif

namespace {

std::vector<void*>& Spares() {
  static std::vector<void*>* list = new std::vector<void*>();  // lives to the end
  return *list;
}
bool idleRegistered = false;

}  // namespace

vpara* VparaTake() {
  std::vector<void*>& s = Spares();
  if (s.empty()) return new (std::nothrow) vpara();
  void* raw = s.back();
  s.pop_back();
  UNPOISON(raw);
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
    ::operator delete(raw);
  }
}

size_t VparaSpareCount() { return Spares().size(); }
