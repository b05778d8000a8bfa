#include "edit/form_paste.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/mem.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_dm.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/view.h"
#include "view/vpara.h"

const char FieldNameAlphabet[] = "0123456789_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

namespace {

constexpr int kAttrBuf = 300;
constexpr int kAlphabetSize = static_cast<int>(sizeof FieldNameAlphabet) - 1;

// Where the next rename starts in the alphabet; it lives from one
// insertion check to the next, so that fields renamed one after another
// get distinct last characters.
int renameResume = 0;

bool IsItem(const char* p) { return static_cast<unsigned char>(*p) == kTagByte; }

// The element an end item closes, or -1 for any other item.
int EndedCode(const char* p) {
  if (html_item_code(p) != TAG_END || html_item_attr_len(p) < 1) return -1;
  return static_cast<unsigned char>(p[4]);
}

bool IsFieldCode(int code) { return code == TAG_INPUT || code == TAG_TEXTAREA || code == TAG_SELECT; }

bool ValueOnly(InlineObjectKind kind) { return kind == kObjSubmit || kind == kObjReset; }
bool NameAndValue(InlineObjectKind kind) { return kind == kObjRadio || kind == kObjCheckbox; }

// The FORM vpara a position's paragraph lies in, or null.
vpara* EnclosingForm(vpara* vp) {
  for (; vp; vp = vp->parent)
    if (vp->para && vp->para->code == TAG_FORM) return vp;
  return nullptr;
}

// A field's name and value as a lookup compares them: a missing value is
// the one the field sends or shows ("on", "Submit", "Reset").
struct FieldKey {
  InlineObjectKind kind = kObjAnyKind;
  std::string name, value;
  bool hasValue = false;
};

FieldKey KeyOf(const char* item) {
  FieldKey k;
  k.kind = FormFieldKindOf(item);
  char buf[kAttrBuf];
  if (html_item_attr(item, buf, sizeof buf, "NAME")) k.name = buf;
  k.hasValue = html_item_attr(item, buf, sizeof buf, "VALUE");
  if (k.hasValue) {
    k.value = buf;
  } else if (NameAndValue(k.kind)) {
    k.value = "on";
  } else if (k.kind == kObjSubmit) {
    k.value = "Submit";
  } else if (k.kind == kObjReset) {
    k.value = "Reset";
  }
  return k;
}

// Whether a field already there clashes with one of `kind` named so.
bool Clashes(const FieldKey& there, InlineObjectKind kind, const std::string& name, const std::string& value) {
  if (ValueOnly(kind)) return there.kind == kind && there.value == value;
  if (there.name.empty() || there.name != name) return false;
  if (NameAndValue(kind)) return NameAndValue(there.kind) && there.value == value;
  return true;
}

// Calls f(item, offset) for every field item of a paragraph text.
template <class F>
void ForEachField(const Para* p, F f) {
  if (!p || !p->text) return;
  const char* t = p->text;
  for (int32_t i = 0; i < p->length;) {
    if (!IsItem(t + i)) {
      ++i;
      continue;
    }
    if (IsFieldCode(html_item_code(t + i))) f(t + i, i);
    i += std::max(1, html_item_len(t + i));
  }
}

// The selection's ends in text order; a caret is both.
void SelectionEnds(View* view, ViewPosition* first, ViewPosition* second) {
  if (SelectionIsCaret(view->selection)) {
    *first = *second = view->caretPos;
    return;
  }
  SelectionOrdered(view->selection, first, second);
  first->vp = VparaFirstLeaf(first->vp);
  if (second->vp && second->vp->firstChild) {
    second->vp = VparaLastLeaf(second->vp);
    second->offset = second->vp && second->vp->para ? second->vp->para->length : 0;
  }
}

bool Inside(const ViewPosition& at, const ViewPosition& first, const ViewPosition& second) {
  return !PositionBefore(at, first) && PositionBefore(at, second);
}

// Whether the name is taken in `form` (outside the selected range) or by
// a field the checked text puts in it before this one.
bool Taken(View* view, vpara* form, InlineObjectKind kind, const std::string& name, const std::string& value,
           const std::string* earlier) {
  if (!ValueOnly(kind) && name.empty()) return false;
  if (earlier) {
    for (size_t i = 0; i + 4 <= earlier->size();) {
      const char* p = earlier->data() + i;
      if (!IsItem(p)) {
        ++i;
        continue;
      }
      if (IsFieldCode(html_item_code(p)) && Clashes(KeyOf(p), kind, name, value)) return true;
      i += static_cast<size_t>(std::max(1, html_item_len(p)));
    }
  }
  if (!form) return false;
  ViewPosition first, second;
  SelectionEnds(view, &first, &second);
  const bool range = !(first.vp == second.vp && first.offset == second.offset);
  bool taken = false;
  for (vpara* leaf = VparaFirstLeaf(form); leaf && !taken && VparaIsWithin(leaf, form); leaf = VparaNextLeaf(leaf)) {
    ForEachField(leaf->para, [&](const char* item, int32_t offset) {
      if (taken || !Clashes(KeyOf(item), kind, name, value)) return;
      ViewPosition at;
      at.vp = leaf;
      at.offset = offset;
      taken = !range || !Inside(at, first, second);
    });
  }
  return taken;
}

// The raw bytes of an attribute's value inside an item (no quotes), as
// offsets from the item's start; false when it has none.
bool ValueSpan(const char* item, const char* attr, int* from, int* to) {
  const char* after = nullptr;
  const char* at = html_item_find_attr(item, nullptr, 0, attr, &after);
  if (!at || !after) return false;
  const char* v = at;
  while (v < after && *v != '=') ++v;
  if (v >= after) return false;
  ++v;
  while (v < after && html_isspace(static_cast<unsigned char>(*v))) ++v;
  const char* end = after;
  if (v < end && (*v == '"' || *v == '\'')) {
    ++v;
    if (end > v && end[-1] == v[-1]) --end;
  }
  if (end <= v) return false;
  *from = static_cast<int>(v - item);
  *to = static_cast<int>(end - item);
  return true;
}

// Gives the field a free name (the value for radio buttons, check boxes
// and labelled buttons) by replacing characters from the end, trying the
// alphabet from the resume index on at each place. False when no such
// name exists.
bool RenameUnique(View* view, vpara* form, char* item, const std::string* earlier) {
  FieldKey k = KeyOf(item);
  const char* attr = (NameAndValue(k.kind) || ValueOnly(k.kind)) && k.hasValue ? "VALUE" : "NAME";
  int from = 0, to = 0;
  if (!ValueSpan(item, attr, &from, &to)) return false;
  for (int at = to - 1; at >= from; --at) {
    const char kept = item[at];
    for (int i = renameResume; i < kAlphabetSize; ++i) {
      item[at] = FieldNameAlphabet[i];
      const FieldKey now = KeyOf(item);
      if (!Taken(view, form, now.kind, now.name, now.value, earlier)) {
        renameResume = i + 1;
        return true;
      }
    }
    item[at] = kept;
    renameResume = 0;
  }
  return false;
}

// A pasted field whose name the form uses: asks once per insertion
// whether to rename it (a button without a label cannot be), then renames.
bool FieldNameForPaste(View* view, vpara* form, char* item, const std::string& earlier, bool* asked) {
  const FieldKey k = KeyOf(item);
  const std::string* before = earlier.empty() ? nullptr : &earlier;
  if (!Taken(view, form, k.kind, k.name, k.value, before)) return true;
  if (ValueOnly(k.kind) && !k.hasValue) {
    xvt_dm_post_error("There is already a submit/reset button in the form.");
    return false;
  }
  if (!*asked) {
    *asked = true;
    const int answer =
        NameAndValue(k.kind)
            ? xvt_dm_post_ask("Change", "Cancel", nullptr,
                              "This form already has a field with this name (%.20s,%.20s).  Change it?",
                              k.name.c_str(), k.value.c_str())
            : xvt_dm_post_ask("Change", "Cancel", nullptr,
                              "This form already has a field with this name (%.30s).  Change it?",
                              ValueOnly(k.kind) ? k.value.c_str() : k.name.c_str());
    if (answer != 1) return false;
  }
  if (RenameUnique(view, form, item, before)) return true;
  xvt_dm_post_error("There is already a field with that name in the form.");
  return false;
}

}  // namespace

