/*
 * Toolkit allocations that fail are retried here after purges of rising level, and the purge calls
 * back into the shell through the two services installed at the end.
 */
#include "shell/memory_hooks.h"

#include <cstdlib>

#include "crud/credential.h"
#include "document/filenames.h"
#include "document/services.h"
#include "platform/toolkit/xvt_mem.h"
#include "shell/pagewin.h"
#include "view/view.h"

void* MemAllocPurging(size_t size, void* (*alloc)(size_t)) {
  // The purge itself may allocate: while it runs, a failure is final (no
  // purge inside the purge).
  static bool purging = false;
  for (int level = 0;; ++level) {
    if (void* p = alloc(size)) return p;
    if (purging) return nullptr;
    purging = true;
    const bool freed = MemoryPurge(level);
    purging = false;
    if (!freed) return nullptr;
  }
}

void* MemMallocHook(size_t size) { return MemAllocPurging(size, std::malloc); }

bool ViewsReleaseHidden() {
  bool freed = false;
  for (PageWindow* pw : PageWindows()) {
    View* v = pw->view;
    while (v && v->back) v = v->back;
    // Starts from the oldest view, so those both behind and ahead of the shown one are reached.
    for (; v; v = v->forward) {
      // A view without a layout doesn't count as freed, since a true result leads to another
      // retry.
      if (v == pw->view || !v->vparaRoot) continue;
      ViewDropLayout(v);
      freed = true;
    }
  }
  return freed;
}

void MemoryHooksInstall() {
  // Changes a copy of the current services, so the other entries keep their values.
  DocServices ds = DocServicesGet();
  ds.credentialClearAll = credential_clear_all;
  ds.viewsReleaseHidden = ViewsReleaseHidden;
  DocServicesInstall(ds);
  xvtv_mem_set_alloc_hook(MemMallocHook);
}
