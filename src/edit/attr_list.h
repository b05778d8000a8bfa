// Attribute lists of the element at the selection: read one to edit it in a
// dialog, change its entries, and write it back as a tag item at the
// selection (replacing the element there).
#pragma once

struct View;
struct NameValueList;

// The attributes of the element of `code` at or around the selection
// (SelFindElement); when found, the selection becomes exactly that
// element's run. For INPUT a `typeName` asks for that TYPE (case ignored).
// When there is none, a new empty list named after the code. With code 0:
// the attributes of the item standing at the selection start (the caret,
// or the first leaf paragraph's start in a view without one), or null when
// no item stands there. The caller frees the list (nvlist_free).
NameValueList* SelElementAttrsTyped(View* view, int code, const char* typeName);
NameValueList* SelElementAttrs(View* view, int code);

// Sets the entry `name` (case ignored), adding it when missing; an entry
// that is not present stays in its place but is not written. A null value
// writes the bare name (ISMAP).
void AttrListSet(NameValueList* list, const char* name, const char* value, bool present);
void AttrListSetInt(NameValueList* list, const char* name, int number, bool present);

// The list's tag item (with the content and the end item when content is
// given) put in place of the selection.
void ViewInsertTagItem(View* view, const NameValueList* list, const char* content, int length, bool typing);
