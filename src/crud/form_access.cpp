/*
 * Gives the handlers null-tolerant reads of a form and its encoded body, so they need not know how
 * the list is laid out. With base/namevalue.h present the calls reach into the list; without it
 * the same functions answer null, 0 or false for whatever form they get.
 */
#include "crud/form_access.h"

#if __has_include("base/namevalue.h")
#include "base/encoding.h"
#include "base/namevalue.h"

const char* crud_form_action(const NameValueList* form) { return form ? form->value : nullptr; }
int crud_form_count(const NameValueList* form) { return form ? static_cast<int>(form->count) : 0; }
const char* crud_form_value_at(const NameValueList* form, int i) {
  if (!form || i < 0 || i >= static_cast<int>(form->count)) return nullptr;
  return form->entries[i].value;
}
const char* crud_form_get(const NameValueList* form, const char* name) {
  return form ? nvlist_get(form, name) : nullptr;
}
bool crud_form_mail_body(NameValueList* form, std::string* out) {
  if (!form) return false;
  // The kind stays 2 in the caller's form after the call, whether or not the encoding succeeds; on
  // failure out is left untouched.
  form->kind = 2;
  const char* q = formdata_to_query(form);
  if (!q) return false;
  *out = q;
  return true;
}
#else
// The name/value lists are not in the base layer yet: forms read as empty,
// so handlers refuse them with their usual error pages.
const char* crud_form_action(const NameValueList*) { return nullptr; }
int crud_form_count(const NameValueList*) { return 0; }
const char* crud_form_value_at(const NameValueList*, int) { return nullptr; }
const char* crud_form_get(const NameValueList*, const char*) { return nullptr; }
bool crud_form_mail_body(NameValueList*, std::string*) { return false; }
#endif
