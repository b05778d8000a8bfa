// The few reads of a form (a name/value list) that the handlers need.
#pragma once
#include <cstdint>
#include <string>

struct NameValueList;

// The form's action URL, or null.
const char* crud_form_action(const NameValueList* form);
int crud_form_count(const NameValueList* form);
// The value of entry i, or null.
const char* crud_form_value_at(const NameValueList* form, int i);
// The value of the first entry of that name, or null.
const char* crud_form_get(const NameValueList* form, const char* name);
// The form encoded as a body (kind set to 2 first); false when it does not fit.
bool crud_form_mail_body(NameValueList* form, std::string* out);
