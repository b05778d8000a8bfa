// Form fields in text about to be inserted at a view's selection: fields
// only inside a form, no form inside a form, and a pasted field whose name
// the form already uses renamed (after one question) so that the form's
// names stay distinct.
#pragma once
#include "view/inline_object.h"

struct View;
struct vpara;

// The characters a clashing field name's last characters are replaced
// with, in the order they are tried.
extern const char FieldNameAlphabet[];

// The kind of form field a tag item makes (INPUT by its TYPE, TEXTAREA,
// SELECT); kObjAnyKind for any other item.
InlineObjectKind FormFieldKindOf(const char* item);

// Whether no field of the form enclosing the selection already uses the
// name (and value, for radio buttons and check boxes; for submit and reset
// buttons the value is their label). A field inside the selected range
// does not count: it is about to be replaced.
bool FormFieldNameFree(View* view, InlineObjectKind kind, const char* name, const char* value);
// The same, telling the user when the name is taken.
bool FormFieldCheckName(View* view, InlineObjectKind kind, const char* name, const char* value);

// The check of text insertion: false (after telling the user) when the
// `length` bytes of tagged text may not replace the selection. Clashing
// field names are renamed in `text` itself (a value keeps its length).
bool FormPasteCheck(View* view, char* text, int length);
