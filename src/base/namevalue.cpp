/*
 * Keeps pairs of texts in one growing array, in the order they were added, with each text copied
 * in and owned by the list. New entries go through nvlist_add, which may move the array, so a
 * pointer to an entry must not be held across an addition. Lookups scan from the start, so the
 * first of several equal names wins, and they return the list's own text, not a copy.
 */
#include "base/namevalue.h"

#include <cstring>

#include "base/mem.h"
#include "platform/toolkit/xvt_dm.h"

namespace {
constexpr int kQuantum = 8;

// Makes room for n entries, rounding the capacity up to the quantum.
void Reserve(NameValueList* list, int n) {
  if (n <= list->capacity) return;
  // For n = 9 this is (9 + 7) / 8 * 8 = 16.
  int cap = (n + kQuantum - 1) / kQuantum * kQuantum;
  void* p = myrealloc(list->entries, sizeof(NameValue) * static_cast<size_t>(cap));
  if (!p) xvt_dm_post_fatal_exit("out of memory");
  list->entries = static_cast<NameValue*>(p);
  std::memset(list->entries + list->capacity, 0,
              sizeof(NameValue) * static_cast<size_t>(cap - list->capacity));
  list->capacity = cap;
}

int Exact(const char* a, const char* b) { return std::strcmp(a, b); }

bool Has(const NameValueList* list, const char* name) {
  for (int i = 0; i < list->count; ++i)
    if (list->entries[i].name && std::strcmp(list->entries[i].name, name) == 0) return true;
  return false;
}
}  // namespace

NameValueList* nvlist_new(const char* name, const char* value, int initialCapacity) {
  // The block comes zero-filled, and Reserve relies on that: capacity 0 and null entries make it
  // allocate a first array.
  auto* list = static_cast<NameValueList*>(myalloc(sizeof(NameValueList)));
  list->name = mystrdup(name);
  list->value = mystrdup(value);
  Reserve(list, initialCapacity > 0 ? initialCapacity : kQuantum);
  return list;
}

NameValueList* nvlist_copy(const NameValueList* list) {
  if (!list) return nullptr;
  // Taking over the capacity means the additions below never have to enlarge the array.
  NameValueList* c = nvlist_new(list->name, list->value, list->capacity);
  c->kind = list->kind;
  for (int i = 0; i < list->count; ++i) {
    const NameValue& e = list->entries[i];
    nvlist_add(c, e.name, e.value, e.aux1, e.aux2);
  }
  return c;
}

NameValueList* nvlist_add(NameValueList* list, const char* name, const char* value, int aux1,
                          int aux2) {
  if (!list) return nullptr;
  Reserve(list, list->count + 1);
  NameValue& e = list->entries[list->count++];
  e.name = mystrdup(name);
  e.value = mystrdup(value);
  e.aux1 = aux1;
  e.aux2 = aux2;
  return list;
}

const char* nvlist_get_cmp(const NameValueList* list, const char* name, NvCompare cmp) {
  if (!list || !name) return nullptr;
  for (int i = 0; i < list->count; ++i) {
    const NameValue& e = list->entries[i];
    // Nameless entries are skipped, so cmp never receives null. A null result can also mean that
    // the entry was found with a null value.
    if (e.name && cmp(e.name, name) == 0) return e.value;
  }
  return nullptr;
}

const char* nvlist_get(const NameValueList* list, const char* name) {
  return nvlist_get_cmp(list, name, Exact);
}

// Changes the first entry that matches, or appends one; a null name always appends. The result is
// the caller's own value pointer, not the list's copy.
const char* nvlist_set(NameValueList* list, const char* name, const char* value, int aux1,
                       int aux2, NvCompare cmp) {
  if (!list) return value;
  if (!cmp) cmp = Exact;
  for (int i = 0; name && i < list->count; ++i) {
    NameValue& e = list->entries[i];
    if (e.name && cmp(e.name, name) == 0) {
      if (value != e.value) {
        // Copied before the old text is freed, since value may point into that text.
        char* copy = mystrdup(value);
        myfree(e.value);
        e.value = copy;
      }
      e.aux1 = aux1;
      e.aux2 = aux2;
      return value;
    }
  }
  nvlist_add(list, name, value, aux1, aux2);
  return value;
}

void nvlist_remove(NameValueList* list, const char* name) {
  if (!list || !name) return;
  int out = 0;
  for (int i = 0; i < list->count; ++i) {
    NameValue& e = list->entries[i];
    if (e.name && std::strcmp(e.name, name) == 0) {
      myfree(e.name);
      myfree(e.value);
      continue;
    }
    // Kept entries slide down over the removed ones, preserving their order.
    list->entries[out++] = e;
  }
  // The slots left behind still hold pointers that now belong to moved entries or are already
  // freed, so they are cleared.
  for (int i = out; i < list->count; ++i) list->entries[i] = NameValue{};
  list->count = out;
}

NameValueList* nvlist_merge(NameValueList* list, const NameValueList* other) {
  if (!list) list = nvlist_new(nullptr, nullptr, 0);
  if (!other) return list;
  for (int i = 0; i < other->count; ++i) {
    const NameValue& e = other->entries[i];
    // Names already in list keep their values. Has also sees entries added by this loop, so a name
    // repeated in other is taken once; nameless entries are all added.
    if (!e.name || !Has(list, e.name)) nvlist_add(list, e.name, e.value, e.aux1, e.aux2);
  }
  return list;
}

void nvlist_free(NameValueList* list) {
  if (!list) return;
  for (int i = 0; i < list->count; ++i) {
    myfree(list->entries[i].name);
    myfree(list->entries[i].value);
  }
  myfree(list->entries);
  myfree(list->name);
  myfree(list->value);
  myfree(list);
}
