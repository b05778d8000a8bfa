// Name/value lists: the one container for pairs of texts (form fields,
// metadata sent with a saved page, applet and map parameters, head items,
// attribute lists).
#pragma once
#include <cstdint>

struct NameValue {
  char* name;     // owned, or null
  char* value;    // owned, or null
  int32_t aux1;   // kept for the caller
  int32_t aux2;
};

struct NameValueList {
  char* name;   // the list's own name (a form's name), owned or null
  char* value;  // the list's own value (a form's action URL), owned or null
  int32_t kind;  // 0 query form (GET), nonzero body form; 2 a mail form
  int32_t count;
  int32_t capacity;  // always a multiple of 8
  NameValue* entries;
};

// Comparison of two names; 0 means equal.
using NvCompare = int (*)(const char* a, const char* b);

NameValueList* nvlist_new(const char* name, const char* value, int initialCapacity);
NameValueList* nvlist_copy(const NameValueList* list);
NameValueList* nvlist_add(NameValueList* list, const char* name, const char* value, int aux1,
                          int aux2);
const char* nvlist_get(const NameValueList* list, const char* name);
const char* nvlist_get_cmp(const NameValueList* list, const char* name, NvCompare cmp);
const char* nvlist_set(NameValueList* list, const char* name, const char* value, int aux1,
                       int aux2, NvCompare cmp);
// Removes every entry of that name.
void nvlist_remove(NameValueList* list, const char* name);
NameValueList* nvlist_merge(NameValueList* list, const NameValueList* other);
void nvlist_free(NameValueList* list);
