// Form authoring: the operations behind the form dialogs and the TEXTAREA
// window. Each finds the field of its kind at the selection of a page view,
// reads its attributes into a record the dialog shows, and writes a new tag
// item from the record in place of the selection as one undo step; the
// Form operation makes or changes the FORM paragraph around the selection.
// A refused input shows its message and changes nothing; the caller keeps
// its dialog open then.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "edit/inspect.h"

struct View;

// The titled questions of authoring go through the shell's message box,
// installed at start-up; unset, an untitled question of the toolkit asks.
// The answer is the 1-based button.
using FormAskHook = int (*)(const char* title, const char* c1, const char* c2, const char* c3, const char* text);
void FormSetAskHook(FormAskHook hook, const char* appName);
int FormAsk(const char* title, const char* c1, const char* c2, const char* c3, const char* text);

// Which control of a dialog a refusal concerns, so that the dialog can
// put the focus there.
enum class FormBadField { kNone, kName, kSize, kMaxLength, kRows, kCols, kAction, kLabel };

// The field of `code` (TAG_INPUT with a TYPE name such as "Text", "Radio",
// "Checkbox", "Submit", "Reset" or "Image"; TAG_TEXTAREA; TAG_SELECT) at or
// in the selection. Radio buttons and check boxes take their label into
// the run. A caret finds nothing. The vpara, or null.
vpara* FormFindField(View* view, int code, const char* typeName, SelRun* run);
// The run is the selection already (Select Only has nothing to do).
bool FormRunIsSelection(View* view, const SelRun& run);
// Makes the selection exactly the run when it differs from it only by
// invisible items at its ends.
void FormSnapToRun(View* view, const SelRun& run);
// The whole text of the run ("" without one).
std::string FormRunText(const SelRun& run);

// ---- Text fields ------------------------------------------------------------
struct FormTextFields {
  std::string name, value;
  bool password = false;
  std::string size = "20", maxLength;
};
bool FormTextRead(const SelRun& run, FormTextFields* out);
// The INPUT item the fields make; false with the message id (117, 119)
// when a size is not digits.
bool FormTextItem(const FormTextFields& f, std::string* item, long* message, FormBadField* bad);
bool FormTextApply(View* view, const FormTextFields& f, FormBadField* bad);

// ---- Submit and Reset buttons ------------------------------------------------
struct FormSubmitFields {
  bool submit = true;  // false: a Reset button
  std::string label;
};
bool FormSubmitRead(const SelRun& run, FormSubmitFields* out);
std::string FormSubmitItem(const FormSubmitFields& f);
bool FormSubmitApply(View* view, const FormSubmitFields& f, FormBadField* bad);

// ---- Radio buttons and check boxes ----------------------------------------------
struct FormRadioFields {
  bool radio = true;  // false: a check box
  std::string label, name, value;
  bool checked = false;
};
bool FormRadioRead(const SelRun& run, FormRadioFields* out);
std::string FormRadioItem(const FormRadioFields& f);
// A VALUE no radio button of that NAME in the form has yet, made from the
// current one ("value0" when that is shorter than 3 characters).
std::string FormRadioProposeValue(View* view, const std::string& name, const std::string& current);
// The last NAME given to a radio button in this run.
const std::string& FormRadioLastName();
void FormRadioForgetLastName();
// Another radio button of the group is CHECKED already: asks once
// ("Choose Default"); -1 cancel, 0 insert the new one unchecked, 1 go on
// (the others lost their CHECKED, recorded for undo).
int FormRadioGroupFixDefault(View* view, const std::string& name, const std::string& value);
bool FormRadioApply(View* view, const FormRadioFields& f, FormBadField* bad);
// Clicks the live control of the just written radio button name=value, so
// its group shows it as the checked one.
void FormRadioClickNew(View* view, const std::string& name, const std::string& value);

// ---- TEXTAREA -----------------------------------------------------------------
struct FormTextAreaFields {
  std::string name, rows = "1", cols = "18";
  std::string text;  // lines separated by '\n'
};
bool FormTextAreaRead(const SelRun& run, FormTextAreaFields* out);
bool FormTextAreaItem(const FormTextAreaFields& f, std::string* item, long* message, FormBadField* bad);
bool FormTextAreaApply(View* view, const FormTextAreaFields& f, FormBadField* bad);

// ---- Selection lists ----------------------------------------------------------
struct FormSelectFields {
  std::string name, size = "1";
  bool multiple = false;
  std::vector<std::pair<std::string, bool>> rows;  // text, selected
  bool hadValues = false;                          // an OPTION had VALUE
};
bool FormSelectRead(const SelRun& run, FormSelectFields* out);
bool FormSelectItem(const FormSelectFields& f, std::string* item, long* message, FormBadField* bad);
// Row edits of the dialog: a selected row keeps its place; without
// MULTIPLE a newly selected row deselects every other.
void FormSelectAddRow(FormSelectFields* f, int before, const std::string& text, bool selected);
void FormSelectChangeRow(FormSelectFields* f, int row, const std::string& text, bool selected);
// Without MULTIPLE the list needs exactly one selected row: asks to select
// the first or to keep only the first; false when the user says No.
bool FormSelectFixSelection(FormSelectFields* f);
bool FormSelectApply(View* view, const FormSelectFields& f, FormBadField* bad);

// ---- Image fields -------------------------------------------------------------
struct FormImageFields {
  std::string name, src;
  int align = 2;  // 0 Top, 1 Middle, 2 Bottom
};
bool FormImageRead(const SelRun& run, FormImageFields* out);
std::string FormImageItem(const FormImageFields& f);
bool FormImageApply(View* view, const FormImageFields& f, FormBadField* bad);

// ---- FORM ---------------------------------------------------------------------
struct FormFormFields {
  std::string action, target;
  bool post = false;
};
// The FORM paragraph around the selection's start, or null.
struct Para* FormParaAtSelection(View* view);
bool FormFormRead(const struct Para* form, FormFormFields* out);
std::string FormFormAttrs(const FormFormFields& f);
// Changes the FORM around the selection, or wraps the selected paragraphs
// in a new one; refuses a selection spanning two forms or holding one.
// The FORM made or changed through *form.
bool FormFormApply(View* view, const FormFormFields& f, FormBadField* bad, struct Para** form = nullptr);