InlineObjectKind FormFieldKindOf(const char* item) {
  if (!item || !IsItem(item)) return kObjAnyKind;
  switch (html_item_code(item)) {
    case TAG_TEXTAREA:
      return kObjTextArea;
    case TAG_SELECT:
      return kObjSelect;
    case TAG_INPUT:
      break;
    default:
      return kObjAnyKind;
  }
  char type[32];
  if (!html_item_attr(item, type, sizeof type, "TYPE") || !*type) return kObjText;
  static const struct {
    const char* name;
    InlineObjectKind kind;
  } kTypes[] = {{"radio", kObjRadio},       {"checkbox", kObjCheckbox}, {"password", kObjPassword},
                {"submit", kObjSubmit},     {"reset", kObjReset},       {"image", kObjImageInput},
                {"hidden", kObjHidden},     {"range", kObjRange},       {"text", kObjText}};
  for (const auto& t : kTypes)
    if (mystricmp(type, t.name) == 0) return t.kind;
  return kObjText;
}

bool FormFieldNameFree(View* view, InlineObjectKind kind, const char* name, const char* value) {
  if (!view) return true;
  ViewPosition first, second;
  SelectionEnds(view, &first, &second);
  return !Taken(view, EnclosingForm(first.vp), kind, name ? name : "", value ? value : "", nullptr);
}

