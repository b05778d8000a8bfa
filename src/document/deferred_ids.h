// Paragraph ids after a long insertion: the nodes it made are numbered at
// once, the rest of the page (every node after them, often most of it) is
// renumbered when an id is next needed: by the next edit, a lookup by id,
// a full layout or the idle pass. Until then only the ids up to the last
// new node may be used.
#pragma once
#include <cstdint>

struct DocInfo;
struct Para;

// New nodes from this many on leave the rest of the page's ids for later.
constexpr int32_t kDeferredIdsAtLeast = 64;

// Numbers `first` (keeping its id) and the nodes after it in document
// order through `last` and its subtree; when they were few, the rest of
// the page too, else that rest is left for DocRenumberDeferred.
void ParaRenumberInsertion(DocInfo* doc, Para* first, Para* last);
// Whether the page's ids after a long insertion still wait.
bool DocIdsDeferred(const DocInfo* doc);
// Numbers the whole page again when its ids wait.
void DocRenumberDeferred(DocInfo* doc);
// Leaves the page's ids waiting after changes that numbered nothing (a
// burst of table edits that each would renumber the page).
void DocDeferRenumber(DocInfo* doc);
