/*
 * Reads the form field under the selection into a plain struct, writes an edited struct back as
 * tagged text, and puts that text in place of the selection. For a field, FormFindField gives a
 * run, the Read function for its kind fills the struct, the Item function builds the text, and the
 * Apply function checks the name and inserts through InsertItem. The Apply functions work on the
 * live selection and take no run, so an old field is replaced only when the selection covers it,
 * which FormSnapToRun helps with. FORM differs, being a block: FormFormApply wraps paragraphs in
 * it or changes the attributes of the one already there. The question hook, the application name
 * and the last radio name are shared by all views.
 */
#include "forms/form_author.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/mem.h"
#include "document/page.h"
#include "document/para_code.h"
#include "document/para_edit.h"
#include "document/paras.h"
#include "document/undo.h"
#include "edit/form_paste.h"
#include "edit/para_step.h"
#include "edit/text_edit.h"
#include "forms/forms.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_win.h"
#include "resources/res.h"
#include "view/edit.h"
#include "view/inline_object.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/view.h"
#include "view/vpara.h"

using namespace edit_text;

namespace {

// Null means the toolkit's own question dialog is used, see FormAsk.
FormAskHook askHook = nullptr;
// Completes the question in FormRadioGroupFixDefault; an empty name never replaces it.
std::string appName = "Brelvo";
std::string lastRadioName;

// The copy goes by the paragraph's length, not by a NUL, and stays valid while the paragraph is
// edited. A null vpara or null text gives an empty string, so callers can scan without testing
// first.
std::string TextOf(const vpara* vp) {
  const Para* p = vp ? vp->para : nullptr;
  return p && p->text ? std::string(p->text, p->length) : std::string();
}

// The element code is the fourth byte of an item, so this holds only where IsItem is true. The
// cast keeps codes above 0x7F from turning negative.
int CodeAt(const std::string& t, size_t i) { return static_cast<unsigned char>(t[i + 3]); }

// Missing and empty attributes both come back as an empty string; a caller with a default for the
// missing case has to look at *present. The size is that of the whole buffer handed to
// html_item_attr.
std::string Attr(const std::string& item, const char* name, int size, bool* present = nullptr) {
  std::string buf(static_cast<size_t>(size), '\0');
  const bool has = html_item_attr(item.c_str(), buf.data(), size, name) != 0;
  if (present) *present = has;
  if (!has) return {};
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

bool SameNoCase(const std::string& a, const char* b) { return mystricmp(a.c_str(), b) == 0; }

// An empty string passes too, because all_of over nothing is true. The Item functions rely on
// this: an empty number is accepted and its attribute then left out.
bool DigitsOnly(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// Text the user typed as plain characters of tagged text: the item byte
// cannot stand in it, nor a NUL.
std::string Plain(const std::string& s) {
  // Carriage returns go as well, so lines typed as "a\r\nb" are stored as "a\nb".
  std::string out;
  for (char c : s)
    if (static_cast<unsigned char>(c) != kTagByte && c != 0 && c != '\r') out += c;
  return out;
}

// The selection's ends in order; a caret gives the caret twice.
void Ends(View* view, ViewPosition* a, ViewPosition* b) {
  // For a caret the position comes from caretPos and not from the selection's own ends.
  if (SelectionIsCaret(view->selection)) *a = *b = view->caretPos;
  else SelectionOrdered(view->selection, a, b);
}

// Where a scan of the first paragraph starts: back over invisible start
// items that end at the offset, so an element whose hidden start tag stands
// just before the selection is found.
size_t ScanStart(const std::string& t, size_t offset) {
  // Units can only be measured from their first byte, so the text is walked forward to collect the
  // starts, which are then taken from the back.
  std::vector<size_t> starts;
  for (size_t i = 0; i < offset && i < t.size(); i += static_cast<size_t>(UnitLen(t, i))) starts.push_back(i);
  size_t at = std::min(offset, t.size());
  while (!starts.empty()) {
    // The item has to end exactly where the last accepted one began. With a hidden start item on
    // bytes 10 to 19 and offset 20 the scan starts at 10; an offset of 15, inside that item, stays
    // 15.
    const size_t s = starts.back();
    starts.pop_back();
    if (!IsItem(t, s) || IsEnd(t, s) || s + static_cast<size_t>(UnitLen(t, s)) != at ||
        ParaItemVisible(t.c_str() + s))
      break;
    at = s;
  }
  return at;
}

// The end of a radio button's or check box's label from `pos`: up to the
// next item or the bound, a word the bound cut completed, trailing blanks
// dropped.
size_t LabelEnd(const std::string& t, size_t pos, size_t bound) {
  // The blanks in front of the label are kept in the run; only those behind it are dropped.
  size_t i = pos;
  while (i < bound && i < t.size() && !IsItem(t, i)) ++i;
  // Only a word cut after a letter is completed, and only by letters: a bound behind "Ye" of "Yes
  // please" gives "Yes", while a bound behind a blank or a digit adds nothing.
  if (i > pos && std::isalpha(static_cast<unsigned char>(t[i - 1])))
    while (i < t.size() && !IsItem(t, i) && std::isalpha(static_cast<unsigned char>(t[i]))) ++i;
  while (i > pos && t[i - 1] == ' ') --i;
  return i;
}

// The end of a TEXTAREA or SELECT: behind its end item.
size_t ElementEnd(const std::string& t, size_t i) {
  // Other elements end with their start item. A TEXTAREA or SELECT with no end item in this
  // paragraph runs to the end of its text.
  const int code = CodeAt(t, i);
  size_t k = i + static_cast<size_t>(UnitLen(t, i));
  if (code != TAG_TEXTAREA && code != TAG_SELECT) return k;
  for (; k < t.size(); k += static_cast<size_t>(UnitLen(t, k)))
    if (IsEndOf(t, k, code)) return k + static_cast<size_t>(UnitLen(t, k));
  return t.size();
}

// A search for "Text" also takes password fields and inputs without a TYPE, since one struct,
// FormTextFields, serves them all. A null name matches nothing, so an INPUT search needs a type
// name.
bool TypeMatches(const std::string& item, const char* typeName) {
  if (!typeName) return false;
  const std::string type = Attr(item, "TYPE", 51);
  if (SameNoCase(type, typeName)) return true;
  return std::strcmp(typeName, "Text") == 0 && (type.empty() || SameNoCase(type, "password"));
}

// The search begins with p itself, so a FORM paragraph is its own answer.
Para* EnclosingForm(Para* p) {
  for (; p; p = p->parent)
    if (p->code == TAG_FORM) return p;
  return nullptr;
}

// Replaces the selection by the item as one undo step; false when the
// insertion was refused (its check told the user why).
bool InsertItem(View* view, const std::string& item, UndoRecord* since) {
  // The argument since is the undo record that was on top before the whole command. It can be
  // older than the top seen here when the command has already changed something else.
  DocInfo* doc = view->doc;
  UndoRecord* before = doc->undoList;
  ViewInsertText(view, item.data(), static_cast<int>(item.size()), false, false);
  // A new top record is the sign that the insertion took place.
  const bool inserted = doc->undoList != before;
  // Grouping is needed only when more than one record was added. With A as since, a single new
  // record B has A as its next and stays alone; B over C over A, as when another radio button was
  // deselected first, becomes one step.
  if (doc->undoList != since && doc->undoList && doc->undoList->next != since) UndoGroupSince(doc, false, since);
  UndoBreakTyping(doc);
  if (inserted) PageSetModified(doc, true);
  return inserted;
}

// The text goes through "%s", so a percent sign in the resource is not read as a format. An id
// without a string shows as "Error 117" and the like.
void ErrorRes(long id) {
  char text[201] = {};
  if (!xvt_res_get_str(id, text, sizeof text)) std::snprintf(text, sizeof text, "Error %ld", id);
  xvt_dm_post_error("%s", text);
}

// The null tests come first, so callers may use view->doc freely once this returns false.
bool Refused(View* view) { return !view || !view->doc || ViewEditRefused(view); }

// Radio buttons of a group share their name, so the value has to be tested with it.
bool RadioValueFree(View* view, const std::string& name, const std::string& value) {
  return FormFieldNameFree(view, kObjRadio, name.c_str(), value.c_str());
}

}  // namespace

// A null hook brings the toolkit's dialog back; a null or empty name keeps the present one.
void FormSetAskHook(FormAskHook hook, const char* name) {
  askHook = hook;
  if (name && *name) appName = name;
}

// The answer is the number of the chosen button, 1 to 3 in the order c1, c2, c3. Callers compare
// with these numbers, so a hook must count the same way.
int FormAsk(const char* title, const char* c1, const char* c2, const char* c3, const char* text) {
  if (askHook) return askHook(title, c1, c2, c3, text);
  return xvt_dm_post_ask(c1, c2, c3, "%s", text);
}

// Returns the first matching element in document order and its run in byte offsets of that one
// paragraph. A caret finds nothing, and *run is cleared first so that a failed search leaves no
// old run behind.
vpara* FormFindField(View* view, int code, const char* typeName, SelRun* run) {
  *run = SelRun();
  if (!view || SelectionIsCaret(view->selection)) return nullptr;
  ViewPosition a, b;
  Ends(view, &a, &b);
  // An end that lies on a container is replaced by its first or last leaf, since only leaves are
  // walked.
  vpara* vp = a.vp ? VparaFirstLeaf(a.vp) : VparaFirstLeaf(view->vparaRoot);
  vpara* last = b.vp && b.vp->firstChild ? VparaLastLeaf(b.vp) : b.vp;
  for (bool first = true; vp; vp = VparaNextLeaf(vp), first = false) {
    const std::string t = TextOf(vp);
    // The selection's offsets belong to its own paragraphs. When an end was moved to a leaf of a
    // container the offset means nothing there, and the leaf is scanned from its beginning or to
    // its end.
    const size_t from = first && vp == a.vp ? ScanStart(t, static_cast<size_t>(a.offset)) : 0;
    const size_t to = vp == last && vp == b.vp ? std::min(t.size(), static_cast<size_t>(b.offset)) : t.size();
    for (size_t i = from; i < to; i += static_cast<size_t>(UnitLen(t, i))) {
      // Only the start of an element has to lie before the bound, so the run found may reach
      // beyond the selection.
      if (!IsItem(t, i) || IsEnd(t, i) || CodeAt(t, i) != code) continue;
      const std::string item = t.substr(i, static_cast<size_t>(UnitLen(t, i)));
      size_t end = ElementEnd(t, i);
      if (code == TAG_INPUT) {
        if (!TypeMatches(item, typeName)) continue;
        // The label counts only as far as the selection shows it. With the button ending at 20, "
        // Yes please" behind it and the selection ending at 23, the run ends at 24, after "Yes"; a
        // selection ending at 20 gives no label.
        if (mystricmp(typeName, "Radio") == 0 || mystricmp(typeName, "Checkbox") == 0)
          end = std::max(end, LabelEnd(t, end, std::max(end, to)));
      }
      *run = {vp, static_cast<int32_t>(i), static_cast<int32_t>(end)};
      return vp;
    }
    // With no end paragraph known, the walk stops after the first leaf instead of running through
    // the whole page.
    if (vp == last || !last) break;
  }
  return nullptr;
}

// The comparison is exact, so even a hidden tag between a selection end and the field makes it
// false. FormSnapToRun removes such differences.
bool FormRunIsSelection(View* view, const SelRun& run) {
  if (!view || !run.vp || SelectionIsCaret(view->selection)) return false;
  ViewPosition a, b;
  Ends(view, &a, &b);
  return a.vp == run.vp && b.vp == run.vp && a.offset == run.start && b.offset == run.end;
}

// Moves the selection onto the field when the two differ only by items that show nothing.
void FormSnapToRun(View* view, const SelRun& run) {
  if (!view || !run.vp || !run.vp->para || SelectionIsCaret(view->selection)) return;
  ViewPosition a, b;
  Ends(view, &a, &b);
  if (a.vp != run.vp || b.vp != run.vp) return;
  const std::string t = TextOf(run.vp);
  // Whether only invisible items stand between the two offsets.
  auto onlyHidden = [&](size_t lo, size_t hi) {
    // The run's edge may lie on either side of the selection's end.
    if (lo > hi) std::swap(lo, hi);
    // The walk has to land exactly on hi. A character, a visible item or an item reaching past hi
    // leaves i elsewhere, and the answer is no; equal offsets give yes at once.
    size_t i = lo;
    while (i < hi && IsItem(t, i) && !ParaItemVisible(t.c_str() + i)) i += static_cast<size_t>(UnitLen(t, i));
    return i == hi;
  };
  // Both ends must qualify. If visible content lies between at either end, the selection stays as
  // it is.
  if (onlyHidden(static_cast<size_t>(a.offset), static_cast<size_t>(run.start)) &&
      onlyHidden(static_cast<size_t>(b.offset), static_cast<size_t>(run.end)))
    ViewSelectRange(view, run.vp->para->id, run.start, run.vp->para->id, run.end);
}

// Offsets that no longer fit the paragraph give an empty string, which the Read functions report
// as no field. The vpara pointer is not checked, and a full layout frees vparas, so a run has to
// be used before the next one.
std::string FormRunText(const SelRun& run) {
  const std::string t = TextOf(run.vp);
  if (!run.vp || run.start < 0 || run.end > static_cast<int32_t>(t.size()) || run.end < run.start) return {};
  return t.substr(static_cast<size_t>(run.start), static_cast<size_t>(run.end - run.start));
}

// ---- Text fields ------------------------------------------------------------

bool FormTextRead(const SelRun& run, FormTextFields* out) {
  *out = FormTextFields();
  // The run begins with the field's item, so the unit at 0 is that item.
  const std::string t = FormRunText(run);
  if (t.empty()) return false;
  const std::string item = t.substr(0, static_cast<size_t>(UnitLen(t, 0)));
  // Only password is told apart; any other type reads as a plain text field.
  out->password = SameNoCase(Attr(item, "TYPE", 40), "password");
  out->name = Attr(item, "NAME", 100);
  out->value = Attr(item, "VALUE", 100);
  bool hasSize = false;
  // The default shown here is the value FormTextItem leaves out, so a field without SIZE is
  // written back without one.
  out->size = Attr(item, "SIZE", 40, &hasSize);
  if (!hasSize) out->size = "20";
  out->maxLength = Attr(item, "MAXLENGTH", 40);
  return true;
}

// On failure *item is left alone, while *message holds the error's resource id and *bad the field
// to return to.
bool FormTextItem(const FormTextFields& f, std::string* item, long* message, FormBadField* bad) {
  std::string attrs = AttrsWith(TAG_INPUT, nullptr, "TYPE", f.password ? "password" : "text");
  attrs = AttrsWith(TAG_INPUT, attrs.c_str(), "NAME", f.name.c_str());
  if (!f.value.empty()) attrs = AttrsWith(TAG_INPUT, attrs.c_str(), "VALUE", f.value.c_str());
  // Both "20" and an empty size write no SIZE; "2x" is refused.
  if (f.size != "20") {
    if (!DigitsOnly(f.size)) {
      *message = 117;
      *bad = FormBadField::kSize;
      return false;
    }
    if (!f.size.empty()) attrs = AttrsWith(TAG_INPUT, attrs.c_str(), "SIZE", f.size.c_str());
  }
  // An empty length passes the digit test and means no limit is written.
  if (!DigitsOnly(f.maxLength)) {
    *message = 119;
    *bad = FormBadField::kMaxLength;
    return false;
  }
  if (!f.maxLength.empty()) attrs = AttrsWith(TAG_INPUT, attrs.c_str(), "MAXLENGTH", f.maxLength.c_str());
  *item = StartItem(TAG_INPUT, attrs.c_str());
  return true;
}

// The name is checked before anything is built or changed. A refused name posts no message from
// here, it only sets *bad; a bad number goes through ErrorRes.
bool FormTextApply(View* view, const FormTextFields& f, FormBadField* bad) {
  *bad = FormBadField::kNone;
  if (Refused(view)) return false;
  if (!FormFieldCheckName(view, f.password ? kObjPassword : kObjText, f.name.c_str(), nullptr)) {
    *bad = FormBadField::kName;
    return false;
  }
  std::string item;
  long message = 0;
  if (!FormTextItem(f, &item, &message, bad)) {
    ErrorRes(message);
    return false;
  }
  // The undo top is read after typing has been broken off, so InsertItem compares with the state
  // just before its own insertion.
  UndoBreakTyping(view->doc);
  return InsertItem(view, item, view->doc->undoList);
}

// ---- Submit and Reset buttons ------------------------------------------------

bool FormSubmitRead(const SelRun& run, FormSubmitFields* out) {
  // The submit flag is input: the caller says which kind of button it means, and the flag has to
  // survive the reset of the struct.
  const bool submit = out->submit;
  *out = FormSubmitFields();
  out->submit = submit;
  const std::string t = FormRunText(run);
  bool has = false;
  if (!t.empty()) out->label = Attr(t.substr(0, static_cast<size_t>(UnitLen(t, 0))), "VALUE", 100, &has);
  // Only a missing VALUE gets the default label; an empty one stays empty. An empty run also gets
  // the default, though the result is then false.
  if (!has) out->label = submit ? "Submit" : "Reset";
  return !t.empty();
}

std::string FormSubmitItem(const FormSubmitFields& f) {
  const char* type = f.submit ? "submit" : "reset";
  std::string attrs = std::string(" TYPE=") + type;
  // The default label writes no VALUE, and FormSubmitRead supplies the same word again.
  if (f.label != (f.submit ? "Submit" : "Reset")) {
    // The label as typed, in double quotes (one inside as &quot;).
    attrs += " VALUE=\"";
    // A label typed as Say "Hi" is stored as Say &quot;Hi&quot;, so the quotes inside do not end
    // the attribute.
    for (char c : Plain(f.label)) attrs += c == '"' ? std::string("&quot;") : std::string(1, c);
    attrs += '"';
  }
  return StartItem(TAG_INPUT, attrs.c_str());
}

// These buttons are checked by their label, passed in the value's place, with no name.
bool FormSubmitApply(View* view, const FormSubmitFields& f, FormBadField* bad) {
  *bad = FormBadField::kNone;
  if (Refused(view)) return false;
  if (!FormFieldCheckName(view, f.submit ? kObjSubmit : kObjReset, nullptr, f.label.c_str())) {
    *bad = FormBadField::kLabel;
    return false;
  }
  UndoBreakTyping(view->doc);
  return InsertItem(view, FormSubmitItem(f), view->doc->undoList);
}

// ---- Radio buttons and check boxes ----------------------------------------------

bool FormRadioRead(const SelRun& run, FormRadioFields* out) {
  // As with the submit flag, the caller's choice of radio button or check box is kept through the
  // reset.
  const bool radio = out->radio;
  *out = FormRadioFields();
  out->radio = radio;
  const std::string t = FormRunText(run);
  if (t.empty()) return false;
  const size_t n = static_cast<size_t>(UnitLen(t, 0));
  const std::string item = t.substr(0, n);
  bool checked = false;
  // CHECKED counts by being there; its value is ignored.
  Attr(item, "CHECKED", 8, &checked);
  out->checked = checked;
  out->name = Attr(item, "NAME", 100);
  bool hasValue = false;
  out->value = Attr(item, "VALUE", 100, &hasValue);
  // HTML gives a button without VALUE the value "on"; FormRadioGroupFixDefault counts it the same
  // way.
  if (!hasValue) out->value = "on";
  // The label is the run's text behind the item with any tags in it skipped, cut at 99 characters.
  for (size_t i = n; i < t.size() && out->label.size() < 99; i += static_cast<size_t>(UnitLen(t, i)))
    if (!IsItem(t, i)) out->label += t[i];
  return true;
}

// The label is no part of the item: it follows as ordinary text, which is why FormFindField has to
// work out where it ends. An empty value writes no VALUE and so reads back as "on".
std::string FormRadioItem(const FormRadioFields& f) {
  std::string attrs = AttrsWith(TAG_INPUT, nullptr, "TYPE", f.radio ? "radio" : "checkbox");
  attrs = AttrsWith(TAG_INPUT, attrs.c_str(), "NAME", f.name.c_str());
  if (!f.value.empty()) attrs = AttrsWith(TAG_INPUT, attrs.c_str(), "VALUE", f.value.c_str());
  if (f.checked) attrs += " CHECKED";
  return StartItem(TAG_INPUT, attrs.c_str()) + Plain(f.label);
}

// Looks for a value not yet used under this name by changing one character at a time, starting
// with the last.
std::string FormRadioProposeValue(View* view, const std::string& name, const std::string& current) {
  // A value of fewer than three characters is dropped for "value0", which leaves six places to
  // vary.
  std::string value = current.size() < 3 ? std::string("value0") : current;
  if (RadioValueFree(view, name, value)) return value;
  for (size_t at = value.size(); at-- > 0;) {
    const char kept = value[at];
    for (const char* c = FieldNameAlphabet; *c; ++c) {
      value[at] = *c;
      if (RadioValueFree(view, name, value)) return value;
    }
    // The character is put back before the next place is tried, so "value0" is varied as "value?"
    // and then as "valu?0", never in two places at once. If nothing is free, the starting value is
    // returned although it is taken.
    value[at] = kept;
  }
  return value;
}

const std::string& FormRadioLastName() { return lastRadioName; }
void FormRadioForgetLastName() { lastRadioName.clear(); }

// Settles which button of a group is the default before a checked one is inserted. The result is 1
// to go on as asked, 0 to insert the new button without CHECKED, and -1 to give up.
int FormRadioGroupFixDefault(View* view, const std::string& name, const std::string& value) {
  if (!view || !view->doc) return 1;
  ViewPosition a, b;
  Ends(view, &a, &b);
  Para* form = EnclosingForm(a.vp ? a.vp->para : nullptr);
  if (!form) return 1;
  const bool range = !SelectionIsCaret(view->selection);
  // The CHECKED radio buttons of the group: paragraph id and the offset of
  // the attribute's first letter.
  struct Checked {
    int32_t id, start, length, letter;  // the item, and its attribute's first letter in it
  };
  std::vector<Checked> checked;
  for (Para* p = form->child ? form->child : nullptr; p;) {
    if (p->text) {
      const std::string t(p->text, p->length);
      for (size_t i = 0; i < t.size(); i += static_cast<size_t>(UnitLen(t, i))) {
        if (!IsStartOf(t, i, TAG_INPUT)) continue;
        const std::string item = t.substr(i, static_cast<size_t>(UnitLen(t, i)));
        // The type is compared without regard to case, the group's name exactly.
        if (!SameNoCase(Attr(item, "TYPE", 40), "radio") || Attr(item, "NAME", 300) != name) continue;
        bool hasValue = false;
        std::string v = Attr(item, "VALUE", 300, &hasValue);
        if (!hasValue) v = "on";
        // Only buttons with a different value compete for the default; one with the same value is
        // passed over.
        if (v == value) continue;
        const char* after = nullptr;
        const char* at = html_item_find_attr(item.c_str(), nullptr, 0, "CHECKED", &after);
        if (!at) continue;
        if (range) {
          // A button inside the selection is about to be replaced.
          ViewPosition pos;
          pos.vp = ViewFindVpara(view, a.vp, p->id);
          pos.offset = static_cast<int32_t>(i);
          // The selection counts as half open: a button at its start is inside and skipped, one at
          // its end stays in the group.
          if (pos.vp && !PositionBefore(pos, a) && PositionBefore(pos, b)) continue;
        }
        // The item string is a copy that ends with this pass, so positions are kept as offsets,
        // the letter's counted from the item's start.
        checked.push_back({p->id, static_cast<int32_t>(i), static_cast<int32_t>(item.size()),
                           static_cast<int32_t>(at - item.c_str())});
      }
    }
    // The next paragraph of the form in document order.
    if (p->child) {
      // Children come before siblings. When a branch is done the walk climbs until some ancestor
      // has a next paragraph, and it stops at the form, so paragraphs after the form are not
      // entered.
      p = p->child;
      continue;
    }
    while (p && p != form && !p->next) p = p->parent;
    p = p && p != form ? p->next : nullptr;
  }
  // Without another default there is nothing to ask.
  if (checked.empty()) return 1;
  char text[300];
  std::snprintf(text, sizeof text, "This set of radio buttons already has a default button.  Should %s",
                appName.c_str());
  const int answer = FormAsk("Choose Default", "Deselect it", "Cancel", "Deselect new button", text);
  // The remaining answer, 1, goes on to deselect the others.
  if (answer == 2) return -1;
  if (answer == 3) return 0;
  // The first letter of each CHECKED becomes "q", so the attribute is no
  // longer CHECKED. Undo puts the whole item back as it was (its letter's
  // case too): a replacement inside an item cannot be selected.
  DocInfo* doc = view->doc;
  for (const Checked& c : checked) {
    Para* p = DocFindPara(doc, c.id);
    // The paragraph is looked up again by id, and the stored range has to fit its text before it
    // is copied.
    if (!p || !p->text || c.start + c.length > p->length) continue;
    // The whole item is copied before the letter changes. The buffer is handed to the undo record
    // and is not freed here.
    char* saved = new char[static_cast<size_t>(c.length) + 1];
    std::memcpy(saved, p->text + c.start, static_cast<size_t>(c.length));
    saved[c.length] = 0;
    // One letter is overwritten in place, so no length changes and the offsets kept for further
    // buttons in the same paragraph still hold.
    p->text[c.start + c.letter] = 'q';
    UndoPush(doc, false, kUndoReplace, c.id, c.start, c.id, c.start + c.length, saved, nullptr);
    // The text was changed directly, without an edit call that refreshes the views, so each view
    // of the document is marked for a new layout.
    for (View* v = doc->views; v; v = v->nextView) v->needsFormat = true;
  }
  PageSetModified(doc, true);
  return 1;
}

bool FormRadioApply(View* view, const FormRadioFields& f, FormBadField* bad) {
  *bad = FormBadField::kNone;
  if (Refused(view)) return false;
  // The name is remembered even when the checks below refuse the button.
  if (f.radio) lastRadioName = f.name;
  if (!FormFieldCheckName(view, f.radio ? kObjRadio : kObjCheckbox, f.name.c_str(), f.value.c_str())) {
    *bad = FormBadField::kName;
    return false;
  }
  UndoBreakTyping(view->doc);
  // Taken before other buttons are deselected, so that those changes and the insertion are undone
  // together.
  UndoRecord* since = view->doc->undoList;
  FormRadioFields use = f;
  if (f.radio && f.checked) {
    const int go = FormRadioGroupFixDefault(view, f.name, f.value);
    // Cancel leaves the document as it was, as nothing has been written yet.
    if (go < 0) return false;
    if (go == 0) use.checked = false;
  }
  if (!InsertItem(view, FormRadioItem(use), since)) return false;
  // The control exists only after the insertion, so the click comes last.
  if (use.radio && use.checked) FormRadioClickNew(view, use.name, use.value);
  return true;
}

void FormRadioClickNew(View* view, const std::string& name, const std::string& value) {
  // The new button stands just before the caret, in the caret's form.
  vpara* at = view ? view->caretPos.vp : nullptr;
  InlineObject* o = at ? FormFindControlByName(at, kObjRadio, name.c_str(), value.c_str()) : nullptr;
  // A button without a native control cannot be clicked, and the call then does nothing.
  if (!o || !o->nativeControl) return;
  // A click as the user would make it: the group's other buttons go off.
  XvtEvent ev{};
  ev.type = E_CONTROL;
  ev.v.ctl.id = o->controlId;
  ev.v.ctl.ci.win = o->nativeControl;
  FormControlEvent(view, &ev, o->nativeControl);
}

// ---- TEXTAREA -----------------------------------------------------------------

bool FormTextAreaRead(const SelRun& run, FormTextAreaFields* out) {
  *out = FormTextAreaFields();
  const std::string t = FormRunText(run);
  if (t.empty()) return false;
  const size_t n = static_cast<size_t>(UnitLen(t, 0));
  const std::string item = t.substr(0, n);
  out->name = Attr(item, "NAME", 100);
  bool has = false;
  // Missing ROWS and COLS read as "1" and "18", the values FormTextAreaItem leaves out.
  out->rows = Attr(item, "ROWS", 40, &has);
  if (!has) out->rows = "1";
  out->cols = Attr(item, "COLS", 40, &has);
  if (!has) out->cols = "18";
  // The content runs up to the end item. Tags within it are skipped, and newlines are kept, the
  // last one included.
  for (size_t i = n; i < t.size() && !IsEndOf(t, i, TAG_TEXTAREA); i += static_cast<size_t>(UnitLen(t, i)))
    if (!IsItem(t, i)) out->text += t[i];
  return true;
}

// Like FormTextItem, it fills either *item or the pair of *message and *bad.
bool FormTextAreaItem(const FormTextAreaFields& f, std::string* item, long* message, FormBadField* bad) {
  std::string attrs = AttrsWith(TAG_TEXTAREA, nullptr, "NAME", f.name.c_str());
  if (f.rows != "1") {
    if (!DigitsOnly(f.rows)) {
      *message = 121;
      *bad = FormBadField::kRows;
      return false;
    }
    if (!f.rows.empty()) attrs = AttrsWith(TAG_TEXTAREA, attrs.c_str(), "ROWS", f.rows.c_str());
  }
  if (f.cols != "18") {
    if (!DigitsOnly(f.cols)) {
      *message = 123;
      *bad = FormBadField::kCols;
      return false;
    }
    if (!f.cols.empty()) attrs = AttrsWith(TAG_TEXTAREA, attrs.c_str(), "COLS", f.cols.c_str());
  }
  // Every line the area shows ends with a newline, the last one too.
  std::string content = Plain(f.text);
  // "a\nb" becomes "a\nb\n", while "a\n" stays as it is, so reading and writing again does not add
  // lines. An empty area holds a single newline.
  if (content.empty() || content.back() != '\n') content += '\n';
  *item = StartItem(TAG_TEXTAREA, attrs.c_str()) + content + EndItem(TAG_TEXTAREA);
  return true;
}

bool FormTextAreaApply(View* view, const FormTextAreaFields& f, FormBadField* bad) {
  *bad = FormBadField::kNone;
  if (Refused(view)) return false;
  if (!FormFieldCheckName(view, kObjTextArea, f.name.c_str(), nullptr)) {
    *bad = FormBadField::kName;
    return false;
  }
  std::string item;
  long message = 0;
  if (!FormTextAreaItem(f, &item, &message, bad)) {
    ErrorRes(message);
    return false;
  }
  UndoBreakTyping(view->doc);
  return InsertItem(view, item, view->doc->undoList);
}

// ---- Selection lists ----------------------------------------------------------

bool FormSelectRead(const SelRun& run, FormSelectFields* out) {
  *out = FormSelectFields();
  const std::string t = FormRunText(run);
  if (t.empty()) return false;
  const size_t n = static_cast<size_t>(UnitLen(t, 0));
  const std::string item = t.substr(0, n);
  out->name = Attr(item, "NAME", 100);
  bool has = false;
  out->size = Attr(item, "SIZE", 40, &has);
  if (!has) out->size = "1";
  // MULTIPLE counts by being there, whatever its value.
  Attr(item, "MULTIPLE", 8, &has);
  out->multiple = has;
  // Each OPTION's text runs to the next item; blanks around it go.
  for (size_t i = n; i < t.size() && !IsEndOf(t, i, TAG_SELECT);) {
    // Anything between the options, such as blanks or other tags, is stepped over.
    if (!IsStartOf(t, i, TAG_OPTION)) {
      i += static_cast<size_t>(UnitLen(t, i));
      continue;
    }
    const std::string option = t.substr(i, static_cast<size_t>(UnitLen(t, i)));
    bool selected = false, value = false;
    Attr(option, "SELECTED", 8, &selected);
    Attr(option, "VALUE", 8, &value);
    // The rows hold no VALUE and FormSelectItem writes none, so this flag is the only trace that
    // the list had some.
    out->hadValues = out->hadValues || value;
    i += option.size();
    std::string text;
    // The text stops at the next item without consuming it, so the outer loop sees the next OPTION
    // or the end of the list.
    for (; i < t.size() && !IsItem(t, i); ++i) text += t[i];
    const size_t b = text.find_first_not_of(" \t\n");
    const size_t e = text.find_last_not_of(" \t\n");
    // " Red \n" becomes "Red". An option of nothing but blanks still makes a row, with empty text,
    // so the row count matches the options.
    out->rows.emplace_back(b == std::string::npos ? std::string() : text.substr(b, e - b + 1), selected);
  }
  return true;
}

bool FormSelectItem(const FormSelectFields& f, std::string* item, long* message, FormBadField* bad) {
  std::string attrs = AttrsWith(TAG_SELECT, nullptr, "NAME", f.name.c_str());
  if (f.size != "1") {
    if (!DigitsOnly(f.size)) {
      *message = 117;
      *bad = FormBadField::kSize;
      return false;
    }
    if (!f.size.empty()) attrs = AttrsWith(TAG_SELECT, attrs.c_str(), "SIZE", f.size.c_str());
  }
  if (f.multiple) attrs += " MULTIPLE";
  std::string out = StartItem(TAG_SELECT, attrs.c_str());
  bool one = false;
  for (const auto& [text, selected] : f.rows) {
    // A list without MULTIPLE gets one SELECTED at most, on the first row flagged: flags 0, 1, 1
    // mark only the second row.
    const bool mark = selected && (f.multiple || !one);
    one = one || mark;
    // Options are written without end items; the next OPTION or the list's end closes them, just
    // as FormSelectRead expects.
    out += StartItem(TAG_OPTION, mark ? " SELECTED" : nullptr) + Plain(text);
  }
  *item = out + EndItem(TAG_SELECT);
  return true;
}

// The row goes in front of index before; -1 or an index past the last row appends. In a
// single-choice list a selected row first clears the flag of the others.
void FormSelectAddRow(FormSelectFields* f, int before, const std::string& text, bool selected) {
  if (selected && !f->multiple)
    for (auto& r : f->rows) r.second = false;
  const size_t at = before >= 0 && static_cast<size_t>(before) < f->rows.size() ? static_cast<size_t>(before)
                                                                                : f->rows.size();
  f->rows.insert(f->rows.begin() + static_cast<long>(at), {text, selected});
}

void FormSelectChangeRow(FormSelectFields* f, int row, const std::string& text, bool selected) {
  // A row number that does not exist turns the change into an added row at the end.
  if (row < 0 || static_cast<size_t>(row) >= f->rows.size()) {
    FormSelectAddRow(f, -1, text, selected);
    return;
  }
  if (selected && !f->multiple)
    for (auto& r : f->rows) r.second = false;
  f->rows[static_cast<size_t>(row)] = {text, selected};
}

// Multiple-choice lists, empty lists and lists with one selected row return true without a
// question. False means the user declined and the rows are unchanged.
bool FormSelectFixSelection(FormSelectFields* f) {
  if (f->multiple || f->rows.empty()) return true;
  const auto n = std::count_if(f->rows.begin(), f->rows.end(), [](const auto& r) { return r.second; });
  if (n == 1) return true;
  char text[201] = {};
  xvt_res_get_str(n == 0 ? 617 : 619, text, sizeof text);
  // Only the first button, Yes, goes on.
  if (FormAsk(nullptr, "Yes", "No", nullptr, text) != 1) return false;
  bool first = true;
  for (auto& r : f->rows) {
    // None selected: the first becomes so; several: only the first stays.
    if (n == 0) {
      r.second = first;
    } else if (r.second) {
      r.second = first;
      first = false;
      continue;
    }
    first = false;
  }
  return true;
}

// FormSelectFixSelection is not called here; a caller that wants the question asked has to do so
// before.
bool FormSelectApply(View* view, const FormSelectFields& f, FormBadField* bad) {
  *bad = FormBadField::kNone;
  if (Refused(view)) return false;
  if (!FormFieldCheckName(view, kObjSelect, f.name.c_str(), nullptr)) {
    *bad = FormBadField::kName;
    return false;
  }
  std::string item;
  long message = 0;
  if (!FormSelectItem(f, &item, &message, bad)) {
    ErrorRes(message);
    return false;
  }
  UndoBreakTyping(view->doc);
  return InsertItem(view, item, view->doc->undoList);
}

// ---- Image fields -------------------------------------------------------------

bool FormImageRead(const SelRun& run, FormImageFields* out) {
  *out = FormImageFields();
  const std::string t = FormRunText(run);
  if (t.empty()) return false;
  const std::string item = t.substr(0, static_cast<size_t>(UnitLen(t, 0)));
  out->name = Attr(item, "NAME", 100);
  out->src = Attr(item, "SRC", 500);
  const std::string align = Attr(item, "ALIGN", 40);
  // A missing or different ALIGN gives 2, for which FormImageItem writes no attribute. TEXTTOP and
  // ABSMIDDLE are folded into 0 and 1 and so are written back as "Top" and "Middle".
  if (SameNoCase(align, "TOP") || SameNoCase(align, "TEXTTOP")) out->align = 0;
  else if (SameNoCase(align, "MIDDLE") || SameNoCase(align, "ABSMIDDLE")) out->align = 1;
  else out->align = 2;
  return true;
}

std::string FormImageItem(const FormImageFields& f) {
  std::string attrs = AttrsWith(TAG_INPUT, nullptr, "TYPE", "image");
  attrs = AttrsWith(TAG_INPUT, attrs.c_str(), "NAME", f.name.c_str());
  attrs = AttrsWith(TAG_INPUT, attrs.c_str(), "SRC", f.src.c_str());
  if (f.align == 0 || f.align == 1) attrs = AttrsWith(TAG_INPUT, attrs.c_str(), "ALIGN", f.align ? "Middle" : "Top");
  return StartItem(TAG_INPUT, attrs.c_str());
}

bool FormImageApply(View* view, const FormImageFields& f, FormBadField* bad) {
  *bad = FormBadField::kNone;
  if (Refused(view)) return false;
  // An image field needs a source. The beep is the only sign, as *bad stays at kNone.
  if (f.src.empty()) {
    *bad = FormBadField::kNone;
    xvt_scr_beep();
    return false;
  }
  if (!FormFieldCheckName(view, kObjImageInput, f.name.c_str(), nullptr)) {
    *bad = FormBadField::kName;
    return false;
  }
  UndoBreakTyping(view->doc);
  return InsertItem(view, FormImageItem(f), view->doc->undoList);
}

// ---- FORM ---------------------------------------------------------------------

Para* FormParaAtSelection(View* view) {
  // Only the start of the selection decides; its end may lie in another form or outside.
  if (!view) return nullptr;
  ViewPosition a, b;
  Ends(view, &a, &b);
  return EnclosingForm(a.vp ? a.vp->para : nullptr);
}

bool FormFormRead(const Para* form, FormFormFields* out) {
  *out = FormFormFields();
  if (!form) return false;
  // html_attr takes the bare attribute text, unlike the item functions above, and a paragraph
  // without attributes is read as an empty one.
  const char* attrs = form->Attrs() ? form->Attrs() : "";
  char buf[401];
  if (html_attr(attrs, TAG_FORM, buf, sizeof buf, "ACTION")) out->action = buf;
  // Without METHOD the struct's default stands.
  if (html_attr(attrs, TAG_FORM, buf, sizeof buf, "METHOD")) out->post = mystricmp(buf, "POST") == 0;
  if (html_attr(attrs, TAG_FORM, buf, sizeof buf, "TARGET")) out->target = buf;
  return true;
}

// The text is built from nothing and holds at most ACTION, TARGET and METHOD. METHOD is written
// for POST alone, as GET is what HTML assumes.
std::string FormFormAttrs(const FormFormFields& f) {
  std::string attrs = AttrsWith(TAG_FORM, nullptr, "ACTION", f.action.c_str());
  if (!f.target.empty()) attrs = AttrsWith(TAG_FORM, attrs.c_str(), "TARGET", f.target.c_str());
  if (f.post) attrs = AttrsWith(TAG_FORM, attrs.c_str(), "METHOD", "POST");
  return attrs;
}

namespace {

// The siblings holding the first and the last paragraph (the paragraphs
// themselves, or ancestors that share a parent).
bool SiblingRun(Para* first, Para* last, Para** x, Para** y) {
  // The first match is the deepest level the two share: for paragraphs in two items of one list it
  // gives those two items. Top-level paragraphs all have a null parent and so count as siblings.
  for (Para* a = first; a; a = a->parent)
    for (Para* b = last; b; b = b->parent)
      if (a->parent == b->parent) {
        // The second must be reached going forward from the first, otherwise there is no run to
        // wrap.
        for (Para* s = a; s; s = s->next)
          if (s == b) {
            *x = a;
            *y = b;
            return true;
          }
        return false;
      }
  return false;
}

// The paragraph itself counts, then everything below it at any depth.
bool HoldsForm(const Para* p) {
  if (p->code == TAG_FORM) return true;
  for (const Para* c = p->child; c; c = c->next)
    if (HoldsForm(c)) return true;
  return false;
}

// A new FORM at the end of the page gets an empty paragraph after it, so
// there is somewhere to type below it (the same undo step).
void ParagraphAfter(View* view, Para* form) {
  // The last leaf is where the form's text ends, and the caret has to stand there for the closing
  // tags to fit.
  Para* leaf = form;
  while (leaf->child) {
    leaf = leaf->child;
    while (leaf->next) leaf = leaf->next;
  }
  const SavedSel keep = SaveSelection(view);
  ViewSelectRange(view, leaf->id, leaf->length, leaf->id, leaf->length);
  std::string run = EndItem(TAG_P);
  // Each open level is closed from the inside out, the form last. For a paragraph in an item of a
  // list the run ends P, the item, the list and FORM, then adds an empty P pair outside.
  for (const Para* p = leaf->parent; p && p != form->parent; p = p->parent) run += EndItem(p->code);
  run += StartItem(TAG_P) + EndItem(TAG_P);
  ViewInsertText(view, run.data(), static_cast<int>(run.size()), false, false);
  edit_para::RelayoutAll(view->doc);
  // The insertion lies behind the selected text, so the saved ids and offsets still fit.
  ViewSelectRange(view, keep.startId, keep.startOffset, keep.endId, keep.endOffset);
}

}  // namespace

bool FormFormApply(View* view, const FormFormFields& f, FormBadField* bad, Para** made) {
  *bad = FormBadField::kNone;
  if (made) *made = nullptr;
  if (Refused(view)) return false;
  if (f.action.empty()) {
    *bad = FormBadField::kAction;
    xvt_scr_beep();
    return false;
  }
  // The pointers are paragraphs, not vparas, so a new layout does not free them.
  std::vector<Para*> paras = edit_para::SelectedParas(view);
  if (paras.empty()) {
    // No selection yet: a caret at the page's start first.
    vpara* first = VparaFirstLeaf(view->vparaRoot);
    if (first && first->para) {
      ViewSelectRange(view, first->para->id, 0, first->para->id, 0);
      paras = edit_para::SelectedParas(view);
    }
  }
  if (paras.empty()) {
    ErrorRes(111);
    return false;
  }
  Para* startForm = EnclosingForm(paras.front());
  Para* endForm = EnclosingForm(paras.back());
  bool inside = false;
  Para *x = nullptr, *y = nullptr;
  const bool run = SiblingRun(paras.front(), paras.back(), &x, &y);
  // Testing the ends is not enough when both lie outside any form: a form between them would be
  // wrapped too. The walk covers x to y, both included.
  if (!startForm && !endForm && run)
    for (Para* s = x; s && !inside; s = s == y ? nullptr : s->next) inside = HoldsForm(s);
  // Different answers also cover a selection with just one end inside a form.
  if (startForm != endForm || inside) {
    xvt_dm_post_error("You may not put one form inside another");
    return false;
  }
  const std::string attrs = FormFormAttrs(f);
  // The step keeps the document and the selection from before the change, which the end of this
  // function uses.
  edit_para::Step s = edit_para::Begin(view);
  Para* form = startForm;
  if (!form) {
    // Wrapping needs one unbroken run of siblings; without it, or when the wrap fails, the user
    // gets message 111.
    form = run ? ParaWrapRunRecorded(s.doc, x, y, TAG_FORM, attrs.c_str(), false) : nullptr;
    if (!form) {
      ErrorRes(111);
      return false;
    }
    // The paragraph tree has changed, so the layout is rebuilt before ParagraphAfter selects and
    // inserts.
    edit_para::RelayoutAll(s.doc);
    // Only a form that is last at the top level has nothing below it.
    if (!form->parent && !form->next) ParagraphAfter(view, form);
  } else {
    // A selection wholly inside one form edits that form: its attributes are replaced and its
    // paragraphs stay in place.
    ParaSetCodeRecorded(s.doc, form, TAG_FORM, attrs.c_str(), false);
  }
  edit_para::EndHere(view, s);
  PageSetModified(s.doc, true);
  RestoreSelection(view, s.sel);
  if (made) *made = form;
  return true;
}