bool FormFieldCheckName(View* view, InlineObjectKind kind, const char* name, const char* value) {
  if (FormFieldNameFree(view, kind, name, value)) return true;
  if (NameAndValue(kind))
    xvt_dm_post_error("There is already a field with that name and value in the form");
  else
    xvt_dm_post_error("There is already a field with that name in the form.");
  return false;
}

bool FormPasteCheck(View* view, char* text, int length) {
  if (!view || !text || length <= 0) length = 0;
  renameResume = 0;
  bool asked = false;
  ViewPosition first, second;
  if (view) SelectionEnds(view, &first, &second);
  const bool caret = first.vp == second.vp && first.offset == second.offset;
  if (caret && !std::memchr(text ? text : "", kTagByte, static_cast<size_t>(length))) return true;
  vpara* form = EnclosingForm(first.vp);

  // A range that ends in another form (or none) would pull the fields
  // behind its end into the start's form, or out of any.
  if (!caret && second.vp && second.vp != first.vp && EnclosingForm(second.vp) != form && second.vp->para) {
    const Para* p = second.vp->para;
    bool fieldsBehind = false;
    ForEachField(p, [&](const char*, int32_t offset) { fieldsBehind = fieldsBehind || offset >= second.offset; });
    if (fieldsBehind) {
      xvt_dm_post_error("This delete would move a field of the form outside the form.");
      return false;
    }
  }

  // The fields this text has put into the form so far, for names it
  // repeats itself.
  std::string earlier;
  bool inForm = form != nullptr;
  for (int i = 0; i < length;) {
    char* p = text + i;
    if (!IsItem(p)) {
      ++i;
      continue;
    }
    const int n = std::max(1, html_item_len(p));
    if (n > length - i) break;  // an item cut short is no field
    const int code = html_item_code(p);
    if (code == TAG_FORM) {
      if (inForm) {
        xvt_dm_post_error("Cannot create a form here.");
        return false;
      }
      return true;  // a whole form of its own: its fields are its business
    }
    if (EndedCode(p) == TAG_FORM) {
      inForm = false;
    } else if (IsFieldCode(code)) {
      if (!inForm) {
        xvt_dm_post_error("Fields may only be inserted into forms.");
        return false;
      }
      if (!FieldNameForPaste(view, form, p, earlier, &asked)) return false;
      earlier.append(p, static_cast<size_t>(n));
    }
    i += n;
  }
  return true;
}
