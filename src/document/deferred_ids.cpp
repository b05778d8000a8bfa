// Deferred renumbering of paragraph ids (see deferred_ids.h).
#include "document/deferred_ids.h"

#include <algorithm>
#include <vector>

#include "document/page.h"
#include "document/paras.h"
#include "html/para.h"

namespace {

// Pages whose ids after an insertion wait. Only looked up with a live page,
// never walked: an entry a freed page left costs a new page at its address
// one renumbering, which is sound.
std::vector<const DocInfo*> waiting;

bool Within(const Para* p, const Para* top) {
  for (; p; p = p->parent)
    if (p == top) return true;
  return false;
}

}  // namespace

void ParaRenumberInsertion(DocInfo* doc, Para* first, Para* last) {
  if (!first) return;
  int32_t id = first->id;
  int32_t made = 0;
  bool passed = false;
  Para* p = first;
  while (p) {
    if (passed && !Within(p, last)) break;
    p->id = id++;
    ++made;
    if (p == last) passed = true;
    if (p->child) {
      p = p->child;
      continue;
    }
    while (p && !p->next) p = p->parent;
    if (p) p = p->next;
  }
  if (!p) return;
  if (made < kDeferredIdsAtLeast || !doc || !last) {
    ParaRenumberFrom(p, id);
    return;
  }
  if (!DocIdsDeferred(doc)) waiting.push_back(doc);
}

bool DocIdsDeferred(const DocInfo* doc) {
  return !waiting.empty() && std::find(waiting.begin(), waiting.end(), doc) != waiting.end();
}

void DocRenumberDeferred(DocInfo* doc) {
  if (!DocIdsDeferred(doc)) return;
  waiting.erase(std::remove(waiting.begin(), waiting.end(), doc), waiting.end());
  PageRenumberParas(doc);
}

void DocDeferRenumber(DocInfo* doc) {
  if (doc && !DocIdsDeferred(doc)) waiting.push_back(doc);
}
